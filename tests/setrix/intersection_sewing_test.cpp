// Recombination: two split blocks sewn together along their intersection edges in each kind of
// Boolean, the tool copies turned to run with the blank's, copies that do not meet refused, the
// regrouping without intersection edges, and the tidying of vertex links, point edges, wires
// and shells.
#include "setrix_test_support.hxx"

#include "imprinted_blocks.hxx"

#include "mass_checks.hxx"

#include "makrin.hxx"
#include "solcore/copy.hxx"
#include "solcore/debug.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/options.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/straight.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

#include <string>
#include <vector>

namespace {

class StageFour : public boolean_stage_test {
protected:
    // Stages three and four on the blocks; the blocks' own bodies are kept for clean-up.
    BODY* combine(imprinted_blocks& blocks, BOOL_TYPE kind) {
        keep(blocks.blank);
        keep(blocks.tool);
        BODY* result = keep(bool_stage_three(blocks.tool, blocks.blank, blocks.edges, blocks.shells, kind));
        return bool_stage_four(blocks.edges, result);
    }
};

int lumps_of(BODY* b) {
    int n = 0;
    for (LUMP* l = b->lump(); l != nullptr; l = l->next()) ++n;
    return n;
}
int shells_of(LUMP* l) {
    int n = 0;
    for (SHELL* s = l->shell(); s != nullptr; s = s->next()) ++n;
    return n;
}

// Boolean attributes left anywhere in the body.
int boolean_attribs_in(BODY* body) {
    ENTITY_LIST all;
    get_edges(body, all);
    get_coedges(body, all);
    get_vertices(body, all);
    int n = 0;
    for (int i = 0; i < all.count(); ++i)
        for (int type : {ATTRIB_INTEDGE_TYPE, ATTRIB_INTCOED_TYPE, ATTRIB_INTVERT_TYPE})
            if (find_attrib(all[i], ATTRIB_SYS_TYPE, type, -1, -1) != nullptr) ++n;
    return n;
}

struct sewn_case {
    BOOL_TYPE kind;
    int faces, edges, vertices;
    int ring;          // coedges round each intersection edge
    double volume;     // 0: not measured
};

TEST_F(StageFour, SplitBlocksAreSewnIntoOneSolid) {
    const sewn_case cases[] = {
        {bool_unite, 12, 30, 20, 2, 1.875},
        {bool_intersect, 6, 12, 8, 2, 0.125},
        {bool_subtract, 9, 21, 14, 2, 0.875},
        {bool_nonreg_unite, 18, 36, 22, 4, 0},
    };
    for (const sewn_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind);
        imprinted_blocks blocks;
        std::vector<VERTEX*> tool_ends;
        for (int i = 0; i < blocks.edges.count(); ++i) {
            auto* a = find_sys_attrib<ATTRIB_INTEDGE>(blocks.edges[i], ATTRIB_INTEDGE_TYPE);
            tool_ends.push_back(static_cast<EDGE*>(a->partner()->entity())->start());
        }
        BODY* result = combine(blocks, c.kind);
        ASSERT_EQ(lumps_of(result), 1);
        EXPECT_EQ(shells_of(result->lump()), 1);
        EXPECT_EQ(count_of(result, get_faces), c.faces);
        EXPECT_EQ(count_of(result, get_edges), c.edges);
        EXPECT_EQ(count_of(result, get_vertices), c.vertices);
        EXPECT_EQ(boolean_attribs_in(result), 0);
        for (int i = 0; i < blocks.edges.count(); ++i) {
            auto* e = static_cast<EDGE*>(blocks.edges[i]);
            ASSERT_FALSE(e->is_lost());
            EXPECT_EQ(e->coedge_count(), c.ring);
            EXPECT_EQ(e->start()->count_edges(), 1);
        }
        // The tool's copies of the intersection vertices joined the blank's and went.
        for (VERTEX* v : tool_ends) EXPECT_TRUE(v->is_lost());
        if (c.volume > 0) {
            EXPECT_NEAR(body_volume(result), c.volume, 1e-9);
        }
    }
}

TEST_F(StageFour, ToolCopiesAreTurnedToRunWithTheBlanks) {
    imprinted_blocks blocks(tool_direction::told_by_sense);
    BODY* result = combine(blocks, bool_unite);
    EXPECT_EQ(count_of(result, get_edges), 30);
    EXPECT_EQ(count_of(result, get_vertices), 20);
    EXPECT_NEAR(body_volume(result), 1.875, 1e-9);
    // Every joined coedge runs opposite its partner, as on a closed solid.
    for (int i = 0; i < blocks.edges.count(); ++i) {
        COEDGE* c = static_cast<EDGE*>(blocks.edges[i])->coedge();
        EXPECT_NE(c->sense(), c->partner()->sense());
    }
}

TEST_F(StageFour, CopiesWhoseEndsDoNotMeetAreRefused) {
    // The tool copies run against the blank copies and the attributes do not say so.
    imprinted_blocks blocks(tool_direction::left_wrong);
    EXPECT_EQ(raised([&] { combine(blocks, bool_unite); }), boolean_error_code(INTERNAL_INCONS));
}

TEST_F(StageFour, ListedEdgeWithoutToolCopyIsRefused) {
    imprinted_blocks blocks;
    keep(blocks.blank);
    keep(blocks.tool);
    BODY* result = keep(bool_stage_three(blocks.tool, blocks.blank, blocks.edges, blocks.shells, bool_unite));
    ENTITY_LIST lonely;
    EDGE* e = edges_through({{9, 9, 9}, {9, 9, 8}})[0];
    new ATTRIB_INTEDGE(e);
    lonely.add(e);
    EXPECT_EQ(raised([&] { bool_stage_four(lonely, result); }), boolean_error_code(INTERNAL_INCONS));
    e->lose();
}

TEST_F(StageFour, WithoutIntersectionEdgesTheBodyIsOnlyRegrouped) {
    BODY* a = nullptr;
    BODY* b = nullptr;
    ASSERT_TRUE(api_make_cuboid(1, 1, 1, a).ok());
    ASSERT_TRUE(api_make_cuboid(1, 1, 1, b).ok());
    ASSERT_TRUE(api_transform_entity(b, translate_transf(vector(3, 0, 0))).ok());
    // Both shells in one lump.
    SHELL* moved = b->lump()->shell();
    b->lump()->set_shell(nullptr);
    moved->set_lump(a->lump());
    moved->set_next(a->lump()->shell());
    a->lump()->set_shell(moved);
    keep(a);
    keep(b);
    EXPECT_EQ(bool_stage_four(NULL_REF, a), a);
    EXPECT_EQ(lumps_of(a), 2);
    EXPECT_EQ(count_of(a, get_faces), 12);
}

// The stages' traces: banners at 10, the decisions at 30, dumps and table lookups at 40.
TEST_F(StageFour, TracesFollowTheLevels) {
    struct expectation {
        int level;
        const char* text;
    };
    const expectation table[] = {
        {10, "Boolean stage 3: delete loops\n"},
        {10, "Boolean stage 4: recombine\n"},
        {30, "propagate_disposal:\n"},
        {30, "Combine_lumps:\n"},
        {30, "Intersection edge "},
        {30, "Combine tool vertex "},
        {40, "\n\n!!!! Combined body after face removal:\n\n"},
        {40, "\tget_face_dispose: "},
        {40, "mark_int_faces_edge: tool edge "},
    };
    FILE* previous = debug_file_ptr;
    for (int level : {0, 10, 30, 40}) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        std::string text = printed([&](FILE* fp) {
            set_debug_file(fp);
            bool3_module_header.set_level(level);
            bool4_module_header.set_level(level);
            imprinted_blocks blocks;
            combine(blocks, bool_unite);
            bool3_module_header.set_level(0);
            bool4_module_header.set_level(0);
            set_debug_file(previous);
        });
        for (const expectation& e : table)
            EXPECT_EQ(text.find(e.text) != std::string::npos, level >= e.level) << e.text;
    }
}

// ---- parameter curves of joined coedges -----------------------------------------------------

// A parameter curve on the coedge's face that follows the coedge along its edge.
void fit_pcurve(COEDGE* c) {
    EDGE* e = c->edge();
    const interval r = e->param_range();
    const interval along_curve = e->sense() == REVERSED ? interval(-r.end_pt(), -r.start_pt()) : r;
    pcurve p(e->geometry()->equation(), along_curve, c->loop()->face()->geometry()->equation());
    if (c->sense() != e->sense()) p.negate();
    c->set_geometry(new PCURVE(p));
}

// The point of the coedge's parameter curve at the middle of its edge, in model space.
position pcurve_mid(COEDGE* c) {
    const double s = c->edge()->param_range().mid_pt();
    return c->geometry()->equation().eval_model(c->sense() == REVERSED ? -s : s);
}

TEST_F(StageFour, JoinedCoedgesKeepTheirParameterCurvesOnTheKeptEdge) {
    for (int slow : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "slow_bool4 " << slow);
        slow_bool4.set(slow);
        imprinted_blocks blocks(tool_direction::told_by_sense);
        std::vector<COEDGE*> tool_coedges;
        for (int i = 0; i < blocks.edges.count(); ++i) {
            auto* a = find_sys_attrib<ATTRIB_INTEDGE>(blocks.edges[i], ATTRIB_INTEDGE_TYPE);
            COEDGE* c = static_cast<EDGE*>(a->partner()->entity())->coedge();
            fit_pcurve(c);
            tool_coedges.push_back(c);
        }
        combine(blocks, bool_unite);
        int checked = 0;
        for (COEDGE* c : tool_coedges) {
            if (c->is_lost()) continue;   // on a discarded tool face
            ASSERT_NE(c->geometry(), nullptr);
            EXPECT_LT((pcurve_mid(c) - c->edge()->mid_pos()).len(), 1e-6);
            ++checked;
        }
        EXPECT_GT(checked, 0);
    }
    slow_bool4.reset();
}

// ---- shells and vertices ---------------------------------------------------------------------

TEST_F(StageFour, CombiningShellsMovesFacesAndLumps) {
    BODY* a = keep(polygon_body(split_cube_faces()));
    BODY* b = polygon_body(turned_split_cube_faces());
    LUMP* moved = b->lump();
    b->set_lump(nullptr);
    moved->set_body(a);
    a->lump()->set_next(moved);
    b->lose();
    COEDGE* from = moved->shell()->face()->loop()->start();
    COEDGE* into = a->lump()->shell()->face()->loop()->start();
    Combine_shells(from, into);
    ASSERT_EQ(lumps_of(a), 1);
    ASSERT_EQ(shells_of(a->lump()), 1);
    SHELL* s = a->lump()->shell();
    EXPECT_EQ(count_of(s, get_faces), 18);
    for (FACE* f = s->face(); f != nullptr; f = f->next()) EXPECT_EQ(f->shell(), s);
    EXPECT_TRUE(moved->is_lost());
    // The same shell, or no coedge, changes nothing.
    Combine_shells(from, into);
    Combine_shells(nullptr, into);
    EXPECT_EQ(shells_of(a->lump()), 1);
}

// A corner of a cube with every edge of its one fan linked, and a point edge in one loop there.
struct cube_corner {
    BODY* body = nullptr;
    VERTEX* corner = nullptr;
    EDGE* point = nullptr;
    LOOP* loop = nullptr;

    cube_corner() {
        body = polygon_body(split_cube_faces());
        corner = nullptr;
        ENTITY_LIST vertices;
        get_vertices(body, vertices);
        for (int i = 0; i < vertices.count(); ++i) {
            auto* v = static_cast<VERTEX*>(vertices[i]);
            if ((v->geometry()->coords() - position(0, 0, 0)).len() < 1e-12) corner = v;
        }
        ENTITY_LIST edges;
        get_edges(corner, edges);
        for (int i = 0; i < edges.count(); ++i) corner->add_edge(static_cast<EDGE*>(edges[i]));
        // A curve-less edge closed at the corner, spliced into the first loop there.
        COEDGE* arriving = nullptr;
        for (int i = 0; i < edges.count(); ++i) {
            COEDGE* c = static_cast<EDGE*>(edges[i])->coedge();
            if (c->end() == corner) arriving = c;
            else if (c->partner()->end() == corner) arriving = c->partner();
        }
        loop = arriving->loop();
        point = new EDGE(corner, corner, nullptr, FORWARD);
        auto* dot = new COEDGE(point, FORWARD, nullptr, nullptr);
        COEDGE* leaving = arriving->next();
        arriving->set_next(dot);
        dot->set_previous(arriving);
        dot->set_next(leaving);
        leaving->set_previous(dot);
        dot->set_loop(loop);
        corner->add_edge(point);
    }
};

int loop_length(LOOP* loop) {
    int n = 0;
    COEDGE* c = loop->start();
    do {
        ++n;
        c = c->next();
    } while (c != loop->start() && n < 100);
    return n;
}

TEST_F(StageFour, TidyingLeavesOneLinkPerFanAndRemovesPointEdges) {
    cube_corner corner;
    keep(corner.body);
    ASSERT_EQ(corner.corner->count_edges(), 4);
    const int sides = loop_length(corner.loop);
    tidy_edge_pointers(corner.corner, 0, NULL_REF);
    EXPECT_EQ(corner.corner->count_edges(), 1);
    EXPECT_NE(corner.corner->edge(0)->geometry(), nullptr);
    EXPECT_TRUE(corner.point->is_lost());
    EXPECT_EQ(loop_length(corner.loop), sides - 1);
    EXPECT_NEAR(body_volume(corner.body), 1.0, 1e-9);
}

TEST_F(StageFour, TidyingSparesListedPointEdges) {
    cube_corner corner;
    keep(corner.body);
    ENTITY_LIST spared;
    spared.add(corner.point);
    tidy_edge_pointers(corner.corner, 0, spared);
    EXPECT_FALSE(corner.point->is_lost());
    EXPECT_EQ(corner.point->coedge(), nullptr);
    EXPECT_EQ(corner.corner->count_edges(), 1);
    corner.point->lose();
}

TEST_F(StageFour, WireEndsMeetingAtAVertexBecomeOneWire) {
    std::vector<EDGE*> line = edges_through({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    EDGE* first = line[0];
    EDGE* second = line[1];
    VERTEX* m = first->end();
    auto* c1 = new COEDGE(first, FORWARD, nullptr, nullptr);
    auto* c2 = new COEDGE(second, FORWARD, nullptr, nullptr);
    for (COEDGE* c : {c1, c2}) {
        c->set_next(c);
        c->set_previous(c);
    }
    auto* w2 = new WIRE(c2, nullptr);
    auto* w1 = new WIRE(c1, w2);
    BODY* body = keep(new BODY(w1));
    m->add_edge(second);
    ASSERT_EQ(m->count_edges(), 2);
    tidy_edge_pointers(m, 0, NULL_REF);
    EXPECT_EQ(m->count_edges(), 1);
    EXPECT_EQ(c1->next(), c2);
    EXPECT_EQ(c2->previous(), c1);
    EXPECT_EQ(c1->wire(), c2->wire());
    int wires = 0;
    for (WIRE* w = body->wire(); w != nullptr; w = w->next()) ++wires;
    EXPECT_EQ(wires, 1);
}

// Two wires ending at one point, each through a coedge of one curve-less point edge there (as
// an isolated point imprinted on both leaves them): tidying in mode 1 merges them into one wire
// whose two arriving coedges link to each other, and the point edge goes.
TEST_F(StageFour, PointEdgeBetweenTwoWiresMergesThem) {
    std::vector<EDGE*> first_line = edges_through({{-1, 0, 0}, {0, 0, 0}});
    EDGE* first = first_line[0];
    VERTEX* v = first->end();
    VERTEX* far = new VERTEX(new APOINT(position(0, -1, 0)));
    EDGE* second = new EDGE(far, v, make_curve(straight(position(0, -1, 0), unit_vector(0, 1, 0))), FORWARD);
    EDGE* point = new EDGE(v, v, nullptr, FORWARD);
    v->add_edge(point);
    auto* a = new COEDGE(first, FORWARD, nullptr, nullptr);
    auto* d1 = new COEDGE(point, FORWARD, a, nullptr);
    auto* b = new COEDGE(second, FORWARD, nullptr, nullptr);
    auto* d2 = new COEDGE(point, FORWARD, b, nullptr);
    a->set_previous(a);
    b->set_previous(b);
    d1->set_next(d1);
    d2->set_next(d2);
    auto* wire_b = new WIRE(b, nullptr);
    auto* wire_a = new WIRE(a, wire_b);
    // The wires reach each other through the point edge's ring: give each its own coedges.
    for (COEDGE* c : {b, d2}) c->set_wire(wire_b);
    BODY* body = keep(new BODY(wire_a));
    ASSERT_EQ(point->coedge_count(), 2);
    tidy_edge_pointers(v, 1, NULL_REF);
    EXPECT_TRUE(point->is_lost());
    EXPECT_TRUE(d1->is_lost());
    EXPECT_TRUE(d2->is_lost());
    EXPECT_EQ(a->next(), b);
    EXPECT_EQ(b->next(), a);
    EXPECT_EQ(a->wire(), b->wire());
    int wires = 0;
    for (WIRE* w = body->wire(); w != nullptr; w = w->next()) {
        ++wires;
        EXPECT_FALSE(w->coedge()->is_lost());
    }
    EXPECT_EQ(wires, 1);
    EXPECT_EQ(v->count_edges(), 1);
}

}  // namespace
