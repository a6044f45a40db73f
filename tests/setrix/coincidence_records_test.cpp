// Edge-face attribute lookups, primary records of points, ev_int and e_e_coin records, and
// finding or making the graph vertex of a pair of points.
#include "setrix_test_support.hxx"

#include "crossor/intersections.hxx"
#include "solcore/debug.hxx"
#include "solcore/errors.hxx"
#include "solcore/tolerance.hxx"

#include <memory>
#include <string>
#include <utility>
#include <vector>
#include "coincidence_records.hxx"
#include "body_intersection_settings.hxx"

namespace {

int count_ev() {
    int n = 0;
    for (const ev_int* e = ev_int_list(); e != nullptr; e = e->next) ++n;
    return n;
}

int count_eec() {
    int n = 0;
    for (const e_e_coin* e = e_e_coin_list(); e != nullptr; e = e->next) ++n;
    return n;
}

class CoincidenceRecords : public ::testing::Test {
protected:
    void SetUp() override { delete_ee(); }
    void TearDown() override {
        bool1_module_header.set_level(0);
        delete_ee();
        init_attrib_efint_list(0);
        flush_lost_entities();
    }
    // A record on the edge at the parameter, at the point (param, 0, 0) unless given; freed at
    // the end of the test unless handed to an attribute (`owned`).
    edge_face_int* record(EDGE* edge, double param, bool owned = false) {
        auto* cs = new curve_surf_int(nullptr, position(param, 0, 0), param, curve_in, curve_out);
        auto* r = new edge_face_int(nullptr, edge, cs);
        if (!owned) records_.emplace_back(r);
        return r;
    }
    attrib_models m;
    std::vector<std::unique_ptr<edge_face_int>> records_;
};

TEST_F(CoincidenceRecords, EfintLookupsMatchTheEntityOrTheFirstNonEmptyVertexRecord) {
    EDGE* e = m.edge();
    FACE* f1 = m.face();
    FACE* f2 = m.face();
    auto* a1 = new ATTRIB_EFINT(e, f1, nullptr, 0, 1);
    auto* a2 = new ATTRIB_EFINT(e, f2, record(e, 0.5, true), 0, 1);
    EXPECT_EQ(find_efint(e, f1), a1);
    EXPECT_EQ(find_efint(e, f2), a2);
    EXPECT_EQ(find_efint(e, nullptr), nullptr);
    a1->disable();
    EXPECT_EQ(find_efint(e, f1), nullptr);
    EXPECT_EQ(find_efint(e, nullptr), a1);

    VERTEX* v = e->start();
    new ATTRIB_EFINT(v, f1, nullptr, 0, 0);
    auto* full = new ATTRIB_EFINT(v, f2, a2->int_list(), 0, 0);
    EXPECT_EQ(find_vfint(v, nullptr), full);
    EXPECT_EQ(find_vfint(v, f2), full);
    EXPECT_EQ(find_vfint(nullptr, f2), nullptr);
}

TEST_F(CoincidenceRecords, PointOnABodyVertexTakesTheRecordTheVertexShares) {
    EDGE* tool_edge = m.edge();
    FACE* blank_face = m.face();
    edge_face_int* shared = record(tool_edge, 0.0, true);
    new ATTRIB_EFINT(tool_edge, blank_face, shared, 0, 1);
    new ATTRIB_EFINT(tool_edge->start(), blank_face, shared, 0, 0);

    edge_face_int* again = record(tool_edge, 0.0);
    again->vertex = tool_edge->start();
    face_face_int point(0.0, again, nullptr, cont_in, 1);
    find_primary_ints(&point, tool_edge, nullptr, blank_face);
    EXPECT_EQ(point.primary_int, shared);
    EXPECT_EQ(count_ev(), 0);  // one side only: no pair to remember

    edge_face_int* at_end = record(tool_edge, 1.0);
    at_end->vertex = tool_edge->end();
    face_face_int lost(1.0, at_end, nullptr, cont_in, 1);
    EXPECT_EQ(raised([&] { find_primary_ints(&lost, tool_edge, nullptr, blank_face); }),
              boolean_error_code(INCONS_VERT_INT));
}

TEST_F(CoincidenceRecords, EdgePairsAtOnePointShareOneEvIntAndFarPairsDoNot) {
    EDGE* tool_edge = m.edge();
    EDGE* blank_edge = m.edge();
    // A face pair meeting the two edges at 0.5, its blank point moved along x by `offset`;
    // returns the primary records chosen for it.
    auto meet = [&](double offset, edge_face_int*& tool_rec, edge_face_int*& blank_rec) {
        tool_rec = record(tool_edge, 0.5);
        blank_rec = record(blank_edge, 0.5);
        blank_rec->int_point = position(0.5 + offset, 0, 0);
        face_face_int tp(0.5, tool_rec, nullptr, cont_in, 1), bp(0.5, blank_rec, nullptr, cont_in, 1);
        find_primary_ints(&tp, tool_edge, &bp, blank_edge);
        return std::make_pair(tp.primary_int, bp.primary_int);
    };
    edge_face_int *t1 = nullptr, *b1 = nullptr, *t2 = nullptr, *b2 = nullptr, *t3 = nullptr, *b3 = nullptr;
    auto first = meet(0, t1, b1);
    EXPECT_EQ(first, std::make_pair(t1, b1));
    EXPECT_EQ(count_ev(), 1);
    // The same point met again from another face pair: the first pair is primary.
    auto again = meet(0.5 * resabs, t2, b2);
    EXPECT_EQ(again, std::make_pair(t1, b1));
    EXPECT_EQ(count_ev(), 1);
    // On the same two edges but farther than resabs away: another point.
    auto far = meet(10 * resabs, t3, b3);
    EXPECT_EQ(far, std::make_pair(t3, b3));
    EXPECT_EQ(count_ev(), 2);

    delete_ee();
    EXPECT_EQ(ev_int_list(), nullptr);
}

TEST_F(CoincidenceRecords, GraphVertexIsMadeOnceWithBothBodiesOnItsAttribute) {
    EDGE* tool_edge = m.edge();
    EDGE* blank_edge = m.edge();
    edge_face_int* t = record(tool_edge, 0.25);
    edge_face_int* b = record(blank_edge, 0.0);
    b->vertex = blank_edge->start();
    face_face_int tp(0.25, t, nullptr, cont_in, 1), bp(0.0, b, nullptr, cont_in, 1);
    tp.primary_int = t;
    bp.primary_int = b;

    VERTEX* v = m.keep(find_graph_vertex(&tp, &bp));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(t->graph_vertex, v);
    EXPECT_EQ(b->graph_vertex, v);
    EXPECT_LT((v->geometry()->coords() - t->int_point).len(), resabs);
    auto* iv = find_sys_attrib<ATTRIB_INTVERT>(v, ATTRIB_INTVERT_TYPE);
    ASSERT_NE(iv, nullptr);
    EXPECT_EQ(iv->this_entity(), blank_edge->start());
    EXPECT_EQ(iv->this_ef_int(), b);
    EXPECT_EQ(iv->other_entity(), tool_edge);
    EXPECT_DOUBLE_EQ(iv->other_edge_param(), 0.25);
    EXPECT_EQ(iv->other_ef_int(), t);

    // A second face pair at the vertex finds it on the shared blank record.
    face_face_int bp2(0.0, b, nullptr, cont_in, 1);
    bp2.primary_int = b;
    bool1_module_header.set_level(30);
    std::string trace = printed([&](std::FILE* fp) {
        std::FILE* previous = debug_file_ptr;
        set_debug_file(fp);
        EXPECT_EQ(find_graph_vertex(nullptr, &bp2), v);
        set_debug_file(previous);
    });
    EXPECT_NE(trace.find("Using old vertex "), std::string::npos) << trace;

    face_face_int empty1, empty2;
    EXPECT_EQ(raised([&] { find_graph_vertex(&empty1, &empty2); }), boolean_error_code(NO_EF_INTS));
    EXPECT_EQ(raised([&] { find_graph_vertex(nullptr, nullptr); }), boolean_error_code(NO_EF_INTS));
}

TEST_F(CoincidenceRecords, RunAlongEdgesOfBothBodiesSharesItsGraphEdge) {
    EDGE* tool_edge = m.edge();
    EDGE* blank_edge = m.edge();
    EDGE* graph_edge = m.edge();
    edge_face_int* t1 = record(tool_edge, 0.5);
    edge_face_int* b1 = record(blank_edge, 0.5);
    find_graph_edge(t1, b1);
    EXPECT_EQ(count_eec(), 1);
    t1->graph_edge = graph_edge;
    t1->graph_edge_reversed = true;

    // Met again within the parameter tolerance: the new tool record takes the edge.
    edge_face_int* t2 = record(tool_edge, 0.5 + 0.5 * resabs);
    edge_face_int* b2 = record(blank_edge, 0.5);
    find_graph_edge(t2, b2);
    EXPECT_EQ(count_eec(), 1);
    EXPECT_EQ(t2->graph_edge, graph_edge);
    EXPECT_TRUE(t2->graph_edge_reversed);
    EXPECT_EQ(b2->graph_edge, nullptr);

    // A given record that knows the edge hands it to the stored one.
    b2->graph_edge = graph_edge;
    find_graph_edge(record(tool_edge, 0.5), b2);
    EXPECT_EQ(b1->graph_edge, graph_edge);

    // Farther than the tolerance along the edge, or on another edge: a new pair.
    find_graph_edge(record(tool_edge, 0.5 + 10 * resabs), record(blank_edge, 0.5));
    find_graph_edge(record(graph_edge, 0.5), record(blank_edge, 0.5));
    EXPECT_EQ(count_eec(), 3);
    delete_ee();
    EXPECT_EQ(e_e_coin_list(), nullptr);
}

TEST(StageOneSwitches, OptionAndDebugSwitchAreRegistered) {
    option_header* option = find_option("all_free_edges");
    ASSERT_EQ(option, &all_free_edges);
    EXPECT_EQ(option->type(), option_type::int_option);
    EXPECT_EQ(option->value(), 0);
    EXPECT_EQ(find_module_debug("bool1"), &bool1_module_header);
}

}  // namespace
