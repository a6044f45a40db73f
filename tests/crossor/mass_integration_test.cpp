// The face integrator of the mass properties on analytic surfaces given directly (no model
// entities): closed forms of volumes and moments for spheres, cylinders and flat caps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "mass/face_integration.hxx"

using namespace mass_detail;

namespace {

constexpr double pi = std::numbers::pi;

// A surface given by a function and its inverse.
class lambda_surface : public surface_view {
public:
    std::function<void(double, double, position&, vector&, vector&)> f;
    std::function<par_pos(const position&)> inverse;
    void eval(double u, double v, position& p, vector& su, vector& sv) const override { f(u, v, p, su, sv); }
    par_pos param(const position& p) const override { return inverse(p); }
};

lambda_surface unit_sphere() {
    lambda_surface s;
    s.f = [](double u, double v, position& p, vector& su, vector& sv) {
        p = position(std::cos(v) * std::cos(u), std::cos(v) * std::sin(u), std::sin(v));
        su = vector(-std::cos(v) * std::sin(u), std::cos(v) * std::cos(u), 0);
        sv = vector(-std::sin(v) * std::cos(u), -std::sin(v) * std::sin(u), std::cos(v));
    };
    s.inverse = [](const position& p) {
        return par_pos(std::atan2(p.y(), p.x()), std::asin(std::clamp(p.z(), -1.0, 1.0)));
    };
    s.period_u = 2 * pi;
    s.range_u = interval(-pi, pi);
    s.range_v = interval(-pi / 2, pi / 2);
    s.step_u = s.step_v = pi / 4;
    return s;
}

lambda_surface unit_cylinder() {
    lambda_surface s;
    s.f = [](double u, double v, position& p, vector& su, vector& sv) {
        p = position(std::cos(u), std::sin(u), v);
        su = vector(-std::sin(u), std::cos(u), 0);
        sv = vector(0, 0, 1);
    };
    s.inverse = [](const position& p) { return par_pos(std::atan2(p.y(), p.x()), p.z()); };
    s.period_u = 2 * pi;
    s.range_u = interval(-pi, pi);
    s.step_u = pi / 4;
    return s;
}

// The plane z = height with u along x and v along y.
lambda_surface flat(double height) {
    lambda_surface s;
    s.f = [height](double u, double v, position& p, vector& su, vector& sv) {
        p = position(u, v, height);
        su = vector(1, 0, 0);
        sv = vector(0, 1, 0);
    };
    s.inverse = [](const position& p) { return par_pos(p.x(), p.y()); };
    return s;
}

// A horizontal unit circle at height z, counterclockwise seen from +z unless reversed.
class circle_path : public coedge_path {
public:
    circle_path(double z, bool reversed) : z_(z) {
        t_start = reversed ? 2 * pi : 0.0;
        t_end = reversed ? 0.0 : 2 * pi;
        step = pi / 4;
    }
    void eval(double t, position& p, vector& dp) const override {
        p = position(std::cos(t), std::sin(t), z_);
        dp = vector(-std::sin(t), std::cos(t), 0);
    }

private:
    double z_;
};

struct cylinder_parts {
    lambda_surface side = unit_cylinder(), top = flat(1), bottom = flat(-1);
    circle_path bottom_up{-1, false}, top_down{1, true}, top_rim{1, false}, bottom_rim{-1, true};
};

// Sums the three faces of the closed cylinder of radius 1 from z = −1 to z = 1.
moment_array cylinder_moments(const cylinder_parts& c, const integration_plane& plane) {
    moment_array total{};
    bool unbounded = false;
    auto add = [&](const surface_view& s, int sign, std::vector<loop_paths> loops) {
        moment_array m = integrate_face(s, sign, loops, plane, 0, unbounded);
        EXPECT_FALSE(unbounded);
        for (int i = 0; i < slot_count; ++i) total[i] += m[i];
    };
    add(c.side, +1, {{&c.bottom_up}, {&c.top_down}});
    add(c.top, +1, {{&c.top_rim}});
    add(c.bottom, -1, {{&c.bottom_rim}});
    return total;
}

}  // namespace

TEST(MassIntegration, WholeSphereWithoutLoops) {
    lambda_surface s = unit_sphere();
    bool unbounded = true;
    moment_array m = integrate_face(s, +1, {}, {position(0.3, -0.2, 0.1), unit_vector(1, 2, 3)}, 0, unbounded);
    EXPECT_FALSE(unbounded);
    EXPECT_NEAR(m[slot_area], 4 * pi, 1e-12);
    EXPECT_NEAR(m[slot_volume], 4 * pi / 3, 1e-12);
    // Moments about the root (0.3, −0.2, 0.1): first moment −V·root, second ∫r rᵀ.
    EXPECT_NEAR(m[slot_first + 0], -0.3 * 4 * pi / 3, 1e-12);
    EXPECT_NEAR(m[slot_first + 1], 0.2 * 4 * pi / 3, 1e-12);
    EXPECT_NEAR(m[slot_second + 0], 4 * pi / 15 + 0.09 * 4 * pi / 3, 1e-12);   // xx
    EXPECT_NEAR(m[slot_second + 5], -0.3 * 0.2 * 4 * pi / 3, 1e-12);          // xy
}

TEST(MassIntegration, HemispheresBoundedByTheEquatorMeetTheMissingPole) {
    lambda_surface s = unit_sphere();
    circle_path north_boundary(0, false), south_boundary(0, true);
    integration_plane plane{position(0, 0, 0), unit_vector(0, 0, 1)};
    bool unbounded = true;
    moment_array north = integrate_face(s, +1, {{&north_boundary}}, plane, 0, unbounded);
    EXPECT_FALSE(unbounded);
    moment_array south = integrate_face(s, +1, {{&south_boundary}}, plane, 0, unbounded);
    EXPECT_FALSE(unbounded);
    EXPECT_NEAR(north[slot_area], 2 * pi, 1e-12);
    EXPECT_NEAR(south[slot_area], 2 * pi, 1e-12);
    // Between each hemisphere and the plane z = 0 lies half the ball.
    EXPECT_NEAR(north[slot_volume], 2 * pi / 3, 1e-12);
    EXPECT_NEAR(south[slot_volume], 2 * pi / 3, 1e-12);
    // Centroid heights ±3/8.
    EXPECT_NEAR(north[slot_first + 2] / north[slot_volume], 3.0 / 8, 1e-12);
    EXPECT_NEAR(south[slot_first + 2] / south[slot_volume], -3.0 / 8, 1e-12);
}

TEST(MassIntegration, ClosedCylinderAboutAnyPlane) {
    cylinder_parts c;
    struct { position root; unit_vector normal; } planes[] = {
        {position(0, 0, 0), unit_vector(0, 0, 1)},
        {position(2, 1, -3), unit_vector(1, 0, 0)},
        {position(-1, 0.5, 0.25), unit_vector(1, -2, 0.5)},
    };
    for (const auto& p : planes) {
        moment_array m = cylinder_moments(c, {p.root, p.normal});
        vector d = position(0, 0, 0) - p.root;  // centroid relative to the root
        double volume = 2 * pi;
        EXPECT_NEAR(m[slot_area], 6 * pi, 1e-12);
        EXPECT_NEAR(m[slot_volume], volume, 1e-12);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(m[slot_first + i], volume * d[i], 1e-11);
        // ∫x² = ∫y² = π h r⁴/4 = π/2, ∫z² = π r² h³/12 = 2π/3, shifted by V·d dᵀ.
        EXPECT_NEAR(m[slot_second + 0], pi / 2 + volume * d.x() * d.x(), 1e-11);
        EXPECT_NEAR(m[slot_second + 2], 2 * pi / 3 + volume * d.z() * d.z(), 1e-11);
        EXPECT_NEAR(m[slot_second + 5], volume * d.x() * d.y(), 1e-11);
    }
}

TEST(MassIntegration, InsideOutFacesGiveNegativeVolume) {
    cylinder_parts c;
    bool unbounded = false;
    integration_plane plane{position(0, 0, 0), unit_vector(1, 0, 0)};
    // The side with its normal turned inwards and its loops run the other way.
    moment_array side = integrate_face(c.side, -1, {{&c.bottom_rim}, {&c.top_rim}}, plane, 0, unbounded);
    EXPECT_NEAR(side[slot_volume], -2 * pi, 1e-12);
    // Its loops still run counterclockwise about its own normal, so its area stays positive.
    EXPECT_NEAR(side[slot_area], 4 * pi, 1e-12);
}

TEST(MassIntegration, UnboundedFaceIsReported) {
    lambda_surface s = unit_cylinder();
    circle_path only(0, false);
    bool unbounded = false;
    moment_array m = integrate_face(s, +1, {{&only}}, {position(), unit_vector(0, 0, 1)}, 0, unbounded);
    EXPECT_TRUE(unbounded);
    EXPECT_EQ(m[slot_volume], 0.0);
}

namespace {

// A graph z = h(u) over the unit square of (u, v), h cubic on either side of u = 0.37 (a spline's
// knot there: h's third derivative jumps), declared as a polynomial spline of degrees 3 and 1.
lambda_surface kinked_graph() {
    lambda_surface s;
    s.f = [](double u, double v, position& p, vector& su, vector& sv) {
        const double d = std::max(0.0, u - 0.37);
        p = position(u, v, d * d * d);
        su = vector(1, 0, 3 * d * d);
        sv = vector(0, 1, 0);
    };
    s.inverse = [](const position& p) { return par_pos(p.x(), p.y()); };
    s.range_u = interval(0, 1);
    s.range_v = interval(0, 1);
    s.step_u = s.step_v = 0.25;
    s.breaks_u = {0.37};
    s.span_degree_u = 3;
    s.span_degree_v = 1;
    return s;
}

// A straight line of the parameter plane from `from` to `to` (t from 0 to 1) on the graph, which
// crosses the knot line when it runs across u = 0.37.
class parameter_line : public coedge_path {
public:
    parameter_line(const lambda_surface& s, par_pos from, par_pos to) : s_(s), from_(from), to_(to) {
        t_start = 0.0;
        t_end = 1.0;
        step = 0.25;
        crosses_surface_knots = (from.u - 0.37) * (to.u - 0.37) < 0.0;
    }
    void eval(double t, position& p, vector& dp) const override {
        vector su, sv;
        s_.eval(from_.u + t * (to_.u - from_.u), from_.v + t * (to_.v - from_.v), p, su, sv);
        dp = (to_.u - from_.u) * su + (to_.v - from_.v) * sv;
    }
    bool parameters(double t, par_pos& uv, par_vec& duv) const override {
        uv = par_pos(from_.u + t * (to_.u - from_.u), from_.v + t * (to_.v - from_.v));
        duv = par_vec(to_.u - from_.u, to_.v - from_.v);
        return true;
    }

private:
    const lambda_surface& s_;
    par_pos from_, to_;
};

}  // namespace

// Straight boundaries across the knot line of a polynomial spline are integrated exactly piece
// by piece: the square's volume over z = 0 is the integral of (u - 0.37)^3 from 0.37 to 1, with
// an estimate at the rounding, at every accuracy asked (the Kronrod rule across the knot gains
// only some four digits a halving there).
TEST(MassIntegration, StraightBoundariesAcrossASplinesKnotLineAreExact) {
    const lambda_surface s = kinked_graph();
    const parameter_line bottom(s, par_pos(0, 0), par_pos(1, 0)), right(s, par_pos(1, 0), par_pos(1, 1)),
        top(s, par_pos(1, 1), par_pos(0, 1)), left(s, par_pos(0, 1), par_pos(0, 0));
    const double exact = std::pow(0.63, 4) / 4;
    for (double target : {1e-6, 1e-9, 1e-13}) {
        SCOPED_TRACE(target);
        bool unbounded = true;
        face_errors errors;
        const moment_array m = integrate_face(s, +1, {{&bottom, &right, &top, &left}}, {position(0, 0, 0), unit_vector(0, 0, 1)},
                                              0, unbounded, slot_first, &errors, target, /*refine_area=*/false);
        EXPECT_FALSE(unbounded);
        EXPECT_NEAR(m[slot_volume], exact, 1e-15);
        EXPECT_LE(errors.volume, 2e-12 * exact);
        EXPECT_LE(std::fabs(m[slot_volume] - exact), errors.volume);
    }
}

#include "curvix/bs3_surface.hxx"
#include "mass/model_views.hxx"
#include "solcore/spline.hxx"

namespace {

// A bicubic graph over [0, 4] x [0, 3] with knots inside both ranges (7 by 6 control points,
// heights varying from point to point), non-rational and open both ways.
spline bumpy_bicubic() {
    constexpr int count_u = 7, count_v = 6;
    std::vector<position> net;
    for (int i = 0; i < count_u; ++i)
        for (int j = 0; j < count_v; ++j)
            net.emplace_back(4.0 * i / (count_u - 1), 3.0 * j / (count_v - 1), std::sin(1.7 * i + 0.9 * j) + 0.1 * i * j);
    const double ku[] = {0, 0, 0, 1, 1.5, 3, 4, 4, 4}, kv[] = {0, 0, 0, 0.8, 2, 3, 3, 3};
    int pole_u = 0, pole_v = 0;
    return spline(bs3_surface_from_ctrlpts(3, 0, 0, pole_u, count_u, 3, 0, 0, pole_v, count_v, net.data(), nullptr, 1e-9,
                                           count_u + 3 - 1, ku + 0, count_v + 3 - 1, kv + 0, 1e-9));
}

}  // namespace

// A line of constant u contracted once (the inner integral's evaluation of a polynomial spline)
// gives the surface's own points and rates at every v, at knots and between them, before and
// after a transform, and with the basis kept from line to line.
TEST(MassIntegration, ConstantULineOfABSplineIsTheSurface) {
    const spline s = bumpy_bicubic();
    const transf moved = rotate_transf(0.7, vector(1, 2, 3)) * translate_transf(vector(5, -1, 2));
    for (const transf* t : {static_cast<const transf*>(nullptr), &moved}) {
        const kernel_surface_view view(s, t);
        constant_u_line line;
        for (double u : {0.0, 0.4, 1.0, 1.5, 2.7, 3.0, 4.0}) {
            ASSERT_TRUE(view.line_at_u(u, line));
            for (double v : {0.0, 0.3, 0.8, 1.1, 2.0, 2.49, 3.0, 0.3, 2.0}) {
                position p, q;
                vector su, sv, lu, lv;
                view.eval(u, v, p, su, sv);
                line.eval(v, q, lu, lv);
                EXPECT_LE((p - q).len(), 1e-13) << u << " " << v;
                EXPECT_LE((su - lu).len(), 1e-12) << u << " " << v;
                EXPECT_LE((sv - lv).len(), 1e-12) << u << " " << v;
            }
        }
    }
}
