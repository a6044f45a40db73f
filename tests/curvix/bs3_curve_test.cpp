// Model-space B-spline curves: construction conventions, interpolation, conics,
// derivatives, splitting and joining, reparameterisation and point inversion.
#include <gtest/gtest.h>

#include "spline_fixtures.hxx"
#include "bs_algorithms.hxx"

namespace {

// Largest distance between two curves sampled at the same parameters of their ranges.
double sampled_gap(bs3_curve a, bs3_curve b, int samples = 200) {
    // Each curve is sampled over its own range at equal fractions, so a curve and its
    // reparameterised copy compare as equal. Curves of one shape whose parameters run at different
    // rates would show a gap.
    interval ra = bs3_curve_range(a), rb = bs3_curve_range(b);
    double worst = 0.0;
    for (int i = 0; i <= samples; ++i) {
        double s = double(i) / samples;
        worst = std::max(worst, (bs3_curve_position(ra.interpolate(s), a) -
                                 bs3_curve_position(rb.interpolate(s), b)).len());
    }
    return worst;
}

TEST(Bs3CurveConstruction, AcceptsBothKnotCountsForTheSameCurve) {
    position pts[4] = {{0, 0, 0}, {1, 2, 0}, {3, 2, 1}, {4, 0, 0}};
    // For 4 points of degree 3 this is 4 + 3 - 1 = 6 knots. The full form has 4 + 3 + 1 = 8, one
    // more repeat of the first and of the last knot.
    double reduced[6] = {0, 0, 0, 1, 1, 1};  // count + degree - 1 knots
    double full[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    bs3_curve a = bs3_curve_from_ctrlpts(3, 0, 0, 0, 4, pts, nullptr, 0, 6, reduced, 0);
    bs3_curve b = bs3_curve_from_ctrlpts(3, 0, 0, 0, 4, pts, nullptr, 0, 8, full, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(bs3_curve_same(a, b));
    // A Bezier cubic: the midpoint is (P0 + 3 P1 + 3 P2 + P3) / 8.
    position mid = bs3_curve_position(0.5, a);
    // For x this is 16 / 8 = 2 and for y 12 / 8 = 1.5.
    EXPECT_NEAR(mid.x(), (0 + 3 + 9 + 4) / 8.0, 1e-14);
    EXPECT_NEAR(mid.y(), (0 + 6 + 6 + 0) / 8.0, 1e-14);
    EXPECT_NEAR(mid.z(), 3.0 / 8.0, 1e-14);
    bs3_curve_delete(a);
    bs3_curve_delete(b);
    // The delete function takes the pointer by reference and clears it, so a deleted curve can be
    // told from a live one.
    EXPECT_EQ(a, nullptr);
}

TEST(Bs3CurveConstruction, RejectsBadInputWithItsReason) {
    position pts[4] = {{0, 0, 0}, {1, 2, 0}, {3, 2, 1}, {4, 0, 0}};
    double knots[6] = {0, 0, 0, 1, 1, 1};
    double decreasing[6] = {0, 0, 1, 0.5, 1, 1};
    double weights[4] = {1, -1, 1, 1};
    struct bad_case {
        int degree, count, knot_count;
        const double* knots;
        const double* weights;
        bs_error_code expected;
    } cases[] = {
        {0, 4, 6, knots, nullptr, bs_bad_degree},
        {3, 4, 5, knots, nullptr, bs_bad_counts},
        {3, 3, 6, knots, nullptr, bs_bad_counts},
        {3, 4, 6, decreasing, nullptr, bs_bad_knots},
        {3, 4, 6, knots, weights, bs_bad_weights},
    };
    // The rows depart from one valid cubic of 4 points and 6 knots. Three points of degree 3 need
    // 5 or 7 knots, so 6 is refused. The first row also has a knot count that does not fit degree
    // 0 (3 or 5 for 4 points), so it also fixes the order of the checks: degree before counts.
    for (const auto& c : cases) {
        bs3_curve bs = bs3_curve_from_ctrlpts(c.degree, c.weights != nullptr, 0, 0, c.count, pts, c.weights, 0,
                                              c.knot_count, c.knots, 0);
        EXPECT_EQ(bs, nullptr);
        // The reason is kept apart from the null result, so it is read straight after the failing
        // call, before another spline call can replace it.
        EXPECT_EQ(bs_last_error(), c.expected) << bs_error_message(c.expected);
    }
}

TEST(Bs3CurveConstruction, ClampsAnUnclampedKnotVectorWithoutChangingTheShape) {
    // A uniform cubic on knots 0..7 (unclamped) is the same curve over [3, 4] as its clamped form.
    position pts[4] = {{0, 0, 0}, {1, 3, 0}, {2, -1, 1}, {4, 0, 2}};
    double knots[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    bs3_curve bs = bs3_curve_from_ctrlpts(3, 0, 0, 0, 4, pts, nullptr, 0, 8, knots, 0);
    ASSERT_NE(bs, nullptr);
    // With degree 3 and 4 points the curve is defined from knots[3] to knots[4], which is [3, 4].
    // The other knots only shape the basis.
    EXPECT_EQ(bs3_curve_range(bs), interval(3, 4));
    // Uniform cubic B-spline at the span start: (P0 + 4 P1 + P2) / 6.
    position start = bs3_curve_position(3.0, bs);
    EXPECT_NEAR(start.x(), (0 + 4 + 2) / 6.0, 1e-13);
    EXPECT_NEAR(start.y(), (0 + 12 - 1) / 6.0, 1e-13);
    // The start must be the clamped curve's first point, (1, 11/6, 1/6), and not the first control
    // point passed in, which is (0, 0, 0).
    EXPECT_NEAR((bs3_curve_start(bs) - start).len(), 0.0, 1e-13);
    bs3_curve_delete(bs);
}

TEST(Bs3CurveConstruction, ToArrayRoundTripsThroughFromCtrlpts) {
    bs3_curve circle = rational_circle(2.0);
    int dim, deg, rat, n, nk;
    position* cps;
    double *w, *k;
    bs3_curve_to_array(circle, dim, deg, rat, n, cps, w, nk, k);
    EXPECT_EQ(dim, 3);
    EXPECT_EQ(rat, 1);
    // The knots come back in the shorter form, count + degree - 1, which the constructor accepts
    // as it stands.
    EXPECT_EQ(nk, n + deg - 1);
    // The arrays say nothing about closure, so the caller has to state it again: the two 1
    // arguments after rat make the rebuilt curve periodic, where the open curves in these tests
    // pass 0.
    bs3_curve again = bs3_curve_from_ctrlpts(deg, rat, 1, 1, n, cps, w, 0, nk, k, 0);
    EXPECT_TRUE(bs3_curve_same(circle, again));
    EXPECT_TRUE(bs3_curve_periodic(again));
    // The arrays belong to the caller and the constructor keeps its own data, so they can go
    // before the rebuilt curve does.
    delete[] cps;
    delete[] w;
    delete[] k;
    bs3_curve_delete(circle);
    bs3_curve_delete(again);
}

TEST(Bs3CurveInterp, PassesThroughPointsWithTheGivenEndDirections) {
    position pts[6] = {{0, 0, 0}, {1, 2, 0}, {3, 3, 1}, {5, 2, 1}, {6, 0, 0}, {8, -1, -1}};
    unit_vector sd(1, 0, 0), ed(0, -1, 0);
    struct end_case {
        const unit_vector* start;
        const unit_vector* end;
    } cases[] = {{nullptr, nullptr}, {&sd, nullptr}, {nullptr, &ed}, {&sd, &ed}};
    // A null direction leaves that end free, so the four cases cover no end, either end and both
    // ends fixed. The points must be met in each of them.
    for (const auto& c : cases) {
        bs3_curve bs = bs3_curve_interp(6, pts, c.start, c.end);
        ASSERT_NE(bs, nullptr);
        EXPECT_EQ(bs3_curve_degree(bs), 3);
        for (const position& p : pts) {
            double t = bs3_curve_invert(p, bs);
            EXPECT_LT((bs3_curve_position(t, bs) - p).len(), 1e-10);
        }
        interval r = bs3_curve_range(bs);
        if (c.start) {
            // The whole derivative is compared, not just its direction: at a fixed end the curve
            // has unit speed.
            EXPECT_LT((bs3_curve_deriv(r.start_pt(), bs) - sd).len(), 1e-12);
        }
        if (c.end) {
            EXPECT_LT((bs3_curve_deriv(r.end_pt(), bs) - ed).len(), 1e-12);
        }
        bs3_curve_delete(bs);
    }
}

TEST(Bs3CurveInterp, ManyPointsStayExactAndKnotsFollowParameters) {
    std::vector<position> pts;
    std::vector<double> params;
    for (int i = 0; i < 1000; ++i) {
        double t = i * 0.01;
        pts.emplace_back(std::cos(t), std::sin(t), 0.1 * t);
        params.push_back(t);
    }
    // These are the helix's derivatives (-sin t, cos t, 0.1) at the first parameter, 0, and the
    // last, 999 * 0.01 = 9.99. They must match the given parameters in length as well as
    // direction, and are not unit vectors.
    vector d0(0, 1, 0.1), d1(-std::sin(9.99), std::cos(9.99), 0.1);
    bs3_curve bs = bs3_curve_interp_knots(1000, pts.data(), params.data(), &d0, &d1);
    ASSERT_NE(bs, nullptr);
    double worst = 0.0;
    // Here the parameters are the caller's own, so each point is looked up directly at params[i]
    // without inversion.
    for (int i = 0; i < 1000; i += 7) worst = std::max(worst, (bs3_curve_position(params[i], bs) - pts[i]).len());
    EXPECT_LT(worst, 1e-9);
    // Between the nodes the helix is reproduced to cubic accuracy.
    double t = 5.005;
    // The parameter 5.005 is midway between the nodes 5.00 and 5.01, as far from an interpolated
    // point as it can be.
    EXPECT_LT((bs3_curve_position(t, bs) - position(std::cos(t), std::sin(t), 0.1 * t)).len(), 1e-8);
    bs3_curve_delete(bs);
}

TEST(Bs3CurveInterp, RefusesTooFewAndCoincidentPoints) {
    position one[1] = {{0, 0, 0}};
    position dup[3] = {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}};
    EXPECT_EQ(bs3_curve_interp(1, one, nullptr, nullptr), nullptr);
    EXPECT_EQ(bs_last_error(), bs_too_few_points);
    // The first two points are equal and adjacent. The whole set is refused rather than the
    // duplicate dropped.
    EXPECT_EQ(bs3_curve_interp(3, dup, nullptr, nullptr), nullptr);
    EXPECT_EQ(bs_last_error(), bs_coincident_points);
}

TEST(Bs3CurveInterp, PeriodicCurveIsSmoothAcrossTheSeam) {
    std::vector<position> pts;
    for (int i = 0; i < 12; ++i) {
        // The angles stop at 11/12 of a turn: the first point is not repeated at the end, and the
        // periodic interpolation closes the curve itself.
        double a = 2 * pi_value * i / 12;
        pts.emplace_back(3 * std::cos(a), 2 * std::sin(a), std::sin(2 * a));
    }
    bs3_curve bs = bs3_curve_interp_periodic(12, pts.data());
    ASSERT_NE(bs, nullptr);
    EXPECT_TRUE(bs3_curve_periodic(bs));
    interval r = bs3_curve_range(bs);
    position p0, p1;
    vector a1, a2, b1, b2;
    bs3_curve_eval(r.start_pt(), bs, p0, a1, a2);
    bs3_curve_eval(r.end_pt(), bs, p1, b1, b2);
    // Position, first and second derivative must agree where the end meets the start. The
    // tolerance widens with the order, from 1e-12 to 1e-8, as rounding grows with each derivative.
    EXPECT_LT((p0 - p1).len(), 1e-12);
    EXPECT_LT((a1 - b1).len(), 1e-9);
    EXPECT_LT((a2 - b2).len(), 1e-8);
    for (const position& p : pts) EXPECT_LT((bs3_curve_position(bs3_curve_invert(p, bs), bs) - p).len(), 1e-9);
    // Periodic evaluation wraps the parameter.
    EXPECT_LT((bs3_curve_position(r.start_pt() + 0.3 + r.length(), bs) -
               bs3_curve_position(r.start_pt() + 0.3, bs)).len(), 1e-12);
    bs3_curve_delete(bs);
}

TEST(Bs3CurveConic, RhoHalfIsAParabolaAndOthersDivideTheShoulderLine) {
    position a(0, 0, 0), s(1, 2, 0), b(2, 0, 0);
    for (double rho : {0.2, 0.5, 0.70710678, 0.9}) {
        bs3_curve bs = bs3_curve_make_rho_conic(a, s, b, rho);
        ASSERT_NE(bs, nullptr);
        // The shoulder point has the weight rho / (1 - rho) when the ends have weight 1. At rho =
        // 0.5 that is 1, so the curve is a plain polynomial; other values need a rational curve.
        EXPECT_EQ(bs3_curve_rational(bs), rho == 0.5 ? 0 : 1);
        position mid = bs3_curve_position(0.5, bs);
        position chord_mid(1, 0, 0);
        // The shoulder is 2 above the chord's midpoint, so rho = 0.2 puts the curve's middle 0.4
        // above it, and 0.4 / 2 gives rho back.
        EXPECT_NEAR((mid - chord_mid).len() / (s - chord_mid).len(), rho, 1e-12);
        // Tangent at the ends points at the shoulder.
        EXPECT_TRUE(are_parallel(bs3_curve_deriv(0.0, bs), s - a, 1e-12));
        EXPECT_TRUE(are_parallel(bs3_curve_deriv(1.0, bs), b - s, 1e-12));
        bs3_curve_delete(bs);
    }
    // The parabola y = 4x - 2x^2 meets every sample exactly.
    bs3_curve parabola = bs3_curve_make_rho_conic(a, s, b, 0.5);
    for (int i = 0; i <= 10; ++i) {
        // With these points x = 2t and y = 4t(1 - t), which is 2x - x^2: at t = 0.5 both sides are
        // 1.
        position p = bs3_curve_position(i / 10.0, parabola);
        EXPECT_NEAR(p.y(), 2 * p.x() - p.x() * p.x(), 1e-13);
    }
    bs3_curve_delete(parabola);
    // As rho nears 1 the shoulder weight rho / (1 - rho) grows without bound, so 1 itself is
    // refused as an argument.
    EXPECT_EQ(bs3_curve_make_rho_conic(a, s, b, 1.0), nullptr);
    EXPECT_EQ(bs_last_error(), bs_bad_argument);
}

TEST(Bs3CurveEval, DerivativesMatchFiniteDifferences) {
    bs3_curve curves[3] = {wavy_cubic(), rational_circle(1.5), bs3_curve_make_rho_conic({0, 0, 0}, {1, 1, 1}, {2, 0, 0}, 0.8)};
    for (bs3_curve bs : curves) {
        interval r = bs3_curve_range(bs);
        for (int i = 1; i < 20; ++i) {
            // The 0.013 moves the samples off round fractions such as 0.25 and 0.5. The last one,
            // 0.95 + 0.013 = 0.963, still leaves room for the step h inside the range.
            double t = r.interpolate(i / 20.0 + 0.013), h = 1e-5;
            position p, pm, pp;
            vector d1, d2, m1, m2, q1, q2;
            bs3_curve_eval(t, bs, p, d1, d2);
            bs3_curve_eval(t - h, bs, pm, m1, m2);
            bs3_curve_eval(t + h, bs, pp, q1, q2);
            EXPECT_LT(((pp - pm) / (2 * h) - d1).len(), 1e-7 * std::max(1.0, d1.len()));
            // The second derivative is checked against differences of the first, not of positions,
            // which would lose far more digits to a division by h squared. The tolerance is
            // relative for derivatives longer than 1 and absolute for shorter ones.
            EXPECT_LT(((q1 - m1) / (2 * h) - d2).len(), 1e-6 * std::max(1.0, d2.len()));
        }
        bs3_curve_delete(bs);
    }
}

TEST(Bs3CurveEval, CircleHasRadiusAndCurvatureOfACircle) {
    bs3_curve c = rational_circle(2.5);
    for (int i = 0; i < 40; ++i) {
        // The circle's range is [0, 4], a quarter turn to each unit. The loop stops at 3.9 because
        // 4.0 is the start point again.
        double t = 4.0 * i / 40;
        position p = bs3_curve_position(t, c);
        EXPECT_NEAR((p - position(0, 0, 0)).len(), 2.5, 1e-13);
        vector k = bs3_curve_curvature(t, c);
        // The curvature does not depend on how fast the parameter runs: it is 1 / 2.5 = 0.4 all
        // round, although the rational circle's speed varies. The vector points to the centre,
        // hence the antiparallel check.
        EXPECT_NEAR(k.len(), 1 / 2.5, 1e-10);
        EXPECT_TRUE(antiparallel(k, p - position(0, 0, 0), 1e-8));
    }
    bs3_curve_delete(c);
}

TEST(Bs3CurveSplitJoin, SplitThenJoinGivesTheOriginal) {
    bs3_curve originals[2] = {wavy_cubic(), rational_circle(1.0)};
    for (bs3_curve original : originals) {
        interval r = bs3_curve_range(original);
        for (double f : {0.1, 0.37, 0.5, 0.93}) {
            bs3_curve low = bs3_curve_copy(original);
            double t = r.interpolate(f);
            // The split cuts the curve in place: low keeps the part before t and the returned
            // curve is the part after it. A fresh copy for each fraction leaves the original
            // whole.
            bs3_curve high = bs3_curve_split(low, t);
            ASSERT_NE(high, nullptr);
            EXPECT_EQ(bs3_curve_range(low), interval(r.start_pt(), t));
            EXPECT_EQ(bs3_curve_range(high), interval(t, r.end_pt()));
            bs3_curve joined = bs3_curve_join(low, high);
            ASSERT_NE(joined, nullptr);
            // Both halves keep the original's parameters, so they meet at t and the join can
            // restore the same range without shifting either.
            EXPECT_EQ(bs3_curve_range(joined), r);
            EXPECT_LT(sampled_gap(joined, original), 1e-12);
            bs3_curve_delete(low);
            bs3_curve_delete(high);
            bs3_curve_delete(joined);
        }
        bs3_curve copy = bs3_curve_copy(original);
        // A split at an end would leave one empty half, so it is refused. The comparison below
        // shows that the refusal leaves the curve untouched.
        EXPECT_EQ(bs3_curve_split(copy, r.end_pt()), nullptr);
        EXPECT_EQ(bs_last_error(), bs_not_interior);
        EXPECT_TRUE(bs3_curve_same(copy, original));
        bs3_curve_delete(copy);
        bs3_curve_delete(original);
    }
}

TEST(Bs3CurveSplitJoin, JoinsCurvesOfDifferentDegreeAndRefusesAGap) {
    bs3_curve line = bs3_curve_make_line({-2, 0, 0}, {0, 0, 0}, 0.0, 2.0);
    // The line has degree 1 and the range [0, 2]; the conic has degree 2, is rational and runs
    // over [0, 1]. The join has to bring both to one form before it can put them together.
    bs3_curve conic = bs3_curve_make_rho_conic({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, 0.3);
    bs3_curve joined = bs3_curve_join(line, conic);
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(bs3_curve_degree(joined), 2);
    // The second curve's parameters are moved on to start where the first ends, so the conic's t
    // is found at 2 + t and the joined range is [0, 3].
    EXPECT_EQ(bs3_curve_range(joined), interval(0, 3));
    for (int i = 0; i <= 10; ++i) {
        EXPECT_LT((bs3_curve_position(0.2 * i, joined) - bs3_curve_position(0.2 * i, line)).len(), 1e-13);
        EXPECT_LT((bs3_curve_position(2 + 0.1 * i, joined) - bs3_curve_position(0.1 * i, conic)).len(), 1e-13);
    }
    // It starts 0.01 above the line's end, a gap that the plain join does not accept.
    bs3_curve apart = bs3_curve_make_line({0, 0, 0.01}, {0, 1, 0});
    EXPECT_EQ(bs3_curve_join(line, apart), nullptr);
    EXPECT_EQ(bs_last_error(), bs_not_connected);
    // The gap of 0.01 is within the tolerance of 0.1, so the ends are drawn together at their
    // midpoint, z = 0.005, at the line's end parameter 2.0.
    bs3_curve connected = bs3_curve_connect(line, apart, 0.1);
    ASSERT_NE(connected, nullptr);
    EXPECT_LT((bs3_curve_position(2.0, connected) - position(0, 0, 0.005)).len(), 1e-13);
    // Neither join nor connect takes over its inputs, so all five curves are freed here, each
    // once.
    for (bs3_curve c : {line, conic, joined, apart, connected}) delete c;
}

TEST(Bs3CurveChange, ReparamReverseAndTransformKeepTheShape) {
    bs3_curve original = wavy_cubic();
    interval r = bs3_curve_range(original);
    bs3_curve re = bs3_curve_copy(original);
    // The new range comes before the curve here, while the parameter-plane function takes the
    // curve first. The change is made in place, hence the copy.
    bs3_curve_reparam(-1.0, 5.0, re);
    EXPECT_EQ(bs3_curve_range(re), interval(-1, 5));
    EXPECT_LT(sampled_gap(re, original), 1e-13);
    bs3_curve rev = bs3_curve_copy(original);
    bs3_curve_reverse(rev);
    EXPECT_EQ(bs3_curve_range(rev), r);
    for (int i = 0; i <= 10; ++i) {
        double t = r.interpolate(i / 10.0);
        // Reversal keeps the range and flips the curve within it, so t on the reversed curve
        // matches start + end - t on the original.
        EXPECT_LT((bs3_curve_position(t, rev) - bs3_curve_position(r.start_pt() + r.end_pt() - t, original)).len(),
                  1e-12);
    }
    transf move = rotate_transf(0.7, vector(1, 1, 0)) * translate_transf(vector(1, 2, 3));
    bs3_curve moved = bs3_curve_copy(original);
    bs3_curve_trans(moved, move);
    for (int i = 0; i <= 10; ++i) {
        double t = r.interpolate(i / 10.0);
        // Moving the curve and then evaluating must equal evaluating and then moving the point, at
        // the same parameter.
        EXPECT_LT((bs3_curve_position(t, moved) - bs3_curve_position(t, original) * move).len(), 1e-12);
    }
    // The subset is a new curve that keeps the original's parameters, so fraction 0.3 of the whole
    // range, inside [0.25, 0.5], names the same point on both.
    bs3_curve sub = bs3_curve_subset(original, interval(r.interpolate(0.25), r.interpolate(0.5)));
    ASSERT_NE(sub, nullptr);
    EXPECT_LT((bs3_curve_position(r.interpolate(0.3), sub) - bs3_curve_position(r.interpolate(0.3), original)).len(),
              1e-12);
    for (bs3_curve c : {original, re, rev, moved, sub}) delete c;
}

TEST(Bs3CurveInvert, FindsTheNearestPointIncludingAcrossTheSeam) {
    bs3_curve circle = rational_circle(1.0);
    for (int i = 0; i < 16; ++i) {
        // The extra 0.01 keeps the sixteen angles off the exact quarter points of the circle.
        double a = 2 * pi_value * i / 16 + 0.01;
        position off(3 * std::cos(a), 3 * std::sin(a), 0.5);
        position foot;
        unit_vector tan;
        double t;
        bs3_curve_perp(off, circle, foot, tan, t);
        // The point lies outside the circle and 0.5 above its plane. The height is at right angles
        // to the plane, so the nearest point is still the one at the same angle.
        EXPECT_LT((foot - position(std::cos(a), std::sin(a), 0)).len(), 1e-10) << i;
        EXPECT_TRUE(are_perpendicular(tan, off - foot, 1e-8));
    }
    bs3_curve_delete(circle);
}

TEST(Bs3CurveApproximate, CircleIsWithinToleranceBySampling) {
    auto circle = [](double t, const void* r) {
        // The radius comes in through the untyped data pointer, so the caller's variable has to
        // outlive the call and be a double.
        double radius = *static_cast<const double*>(r);
        return position(radius * std::cos(t), radius * std::sin(t), 0.0);
    };
    double radius = 10.0;
    for (double tol : {1e-3, 1e-6}) {
        double reached = -1;
        bs3_curve bs = bs3_curve_approximate(circle, &radius, 0.0, 2 * pi_value, tol, &reached);
        ASSERT_NE(bs, nullptr);
        EXPECT_LE(reached, tol);
        double worst = 0.0;
        for (int i = 0; i <= 5000; ++i) {
            double t = 2 * pi_value * i / 5000;
            // The distance is taken at equal parameters, which can't be less than the distance to
            // the nearest point of the circle. The bound therefore covers the parameterisation as
            // well as the shape.
            worst = std::max(worst, (bs3_curve_position(t, bs) - circle(t, &radius)).len());
        }
        EXPECT_LT(worst, tol);
        bs3_curve_delete(bs);
    }
}

TEST(Bs3CurveGeometry, PlanarProjectAndOffset) {
    bs3_curve flat = bs3_curve_make_rho_conic({0, 0, 1}, {1, 1, 1}, {2, 0, 1}, 0.4);
    unit_vector n;
    // The result tells three cases apart: 1 for a curve in one plane, 2 for a straight line, which
    // lies in many planes, and 0 for a curve in none.
    EXPECT_EQ(bs3_curve_planar(flat, n), 1);
    // The normal's sign is not fixed by the curve, so either sense is accepted.
    EXPECT_TRUE(biparallel(n, vector(0, 0, 1), 1e-12));
    bs3_curve line = bs3_curve_make_line({0, 0, 0}, {1, 1, 1});
    EXPECT_EQ(bs3_curve_planar(line, n), 2);
    bs3_curve wavy = wavy_cubic();
    EXPECT_EQ(bs3_curve_planar(wavy, n), 0);
    // Projection along an oblique direction lands every point on the plane z = 0.
    unit_vector dir(0.3, 0.2, -1);
    bs3_curve proj = bs3_curve_project(wavy, position(0, 0, 0), unit_vector(0, 0, 1), dir);
    interval r = bs3_curve_range(wavy);
    for (int i = 0; i <= 10; ++i) {
        position p = bs3_curve_position(r.interpolate(i / 10.0), wavy);
        position q = bs3_curve_position(r.interpolate(i / 10.0), proj);
        EXPECT_NEAR(q.z(), 0.0, 1e-13);
        // A point already on the plane does not move, and q - p then has no direction to compare.
        // The second condition lets such a point pass.
        EXPECT_TRUE(biparallel(q - p, dir, 1e-10) || (q - p).len() < 1e-13);
    }
    // Offsets of a circle are circles of radius r +- d.
    bs3_curve circle = rational_circle(2.0);
    bs3_curve outer = bs3_curve_offset_by_dist(circle, 0.5, 0, unit_vector(0, 0, 1));
    // The distance is 0.5 both times and the argument after it picks the side: 0 gives the radius
    // 2 + 0.5 = 2.5, 1 gives 2 - 0.5 = 1.5.
    bs3_curve inner = bs3_curve_offset_by_dist(circle, 0.5, 1, unit_vector(0, 0, 1));
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(inner, nullptr);
    for (int i = 0; i <= 100; ++i) {
        EXPECT_NEAR((bs3_curve_position(0.04 * i, outer) - position(0, 0, 0)).len(), 2.5, 1e-5);
        EXPECT_NEAR((bs3_curve_position(0.04 * i, inner) - position(0, 0, 0)).len(), 1.5, 1e-5);
    }
    for (bs3_curve c : {flat, line, wavy, proj, circle, outer, inner}) delete c;
}

TEST(Bs3CurveGeometry, ComplexityGrowsWithTurning) {
    bs3_curve line = bs3_curve_make_line({0, 0, 0}, {1, 0, 0});
    bs3_curve circle = rational_circle(1.0);
    int straight = bs3_curve_complexity(line);
    int round = bs3_curve_complexity(circle);
    EXPECT_EQ(straight, 11);  // ten equal steps of a tenth of the range
    // A full turn of 2 pi at about 0.15 radian a step.
    EXPECT_GE(round, int(2 * pi_value / (1.2 * 0.15)));
    // The two bounds work out at 34 and 64: 6.283 / 0.18 = 34.9 and 6.283 / 0.1 = 62.8, both cut
    // to whole numbers, with 2 added to the upper one.
    EXPECT_LE(round, int(2 * pi_value / 0.1) + 2);
    bs3_curve_delete(line);
    bs3_curve_delete(circle);
}

}  // namespace

namespace {

TEST(Bs3CurveChange, ExtensionContinuesTheEndPolynomials) {
    // A cubic polynomial curve in Bezier form: its extension is the same polynomial.
    position pts[4] = {{0, 0, 0}, {1, 2, 0}, {2, -1, 1}, {3, 0, 0}};
    double knots[6] = {0, 0, 0, 1, 1, 1};
    bs3_curve bezier = bs3_curve_from_ctrlpts(3, 0, 0, 0, 4, pts, nullptr, 0, 6, knots, 0);
    bs3_curve longer = bs3_curve_copy(bezier);
    // The range grows at both ends in one call, by 0.5 below and 0.7 above, and the curve is
    // changed in place.
    bs3_curve_extend(longer, interval(-0.5, 1.7));
    EXPECT_EQ(bs3_curve_range(longer), interval(-0.5, 1.7));
    // The Bernstein form holds for t outside [0, 1] too, so it gives the expected points beyond
    // both ends. The control points' x values 0, 1, 2, 3 make x = 3t: 5.1 at t = 1.7, where a
    // clamped evaluation would stay at 3.
    auto bernstein = [&](double t) {
        double s = 1 - t;
        vector v = s * s * s * (pts[0] - position(0, 0, 0)) + 3 * s * s * t * (pts[1] - position(0, 0, 0)) +
                   3 * s * t * t * (pts[2] - position(0, 0, 0)) + t * t * t * (pts[3] - position(0, 0, 0));
        return position(0, 0, 0) + v;
    };
    for (double t : {-0.5, -0.2, 0.0, 0.4, 1.0, 1.3, 1.7})
        EXPECT_LT((bs3_curve_position(t, longer) - bernstein(t)).len(), 1e-12) << t;
    // A multi-span curve keeps its inside and continues smoothly.
    bs3_curve wavy = wavy_cubic();
    interval r = bs3_curve_range(wavy);
    bs3_curve ext = bs3_curve_copy(wavy);
    bs3_curve_extend(ext, interval(r.start_pt() - 1, r.end_pt() + 1));
    for (int i = 0; i <= 10; ++i) {
        double t = r.interpolate(i / 10.0);
        EXPECT_LT((bs3_curve_position(t, ext) - bs3_curve_position(t, wavy)).len(), 1e-12);
    }
    // This compares the derivative just past the old end with the one at it. Over a step of 1e-9 a
    // smooth curve changes very little, so a kink at the join would show.
    EXPECT_LT((bs3_curve_deriv(r.end_pt() + 1e-9, ext) - bs3_curve_deriv(r.end_pt(), wavy)).len(), 1e-6);
    for (bs3_curve c : {bezier, longer, wavy, ext}) delete c;
}

}  // namespace

namespace {

TEST(Bs3CurveEval, ParametersOutsideTheRangeClampOrWrap) {
    bs3_curve open = wavy_cubic();
    interval r = bs3_curve_range(open);
    // An open curve stops at its end points: parameters 5 beyond either end give the end itself,
    // with no extrapolation. To go further the curve has to be extended first.
    EXPECT_LT((bs3_curve_position(r.end_pt() + 5, open) - bs3_curve_end(open)).len(), 1e-14);
    EXPECT_LT((bs3_curve_position(r.start_pt() - 5, open) - bs3_curve_start(open)).len(), 1e-14);
    // A parameter that is not a number gives no point but reads nothing outside the curve.
    position p = bs3_curve_position(std::nan(""), open);
    EXPECT_TRUE(std::isnan(p.x()));
    bs3_curve circle = rational_circle(1.0);
    // The circle's period is 4, so 9 lies two whole periods after 1 and the -3 below lies one
    // period before it.
    EXPECT_LT((bs3_curve_position(1.0 + 8.0, circle) - bs3_curve_position(1.0, circle)).len(), 1e-13);
    EXPECT_LT((bs3_curve_position(1.0 - 4.0, circle) - bs3_curve_position(1.0, circle)).len(), 1e-13);
    bs3_curve_delete(open);
    bs3_curve_delete(circle);
}

}  // namespace

namespace {

TEST(Bs3CurveEval, ShortBasisRouteAgreesWithTheGeneralOne) {
    // Degrees 1 to 7 (the unrolled ones and the general loop) on uneven knots with a double
    // knot: values and two derivatives agree.
    for (int p = 1; p <= 7; ++p) {
        // With p + 5 control points there are n - p - 1 = 4 interior knots for each degree, so the
        // whole interior array is used. The end knots 0 and 4 are each repeated p + 1 times,
        // giving n + p + 1 in all.
        int n = p + 5;
        std::vector<double> knots(p + 1, 0.0);
        double interior[4] = {0.7, 1.5, 1.5, 3.1};
        for (int i = 0; i < n - p - 1; ++i) knots.push_back(interior[i]);
        knots.insert(knots.end(), p + 1, 4.0);
        for (double t : {0.0, 0.3, 1.5, 2.2, 3.99, 4.0}) {
            int span = bs_detail::find_span(knots, p, n, t);
            // The results are rows of p + 1 basis values, one row for each derivative order. The
            // largest case, degree 7 with two derivatives, fills 3 * 8 = 24 of the 48 places.
            double a[3 * 16], b[3 * 16];
            // Degree 1 is asked for its first derivative only, so the loop below compares two rows
            // there and three for the higher degrees.
            int d = std::min(2, p);
            bs_detail::basis_derivatives(knots, p, span, t, d, a);
            bs_detail::basis_to_second(knots, p, span, t, d, b);
            for (int k = 0; k < (d + 1) * (p + 1); ++k) EXPECT_NEAR(a[k], b[k], 1e-10) << p << " " << t << " " << k;
        }
    }
}

TEST(Bs3CurveEval, RememberedSpanNeverChangesAResult) {
    // Parameters visited out of order, on knots, at the ends and outside: each result equals,
    // bit for bit, the one from a copy that remembers no span.
    bs3_curve bs = wavy_cubic();
    interval r = bs3_curve_range(bs);
    std::vector<double> ts;
    // As 17 and 41 share no factor, the 40 fractions are all different and jump about: 0, 17/40,
    // 34/40, 10/40. The span remembered from one evaluation is thus often wrong for the next.
    for (int k = 0; k < 40; ++k) ts.push_back(r.interpolate(((k * 17) % 41) / 40.0));
    // The stored knots are in the full form, control count + degree + 1. A knot is where two spans
    // meet, so a stale span could pick the wrong neighbour there.
    for (int i = 0; i < bs->data.control_count() + bs->data.degree + 1; ++i) ts.push_back(bs->data.knots[i]);
    ts.push_back(r.start_pt() - 1.0);
    ts.push_back(r.end_pt() + 1.0);
    for (double t : ts) {
        vector shared[4], fresh[4];
        bs->data.evaluate(t, 2, shared);
        bs_curve_data copy = bs->data;
        // Setting -1 makes the copy forget any span, so its evaluation has to search afresh. The
        // hint may only speed up the search, which is why the results are compared exactly.
        copy.span_hint.set(-1);
        copy.evaluate(t, 2, fresh);
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 3; ++c) EXPECT_EQ(shared[k][c], fresh[k][c]) << t << " " << k;
    }
    bs3_curve_delete(bs);
}

}  // namespace

namespace {

// The box of a piece found without making it lies within the box of the subset's control
// points, and holds the curve's points over the range.
TEST(Bs3CurveBox, PieceBoxLiesInTheSubsetsBoxAndHoldsThePiece) {
    bs3_curve curves[3] = {wavy_cubic(), rational_circle(1.5), bs3_curve_make_rho_conic({0, 0, 0}, {1, 1, 1}, {2, 0, 0}, 0.8)};
    for (bs3_curve bs : curves) {
        ASSERT_NE(bs, nullptr);
        const interval whole = bs3_curve_range(bs);
        // The starts go up to 0.5 and the ends begin at 0.52, so all sixteen ranges run forwards
        // and none is empty. The pair 0.0 and 1.0 covers the whole curve.
        for (double f0 : {0.0, 0.13, 0.41, 0.5}) {
            for (double f1 : {0.52, 0.77, 0.9, 1.0}) {
                const interval range(whole.interpolate(f0), whole.interpolate(f1));
                bs3_curve subset = bs3_curve_subset(bs, range);
                ASSERT_NE(subset, nullptr);
                const box expected = bs3_curve_box(subset), found = bs3_curve_box(bs, range);
                bs3_curve_delete(subset);
                // Boxes are aligned with the axes, so if the low and high corners are inside, the
                // whole box is. The small enlargement absorbs rounding in the subset's control
                // points.
                EXPECT_TRUE(expected.enlarged(1e-9) >> found.low());
                EXPECT_TRUE(expected.enlarged(1e-9) >> found.high());
                // The upper limit above is not enough, as a box that is too small would meet it.
                // The curve's own points over the range must be inside as well.
                for (int k = 0; k <= 20; ++k) EXPECT_TRUE(found.enlarged(1e-12) >> bs3_curve_position(range.interpolate(k / 20.0), bs));
            }
        }
        // A range outside an open curve gives the whole curve's box (a periodic one takes it
        // modulo the period, below).
        if (!bs3_curve_periodic(bs)) {
            const box outside = bs3_curve_box(bs, interval(whole.end_pt() + 1, whole.end_pt() + 2));
            // A tolerance of 0 asks for the same low corner exactly.
            EXPECT_NEAR((outside.low() - bs3_curve_box(bs).low()).len(), 0, 0);
        }
        bs3_curve_delete(bs);
    }
}

}  // namespace

namespace {

// On a periodic curve a range is taken modulo the period: a range a period on, or one across
// the seam, gets the box of its own piece (it got the whole curve's box, or lost the part past
// the seam).
TEST(Bs3CurveBox, PeriodicRangeIsTakenModuloThePeriod) {
    std::vector<position> pts;
    for (int i = 0; i < 12; ++i) {
        const double a = 2 * pi_value * i / 12;
        pts.emplace_back(3 * std::cos(a), 2 * std::sin(a), std::sin(2 * a));
    }
    bs3_curve bs = bs3_curve_interp_periodic(12, pts.data());
    ASSERT_NE(bs, nullptr);
    const interval whole = bs3_curve_range(bs);
    const double period = whole.length();
    const box all = bs3_curve_box(bs);
    // The first range is one period on, the second crosses the seam from 0.9 to 1.1, and the third
    // crosses it two periods back. Their lengths are 0.1, 0.2 and 0.07 of the period.
    for (const interval& range : {interval(whole.interpolate(0.2) + period, whole.interpolate(0.3) + period),
                                  interval(whole.interpolate(0.9), whole.interpolate(1.1)),
                                  interval(whole.interpolate(0.95) - 2 * period, whole.interpolate(1.02) - 2 * period)}) {
        const box found = bs3_curve_box(bs, range);
        // The evaluation wraps parameters outside the range itself, so the sample points can be
        // taken straight from the unwrapped range.
        for (int k = 0; k <= 40; ++k)
            EXPECT_TRUE(found.enlarged(1e-12) >> bs3_curve_position(range.interpolate(k / 40.0), bs))
                << range.start_pt() << " " << k;
        // A fifth of a turn or less is much smaller than the whole curve.
        EXPECT_LT((found.high() - found.low()).len(), 0.6 * (all.high() - all.low()).len());
    }
    bs3_curve_delete(bs);
}

}  // namespace
