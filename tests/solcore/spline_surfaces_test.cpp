// Spline surfaces and conversions: the spline equation on a sphere net, negation, parameter
// lines, law surfaces, and B-spline approximations of analytic curves and surfaces.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "curvix.hxx"
#include "geometry_test_support.hxx"

namespace {

using geometry_test::pi;

bs3_surface sphere_net(double r) {
    double w = std::sqrt(0.5);
    position half[5] = {{0, 0, -r}, {r, 0, -r}, {r, 0, 0}, {r, 0, r}, {0, 0, r}};
    double hw[5] = {1, w, 1, w, 1};
    position circ[9] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {-1, 1, 0}, {-1, 0, 0}, {-1, -1, 0}, {0, -1, 0}, {1, -1, 0}, {1, 0, 0}};
    double cw[9] = {1, w, 1, w, 1, w, 1, w, 1};
    std::vector<position> net;
    std::vector<double> weights;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 9; ++j) {
            net.emplace_back(half[i].x() * circ[j].x(), half[i].x() * circ[j].y(), half[i].z());
            weights.push_back(hw[i] * cw[j]);
        }
    double uk[6] = {0, 0, 1, 1, 2, 2}, vk[10] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4};
    int pu = 0, pv = 0;
    return bs3_surface_from_ctrlpts(2, 1, 0, pu, 5, 2, 1, 2, pv, 9, net.data(), weights.data(), 1e-9, 6, uk, 10, vk, 1e-12);
}

TEST(SplineSurface, SphereNetBehavesAsASphere) {
    spline s(sphere_net(2.0));
    EXPECT_EQ(s.type(), spline_type);
    EXPECT_TRUE(s.parametric());
    EXPECT_DOUBLE_EQ(s.param_period_v(), 4.0);
    EXPECT_EQ(s.param_period_u(), 0.0);
    EXPECT_TRUE(s.singular_u(0.0));
    EXPECT_TRUE(s.singular_u(2.0));
    EXPECT_FALSE(s.singular_v(1.0));
    // The normal points out of the sphere (the net's u runs south to north, v anticlockwise).
    par_pos uv(1.3, 0.7);
    position p = s.eval_position(uv);
    EXPECT_NEAR((p - position(0, 0, 0)).len(), 2.0, 1e-13);
    unit_vector n = s.eval_normal(uv);
    std::unique_ptr<surface> neg(s.make_copy());
    neg->negate();
    EXPECT_LT(geometry_test::distance(neg->eval_normal(uv), -n), 1e-14);
    EXPECT_FALSE(neg->equal(s));
    EXPECT_TRUE(std::unique_ptr<surface>(s.make_copy())->equal(s));
    // Point inversion at the pole and across the seam.
    for (const position& q : {position(0.001, 0, 5), position(3, -1e-4, 0.3), position(-1, 1, -1)}) {
        position foot;
        unit_vector normal;
        s.point_perp(q, foot, normal);
        EXPECT_LT(geometry_test::distance(foot, position(0, 0, 0) + 2.0 * unit_vector(q - position(0, 0, 0))), 1e-8);
    }
    // A parameter line is an intcurve lying on the surface.
    std::unique_ptr<curve> line(s.v_param_line(0.6));
    ASSERT_EQ(line->type(), intcurve_type);
    for (double v : {0.1, 1.5, 3.9}) EXPECT_LT(geometry_test::distance(line->eval_position(v), s.eval_position(par_pos(0.6, v))), 1e-13);
    EXPECT_TRUE(static_cast<const intcurve&>(*line).pcur_present(1));
    box b = s.bound(s.param_range());
    EXPECT_TRUE(b.contains(position(0, 0, 2), 1e-12));
    EXPECT_TRUE(b.contains(position(-2, 0, 0), 1e-12));
}

TEST(SplineSurface, BoundHoldsTheRegionAndNoMore) {
    // Regions of a sphere of radius 2 (u south to north pole, v once round, period 4): each
    // box holds dense samples of its region, and a region away from the seam gets a box no
    // bigger than its own piece of the net.
    spline s(sphere_net(2.0));
    struct Case {
        par_box region;
        double low_z;  // the box starts no lower than this (the region lies above it)
        double low_x, low_y;
    } cases[] = {
        {par_box(interval(1.2, 2.0), interval(0.0, 1.0)), 0.5, -1e-9, -1e-9},  // northern cap, first quadrant
        {par_box(interval(0.0, 2.0), interval(0.5, 1.5)), -2.0, -2.0, 0.0},   // a lune round +y (poles at y = 0)
        {par_box(interval(0.5, 1.5), interval(3.5, 4.5)), -2.0, -2.0, -2.0},  // across the seam: all round
        {par_box(interval(5.0, 6.0), interval(0.0, 1.0)), -2.0, -2.0, -2.0},  // outside: the whole net
    };
    for (const auto& c : cases) {
        box b = s.bound(c.region);
        for (int i = 0; i <= 20; ++i)
            for (int j = 0; j <= 20; ++j) {
                par_pos uv(std::clamp(c.region.u_range().interpolate(i / 20.0), 0.0, 2.0),
                           c.region.v_range().interpolate(j / 20.0));
                EXPECT_TRUE(b.contains(s.eval_position(uv), 1e-12)) << i << " " << j;
            }
        EXPECT_GE(b.z_range().start_pt(), c.low_z - 1e-9);
        EXPECT_GE(b.x_range().start_pt(), c.low_x - 1e-9);
        EXPECT_GE(b.y_range().start_pt(), c.low_y - 1e-9);
        EXPECT_LE(b.z_range().start_pt(), c.low_z + 1.0);  // and not absurdly loose
    }
    // A transformed bound is the bound of the moved region.
    transf move = translate_transf(vector(10, 0, 0));
    box moved = s.bound(cases[0].region, &move);
    box here = s.bound(cases[0].region);
    EXPECT_NEAR(moved.x_range().start_pt(), here.x_range().start_pt() + 10.0, 1e-12);
    EXPECT_NEAR(moved.z_range().end_pt(), here.z_range().end_pt(), 1e-12);
}

TEST(SplineSurface, TransformMovesTheSurface) {
    spline s(sphere_net(1.0));
    transf move = translate_transf(vector(1, 2, 3)) * scale_transf(2.0);
    std::unique_ptr<surface> moved(s.make_copy());
    *moved *= move;
    par_pos uv(0.9, 2.2);
    EXPECT_LT(geometry_test::distance(moved->eval_position(uv), s.eval_position(uv) * move), 1e-12);
    EXPECT_LT(geometry_test::distance(moved->eval_normal(uv), s.eval_normal(uv)), 1e-12);
}

TEST(SplineConvert, AnalyticCurvesAndSurfacesAreApproximatedWithinTolerance) {
    ellipse e(position(1, 2, 3), unit_vector(0, 0, 1), vector(3, 0, 0), 0.5);
    for (double tol : {1e-3, 1e-7}) {
        double reached = -1;
        bs3_curve bs = bs3_curve_make_cur(e, -pi, pi, tol, &reached);
        ASSERT_NE(bs, nullptr);
        EXPECT_LE(reached, tol);
        double worst = 0;
        for (int i = 0; i <= 2000; ++i) {
            double t = -pi + 2 * pi * i / 2000;
            worst = std::max(worst, geometry_test::distance(bs3_curve_position(t, bs), e.eval_position(t)));
        }
        EXPECT_LT(worst, tol);
        bs3_curve_delete(bs);
    }
    straight line(position(0, 0, 0), unit_vector(1, 1, 0), 2.0);
    bs3_curve exact = bs3_curve_make_str(line, -1, 3);
    EXPECT_EQ(bs3_curve_degree(exact), 1);
    EXPECT_LT(geometry_test::distance(bs3_curve_position(1.5, exact), line.eval_position(1.5)), 1e-14);
    bs3_curve_delete(exact);
    sphere ball(position(0, 0, 0), 3.0);
    par_box range(interval(-1.2, 1.2), interval(-2.5, 2.5));
    double reached = -1;
    bs3_surface approx = bs3_surface_make_sur(ball, range, 1e-5, &reached);
    ASSERT_NE(approx, nullptr);
    EXPECT_LE(reached, 1e-5);
    double worst = 0;
    for (int i = 0; i <= 50; ++i)
        for (int j = 0; j <= 50; ++j) {
            par_pos uv(-1.2 + 2.4 * i / 50, -2.5 + 5.0 * j / 50);
            worst = std::max(worst, geometry_test::distance(bs3_surface_position(uv, approx), ball.eval_position(uv)));
        }
    EXPECT_LT(worst, 1e-5);
    bs3_surface_delete(approx);
}

TEST(SplineSurface, LawSurfaceFollowsItsLaw) {
    auto saddle = [](const double* x, double* out, const void*) {
        out[0] = x[0];
        out[1] = x[1];
        out[2] = x[0] * x[0] - x[1] * x[1];
    };
    const law* f = new function_law(2, 3, saddle);
    spline s(new law_spl_sur(f, interval(-1, 1), interval(-1, 1), 1e-6));
    f->remove();
    EXPECT_LE(s.fitol(), 1e-5);
    for (double u : {-0.9, 0.1, 0.77})
        for (double v : {-0.5, 0.3}) {
            position p = s.eval_position(par_pos(u, v));
            EXPECT_NEAR(p.z(), u * u - v * v, 1e-12);
            EXPECT_LT(geometry_test::distance(bs3_surface_position(par_pos(u, v), s.sur()), p), 1e-5);
        }
    const law* line = new identity_law(1);
    try {
        law_spl_sur bad(line, interval(0, 1), interval(0, 1));
        ADD_FAILURE() << "a one-argument law made a surface";
    } catch (const error_exception& e) {
        EXPECT_EQ(e.code(), spline_errmod.message_code(SPLINE_BAD_LAW));
    }
    EXPECT_EQ(line->use_count(), 1);
    line->remove();
}

}  // namespace
