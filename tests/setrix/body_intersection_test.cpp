// Boolean stage one on real bodies: the intersection graph of two blocks, of a block against
// curved primitives, the shell classification of bodies the graph does not touch, coincident
// faces, the tool-to-blank transform and the refusal of bad input.
#include "setrix_test_support.hxx"
#include "tool_blank_fixture.hxx"

#include "failing_frame.hxx"
#include "save_bytes.hxx"

#include "makrin.hxx"
#include "crossor/containment.hxx"
#include "solcore/copy.hxx"
#include "solcore/curve.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>
#include "body_intersection_settings.hxx"

namespace {

struct graph_summary {
    std::vector<EDGE*> edges;
    std::vector<VERTEX*> vertices;
    std::vector<COEDGE*> coedges;
};

template <class T>
void add_unique(std::vector<T*>& v, T* x) {
    if (x != nullptr && std::find(v.begin(), v.end(), x) == v.end()) v.push_back(x);
}

// Every blank-side coedge, edge and vertex reachable from the graph's wires.
graph_summary summarise(BODY* graph) {
    graph_summary g;
    for (WIRE* w = graph->wire(); w != nullptr; w = w->next()) {
        if (w->coedge() == nullptr) continue;
        std::vector<COEDGE*> todo{w->coedge()};
        for (size_t i = 0; i < todo.size(); ++i) {
            COEDGE* c = todo[i];
            add_unique(g.coedges, c);
            add_unique(g.edges, c->edge());
            add_unique(todo, c->next());
            add_unique(todo, c->previous());
            add_unique(todo, c->partner());
        }
    }
    for (EDGE* e : g.edges) {
        add_unique(g.vertices, e->start());
        add_unique(g.vertices, e->end());
    }
    return g;
}

std::vector<COEDGE*> ring_of(COEDGE* first) {
    std::vector<COEDGE*> ring;
    for (COEDGE* c = first; c != nullptr && std::find(ring.begin(), ring.end(), c) == ring.end(); c = c->partner())
        ring.push_back(c);
    return ring;
}

int edges_at(const graph_summary& g, const VERTEX* v) {
    int n = 0;
    for (EDGE* e : g.edges) n += (e->start() == v) + (e->end() == v);
    return n;
}

ATTRIB_INTCOED* intcoed(const COEDGE* c) { return find_sys_attrib<ATTRIB_INTCOED>(c, ATTRIB_INTCOED_TYPE); }
ATTRIB_INTEDGE* intedge(const EDGE* e) { return find_sys_attrib<ATTRIB_INTEDGE>(e, ATTRIB_INTEDGE_TYPE); }

BODY* block(double size, const vector& centre) {
    BODY* b = nullptr;
    EXPECT_TRUE(api_make_cuboid(size, size, size, b).ok());
    if (centre.len() > 0) {
        EXPECT_TRUE(api_apply_transf(b, translate_transf(centre)).ok());
    }
    return b;
}

class StageOne : public tool_blank_test {
protected:
    BODY* run() {
        graph = bool_stage_one(tool, blank);
        return graph;
    }
    // Stage one of the two bodies with the "bool1" trace at level 30: the text it printed.
    static std::string traced_stage_one(BODY* tool_body, BODY* blank_body, BODY*& result) {
        FILE* previous = debug_file_ptr;
        return printed([&](FILE* fp) {
            set_debug_file(fp);
            bool1_module_header.set_level(30);
            result = bool_stage_one(tool_body, blank_body);
            bool1_module_header.set_level(0);
            set_debug_file(previous);
        });
    }
    // A point of the graph (in the blank's space) against a body, in global space.
    static point_containment against(BODY* body, BODY* graph_body, const position& p) {
        position global = graph_body->transform() != nullptr ? graph_body->transform()->transform().transform(p) : p;
        return point_in_body(global, body);
    }
    void expect_on_both_bodies(const graph_summary& g) {
        for (VERTEX* v : g.vertices) {
            EXPECT_EQ(against(tool, graph, v->geometry()->coords()), point_boundary);
            EXPECT_EQ(against(blank, graph, v->geometry()->coords()), point_boundary);
        }
        for (EDGE* e : g.edges) {
            if (e->geometry() == nullptr) continue;
            EXPECT_EQ(against(tool, graph, e->mid_pos()), point_boundary);
            EXPECT_EQ(against(blank, graph, e->mid_pos()), point_boundary);
        }
    }
    // Every edge of a closed cut has records, two coedge rings, each with an inside and an
    // outside relation, and every vertex lies on two graph edges.
    void expect_closed_cut(const graph_summary& g) {
        for (VERTEX* v : g.vertices) EXPECT_EQ(edges_at(g, v), 2);
        for (EDGE* e : g.edges) {
            ATTRIB_INTEDGE* a = intedge(e);
            ASSERT_NE(a, nullptr);
            EXPECT_NE(a->this_entity(), nullptr);
            EXPECT_NE(a->other_entity(), nullptr);
            for (COEDGE* first : {e->coedge(), a->tool_coedge()}) {
                std::vector<COEDGE*> ring = ring_of(first);
                ASSERT_EQ(ring.size(), 2u);
                std::vector<face_body_rel> rels;
                for (COEDGE* c : ring) {
                    ASSERT_NE(intcoed(c), nullptr);
                    rels.push_back(intcoed(c)->face_rel());
                }
                std::sort(rels.begin(), rels.end());
                EXPECT_EQ(rels[0], face_inside);
                EXPECT_EQ(rels[1], face_outside);
            }
        }
    }
    // Every face relation of a graph coedge says on which side of the other body the face's
    // region along the coedge lies: a point a little way into that region, taken off the
    // middle of the graph edge, is inside the other body exactly for face_inside.
    // Returns the number of coedges checked.
    int expect_relations_match_sides(const graph_summary& g) {
        int checked = 0;
        const transf* tool_tf = tool_to_blank_transf(tool, blank);
        for (EDGE* e : g.edges) {
            if (e->geometry() == nullptr) continue;
            const curve& c = e->geometry()->equation();
            double t = e->param_range().mid_pt();
            position mid = c.eval_position(t);
            vector along = c.eval_direction(t);
            for (int side = 0; side < 2; ++side) {
                COEDGE* first = side == 0 ? e->coedge() : intedge(e)->tool_coedge();
                for (COEDGE* x : ring_of(first)) {
                    ATTRIB_INTCOED* a = intcoed(x);
                    if (a == nullptr || a->face() == nullptr) continue;
                    if (a->face_rel() != face_inside && a->face_rel() != face_outside) continue;
                    FACE* f = a->face();
                    std::unique_ptr<surface> sf(f->geometry()->trans_surface(side == 0 ? nullptr : tool_tf,
                                                                          f->sense() == REVERSED));
                    vector into = sf->point_normal(mid) * (x->sense() == FORWARD ? along : -along);
                    position q = mid + 1e-3 * into;
                    BODY* other = side == 0 ? tool : blank;
                    point_containment pc = against(other, graph, q);
                    ++checked;
                    EXPECT_EQ(pc == point_inside, a->face_rel() == face_inside)
                        << (side == 0 ? "blank" : "tool") << " coedge at " << mid.x() << " " << mid.y() << " " << mid.z();
                }
            }
        }
        return checked;
    }
};

TEST_F(StageOne, OverlappingBlocksMeetInAHexagon) {
    blank = block(1, vector(0.5, 0.5, 0.5));
    tool = block(1, vector(1, 1, 1));
    ASSERT_NE(run(), nullptr);
    graph_summary g = summarise(graph);
    EXPECT_EQ(g.edges.size(), 6u);
    EXPECT_EQ(g.vertices.size(), 6u);
    expect_closed_cut(g);
    expect_on_both_bodies(g);
    EXPECT_EQ(expect_relations_match_sides(g), 24);
    EXPECT_EQ(attrib_efint_list(), nullptr);
    EXPECT_EQ(graph->lump(), nullptr);
    // Both bodies have transforms: the graph lives in the blank's space.
    ASSERT_NE(graph->transform(), nullptr);
    EXPECT_NE(find_sys_attrib<ATTRIB_INTGRAPH>(graph, ATTRIB_INTGRAPH_TYPE), nullptr);
}

TEST_F(StageOne, GraphAttributesSurviveSaveAndRestore) {
    blank = block(1, vector(0.5, 0.5, 0.5));
    tool = block(1, vector(1, 1, 1));
    ASSERT_NE(run(), nullptr);
    auto relations = [](const graph_summary& g) {
        std::vector<int> rels;
        for (COEDGE* c : g.coedges)
            if (ATTRIB_INTCOED* a = intcoed(c)) rels.push_back(a->face_rel());
        std::sort(rels.begin(), rels.end());
        return rels;
    };
    graph_summary before = summarise(graph);
    for (bool text : {true, false}) {
        ENTITY_LIST saved;
        saved.add(graph);
        ENTITY_LIST restored;
        ASSERT_TRUE(restore_bytes(save_bytes(saved, text), text, restored).ok());
        ASSERT_EQ(restored.count(), 1);
        auto* copy = static_cast<BODY*>(restored[0]);
        graph_summary after = summarise(copy);
        EXPECT_EQ(after.edges.size(), before.edges.size());
        EXPECT_EQ(after.vertices.size(), before.vertices.size());
        for (EDGE* e : after.edges) EXPECT_NE(intedge(e), nullptr);
        for (VERTEX* v : after.vertices)
            EXPECT_NE(find_sys_attrib<ATTRIB_INTVERT>(v, ATTRIB_INTVERT_TYPE), nullptr);
        EXPECT_EQ(relations(after), relations(before));
        EXPECT_NE(find_sys_attrib<ATTRIB_INTGRAPH>(copy, ATTRIB_INTGRAPH_TYPE), nullptr);
        copy->lose();
    }
}

TEST_F(StageOne, TraceAtLevelThirtyNamesTheTransformAndTheSteps) {
    blank = block(1, vector());
    tool = block(1, vector(0.5, 0.5, 0.5));
    std::string text = traced_stage_one(tool, blank, graph);
    EXPECT_NE(text.find("Tool body to blank body transformation: \n"), std::string::npos);
    EXPECT_NE(text.find("Making new edge "), std::string::npos);
    EXPECT_NE(text.find("Clean up wire "), std::string::npos);
    EXPECT_NE(text.find("check_faces_seen:\n"), std::string::npos);
    // Without a transform on either body the trace says NULL.
    BODY* plain = block(1, vector());
    BODY* other = block(1, vector());
    init_attrib_efint_list(1);
    BODY* g = nullptr;
    std::string plain_text = traced_stage_one(plain, other, g);
    if (g != nullptr) g->lose();
    EXPECT_NE(plain_text.find("Tool body to blank body transformation: NULL\n"), std::string::npos);
    plain->lose();
    other->lose();
}

// The graph's shell records as (blank flag, relation), tool's first.
std::vector<std::pair<int, face_body_rel>> shell_records(BODY* graph) {
    std::vector<std::pair<int, face_body_rel>> seen;
    auto* a = find_sys_attrib<ATTRIB_INTGRAPH>(graph, ATTRIB_INTGRAPH_TYPE);
    EXPECT_NE(a, nullptr);
    for (shell_lump* r = a != nullptr ? a->sl_list() : nullptr; r != nullptr; r = r->next())
        seen.emplace_back(r->blank_entity(), r->rel());
    std::sort(seen.begin(), seen.end());
    return seen;
}

using shell_record = std::pair<int, face_body_rel>;

// Face pairs known not to meet (an ATTRIB_FACEINT without curves) are not intersected, and the
// attributes of the pairs visited are used up.
TEST_F(StageOne, KnownFacePairsAreNotIntersectedAgain) {
    blank = block(1, vector(0.5, 0.5, 0.5));
    tool = block(1, vector(1, 1, 1));
    std::vector<FACE*> tool_faces, blank_faces;
    for (FACE* f = tool->lump()->shell()->face(); f != nullptr; f = f->next()) tool_faces.push_back(f);
    for (FACE* f = blank->lump()->shell()->face(); f != nullptr; f = f->next()) blank_faces.push_back(f);
    for (FACE* t : tool_faces)
        for (FACE* b : blank_faces) new ATTRIB_FACEINT(t, b, nullptr);
    ASSERT_NE(run(), nullptr);
    EXPECT_EQ(graph->wire(), nullptr);
    int left = 0;
    for (FACE* t : tool_faces)
        for (FACE* b : blank_faces) left += find_faceint(t, b) != nullptr;
    // The six tool-blank face pairs whose boxes overlap were visited.
    EXPECT_EQ(left, 36 - 6);
}

TEST_F(StageOne, DisjointBlocksGiveNoWiresAndTwoOutsideShells) {
    blank = block(1, vector());
    tool = block(1, vector(5, 0, 0));
    ASSERT_NE(run(), nullptr);
    EXPECT_EQ(graph->wire(), nullptr);
    EXPECT_EQ(shell_records(graph), (std::vector<shell_record>{{0, face_outside}, {1, face_outside}}));
}

TEST_F(StageOne, BlockInsideBlockGivesTheInsideOutsidePair) {
    blank = block(4, vector());
    tool = block(1, vector(0.3, 0.2, 0.1));
    ASSERT_NE(run(), nullptr);
    EXPECT_EQ(graph->wire(), nullptr);
    std::vector<shell_record> seen = shell_records(graph);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_pair(0, face_inside));   // the tool's shell lies in the blank
    EXPECT_EQ(seen[1], std::make_pair(1, face_outside));  // the blank's lies outside the tool
}

TEST_F(StageOne, EqualTransformsGiveNoToolToBlankTransform) {
    blank = block(1, vector(2, 3, 4));
    tool = block(1, vector(2, 3, 4));
    EXPECT_EQ(tool_to_blank_transf(tool, blank), nullptr);
    BODY* plain_tool = block(1, vector());
    BODY* plain_blank = block(1, vector());
    EXPECT_EQ(tool_to_blank_transf(plain_tool, plain_blank), nullptr);
    const transf* t = tool_to_blank_transf(plain_tool, blank);
    ASSERT_NE(t, nullptr);
    EXPECT_NEAR((t->transform(position(0, 0, 0)) - position(-2, -3, -4)).len(), 0, resabs);
    plain_tool->lose();
    plain_blank->lose();
}

// A block against a curved primitive cutting through one of its faces and out of another.
struct curved_case {
    const char* name;
    int kind;  // 0 cylinder, 1 cone, 2 sphere, 3 torus, 4 larger sphere
    vector tool_offset;
    size_t min_edges;
    // Vertices where the cut crosses itself (a plane tangent to a torus's inner equator cuts a
    // figure of eight): four graph edges meet there, two everywhere else.
    int crossings = 0;
};

class StageOneCurved : public StageOne, public ::testing::WithParamInterface<curved_case> {};

BODY* curved_body(int kind) {
    BODY* b = nullptr;
    switch (kind) {
        case 0: {
            EXPECT_TRUE(api_make_frustum(4, 0.5, 0.5, 0.5, b).ok());
            break;
        }
        case 1: {
            EXPECT_TRUE(api_make_frustum(4, 0.8, 0.8, 0.3, b).ok());
            break;
        }
        case 2: {
            EXPECT_TRUE(api_make_sphere(0.7, b).ok());
            break;
        }
        case 3: {
            EXPECT_TRUE(api_make_torus(1.0, 0.3, b).ok());
            break;
        }
        default: {
            EXPECT_TRUE(api_make_sphere(0.8, b).ok());
            break;
        }
    }
    return b;
}

TEST_P(StageOneCurved, CutsAreClosedAndLieOnBothBodies) {
    const curved_case& c = GetParam();
    blank = block(2, vector());
    tool = curved_body(c.kind);
    ASSERT_TRUE(api_apply_transf(tool, translate_transf(c.tool_offset)).ok());
    ASSERT_NE(run(), nullptr);
    graph_summary g = summarise(graph);
    EXPECT_GE(g.edges.size(), c.min_edges);
    int crossings = 0;
    for (VERTEX* v : g.vertices) {
        const int n = edges_at(g, v);
        EXPECT_TRUE(n == 2 || n == 4) << n;
        crossings += n == 4;
    }
    EXPECT_EQ(crossings, c.crossings);
    expect_on_both_bodies(g);
    EXPECT_EQ(expect_relations_match_sides(g), 4 * static_cast<int>(g.edges.size()));
    EXPECT_EQ(attrib_efint_list(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Primitives, StageOneCurved,
                         ::testing::Values(curved_case{"cylinder", 0, vector(0.2, 0.1, 0.3), 2},
                                           curved_case{"cone", 1, vector(0.1, -0.2, 0.4), 2},
                                           curved_case{"sphere", 2, vector(0.9, 0.1, 0.2), 1},
                                           curved_case{"sphere_over_an_edge", 2, vector(0.9, 0.6, 0.2), 2},
                                           curved_case{"sphere_centred_on_a_face", 4, vector(1, 0.5, 0.1), 2},
                                           curved_case{"torus", 3, vector(0.25, 0.15, 0.9), 1},
                                           curved_case{"torus_touching_a_side", 3, vector(0.3, 0.2, 0.9), 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// The relations of the paired coedges (those lying on coincident faces) of the graph.
std::vector<face_body_rel> paired_relations(const graph_summary& g) {
    std::vector<face_body_rel> rels;
    for (EDGE* e : g.edges)
        for (COEDGE* first : {e->coedge(), intedge(e)->tool_coedge()})
            for (COEDGE* c : ring_of(first))
                if (ATTRIB_INTCOED* a = intcoed(c); a != nullptr && a->coin_attrib() != nullptr) rels.push_back(a->face_rel());
    return rels;
}

// Tools of every kind turned and moved through a block and a cylinder: every placement gives a
// graph whose vertices each end an even number of graph edges (closed cuts) and lie on both
// bodies.
TEST_F(StageOne, TurnedAndMovedToolsGiveClosedCuts) {
    for (int blank_kind = 0; blank_kind < 2; ++blank_kind)
        for (int kind = 0; kind < 4; ++kind)
            for (int i = 0; i < 20; ++i) {
                SCOPED_TRACE(::testing::Message() << "blank " << blank_kind << " tool " << kind << " placement " << i);
                if (blank_kind == 0) blank = block(2, vector());
                else ASSERT_TRUE(api_make_frustum(2.5, 1, 1, 1, blank).ok());
                if (kind == 0) ASSERT_TRUE(api_make_cuboid(1.3, 0.7, 1.1, tool).ok());
                else tool = curved_body(kind == 1 ? 0 : kind);
                ASSERT_TRUE(api_apply_transf(tool, rotate_transf(0.2 * i, vector(1, 2, 3))).ok());
                vector offset(-1.3 + 0.1431 * i, 0.37 * std::sin(i * 1.7), 0.29 * std::cos(i * 2.3));
                ASSERT_TRUE(api_apply_transf(tool, translate_transf(offset)).ok());
                init_attrib_efint_list(1);
                ASSERT_NE(run(), nullptr);
                graph_summary g = summarise(graph);
                for (VERTEX* v : g.vertices) EXPECT_EQ(edges_at(g, v) % 2, 0);
                expect_on_both_bodies(g);
                expect_relations_match_sides(g);
                for (BODY*& b : {std::ref(graph), std::ref(tool), std::ref(blank)}) {
                    b->lose();
                    b = nullptr;
                }
                init_attrib_efint_list(0);
                flush_lost_entities();
            }
}

TEST_F(StageOne, SharedCoplanarBaseIsAntisymmetric) {
    // Two blocks on one base plane (outward normals the same way), the tool sticking out of the
    // blank's side.
    blank = block(2, vector());
    tool = block(1, vector(1, 0, -0.5));
    ASSERT_NE(run(), nullptr);
    graph_summary g = summarise(graph);
    ASSERT_FALSE(g.edges.empty());
    std::vector<face_body_rel> rels = paired_relations(g);
    ASSERT_FALSE(rels.empty());
    for (face_body_rel r : rels) EXPECT_EQ(r, face_antisymmetric);
    EXPECT_EQ(ffc_list, nullptr);
    expect_on_both_bodies(g);
}

TEST_F(StageOne, BlocksFaceToFaceAreSymmetric) {
    // The tool's face x = 1 lies on the blank's face x = 1, the outward normals opposite; the
    // graph runs round the tool face's boundary.
    blank = block(2, vector());
    tool = block(1, vector(1.5, 0, 0));
    ASSERT_NE(run(), nullptr);
    graph_summary g = summarise(graph);
    EXPECT_EQ(g.edges.size(), 4u);
    EXPECT_EQ(g.vertices.size(), 4u);
    for (VERTEX* v : g.vertices) EXPECT_EQ(edges_at(g, v), 2);
    std::vector<face_body_rel> rels = paired_relations(g);
    ASSERT_FALSE(rels.empty());
    for (face_body_rel r : rels) EXPECT_EQ(r, face_symmetric);
    expect_on_both_bodies(g);
}

// At level 30 the pairing of coincident faces names each face's edges, their edge-face
// attributes, the records with graph edges and the coedges it pairs.
TEST_F(StageOne, TraceOfCoincidentFacesNamesThePairedCoedges) {
    blank = block(2, vector());
    tool = block(1, vector(1.5, 0, 0));
    std::string text = traced_stage_one(tool, blank, graph);
    ASSERT_NE(graph, nullptr);
    for (const char* line : {" symmetric\n", "Tool face:\n", "Blank face:\n", "\tedge ", "\tattribute ", "\t\tef_int ",
                             "\t\t\ttool coedge ", "\t\t\tblank coedge ", "\t\t\t\tset attributes "})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    size_t from = text.find("\t\tef_int ");
    ASSERT_NE(from, std::string::npos);
    EXPECT_LT(text.find(" graph edge ", from), text.find('\n', from));
}

TEST_F(StageOne, SphereTouchingAFaceMakesNoWire) {
    blank = block(2, vector());
    ASSERT_TRUE(api_make_sphere(0.5, tool).ok());
    ASSERT_TRUE(api_apply_transf(tool, translate_transf(vector(1.5, 0, 0))).ok());
    ASSERT_NE(run(), nullptr);
    EXPECT_EQ(graph->wire(), nullptr);
    EXPECT_EQ(shell_records(graph), (std::vector<shell_record>{{0, face_outside}, {1, face_outside}}));
}

TEST_F(StageOne, BlockEdgeOnAFaceGivesOneOutsideEdge) {
    // A block turned 45 degrees about y rests on the blank's top face along one edge.
    blank = block(2, vector());
    ASSERT_TRUE(api_make_cuboid(2, 2, 2, tool).ok());
    ASSERT_TRUE(api_apply_transf(tool, rotate_transf(std::numbers::pi / 4, vector(0, 1, 0))).ok());
    ASSERT_TRUE(api_apply_transf(tool, translate_transf(vector(0, 0.5, 1 + std::sqrt(2.0)))).ok());
    ASSERT_NE(run(), nullptr);
    graph_summary g = summarise(graph);
    ASSERT_EQ(g.edges.size(), 1u);
    EXPECT_EQ(g.vertices.size(), 2u);
    EDGE* e = g.edges.front();
    EXPECT_TRUE(is_FACE(intedge(e)->this_entity()));
    EXPECT_TRUE(is_EDGE(intedge(e)->other_entity()));
    // Every face at the contact lies outside the other body.
    for (COEDGE* first : {e->coedge(), intedge(e)->tool_coedge()})
        for (COEDGE* c : ring_of(first)) EXPECT_EQ(intcoed(c)->face_rel(), face_outside);
    expect_on_both_bodies(g);
}

// A stage one run in a public-function frame that then fails leaves both bodies as they were:
// the edge-face records and the attributes stage one hung on the faces are rolled back.
TEST_F(StageOne, FailedFrameAroundStageOneLeavesTheBodiesAsTheyWere) {
    blank = block(2, vector());
    tool = block(2, vector(1, 1, 0));
    run_and_fail([&] { ASSERT_NE(bool_stage_one(tool, blank), nullptr); });
    int_graph = nullptr;
    const ENTITY_LIST* efints = attrib_efint_list();
    EXPECT_TRUE(efints == nullptr || efints->iteration_count() == 0);
    for (BODY* b : {tool, blank}) {
        int faces = 0;
        for (FACE* f = b->lump()->shell()->face(); f != nullptr; f = f->next()) {
            ++faces;
            EXPECT_EQ(find_sys_attrib<ATTRIB>(f, -1), nullptr);
        }
        EXPECT_EQ(faces, 6);
        EXPECT_EQ(b->wire(), nullptr);
    }
}

// The block with corners a and b, axis-aligned.
BODY* block_between(const position& a, const position& b) {
    BODY* body = nullptr;
    EXPECT_TRUE(api_make_cuboid(b.x() - a.x(), b.y() - a.y(), b.z() - a.z(), body).ok());
    EXPECT_TRUE(api_apply_transf(body, translate_transf(0.5 * (a - position(0, 0, 0)) + 0.5 * (b - position(0, 0, 0)))).ok());
    return body;
}

// Blocks touching the unit block along a line: the graph is one edge along the contact, running
// along a body edge of each block (edge on edge) or along a tool edge lying in a blank face,
// and every face at the contact lies outside the other block.
struct line_contact_case {
    const char* name;
    int tool_kind;  // 0 axis-aligned block between the two corners, 1 block turned 45 degrees about z
    position low, high;
    double length;
    bool blank_on_edge;
};

class StageOneLineContact : public StageOne, public ::testing::WithParamInterface<line_contact_case> {};

TEST_P(StageOneLineContact, OneOutsideEdgeAlongTheContact) {
    const line_contact_case& c = GetParam();
    blank = block_between(position(0, 0, 0), position(1, 1, 1));
    if (c.tool_kind == 0) {
        tool = block_between(c.low, c.high);
    } else {
        // Its vertical edge x = 1, y = 0.5, z in [0.2, 0.8] lies in the blank's face x = 1.
        ASSERT_TRUE(api_make_cuboid(1, 1, 0.6, tool).ok());
        ASSERT_TRUE(api_apply_transf(tool, rotate_transf(std::numbers::pi / 4, vector(0, 0, 1))).ok());
        ASSERT_TRUE(api_apply_transf(tool, translate_transf(vector(1 + std::sqrt(0.5), 0.5, 0.5))).ok());
    }
    ASSERT_NE(run(), nullptr);
    graph_summary g = summarise(graph);
    ASSERT_EQ(g.edges.size(), 1u);
    EXPECT_EQ(g.vertices.size(), 2u);
    EDGE* e = g.edges.front();
    ASSERT_NE(e->geometry(), nullptr);
    EXPECT_NEAR((e->end_pos() - e->start_pos()).len(), c.length, resabs);
    EXPECT_EQ(is_EDGE(intedge(e)->this_entity()), c.blank_on_edge);
    EXPECT_TRUE(is_FACE(intedge(e)->this_entity()) || is_EDGE(intedge(e)->this_entity()));
    EXPECT_TRUE(is_EDGE(intedge(e)->other_entity()));
    for (COEDGE* first : {e->coedge(), intedge(e)->tool_coedge()}) {
        std::vector<COEDGE*> ring = ring_of(first);
        EXPECT_EQ(ring.size(), 2u);
        for (COEDGE* x : ring) {
            ASSERT_NE(intcoed(x), nullptr);
            EXPECT_TRUE(is_FACE(intcoed(x)->body_entity()));
            EXPECT_EQ(intcoed(x)->face_rel(), face_outside);
        }
    }
    expect_on_both_bodies(g);
    EXPECT_EQ(attrib_efint_list(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    TouchingBlocks, StageOneLineContact,
    ::testing::Values(line_contact_case{"edge_on_edge", 0, position(1, 1, 0), position(2, 2, 1), 1.0, true},
                      line_contact_case{"edge_on_edge_overlapping_in_part", 0, position(1, 1, 0.5), position(2, 2, 1.5), 0.5, true},
                      line_contact_case{"edge_on_edge_across_an_end", 0, position(1, 0.5, 1), position(2, 2, 2), 0.5, true},
                      line_contact_case{"edge_inside_a_longer_edge", 0, position(1, 1, 0.2), position(2, 2, 0.6), 0.4, true},
                      line_contact_case{"edge_in_a_face", 1, position(), position(), 0.6, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A block standing on the unit block's side face, flush with its top: the contact is a
// rectangle of four graph edges, the top one along an edge of each block; every pair of faces
// meeting along that top edge shares the one graph edge.
TEST_F(StageOne, FaceOnFaceFlushWithAnEdgeSharesTheEdgeAlongIt) {
    blank = block_between(position(0, 0, 0), position(1, 1, 1));
    tool = block_between(position(0.2, 1, 0.5), position(0.6, 1.5, 1));
    ASSERT_NE(run(), nullptr);
    graph_summary g = summarise(graph);
    ASSERT_EQ(g.edges.size(), 4u);
    EXPECT_EQ(g.vertices.size(), 4u);
    for (VERTEX* v : g.vertices) EXPECT_EQ(edges_at(g, v), 2);
    int along_both = 0;
    for (EDGE* e : g.edges) {
        if (!is_EDGE(intedge(e)->this_entity())) continue;
        ++along_both;
        EXPECT_TRUE(is_EDGE(intedge(e)->other_entity()));
        EXPECT_NEAR((e->end_pos() - e->start_pos()).len(), 0.4, resabs);
        // Each ring holds a coedge on each of its body's two faces at the edge.
        for (COEDGE* first : {e->coedge(), intedge(e)->tool_coedge()}) {
            std::vector<COEDGE*> ring = ring_of(first);
            ASSERT_EQ(ring.size(), 2u);
            EXPECT_NE(intcoed(ring[0])->body_entity(), intcoed(ring[1])->body_entity());
        }
    }
    EXPECT_EQ(along_both, 1);
    expect_on_both_bodies(g);
}

// A cylinder lying along the top edge y = 1, z = 1 of the unit block, touching its top face
// along that edge: the graph runs along the block's edge over the cylinder's length, and the
// cylinder's face lies outside the block on both sides of it (it bends away from the top face
// it touches), which the tool's turned and moved placement must not change.
TEST_F(StageOne, CylinderLyingOnABlockEdgeTouchesItFromOutside) {
    blank = block_between(position(0, 0, 0), position(1, 1, 1));
    ASSERT_TRUE(api_make_frustum(0.6, 0.3, 0.3, 0.3, tool).ok());
    ASSERT_TRUE(api_apply_transf(tool, rotate_transf(std::numbers::pi / 2, vector(0, 1, 0))).ok());
    ASSERT_TRUE(api_apply_transf(tool, translate_transf(vector(0.5, 1, 1.3))).ok());
    ASSERT_NE(run(), nullptr);
    graph_summary g = summarise(graph);
    ASSERT_EQ(g.edges.size(), 1u);
    EDGE* e = g.edges.front();
    EXPECT_NEAR((e->end_pos() - e->start_pos()).len(), 0.6, resabs);
    EXPECT_TRUE(is_EDGE(intedge(e)->this_entity()));
    EXPECT_TRUE(is_FACE(intedge(e)->other_entity()));
    for (COEDGE* first : {e->coedge(), intedge(e)->tool_coedge()})
        for (COEDGE* c : ring_of(first)) EXPECT_EQ(intcoed(c)->face_rel(), face_outside);
    expect_on_both_bodies(g);
}

// A tool lying exactly on the blank: every face pair coincides facing the same way, and the
// graph runs along every edge of both bodies.
TEST_F(StageOne, ToolEqualToTheBlankRunsAlongEveryEdge) {
    blank = block(1, vector());
    tool = block(1, vector());
    ASSERT_NE(run(), nullptr);
    graph_summary g = summarise(graph);
    EXPECT_EQ(g.edges.size(), 12u);
    EXPECT_EQ(g.vertices.size(), 8u);
    for (VERTEX* v : g.vertices) EXPECT_EQ(edges_at(g, v), 3);
    for (EDGE* e : g.edges) {
        EXPECT_TRUE(is_EDGE(intedge(e)->this_entity()));
        EXPECT_TRUE(is_EDGE(intedge(e)->other_entity()));
    }
    std::vector<face_body_rel> rels = paired_relations(g);
    EXPECT_FALSE(rels.empty());
    for (face_body_rel r : rels) EXPECT_EQ(r, face_antisymmetric);
}

// Wire and sheet bodies are intersected without error, the graph's points on both bodies.
TEST_F(StageOne, WireAndSheetBodiesAreIntersected) {
    blank = block(2, vector());
    EDGE* e = nullptr;
    ASSERT_TRUE(api_mk_ed_line(position(-3, 0.2, 0.1), position(3, 0.2, 0.1), e).ok());
    ASSERT_TRUE(api_make_ewire(1, &e, tool).ok());
    // The line crosses the block's faces x = -1 and x = 1: a graph vertex at each crossing, on
    // a degenerate edge whose wire coedges say which way the wire runs into the block.
    auto expect_crossings = [&](BODY* solid, bool wire_is_tool) {
        graph_summary g = summarise(graph);
        ASSERT_EQ(g.edges.size(), 2u);
        ASSERT_EQ(g.vertices.size(), 2u);
        for (EDGE* x : g.edges) {
            EXPECT_EQ(x->geometry(), nullptr);
            EXPECT_EQ(x->start(), x->end());
            position p = x->start()->geometry()->coords();
            if (graph->transform() != nullptr) p = graph->transform()->transform().transform(p);
            EXPECT_NEAR(std::fabs(p.x()), 1, resabs);
            EXPECT_NEAR(p.y(), 0.2, resabs);
            EXPECT_NEAR(p.z(), 0.1, resabs);
            EXPECT_EQ(point_in_body(p, solid), point_boundary);
            COEDGE* wire_ring = wire_is_tool ? intedge(x)->tool_coedge() : x->coedge();
            for (COEDGE* c : ring_of(wire_ring)) {
                ASSERT_NE(intcoed(c), nullptr);
                EXPECT_EQ(intcoed(c)->body_entity(), e);
                // The wire runs along +x: forward coedges carry the relation after the crossing.
                bool after_inside = p.x() < 0;
                bool inside = (c->sense() == FORWARD) == after_inside;
                EXPECT_EQ(intcoed(c)->face_rel(), inside ? face_inside : face_outside);
            }
            for (COEDGE* c : ring_of(wire_is_tool ? x->coedge() : intedge(x)->tool_coedge()))
                if (intcoed(c)->face() != nullptr) {
                    EXPECT_EQ(intcoed(c)->face_rel(), face_outside);
                }
        }
    };
    ASSERT_NE(run(), nullptr);
    expect_crossings(blank, /*wire_is_tool=*/true);
    EXPECT_NE(find_sys_attrib<ATTRIB_INTGRAPH>(graph, ATTRIB_INTGRAPH_TYPE), nullptr);
    graph->lose();
    init_attrib_efint_list(1);
    graph = bool_stage_one(blank, tool);
    ASSERT_NE(graph, nullptr);
    expect_crossings(blank, /*wire_is_tool=*/false);
    graph->lose();
    tool->lose();

    BODY* cube = block(1, vector(0.5, 0.3, 0.2));
    FACE* f = cube->lump()->shell()->face();
    ASSERT_TRUE(api_sheet_from_ff(1, &f, tool).ok());
    cube->lose();
    init_attrib_efint_list(1);
    ASSERT_NE(run(), nullptr);
    graph_summary g = summarise(graph);
    EXPECT_FALSE(g.edges.empty());
    // A sheet bounds no volume: its points are tested against its face.
    FACE* sheet_face = tool->lump()->shell()->face();
    for (VERTEX* v : g.vertices) {
        EXPECT_EQ(against(blank, graph, v->geometry()->coords()), point_boundary);
        const transf* sheet_tf = tool->transform() != nullptr ? &tool->transform()->transform() : nullptr;
        EXPECT_NE(point_in_face(v->geometry()->coords(), sheet_face, sheet_tf), point_outside);
    }
}

// A wire line crossing the block through two of its vertical edges: each crossing, met once
// for each of the two faces at the edge, is one graph vertex on one degenerate edge.
TEST_F(StageOne, WireThroughBlockEdgesMakesOneVertexAtEachCrossing) {
    blank = block(2, vector());
    EDGE* e = nullptr;
    ASSERT_TRUE(api_mk_ed_line(position(-2, -2, 0.3), position(2, 2, 0.3), e).ok());
    ASSERT_TRUE(api_make_ewire(1, &e, tool).ok());
    ASSERT_NE(run(), nullptr);
    graph_summary g = summarise(graph);
    ASSERT_EQ(g.vertices.size(), 2u);
    ASSERT_EQ(g.edges.size(), 2u);
    for (EDGE* x : g.edges) {
        EXPECT_EQ(x->geometry(), nullptr);
        position p = x->start()->geometry()->coords();
        EXPECT_NEAR(std::fabs(p.x()), 1, resabs);
        EXPECT_NEAR(p.y(), p.x(), resabs);
        EXPECT_EQ(intedge(x)->other_entity(), e);
    }
    EXPECT_GT((g.vertices[0]->geometry()->coords() - g.vertices[1]->geometry()->coords()).len(), 1);
}

TEST_F(StageOne, BadBodiesRaiseTheKernelsErrorsAndChangeNothing) {
    blank = block(1, vector());
    EXPECT_STREQ(find_err_ident(raised([&] { bool_stage_one(nullptr, blank); })), "NULL_ENTITY");
    EXPECT_STREQ(find_err_ident(raised([&] { bool_stage_one(blank, nullptr); })), "NULL_ENTITY");
    EXPECT_STREQ(find_err_ident(raised([&] { bool_stage_one(blank, blank); })), "WRONG_ENTITY_KIND");
    BODY* empty = new BODY();
    EXPECT_STREQ(find_err_ident(raised([&] { bool_stage_one(empty, blank); })), "EMPTY_INPUT");
    empty->lose();
    EXPECT_NE(blank->lump(), nullptr);
    EXPECT_EQ(blank->wire(), nullptr);
}

}  // namespace
