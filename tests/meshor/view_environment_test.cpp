// The view environment: defaults, degenerate views, clipping, sub-images and the box and
// visibility tests.
#include <gtest/gtest.h>

#include <cmath>

#include "meshor.hxx"
#include "mesh_engine/view_environment.hxx"

namespace {

constexpr double pi = 3.14159265358979323846;

TEST(MeshViewEnvironmentTest, NewEnvironmentLooksDownMinusXWithASquareWindow) {
    YF_ENVIRONMENT env;
    position from, to;
    vector up;
    int projection = 0;
    double angle = 0;
    env.get_view(from, to, up, projection, angle);
    EXPECT_EQ(from.x(), 1);
    EXPECT_EQ(to.x(), 0);
    EXPECT_EQ(up.z(), 1);
    EXPECT_EQ(angle, 30);
    double w = 0, h = 0, near_distance = 0, far_distance = 0;
    env.view_plane_window_dimensions(w, h);
    // The window spans the 30 degree view angle at the target, 1 away: twice the tangent of half
    // the angle, about 0.536.
    EXPECT_NEAR(w, 2 * std::tan(15 * pi / 180), 1e-12);
    EXPECT_NEAR(h, w, 1e-15);
    env.get_clipping(near_distance, far_distance);
    EXPECT_EQ(near_distance, 1);
    EXPECT_EQ(far_distance, 1000);
    EXPECT_EQ(env.clipping_active(), 1);
    EXPECT_EQ(env.get_mesh_manager(), nullptr);
    // The origin lies straight ahead at depth 1.
    const vector v = env.transform_to_view_space(position(0, 0, 0));
    EXPECT_NEAR(v.z(), 1, 1e-15);
    EXPECT_NEAR(v.x(), 0, 1e-15);
}

TEST(MeshViewEnvironmentTest, DegenerateViewsAreRepairedForComputingOnly) {
    YF_ENVIRONMENT env;
    env.set_view(position(2, 3, 4), position(2, 3, 4), vector(0, 0, 1), 1, 30);
    position from, to;
    vector up;
    int projection = 0;
    double angle = 0;
    env.get_view(from, to, up, projection, angle);
    EXPECT_EQ(from.y(), 3);
    // With the eye on the target there is no line of sight, so the working viewpoint is moved by 1
    // in y, from 3 to 2. get_view still returns the 3 that was set.
    EXPECT_EQ(env.working_viewpoint().y(), 2);
    env.set_view(position(0, 0, 5), position(0, 0, 0), vector(0, 0, 1), 1, 30);
    // Here the up vector runs along the line of sight and fixes no roll, so the working copy takes
    // the y axis instead.
    EXPECT_EQ(env.working_up().y(), 1);
    EXPECT_EQ(env.working_up().z(), 0);
}

TEST(MeshViewEnvironmentTest, ClippingOffAndFarBelowNear) {
    YF_ENVIRONMENT env;
    env.set_clipping(0, 0);
    EXPECT_EQ(env.clipping_active(), 0);
    env.set_clipping(5, 2);
    double near_distance = 0, far_distance = 0;
    env.get_clipping(near_distance, far_distance);
    // A far distance of 2 in front of a near distance of 5 is not swapped with it but moved beyond
    // it, to 7.
    EXPECT_EQ(far_distance, 5 + 2 * 1.0);
}

TEST(MeshViewEnvironmentTest, SubImageIsOrderedAndClampedButReportedAsAsked) {
    YF_ENVIRONMENT env;
    env.set_sub_image(10, 5, 600, -3);
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    env.get_sub_image(x0, x1, y0, y1);
    EXPECT_EQ(x0, 10);
    EXPECT_EQ(y1, -3);
    // The clamped image is x 5..10 (6 wide) and y 0..511: the window's corner maps to its edge.
    double sx = 0, sy = 0;
    double w = 0, h = 0;
    env.view_plane_window_dimensions(w, h);
    env.view_window_to_screen(-w / 2, -h / 2, sx, sy);
    // Half the width of 6 is scaled by 512 / 768, giving -2, while half the height of 512 is used
    // whole, giving -256.
    EXPECT_NEAR(sx, -3 * (512.0 / 768.0), 1e-9);
    EXPECT_NEAR(sy, -256, 1e-9);
}

TEST(MeshViewEnvironmentTest, BoxTestAndVisibility) {
    YF_ENVIRONMENT env;
    env.boxtest_start();
    env.boxtest_point(position(0, 5, 0));
    env.boxtest_point(position(0, -5, 0));
    // Both points miss the window, but on opposite sides, so a box around them could still cross
    // the view and must not be rejected.
    EXPECT_EQ(env.boxtest_all_out(), 0);
    // Starting again clears the earlier points. The new ones lie at depths 2001 and 3001, both
    // beyond the far distance of 1000, and so are out on the same side.
    env.boxtest_start();
    env.boxtest_point(position(-2000, 0, 0));
    env.boxtest_point(position(-3000, 0.1, 0));
    int x = 0, y = 0, depth = 0;
    env.boxtest_status(x, y, depth);
    EXPECT_EQ(depth, 1);
    EXPECT_EQ(env.boxtest_all_out(), 1);
    vector on_plane;
    // The eye is at x = 1, so a normal along -x faces away from it and gives 0, while +x faces it
    // and gives 1. The origin then projects at depth 1.
    EXPECT_EQ(env.oriented_visibility_test(position(0, 0, 0), vector(-1, 0, 0), on_plane), 0);
    EXPECT_EQ(env.oriented_visibility_test(position(0, 0, 0), vector(1, 0, 0), on_plane), 1);
    EXPECT_NEAR(on_plane.z(), 1, 1e-15);
}

}  // namespace
