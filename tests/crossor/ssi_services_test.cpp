// Services around surface intersection: parameter lines with their splitting planes, crossing
// surfaces through curves, and the extension of curves and surfaces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "crossor/extension.hxx"
#include "crossor/surf_surf.hxx"
#include "curvix/bs3_surface.hxx"
#include "solcore/cone.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/errors.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/plane.hxx"
#include "solcore/sphere.hxx"
#include "solcore/spline.hxx"
#include "solcore/straight.hxx"
#include "ssi_test_support.hxx"

namespace {

const box region(position(-2, -2, -2), position(2, 2, 2));

cone unit_cylinder() { return cone(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0, 0.0, 1.0); }

TEST(param_lines, CylinderLinesComeWithPlanesThatHoldThem) {
    cone cyl = unit_cylinder();
    struct line_case {
        bool along_u;  // the line runs in u (a generator) or in v (a circle)
        double at;
        int curve_type;
    };
    const line_case cases[] = {{true, 0.7, straight_type}, {false, 0.5, ellipse_type}};
    for (const line_case& c : cases) {
        surface* cut = nullptr;
        ssi_list list(c.along_u ? zq_surface_u_param_line(cyl, c.at, region, cut)
                                : zq_surface_v_param_line(cyl, c.at, region, cut));
        std::unique_ptr<surface> owned(cut);
        ASSERT_EQ(list.count(), 1);
        ASSERT_NE(cut, nullptr);
        EXPECT_EQ(cut->type(), plane_type);
        const surf_surf_int& r = *list.head;
        EXPECT_EQ(r.cur->type(), c.curve_type);
        for (int i = 0; i <= 20; ++i) {
            position p;
            r.cur->eval(r.start_param + (r.end_param - r.start_param) * i / 20, p);
            EXPECT_LE(distance_to(cyl, p), resabs);
            EXPECT_LE(distance_to(*cut, p), resabs);
            EXPECT_TRUE(region.contains(p, resabs));
        }
        // The plane cuts across the cylinder, not along its tangent plane.
        position mid;
        r.cur->eval(0.5 * (r.start_param + r.end_param), mid);
        EXPECT_LT(std::fabs(cut->point_normal(mid) % cyl.point_normal(mid)), 1.0 - 1e-3);
    }
}

TEST(param_lines, GeneratorIsCutAtTheBoxAndAPoleGivesNothing) {
    cone cyl = unit_cylinder();
    surface* cut = nullptr;
    ssi_list gen(zq_surface_u_param_line(cyl, 0.0, region, cut));
    delete cut;
    ASSERT_EQ(gen.count(), 1);
    position a, b;
    gen.head->cur->eval(gen.head->start_param, a);
    gen.head->cur->eval(gen.head->end_param, b);
    EXPECT_NEAR(std::fabs(a.z()), 2.0, 1e-12);
    EXPECT_NEAR(std::fabs(b.z()), 2.0, 1e-12);

    sphere ball(position(0, 0, 0), 1.0);
    ssi_list pole(zq_surface_v_param_line(ball, std::numbers::pi / 2, region, cut));
    EXPECT_EQ(pole.count(), 0);
    EXPECT_EQ(cut, nullptr);
}

TEST(cross_surfaces, SurfacesThroughCurvesCrossTheGivenSurface) {
    plane floor(position(0, 0, 0), unit_vector(0, 0, 1));
    straight line(position(0, 0, 0), unit_vector(1, 1, 0));
    ellipse circle(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0);
    struct cross_case {
        const curve* c;
        int surface_type;
    };
    const cross_case cases[] = {{&line, plane_type}, {&circle, cone_type}};
    for (const cross_case& k : cases) {
        std::unique_ptr<surface> x(cross_surface(*k.c, floor));
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(x->type(), k.surface_type);
        for (double t : {-0.5, 0.0, 0.3, 1.0}) {
            position p;
            k.c->eval(t, p);
            EXPECT_LE(distance_to(*x, p), resabs);
            EXPECT_LT(std::fabs(x->point_normal(p) % floor.normal()), 1e-9);
        }
    }
}

TEST(cross_surfaces, RuledSurfaceThroughAMarchedCurve) {
    // The curve where an off-axis cylinder meets a sphere: the crossing surface holds it at the
    // sampled points and crosses the sphere (normals apart) everywhere along it.
    cone cyl(position(0.3, 0, 0), unit_vector(0, 0, 1), vector(0.5, 0, 0), 1.0, 0.0, 1.0);
    sphere ball(position(0, 0, 0), 1.0);
    ssi_list list(int_surf_surf(cyl, nullptr, nullptr, ball, nullptr, nullptr, region));
    ASSERT_GT(list.count(), 0);
    const surf_surf_int& r = *list.head;
    std::unique_ptr<surface> x(cross_surface(*r.cur, ball, r.pcurve2));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->type(), spline_type);
    for (int i = 0; i <= 16; ++i) {
        position p;
        r.cur->eval(r.start_param + (r.end_param - r.start_param) * i / 16, p);
        EXPECT_LE(distance_to(*x, p), resfit);
        EXPECT_LT(std::fabs(x->point_normal(p) % ball.point_normal(p)), 0.5);
    }
}

// The farthest the surface lies from `samples` + 1 points spread evenly over the curve's range.
double worst_off_curve(const curve& c, const surface& s, int samples) {
    const interval range = c.param_range();
    double worst = 0.0;
    for (int i = 0; i <= samples; ++i) {
        position p;
        c.eval(range.interpolate(double(i) / samples), p);
        worst = std::max(worst, distance_to(s, p));
    }
    return worst;
}

// A spline curve that bends along its length (a wave of amplitude 1 over 12, on a plane): the
// ruled crossing surface holds it within a few resabs all along, between its samples too, so
// that a boundary edge crossing the surface there crosses it on the curve. Through 17 samples
// alone it strayed 4.3e-4 between them.
TEST(cross_surfaces, RuledSurfaceHoldsASplineCurveBetweenItsSamples) {
    plane floor(position(0, 0, 0), unit_vector(0, 0, 1));
    std::vector<position> points;
    for (int i = 0; i <= 24; ++i) points.emplace_back(0.5 * i, std::sin(0.5 * i), 0.0);
    intcurve wave(bs3_curve_interp(static_cast<int>(points.size()), points.data(), nullptr, nullptr));
    std::unique_ptr<surface> x(cross_surface(wave, floor));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->type(), spline_type);
    EXPECT_LE(worst_off_curve(wave, *x, 400), 5.0 * resabs);
}

// A curve that bends faster than the most sections can follow (an uneven wave of some 500
// crests, two or three interpolated points to a crest): the crossing surface cannot hold it
// between its sections. Through 257 sections it strayed 2.87 from the curve and was returned as
// though it held it; it is refused with the reason.
TEST(cross_surfaces, CurveTheSectionsCannotHoldIsRefused) {
    plane floor(position(0, 0, 0), unit_vector(0, 0, 1));
    std::vector<position> points;
    for (int i = 0; i <= 1600; ++i)
        points.emplace_back(0.5 * i, std::sin(1.3 * i) + 0.5 * std::sin(2.9 * i), 0.0);
    intcurve wave(bs3_curve_interp(static_cast<int>(points.size()), points.data(), nullptr, nullptr));
    try {
        std::unique_ptr<surface> x(cross_surface(wave, floor));
        ASSERT_NE(x, nullptr);
        // Returned: then it holds the curve within its fit all along.
        EXPECT_LE(worst_off_curve(wave, *x, 4000), resfit) << "a crossing surface that does not hold its curve was returned";
    } catch (const error_exception& e) {
        EXPECT_EQ(e.code(), surf_surf_errmod.message_code(1));
    }
}

TEST(extension, CurvesLoseTheirLimitsAndSplinesGrow) {
    straight line(position(0, 0, 0), unit_vector(1, 0, 0));
    line.limit(interval(0.0, 1.0));
    EXPECT_TRUE(extend_curve(line, interval(-5.0, 5.0)).infinite_interval());

    position pts[4] = {position(0, 0, 0), position(1, 0.5, 0), position(2, 0.2, 0), position(3, 1, 0)};
    intcurve ic(bs3_curve_interp(4, pts, nullptr, nullptr));
    interval before = ic.param_range();
    interval after = extend_curve(ic, interval(before.start_pt() - 1.0, before.end_pt() + 1.0));
    EXPECT_NEAR(after.start_pt(), before.start_pt() - 1.0, 1e-12);
    EXPECT_NEAR(after.end_pt(), before.end_pt() + 1.0, 1e-12);
    // The old part of the curve is unchanged.
    position p;
    ic.eval(before.start_pt(), p);
    EXPECT_LE((p - pts[0]).len(), 1e-9);
}

TEST(extension, AnalyticSurfacesAlreadyCoverAndSplinesGrowKeepingTheirOldPart) {
    sphere ball(position(0, 0, 0), 1.0);
    par_box got = extend_surface(ball, par_box(interval(-1, 1), interval(-1, 1)));
    EXPECT_EQ(got.u_range(), ball.param_range_u());

    std::vector<position> grid;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) grid.emplace_back(i, j, 0.1 * i * j - 0.05 * i * i);
    spline patch(bs3_surface_intp(5, 5, grid.data(), nullptr, nullptr, nullptr, nullptr));
    spline before(patch);
    par_box own = patch.param_range();
    EXPECT_EQ(extend_surface(patch, own).u_range(), own.u_range());
    double grow = 0.5 * own.u_range().length();
    par_box wider(interval(own.u_range().start_pt() - grow, own.u_range().end_pt()),
                  interval(own.v_range().start_pt(), own.v_range().end_pt() + grow));
    par_box after = extend_surface(patch, wider);
    EXPECT_NEAR(after.u_range().start_pt(), wider.u_range().start_pt(), 1e-12);
    EXPECT_NEAR(after.v_range().end_pt(), wider.v_range().end_pt(), 1e-12);
    EXPECT_NEAR(after.u_range().end_pt(), own.u_range().end_pt(), 1e-12);
    for (int i = 0; i <= 8; ++i)
        for (int j = 0; j <= 8; ++j) {
            par_pos uv(own.u_range().interpolate(i / 8.0), own.v_range().interpolate(j / 8.0));
            EXPECT_LE((patch.eval_position(uv) - before.eval_position(uv)).len(), 1e-9);
        }
    // The extension continues the surface smoothly: the first derivative across the old edge
    // agrees on both sides.
    par_pos edge(own.u_range().start_pt(), own.v_range().mid_pt());
    position p_in, p_out;
    vector d_in[2], d_out[2];
    before.eval(edge, p_in, d_in);
    patch.eval(edge, p_out, d_out);
    EXPECT_LE((d_in[0] - d_out[0]).len(), 1e-9);
    // And it reaches out: the new start lies about a derivative's length times the growth away.
    position far = patch.eval_position(par_pos(after.u_range().start_pt(), edge.v));
    EXPECT_NEAR((far - p_in).len(), grow * d_in[0].len(), 0.25 * grow * d_in[0].len());

    par_box unbounded(interval(interval_finite_above, own.u_range().end_pt()), own.v_range());
    try {
        extend_surface(patch, unbounded);
        ADD_FAILURE() << "an unbounded extension was accepted";
    } catch (const error_exception& e) {
        EXPECT_EQ(e.code(), surf_surf_errmod.message_code(2));
    }
}

}  // namespace
