// The shared blend geometry helpers: perp, the directed crossing of a curve with a surface,
// spring points on a cutting plane and the curvature check around curved spines.
#include "blend_test_support.hxx"

#include <cstdio>

#include "curvix/bs3_curve.hxx"
#include "solcore/debug.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/plane.hxx"
#include "solcore/sphere.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"

namespace {

const unit_vector z_axis(0, 0, 1);

double distance(const position& a, const position& b) { return (a - b).len(); }

// The debug file's text while `f` runs with the "blending" switch at 40.
template <class F>
std::string blending_trace(F f) {
    return traced_at("blending", 40, f);
}

TEST(Perp, GivesTheDocumentedUnitPerpendicular) {
    const struct {
        vector in, expected;
    } cases[] = {
        {{0, 0, 1}, {1, 0, 0}},        {{1, 0, 0}, {0, -1, 0}},
        {{0.6, 0, 0.8}, {0.8, 0, -0.6}}, {{1, 0, 1}, {0, -1, 0}},  // |z| not strictly the largest
        {{0, 1, 0}, {1, 0, 0}},        {{1, 2, 3}, {3, 0, -1}},
    };
    for (const auto& c : cases) {
        const unit_vector in(c.in);
        const unit_vector p = perp(in);
        const unit_vector expected(c.expected);
        EXPECT_NEAR((p - expected).len(), 0.0, 1e-12) << c.in.x() << " " << c.in.y() << " " << c.in.z();
        EXPECT_NEAR(p % in, 0.0, 1e-12);
        EXPECT_NEAR(p.len(), 1.0, 1e-12);
    }
}

// A line along +x from x = -5 through a sphere of radius 2 at the origin: it enters at
// x = -2 (parameter 3) and leaves at x = 2 (parameter 7).
struct line_through_sphere : ::testing::Test {
    straight line{position(-5, 0, 0), unit_vector(1, 0, 0)};
    sphere ball{position(0, 0, 0), 2.0};
};

TEST_F(line_through_sphere, DirectionAndNearPointChooseTheCrossing) {
    const struct {
        const char* name;
        bool directed;
        int out_in;
        bool near;
        position near_pos;
        double expected_x;
    } cases[] = {
        {"entering", true, 1, false, {}, -2.0},
        {"leaving", true, 0, false, {}, 2.0},
        {"entering, near the exit", true, 1, true, {3, 0, 0}, -2.0},
        {"leaving, near the entry", true, 0, true, {-3, 0, 0}, 2.0},
        {"nearer the exit", false, 0, true, {3, 0, 0}, 2.0},
        {"nearer the entry", false, 0, true, {-3, 1, 0}, -2.0},
        {"first in the list", false, 0, false, {}, -2.0},
        {"a tie keeps the first", false, 0, true, {0, 5, 0}, -2.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        parameter t = -100.0;
        position at;
        const int found = pos_from_cur_sur(&line, &ball, box::infinite(),
                                           c.near ? c.near_pos : static_cast<const position&>(NULL_REF),
                                           c.directed ? c.out_in : static_cast<const int&>(NULL_REF), t, at);
        ASSERT_EQ(found, 1);
        EXPECT_NEAR(distance(at, position(c.expected_x, 0, 0)), 0.0, 1e-9);
        EXPECT_NEAR(static_cast<double>(t), c.expected_x + 5.0, 1e-9);
    }
}

TEST_F(line_through_sphere, MissesAndOmittedOutputs) {
    straight away(position(-5, 3, 0), unit_vector(1, 0, 0));
    parameter t = 42.0;
    position at(9, 9, 9);
    EXPECT_EQ(pos_from_cur_sur(&away, &ball, box::infinite(), NULL_REF, NULL_REF, t, at), 0);
    EXPECT_DOUBLE_EQ(static_cast<double>(t), 42.0);
    EXPECT_NEAR(distance(at, position(9, 9, 9)), 0.0, 0.0);
    // A region holding only the exit keeps only that crossing: found when leaving is asked
    // for, not when entering is.
    const box exit_only(position(1, -1, -1), position(3, 1, 1));
    EXPECT_EQ(pos_from_cur_sur(&line, &ball, exit_only, NULL_REF, 1, NULL_REF, at), 0);
    EXPECT_EQ(pos_from_cur_sur(&line, &ball, exit_only, NULL_REF, 0, NULL_REF, at), 1);
    EXPECT_NEAR(distance(at, position(2, 0, 0)), 0.0, 1e-9);
    EXPECT_EQ(pos_from_cur_sur(&line, &ball, box::infinite(), NULL_REF, 1, NULL_REF, NULL_REF), 1);
    EXPECT_EQ(pos_from_cur_sur(nullptr, &ball, box::infinite(), NULL_REF, NULL_REF, t, at), 0);
    EXPECT_EQ(pos_from_cur_sur(&line, nullptr, box::infinite(), NULL_REF, NULL_REF, t, at), 0);
}

TEST_F(line_through_sphere, TraceReportsTheResult) {
    parameter t;
    const std::string text = blending_trace([&] {
        (void)pos_from_cur_sur(&line, &ball, box::infinite(), position(3, 0, 0), 0, t, NULL_REF);
    });
    EXPECT_NE(text.find("\npos_from_cur_sur for curve "), std::string::npos);
    EXPECT_NE(text.find("\n\tout_in F"), std::string::npos);
    EXPECT_NE(text.find("\npos_from_cur_sur ending T  param 7"), std::string::npos);
}

// A geometry whose elements are held by the test; the last use frees it.
struct geometry_holder {
    ffblend_geom* g;
    geometry_holder(point_cur left, point_cur right, point_cur spine)
        : g(new ffblend_geom(std::move(left), std::move(right), std::move(spine), nullptr)) {}
    ~geometry_holder() { g->remove(); }
};

TEST(FindSpringPoints, PointsCurvesAndMissingElements) {
    const plane cut(position(0, 0, 0), z_axis);
    // Left runs down through the plane (enters), right and spine run up (leave).
    const straight down(position(1, 0, 5), unit_vector(0, 0, -1));
    const straight up(position(-1, 0, -5), z_axis);
    const straight spine_up(position(0, 2, -5), z_axis);
    {
        geometry_holder curves{point_cur(down), point_cur(up), point_cur(spine_up)};
        position l, r, c;
        ASSERT_EQ(find_spring_points(curves.g, cut, box::infinite(), l, r, c), 1);
        EXPECT_NEAR(distance(l, position(1, 0, 0)), 0.0, 1e-9);
        EXPECT_NEAR(distance(r, position(-1, 0, 0)), 0.0, 1e-9);
        EXPECT_NEAR(distance(c, position(0, 2, 0)), 0.0, 1e-9);
    }
    {
        // The left spring would have to enter the plane: a curve leaving it is not found.
        geometry_holder wrong_way{point_cur(up), point_cur(up), point_cur(spine_up)};
        position l, r;
        EXPECT_EQ(find_spring_points(wrong_way.g, cut, box::infinite(), l, r, NULL_REF), 0);
        EXPECT_EQ(find_spring_points(wrong_way.g, cut, box::infinite(), NULL_REF, r, NULL_REF), 1);
    }
    {
        // Point elements are taken as they are, away from the plane too.
        geometry_holder points{point_cur(position(1, 2, 3), 0.0, NULL_REF),
                               point_cur(position(4, 5, 6), 0.0, NULL_REF), point_cur()};
        position l(0, 0, 0), r(0, 0, 0), c(7, 7, 7);
        EXPECT_EQ(find_spring_points(points.g, cut, box::infinite(), l, r, NULL_REF), 1);
        EXPECT_NEAR(distance(l, position(1, 2, 3)), 0.0, 0.0);
        EXPECT_NEAR(distance(r, position(4, 5, 6)), 0.0, 0.0);
        // The unset spine is not found.
        EXPECT_EQ(find_spring_points(points.g, cut, box::infinite(), l, r, c), 0);
    }
}

// Circle of radius r about the z axis at height h, parameterised from +x.
ellipse circle(double r, double h, double sign = 1.0) {
    return ellipse(position(0, 0, h), z_axis, vector(sign * r, 0, 0), 1.0);
}

TEST(CheckBlendCurvature, StraightAndCircularSpines) {
    const straight spine(position(0, 0, 0), unit_vector(1, 0, 0));
    const straight left(position(0, 2, 0), unit_vector(1, 0, 0));
    const straight right(position(0, 0, 2), unit_vector(1, 0, 0));
    EXPECT_EQ(check_blgeom_cvtr_ok(&left, &right, &spine, 2.0, 16, 0.0, 10.0), 1);

    const ellipse ring = circle(1.0, 0.0);
    // Springs on the outside of a spine circle of radius 1: nothing can fold.
    const ellipse outer = circle(3.0, 0.0), above = circle(1.0, 2.0);
    EXPECT_EQ(check_blgeom_cvtr_ok(&outer, &above, &ring, 2.0, 16, 0.2, 1.0), 1);
    // The left spring 2 towards the centre (the diametric point): a blend of radius 2 folds.
    const ellipse opposite = circle(1.0, 0.0, -1.0);
    EXPECT_EQ(check_blgeom_cvtr_ok(&opposite, &above, &ring, 2.0, 16, 0.2, 1.0), 0);

    // Springs on either side of the curvature direction of a spine of radius 2 (curvature 0.5):
    // the blend's own curvature decides.
    const ellipse wide = circle(2.0, 0.0), upper = circle(1.0, 1.0), lower = circle(1.0, -1.0);
    EXPECT_EQ(check_blgeom_cvtr_ok(&upper, &lower, &wide, 4.0, 16, 0.2, 1.0), 0);
    EXPECT_EQ(check_blgeom_cvtr_ok(&upper, &lower, &wide, 1.0, 16, 0.2, 1.0), 1);
    EXPECT_EQ(check_blgeom_cvtr_ok(&lower, &upper, &wide, 4.0, 16, 0.2, 1.0), 0);
}

TEST(CheckBlendCurvature, EllipticalSpinesAreTestedAtOneParameter) {
    const ellipse ring = circle(1.0, 0.0), outer = circle(3.0, 0.0), above = circle(1.0, 2.0);
    const struct {
        double t0, t1;
        const char* expected;
    } cases[] = {
        {-0.5, 0.5, "par=0"},       {3.0, 3.5, "par=-3.14159"}, {0.2, 1.0, "par=0.2"},
        {2.0, 3.0, "par=3"},        {-2.5, -2.0, "par=-2.5"},   {-1.0, -0.5, "par=-0.5"},
        {6.0, 6.5, "par=0"},  // holds 2 pi, the start of the next period
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        const std::string text = blending_trace(
            [&] { EXPECT_EQ(check_blgeom_cvtr_ok(&outer, &above, &ring, 2.0, 16, c.t0, c.t1), 1); });
        EXPECT_NE(text.find(std::string("\n\telliptical spine: just test at ") + c.expected + "\n"),
                  std::string::npos)
            << text.substr(0, 200);
        EXPECT_EQ(std::count(text.begin(), text.end(), '='), 2) << "one sample, one i=";
    }
}

TEST(CheckBlendCurvature, SixteenSamplesWithoutTheEnd) {
    // A curved spline spine: a parabola-like arc in the xy plane.
    position pts[5];
    for (int i = 0; i < 5; ++i) pts[i] = position(i - 2.0, 0.25 * (i - 2.0) * (i - 2.0), 0);
    const intcurve spine(bs3_curve_interp(5, pts, nullptr, nullptr));
    // Springs straight above and below the spine: curved everywhere, folding nowhere.
    intcurve left(spine), right(spine);
    left *= translate_transf(vector(0, 0, 1));
    right *= translate_transf(vector(0, 0, -1));
    const interval range = spine.param_range();
    const double t0 = range.start_pt(), t1 = range.end_pt();
    const std::string text = blending_trace(
        [&] { (void)check_blgeom_cvtr_ok(&left, &right, &spine, 0.1, 16, t0, t1); });
    EXPECT_NE(text.find("\ntesting curvature: bl_cvtr 10 at 16 points"), std::string::npos);
    const std::string marker = "\n\n\ti=";
    int count = 0;
    for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
        int index = -1;
        double par = 0.0;
        ASSERT_EQ(std::sscanf(text.c_str() + at + marker.size(), "%d par %lg", &index, &par), 2);
        EXPECT_EQ(index, count);
        EXPECT_NEAR(par, t0 + count * (t1 - t0) / 16.0, 1e-4 * (t1 - t0));
        ++count;
    }
    EXPECT_EQ(count, 16);
    EXPECT_NE(text.find("\ntesting curvature: result ok\n"), std::string::npos);
}

}  // namespace
