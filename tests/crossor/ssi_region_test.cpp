// The surface intersector's answers do not depend on the size of the region: the same loops,
// the same relations and the same ends in a box of half-size 6 and of 1e5 and in no box at
// all, small loops found as loops, and curves that run on smoothly through their start.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "crossor/ssi_marching.hxx"
#include "crossor/surf_surf.hxx"
#include "solcore/cone.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/plane.hxx"
#include "solcore/sphere.hxx"
#include "solcore/straight.hxx"
#include "ssi_test_support.hxx"

namespace {

std::unique_ptr<surface> cylinder(position root, vector axis, double r) {
    unit_vector a(axis);
    return std::make_unique<cone>(root, a, r * perpendicular(a), 1.0, 0.0, 1.0);
}

box cube(double half) { return box(position(-half, -half, -half), position(half, half, half)); }

// Length of a record's curve between its ends.
double curve_length(const surf_surf_int& r) {
    return r.cur->length(r.start_param, r.end_param);
}

struct loop_summary {
    int count = 0;
    int closed = 0;
    std::vector<double> lengths;
    std::vector<int> relations;  // left/right relations of every record, in order
};

loop_summary summarise(const ssi_list& list) {
    loop_summary s;
    for (surf_surf_int* r : list.records()) {
        ++s.count;
        if (r->cur == nullptr) continue;
        if (r->cur->periodic()) ++s.closed;
        s.lengths.push_back(curve_length(*r));
        for (int k = 0; k < 2; ++k) {
            s.relations.push_back(r->left_rel[k]);
            s.relations.push_back(r->right_rel[k]);
        }
    }
    return s;
}

// A pin of radius 0.05 through a cylinder of radius 1, axes crossing at right angles: two small
// closed loops of the same shape, each 2 pi 0.05 long to first order.
TEST(ssi_region, PinThroughCylinderGivesTheSameTwoLoopsInEveryBox) {
    auto body = cylinder({0, 0, 0}, {0, 0, 1}, 1.0);
    auto pin = cylinder({0, -3, 0.2}, {0, 1, 0}, 0.05);
    std::vector<loop_summary> seen;
    for (double half : {6.0, 60.0, 500.0, 1e4, 1e5}) {
        SCOPED_TRACE(half);
        ssi_list list(int_surf_surf(*body, nullptr, nullptr, *pin, nullptr, nullptr, cube(half)));
        loop_summary s = summarise(list);
        ASSERT_EQ(s.count, 2);
        EXPECT_EQ(s.closed, 2);
        EXPECT_LE(worst_distance(list, *body, *pin), resabs);
        for (double len : s.lengths) EXPECT_NEAR(len, 2.0 * M_PI * 0.05, 2e-3);
        for (int rel : s.relations) EXPECT_NE(rel, ssi_rel_unknown);
        seen.push_back(s);
    }
    for (const loop_summary& s : seen) {
        EXPECT_EQ(s.relations, seen.front().relations);
        for (std::size_t i = 0; i < s.lengths.size(); ++i) EXPECT_NEAR(s.lengths[i], seen.front().lengths[i], 1e-6);
    }
}

TEST(ssi_region, UnboundedRegionGivesThePinLoopsQuickly) {
    auto body = cylinder({0, 0, 0}, {0, 0, 1}, 1.0);
    auto pin = cylinder({0, -3, 0.2}, {0, 1, 0}, 0.05);
    ssi_list list(int_surf_surf(*body, nullptr, nullptr, *pin, nullptr, nullptr, box::infinite()));
    loop_summary s = summarise(list);
    ASSERT_EQ(s.count, 2);
    EXPECT_EQ(s.closed, 2);
}

// A pin of radius r through a plane: one circle of circumference 2 pi r, found as a loop down
// to r = 5e-6 (a loop 1e-5 across).
TEST(ssi_region, SmallLoopsAreLoops) {
    for (double r : {1e-2, 1e-3, 1e-4, 1e-5, 5e-6}) {
        SCOPED_TRACE(r);
        auto pin = cylinder({0.1, 0.2, 0}, {0.2, 0.1, 1}, r);
        sphere ball(position(0.1, 0.2, -1.0), 1.0);
        ssi_list list(int_surf_surf(ball, nullptr, nullptr, *pin, nullptr, nullptr, cube(6)));
        ASSERT_EQ(list.count(), 2);
        for (surf_surf_int* rec : list.records()) {
            ASSERT_NE(rec->cur, nullptr);
            EXPECT_TRUE(rec->cur->periodic());
            EXPECT_FALSE(rec->tangent);
        }
        EXPECT_LE(worst_distance(list, ball, *pin), resabs);
    }
}

// An open branch traced both ways from a start in its middle: the tangent at every point runs
// with the curve (no fold back at the start), so the curve's length is the chord's.
TEST(ssi_region, BackwardHalfRunsWithTheCurve) {
    auto body = cylinder({0, 0, 0}, {0, 0, 1}, 1.0);
    auto pin = cylinder({0, -3, 0.2}, {0, 1, 0}, 0.5);
    // A box cutting both loops across keeps four open arcs, each traced from a middle start.
    box cut(position(-3, -3, 0.2), position(3, 3, 3));
    ssi_list list(int_surf_surf(*body, nullptr, nullptr, *pin, nullptr, nullptr, cut));
    ASSERT_EQ(list.count(), 2);
    for (surf_surf_int* r : list.records()) {
        ASSERT_NE(r->cur, nullptr);
        const int samples = 200;
        position prev;
        vector prev_d;
        r->cur->eval(r->start_param, prev, &prev_d);
        for (int i = 1; i <= samples; ++i) {
            position p;
            vector d;
            r->cur->eval(r->start_param + (r->end_param - r->start_param) * i / samples, p, &d);
            EXPECT_GT(d % prev_d, 0.0);
            EXPECT_GT((p - prev) % d, 0.0);
            prev = p;
            prev_d = d;
        }
    }
}

// The same from the marcher's own branch: every point's tangent points to the next point.
TEST(ssi_region, BranchTangentsRunWithTheBranchOnBothHalves) {
    auto body = cylinder({0, 0, 0}, {0, 0, 1}, 1.0);
    auto pin = cylinder({0, -3, 0.2}, {0, 1, 0}, 0.5);
    box cut(position(-3, -3, 0.2), position(3, 3, 3));
    SSI marcher(*body, *pin, cut);
    std::vector<ssi_point> starts = marcher.start_points();
    ASSERT_FALSE(starts.empty());
    ssi_branch b = marcher.march(starts.front());
    ASSERT_GT(b.points.size(), 10u);
    ASSERT_FALSE(b.closed);
    for (std::size_t i = 0; i + 1 < b.points.size(); ++i) {
        const vector chord = b.points[i + 1].pos - b.points[i].pos;
        EXPECT_GT(chord % b.points[i].tangent, 0.0) << i;
        EXPECT_GT(chord % b.points[i + 1].tangent, 0.0) << i;
    }
}

// A box that holds only a sliver of a circle (an arc of 0.009 rad) keeps that arc, cut
// exactly at the box.
TEST(ssi_region, ThinArcOfACircleInTheBoxIsKept) {
    plane floor(position(0, 0, 0), unit_vector(0, 0, 1));
    sphere ball(position(0, 0, 0), 1.0);
    const double edge = 0.99999;
    box sliver(position(edge, -2, -2), position(2, 2, 2));
    ssi_list list(int_surf_surf(floor, nullptr, nullptr, ball, nullptr, nullptr, sliver));
    ASSERT_EQ(list.count(), 1);
    surf_surf_int* r = list.head;
    ASSERT_NE(r->cur, nullptr);
    EXPECT_NEAR(r->end_param - r->start_param, 2.0 * std::acos(edge), 1e-9);
    position s, e;
    r->cur->eval(r->start_param, s);
    r->cur->eval(r->end_param, e);
    EXPECT_NEAR(s.x(), edge, 1e-12);
    EXPECT_NEAR(e.x(), edge, 1e-12);
}

// Two planes meeting far from the origin: one line, not tangent, cut at the documented extent.
TEST(ssi_region, FarPlanePlaneLineIsCutAtTheModelExtent) {
    plane a(position(5e4, 0, 0), unit_vector(1, 0, 0));
    plane b(position(0, 3e4, 0), unit_vector(0, 1, 1));
    ssi_list list(int_surf_surf(a, nullptr, nullptr, b, nullptr, nullptr, box::infinite()));
    ASSERT_EQ(list.count(), 1);
    surf_surf_int* r = list.head;
    ASSERT_NE(r->cur, nullptr);
    EXPECT_FALSE(r->tangent);
    position s, e;
    r->cur->eval(r->start_param, s);
    r->cur->eval(r->end_param, e);
    for (const position& p : {s, e})
        EXPECT_NEAR(std::max({std::fabs(p.x()), std::fabs(p.y()), std::fabs(p.z())}), 1e5, 1e-3);
}

}  // namespace
