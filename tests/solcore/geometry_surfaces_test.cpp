// Checks the analytic surface kinds against closed forms: derivatives against finite
// differences, inversion as the identity (across seams and at poles), nearest points against
// dense sampling, normals and curvatures against formulas, transforms commuting with
// evaluation, negation, parameter lines and boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <solcore.hxx>
#include <string>
#include <vector>

#include "geometry_test_support.hxx"

using namespace geometry_test;

namespace {

struct surface_case {
    std::string name;
    std::function<surface*()> make;
};

std::vector<surface_case> surface_cases() {
    return {
        {"xy plane", [] { return new plane(); }},
        {"tilted plane, reversed v",
         [] { return new plane(position(1, 2, 3), unit_vector(1, -1, 2), vector(1, 1, 0) * 2.0, true); }},
        {"cylinder", [] { return new cone(); }},
        {"widening cone",
         [] { return new cone(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0, 0.6, 0.8); }},
        {"narrowing tilted cone",
         [] { return new cone(position(1, 0, 2), unit_vector(1, 1, 0), vector(0, 0, 2), 1.0, -1.0, 2.0); }},
        {"reversed cone (negative cosine)",
         [] { return new cone(position(0, 0, 0), unit_vector(0, 0, 1), vector(1.5, 0, 0), 1.0, 0.5, -1.0); }},
        {"cone with reversed u",
         [] { return new cone(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0, 0.3, 1.0, true); }},
        {"elliptic cylinder",
         [] { return new cone(position(0, 1, 0), unit_vector(0, 0, 1), vector(2, 0, 0), 0.5, 0.0, 1.0); }},
        {"elliptic cone",
         [] { return new cone(position(0, 0, 0), unit_vector(0, 0, 1), vector(2, 0, 0), 0.6, 0.4, 1.0); }},
        {"flat cone (disc)",
         [] { return new cone(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0, 1.0, 0.0); }},
        {"sphere", [] { return new sphere(position(1, -1, 2), 2.0); }},
        {"hollow sphere", [] { return new sphere(position(0, 0, 0), -1.5); }},
        {"tilted sphere, reversed v",
         [] { return new sphere(position(0, 0, 0), 3.0, unit_vector(0, 1, 0), unit_vector(1, 0, 0), true); }},
        {"ring torus", [] { return new torus(position(0, 0, 0), unit_vector(0, 0, 1), 10.0, 2.0); }},
        {"hollow tilted ring torus",
         [] { return new torus(position(1, 2, 3), unit_vector(0, 1, 1), 3.0, -1.0); }},
        {"apple torus", [] { return new torus(position(0, 0, 0), unit_vector(0, 0, 1), 1.0, 2.0); }},
        {"lemon torus", [] { return new torus(position(0, 0, 0), unit_vector(0, 0, 1), -1.0, 2.0); }},
        {"vortex torus", [] { return new torus(position(0, 0, 1), unit_vector(1, 0, 0), 0.0, 1.5); }},
    };
}

// Parameter samples strictly inside the range (a window for unbounded directions), including
// points next to the seams.
std::vector<par_pos> sample_params(const surface& s) {
    interval ur = finite_window(s.param_range_u(), 1.5);
    interval vr = finite_window(s.param_range_v(), 1.5);
    std::vector<par_pos> uvs;
    for (double fu : {0.07, 0.3, 0.55, 0.93})
        for (double fv : {0.001, 0.2, 0.5, 0.77, 0.999}) uvs.push_back(par_pos(ur.interpolate(fu), vr.interpolate(fv)));
    return uvs;
}

TEST(AnalyticSurfaces, DerivativesMatchFiniteDifferences) {
    constexpr double h = 1e-5;
    for (const surface_case& sc : surface_cases()) {
        SCOPED_TRACE(sc.name);
        std::unique_ptr<surface> s(sc.make());
        for (par_pos uv : sample_params(*s)) {
            position p;
            vector d[2], dd[3];
            s->eval(uv, p, d, dd);
            auto first = [&](par_pos at, int which) {
                position q;
                vector e[2];
                s->eval(at, q, e);
                return e[which];
            };
            par_pos up(uv.u + h, uv.v), um(uv.u - h, uv.v), vp(uv.u, uv.v + h), vm(uv.u, uv.v - h);
            vector fu = (s->eval_position(up) - s->eval_position(um)) / (2 * h);
            vector fv = (s->eval_position(vp) - s->eval_position(vm)) / (2 * h);
            double scale = 1 + d[0].len() + d[1].len();
            EXPECT_LT(distance(d[0], fu), 1e-8 * scale);
            EXPECT_LT(distance(d[1], fv), 1e-8 * scale);
            EXPECT_LT(distance(dd[0], (first(up, 0) - first(um, 0)) / (2 * h)), 1e-7 * scale);
            EXPECT_LT(distance(dd[1], (first(vp, 0) - first(vm, 0)) / (2 * h)), 1e-7 * scale);
            EXPECT_LT(distance(dd[2], (first(vp, 1) - first(vm, 1)) / (2 * h)), 1e-7 * scale);
        }
    }
}

TEST(AnalyticSurfaces, NormalsAreUnitAndMatchTheParameterisationSense) {
    for (const surface_case& sc : surface_cases()) {
        SCOPED_TRACE(sc.name);
        std::unique_ptr<surface> s(sc.make());
        for (par_pos uv : sample_params(*s)) {
            position p;
            vector d[2];
            s->eval(uv, p, d);
            unit_vector n = s->eval_normal(uv);
            EXPECT_NEAR(n.len(), 1.0, 1e-12);
            vector cross = d[0] * d[1];
            double sense = s->left_handed_uv() ? -1.0 : 1.0;
            EXPECT_NEAR((unit_vector(cross) % n) * sense, 1.0, 1e-9);
        }
    }
}

TEST(AnalyticSurfaces, ParamUnitvecMapsTangentsBack) {
    for (const surface_case& sc : surface_cases()) {
        SCOPED_TRACE(sc.name);
        std::unique_ptr<surface> s(sc.make());
        for (par_pos uv : sample_params(*s)) {
            position p;
            vector d[2];
            s->eval(uv, p, d);
            unit_vector dir(0.3 * d[0] - 1.7 * d[1]);
            par_vec duv = s->param_unitvec(dir, uv);
            EXPECT_LT(distance(duv.du * d[0] + duv.dv * d[1], dir), 1e-9);
        }
    }
}

TEST(AnalyticSurfaces, ParamOfEvalIsIdentity) {
    for (const surface_case& sc : surface_cases()) {
        SCOPED_TRACE(sc.name);
        std::unique_ptr<surface> s(sc.make());
        for (par_pos uv : sample_params(*s)) {
            par_pos back = s->param(s->eval_position(uv));
            EXPECT_LT(param_difference(back.u, uv.u, s->param_period_u()), 1e-9);
            EXPECT_LT(param_difference(back.v, uv.v, s->param_period_v()), 1e-9);
            EXPECT_TRUE(s->param_range_v().contains(back.v, 1e-12));
            // A guess one period away in v selects that period.
            if (s->periodic_v()) {
                par_pos guess(uv.u, uv.v + s->param_period_v());
                par_pos near = s->param(s->eval_position(uv), &guess);
                EXPECT_NEAR(near.v, uv.v + s->param_period_v(), 1e-9);
            }
        }
    }
}

TEST(AnalyticSurfaces, ParamAtSeamsAndPoles) {
    sphere ball(position(0, 0, 0), 2.0);
    // The seam v = +-pi: the primary value is the range start unless a guess says otherwise.
    position seam = ball.eval_position(par_pos(0.3, pi));
    EXPECT_NEAR(ball.param(seam).v, -pi, 1e-12);
    par_pos guess(0.3, 3.0);
    EXPECT_NEAR(ball.param(seam, &guess).v, pi, 1e-12);
    // At a pole the latitude is exact and the longitude comes from the guess.
    par_pos north_guess(1.5, 0.8);
    par_pos north = ball.param(position(0, 0, 2), &north_guess);
    EXPECT_NEAR(north.u, pi / 2, 1e-15);
    EXPECT_NEAR(north.v, 0.8, 1e-15);
    EXPECT_NEAR(ball.param(position(0, 0, -2)).u, -pi / 2, 1e-15);
    EXPECT_TRUE(ball.singular_u(pi / 2));
    EXPECT_TRUE(ball.singular_u(-pi / 2));
    EXPECT_FALSE(ball.singular_u(1.0));
    // The apex of a cone: u is the apex parameter -1/sine, and there is no normal.
    cone c(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0, 0.6, -0.8);
    par_pos apex_guess(-1.0, 0.5);
    par_pos apex = c.param(c.apex(), &apex_guess);
    EXPECT_NEAR(apex.u, c.apex_param(), 1e-12);
    EXPECT_NEAR(apex.v, 0.5, 1e-12);
    EXPECT_TRUE(c.singular_u(apex.u));
    EXPECT_LT(c.point_normal(c.apex()).len(), resnor);
    // A vertex within resabs of the apex counts as the apex; a little further it does not.
    double inwards = c.param_range_u().bounded_above() ? -1.0 : 1.0;  // from the apex into the range
    position near_apex = c.eval_position(par_pos(c.apex_param() + inwards * 0.4 * resabs, 0.5));
    EXPECT_LT(c.point_normal(near_apex).len(), resnor);
    position off_apex = c.eval_position(par_pos(c.apex_param() + inwards * 1e-3, 0.5));
    EXPECT_NEAR(c.point_normal(off_apex).len(), 1.0, 1e-12);
    // Torus v seam, and the singular points of a lemon.
    torus lemon(position(0, 0, 0), unit_vector(0, 0, 1), -1.0, 2.0);
    double s = lemon.singular_angle();
    EXPECT_NEAR(s, pi / 3, 1e-12);
    EXPECT_TRUE(lemon.singular_u(s));
    EXPECT_TRUE(lemon.singular_u(-s));
    EXPECT_LT(distance(lemon.eval_position(par_pos(s, 1.0)), position(0, 0, 2 * std::sin(s))), 1e-12);
    EXPECT_LT(lemon.point_normal(position(0, 0, 2 * std::sin(s))).len(), resnor);
    EXPECT_NEAR(lemon.eval_normal(par_pos(s - 0.01, 1.0)).len(), 1.0, 1e-12);
}

TEST(AnalyticSurfaces, PointPerpIsTheNearestPoint) {
    sequence random(11);
    init_warnings();
    for (const surface_case& sc : surface_cases()) {
        SCOPED_TRACE(sc.name);
        std::unique_ptr<surface> s(sc.make());
        interval ur = finite_window(s->param_range_u(), 1.5);
        interval vr = finite_window(s->param_range_v(), 1.5);
        // Points spread around the sampled window, many of them off the surface.
        box around = s->bound(par_box(ur, vr)).enlarged(0.5);
        for (int k = 0; k < 10; ++k) {
            position p(random.in(around.low().x(), around.high().x()),
                       random.in(around.low().y(), around.high().y()),
                       random.in(around.low().z(), around.high().z()));
            position foot;
            unit_vector normal;
            par_pos uv;
            s->point_perp(p, foot, normal, nullptr, &uv);
            EXPECT_LT(distance(foot, s->eval_position(uv)), 1e-9);
            double found = distance(foot, p);
            // Only compare with sampling when the foot lies inside the sampled window.
            if (!ur.contains(uv.u, 1e-9) || !vr.contains(uv.v, 1e-9)) continue;
            double sampled = sampled_distance(*s, ur, vr, p, 120);
            EXPECT_LE(found, sampled + 1e-6);
            // An interior foot is a true perpendicular foot.
            if (normal.len() > 0.5 && !s->singular_u(uv.u)) {
                vector off = p - foot;
                EXPECT_LT((off - (off % normal) * normal).len(), 1e-8 * (1 + off.len()));
            }
        }
    }
    // Every inversion converged: no iteration reported reaching its bound.
    EXPECT_TRUE(get_warnings().empty());
}

TEST(AnalyticSurfaces, EllipticCylinderFootNearItsAxis) {
    // Inside a flat elliptic cylinder near its axis the distance has several local minima;
    // the foot must be the global one (on the flat side, at the minor axis).
    cone flat(position(0, 0, 0), unit_vector(0, 0, 1), vector(5, 0, 0), 0.1, 0.0, 1.0);
    struct foot_case { position p; };
    const foot_case cases[] = {{position(0.3, 0.05, 2.0)}, {position(-0.2, -0.1, -1.0)}};
    for (const foot_case& fc : cases) {
        position foot;
        flat.point_perp(fc.p, foot);
        interval ur(-3, 3), vr(-pi, pi);
        double sampled = sampled_distance(flat, ur, vr, fc.p, 200);
        EXPECT_LE(distance(foot, fc.p), sampled + 1e-9);
        EXPECT_NEAR(foot.z(), fc.p.z(), 1e-12);
        EXPECT_NEAR(std::fabs(foot.y()), 0.5, 0.01);
    }
}

TEST(AnalyticSurfaces, EccentricFlatConeInvertsItsOwnPoints) {
    // The side of an elliptic frustum whose base ellipse has ratio 1/5000 and whose generators
    // run almost flat (cosine 3.5e-4): Newton from the usual starts lands on far local minima,
    // so points of the surface must come back at their own parameters.
    const cone flat(position(0, 0, -3.9138), unit_vector(0, 0, 1), vector(0, 4.14456, 0), 0.000200332, 1.0,
                    0.000348476);
    for (int i = 0; i < 400; ++i) {
        const par_pos uv(-0.9 + 1.8 * i / 399.0, -pi + 2 * pi * ((i * 37) % 400) / 400.0);
        const position p = flat.eval_position(uv);
        const par_pos back = flat.param(p);
        EXPECT_LT(distance(flat.eval_position(back), p), 1e-9 * (1.0 + distance(p, position()))) << i;
    }
}

TEST(AnalyticSurfaces, PrincipalCurvaturesMatchClosedForms) {
    struct curvature_case {
        std::string name;
        std::function<surface*()> make;
        par_pos uv;
        double k_min, k_max;
    };
    const double torus_u = 0.7;
    const curvature_case cases[] = {
        {"plane", [] { return new plane(); }, par_pos(1, 2), 0.0, 0.0},
        {"sphere radius 2", [] { return new sphere(position(0, 0, 0), 2.0); }, par_pos(0.3, 1), 0.5, 0.5},
        {"hollow sphere", [] { return new sphere(position(0, 0, 0), -4.0); }, par_pos(0.3, 1), -0.25, -0.25},
        {"cylinder radius 2",
         [] { return new cone(position(0, 0, 0), unit_vector(0, 0, 1), vector(2, 0, 0), 1.0, 0.0, 1.0); },
         par_pos(0.4, 0.2), 0.0, 0.5},
        // Cone of half-angle with sine 0.6, cosine 0.8 at radius rho: k = cos / rho.
        {"cone at radius 1.6",
         [] { return new cone(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0, 0.6, 0.8); },
         par_pos(1.0, 0.3), 0.0, 0.8 / 1.6},
        {"ring torus",
         [] { return new torus(position(0, 0, 0), unit_vector(0, 0, 1), 5.0, 1.0); },
         par_pos(torus_u, 0.2), std::cos(torus_u) / (5.0 + std::cos(torus_u)), 1.0},
        {"hollow ring torus",
         [] { return new torus(position(0, 0, 0), unit_vector(0, 0, 1), 5.0, -1.0); },
         par_pos(torus_u, 0.2), -1.0, -std::cos(torus_u) / (5.0 + std::cos(torus_u))},
    };
    for (const curvature_case& cc : cases) {
        SCOPED_TRACE(cc.name);
        std::unique_ptr<surface> s(cc.make());
        surf_princurv c = s->eval_prin_curv(cc.uv);
        EXPECT_NEAR(std::min(c.cur1, c.cur2), cc.k_min, 1e-12);
        EXPECT_NEAR(std::max(c.cur1, c.cur2), cc.k_max, 1e-12);
        unit_vector n = s->eval_normal(cc.uv);
        EXPECT_NEAR(c.dir1 % n, 0.0, 1e-12);
        EXPECT_NEAR(c.dir2 % n, 0.0, 1e-12);
        EXPECT_NEAR(c.dir1 % c.dir2, 0.0, 1e-12);
        // Euler's formula between the two principal directions.
        vector half = c.dir1 + c.dir2;
        EXPECT_NEAR(s->eval_curvature(cc.uv, half), 0.5 * (c.cur1 + c.cur2), 1e-12);
        // The point-based query agrees at the surface point.
        surf_princurv at_point = s->point_prin_curv(s->eval_position(cc.uv), &cc.uv);
        EXPECT_NEAR(at_point.cur1 + at_point.cur2, c.cur1 + c.cur2, 1e-9);
    }
    // Curvature across a direction is along normal x direction.
    cone cylinder(position(0, 0, 0), unit_vector(0, 0, 1), vector(2, 0, 0), 1.0, 0.0, 1.0);
    EXPECT_NEAR(cylinder.point_cross(position(2, 0, 0), vector(0, 0, 1)), 0.5, 1e-12);
    EXPECT_NEAR(cylinder.point_cross(position(2, 0, 0), vector(0, 1, 0)), 0.0, 1e-12);
}

TEST(AnalyticSurfaces, TransformsCommuteWithEvaluation) {
    const transf transforms[] = {
        translate_transf(vector(1, -2, 0.5)),
        rotate_transf(1.1, vector(1, 2, 3)),
        scale_transf(2.5),
        scale_transf(-2.0),  // a point reflection through the origin
        reflect_transf(vector(0, 1, 1)),
        reflect_transf(vector(0, 0, 1)) * rotate_transf(0.3, vector(1, 0, 0)) * scale_transf(0.5),
    };
    for (const surface_case& sc : surface_cases()) {
        SCOPED_TRACE(sc.name);
        for (const transf& t : transforms) {
            std::unique_ptr<surface> s(sc.make());
            std::unique_ptr<surface> moved(s->make_transformed_copy(&t));
            for (par_pos uv : sample_params(*s)) {
                position p;
                vector d[2];
                s->eval(uv, p, d);
                position q;
                vector e[2];
                moved->eval(uv, q, e);
                EXPECT_LT(distance(q, p * t), 1e-9 * (1 + p.x() * p.x()));
                EXPECT_LT(distance(e[0], d[0] * t), 1e-9 * (1 + d[0].len()));
                EXPECT_LT(distance(e[1], d[1] * t), 1e-9 * (1 + d[1].len()));
                EXPECT_LT(distance(moved->eval_normal(uv), t.transform_normal(s->eval_normal(uv))), 1e-9);
            }
            EXPECT_EQ(moved->left_handed_uv(), s->left_handed_uv() != t.reflect());
        }
    }
}

TEST(AnalyticSurfaces, ShearIsRefusedByCurvedKinds) {
    transf shear(matrix(vector(1, 0.5, 0), vector(0, 1, 0), vector(0, 0, 1)), 1.0, vector());
    for (const surface_case& sc : surface_cases()) {
        SCOPED_TRACE(sc.name);
        std::unique_ptr<surface> s(sc.make());
        if (s->type() == plane_type) {
            par_pos uv(0.3, -0.7);
            position expected = s->eval_position(uv) * shear;
            *s *= shear;
            EXPECT_LT(distance(s->eval_position(uv), expected), 1e-12);
            continue;
        }
        try {
            *s *= shear;
            ADD_FAILURE() << "shear accepted";
        } catch (const error_exception& error) {
            EXPECT_EQ(error.code(), geometry_errmod.message_code(GEOMETRY_CANNOT_SHEAR));
        }
    }
}

TEST(AnalyticSurfaces, NegationReversesTheNormalAndKeepsPoints) {
    for (const surface_case& sc : surface_cases()) {
        SCOPED_TRACE(sc.name);
        std::unique_ptr<surface> s(sc.make());
        std::unique_ptr<surface> n(s->make_copy());
        n->negate();
        for (par_pos uv : sample_params(*s)) {
            EXPECT_LT(distance(n->eval_position(uv), s->eval_position(uv)), 1e-12);
            EXPECT_LT(distance(n->eval_normal(uv), -s->eval_normal(uv)), 1e-12);
        }
        EXPECT_NE(n->left_handed_uv(), s->left_handed_uv());
        EXPECT_FALSE(n->equal(*s));
        n->negate();
        EXPECT_TRUE(n->equal(*s));
    }
}

TEST(AnalyticSurfaces, ParameterLinesLieOnTheSurface) {
    for (const surface_case& sc : surface_cases()) {
        SCOPED_TRACE(sc.name);
        std::unique_ptr<surface> s(sc.make());
        for (par_pos uv : sample_params(*s)) {
            std::unique_ptr<curve> along_u(s->u_param_line(uv.v));
            std::unique_ptr<curve> along_v(s->v_param_line(uv.u));
            ASSERT_NE(along_u, nullptr);
            ASSERT_NE(along_v, nullptr);
            position p;
            vector d[2];
            s->eval(uv, p, d);
            EXPECT_LT(distance(along_u->eval_position(uv.u), p), 1e-9);
            EXPECT_LT(distance(along_u->eval_deriv(uv.u), d[0]), 1e-9);
            EXPECT_LT(distance(along_v->eval_position(uv.v), p), 1e-9);
            EXPECT_LT(distance(along_v->eval_deriv(uv.v), d[1]), 1e-9);
        }
    }
    // Lines through a pole or the apex collapse.
    EXPECT_EQ(std::unique_ptr<curve>(sphere().v_param_line(pi / 2)), nullptr);
    cone c(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0, 0.5, 1.0);
    EXPECT_EQ(std::unique_ptr<curve>(c.v_param_line(c.apex_param())), nullptr);
}

TEST(AnalyticSurfaces, RangesPeriodsAndClosure) {
    struct range_case {
        std::string name;
        std::function<surface*()> make;
        double period_u, period_v;
        bool u_bounded_below, u_bounded_above;
    };
    const range_case cases[] = {
        {"plane", [] { return new plane(); }, 0, 0, false, false},
        {"cylinder", [] { return new cone(); }, 0, 2 * pi, false, false},
        {"widening cone",
         [] { return new cone(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0, 0.6, 0.8); },
         0, 2 * pi, true, false},
        {"cone with reversed u",
         [] { return new cone(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0, 0.6, 0.8, true); },
         0, 2 * pi, false, true},
        {"sphere", [] { return new sphere(); }, 0, 2 * pi, true, true},
        {"ring torus", [] { return new torus(); }, 2 * pi, 2 * pi, true, true},
        {"apple torus", [] { return new torus(position(0, 0, 0), unit_vector(0, 0, 1), 1.0, 2.0); },
         0, 2 * pi, true, true},
    };
    for (const range_case& rc : cases) {
        SCOPED_TRACE(rc.name);
        std::unique_ptr<surface> s(rc.make());
        EXPECT_DOUBLE_EQ(s->param_period_u(), rc.period_u);
        EXPECT_DOUBLE_EQ(s->param_period_v(), rc.period_v);
        EXPECT_EQ(s->periodic_u(), rc.period_u != 0);
        EXPECT_EQ(s->closed_v(), rc.period_v != 0);
        EXPECT_EQ(s->param_range_u().bounded_below(), rc.u_bounded_below);
        EXPECT_EQ(s->param_range_u().bounded_above(), rc.u_bounded_above);
        EXPECT_FALSE(s->parametric());
    }
    // Apple torus: u spans 2(pi - acos(R/r)) and both ends are singular.
    torus apple(position(0, 0, 0), unit_vector(0, 0, 1), 1.0, 2.0);
    EXPECT_NEAR(apple.param_range_u().end_pt(), pi - std::acos(0.5), 1e-12);
    EXPECT_TRUE(apple.singular_u(apple.param_range_u().start_pt()));
    EXPECT_EQ(apple.shape(), torus_apple);
    EXPECT_EQ(torus(position(0, 0, 0), unit_vector(0, 0, 1), -3.0, 2.0).shape(), torus_degenerate);
    // A cone's u range within a box follows the box's heights.
    cone c(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0, 0.0, 1.0);
    box region(position(-5, -5, -2), position(5, 5, 3));
    interval clipped = c.param_range_u(&region);
    EXPECT_NEAR(clipped.start_pt(), -2.0, 1e-12);
    EXPECT_NEAR(clipped.end_pt(), 3.0, 1e-12);
}

TEST(AnalyticSurfaces, LimitsNarrowRangesAndPeriodicity) {
    // A ring torus limited in u outside its primary range has an empty u range; limited one
    // period lower it has the expected range and is no longer periodic in u.
    torus ring(position(0, 0, 0), unit_vector(0, 0, 1), 5.0, 1.0);
    ring.limit_u(interval(4.0, 5.0));
    EXPECT_TRUE(ring.param_range_u().empty());
    ring.unlimit_u();
    EXPECT_TRUE(ring.periodic_u());
    ring.limit_u(interval(4.0 - 2 * pi, 5.0 - 2 * pi));
    EXPECT_TRUE(ring.param_range_u() == interval(4.0 - 2 * pi, 5.0 - 2 * pi));
    EXPECT_FALSE(ring.periodic_u());
    EXPECT_FALSE(ring.closed_u());
    EXPECT_TRUE(ring.periodic_v());
    EXPECT_DOUBLE_EQ(ring.param_period_u(), 2 * pi);  // the equation's period stays
    // Parameters move into a limited periodic range by whole periods.
    cone cylinder;
    cylinder.limit_v(interval(2.0, 3.0));
    EXPECT_FALSE(cylinder.periodic_v());
    par_pos uv = cylinder.param(cylinder.eval_position(par_pos(0.5, 3.0)));
    EXPECT_NEAR(uv.v, 3.0, 1e-12);
    EXPECT_TRUE(cylinder.param_range() == par_box(interval::infinite(), interval(2.0, 3.0)));
    // Inversion still works on the whole equation, and unlimit restores everything.
    par_pos outside = cylinder.param(cylinder.eval_position(par_pos(0.5, -1.0)));
    EXPECT_NEAR(std::remainder(outside.v - (-1.0), 2 * pi), 0.0, 1e-12);
    cylinder.unlimit();
    EXPECT_TRUE(cylinder.periodic_v());
    EXPECT_TRUE(cylinder.param_range_v() == interval(-pi, pi));
    // A limited sphere's parameter lines and tight box follow the limit.
    sphere ball;
    ball.limit_u(interval(0.0, 1.0));
    std::unique_ptr<curve> meridian(ball.u_param_line(0.0));
    EXPECT_TRUE(meridian->param_range() == interval(0.0, 1.0));
    EXPECT_NEAR(ball.bound(par_box(), nullptr, true).low().z(), 0.0, 1e-12);
    EXPECT_TRUE(torus(position(0, 0, 0), unit_vector(0, 0, 1), 0.0, 1.0).vortex());
}

TEST(AnalyticSurfaces, TightBoxesMatchDenseSampling) {
    struct box_case { std::string name; std::function<surface*()> make; par_box patch; };
    const box_case cases[] = {
        {"sphere patch", [] { return new sphere(position(1, 0, 0), 2.0); }, par_box(interval(-0.3, 1.2), interval(-2.5, 0.4))},
        {"tilted sphere patch",
         [] { return new sphere(position(0, 0, 0), 1.0, unit_vector(1, 1, 0), unit_vector(0, 1, 1)); },
         par_box(interval(-1.2, 0.9), interval(1.0, 4.0))},
        {"sphere cap over the pole", [] { return new sphere(); }, par_box(interval(1.0, pi / 2), interval(-pi, pi))},
        {"ring torus patch", [] { return new torus(position(0, 0, 0), unit_vector(0, 0, 1), 5.0, 1.0); },
         par_box(interval(-2.0, 2.5), interval(0.5, 2.8))},
        {"tilted torus patch", [] { return new torus(position(0, 0, 0), unit_vector(1, 2, 2), 3.0, 1.0); },
         par_box(interval(-3.0, 3.0), interval(-1.0, 4.5))},
        {"lemon torus", [] { return new torus(position(0, 0, 0), unit_vector(0, 0, 1), -1.0, 2.0); },
         par_box(interval(-pi / 3, pi / 3), interval(-pi, pi))},
        {"cone frustum", [] { return new cone(position(0, 0, 0), unit_vector(0, 1, 1), vector(1, 0, 0), 0.7, 0.3, 1.0); },
         par_box(interval(-1.0, 2.0), interval(-1.0, 2.0))},
    };
    for (const box_case& bc : cases) {
        SCOPED_TRACE(bc.name);
        std::unique_ptr<surface> s(bc.make());
        box tight = s->bound(bc.patch, nullptr, /*tight=*/true);
        box sampled;
        constexpr int n = 300;
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j <= n; ++j)
                sampled |= s->eval_position(par_pos(bc.patch.u_range().interpolate(double(i) / n),
                                                    bc.patch.v_range().interpolate(double(j) / n)));
        EXPECT_TRUE(tight.enlarged(1e-9) >> sampled);
        EXPECT_TRUE(sampled.enlarged(2e-3) >> tight);
        // The cheap box holds the tight one.
        EXPECT_TRUE(s->bound(bc.patch).enlarged(1e-9) >> tight);
        // A transformed box holds the transformed samples.
        transf t = rotate_transf(0.8, vector(1, 0, 1)) * translate_transf(vector(0, 3, 0));
        box moved = s->bound(bc.patch, &t, true);
        EXPECT_TRUE(moved.enlarged(1e-9) >> s->eval_position(bc.patch.mid()) * t);
    }
    EXPECT_TRUE(cone().bound(par_box()).infinite_box());
    box flat = plane().bound(par_box());
    EXPECT_TRUE(flat.z_range() == interval(0.0));
    EXPECT_TRUE(flat.x_range().infinite_interval());
}

TEST(AnalyticSurfaces, EqualityIgnoresTheParameterFrame) {
    EXPECT_TRUE(sphere(position(0, 0, 0), 2.0) ==
                sphere(position(0, 0, 0), 2.0, unit_vector(0, 1, 0), unit_vector(1, 0, 0)));
    EXPECT_FALSE(sphere(position(0, 0, 0), 2.0) == sphere(position(0, 0, 0), -2.0));
    EXPECT_TRUE(plane(position(0, 0, 1), unit_vector(0, 0, 1)) == plane(position(5, 3, 1), unit_vector(0, 0, 1)));
    EXPECT_FALSE(plane(position(0, 0, 1), unit_vector(0, 0, 1)) == plane(position(0, 0, 1), unit_vector(0, 0, -1)));
    // The same cone described from another base circle along its axis.
    cone a(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0, 0.6, 0.8);
    cone b(position(0, 0, 2), unit_vector(0, 0, 1), vector(0, 2.5, 0), 1.0, 0.6, 0.8);
    cone wider(position(0, 0, 0), unit_vector(0, 0, 1), vector(1.1, 0, 0), 1.0, 0.6, 0.8);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == wider);
    EXPECT_FALSE(a == sphere());
    EXPECT_TRUE(torus(position(0, 0, 0), unit_vector(0, 0, 1), 3, 1) ==
                torus(position(0, 0, 0), unit_vector(0, 0, -1), 3, 1));
}

// Facts that the face makers and the faceter rely on.
TEST(AnalyticSurfaces, ParameterisationsTheFamilyRelieOn) {
    // Cone: the radius grows by sine/cosine per unit height; R = 1, sine 0.6, cosine 0.8 at
    // height 2 has radius 2.5. u advances by the major radius per unit, so the apex of a
    // forward cone is at u = -1/sine.
    cone widening(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0, 0.6, 0.8);
    par_pos at_height_2 = widening.param(position(2.5, 0, 2));
    EXPECT_LT(distance(widening.eval_position(at_height_2), position(2.5, 0, 2)), 1e-12);
    EXPECT_NEAR(widening.apex_param(), -1 / 0.6, 1e-12);
    EXPECT_NEAR(widening.apex_param(), widening.param_range_u().start_pt(), 1e-12);
    // A frustum with radius 1 at its low u and 3 at its high u over a u span of 2 and slant 4:
    // u speed 2 and v speed 3 at the wide end.
    cone frustum(position(0, 0, 0), unit_vector(0, 0, 1), vector(2, 0, 0), 1.0, 2.0, std::sqrt(12.0));
    position p;
    vector d[2];
    frustum.eval(par_pos(1.0, 0.4), p, d);
    EXPECT_NEAR(d[0].len(), 2.0, 1e-12);
    EXPECT_NEAR(d[1].len(), 3.0, 1e-12);
    EXPECT_NEAR(distance(frustum.eval_position(par_pos(-1, 0)), frustum.eval_position(par_pos(1, 0))), 4.0, 1e-12);
    // A flat cone (sine 1, cosine 0) has its normal along -axis; negative cosine reverses it.
    cone disc(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0, 1.0, 0.0);
    EXPECT_LT(distance(disc.eval_normal(par_pos(-0.5, 1.0)), vector(0, 0, -1)), 1e-12);
    cone outward(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0, 0.0, 1.0);
    cone inward(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0, 0.0, -1.0);
    EXPECT_LT(distance(outward.eval_normal(par_pos(0, 0)), vector(1, 0, 0)), 1e-12);
    EXPECT_LT(distance(inward.eval_normal(par_pos(0, 0)), vector(-1, 0, 0)), 1e-12);
    // The cone's v is the base ellipse's parameter.
    cone elliptic(position(0, 0, 0), unit_vector(0, 0, 1), vector(2, 0, 0), 0.5, 0.0, 1.0);
    EXPECT_LT(distance(elliptic.eval_position(par_pos(0, 1.1)), elliptic.base().eval_position(1.1)), 1e-12);
    // Sphere: latitude u rising towards the pole, longitude 0 along +x.
    sphere ball(position(0, 0, 0), 2.0);
    EXPECT_LT(distance(ball.eval_position(par_pos(0, 0)), position(2, 0, 0)), 1e-12);
    EXPECT_LT(distance(ball.eval_position(par_pos(pi / 2, 0)), position(0, 0, 2)), 1e-12);
    EXPECT_LT(distance(ball.eval_position(par_pos(0, pi / 2)), position(0, 2, 0)), 1e-12);
    EXPECT_LT(distance(sphere(position(0, 0, 0), -2.0).eval_normal(par_pos(0, 0)), vector(-1, 0, 0)), 1e-12);
    // Torus R = 10, r = 2: the corner (pi/2, pi/2) lies at distance 10 from the axis, a
    // quarter turn (clockwise about the axis) from the reference, height 2; the normal at
    // (0, v) points away from the axis.
    torus ring(position(0, 0, 0), unit_vector(0, 0, 1), 10.0, 2.0);
    EXPECT_LT(distance(ring.eval_position(par_pos(pi / 2, pi / 2)), position(0, -10, 2)), 1e-12);
    EXPECT_LT(distance(ring.eval_position(par_pos(0, 0)), position(12, 0, 0)), 1e-12);
    EXPECT_LT(distance(ring.eval_normal(par_pos(0, 1.0)), vector(std::cos(1.0), -std::sin(1.0), 0)), 1e-12);
    // The face makers bound patches with these circles and senses; each boundary runs in the
    // direction of rising v, which keeps their loops anticlockwise about the outward normal.
    {
        // Torus: the circle about the axis at u (normal +axis), traversed reversed.
        double u = 0.4, v = 0.3;
        unit_vector w0 = ring.eval_normal(par_pos(0, 0));
        ellipse around(position(0, 0, 2 * std::sin(u)), unit_vector(0, 0, 1), (10 + 2 * std::cos(u)) * w0, 1.0);
        position p;
        vector d[2];
        ring.eval(par_pos(u, v), p, d);
        double t = around.param(p);
        EXPECT_TRUE(are_parallel(-around.eval_deriv(t), d[1]));
        EXPECT_FALSE(ring.left_handed_uv());
        // Sphere: the lower latitude circle (normal -pole), traversed reversed.
        sphere unit;
        double lat = -0.5, lon = 0.7;
        ellipse lower(position(0, 0, std::sin(lat)), unit_vector(0, 0, -1), vector(std::cos(lat), 0, 0), 1.0);
        unit.eval(par_pos(lat, lon), p, d);
        EXPECT_TRUE(are_parallel(-lower.eval_deriv(lower.param(p)), d[1]));
        // Cone: the base ellipse (normal +axis), traversed forward.
        cone frustum_face(position(0, 0, 0), unit_vector(0, 0, 1), vector(2, 0, 0), 0.5, 0.3, 1.0);
        frustum_face.eval(par_pos(0, 1.2), p, d);
        EXPECT_TRUE(are_parallel(frustum_face.base().eval_deriv(1.2), d[1]));
    }
    // Apple torus R = 1, r = 2 meets the axis at height sqrt(r^2 - R^2) = sqrt(3).
    torus apple(position(0, 0, 0), unit_vector(0, 0, 1), 1.0, 2.0);
    double s = apple.singular_angle();
    EXPECT_LT(distance(apple.eval_position(par_pos(s, 0.3)), position(0, 0, std::sqrt(3.0))), 1e-12);
}

}  // namespace
