// Geometry helpers of the blend builders: direction comparison, tubes about curves and their
// seams, edge neighbourhoods and surface extension.
#include "rondext_models.hxx"
#include "curvix/bs3_curve.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/plane.hxx"
#include "solcore/spline.hxx"
#include "solcore/spline_convert.hxx"

#include <memory>

// The result is a sign: 1 for lines running the same way, -1 for opposed ones and 0 for
// perpendicular ones. The other three lines are shifted by 1 in y, so the parallel ones share no
// point with x and only direction can decide.
TEST(GeometrySupport, CompareDirectionsOfLines) {
    straight x(position(0, 0, 0), unit_vector(1, 0, 0));
    straight along(position(0, 1, 0), unit_vector(1, 0, 0));
    straight against(position(0, 1, 0), unit_vector(-1, 0, 0));
    straight across(position(0, 1, 0), unit_vector(0, 1, 0));
    EXPECT_EQ(compare_curve_directions(&x, 0.0, &along, 0.0), 1);
    EXPECT_EQ(compare_curve_directions(&x, 0.0, &against, 0.0), -1);
    EXPECT_EQ(compare_curve_directions(&x, 0.0, &across, 0.0), 0);
}

TEST(GeometrySupport, LineCircleAndEllipseOffsets) {
    // Output of each call below, telling which surface parameter, if either, follows the curve. It
    // starts at a value that the first call must overwrite.
    off_cur_spine_param which = off_cur_u;
    straight x(position(0, 0, 0), unit_vector(1, 0, 0));
    std::unique_ptr<surface> cylinder(offset_curve_into_surface(&x, 2.0, which));
    ASSERT_NE(cylinder, nullptr);
    EXPECT_EQ(which, off_cur_neither);
    ASSERT_EQ(cylinder->type(), cone_type);
    // The seam direction comes from the y axis: x cross y.
    const auto& c = static_cast<const cone&>(*cylinder);
    EXPECT_NEAR((c.base().major_axis() - vector(0, 0, 2)).len(), 0.0, 1e-12);
    // The tube's axis is the x axis, so the distance from it is the length of the (y, z) part,
    // whatever u and v are.
    position on_cylinder = cylinder->eval_position(par_pos(0.3, 1.0));
    EXPECT_NEAR(std::hypot(on_cylinder.y(), on_cylinder.z()), 2.0, 1e-12);

    ellipse circle(position(0, 0, 0), unit_vector(0, 0, 1), vector(5, 0, 0), 1.0);
    std::unique_ptr<surface> tor(offset_curve_into_surface(&circle, 1.0, which));
    ASSERT_NE(tor, nullptr);
    EXPECT_EQ(which, off_cur_v);
    EXPECT_EQ(tor->type(), torus_type);
    // Its v follows the circle's parameter.
    position on = tor->eval_position(par_pos(0.0, 0.7));
    // The distance equals the tube radius of 1 only if v = 0.7 selects the cross-section centred
    // on the circle's own point at 0.7; a shifted or reversed v would give another distance.
    EXPECT_NEAR((on - circle.eval_position(0.7)).len(), 1.0, 1e-9);

    // A ratio of 0.999 makes the minor half-axis 4.995 instead of 5, which is already enough to
    // rule out a torus and give a spline pipe.
    ellipse oval(position(0, 0, 0), unit_vector(0, 0, 1), vector(5, 0, 0), 0.999);
    std::unique_ptr<surface> pipe(offset_curve_into_surface(&oval, 1.0, which));
    ASSERT_NE(pipe, nullptr);
    EXPECT_EQ(which, off_cur_v);
    EXPECT_EQ(pipe->type(), spline_type);
    for (double v : {-2.0, 0.5, 2.5})
        for (double u : {0.1, 0.4, 0.8}) {
            position p = pipe->eval_position(par_pos(u, v));
            EXPECT_NEAR((p - oval.eval_position(v)).len(), 1.0, 1e-2) << u << " " << v;
        }
}

TEST(GeometrySupport, ZeroCurveStaysAtTheDistanceAndClosesOnAPeriodicCurve) {
    // A helix-like open spline through points of two turns.
    std::vector<position> pts;
    // Steps of 30 degrees: i = 24 gives a = 4 pi, two full turns, at height 2 pi.
    for (int i = 0; i <= 24; ++i) {
        double a = i * M_PI / 6;
        pts.push_back(position(3 * std::cos(a), 3 * std::sin(a), 0.5 * a));
    }
    intcurve helix(bs3_curve_interp(static_cast<int>(pts.size()), pts.data(), nullptr, nullptr));
    interval range = helix.param_range();
    std::unique_ptr<curve> zero(make_pipe_zero_curve(&helix, 0.5, range));
    ASSERT_NE(zero, nullptr);
    for (int i = 0; i <= 40; ++i) {
        // The same t is used on both curves, so the zero curve must share the helix's
        // parametrisation as well as keep its distance. Both range ends are sampled.
        double t = range.start_pt() + range.length() * i / 40;
        EXPECT_NEAR((zero->eval_position(t) - helix.eval_position(t)).len(), 0.5, 5e-3) << t;
    }
    // An ellipse is simply moved along its normal.
    ellipse circle(position(0, 0, 0), unit_vector(0, 0, 1), vector(5, 0, 0), 1.0);
    std::unique_ptr<curve> lifted(make_pipe_zero_curve(&circle, 2.0, circle.param_range()));
    EXPECT_NEAR(lifted->eval_position(1.0).z(), 2.0, 1e-12);
    // A periodic spline: the zero curve closes.
    std::vector<position> ring;
    // The points stop at 330 degrees; the first is not repeated, because the periodic
    // interpolation closes the ring itself.
    for (int i = 0; i < 12; ++i) ring.push_back(position(4 * std::cos(i * M_PI / 6), 3 * std::sin(i * M_PI / 6), 0));
    intcurve loop(bs3_curve_interp_periodic(static_cast<int>(ring.size()), ring.data()));
    ASSERT_TRUE(loop.periodic());
    std::unique_ptr<curve> seam(make_pipe_zero_curve(&loop, 0.5, loop.param_range()));
    ASSERT_NE(seam, nullptr);
    interval r = loop.param_range();
    // Both range ends are the same point of the loop, so the zero curve must return to the same
    // side of it, or the seam would have a gap.
    EXPECT_NEAR((seam->eval_position(r.start_pt()) - seam->eval_position(r.end_pt())).len(), 0.0, 1e-9);
}

TEST(GeometrySupport, ZeroCurveOfAnEmptyOrStillRangeIsNull) {
    std::vector<position> pts = {position(0, 0, 0), position(1, 1, 0), position(2, 0, 0)};
    intcurve c(bs3_curve_interp(3, pts.data(), nullptr, nullptr));
    double mid = c.param_range().mid_pt();
    // An interval of zero length gives null instead of a degenerate curve, so callers have to
    // check the result.
    EXPECT_EQ(make_pipe_zero_curve(&c, 1.0, interval(mid, mid)), nullptr);
    EXPECT_EQ(make_pipe_zero_curve(&c, 1.0, interval()), nullptr);
}

TEST(GeometrySupport, LimitCurveNearEdge) {
    std::vector<position> pts = {position(0, 0, 0), position(5, 1, 0), position(10, 0, 0)};
    intcurve c(bs3_curve_interp(3, pts.data(), nullptr, nullptr));
    // Fixing the parameter range at 0 to 10 makes the limits below exact numbers.
    c.reparam(0.0, 10.0);
    // The curve is trimmed in place to the edge's range plus a margin on both sides: 4 - 1 = 3 and
    // 5 + 1 = 6.
    limit_curve_near_edge(&c, interval(4, 5));
    EXPECT_NEAR(c.param_range().start_pt(), 3.0, 1e-12);
    EXPECT_NEAR(c.param_range().end_pt(), 6.0, 1e-12);
    intcurve short_curve(bs3_curve_interp(3, pts.data(), nullptr, nullptr));
    short_curve.reparam(0.0, 3.0);
    // Here the same margin gives 1 - 1 = 0 and 2 + 1 = 3, exactly the whole curve, so nothing is
    // cut off.
    limit_curve_near_edge(&short_curve, interval(1, 2));
    EXPECT_NEAR(short_curve.param_range().start_pt(), 0.0, 1e-12);
    EXPECT_NEAR(short_curve.param_range().end_pt(), 3.0, 1e-12);
}

TEST(GeometrySupport, ExtendSurfaceToBox) {
    plane flat(position(0, 0, 0), unit_vector(0, 0, 1));
    // A plane is unbounded and already covers the box, so the call reports 0, nothing extended.
    EXPECT_EQ(extend_surface_to_box(flat, par_pos(0, 0), box(position(-5, -5, -5), position(5, 5, 5))), 0);
    spline sheet(bs3_surface_make_exact(flat, par_box(interval(0, 1), interval(0, 1))));
    EXPECT_EQ(extend_surface_to_box(sheet, par_pos(0.5, 0.5), box(position(-2, -2, -1), position(3, 3, 1))), 1);
    interval u = sheet.param_range_u();
    // These bounds are looser than the box's -2 and 3: they ask for growth of more than 1 beyond
    // both ends of the original 0 to 1, not for an exact fit.
    EXPECT_LT(u.start_pt(), -1.0);
    EXPECT_GT(u.end_pt(), 2.0);
}
