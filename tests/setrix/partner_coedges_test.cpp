// Joining one pair of coincident edges into partner coedges, re-mapping the moved parameter
// curves, and merging one vertex into another.
#include "setrix_test_support.hxx"

#include "solcore/api_frame.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/plane.hxx"
#include "solcore/straight.hxx"

namespace {

// Free straight edges along the x axis, each with one coedge outside any loop; the models are
// lost when the test ends.
class PartnerCoedges : public ::testing::Test {
protected:
    void TearDown() override {
        for (ENTITY* e : made)
            if (!e->is_lost() && e->owner() == nullptr) e->lose();
        flush_lost_entities();
    }
    // An edge from x = from to x = to on a line whose parameter is zero at x = root.
    EDGE* edge(double from, double to, double root = 0.0) {
        auto* a = new VERTEX(new APOINT(from, 0, 0));
        auto* b = new VERTEX(new APOINT(to, 0, 0));
        const unit_vector along(from < to ? 1 : -1, 0, 0);
        auto* e = new EDGE(a, b, make_curve(straight(position(root, 0, 0), along)));
        made.push_back(e);
        return e;
    }
    COEDGE* coedge(EDGE* e, REVBIT sense = FORWARD) {
        auto* c = new COEDGE(e, sense);
        made.push_back(c);
        return c;
    }
    std::vector<ENTITY*> made;
};

TEST_F(PartnerCoedges, EdgesRunningTheSameWayKeepTheMovedCoedgesSense) {
    EDGE* e1 = edge(0, 1);
    EDGE* e2 = edge(0, 1);
    COEDGE* c1 = coedge(e1);
    COEDGE* c2 = coedge(e2);
    VERTEX* gone_start = e2->start();
    int done = 0;
    ASSERT_TRUE(api_frame("partners", [&] { done = zq_make_partners(c1, c2, nullptr, 1); }).ok());
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(e2->is_lost());
    EXPECT_TRUE(gone_start->is_lost());
    EXPECT_EQ(c2->edge(), e1);
    EXPECT_EQ(c2->sense(), FORWARD);
    EXPECT_EQ(c1->partner(), c2);
    EXPECT_EQ(c2->partner(), c1);
    EXPECT_EQ(c2->start(), e1->start());
    EXPECT_TRUE(e1->start()->edge_linked(e1));
}

TEST_F(PartnerCoedges, EdgesRunningOppositeWaysFlipTheMovedCoedge) {
    EDGE* e1 = edge(0, 1);
    EDGE* e2 = edge(1, 0);
    COEDGE* c1 = coedge(e1);
    COEDGE* c2 = coedge(e2);
    ASSERT_TRUE(api_frame("partners", [&] { zq_make_partners(c1, c2, nullptr, 1); }).ok());
    EXPECT_EQ(c2->edge(), e1);
    EXPECT_EQ(c2->sense(), REVERSED);
    // It keeps its direction in space: it still starts at x = 1.
    EXPECT_NEAR(c2->start_pos().x(), 1.0, 1e-12);
    EXPECT_EQ(c2->start(), e1->end());
}

TEST_F(PartnerCoedges, TwoRingsOfTwoBecomeOneRingOfFour) {
    EDGE* e1 = edge(0, 1);
    EDGE* e2 = edge(0, 1);
    COEDGE* a = coedge(e1);
    COEDGE* b = coedge(e1, REVERSED);
    COEDGE* c = coedge(e2);
    COEDGE* d = coedge(e2, REVERSED);
    ASSERT_TRUE(api_frame("partners", [&] { zq_make_partners(a, c, nullptr, 1); }).ok());
    std::vector<COEDGE*> ring;
    for (COEDGE* p = e1->coedge(); p != nullptr && ring.size() < 8; p = p->partner()) {
        if (!ring.empty() && p == ring.front()) break;
        ring.push_back(p);
    }
    ASSERT_EQ(ring.size(), 4u);
    for (COEDGE* member : {a, b, c, d}) {
        EXPECT_NE(std::find(ring.begin(), ring.end(), member), ring.end());
        EXPECT_EQ(member->edge(), e1);
    }
}

TEST_F(PartnerCoedges, SurvivingEdgeWithoutCurveRefusesAndChangesNothing) {
    auto* e1 = new EDGE(new VERTEX(new APOINT(0, 0, 0)), new VERTEX(new APOINT(1, 0, 0)), nullptr);
    made.push_back(e1);
    EDGE* e2 = edge(0, 1);
    COEDGE* c1 = coedge(e1);
    COEDGE* c2 = coedge(e2);
    int done = -1;
    ASSERT_TRUE(api_frame("partners", [&] { done = zq_make_partners(c1, c2, nullptr, 1); }).ok());
    EXPECT_EQ(done, 0);
    EXPECT_FALSE(e2->is_lost());
    EXPECT_EQ(c2->edge(), e2);
    EXPECT_EQ(c1->partner(), nullptr);
}

// The moved coedge's parameter curve, fitted over its edge's range [0, 2] on the plane z = 0,
// is re-mapped onto the surviving edge's range [1, 3], negated when the coedge turns round.
struct reparam_case {
    int same_dir;
    double start, end;
};

class Reparametrize : public PartnerCoedges, public ::testing::WithParamInterface<reparam_case> {};

TEST_P(Reparametrize, MovedCurveTakesTheSurvivorsRange) {
    EDGE* moved_edge = edge(0, 2);
    EDGE* survivor_edge = edge(0, 2, -1);
    ASSERT_NEAR(survivor_edge->start_param(), 1.0, 1e-12);
    COEDGE* moved = coedge(moved_edge);
    COEDGE* survivor = coedge(survivor_edge);
    COEDGE* sharer = coedge(edge(0, 2));
    const straight line(position(0, 0, 0), unit_vector(1, 0, 0));
    auto* pc = new PCURVE(pcurve(line, interval(0, 2), plane(position(0, 0, 0), unit_vector(0, 0, 1))));
    moved->set_geometry(pc);
    sharer->set_geometry(pc);
    ASSERT_TRUE(api_frame("reparam", [&] {
                    reparametrize_pcurve(pc, moved, survivor, GetParam().same_dir);
                }).ok());
    // The curve was shared, so the moved coedge has its own now and the other keeps the old.
    ASSERT_NE(moved->geometry(), pc);
    EXPECT_EQ(sharer->geometry(), pc);
    const interval got = moved->geometry()->equation().param_range();
    EXPECT_NEAR(got.start_pt(), GetParam().start, 1e-9);
    EXPECT_NEAR(got.end_pt(), GetParam().end, 1e-9);
    const interval kept = pc->equation().param_range();
    EXPECT_NEAR(kept.start_pt(), 0.0, 1e-9);
    EXPECT_NEAR(kept.end_pt(), 2.0, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Directions, Reparametrize,
                         ::testing::Values(reparam_case{1, 1.0, 3.0}, reparam_case{0, -3.0, -1.0}));

TEST_F(PartnerCoedges, ReplacingAVertexRepointsEveryEdgeEndAndLosesItsMark) {
    EDGE* e1 = edge(0, 1);
    EDGE* e2 = edge(1, 2);
    COEDGE* c1 = coedge(e1);
    coedge(e2);
    VERTEX* old_vertex = e2->start();
    VERTEX* kept = e1->end();
    new ATTRIB_COINVERT(old_vertex);
    ASSERT_TRUE(api_frame("replace", [&] { zq_replace_vertex(old_vertex, kept, nullptr); }).ok());
    (void)c1;
    EXPECT_TRUE(old_vertex->is_lost());
    EXPECT_EQ(e2->start(), kept);
    EXPECT_TRUE(kept->edge_linked(e2));
    EXPECT_TRUE(kept->edge_linked(e1));
    EXPECT_EQ(find_coinvert(kept), nullptr);
}

}  // namespace
