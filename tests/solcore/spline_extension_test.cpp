// Growing an exact spline surface by a distance: a flat bilinear patch grows by the distance
// on every side, keeps its old part, and other surfaces or distances give nothing.
#include "solcore/plane.hxx"
#include "solcore/spline.hxx"
#include "solcore/spline_extension.hxx"

#include <gtest/gtest.h>

#include <memory>

#include "curvix/bs3_surface.hxx"

namespace {

// S(u, v) = (u, v, 0) over [0, 1] x [0, 10].
spline flat_patch() {
    int pole_u = 0, pole_v = 0;
    position net[4] = {{0, 0, 0}, {0, 10, 0}, {1, 0, 0}, {1, 10, 0}};
    double knots_u[2] = {0, 1}, knots_v[2] = {0, 10};
    return spline(
        bs3_surface_from_ctrlpts(1, 0, 0, pole_u, 2, 1, 0, 0, pole_v, 2, net, nullptr, 0, 2, knots_u, 2, knots_v, 0),
        1e-6);
}

TEST(SplineExtension, FlatPatchGrowsByTheDistanceOnEverySide) {
    spline patch = flat_patch();
    std::unique_ptr<surface> grown(extend_spline(patch, 0.5));
    ASSERT_NE(grown, nullptr);
    par_box r = grown->param_range();
    EXPECT_NEAR(r.u_range().start_pt(), -0.5, 1e-9);
    EXPECT_NEAR(r.u_range().end_pt(), 1.5, 1e-9);
    EXPECT_NEAR(r.v_range().start_pt(), -0.5, 1e-9);
    EXPECT_NEAR(r.v_range().end_pt(), 10.5, 1e-9);
    struct row {
        par_pos uv;
        position expected;
    } rows[] = {{{-0.5, 5}, {-0.5, 5, 0}}, {{0.25, 10.5}, {0.25, 10.5, 0}}, {{0.3, 4}, {0.3, 4, 0}}};
    for (const row& x : rows) EXPECT_LT((grown->eval_position(x.uv) - x.expected).len(), 1e-9);
    EXPECT_LT((patch.eval_position(par_pos(0.3, 4)) - position(0.3, 4, 0)).len(), 1e-12); // unchanged
}

TEST(SplineExtension, NothingForOtherSurfacesOrDistances) {
    spline patch = flat_patch();
    plane flat(position(0, 0, 0), unit_vector(0, 0, 1));
    EXPECT_EQ(extend_spline(flat, 1.0), nullptr);
    EXPECT_EQ(extend_spline(patch, 0.0), nullptr);
    EXPECT_EQ(extend_spline(patch, -1.0), nullptr);
}

} // namespace
