// Imprinting: stage two on the graphs of real bodies (two overlapping blocks, a block with a
// cylinder through it), and its pieces on hand-made fixtures: split records, edge splits at
// graph vertices (straight, full circle, free wire end, at an end), faces split at their loops
// and wires split into their connected parts.
#include "imprint_checks.hxx"
#include "setrix_test_support.hxx"

#include "body_models.hxx"
#include "body_volume.hxx"
#include "crossor/containment.hxx"

#include "makrin.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/copy.hxx"
#include "solcore/curve.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/straight.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

#include <cmath>
#include <memory>
#include <string>
#include <vector>
#include "non_zero_genus.hxx"

namespace {

ATTRIB_INTCOED* intcoed(const ENTITY* c) { return find_sys_attrib<ATTRIB_INTCOED>(c, ATTRIB_INTCOED_TYPE); }
ATTRIB_INTEDGE* intedge(const ENTITY* e) { return find_sys_attrib<ATTRIB_INTEDGE>(e, ATTRIB_INTEDGE_TYPE); }
ATTRIB_INTVERT* intvert(const ENTITY* v) { return find_sys_attrib<ATTRIB_INTVERT>(v, ATTRIB_INTVERT_TYPE); }
ATTRIB_SPLIT* split_attrib_of(const ENTITY* e) { return find_sys_attrib<ATTRIB_SPLIT>(e, ATTRIB_SPLIT_TYPE); }

class StageTwo : public imprint_bodies_test {
protected:
    void TearDown() override {
        if (other != nullptr && !other->is_lost()) other->lose();
        other = nullptr;
        imprint_bodies_test::TearDown();
    }
    // Every intersection edge's two coedges carry their attribute.
    void expect_marked_coedges() {
        for (int i = 0; i < edges->count(); ++i) {
            auto* e = static_cast<EDGE*>((*edges)[i]);
            for (COEDGE* c : {e->coedge(), e->coedge()->partner()}) EXPECT_NE(intcoed(c), nullptr);
        }
    }
    // Every marked edge of the body, and that no split record is left.
    int marked_edges(BODY* body) {
        int n = 0;
        for (EDGE* e : all_of<EDGE>(body, get_edges)) {
            n += intedge(e) != nullptr;
            EXPECT_EQ(split_attrib_of(e), nullptr);
        }
        return n;
    }
    BODY* other = nullptr;
};

TEST_F(StageTwo, NullGraphOrGraphWithoutWiresGivesNoList) {
    EXPECT_EQ(bool_stage_two(nullptr), nullptr);
    other = new BODY(static_cast<LUMP*>(nullptr));
    EXPECT_EQ(bool_stage_two(other), nullptr);
    // A wire emptied while the graph was built is passed over: an empty list.
    other->lose();
    other = new BODY(new WIRE());
    edges = bool_stage_two(other);
    ASSERT_NE(edges, nullptr);
    EXPECT_EQ(edges->iteration_count(), 0);
}

// Blank [0,1]^3 and tool [0.5,1.5]^3 meet in a hexagon: three of its vertices lie on blank
// edges, three on tool edges. Each body has three faces cut in two by a chain of two graph
// edges between two of its split edges: 6 + 3 faces, 12 + 3 + 6 edges, 8 + 6 vertices.
TEST_F(StageTwo, OverlappingBlocksAreCutAlongTheHexagon) {
    blank = placed_cube(1, vector(0.5, 0.5, 0.5));
    tool = placed_cube(1, vector(1, 1, 1));
    imprint();
    expect_intersection_edges(6);
    expect_marked_coedges();
    EXPECT_EQ((*edges)[0], first_graph_edge);
    for (BODY* b : {blank, tool}) {
        EXPECT_EQ(count_body(b), (body_counts{9, 21, 14}));
        expect_sound_solid(b);
        EXPECT_EQ(marked_edges(b), 6);
    }
    // Each intersection edge divides two faces that lie on one plane.
    for (int i = 0; i < edges->count(); ++i) {
        auto* e = static_cast<EDGE*>((*edges)[i]);
        FACE* f1 = e->coedge()->loop()->face();
        FACE* f2 = e->coedge()->partner()->loop()->face();
        EXPECT_NE(f1, f2);
        EXPECT_TRUE(f1->geometry()->equation() == f2->geometry()->equation());
    }
}

// A cylinder of radius 0.25 through the block: two circles, each inside a block face and on
// the cylinder's side. The block gains a disc in its top and bottom faces (8 faces, two of
// them with a hole); the cylinder's side falls in three bands.
TEST_F(StageTwo, CylinderThroughABlockCutsDiscsAndBands) {
    blank = placed_cube(1, vector());
    ASSERT_TRUE(api_make_frustum(4, 0.25, 0.25, 0.25, tool).ok());
    body_counts tool_before = count_body(tool);
    imprint();
    expect_intersection_edges(2);
    expect_marked_coedges();
    EXPECT_EQ(count_body(blank), (body_counts{8, 14, 10}));
    EXPECT_EQ(count_body(tool), (body_counts{tool_before.faces + 2, tool_before.edges + 2, tool_before.vertices + 2}));
    for (BODY* b : {blank, tool}) {
        expect_sound_solid(b);
        EXPECT_EQ(marked_edges(b), 2);
    }
    int holed = 0;
    for (FACE* f : all_of<FACE>(blank, get_faces)) holed += loop_count(f) == 2;
    EXPECT_EQ(holed, 2);
}

// Blank [-0.5,0.5]^3; a cylinder of radius 0.25 over z in [-0.3, 0.7] whose axis lies in the
// blank's side x = 0.5: a half circle in the blank's top and a U down its side, closed by a
// line across the cylinder's bottom cap. The U's lower corners lie on the cylinder's closed
// bottom circle, which is split twice; the top corners split the blank's top edge there.
// Blank: 6 + 2 faces, 12 + 2 + 4 edges, 8 + 4 vertices; cylinder: 3 + 2, 2 + 2 + 4, 2 + 4.
TEST_F(StageTwo, CylinderStubSplitsItsBottomCircleTwice) {
    blank = placed_cube(1, vector());
    ASSERT_TRUE(api_make_frustum(1, 0.25, 0.25, 0.25, tool).ok());
    ASSERT_TRUE(api_apply_transf(tool, translate_transf(vector(0.5, 0, 0.2))).ok());
    imprint();
    expect_intersection_edges(4);
    EXPECT_EQ(count_body(blank), (body_counts{8, 18, 12}));
    EXPECT_EQ(count_body(tool), (body_counts{5, 8, 6}));
    for (BODY* b : {blank, tool}) {
        expect_sound_solid(b);
        EXPECT_EQ(marked_edges(b), 4);
    }
    // The bottom circle's three pieces are arcs of radius 0.25 about (0.5, 0) at z = -0.3: the
    // tool now lies in the blank's space.
    int arcs = 0;
    for (EDGE* e : all_of<EDGE>(tool, get_edges)) {
        if (intedge(e) != nullptr || e->geometry() == nullptr) continue;
        position m = e->mid_pos();
        if (std::fabs(m.z() + 0.3) > 1e-9) continue;
        ++arcs;
        EXPECT_NEAR(std::hypot(m.x() - 0.5, m.y()), 0.25, 1e-9);
    }
    EXPECT_EQ(arcs, 3);
}

// A torus (major radius 1, minor 0.3) standing out of the top of the block [-1,1]^3 whose inner
// equator touches the block's side x = 1: the side's cut is a figure of eight whose two lobes
// cross at the touching point. The torus is cut into the part inside the block and the part
// outside (each tool face lies wholly on one side of the blank), the volumes unchanged. Stage two
// once refused it (INCONS_FACE): at the crossing the curves' directions were the rounding of the
// parallel normals' cross product, and the lobes' edges were ordered wrongly round the vertex.
TEST_F(StageTwo, TorusTouchingASideIsCutIntoItsPartsInsideAndOutside) {
    ASSERT_TRUE(api_make_cuboid(2, 2, 2, blank).ok());
    ASSERT_TRUE(api_make_torus(1.0, 0.3, tool).ok());
    ASSERT_TRUE(api_apply_transf(tool, translate_transf(vector(0.3, 0.2, 0.9))).ok());
    outcome r = api_frame("api_imprint_torus", [&] { imprint(); });
    ASSERT_TRUE(r.ok()) << r.error_ident() << " " << r.detail();
    for (BODY* b : {blank, tool}) expect_sound_solid(b);
    double accuracy = 0.0;
    EXPECT_NEAR(body_volume_to(blank, 1e-6, accuracy), 8.0, 1e-5);
    EXPECT_NEAR(body_volume_to(tool, 1e-6, accuracy), 2 * M_PI * M_PI * 0.09, 1e-5);
    int inside_faces = 0, outside_faces = 0;
    for (FACE* f : all_of<FACE>(tool, get_faces)) {
        int in = 0, out = 0;
        const surface& sf = f->geometry()->equation();
        constexpr int grid = 60;
        for (int i = 0; i < grid; ++i)
            for (int j = 0; j < grid; ++j) {
                const position p = sf.eval_position(par_pos(sf.param_range_u().interpolate((i + 0.5) / grid),
                                                            sf.param_range_v().interpolate((j + 0.5) / grid)));
                if (point_in_face(p, f) != point_inside) continue;
                const point_containment c = point_in_body(p, blank);
                if (c == point_inside) ++in;
                if (c == point_outside) ++out;
            }
        EXPECT_TRUE(in == 0 || out == 0) << in << " points of a tool face inside the blank, " << out << " outside";
        (in > 0 ? inside_faces : outside_faces)++;
    }
    EXPECT_GE(inside_faces, 1);
    EXPECT_GE(outside_faces, 1);
    // Lifted off the side, the same torus is cut into the band inside the block and the rest.
    blank->lose();
    tool->lose();
    ASSERT_TRUE(api_make_cuboid(2, 2, 2, blank).ok());
    ASSERT_TRUE(api_make_torus(1.0, 0.3, tool).ok());
    ASSERT_TRUE(api_apply_transf(tool, translate_transf(vector(0.25, 0.15, 0.9))).ok());
    r = api_frame("api_imprint_torus", [&] { imprint(); });
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(count_body(tool).faces, 2);
    for (FACE* f : all_of<FACE>(tool, get_faces)) EXPECT_EQ(loop_count(f), 2);
}

// The "bool2" trace: the banner at 10, the steps at 20, the copying, splitting and pointer
// corrections at 30, and at 40 the graph dump (NULL for no graph).
TEST_F(StageTwo, TraceFollowsTheLevels) {
    FILE* previous = debug_file_ptr;
    auto run_at = [&](int level) {
        blank = placed_cube(1, vector(0.5, 0.5, 0.5));
        tool = placed_cube(1, vector(1, 1, 1));
        std::string text = printed([&](FILE* fp) {
            set_debug_file(fp);
            bool2_module_header.set_level(level);
            imprint();
            bool2_module_header.set_level(0);
            set_debug_file(previous);
        });
        TearDown();
        SetUp();
        return text;
    };
    struct expectation {
        int level;
        const char* line;
        bool shown;
    };
    const expectation table[] = {
        {10, "Boolean stage 2: imprinting\n", true},
        {10, "Copying wires...\n", false},
        {20, "Copying wires...\nImprinting on tool body\n", true},
        {20, "Imprinting on blank body\n", true},
        {20, "\tcopy edge ", false},
        {30, "\tcopy edge ", true},
        {30, "Copying vertex attributes:\n", true},
        {30, "Splitting edge ", true},
        {30, "Correct coedge pointers at graph vertex ", true},
        {30, "Split face ", true},
        {30, "!!!! Intersection graph before imprinting:", false},
        {40, "\n\n!!!! Intersection graph before imprinting:\n\n", true},
    };
    for (int level : {10, 20, 30, 40}) {
        std::string text = run_at(level);
        for (const expectation& e : table)
            if (e.level == level) {
                EXPECT_EQ(text.find(e.line) != std::string::npos, e.shown) << level << ": " << e.line;
            }
    }
    std::string none = printed([&](FILE* fp) {
        set_debug_file(fp);
        bool2_module_header.set_level(40);
        EXPECT_EQ(bool_stage_two(nullptr), nullptr);
        bool2_module_header.set_level(0);
        set_debug_file(previous);
    });
    EXPECT_NE(none.find("!!!! Intersection graph before imprinting: NULL\n"), std::string::npos);
}

// A failure inside stage two raises the Boolean module's error; the frame's roll back leaves
// both bodies as they were. Here a blank-side graph coedge leaving a graph vertex on a blank
// edge has lost its attribute: the tool side is imprinted and the blank's edges split before
// the coedge is met.
TEST_F(StageTwo, FailureAfterImprintingTheToolRollsBack) {
    blank = placed_cube(1, vector(0.5, 0.5, 0.5));
    tool = placed_cube(1, vector(1, 1, 1));
    graph = bool_stage_one(tool, blank);
    ASSERT_NE(graph, nullptr);
    change_body_trans(tool, &blank->transform()->transform());
    ATTRIB_INTCOED* broken = nullptr;
    for (EDGE* e : all_of<EDGE>(graph, get_edges)) {
        COEDGE* c = e->coedge()->partner();
        ATTRIB_INTVERT* at = intvert(c->start());
        if (broken == nullptr && at != nullptr && is_EDGE(at->this_entity())) broken = intcoed(c);
    }
    ASSERT_NE(broken, nullptr);
    broken->lose();
    outcome r = api_frame("api_stage_two", [&] { edges = bool_stage_two(graph); });
    EXPECT_EQ(r.error_number(), boolean_error_code(NO_ATTRIB_INTCOED));
    EXPECT_EQ(edges, nullptr);
    for (BODY* b : {blank, tool}) {
        EXPECT_EQ(count_body(b), (body_counts{6, 12, 8}));
        expect_sound_solid(b);
    }
    // A second failure, at the very start: graph edges without their attributes (losing one
    // loses the tool ring it names).
    for (EDGE* e : all_of<EDGE>(graph, get_edges)) {
        intedge(e)->lose();
    }
    r = api_frame("api_stage_two", [&] { edges = bool_stage_two(graph); });
    EXPECT_EQ(r.error_number(), boolean_error_code(BAD_INT_EDGE));
}

// The copy of the hexagon: the three graph vertices on blank edges go to the blank list with a
// split record each, their copies on tool edges to the tool list, and the copy edges carry the
// mirror attributes and the tool rings.
TEST_F(StageTwo, CopyingAGraphWireSortsItsVerticesBySide) {
    blank = placed_cube(1, vector(0.5, 0.5, 0.5));
    tool = placed_cube(1, vector(1, 1, 1));
    graph = bool_stage_one(tool, blank);
    ASSERT_NE(graph, nullptr);
    ASSERT_NE(graph->wire(), nullptr);
    ASSERT_EQ(graph->wire()->next(), nullptr);
    ENTITY_LIST blank_list, tool_list, result;
    WIRE* copy = copy_graph_wire(graph->wire(), blank_list, tool_list, result);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(result.iteration_count(), 6);
    ASSERT_EQ(blank_list.iteration_count(), 3);
    ASSERT_EQ(tool_list.iteration_count(), 3);
    for (int i = 0; i < 3; ++i) {
        auto* g = static_cast<VERTEX*>(blank_list[i]);
        ATTRIB_INTVERT* a = intvert(g);
        ASSERT_TRUE(is_EDGE(a->this_entity()));
        ATTRIB_SPLIT* s = split_attrib_of(a->this_entity());
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->split_list()->split_vertex, g);
        EXPECT_EQ(get_owner(a->this_entity()), blank);
        // A vertex on a blank edge lies inside a tool face: its copy carries the mirror only.
        EXPECT_LT(tool_list.lookup(a->partner()), 0);
        ATTRIB_INTVERT* m = intvert(a->partner());
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->partner(), g);
        EXPECT_EQ(m->other_entity(), a->this_entity());
    }
    for (int i = 0; i < 3; ++i) {
        ATTRIB_INTVERT* m = intvert(tool_list[i]);
        ASSERT_TRUE(is_EDGE(m->this_entity()));
        EXPECT_EQ(get_owner(m->this_entity()), tool);
        EXPECT_NE(split_attrib_of(m->this_entity()), nullptr);
    }
    for (int i = 0; i < result.count(); ++i) {
        auto* e = static_cast<EDGE*>(result[i]);
        ATTRIB_INTEDGE* a = intedge(e);
        EXPECT_EQ(a->tool_coedge(), nullptr);
        auto* mirror_edge = static_cast<EDGE*>(a->partner()->entity());
        EXPECT_EQ(mirror_edge->geometry(), e->geometry());
        EXPECT_EQ(intedge(mirror_edge)->this_entity(), a->other_entity());
        for (COEDGE* c : {mirror_edge->coedge(), mirror_edge->coedge()->partner()}) EXPECT_EQ(c->edge(), mirror_edge);
        for (COEDGE* c : {e->coedge(), e->coedge()->partner()}) EXPECT_EQ(c->owner(), nullptr);
    }
    // Splitting the blank's edges then points each boundary coedge at the piece that starts or
    // ends at the new body vertex.
    split_body_edges_at_vertices(blank_list);
    correct_coedge_pointers(blank_list);
    EXPECT_EQ(count_body(blank), (body_counts{6, 15, 11}));
    for (int i = 0; i < 3; ++i) {
        auto* g = static_cast<VERTEX*>(blank_list[i]);
        auto* b = static_cast<VERTEX*>(intvert(g)->this_entity());
        ASSERT_TRUE(is_VERTEX(b));
        for (EDGE* e : {g->edge()}) {
            for (COEDGE* c : {e->coedge(), e->coedge()->partner()}) {
                COEDGE* k = intcoed(c)->body_coedge();
                if (c->start() == g && k != nullptr) {
                    EXPECT_EQ(k->start(), b);
                }
            }
        }
    }
    // A graph vertex said to lie on a body vertex its body coedges' loops never reach.
    ATTRIB_INTVERT* moved = intvert(blank_list[0]);
    ENTITY* right = moved->this_entity();
    moved->set_this_body(all_of<VERTEX>(tool, get_vertices)[0], 0, nullptr);
    EXPECT_EQ(raised([&] { correct_coedge_pointers(blank_list); }), boolean_error_code(LOST_ON_LOOP));
    moved->set_this_body(right, 0, nullptr);
    // Splitting the tool's edges uses up their split records. The copies and the graph edges,
    // which left their wire, belong to no body: lose them with their coedges.
    split_body_edges_at_vertices(tool_list);
    EXPECT_EQ(count_body(tool), (body_counts{6, 15, 11}));
    for (int i = 0; i < result.count(); ++i) {
        auto* e = static_cast<EDGE*>(result[i]);
        auto* mirror_edge = static_cast<EDGE*>(intedge(e)->partner()->entity());
        for (EDGE* x : {mirror_edge, e})
            for (COEDGE* c : {x->coedge()->partner(), x->coedge()}) c->lose();
    }
    copy->lose();
}

// ---- Hand-made fixtures -----------------------------------------------------------------------

class ImprintSplitting : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(initialize_constructors(), 1); }
    void TearDown() override {
        for (ENTITY* e : made)
            if (e != nullptr && !e->is_lost()) e->lose();
        flush_lost_entities();
        terminate_constructors();
    }
    // A free graph vertex at the edge parameter, recorded on the edge.
    VERTEX* graph_vertex_on(EDGE* e, double t) {
        position p = e->geometry()->equation().eval_position(e->sense() == FORWARD ? t : -t);
        auto* v = new VERTEX(new APOINT(p));
        new ATTRIB_INTVERT(v, e, t);
        add_edge_split(e, v, t);
        made.push_back(v);
        return v;
    }
    BODY* keep(BODY* b) {
        made.push_back(b);
        return b;
    }
    std::vector<ENTITY*> made;
};

TEST_F(ImprintSplitting, SplitRecordsStayInAscendingParameter) {
    BODY* cube = keep(placed_cube(1, vector()));
    EDGE* e = all_of<EDGE>(cube, get_edges)[0];
    double s = e->start_param();
    double len = e->end_param() - s;
    std::vector<double> order = {0.7, 0.2, 0.9, 0.5, 0.2};
    for (double f : order) {
        auto* v = new VERTEX(new APOINT(position()));
        made.push_back(v);
        add_edge_split(e, v, s + f * len);
    }
    std::vector<double> got;
    for (edge_split* r = split_attrib_of(e)->split_list(); r != nullptr; r = r->next) got.push_back((r->split_param - s) / len);
    ASSERT_EQ(got.size(), order.size());
    for (size_t i = 1; i < got.size(); ++i) EXPECT_LE(got[i - 1], got[i]);
    EXPECT_NEAR(got.front(), 0.2, 1e-12);
    EXPECT_NEAR(got.back(), 0.9, 1e-12);
    // The records are the test's: free them before the attribute goes.
    for (edge_split* r = split_attrib_of(e)->split_list(); r != nullptr;) {
        edge_split* next = r->next;
        delete r;
        r = next;
    }
    split_attrib_of(e)->lose();
}

// The piece's curve, cut to it, covers its range (in the curve's own direction).
void expect_curve_covers(EDGE* piece) {
    interval r = piece->sense() == FORWARD ? piece->param_range() : -piece->param_range();
    interval cr = piece->geometry()->equation().param_range();
    EXPECT_LE(cr.start_pt(), r.start_pt() + 1e-12);
    EXPECT_GE(cr.end_pt(), r.end_pt() - 1e-12);
}

// Every edge of a cube split at its middle, whatever the senses of its coedges; and each edge
// again turned the other way on its curve (a reversed edge on a negated copy).
TEST_F(ImprintSplitting, EveryCubeEdgeSplitsAtAGraphVertex) {
    for (bool reversed : {false, true}) {
        for (int i = 0; i < 12; ++i) {
            BODY* cube = keep(placed_cube(1, vector()));
            EDGE* e = all_of<EDGE>(cube, get_edges)[i];
            if (reversed) {
                std::unique_ptr<curve> turned(e->geometry()->equation().make_copy());
                turned->negate();
                e->set_geometry(make_curve(*turned));
                e->set_sense(e->sense() == FORWARD ? REVERSED : FORWARD);
            }
            interval range = e->param_range();
            position start = e->start_pos();
            position far = e->end_pos();
            VERTEX* g = graph_vertex_on(e, range.mid_pt());
            EXPECT_LT((g->geometry()->coords() - (start + 0.5 * (far - start))).len(), 1e-12);
            split_edge_at_graph_vertex(e, g);
            EXPECT_EQ(count_body(cube), (body_counts{6, 13, 9})) << "edge " << i;
            expect_sound_solid(cube);
            auto* b = static_cast<VERTEX*>(intvert(g)->this_entity());
            ASSERT_TRUE(is_VERTEX(b));
            EXPECT_EQ(b->geometry(), g->geometry());
            EXPECT_EQ(e->end(), b);
            EXPECT_NEAR(e->param_range().start_pt(), range.start_pt(), 1e-12);
            EXPECT_NEAR(e->param_range().end_pt(), range.mid_pt(), 1e-12);
            EDGE* beyond = b->edge() == e ? nullptr : b->edge();
            ASSERT_NE(beyond, nullptr);
            EXPECT_EQ(beyond->start(), b);
            EXPECT_EQ(beyond->sense(), e->sense());
            EXPECT_LT((beyond->end_pos() - far).len(), 1e-12);
            EXPECT_NEAR(beyond->param_range().start_pt(), range.mid_pt(), 1e-12);
            EXPECT_NEAR(beyond->param_range().end_pt(), range.end_pt(), 1e-12);
            for (EDGE* piece : {e, beyond}) expect_curve_covers(piece);
            EXPECT_EQ(split_attrib_of(e), nullptr);
        }
    }
}

// Coedges with parameter curves of their own: each is cut at the split, the coedge keeping
// the part along its piece of the edge and the new coedge the rest, both running between the
// right surface points.
TEST_F(ImprintSplitting, ParameterCurvesAreCutWithTheEdge) {
    BODY* cube = keep(placed_cube(1, vector()));
    EDGE* e = all_of<EDGE>(cube, get_edges)[5];
    const interval r = e->param_range();
    std::vector<COEDGE*> ring = {e->coedge(), e->coedge()->partner()};
    // A parameter curve runs along its coedge: over the edge's range forward, negated reversed.
    for (COEDGE* c : ring) {
        const surface& sf = c->loop()->face()->geometry()->equation();
        bool negated = (c->sense() == REVERSED) != (e->sense() == REVERSED);
        std::unique_ptr<curve> along(e->geometry()->equation().make_copy());
        if (negated) along->negate();
        c->set_geometry(new PCURVE(pcurve(*along, c->sense() == FORWARD ? r : -r, sf)));
    }
    const double t = r.start_pt() + 0.3 * r.length();
    VERTEX* g = graph_vertex_on(e, t);
    split_edge_at_graph_vertex(e, g);
    for (COEDGE* c : ring) {
        COEDGE* made = c->sense() == FORWARD ? c->next() : c->previous();
        ASSERT_NE(made->edge(), e);
        const surface& sf = c->loop()->face()->geometry()->equation();
        for (COEDGE* x : {c, made}) {
            ASSERT_NE(x->geometry(), nullptr);
            const pcurve& pc = x->geometry()->equation();
            interval pr = pc.param_range();
            EXPECT_LT((sf.eval_position(pc.eval_position(pr.start_pt())) - x->start_pos()).len(), 1e-6);
            EXPECT_LT((sf.eval_position(pc.eval_position(pr.end_pt())) - x->end_pos()).len(), 1e-6);
        }
        EXPECT_NE(made->geometry(), c->geometry());
    }
}

// Two graph vertices on one edge, recorded in descending order: the first split moves the
// record of the second onto the new edge with its parameter, and the second split cuts that.
TEST_F(ImprintSplitting, SecondGraphVertexMovesToTheNewEdge) {
    BODY* cube = keep(placed_cube(1, vector()));
    EDGE* e = all_of<EDGE>(cube, get_edges)[3];
    interval r = e->param_range();
    double t_far = r.start_pt() + 0.75 * r.length();
    double t_near = r.start_pt() + 0.25 * r.length();
    VERTEX* far = graph_vertex_on(e, t_far);
    VERTEX* near = graph_vertex_on(e, t_near);
    ENTITY_LIST side;
    side.add(near);
    side.add(far);
    split_edge_at_graph_vertex(e, near);
    ATTRIB_INTVERT* moved = intvert(far);
    ASSERT_TRUE(is_EDGE(moved->this_entity()));
    EXPECT_NE(moved->this_entity(), e);
    EXPECT_DOUBLE_EQ(moved->this_edge_param(), t_far);
    ASSERT_NE(split_attrib_of(moved->this_entity()), nullptr);
    EXPECT_EQ(split_attrib_of(moved->this_entity())->split_list()->split_vertex, far);
    // The list walk finds the near vertex done (it names a vertex now) and splits at the far.
    split_body_edges_at_vertices(side);
    EXPECT_EQ(count_body(cube), (body_counts{6, 14, 10}));
    expect_sound_solid(cube);
    EXPECT_TRUE(is_VERTEX(intvert(far)->this_entity()));
}

// A graph vertex halfway round the closed top circle of a cylinder: the cap's one-coedge loop
// becomes two coedges, each edge a half circle.
TEST_F(ImprintSplitting, FullCircleSplitsIntoTwoHalves) {
    BODY* cylinder = nullptr;
    ASSERT_TRUE(api_make_frustum(2, 1, 1, 1, cylinder).ok());
    keep(cylinder);
    EDGE* circle = nullptr;
    for (EDGE* e : all_of<EDGE>(cylinder, get_edges))
        if (e->start() == e->end() && e->geometry() != nullptr && e->start_pos().z() > 0) circle = e;
    ASSERT_NE(circle, nullptr);
    body_counts before = count_body(cylinder);
    LOOP* cap_loop = nullptr;
    for (COEDGE* c : {circle->coedge(), circle->coedge()->partner()})
        if (loop_coedges(c->loop()).size() == 1) cap_loop = c->loop();
    ASSERT_NE(cap_loop, nullptr);
    interval r = circle->param_range();
    position start = circle->start_pos();
    VERTEX* g = graph_vertex_on(circle, r.mid_pt());
    split_edge_at_graph_vertex(circle, g);
    EXPECT_EQ(count_body(cylinder), (body_counts{before.faces, before.edges + 1, before.vertices + 1}));
    expect_sound_solid(cylinder);
    EXPECT_EQ(loop_coedges(cap_loop).size(), 2u);
    // The two halves meet at the old vertex and the new one, on opposite sides of the axis.
    position mid = g->geometry()->coords();
    EXPECT_NEAR((mid - start).len(), 2.0, 1e-9);
    for (COEDGE* c : loop_coedges(cap_loop)) {
        position m = c->edge()->mid_pos();
        EXPECT_NEAR(std::hypot(m.x(), m.y()), 1.0, 1e-9);
        EXPECT_NEAR((m - start).len(), std::sqrt(2.0), 1e-9);
    }
}

// A wire edge whose coedge is a free end at both ends: the new coedge is a free end too.
TEST_F(ImprintSplitting, FreeWireEndStaysFree) {
    position points[2] = {position(0, 0, 0), position(2, 0, 0)};
    BODY* wire = nullptr;
    ASSERT_TRUE(api_make_wire(nullptr, 2, points, wire).ok());
    keep(wire);
    EDGE* e = all_of<EDGE>(wire, get_edges)[0];
    COEDGE* c = e->coedge();
    ASSERT_EQ(c->next(), c);
    VERTEX* g = graph_vertex_on(e, e->param_range().mid_pt());
    split_edge_at_graph_vertex(e, g);
    EXPECT_EQ(count_body(wire).edges, 2);
    COEDGE* made = c->sense() == FORWARD ? c->next() : c->previous();
    ASSERT_NE(made, c);
    EXPECT_EQ(made->edge()->start(), intvert(g)->this_entity());
    if (c->sense() == FORWARD) {
        EXPECT_EQ(made->next(), made);
        EXPECT_EQ(made->previous(), c);
        EXPECT_EQ(c->previous(), c);
    } else {
        EXPECT_EQ(made->previous(), made);
        EXPECT_EQ(made->next(), c);
        EXPECT_EQ(c->next(), c);
    }
    EXPECT_EQ(made->owner(), c->owner());
}

// A graph vertex on an end of the edge would leave an edge of no length: refused before any
// change.
TEST_F(ImprintSplitting, SplitAtAnEndIsRefused) {
    BODY* cube = keep(placed_cube(1, vector()));
    EDGE* e = all_of<EDGE>(cube, get_edges)[0];
    for (double t : {e->start_param(), e->end_param()}) {
        auto* g = new VERTEX(new APOINT(e->geometry()->equation().eval_position(e->sense() == FORWARD ? t : -t)));
        made.push_back(g);
        new ATTRIB_INTVERT(g, e, t);
        EXPECT_EQ(raised([&] { split_edge_at_graph_vertex(e, g); }), boolean_error_code(SPLIT_AT_END));
        EXPECT_EQ(intvert(g)->this_entity(), e);
    }
    EXPECT_EQ(count_body(cube), (body_counts{6, 12, 8}));
}

// The top face of a unit cube (at z = 0.5) with a circle inside it, given as two loops of
// opposite sense at the front of the face's loops: the disc loop first, then the hole.
struct circle_in_face {
    FACE* face;
    LOOP* disc;
    LOOP* hole;
    LOOP* outer;
};
circle_in_face put_circle_in_top(BODY* cube) {
    FACE* top = face_flat_at(cube, 2, 0.5);
    EXPECT_NE(top, nullptr);
    auto* v = new VERTEX(new APOINT(position(0.2, 0, 0.5)));
    CURVE* circle = make_curve(ellipse(position(0, 0, 0.5), unit_vector(0, 0, 1), vector(0.2, 0, 0), 1.0));
    auto* e = new EDGE(v, v, circle, FORWARD);
    auto* a = new COEDGE(e, FORWARD, nullptr, nullptr);
    a->set_next(a);
    a->set_previous(a);
    auto* b = new COEDGE(e, REVERSED, nullptr, nullptr);
    b->set_next(b);
    b->set_previous(b);
    LOOP* outer = top->loop();
    auto* hole = new LOOP(b, outer);
    auto* disc = new LOOP(a, hole);
    for (LOOP* l : {disc, hole}) l->set_face(top);
    top->set_loop(disc);
    return {top, disc, hole, outer};
}

TEST_F(ImprintSplitting, ClosedCurveInsideAFaceCutsOutADisc) {
    BODY* cube = keep(placed_cube(1, vector()));
    circle_in_face fixture = put_circle_in_top(cube);
    split_face(fixture.face);
    EXPECT_EQ(count_body(cube), (body_counts{7, 13, 9}));
    expect_sound_solid(cube);
    EXPECT_EQ(fixture.face->loop(), fixture.disc);
    EXPECT_EQ(fixture.disc->next(), nullptr);
    FACE* ring = fixture.hole->face();
    ASSERT_NE(ring, fixture.face);
    EXPECT_EQ(fixture.outer->face(), ring);
    EXPECT_EQ(loop_count(ring), 2);
    EXPECT_EQ(ring->geometry(), fixture.face->geometry());
}

// A loop of the same face that lies inside the disc stays with it; one outside goes with the
// ring.
TEST_F(ImprintSplitting, LoopsInsideTheDiscStayWithIt) {
    BODY* cube = keep(placed_cube(1, vector()));
    circle_in_face fixture = put_circle_in_top(cube);
    auto small_hole = [&](double x) {
        auto* v = new VERTEX(new APOINT(position(x + 0.02, 0, 0.5)));
        auto* e = new EDGE(v, v, make_curve(ellipse(position(x, 0, 0.5), unit_vector(0, 0, -1), vector(0.02, 0, 0), 1.0)), FORWARD);
        auto* c = new COEDGE(e, FORWARD, nullptr, nullptr);
        c->set_next(c);
        c->set_previous(c);
        auto* l = new LOOP(c, fixture.outer->next());
        l->set_face(fixture.face);
        fixture.outer->set_next(l);
        return l;
    };
    LOOP* inside = small_hole(0.0);
    LOOP* outside = small_hole(0.35);
    split_face(fixture.face);
    EXPECT_EQ(inside->face(), fixture.face);
    EXPECT_EQ(outside->face(), fixture.hole->face());
    EXPECT_EQ(loop_count(fixture.face), 2);
    EXPECT_EQ(loop_count(fixture.hole->face()), 3);
}

// The top face's loop divided by a diagonal edge into two loops of the same face (as a chain
// across the face leaves it): two faces of three coedges each. The first loop keeps the face
// and the second goes to a new one; a diagonal without a curve makes the first loop a face by
// itself instead, and the second keeps the old face.
TEST_F(ImprintSplitting, ChainAcrossAFaceMakesTwoFaces) {
    for (bool with_curve : {true, false}) {
        BODY* cube = keep(placed_cube(1, vector()));
        FACE* top = face_flat_at(cube, 2, 0.5);
        ASSERT_NE(top, nullptr);
        std::vector<COEDGE*> ring = loop_coedges(top->loop());
        ASSERT_EQ(ring.size(), 4u);
        VERTEX* v0 = ring[0]->start();
        VERTEX* v2 = ring[2]->start();
        position p0 = v0->geometry()->coords();
        position p2 = v2->geometry()->coords();
        auto* diagonal = new EDGE(v0, v2, with_curve ? make_curve(straight(p0, unit_vector(p2 - p0))) : nullptr, FORWARD);
        new COEDGE(diagonal, FORWARD, ring[3], ring[2]);
        auto* b = new COEDGE(diagonal, REVERSED, ring[1], ring[0]);
        LOOP* first = top->loop();
        first->set_start(ring[0]);
        b->set_loop(first);
        auto* second = new LOOP(ring[2], nullptr);
        second->set_face(top);
        first->set_next(second);
        split_face(top);
        EXPECT_EQ(count_body(cube), (body_counts{7, 13, 8}));
        expect_sound_solid(cube);
        EXPECT_NE(first->face(), second->face());
        EXPECT_EQ(top->loop(), with_curve ? first : second) << with_curve;
        for (LOOP* l : {first, second}) {
            EXPECT_EQ(loop_coedges(l).size(), 3u);
            EXPECT_EQ(l->face()->loop(), l);
            EXPECT_EQ(l->next(), nullptr);
            EXPECT_EQ(l->face()->geometry(), top->geometry());
        }
    }
}

// A wire hanging on the body holds a free edge whose coedge leads into one coedge of an
// intersection edge; the other coedge of that edge hangs free. Partners across an intersection
// edge do not hold a wire together: the wire gets a shell and lump and falls in two.
TEST_F(ImprintSplitting, WireFallsApartAtAnIntersectionEdge) {
    auto* v0 = new VERTEX(new APOINT(position(0, 0, 0)));
    auto* v1 = new VERTEX(new APOINT(position(1, 0, 0)));
    auto* v2 = new VERTEX(new APOINT(position(2, 0, 0)));
    auto* free_edge = new EDGE(v0, v1, make_curve(straight(position(0, 0, 0), unit_vector(1, 0, 0))), FORWARD);
    auto* cut = new EDGE(v1, v2, make_curve(straight(position(1, 0, 0), unit_vector(1, 0, 0))), FORWARD);
    new ATTRIB_INTEDGE(cut);
    auto* c = new COEDGE(free_edge, FORWARD, nullptr, nullptr);
    auto* along = new COEDGE(cut, FORWARD, c, nullptr);
    auto* back = new COEDGE(cut, REVERSED, nullptr, nullptr);
    c->set_previous(c);
    along->set_next(along);
    back->set_next(back);
    back->set_previous(back);
    auto* w = new WIRE(c, nullptr);
    BODY* body = keep(new BODY(w));
    ASSERT_EQ(back->owner(), w);
    split_wire(w);
    EXPECT_EQ(body->wire(), nullptr);
    ASSERT_NE(body->lump(), nullptr);
    SHELL* shell = body->lump()->shell();
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->wire(), w);
    ASSERT_NE(w->next(), nullptr);
    EXPECT_EQ(w->next()->next(), nullptr);
    EXPECT_EQ(c->owner(), w);
    EXPECT_EQ(along->owner(), w);
    EXPECT_EQ(back->owner(), w->next());
    EXPECT_EQ(w->next()->owner(), shell);
}

}  // namespace
