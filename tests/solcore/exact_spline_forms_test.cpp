// The exact B-spline forms of the analytic surfaces: over the parameter box asked, every point
// of the spline lies on the surface, the spline's corners and sides are the surface's, and its
// parameters turn the same way.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <solcore.hxx>
#include <vector>

namespace {

struct exact_case {
    const char* name;
    std::function<surface*()> make;
    par_box range;
};

TEST(ExactSplineForms, SplineLiesOnTheSurfaceWithItsSidesAndSense) {
    const double pi = M_PI;
    const std::vector<exact_case> cases = {
        {"plane", [] { return new plane(position(1, 2, 3), unit_vector(1, 1, 1)); },
         par_box(interval(-2, 3), interval(-1, 4))},
        {"cylinder, whole turn", [] { return new cone(); }, par_box(interval(-1, 2), interval(-pi, pi))},
        {"elliptic widening cone, part turn",
         [] { return new cone(position(0, 0, 0), unit_vector(0, 0, 1), vector(2, 0, 0), 0.5, 0.6, 0.8); },
         par_box(interval(-0.5, 1.0), interval(-0.3, 2.5))},
        {"sphere", [] { return new sphere(position(1, -1, 2), 1.5); },
         par_box(interval(-pi / 2, pi / 2), interval(-pi, pi))},
        {"sphere patch", [] { return new sphere(position(0, 0, 0), 2.0); },
         par_box(interval(-0.4, 1.1), interval(0.2, 1.9))},
        {"ring torus", [] { return new torus(position(0, 0, 1), unit_vector(0, 1, 0), 3.0, 1.0); },
         par_box(interval(-pi, pi), interval(-pi, pi))},
    };
    for (const exact_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<surface> s(c.make());
        bs3_surface bs = bs3_surface_make_exact(*s, c.range);
        ASSERT_NE(bs, nullptr);
        const par_box have = bs3_surface_range(bs);
        EXPECT_NEAR(have.u_range().start_pt(), c.range.u_range().start_pt(), 1e-12);
        EXPECT_NEAR(have.u_range().end_pt(), c.range.u_range().end_pt(), 1e-12);
        EXPECT_NEAR(have.v_range().start_pt(), c.range.v_range().start_pt(), 1e-12);
        EXPECT_NEAR(have.v_range().end_pt(), c.range.v_range().end_pt(), 1e-12);
        const int n = 10;
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j <= n; ++j) {
                const par_pos uv(have.u_range().start_pt() + have.u_range().length() * i / n,
                                 have.v_range().start_pt() + have.v_range().length() * j / n);
                const position p = bs3_surface_position(uv, bs);
                position foot;
                par_pos on;
                s->point_perp(p, foot, nullptr, &on);
                ASSERT_LT((foot - p).len(), 1e-12 * 10.0) << i << " " << j;
                // The sides of the box are the surface's parameter lines there.
                if (i == 0 || i == n) {
                    EXPECT_NEAR((s->eval_position(par_pos(uv.u, on.v)) - p).len(), 0.0, 1e-10);
                }
                if (j == 0 || j == n) {
                    EXPECT_NEAR((s->eval_position(par_pos(on.u, uv.v)) - p).len(), 0.0, 1e-10);
                }
                // Inside, du x dv turns as the surface's parameters do: along its normal, or
                // against it on a left-handed surface.
                if (i > 0 && i < n && j > 0 && j < n) {
                    const unit_vector ns = bs3_surface_normal(uv, bs);
                    EXPECT_GT((s->left_handed_uv() ? -1.0 : 1.0) * (ns % s->eval_normal(on)), 0.999);
                }
            }
        bs3_surface_delete(bs);
    }
}

TEST(ExactSplineForms, OnlyAnalyticSurfacesOverFiniteBoxesHaveThem) {
    const sphere ball(position(0, 0, 0), 1.0);
    EXPECT_EQ(bs3_surface_make_exact(ball, par_box(interval(-1, 1), interval(0, HUGE_VAL))), nullptr);
    bs3_surface wavy = bs3_surface_wiggle(2.0, 2.0, 0.0, 1, 0, 0, 0);
    const spline s(wavy);
    EXPECT_EQ(bs3_surface_make_exact(s, par_box(interval(-1, 1), interval(-1, 1))), nullptr);
}

}  // namespace
