// Checks the analytic curve kinds against closed forms: derivatives against finite
// differences, inversion as the identity, nearest points against dense sampling, transforms
// commuting with evaluation, negation, subsets and splitting, boxes and equality.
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

// Takes straights and ellipses through a shared table of cases and compares their properties with
// values worked out another way. A case pairs a name for the failure trace with a factory, so a
// test gets a fresh curve that it owns and may negate, split or transform without touching other
// tests. Table tests take their parameters from sample_params or from a finite window, since a
// line may be unbounded. The remaining tests build their own curves where the answer is known in
// closed form, as for seams, split points, clipped boxes and arc lengths.
struct curve_case {
    std::string name;
    std::function<curve*()> make;
};

// The rows mix unbounded, limited and periodic ranges, line scales other than 1, and ratios below,
// at and above 1, because inversion and bounding meet different difficulties in each.
std::vector<curve_case> curve_cases() {
    return {
        {"x axis", [] { return new straight(); }},
        {"tilted line, scale 2.5",
         [] { return new straight(position(1, -2, 3), unit_vector(1, 2, -2), 2.5); }},
        {"limited line",
         [] {
             auto* s = new straight(position(0, 1, 0), unit_vector(0, 0, 1));
             s->limit(interval(-1, 2));
             return s;
         }},
        {"unit circle", [] { return new ellipse(); }},
        {"tilted circle radius 3",
         [] { return new ellipse(position(1, 2, 3), unit_vector(1, 1, 1), vector(3, -3, 0), 1.0); }},
        {"ellipse ratio 0.3",
         [] { return new ellipse(position(0, 0, 1), unit_vector(0, 0, 1), vector(2, 0, 0), 0.3); }},
        {"needle ellipse ratio 0.02",
         [] { return new ellipse(position(0, 0, 0), unit_vector(0, 1, 1), vector(5, 0, 0), 0.02); }},
        {"ellipse ratio 1.6 (minor longer)",
         [] { return new ellipse(position(-1, 0, 0), unit_vector(0, 1, 0), vector(0, 0, 1.5), 1.6); }},
        {"arc of an ellipse",
         [] {
             auto* e = new ellipse(position(0, 0, 0), unit_vector(0, 0, 1), vector(4, 0, 0), 0.25);
             e->limit(interval(0.3, 2.2));
             return e;
         }},
    };
}

// Sample parameters inside the curve's range (a window for unbounded ones).
std::vector<double> sample_params(const curve& c) {
    interval r = finite_window(c.param_range(), 3.0);
    std::vector<double> ts;
    // The fractions run from 0.25 / 8.6 = 0.029 to 8.25 / 8.6 = 0.959, so samples stay clear of
    // both ends. On the range -1 to 2 the first is about -0.913, which leaves room for the
    // finite-difference step on either side.
    for (int i = 0; i <= 8; ++i) ts.push_back(r.interpolate((i + 0.25) / 8.6));
    return ts;
}

TEST(AnalyticCurves, DerivativesMatchFiniteDifferences) {
    for (const curve_case& cc : curve_cases()) {
        SCOPED_TRACE(cc.name);
        std::unique_ptr<curve> c(cc.make());
        constexpr double h = 1e-5;
        for (double t : sample_params(*c)) {
            position p;
            vector d1, d2;
            c->eval(t, p, &d1, &d2);
            vector fd1 = (c->eval_position(t + h) - c->eval_position(t - h)) / (2 * h);
            // Differences the first derivative instead of taking a second difference of positions,
            // which would divide rounding errors by h squared, 1e-10, and lose the digits that the
            // tolerance needs.
            vector fd2 = (c->eval_deriv(t + h) - c->eval_deriv(t - h)) / (2 * h);
            EXPECT_LT(distance(d1, fd1), 1e-8 * (1 + d1.len()));
            EXPECT_LT(distance(d2, fd2), 1e-8 * (1 + d2.len()));
        }
    }
}

TEST(AnalyticCurves, ParamOfEvalIsIdentity) {
    for (const curve_case& cc : curve_cases()) {
        SCOPED_TRACE(cc.name);
        std::unique_ptr<curve> c(cc.make());
        double period = c->param_period();
        for (double t : sample_params(*c)) {
            double back = c->param(c->eval_position(t));
            EXPECT_LT(param_difference(back, t, period), 1e-9);
            // A guess one period away selects that period.
            if (period != 0.0) {
                double guess = t + period;
                // The same point has parameters t and t + period; without the guess the result
                // would be the one in the primary range.
                EXPECT_NEAR(c->param(c->eval_position(t), &guess), t + period, 1e-9);
            }
        }
    }
}

TEST(AnalyticCurves, ParamAtTheSeamStaysInTheRange) {
    ellipse e(position(0, 0, 0), unit_vector(0, 0, 1), vector(2, 0, 0), 0.5);
    position seam = e.eval_position(pi);
    double t = e.param(seam);
    EXPECT_TRUE(e.param_range().contains(t, 1e-12));
    // Both -pi and pi name this point, so without a guess either end is accepted. The guesses 3.0
    // and -3.0 then pick the nearer end.
    EXPECT_NEAR(std::fabs(t), pi, 1e-12);
    double guess = 3.0;
    EXPECT_NEAR(e.param(seam, &guess), pi, 1e-12);
    guess = -3.0;
    EXPECT_NEAR(e.param(seam, &guess), -pi, 1e-12);
}

TEST(AnalyticCurves, PointPerpIsTheNearestPoint) {
    sequence random(7);
    // Start from an empty warning list, since the last check takes an empty list as proof that the
    // inversions converged.
    init_warnings();
    for (const curve_case& cc : curve_cases()) {
        SCOPED_TRACE(cc.name);
        std::unique_ptr<curve> c(cc.make());
        interval window = finite_window(c->param_range(), 6.0);
        // The enlarged box puts test points on all sides of the curve, including off the plane of
        // an ellipse.
        box near_box = c->bound(window).enlarged(2.0);
        for (int k = 0; k < 12; ++k) {
            position p(random.in(near_box.low().x(), near_box.high().x()),
                       random.in(near_box.low().y(), near_box.high().y()),
                       random.in(near_box.low().z(), near_box.high().z()));
            position foot;
            unit_vector tangent;
            double t = 0;
            c->point_perp(p, foot, tangent, nullptr, &t);
            EXPECT_LT(distance(foot, c->eval_position(t)), 1e-9);
            EXPECT_TRUE(c->param_range().contains(t, 1e-12));
            double sampled = sampled_distance(*c, window, p, 20000);
            // Sampling can only overestimate the smallest distance, so the test is one-sided: the
            // foot may be nearer than the best sample but not farther. This also holds when the
            // foot on an unbounded line falls outside the window.
            EXPECT_LE(distance(foot, p), sampled + 1e-9);
            // The foot is a true perpendicular foot unless it is an end of a limited range.
            interval r = c->param_range();
            // At an end of a limited range the nearest point need not be perpendicular, so such
            // feet are left out of the tangent test. Unbounded sides have no end to compare with.
            bool at_end = (r.bounded_below() && std::fabs(t - r.start_pt()) < 1e-12) ||
                          (r.bounded_above() && std::fabs(t - r.end_pt()) < 1e-12);
            if (!at_end) {
                EXPECT_LT(std::fabs((p - foot) % tangent), 1e-9 * (1 + distance(p, foot)));
            }
        }
    }
    // Every inversion converged: no iteration reported reaching its bound.
    EXPECT_TRUE(get_warnings().empty());
}

TEST(AnalyticCurves, CurvatureMatchesClosedForms) {
    // Circle of radius 3: curvature 1/3 towards the centre. Ellipse a = 2, b = 0.6: at the
    // major vertex a / b^2, at the minor vertex b / a^2.
    ellipse circle(position(1, 1, 1), unit_vector(0, 0, 1), vector(3, 0, 0), 1.0);
    vector k = circle.eval_curvature(0.7);
    EXPECT_NEAR(k.len(), 1.0 / 3.0, 1e-12);
    EXPECT_NEAR((unit_vector(k) % unit_vector(position(1, 1, 1) - circle.eval_position(0.7))), 1.0, 1e-12);
    ellipse e(position(0, 0, 0), unit_vector(0, 0, 1), vector(2, 0, 0), 0.3);
    // The ratio 0.3 times the major length 2 gives b = 0.6, so the expected values are 2 / 0.36 =
    // 5.56 here and 0.6 / 4 = 0.15 at the minor vertex.
    EXPECT_NEAR(e.eval_curvature(0.0).len(), 2.0 / (0.6 * 0.6), 1e-9);
    EXPECT_NEAR(e.eval_curvature(pi / 2).len(), 0.6 / 4.0, 1e-12);
    EXPECT_NEAR(straight().eval_curvature(4.0).len(), 0.0, 0.0);
    // point_perp returns the curvature at the foot.
    position foot;
    unit_vector tangent;
    vector curvature;
    // The point lies on the major axis beyond the vertex (2, 0, 0), so its foot is that vertex and
    // the curvature is the one checked at parameter 0.
    e.point_perp(position(5, 0, 0), foot, tangent, curvature);
    EXPECT_NEAR(curvature.len(), 2.0 / 0.36, 1e-9);
}

TEST(AnalyticCurves, TransformsCommuteWithEvaluation) {
    const transf transforms[] = {
        translate_transf(vector(1, -2, 0.5)),
        rotate_transf(1.1, vector(1, 2, 3)),
        scale_transf(2.5),
        scale_transf(-2.0),  // a point reflection through the origin
        reflect_transf(vector(0, 1, 1)),
        rotate_transf(-0.4, vector(0, 0, 1)) * translate_transf(vector(3, 0, 0)) * scale_transf(0.5),
    };
    for (const curve_case& cc : curve_cases()) {
        SCOPED_TRACE(cc.name);
        for (const transf& t : transforms) {
            std::unique_ptr<curve> c(cc.make());
            std::unique_ptr<curve> moved(c->make_transformed_copy(&t));
            for (double s : sample_params(*c)) {
                position p;
                vector d1, d2;
                c->eval(s, p, &d1, &d2);
                position q;
                vector e1, e2;
                moved->eval(s, q, &e1, &e2);
                // Both curves are evaluated at the same parameter, so a transform must not change
                // the parameterisation. Under the scale 2.5, for example, the first derivative
                // becomes 2.5 times as long instead of the range growing.
                EXPECT_LT(distance(q, p * t), 1e-9);
                EXPECT_LT(distance(e1, d1 * t), 1e-9);
                EXPECT_LT(distance(e2, d2 * t), 1e-9);
            }
            EXPECT_TRUE(moved->param_range() == c->param_range());
        }
    }
}

TEST(AnalyticCurves, ShearIsRefusedByEllipsesAndAcceptedByStraights) {
    transf shear(matrix(vector(1, 0.5, 0), vector(0, 1, 0), vector(0, 0, 1)), 1.0, vector());
    ellipse e;
    try {
        e *= shear;
        // Reached only when no error was raised, because the throw jumps straight to the handler.
        ADD_FAILURE() << "shearing an ellipse was accepted";
    } catch (const error_exception& error) {
        EXPECT_EQ(error.code(), geometry_errmod.message_code(GEOMETRY_CANNOT_SHEAR));
        EXPECT_STREQ(find_err_ident(error.code()), "CANNOT_SHEAR");
    }
    straight s(position(0, 1, 0), unit_vector(0, 1, 0));
    s *= shear;
    // Parameter 2 from the root (0, 1, 0) along y is (0, 3, 0), and the sheared line must reach
    // the image of that point at the same parameter.
    EXPECT_LT(distance(s.eval_position(2.0), position(0, 3, 0) * shear), 1e-12);
}

TEST(AnalyticCurves, NegationReversesDirectionAndRange) {
    for (const curve_case& cc : curve_cases()) {
        SCOPED_TRACE(cc.name);
        std::unique_ptr<curve> c(cc.make());
        std::unique_ptr<curve> n(c->make_copy());
        n->negate();
        for (double t : sample_params(*c)) {
            // Negation maps parameter t to -t, so the points agree and the derivative changes
            // sign. A range of -1 to 2 becomes -2 to 1, and the result is unequal to the original
            // although it covers the same points.
            EXPECT_LT(distance(n->eval_position(-t), c->eval_position(t)), 1e-12);
            EXPECT_LT(distance(n->eval_deriv(-t), -c->eval_deriv(t)), 1e-12);
        }
        EXPECT_TRUE(n->param_range() == -c->param_range());
        EXPECT_FALSE(n->equal(*c));
        n->negate();
        EXPECT_TRUE(n->equal(*c));
    }
}

TEST(AnalyticCurves, PeriodicityClosureAndLimits) {
    ellipse e;
    EXPECT_TRUE(e.periodic());
    EXPECT_TRUE(e.closed());
    EXPECT_DOUBLE_EQ(e.param_period(), 2 * pi);
    // A range shorter than a whole period opens the curve, and the reported period drops to 0 with
    // it.
    e.limit(interval(0, 1));
    EXPECT_FALSE(e.periodic());
    EXPECT_FALSE(e.closed());
    EXPECT_DOUBLE_EQ(e.param_period(), 0.0);
    e.limit(interval(0.5, 0.5 + 2 * pi));  // one whole period stays periodic
    EXPECT_TRUE(e.periodic());
    e.unlimit();
    EXPECT_TRUE(e.param_range() == interval(-pi, pi));
    straight s;
    EXPECT_FALSE(s.periodic());
    EXPECT_FALSE(s.closed());
    EXPECT_TRUE(s.param_range().infinite_interval());
    std::unique_ptr<curve> part(s.subset(interval(1, 4)));
    EXPECT_TRUE(part->param_range() == interval(1, 4));
    EXPECT_TRUE(s.param_range().infinite_interval());  // the original is untouched
}

TEST(AnalyticCurves, SplitKeepsPointsAndRanges) {
    struct split_case { std::string name; std::function<curve*()> make; double at; interval low, high; };
    const split_case cases[] = {
        {"limited line", [] { auto* s = new straight(); s->limit(interval(-1, 3)); return s; },
         1.0, interval(-1, 1), interval(1, 3)},
        {"infinite line", [] { return new straight(); }, 2.0,
         interval(interval_finite_above, 2.0), interval(interval_finite_below, 2.0)},
        {"elliptic arc", [] { auto* e = new ellipse(); e->limit(interval(-1, 2)); return e; },
         0.5, interval(-1, 0.5), interval(0.5, 2)},
    };
    for (const split_case& sc : cases) {
        SCOPED_TRACE(sc.name);
        std::unique_ptr<curve> c(sc.make());
        position at = c->eval_position(sc.at);
        curve* pieces[2];
        c->split(sc.at, &at, pieces);
        // The piece below the split is a new curve that the caller must delete, while the piece
        // above is the original object, trimmed in place. Only the first therefore gets a new
        // owner; owning the second as well would delete it twice.
        std::unique_ptr<curve> low(pieces[0]);
        ASSERT_NE(low, nullptr);
        ASSERT_EQ(pieces[1], c.get());
        EXPECT_TRUE(low->param_range() == sc.low);
        EXPECT_TRUE(c->param_range() == sc.high);
        EXPECT_LT(distance(low->eval_position(sc.at), at), 1e-12);
        EXPECT_LT(distance(c->eval_position(sc.at), at), 1e-12);
    }
    // A whole ellipse is opened at the split point into one period.
    ellipse e;
    curve* pieces[2];
    e.split(1.0, nullptr, pieces);
    // One cut leaves a closed curve in a single piece, so there is no lower piece and the original
    // takes the range from 1 to 1 + 2 pi.
    EXPECT_EQ(pieces[0], nullptr);
    EXPECT_EQ(pieces[1], &e);
    EXPECT_TRUE(e.param_range() == interval(1.0, 1.0 + 2 * pi));
    // At the start of a limited curve there is no piece below.
    straight s;
    s.limit(interval(0, 1));
    s.split(0.0, nullptr, pieces);
    EXPECT_EQ(pieces[0], nullptr);
    EXPECT_EQ(pieces[1], &s);
    EXPECT_TRUE(s.param_range() == interval(0, 1));
}

TEST(AnalyticCurves, BoxesAreTightOverTheRange) {
    for (const curve_case& cc : curve_cases()) {
        SCOPED_TRACE(cc.name);
        std::unique_ptr<curve> c(cc.make());
        interval r = finite_window(c->param_range(), 2.0);
        box b = c->bound(r);
        box sampled;
        for (int i = 0; i <= 4000; ++i) sampled |= c->eval_position(r.interpolate(i / 4000.0));
        // The left box must hold the right one, so this line shows that the bound misses no sample
        // and the next that it is not too large. For a half-axis of 5, half a sampling step of 2
        // pi / 4000 falls short of the extreme by about 1.5e-6, well within 1e-5.
        EXPECT_TRUE(b.enlarged(1e-12) >> sampled);
        EXPECT_TRUE(sampled.enlarged(1e-5) >> b);  // tight to the sampling resolution
    }
    // An unbounded line along x is unbounded in x only.
    box line = straight(position(0, 1, 2), unit_vector(1, 0, 0)).bound();
    EXPECT_TRUE(line.x_range().infinite_interval());
    EXPECT_TRUE(line.y_range() == interval(1.0));
    // A line clipped to a region box gives the part inside it.
    straight diagonal(position(0, 0, 0), unit_vector(1, 1, 0));
    box region(position(0, 0, -1), position(2, 1, 1));
    // The direction has unit length, so x and y both equal t / sqrt(2). The region's y limit of 1
    // is met first, at t = sqrt(2), where x is also 1 although the region reaches to 2.
    interval inside = diagonal.param_range(&region);
    EXPECT_NEAR(inside.start_pt(), 0.0, 1e-12);
    EXPECT_NEAR(inside.end_pt(), std::sqrt(2.0), 1e-12);
    box clipped = diagonal.bound(region);
    EXPECT_NEAR(clipped.high().x(), 1.0, 1e-12);
    // The line at y = 5 misses the region, which gives an empty range and not an error.
    EXPECT_TRUE(straight(position(0, 5, 0), unit_vector(1, 0, 0)).param_range(&region).empty());
}

TEST(AnalyticCurves, EqualityAndTestPoint) {
    ellipse a(position(0, 0, 0), unit_vector(0, 0, 1), vector(2, 0, 0), 0.5);
    ellipse turned(position(0, 0, 0), unit_vector(0, 0, 1), vector(-2, 0, 0), 0.5);
    ellipse bigger(position(0, 0, 0), unit_vector(0, 0, 1), vector(2.1, 0, 0), 0.5);
    EXPECT_TRUE(a == turned);  // the same point set and sense
    EXPECT_FALSE(a == bigger);
    EXPECT_FALSE(a == straight());
    straight l1(position(0, 0, 0), unit_vector(1, 1, 0));
    // Neither the root, which lies on l1, nor the scale 4 affects equality, while lifting l3 by
    // 1e-3 does.
    straight l2(position(3, 3, 0), unit_vector(1, 1, 0), 4.0);
    straight l3(position(3, 3, 1e-3), unit_vector(1, 1, 0));
    EXPECT_TRUE(l1 == l2);
    EXPECT_FALSE(l1 == l3);
    double t = 0;
    // The offset is normal to the ellipse's plane, so it equals the distance to the curve. The
    // default tolerance must lie between 0.5e-6 and 2e-6, and the point refused at 2e-6 passes
    // once 1e-5 is given.
    EXPECT_TRUE(a.test_point(a.eval_position(1.2) + vector(0, 0, 0.5e-6), nullptr, &t));
    EXPECT_NEAR(t, 1.2, 1e-6);
    EXPECT_FALSE(a.test_point(a.eval_position(1.2) + vector(0, 0, 2e-6)));
    EXPECT_TRUE(a.test_point_tol(a.eval_position(1.2) + vector(0, 0, 2e-6), 1e-5));
}

TEST(AnalyticCurves, LengthsAndLengthParams) {
    ellipse circle(position(0, 0, 0), unit_vector(0, 0, 1), vector(2, 0, 0), 1.0);
    EXPECT_NEAR(circle.length(0, pi), 2 * pi, 1e-12);
    // Quarter of an ellipse a = 2, b = 1: the complete elliptic integral 2 E(3/4) = 2.4221...
    ellipse e(position(0, 0, 0), unit_vector(0, 0, 1), vector(2, 0, 0), 0.5);
    EXPECT_NEAR(e.length(0, pi / 2), 2.4221120551369, 1e-10);
    EXPECT_NEAR(e.length(0, e.length_param(0, 1.0)), 1.0, 1e-10);
    straight s(position(0, 0, 0), unit_vector(1, 0, 0), 3.0);
    EXPECT_DOUBLE_EQ(s.length(1, 2), 3.0);
    // The speed is 3, so a length of 6 spans 2 in parameter. Starting at 1, the result is the end
    // parameter 3, not the span.
    EXPECT_DOUBLE_EQ(s.length_param(1, 6), 3.0);
}

TEST(AnalyticCurves, EllipseNearCentreFindsTheNearerOfTwoFeet) {
    // A point on the major axis close to the centre of a long ellipse has two mirrored feet;
    // the guess picks one, and on a limited arc the foot inside the arc is chosen.
    ellipse e(position(0, 0, 0), unit_vector(0, 0, 1), vector(4, 0, 0), 0.25);
    position p(0.5, 0, 0);
    double up = 1.0, down = -1.0;
    // With a = 4 and b = 1 the feet satisfy cos t = 4 * 0.5 / (16 - 1) = 0.133, so t is about
    // 1.437 or -1.437, both equally far from the point. The sign of the guess decides.
    double t_up = e.param(p, &up), t_down = e.param(p, &down);
    EXPECT_GT(t_up, 0.0);
    EXPECT_LT(t_down, 0.0);
    EXPECT_NEAR(t_up, -t_down, 1e-12);
    EXPECT_NEAR(distance(e.eval_position(t_up), p), distance(e.eval_position(t_down), p), 1e-12);
    e.limit(interval(-2.5, -0.2));
    // Of the two feet only -1.437 lies in the range -2.5 to -0.2, so no guess is needed.
    double t = e.param(p);
    EXPECT_NEAR(t, t_down, 1e-9);
}

TEST(AnalyticCurves, EllipseFindsAPointAtItsMajorAxisEndJustOffTheAxis) {
    // The section of a round by the next side face of a 12-sided prism: the point where it
    // touches the upright edge is the major axis's end, a rounding error off the axis. Its
    // foot is the point itself, not a point 0.19 away.
    ellipse e(position(4.329629131, -2.160120629, 4.5), unit_vector(-0.8660254038, 0.5, 0),
              vector(0.5, 0.8660254038, 5.551115123e-17), 0.5);
    const position on_end(4.82962913, -1.29409523, 4.5);
    // Starts away from the expected 0, so the check below passes only if the call wrote the
    // parameter.
    double t = 1.0;
    EXPECT_TRUE(e.test_point_tol(on_end, resabs, nullptr, &t));
    EXPECT_NEAR(t, 0.0, 1e-6);
    for (double off : {1e-15, 1e-12, 1e-9}) {
        const position p = e.eval_position(0.0) + off * e.minor_axis();
        // The bound shrinks with the offset, so a foot that slipped to another local solution
        // fails even at the largest offset, 1e-9.
        EXPECT_LT(distance(e.eval_position(e.param(p)), p), 2 * off + 1e-12) << off;
    }
}

}  // namespace
