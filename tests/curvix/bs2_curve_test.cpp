// Parameter-plane B-spline curves: lines, interpolation, closure flags and conversion from
// model-space curves.
#include <gtest/gtest.h>

#include "spline_fixtures.hxx"

namespace {

TEST(Bs2Curve, LineReparamAndPeriodicFlag) {
    bs2_curve line = bs2_curve_make_line(par_pos(1, 0), par_pos(1, 6.28));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(bs2_curve_range(line), interval(0, 1));
    // Stretching the range from [0, 1] to the line's own length makes the parameter equal to v.
    // The evaluation at 3.14 must then give v = 3.14 and a rate of 6.28 / 6.28 = 1.
    bs2_curve_reparam(line, 0.0, 6.28);
    EXPECT_EQ(bs2_curve_range(line), interval(0, 6.28));
    par_pos p;
    par_vec d;
    bs2_curve_eval(3.14, line, p, &d);
    EXPECT_NEAR(p.u, 1.0, 1e-15);
    EXPECT_NEAR(p.v, 3.14, 1e-14);
    EXPECT_NEAR(d.dv, 1.0, 1e-14);
    // A line across the period of a periodic surface is periodic although its ends differ.
    bs2_curve_set_periodic(line);
    EXPECT_TRUE(bs2_curve_periodic(line));
    // The ends lie 6.28 apart in v, so once the flag is taken off nothing keeps the curve closed.
    bs2_curve_set_open(line);
    EXPECT_FALSE(bs2_curve_closed(line));
    bs2_curve copy = bs2_curve_copy(line);
    EXPECT_TRUE(bs2_curve_same(copy, line));
    // The shift moves u from 1 to 7.28. If the copy shared its control points with the line, both
    // would move and still compare equal below.
    bs2_curve_shift(copy, par_vec(6.28, 0));
    EXPECT_NEAR(bs2_curve_position(1.0, copy).u, 7.28, 1e-14);
    EXPECT_FALSE(bs2_curve_same(copy, line, 1e-9));
    bs2_curve_delete(line);
    bs2_curve_delete(copy);
}

TEST(Bs2Curve, InterpolationAndSplitJoinRoundTrip) {
    par_pos pts[5] = {{0, 0}, {1, 0.5}, {2, 0.2}, {3, 1}, {4, 0}};
    par_vec start(1, 1), end(1, -1);
    bs2_curve c = bs2_curve_interp(5, pts, &start, &end);
    ASSERT_NE(c, nullptr);
    // The interpolation picks its own parameters, so each point is first inverted to its parameter
    // and then evaluated there.
    for (const par_pos& p : pts) {
        par_pos q = bs2_curve_position(bs2_curve_invert(p, c), c);
        EXPECT_LT((q - p).len(), 1e-10);
    }
    interval r = bs2_curve_range(c);
    // The start vector (1, 1) sets a direction only: the derivative is its unit vector, 1 /
    // sqrt(2) = sqrt(0.5) in each coordinate.
    par_vec d0 = bs2_curve_deriv(r.start_pt(), c);
    EXPECT_NEAR(d0.du, std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(d0.dv, std::sqrt(0.5), 1e-12);
    // The split shortens its argument in place, so it works on a copy and c stays whole as the
    // reference.
    bs2_curve low = bs2_curve_copy(c);
    bs2_curve high = bs2_curve_split(low, r.interpolate(0.4));
    ASSERT_NE(high, nullptr);
    bs2_curve joined = bs2_curve_join(low, high);
    ASSERT_NE(joined, nullptr);
    for (int i = 0; i <= 20; ++i) {
        double t = r.interpolate(i / 20.0);
        EXPECT_LT((bs2_curve_position(t, joined) - bs2_curve_position(t, c)).len(), 1e-12);
    }
    for (bs2_curve x : {c, low, high, joined}) delete x;
}

TEST(Bs2Curve, ModelCurveDropsIntoThePlaneAndRoundTripsThroughArrays) {
    bs3_curve circle = rational_circle(1.0);
    bs3_curve lifted = bs3_curve_copy(circle);
    // The lift to z = 5 shows that the conversion drops the third coordinate: parameter 1.0, a
    // quarter turn, must still land on (0, 1).
    bs3_curve_trans(lifted, translate_transf(vector(0, 0, 5)));
    bs2_curve flat = bs3_curve_to_bs2_curve(lifted);
    ASSERT_NE(flat, nullptr);
    par_pos p = bs2_curve_position(1.0, flat);
    EXPECT_NEAR(p.u, 0.0, 1e-14);
    EXPECT_NEAR(p.v, 1.0, 1e-14);
    int dim, deg, rat, n, nk;
    position* cps;
    double *w, *k;
    // The three arrays are allocated for the caller, who frees them with delete[]. The control
    // points come as positions although dim is 2.
    bs2_curve_to_array(flat, dim, deg, rat, n, cps, w, nk, k);
    EXPECT_EQ(dim, 2);
    bs2_curve again = bs2_curve_from_ctrlpts(deg, rat, 0, 0, n, cps, w, 0, nk, k, 0);
    ASSERT_NE(again, nullptr);
    EXPECT_LT((bs2_curve_position(2.5, again) - bs2_curve_position(2.5, flat)).len(), 1e-14);
    delete[] cps;
    delete[] w;
    delete[] k;
    bs3_curve_delete(circle);
    bs3_curve_delete(lifted);
    bs2_curve_delete(flat);
    bs2_curve_delete(again);
}

}  // namespace

namespace {

TEST(Bs2Curve, RadiusIsZeroOnlyWhenEveryFirstCoordinateIs) {
    bs2_curve flat = bs2_curve_make_line(par_pos(0, 0), par_pos(0, 5));
    EXPECT_TRUE(bs2_radius_is_zero(flat, 1e-6));
    // The second coordinate carries no radius.
    bs2_curve_shift(flat, par_vec(0, 3));
    EXPECT_TRUE(bs2_radius_is_zero(flat, 1e-6));
    // A shift of 2e-6 in the first coordinate lies between the two tolerances, so the same curve
    // fails at 1e-6 and passes at 1e-5.
    bs2_curve_shift(flat, par_vec(2e-6, 0));
    EXPECT_FALSE(bs2_radius_is_zero(flat, 1e-6));
    EXPECT_TRUE(bs2_radius_is_zero(flat, 1e-5));
    // This line starts at a first coordinate of 0 but ends at 1, so one zero end is not enough.
    bs2_curve bump = bs2_curve_make_line(par_pos(0, 0), par_pos(1, 1));
    EXPECT_FALSE(bs2_radius_is_zero(bump, 1e-6));
    // No curve at all counts as zero radius, even with a tolerance of 0.
    EXPECT_TRUE(bs2_radius_is_zero(nullptr, 0.0));
    bs2_curve_delete(flat);
    bs2_curve_delete(bump);
}

}  // namespace
