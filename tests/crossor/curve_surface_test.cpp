// Curves against surfaces: lines and circles against every analytic surface compared with
// their closed-form meeting points and relations, tangent and coincident contacts, meetings at
// seams and poles, region boxes, tolerance brackets and ends known to lie on the surface.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "crossor/intersections.hxx"
#include "crossor/surf_surf.hxx"
#include "curvix/bs3_curve.hxx"
#include "solcore/errors.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/cone.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/kernel_init.hxx"
#include "solcore/options.hxx"
#include "solcore/plane.hxx"
#include "solcore/sphere.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/torus.hxx"

namespace {

constexpr double pi = std::numbers::pi;

class CurveSurface : public ::testing::Test {
protected:
    void SetUp() override { initialize_kernel(); }
    void TearDown() override { terminate_kernel(); }
};

struct expected_point {
    double t;
    curve_surf_rel low;
    curve_surf_rel high;
};

struct cs_case {
    const char* name;
    std::function<curve*()> make_curve;
    std::function<surface*()> make_surface;
    double t0, t1;
    std::vector<expected_point> expected;
};

std::vector<curve_surf_int*> as_vector(curve_surf_int* head) {
    std::vector<curve_surf_int*> v;
    for (; head != nullptr; head = head->next) v.push_back(head);
    return v;
}

curve* line(position root, vector dir) { return new straight(root, normalise(dir)); }

const double r3 = std::sqrt(0.75);
const double s45 = std::sqrt(0.5);

const std::vector<cs_case> cases = {
    {"line_crosses_plane", [] { return line({0, 0, 0}, {1, 0, 0}); },
     [] { return new plane({1, 0, 0}, unit_vector(1, 0, 0)); }, -5, 5,
     {{1, curve_in, curve_out}}},
    {"line_through_sphere_poles", [] { return line({0, 0, 0}, {0, 0, 1}); },
     [] { return new sphere({0, 0, 0}, 1.0); }, -3, 3,
     {{-1, curve_out, curve_in}, {1, curve_in, curve_out}}},
    {"line_through_hollow_sphere", [] { return line({0, 0, 0}, {1, 0, 0}); },
     [] { return new sphere({0, 0, 0}, -2.0); }, -3, 3,
     {{-2, curve_in, curve_out}, {2, curve_out, curve_in}}},
    {"line_tangent_to_sphere", [] { return line({0, 1, 0}, {1, 0, 0}); },
     [] { return new sphere({0, 0, 0}, 1.0); }, -3, 3,
     {{0, curve_out_tangent, curve_out_tangent}}},
    {"line_across_cylinder", [] { return line({0, 0.5, 0}, {1, 0, 0}); },
     [] { return new cone(); }, -4, 4, {{-r3, curve_out, curve_in}, {r3, curve_in, curve_out}}},
    {"line_along_cylinder_generator", [] { return line({1, 0, 0}, {0, 0, 1}); },
     [] { return new cone(); }, -2, 2,
     {{-2, curve_unknown, curve_coincident}, {2, curve_coincident, curve_unknown}}},
    {"line_across_cone", [] { return line({0, 0, 2}, {1, 0, 0}); },
     [] {
         return new cone({0, 0, 1}, unit_vector(0, 0, 1), {1, 0, 0}, 1.0, s45, s45);
     },
     -5, 5, {{-2, curve_out, curve_in}, {2, curve_in, curve_out}}},
    {"line_through_torus_hole", [] { return line({0, 0, 0}, {1, 0, 0}); },
     [] { return new torus(); }, -5, 5,
     {{-3, curve_out, curve_in}, {-1, curve_in, curve_out}, {1, curve_out, curve_in},
      {3, curve_in, curve_out}}},
    {"line_on_torus_top", [] { return line({0, 0, 1}, {1, 0, 0}); }, [] { return new torus(); },
     -5, 5,
     {{-2, curve_out_tangent, curve_out_tangent}, {2, curve_out_tangent, curve_out_tangent}}},
    {"circle_crosses_plane",
     [] { return new ellipse({0, 0, 0}, unit_vector(0, 0, 1), {2, 0, 0}, 1.0); },
     [] { return new plane({1, 0, 0}, unit_vector(1, 0, 0)); }, -pi, pi,
     {{-pi / 3, curve_in, curve_out}, {pi / 3, curve_out, curve_in}}},
    {"tilted_ellipse_crosses_plane",
     [] { return new ellipse({0, 0, 0}, normalise(vector(0, 1, 1)), {2, 0, 0}, 0.5); },
     [] { return new plane({0, 0, 0.25}, unit_vector(0, 0, 1)); }, -pi, pi,
     // z = -(sin t) / sqrt 2 meets z = 1/4 at sin t = -sqrt(2) / 4.
     {{-pi - std::asin(-std::sqrt(2.0) / 4), curve_in, curve_out},
      {std::asin(-std::sqrt(2.0) / 4), curve_out, curve_in}}},
    {"circle_touches_plane",
     [] { return new ellipse({0, 0, 0}, unit_vector(0, 1, 0), {1, 0, 0}, 1.0); },
     [] { return new plane({0, 0, 1}, unit_vector(0, 0, 1)); }, -pi, pi,
     {{-pi / 2, curve_in_tangent, curve_in_tangent}}},
    {"circle_in_plane", [] { return new ellipse({0, 0, 0}, unit_vector(0, 0, 1), {1, 0, 0}, 1.0); },
     [] { return new plane(); }, -pi, pi,
     {{-pi, curve_unknown, curve_coincident}, {pi, curve_coincident, curve_unknown}}},
    {"circle_across_cylinder_seam",
     [] { return new ellipse({1, 0, 0}, unit_vector(0, 1, 0), {1, 0, 0}, 1.0); },
     [] { return new cone(); }, -pi, pi,
     {{-pi / 2, curve_in, curve_out}, {pi / 2, curve_out, curve_in}}},
    {"circle_touches_sphere",
     [] { return new ellipse({0, 0, 2}, unit_vector(0, 1, 0), {1, 0, 0}, 1.0); },
     [] { return new sphere({0, 0, 0}, 1.0); }, -pi, pi,
     {{pi / 2, curve_out_tangent, curve_out_tangent}}},
    {"circle_touches_torus_at_its_seam",
     [] { return new ellipse({0, 0, 0}, unit_vector(0, 1, 0), {3, 0, 0}, 1.0); },
     [] { return new torus(); }, -pi, pi,
     {{-pi, curve_out_tangent, curve_out_tangent}, {0, curve_out_tangent, curve_out_tangent}}},
    {"circle_misses_torus",
     [] { return new ellipse({0, 0, 3}, unit_vector(0, 0, 1), {2, 0, 0}, 1.0); },
     [] { return new torus(); }, -pi, pi, {}},
};

class CurveSurfaceCases : public CurveSurface, public ::testing::WithParamInterface<cs_case> {};

TEST_P(CurveSurfaceCases, MeetsAtClosedFormPointsWithRelations) {
    const cs_case& c = GetParam();
    std::unique_ptr<curve> cur(c.make_curve());
    std::unique_ptr<surface> surf(c.make_surface());
    curve_surf_int* list = int_cur_sur(*cur, *surf, curve_bounds(false, position(), c.t0, false,
                                                                 position(), c.t1));
    const auto got = as_vector(list);
    ASSERT_EQ(got.size(), c.expected.size()) << c.name;
    for (std::size_t i = 0; i < got.size(); ++i) {
        const double speed = cur->eval_deriv(c.expected[i].t).len();
        const bool tangent = c.expected[i].low == curve_out_tangent ||
                             c.expected[i].low == curve_in_tangent;
        // A touching point is located to the square root of the distance tolerance.
        const double along = tangent ? 10.0 * std::sqrt(resabs) : resabs;
        EXPECT_NEAR(got[i]->param, c.expected[i].t, along / speed) << c.name << " point " << i;
        EXPECT_EQ(got[i]->low_rel, c.expected[i].low) << c.name << " point " << i;
        EXPECT_EQ(got[i]->high_rel, c.expected[i].high) << c.name << " point " << i;
        EXPECT_LE(got[i]->low_param, got[i]->param);
        EXPECT_GE(got[i]->high_param, got[i]->param);
        EXPECT_EQ(got[i]->fuzzy, tangent) << c.name;
        // The surface parameters map back onto the point.
        EXPECT_LT((surf->eval_position(got[i]->surf_uv) - got[i]->int_point).len(), 1e-5)
            << c.name;
        if (i > 0) {
            EXPECT_GT(got[i]->param, got[i - 1]->param) << c.name;
        }
    }
    delete_curve_surf_ints(list);
}

INSTANTIATE_TEST_SUITE_P(Kinds, CurveSurfaceCases, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CurveSurface, CrossingBracketWidensAsTheAngleFlattens) {
    // A line crossing the plane z = 0 at 30 degrees: the bracket is resabs / (speed sin 30).
    straight l({0, 0, -1}, normalise(vector(std::sqrt(3.0), 0, 1)));
    plane p;
    curve_surf_int* list = int_cur_sur(l, p, curve_bounds(false, position(), 0, false, position(), 4));
    ASSERT_NE(list, nullptr);
    EXPECT_NEAR(list->param, 2.0, 1e-9);
    EXPECT_NEAR(list->high_param - list->param, 2.0 * resabs, 1e-12);
    EXPECT_NEAR(list->param - list->low_param, 2.0 * resabs, 1e-12);
    EXPECT_FALSE(list->fuzzy);
    EXPECT_EQ(list->next, nullptr);
    delete_curve_surf_ints(list);
}

TEST_F(CurveSurface, RegionBoxDropsPointsOutsideIt) {
    straight l({0, 0, 0}, unit_vector(0, 0, 1));
    sphere s({0, 0, 0}, 1.0);
    const box upper(interval(-2, 2), interval(-2, 2), interval(0.5, 2));
    curve_surf_int* list =
        int_cur_sur(l, s, curve_bounds(false, position(), -3, false, position(), 3), upper);
    ASSERT_NE(list, nullptr);
    EXPECT_NEAR(list->param, 1.0, 1e-9);
    EXPECT_EQ(list->next, nullptr);
    EXPECT_EQ(test_cs_int_in_box(list, l, upper), 1);
    const box lower(interval(-2, 2), interval(-2, 2), interval(-2, -0.5));
    EXPECT_EQ(test_cs_int_in_box(list, l, lower), 0);
    delete_curve_surf_ints(list);
}

// A stretch of the curve lying on the surface keeps both its ends when the region holds only
// its middle: without them the stretch could not be told from a curve that misses the surface.
TEST_F(CurveSurface, RegionThroughTheMiddleOfACoincidentStretchKeepsItsEnds) {
    straight l({0, 0, 0}, unit_vector(1, 0, 0));
    plane p({0, 0, 0}, unit_vector(0, 0, 1));
    struct row {
        const char* name;
        box region;
        std::vector<double> params;
    } rows[] = {
        {"middle", box(interval(-1, 1), interval(-1, 1), interval(-1, 1)), {-3, 3}},
        {"over_the_end", box(interval(2, 5), interval(-1, 1), interval(-1, 1)), {-3, 3}},
        {"beside_the_line", box(interval(-1, 1), interval(0.5, 1), interval(-1, 1)), {}},
        {"beyond_the_end", box(interval(4, 5), interval(-1, 1), interval(-1, 1)), {}},
    };
    for (const row& r : rows) {
        curve_surf_int* list = int_cur_sur(l, p, curve_bounds(false, position(), -3, false, position(), 3), r.region);
        const auto got = as_vector(list);
        ASSERT_EQ(got.size(), r.params.size()) << r.name;
        if (!got.empty()) {
            EXPECT_NEAR(got[0]->param, r.params[0], 1e-9) << r.name;
            EXPECT_NEAR(got[1]->param, r.params[1], 1e-9) << r.name;
            EXPECT_EQ(got[0]->high_rel, curve_coincident) << r.name;
            EXPECT_EQ(got[1]->low_rel, curve_coincident) << r.name;
        }
        delete_curve_surf_ints(list);
    }
}

TEST_F(CurveSurface, UnboundedLineIsClippedToTheSurface) {
    straight l({0, 0, 0}, unit_vector(1, 0, 0));
    plane p({7, 0, 0}, unit_vector(-1, 0, 0));
    curve_bounds whole(l);
    curve_surf_int* list = int_cur_sur(l, p, whole);
    ASSERT_NE(list, nullptr);
    EXPECT_NEAR(list->param, 7.0, 1e-9);
    // The plane's normal faces -x, so the line goes from outside to inside.
    EXPECT_EQ(list->low_rel, curve_out);
    EXPECT_EQ(list->high_rel, curve_in);
    delete_curve_surf_ints(list);
}

TEST_F(CurveSurface, EndKnownOnSurfaceTakesTheCallersPoint) {
    // The segment starts on the sphere; the caller's start point is kept exactly.
    straight l({0, 0, 0}, unit_vector(1, 0, 0));
    sphere s({0, 0, 0}, 1.0);
    const position start(1.0 + 1e-7, 0, 0);
    curve_surf_int* list = int_cur_sur(l, s, curve_bounds(true, start, 1.0, false, position(), 3.0));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->next, nullptr);
    EXPECT_DOUBLE_EQ(list->param, 1.0);
    EXPECT_EQ((list->int_point - start).len(), 0.0);
    EXPECT_EQ(list->low_rel, curve_in);
    EXPECT_EQ(list->high_rel, curve_out);
    delete_curve_surf_ints(list);
}

TEST_F(CurveSurface, EndNearTheSurfaceIsMovedOntoTheCallersEnd) {
    // The line meets the plane x = 1 at t = 1 + 5e-7; the caller says its end at t = 1 is on.
    straight l({0, 0, 0}, unit_vector(1, 0, 0));
    plane p({1 + 5e-7, 0, 0}, unit_vector(1, 0, 0));
    const position end(1, 0, 0);
    curve_surf_int* list = int_cur_sur(l, p, curve_bounds(false, position(), -2, true, end, 1.0));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->next, nullptr);
    EXPECT_EQ(list->param, 1.0);
    EXPECT_EQ((list->int_point - end).len(), 0.0);
    EXPECT_EQ(list->low_rel, curve_in);
    delete_curve_surf_ints(list);
}

TEST_F(CurveSurface, CircleOnSphereIsCoincidentAllRound) {
    ellipse equator({0, 0, 0}, unit_vector(0, 0, 1), {1, 0, 0}, 1.0);
    sphere s({0, 0, 0}, 1.0);
    curve_surf_int* list =
        int_cur_sur(equator, s, curve_bounds(false, position(), -pi, false, position(), pi));
    const auto got = as_vector(list);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0]->high_rel, curve_coincident);
    EXPECT_EQ(got[1]->low_rel, curve_coincident);
    EXPECT_NEAR(got[0]->param, -pi, 1e-9);
    EXPECT_NEAR(got[1]->param, pi, 1e-9);
    delete_curve_surf_ints(list);
}

TEST_F(CurveSurface, FuzzyAngleOptionMarksFlatCrossings) {
    option_header fuzzy("fuzzy_angle", 0.6);
    straight l({0, 0, -1}, normalise(vector(std::sqrt(3.0), 0, 1)));  // sine 0.5
    plane p;
    curve_surf_int* list = int_cur_sur(l, p, curve_bounds(false, position(), 0, false, position(), 4));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->fuzzy);
    delete_curve_surf_ints(list);
    fuzzy.set(0.4);
    list = int_cur_sur(l, p, curve_bounds(false, position(), 0, false, position(), 4));
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->fuzzy);
    delete_curve_surf_ints(list);
}

}  // namespace

// Fitted intersection curves: the curve's box carries its fit tolerance, so a scan that relied
// on the box alone could never tell a piece near the surface from one on it.
namespace {

// An intcurve through samples of z(x) for x in [0, length] (the parameter is x), carrying the
// kernel's fit tolerance as a fitted curve does.
intcurve fitted_curve(const std::function<double(double)>& z, double length, int samples) {
    std::vector<position> points;
    std::vector<double> params;
    for (int i = 0; i <= samples; ++i) {
        const double x = length * i / samples;
        points.emplace_back(x, 0.0, z(x));
        params.push_back(x);
    }
    bs3_curve spline = bs3_curve_interp_knots(static_cast<int>(points.size()), points.data(), params.data(),
                                              nullptr, nullptr);
    return intcurve(spline, resfit);
}

}  // namespace

TEST_F(CurveSurface, FittedCurveTouchingAPlaneAlongALongRangeGivesEveryTouchUpToTheEnd) {
    // z = 1e-3 (1 + cos x) stays within the fit tolerance of the plane just below its minima
    // over the whole range and touches it at every odd multiple of pi, the last at 31 pi,
    // 2.6 from the end of a range of 100.
    const intcurve wave = fitted_curve([](double x) { return 1e-3 * (1.0 + std::cos(x)); }, 100.0, 800);
    const plane below(position(0, 0, -1e-7), unit_vector(0, 0, 1));
    curve_surf_int* hits = int_cur_sur(wave, below, curve_bounds(wave));
    std::vector<double> touches;
    for (curve_surf_int* h = hits; h != nullptr; h = h->next) {
        EXPECT_EQ(h->low_rel, curve_out_tangent) << h->param;
        EXPECT_EQ(h->high_rel, curve_out_tangent) << h->param;
        touches.push_back(h->param);
    }
    delete_curve_surf_ints(hits);
    ASSERT_EQ(touches.size(), 16u);
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(touches[k], (2 * k + 1) * pi, 1e-2) << k;
}

TEST_F(CurveSurface, CurveCrossingAPlaneMoreOftenThanTheBudgetAllowsRaisesRatherThanStopping) {
    // 20000 crossings need more subdivision steps than one range may spend: the search raises
    // SSI_BUDGET_EXHAUSTED instead of returning the crossings of the part it covered. (The
    // range is not a whole number of half waves, so the samples do not all fall on the plane.)
    const intcurve zigzag = fitted_curve([](double x) { return std::sin(x); }, 20000.0 * pi + 0.3, 80000);
    const plane level(position(0, 0, 0), unit_vector(0, 0, 1));
    err_mess_type code = -1;
    curve_surf_int* hits = nullptr;
    try {
        hits = int_cur_sur(zigzag, level, curve_bounds(zigzag));
    } catch (const error_exception& e) {
        code = e.code();
    }
    delete_curve_surf_ints(hits);
    EXPECT_EQ(code, surf_surf_errmod.message_code(3));
}
