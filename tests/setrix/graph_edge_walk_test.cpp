// The span state and the advance step of the graph edge walk on hand-made point lists along a
// straight intersection curve between a tool face and a blank face.
#include "setrix_test_support.hxx"

#include "crossor/intersections.hxx"
#include "crossor/surf_surf.hxx"
#include "solcore/errors.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"

#include <initializer_list>
#include <utility>
#include <memory>
#include <vector>
#include "coincidence_records.hxx"
#include "graph_edge_making.hxx"
#include "graph_edge_walk.hxx"

namespace {

// The curve is the x axis at unit speed, so a parameter t always belongs to the point (t, 0, 0),
// and a distance along the curve equals a difference of parameters.
class WalkStep : public ::testing::Test {
protected:
    void SetUp() override {
        delete_ee();
        ssi = std::make_unique<surf_surf_int>(new straight(position(0, 0, 0), unit_vector(1, 0, 0)));
    }
    void TearDown() override {
        delete_ee();
        flush_lost_entities();
    }
    // A point list with the given parameters, each in before and after (no records).
    static face_face_int* points(std::initializer_list<double> params, containment cont = cont_in) {
        // `tail` points at the link to be filled next, first `head` and then each point's `next`,
        // so the list keeps the order given and the first point needs no special case. Parameters
        // must be given in ascending order, because nothing sorts them here.
        face_face_int* head = nullptr;
        face_face_int** tail = &head;
        for (double t : params) {
            auto* p = new face_face_int(t, nullptr, nullptr, cont, 1);
            p->int_point = position(t, 0, 0);
            *tail = p;
            tail = &p->next;
        }
        return head;
    }
    // Both sides start as cont_in, which matches points() with its default containment. A test
    // whose first point has something else before it must set `cont` itself before the first
    // next_ff_int, or the step raises BAD_CONTAINMENT.
    std::unique_ptr<span_info> span(face_face_int* tool_list, face_face_int* blank_list) {
        auto s = std::make_unique<span_info>(ssi.get(), tool, identity, blank, identity);
        s->tool_info.ff_list = tool_list;
        s->blank_info.ff_list = blank_list;
        s->tool_info.cont = cont_in;
        s->blank_info.cont = cont_in;
        return s;
    }
    attrib_models m;
    FACE* tool = m.face();
    FACE* blank = m.face();
    transf identity;
    // Spans get a plain pointer to this record, so it has to outlive them. The spans are locals of
    // the tests and are gone before the fixture is.
    std::unique_ptr<surf_surf_int> ssi;
};

// Index 0 of the record's relations goes to the tool and index 1 to the blank. Each code is turned
// into a face relation as ssi_face_rel does for a single-sided face: 1 gives inside, 2 outside.
TEST_F(WalkStep, SpanTakesTheSideRelationsOfTheCurveRecord) {
    // The kind decides what code 3 means: with 2 the blank's right relation becomes
    // face_antisymmetric, with 1 it would be face_symmetric.
    ssi->kind = 2;
    ssi->left_rel[0] = 1;
    ssi->right_rel[0] = 2;
    ssi->left_rel[1] = 2;
    ssi->right_rel[1] = 3;
    span_info s(ssi.get(), tool, identity, blank, identity);
    EXPECT_EQ(s.tool_info.side, 1);
    EXPECT_EQ(s.blank_info.side, 2);
    EXPECT_EQ(s.tool_info.left_rel, face_inside);
    EXPECT_EQ(s.tool_info.right_rel, face_outside);
    EXPECT_EQ(s.blank_info.left_rel, face_outside);
    EXPECT_EQ(s.blank_info.right_rel, face_antisymmetric);
    EXPECT_EQ(s.tool_info.cont, cont_unknown);
    EXPECT_EQ(s.tool_info.coedge_order, 1);
    ASSERT_NE(s.curve_copy, nullptr);
    // The span works on a curve of its own, not on the one held by the record.
    EXPECT_NE(s.curve_copy, ssi->cur);
    // At unit speed the distance resabs is also resabs in parameter; a curve of another speed
    // would need a scaled value.
    EXPECT_DOUBLE_EQ(span_param_tolerance(s, 0.3), resabs);
}

// The tool's 0.0 and the blank's 0.5 * resabs lie within the tolerance, so one step takes both and
// reports the tool's 0.0. Then come 0.5 from the blank alone and 1.0 from the tool alone. The last
// step finds both lists empty: it leaves both this_ff null and sets the parameter to 0 instead of
// keeping 1.0.
TEST_F(WalkStep, ListsAreMergedInParameterOrderWithinTheTolerance) {
    auto s = span(points({0.0, 1.0}), points({0.5 * resabs, 0.5}));
    struct expected_step {
        bool tool, blank;
        double param;
    } steps[] = {{true, true, 0.0}, {false, true, 0.5}, {true, false, 1.0}, {false, false, 0.0}};
    for (const expected_step& e : steps) {
        next_ff_int(*s);
        EXPECT_EQ(s->tool_info.this_ff != nullptr, e.tool) << e.param;
        EXPECT_EQ(s->blank_info.this_ff != nullptr, e.blank) << e.param;
        EXPECT_DOUBLE_EQ(s->this_param, e.param);
        EXPECT_EQ(s->isolated, 0);
    }
    EXPECT_EQ(s->tool_info.ff_list, nullptr);
    EXPECT_EQ(s->blank_info.ff_list, nullptr);
}

// The span starts inside while the point says outside before it. The step raises on this
// contradiction instead of adopting the point's value.
TEST_F(WalkStep, APointThatDoesNotContinueTheContainmentRaises) {
    auto s = span(points({0.2}, cont_out), nullptr);
    EXPECT_EQ(raised([&] { next_ff_int(*s); }), boolean_error_code(BAD_CONTAINMENT));
}

// The tool has two points at 0.5, the blank only one. The first step makes both sides go out after
// 0.5, and the second starts from the copies at the same 0.5, so the out stretch between them runs
// from 0.5 to 0.5.
TEST_F(WalkStep, ADoublePointSplitsTheCurveWithAnOutStretchOfNoLength) {
    auto s = span(points({0.5, 0.5, 0.8}), points({0.5, 0.9}));
    next_ff_int(*s);
    face_face_int* t = s->tool_info.this_ff;
    face_face_int* b = s->blank_info.this_ff;
    ASSERT_NE(t, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(t->high_cont, cont_out);
    EXPECT_TRUE(t->high_uncertain);
    EXPECT_EQ(b->high_cont, cont_out);
    // The blank's point was duplicated, so both lists go on at the same parameter, out before.
    ASSERT_NE(s->blank_info.ff_list, nullptr);
    // The blank's list held 0.5 and 0.9, so without the copy its head would now be 0.9.
    EXPECT_DOUBLE_EQ(s->blank_info.ff_list->param, 0.5);
    EXPECT_EQ(s->blank_info.ff_list->low_cont, cont_out);
    EXPECT_EQ(s->tool_info.ff_list->low_cont, cont_out);
    next_ff_int(*s);  // the second copies, continuing out
    // `cont` describes the stretch that leads up to this_ff; it is taken over from the high_cont
    // of the point just left.
    EXPECT_EQ(s->tool_info.cont, cont_out);
    EXPECT_DOUBLE_EQ(s->this_param, 0.5);
    EXPECT_NE(s->blank_info.this_ff, nullptr);
}

// The touch at 0.4 takes two steps: one to reach it, and one in which it is both prev_ff and
// this_ff with `isolated` set. The third step puts back the relations and containment held before
// the isolated one and moves on to 0.6.
TEST_F(WalkStep, ATouchFromOutsideIsAnIsolatedPointAndTheRelationsComeBack) {
    COEDGE* c = m.coedge();
    face_face_int* touch = points({0.4}, cont_out);
    touch->coedge1 = c;
    touch->coedge2 = c;
    auto s = span(touch, points({0.6}));
    // The touch is outside before and after, so the span has to start outside too.
    s->tool_info.cont = cont_out;
    s->tool_info.left_rel = face_inside;
    next_ff_int(*s);  // reaches the touch
    ASSERT_EQ(s->tool_info.this_ff, touch);
    next_ff_int(*s);  // the touch moves behind: isolated
    EXPECT_EQ(s->isolated, 1);
    EXPECT_EQ(s->tool_info.prev_ff, touch);
    EXPECT_EQ(s->tool_info.this_ff, touch);
    s->tool_info.left_rel = face_outside;  // what the isolated processing changes
    s->tool_info.cont = cont_in;
    next_ff_int(*s);  // restored, then on to the blank's point
    EXPECT_EQ(s->isolated, 0);
    EXPECT_EQ(s->tool_info.left_rel, face_inside);
    EXPECT_EQ(s->tool_info.cont, cont_out);
    EXPECT_EQ(s->tool_info.prev_ff, touch);
    EXPECT_DOUBLE_EQ(s->this_param, 0.6);
}

TEST_F(WalkStep, RunningOntoABodyEdgeTakesTheEdgeAndItsDirection) {
    COEDGE* before = m.coedge();
    COEDGE* after = m.coedge();
    // The two coedges differ in sense and edge, so the checks below can tell which one the walk
    // took.
    after->set_sense(REVERSED);
    face_face_int* onto = points({0.3});
    onto->coedge1 = before;
    onto->coedge2 = after;
    onto->coedge_order = 0;  // along coedge2 after the point
    onto->high_cont = cont_on;
    // The next point must have cont_on before it, since that is what `onto` leaves behind.
    face_face_int* along = points({0.7}, cont_on);
    onto->next = along;
    auto s = span(onto, nullptr);
    next_ff_int(*s);
    next_ff_int(*s);
    EXPECT_EQ(s->tool_info.cont, cont_on);
    EXPECT_EQ(s->tool_info.coedge, after);
    EXPECT_EQ(s->tool_info.edge, after->edge());
    EXPECT_EQ(s->tool_info.reversed, 1);
    EXPECT_EQ(s->tool_info.coedge_order, 0);
    EXPECT_EQ(s->tool_info.this_ff, along);
}

}  // namespace

namespace {

// The blank's crossings at the parameters, each with its record's relation to the tool face.
class StretchContainment : public ::testing::Test {
protected:
    // The points refer to the records, so the list is deleted here, while `records` still holds
    // them; the vector frees them later with the fixture.
    void TearDown() override {
        delete_ee();
        delete_face_face_ints(other);
        flush_lost_entities();
    }
    // Builds the list from the head of `other`, so call it once per test. The curve relations are
    // the same for every record; only `rel` tells the crossings apart.
    void crossings(std::initializer_list<std::pair<double, edge_face_rel>> at) {
        face_face_int** tail = &other;
        for (auto [t, rel] : at) {
            auto* r = new edge_face_int(nullptr, edge, new curve_surf_int(nullptr, position(t, 0, 0), t, curve_in, curve_out));
            r->rel = rel;
            records.emplace_back(r);
            *tail = new face_face_int(t, r, nullptr, cont_in, 1);
            tail = &(*tail)->next;
        }
    }
    // A negative bound stands for an open end and is passed as null, so real bounds must be zero
    // or more. The two end points live only for the call.
    containment check(double from, double to, surf_surf_int* record) {
        face_face_int f(from, nullptr, nullptr, cont_in, 1), t(to, nullptr, nullptr, cont_in, 1);
        return Check_ef_rel(1, from < 0 ? nullptr : &f, to < 0 ? nullptr : &t, other, tool, blank, record);
    }
    attrib_models m;
    FACE* tool = m.face();
    FACE* blank = m.face();
    EDGE* edge = m.edge();
    face_face_int* other = nullptr;
    std::vector<std::unique_ptr<edge_face_int>> records;
    surf_surf_int ssi{new straight(position(0, 0, 0), unit_vector(1, 0, 0))};
};

// The first crossing with a known relation wins, not the majority: between 0.2 and 0.8 the answer
// is out from 0.6, although 0.7 says inside.
TEST_F(StretchContainment, TheFirstKnowingCrossingInsideTheStretchDecides) {
    crossings({{0.2, ef_inside}, {0.5, ef_unknown}, {0.6, ef_outside}, {0.7, ef_inside}, {0.9, ef_inside}});
    struct row {
        double from, to;
        containment expected;
    } rows[] = {
        {0.2, 0.8, cont_out},      // 0.2 is the stretch's own start; 0.5 knows nothing
        {-1, -1, cont_in},         // open at both ends: 0.2 decides
        {0.6, 0.8, cont_in},       // from 0.6 on: 0.7
        {0.2, 0.6, cont_unknown},  // 0.6 is the stretch's own end
        {0.9, -1, cont_unknown},   // nothing after the last crossing
    };
    for (const row& r : rows) EXPECT_EQ(check(r.from, r.to, &ssi), r.expected) << r.from << " " << r.to;
    // The same open stretch gave cont_in above; without a curve in the record the crossings do not
    // count and the answer is unknown.
    surf_surf_int no_curve(nullptr);
    EXPECT_EQ(check(-1, -1, &no_curve), cont_unknown);
}

}  // namespace

namespace {

// The tool runs along its edge from (0, 0, 0) to (1, 0, 0); the blank face's points give the
// parameters at which the tool needs points of its own.
class PointsOnTheEdge : public ::testing::Test {
protected:
    // Puts the tool side by hand into the state the walk leaves after running onto an edge:
    // containment on, with coedge, edge and order set. The blank side gets no edge.
    void SetUp() override {
        span = std::make_unique<span_info>(&ssi, m.face(), identity, blank, identity);
        coedge = m.coedge();
        span->tool_info.coedge = coedge;
        span->tool_info.edge = coedge->edge();
        span->tool_info.cont = cont_on;
        span->tool_info.coedge_order = 0;
    }
    void TearDown() override {
        span.reset();
        init_attrib_efint_list(0);
        flush_lost_entities();
    }
    face_face_int at(double x) {
        face_face_int p(x, nullptr, nullptr, cont_in, 1);
        p.int_point = position(x, 0, 0);
        return p;
    }
    // The edge runs along the curve from its start at unit speed, so t serves as the parameter on
    // both.
    edge_face_int* record(double t) {
        return new edge_face_int(nullptr, coedge->edge(),
                                 new curve_surf_int(nullptr, position(t, 0, 0), t, curve_in, curve_out));
    }
    attrib_models m;
    FACE* blank = m.face();
    transf identity;
    surf_surf_int ssi{new straight(position(0, 0, 0), unit_vector(1, 0, 0))};
    std::unique_ptr<span_info> span;
    COEDGE* coedge = nullptr;
};

TEST_F(PointsOnTheEdge, AKnownRecordIsUsedAndAMissingOneIsAddedInOrder) {
    edge_face_int* known = record(0.5);
    known->next = record(0.9);
    auto* attrib = new ATTRIB_EFINT(coedge->edge(), blank, known, 0, 1);

    // Half of resabs away from the record at 0.5 counts as the same place, so that record serves
    // both sides of the new point. The point still keeps its own parameter, not the record's.
    face_face_int p = at(0.5 + 0.5 * resabs);
    // The caller owns the point returned.
    std::unique_ptr<face_face_int> reused(add_ff_int_on_edge(*span, 1, &p));
    EXPECT_EQ(reused->low_int, known);
    EXPECT_EQ(reused->high_int, known);
    EXPECT_EQ(reused->low_cont, cont_on);
    EXPECT_EQ(reused->coedge1, coedge);
    EXPECT_EQ(reused->coedge_order, 0);
    EXPECT_DOUBLE_EQ(reused->param, p.param);

    face_face_int q = at(0.7);
    std::unique_ptr<face_face_int> added(add_ff_int_on_edge(*span, 1, &q));
    edge_face_int* r = added->low_int;
    ASSERT_NE(r, nullptr);
    EXPECT_NEAR(r->param, 0.7, 1e-12);
    EXPECT_EQ(r->edge, coedge->edge());
    // The edge lies on the curve, so the new record is coincident on both sides, and its parameter
    // range reaches a little way below and above the point.
    EXPECT_EQ(r->cs_int->low_rel, curve_coincident);
    EXPECT_EQ(r->cs_int->high_rel, curve_coincident);
    EXPECT_LT(r->cs_int->low_param, r->param);
    EXPECT_GT(r->cs_int->high_param, r->param);
    // 0.7 belongs between 0.5 and 0.9, so the head stays and the new record follows it.
    EXPECT_EQ(attrib->int_list(), known);
    EXPECT_EQ(known->next, r);
    EXPECT_NE(span->tool_info.edge_curve, nullptr);
}

TEST_F(PointsOnTheEdge, PointsBeyondTheEdgeOrWithoutItsRecordsRaise) {
    // The edge ends at 1. Its attribute is missing in this test as well, so getting OUTSIDE_RANGE
    // shows that the range is checked before the records are looked up.
    face_face_int beyond = at(1.5);
    EXPECT_EQ(raised([&] { add_ff_int_on_edge(*span, 1, &beyond); }), boolean_error_code(OUTSIDE_RANGE));
    face_face_int inside = at(0.5);
    // The edge carries no edge-face attribute for the blank face.
    EXPECT_EQ(raised([&] { add_ff_int_on_edge(*span, 1, &inside); }), boolean_error_code(MISSING_SPAN_INFO));
    // The blank side runs along no edge.
    EXPECT_EQ(raised([&] { add_ff_int_on_edge(*span, 2, &inside); }), boolean_error_code(MISSING_SPAN_INFO));
}

}  // namespace
