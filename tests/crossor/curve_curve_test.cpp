// Curves against curves: crossings, tangencies and overlapping stretches of straights,
// circles and ellipses against closed forms, and the dropping of shared end points.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "crossor/intersections.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/kernel_init.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"

namespace {

constexpr double pi = std::numbers::pi;

// One expected record: the parameter on the first curve, the parameter on the second, and how the
// curves relate just below and just above the point.
struct cc_expected {
    double t1;
    double t2;
    curve_curve_rel low;
    curve_curve_rel high;
};

// The curves are held as factories, not objects: the table is built during static initialisation,
// while the curves are made in the test body, after SetUp has initialised the kernel.
struct cc_case {
    const char* name;
    std::function<curve*()> first;
    std::function<curve*()> second;
    std::vector<cc_expected> expected;
};

// The direction has unit length, so the parameter is the distance from a and runs from 0 to the
// segment's length. The points must differ, or there is no direction to normalise. The caller owns
// the result.
curve* segment(position a, position b) {
    const vector d = b - a;
    auto* s = new straight(a, normalise(d));
    s->limit(interval(0.0, d.len()));
    return s;
}

// The parameter is the angle from +x, anticlockwise seen from +z: pi / 2 is the point at c.y + r.
curve* circle(position c, double r) { return new ellipse(c, unit_vector(0, 0, 1), vector(r, 0, 0), 1.0); }

// Expected points stand in ascending order of t1, because the test compares by index. In
// line_through_circle, y = 0.5 meets the unit circle at x = -+sqrt(0.75); the segment starts at x
// = -3, hence t1 = 3 -+ sqrt(0.75), at angles 5 pi / 6 and pi / 6. An overlap is given by its two
// ends, with the coincident relation on the side facing the shared stretch. The touch at the seam
// is expected at -pi, not pi.
const std::vector<cc_case> cases = {
    {"segments_cross", [] { return segment({0, 0, 0}, {4, 0, 0}); },
     [] { return segment({1, -1, 0}, {1, 3, 0}); }, {{1, 1, cur_cur_normal, cur_cur_normal}}},
    {"segments_miss_in_space", [] { return segment({0, 0, 0}, {4, 0, 0}); },
     [] { return segment({1, -1, 1}, {1, 3, 1}); }, {}},
    {"unbounded_straights_cross",
     [] { return new straight({0, 0, 0}, unit_vector(1, 0, 0)); },
     [] { return new straight({5, -2, 0}, unit_vector(0, 1, 0)); },
     {{5, 2, cur_cur_normal, cur_cur_normal}}},
    {"line_through_circle", [] { return segment({-3, 0.5, 0}, {3, 0.5, 0}); },
     [] { return circle({0, 0, 0}, 1.0); },
     {{3 - std::sqrt(0.75), 5 * pi / 6, cur_cur_normal, cur_cur_normal},
      {3 + std::sqrt(0.75), pi / 6, cur_cur_normal, cur_cur_normal}}},
    {"line_tangent_to_circle", [] { return segment({-3, 1, 0}, {3, 1, 0}); },
     [] { return circle({0, 0, 0}, 1.0); }, {{3, pi / 2, cur_cur_tangent, cur_cur_tangent}}},
    {"overlapping_segments", [] { return segment({0, 0, 0}, {4, 0, 0}); },
     [] { return segment({2, 0, 0}, {6, 0, 0}); },
     {{2, 0, cur_cur_tangent, cur_cur_coincident}, {4, 2, cur_cur_coincident, cur_cur_tangent}}},
    {"circles_cross_twice", [] { return circle({0, 0, 0}, 1.0); },
     [] { return circle({1, 0, 0}, 1.0); },
     {{-pi / 3, -2 * pi / 3, cur_cur_normal, cur_cur_normal},
      {pi / 3, 2 * pi / 3, cur_cur_normal, cur_cur_normal}}},
    {"circles_touch_at_the_seam", [] { return circle({0, 0, 0}, 1.0); },
     [] { return circle({-2, 0, 0}, 1.0); }, {{-pi, 0, cur_cur_tangent, cur_cur_tangent}}},
    {"circles_touch_inside", [] { return circle({0, 0, 0}, 2.0); },
     [] { return circle({1, 0, 0}, 1.0); }, {{0, 0, cur_cur_tangent, cur_cur_tangent}}},
};

class CurveCurveCases : public ::testing::TestWithParam<cc_case> {
protected:
    void SetUp() override { initialize_kernel(); }
    void TearDown() override { terminate_kernel(); }
};

TEST_P(CurveCurveCases, MeetsAtClosedFormPoints) {
    const cc_case& c = GetParam();
    // Both curves are freed when the test body ends, before TearDown terminates the kernel.
    std::unique_ptr<curve> a(c.first()), b(c.second());
    curve_curve_int* list = int_cur_cur(*a, *b);
    std::vector<curve_curve_int*> got;
    for (curve_curve_int* r = list; r != nullptr; r = r->next) got.push_back(r);
    // Fatal on a mismatch, since the loop below indexes both lists by i.
    ASSERT_EQ(got.size(), c.expected.size()) << c.name;
    for (std::size_t i = 0; i < got.size(); ++i) {
        const bool tangent = c.expected[i].low == cur_cur_tangent && c.expected[i].high == cur_cur_tangent;
        // Near a tangency the gap grows with the square of the parameter offset (about t * t / 2
        // between a unit circle and its tangent), so a gap of resabs leaves the parameter loose by
        // the order of sqrt(resabs). The ends of an overlap are tangent on one side only and keep
        // the tight bound.
        const double tol = tangent ? 10.0 * std::sqrt(resabs) : 1e-6;
        EXPECT_NEAR(got[i]->param1, c.expected[i].t1, tol) << c.name << " point " << i;
        EXPECT_NEAR(got[i]->param2, c.expected[i].t2, tol) << c.name << " point " << i;
        EXPECT_EQ(got[i]->low_rel, c.expected[i].low) << c.name << " point " << i;
        EXPECT_EQ(got[i]->high_rel, c.expected[i].high) << c.name << " point " << i;
        EXPECT_LT((b->eval_position(got[i]->param2) - got[i]->int_point).len(), tangent ? 1e-5 : 1e-6);
    }
    delete_curve_curve_ints(list);
}

INSTANTIATE_TEST_SUITE_P(Kinds, CurveCurveCases, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

class CurveCurve : public ::testing::Test {
protected:
    void SetUp() override { initialize_kernel(); }
    void TearDown() override { terminate_kernel(); }
};

TEST_F(CurveCurve, SharedEndPointsAreDroppedOnRequest) {
    // Two segments of a corner meet only at their common end.
    std::unique_ptr<curve> a(segment({0, 0, 0}, {2, 0, 0})), b(segment({2, 0, 0}, {2, 2, 0}));
    curve_curve_int* all = intersect_bcrv_bcrv(*a, *b, 0);
    ASSERT_NE(all, nullptr);
    EXPECT_NEAR(all->param1, 2.0, 1e-9);
    EXPECT_NEAR(all->param2, 0.0, 1e-9);
    delete_curve_curve_ints(all);
    // The only meeting point is the end of a and the start of b, so dropping it leaves an empty
    // list, which is null.
    EXPECT_EQ(intersect_bcrv_bcrv(*a, *b, 1), nullptr);
    // A crossing inside both is kept.
    std::unique_ptr<curve> c(segment({1, -1, 0}, {1, 1, 0}));
    curve_curve_int* inner = intersect_bcrv_bcrv(*a, *c, 1);
    ASSERT_NE(inner, nullptr);
    EXPECT_NEAR(inner->param1, 1.0, 1e-9);
    delete_curve_curve_ints(inner);
}

TEST_F(CurveCurve, RegionKeepsOnlyPointsInside) {
    std::unique_ptr<curve> a(circle({0, 0, 0}, 1.0)), b(circle({1, 0, 0}, 1.0));
    // The circles cross at (0.5, +-sqrt(3) / 2, 0). The floor of y = 0.1 shuts out the lower
    // crossing and leaves the one at pi / 3 on the first circle.
    const box upper(interval(-3, 3), interval(0.1, 3), interval(-1, 1));
    curve_curve_int* list = int_cur_cur(*a, *b, upper);
    ASSERT_NE(list, nullptr);
    EXPECT_NEAR(list->param1, pi / 3, 1e-6);
    EXPECT_EQ(list->next, nullptr);
    delete_curve_curve_ints(list);
}

}  // namespace
