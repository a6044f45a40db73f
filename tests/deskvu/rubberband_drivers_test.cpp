// The framework's rubber-band drivers: their names, figures, visibility and the images they
// leave behind.
#include "deskvu_fixture.hxx"

#include "deskvu/rubberband_drivers.hxx"

namespace {

// Keeps the point counts of the polylines a view draws.
class counting_driver : public driver_context {
  public:
    // Only the number of points is kept, one entry per call in drawing order, so a test can
    // compare a whole figure with a list such as 5, 5, 2, 2.
    int draw_polyline_2d(int count, const float*, int) override {
        counts.push_back(count);
        return 0;
    }
    std::vector<int> counts;
};

// A view looking from `eye` at the origin, 100 pixels across, with a counting driver.
struct test_view {
    // With the default width of 20 over 100 pixels, one pixel is 0.2 model units and pixel (50,
    // 50) shows the origin. The mouse positions in the tests are chosen by this scale.
    explicit test_view(const position& eye, const unit_vector& up = unit_vector(0, 0, 1), double width = 20.0) {
        view.set_driver_context(&driver);
        view.set_viewport(0, 0, 100, 100);
        vorn_camera camera;
        camera.camera_position = eye;
        camera.target = position(0, 0, 0);
        camera.up = up;
        camera.width = camera.height = width;
        view.set_camera(camera);
    }
    ~test_view() { view.set_driver(nullptr); }
    view3d view;
    // Declared after the view, so it is destroyed before it; the destructor's body runs while both
    // still exist.
    counting_driver driver;
};

TEST(RubberbandDrivers, EachAnswersOnlyItsOwnName) {
    const char* names[] = {"Sweep_Rubberband_Driver", "Block_Rubberband_Driver", "Cylinder_Rubberband_Driver",
                           "Sphere_Rubberband_Driver", "Spline_Rubberband_Driver"};
    // Two points are enough for the profile and the path, since only the names are tested here.
    position square[2] = {position(0, 0, 0), position(1, 0, 0)};
    rubberband_sweep sweep(2, square, 2, square, position(0, 0, 0), unit_vector(0, 0, 1));
    rubberband_block block(position(0, 0, 0), position(1, 1, 0), unit_vector(1, 0, 0), unit_vector(0, 1, 0));
    rubberband_cylinder cylinder(position(0, 0, 0), position(1, 0, 0), unit_vector(0, 0, 1));
    rubberband_sphere sphere(position(0, 0, 0));
    rubberband_spline spline;
    const rubberband_driver* drivers[] = {&sweep, &block, &cylinder, &sphere, &spline};
    // All 25 pairs are tried. Driver d must answer to name d alone, so the two arrays have to keep
    // the same order.
    for (int d = 0; d < 5; ++d)
        for (int n = 0; n < 5; ++n) EXPECT_EQ(drivers[d]->is_a(names[n]), d == n) << d << " " << names[n];
    // A name one letter short must fail, which rules out a prefix comparison, and a null name is
    // answered with false.
    EXPECT_FALSE(block.is_a("Block_Rubberband_Drive"));
    EXPECT_FALSE(block.is_a(nullptr));
}

TEST(RubberbandDrivers, ABlockSweepsItsRectangleWithFourSides) {
    // The second corner lies 5 above the first, but the base stays flat: the height is dropped and
    // the origin becomes (2, 3, 0).
    rubberband_block block(position(0, 0, 0), position(2, 3, 5), unit_vector(1, 0, 0), unit_vector(0, 1, 0));
    // Four corners and the first one again, so that a single polyline closes the rectangle.
    EXPECT_EQ(block.base_count(), 5);
    EXPECT_EQ(block.side_step(), 1);
    EXPECT_NEAR((block.origin() - position(2, 3, 0)).len(), 0.0, 1e-12); // on the first corner's plane
    EXPECT_NEAR((block.base_point(1) - position(2, 0, 0)).len(), 0.0, 1e-6);
    EXPECT_NEAR((block.base_point(3) - position(0, 3, 0)).len(), 0.0, 1e-6);
    EXPECT_NEAR((block.base_point(4) - block.base_point(0)).len(), 0.0, 1e-12);
    test_view side(position(0, -40, 0)); // looking along +y: heights show
    // Pixel y grows downwards, so y = 30 is 20 pixels above the centre and sweeps the base up by
    // 20 * 0.2 = 4.
    block.start(pick_event(50, 30, 1, &side.view));
    // The base, the copy and the side lines k = 0, 1, 2, 3.
    EXPECT_EQ(side.driver.counts, (std::vector<int>{5, 5, 2, 2, 2, 2}));
    EXPECT_TRUE(block.is_visible());
    EXPECT_NEAR(block.display_point(0).z(), 20 * 0.2, 1e-5); // 20 pixels above the centre
    // The view is declared after the block and is destroyed first, so the drag has to end while
    // the view still exists.
    block.stop();
}

TEST(RubberbandDrivers, ACylinderHasTwentyFivePointsAndFourSides) {
    // The radius is measured across the axis: from (2, 0, 7) it is 2, and the 7 along the axis
    // does not count.
    rubberband_cylinder cylinder(position(0, 0, 0), position(2, 0, 7), unit_vector(0, 0, 1));
    EXPECT_EQ(cylinder.base_count(), 25);
    EXPECT_EQ(cylinder.side_step(), 6);
    // 25 points span 24 equal steps of 15 degrees, the last one falling on the first. With a side
    // step of 6, the side lines start a quarter turn apart.
    double theta = 2 * M_PI / 24;
    EXPECT_NEAR((cylinder.base_point(1) - position(2 * std::cos(theta), 2 * std::sin(theta), 0)).len(), 0.0, 1e-6);
    // Compared exactly, not within a tolerance: a sine computed at a full turn is not quite zero,
    // and the outline would then not close to the last bit.
    EXPECT_EQ(cylinder.base_point(24).x(), cylinder.base_point(0).x());
    EXPECT_EQ(cylinder.base_point(24).y(), cylinder.base_point(0).y());
    test_view side(position(0, -40, 0));
    cylinder.start(pick_event(50, 30, 1, &side.view));
    EXPECT_EQ(side.driver.counts, (std::vector<int>{25, 25, 2, 2, 2, 2})); // k = 0, 6, 12, 18
    cylinder.stop();
}

TEST(RubberbandDrivers, ASweepToItsOriginOrAlongTheViewShowsOnlyTheBase) {
    rubberband_block block(position(0, 0, 0), position(2, 3, 0), unit_vector(1, 0, 0), unit_vector(0, 1, 0));
    test_view side(position(0, -40, 0));
    // A sweep of length zero has neither a copy nor side lines worth drawing, so only the five
    // points of the base reach the driver.
    block.start(pick_event(50, 50, 1, &side.view)); // the mouse at the origin's height
    EXPECT_FALSE(block.is_visible());
    EXPECT_EQ(side.driver.counts, (std::vector<int>{5}));
    block.stop();
    // The up vector is y here because z is now the viewing direction, and the two must not be
    // parallel.
    test_view top(position(0, 0, 40), unit_vector(0, 1, 0)); // looking along the sweep
    top.driver.counts.clear();
    // The mouse is well away from the origin, yet it gives no height: the line of sight runs
    // parallel to the sweep.
    block.start(pick_event(70, 20, 1, &top.view));
    EXPECT_FALSE(block.is_visible());
    EXPECT_EQ(top.driver.counts, (std::vector<int>{5}));
    block.stop();
}

TEST(RubberbandDrivers, StartUpdateAndStopLeaveTheImageAsItWas) {
    CWnd window;
    // The client area, the viewport and the bitmap are all 100 by 100, so a mouse position and a
    // drawn pixel use the same coordinates.
    window.client_rect = CRect(0, 0, 100, 100);
    view_3d_CDC view(&window);
    view.set_viewport(0, 0, 100, 100);
    vorn_camera camera;
    camera.camera_position = position(3, -40, 8);
    camera.target = position(0, 0, 0);
    camera.up = unit_vector(0, 0, 1);
    camera.width = camera.height = 20;
    view.set_camera(camera);
    view.SetPixelsPerUnit(1, 1);
    CDC paint(100, 100);
    // The plain fill makes each pixel of another colour a trace of the rubber band.
    paint.FillSolidRect(CRect(0, 0, 100, 100), RGB(20, 40, 60));
    view.SetDC(&paint);
    rubberband_block block(position(-2, -2, 0), position(4, 5, 0), unit_vector(1, 0, 0), unit_vector(0, 1, 0));
    block.start(pick_event(50, 30, 1, &view));
    // Without this check the test would also pass if nothing were ever drawn.
    EXPECT_GT(paint.count_pixels_not(RGB(20, 40, 60)), 50);
    // The height goes up and then partly down again. Each update has to take away the figure
    // before it, or its lines would remain in the final count.
    block.update(pick_event(52, 10, 1, &view));
    block.update(pick_event(52, 20, 1, &view));
    block.stop();
    EXPECT_EQ(paint.count_pixels_not(RGB(20, 40, 60)), 0);
    rubberband_sphere sphere(position(1, 1, 1));
    sphere.start(pick_event(60, 60, 1, &view));
    sphere.update(pick_event(80, 70, 1, &view));
    sphere.stop();
    EXPECT_EQ(paint.count_pixels_not(RGB(20, 40, 60)), 0);
    // The view outlives the bitmap, which was declared later, so it must let go of it before the
    // test ends.
    view.ClearDC();
}

TEST(RubberbandDrivers, ASphereInPerspectiveShowsItsOutlineFromTheEye) {
    test_view eye(position(0, 0, 10), unit_vector(0, 1, 0));
    eye.view.set_perspective(true);
    rubberband_sphere sphere(position(0, 0, 0));
    EXPECT_EQ(sphere.point(5).x(), 0.0); // all at the centre before the first event
    // Pixel 80 is 30 from the centre, and 30 * 0.2 = 6 gives the radius.
    sphere.start(pick_event(80, 50, 1, &eye.view)); // the mouse 6 from the centre
    EXPECT_DOUBLE_EQ(sphere.viewpoint_distance(), 10.0);
    // r' = 8 * 6 / 10 = 4.8, seen 3.6 towards the eye.
    EXPECT_NEAR((sphere.point(0) - position(4.8, 0, 3.6)).len(), 0.0, 1e-5);
    // The 24 points span 23 steps, so point 23 closes the circle on point 0.
    double theta = 2 * M_PI / 23;
    EXPECT_NEAR((sphere.point(1) - position(4.8 * std::cos(theta), 4.8 * std::sin(theta), 3.6)).len(), 0.0, 1e-5);
    EXPECT_EQ(eye.driver.counts, (std::vector<int>{24}));
    // Pixel 110 gives 60 * 0.2 = 12. With the eye 10 from the centre it is inside the sphere and
    // no tangent outline exists (100 - 144 is negative), so the full circle of radius 12 in the
    // centre's plane is shown.
    sphere.update(pick_event(110, 50, 1, &eye.view)); // 12 from the centre: beyond the eye's distance
    EXPECT_NEAR((sphere.point(0) - position(12, 0, 0)).len(), 0.0, 1e-4);
    sphere.stop();
}

TEST(RubberbandDrivers, SplineDisplayCounts) {
    test_view top(position(0, 0, 40), unit_vector(0, 1, 0));
    struct spline_case {
        int positions;
        bool direction;
        int display;
    };
    // One position and the mouse make a plain line of 2 points. More positions give more display
    // points, while a start direction leaves the count for two positions at 16.
    const spline_case cases[] = {{1, false, 2}, {30, false, 128}, {2, true, 16}, {2, false, 16}, {3, false, 18}};
    for (const spline_case& c : cases) {
        rubberband_spline spline;
        // Neighbouring positions differ and do not all lie on one line: x advances by 0.3 while y
        // runs through 0, 0.2 and 0.4. The first is the origin, which the curve must start from.
        for (int i = 0; i < c.positions; ++i) spline.add_position(position(i * 0.3, (i % 3) * 0.2, 0));
        unit_vector x(1, 0, 0);
        if (c.direction) spline.set_start_direction(&x);
        spline.start(pick_event(90, 20, 1, &top.view));
        EXPECT_EQ(spline.display_count(), c.display) << c.positions;
        EXPECT_NEAR((spline.display_point(0) - position(0, 0, 0)).len(), 0.0, 1e-6);
        spline.stop();
    }
    rubberband_spline spline;
    // Starting before there is a position is allowed. The first position added later shows up at
    // the next update, as a line to the mouse.
    spline.start(pick_event(90, 20, 1, &top.view)); // no position: nothing to draw
    EXPECT_EQ(spline.display_count(), 0);
    spline.add_position(position(0, 0, 0));
    spline.update(pick_event(90, 20, 1, &top.view));
    EXPECT_EQ(spline.display_count(), 2);
    // Resetting drops the positions and the view together, so the driver can be used afresh.
    spline.reset();
    EXPECT_EQ(spline.count(), 0);
    EXPECT_EQ(spline.view(), nullptr);
}

} // namespace
