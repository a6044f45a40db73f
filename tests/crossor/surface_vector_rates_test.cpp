// Surface vectors moved to a point, the derivatives of the unit normal and the parameter rates
// of a point moving on the surface, on a sphere where all of them have closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "crossor/bounded_surfaces.hxx"
#include "solcore/sphere.hxx"

TEST(SurfaceVectorRates, SphereNormalDerivativesAndLatitudeMotion) {
    sphere ball(position(0, 0, 0), 2.0);
    std::unique_ptr<BOUNDED_SURFACE> bsf(BSF_make_bounded_surface(&ball, ball.param_range()));
    SVEC sv(bsf.get());
    const double u = 0.4, v = 1.1;
    position at = ball.eval_position(par_pos(u, v));
    sv.overwrite(at, 99, 99);
    ASSERT_TRUE(sv.known());
    EXPECT_NEAR(sv.uv().u, u, 1e-9);
    EXPECT_NEAR(sv.uv().v, v, 1e-9);
    unit_vector n;
    vector first[2];
    vector second[3];
    sv.normals(n, first, second);
    vector radial(std::cos(u) * std::cos(v), std::cos(u) * std::sin(v), std::sin(u));
    EXPECT_NEAR((n - radial).len(), 0.0, 1e-9);
    vector n_u(-std::sin(u) * std::cos(v), -std::sin(u) * std::sin(v), std::cos(u));
    vector n_v(-std::cos(u) * std::sin(v), std::cos(u) * std::cos(v), 0.0);
    EXPECT_NEAR((first[0] - n_u).len(), 0.0, 1e-6);
    EXPECT_NEAR((first[1] - n_v).len(), 0.0, 1e-6);
    vector n_uv(std::sin(u) * std::sin(v), -std::sin(u) * std::cos(v), 0.0);
    EXPECT_NEAR((second[1] - n_uv).len(), 0.0, 1e-4);
    EXPECT_NEAR((second[0] + radial).len(), 0.0, 1e-4);
    // Moving along the latitude at unit rate of v: (u', v') = (0, 1) and (u'', v'') = (0, 0).
    position p;
    vector d1[2];
    vector d2[3];
    ball.eval(par_pos(u, v), p, d1, d2);
    par_vec rate, rate2;
    sv.directions(d1[1], d2[2], rate, rate2);
    EXPECT_NEAR(rate.du, 0.0, 1e-9);
    EXPECT_NEAR(rate.dv, 1.0, 1e-9);
    EXPECT_NEAR(rate2.du, 0.0, 1e-9);
    EXPECT_NEAR(rate2.dv, 0.0, 1e-9);
}

TEST(SurfaceVectorRates, NormalCurvatureAndParameterDirectionOfATangent) {
    sphere ball(position(0, 0, 0), 2.0);
    std::unique_ptr<BOUNDED_SURFACE> bsf(BSF_make_bounded_surface(&ball, ball.param_range()));
    SVEC sv(bsf.get());
    EXPECT_EQ(sv.kn(vector(1, 0, 0)), 0.0);  // no parameters yet
    const double u = 0.4, v = 1.1;
    sv.overwrite(ball.eval_position(par_pos(u, v)), 99, 99);
    position p;
    vector d[2];
    ball.eval(par_pos(u, v), p, d);
    // Every tangent of a sphere of radius 2 curves by 1/2 (towards the centre).
    for (const vector& t : {d[0], d[1], d[0] + 3 * d[1]}) EXPECT_NEAR(std::fabs(sv.kn(t)), 0.5, 1e-9);
    EXPECT_EQ(sv.kn(vector(0, 0, 0)), 0.0);
    const par_vec dir = sv.direction(2 * d[0] - d[1]);
    EXPECT_NEAR(dir.du, 2.0, 1e-9);
    EXPECT_NEAR(dir.dv, -1.0, 1e-9);
}
