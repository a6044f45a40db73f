// Marched intersection curves where their two surfaces touch: the curve's derivative there is the
// curve's own (not the rounding of the normals' cross product), and a touch-point snap that
// does not settle is reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "crossor/surf_surf.hxx"
#include "solcore/cone.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_errors.hxx"
#include "solcore/intcurve.hxx"
#include "ssi_test_support.hxx"
#include "surf_surf/ssi_internal.hxx"

namespace {

std::unique_ptr<surface> cylinder(position root, vector axis, double r) {
    unit_vector a(axis);
    return std::make_unique<cone>(root, a, r * perpendicular(a), 1.0, 0.0, 1.0);
}

// The rounds of radius 1 along y and 1.5 along x at the top corner of the 10-block: the
// cylinders (x - 4)^2 + (z - 4)^2 = 1 and (y - 3.5)^2 + (z - 3.5)^2 = 2.25, both touching the
// top plane z = 5, along lines that cross at (4, 3.5, 5), where the two touch each other. Near
// it their curve runs as y - 3.5 = +-sqrt(1.5) (x - 4).
const position touch(4, 3.5, 5);

// The curve's exact unit tangent at its point p (branch told by p's side of the touch point),
// up to sense: with u = x - 4 and c = sqrt(1 - u^2), z = 4 + c and
// y - 3.5 = +-|u| sqrt(1 / (1 + c) + 1).
vector exact_tangent(const position& p, double branch_slope_sign) {
    const double u = p.x() - 4.0, c = std::sqrt(std::max(0.0, 1.0 - u * u));
    const double slope = branch_slope_sign * (1.0 / c + 2.0) / (2.0 * std::sqrt(1.0 / (1.0 + c) + 1.0));
    const vector t(1.0, slope, -u / c);
    return t / t.len();
}

// The angle between the curve's derivative at t and its exact tangent (0 for a sample farther
// than `near` from the touch point, or with no derivative); counts the samples taken.
double angle_at(const surf_surf_int& r, double t, double near, int& samples) {
    position p;
    vector d;
    r.cur->eval(t, p, &d);
    if ((p - touch).len() > near || d.len() == 0.0) return 0.0;
    // The branch's slope sign from a point a little along the curve from p, inside the range.
    const double length = r.end_param - r.start_param;
    const double step = 1e-3 * length * (t - r.start_param < 0.5 * length ? 1.0 : -1.0);
    position ahead;
    r.cur->eval(t + step, ahead);
    const double slope_sign = ((ahead.x() - 4.0) * (ahead.y() - 3.5) < 0.0) ? -1.0 : 1.0;
    ++samples;
    return std::acos(std::min(1.0, std::fabs((d / d.len()) % exact_tangent(p, slope_sign))));
}

// The largest angle between the curve's derivative and its exact tangent at the samples within
// `near` of the touch point (counted in `samples`): equal steps over each curve, and steps from
// a thousandth down to 1e-9 either side of its parameter nearest the point.
double worst_angle_near_touch(const ssi_list& list, double near, int& samples) {
    double worst = 0.0;
    samples = 0;
    for (surf_surf_int* r : list.records()) {
        if (r->cur == nullptr) continue;
        constexpr int steps = 20000;
        double nearest_t = r->start_param, nearest = HUGE_VAL;
        for (int i = 0; i <= steps; ++i) {
            const double t = r->start_param + (r->end_param - r->start_param) * i / steps;
            position p;
            r->cur->eval(t, p);
            if ((p - touch).len() < nearest) {
                nearest = (p - touch).len();
                nearest_t = t;
            }
            worst = std::max(worst, angle_at(*r, t, near, samples));
        }
        // The parameter nearest the point, by golden sections about the nearest sample.
        const double spacing = (r->end_param - r->start_param) / steps;
        double lo = std::max(r->start_param, nearest_t - spacing), hi = std::min(r->end_param, nearest_t + spacing);
        auto distance = [&](double t) {
            position p;
            r->cur->eval(t, p);
            return (p - touch).len();
        };
        for (int k = 0; k < 100; ++k) {
            const double a = hi - 0.618 * (hi - lo), b = lo + 0.618 * (hi - lo);
            (distance(a) < distance(b) ? hi : lo) = distance(a) < distance(b) ? b : a;
        }
        const double at = 0.5 * (lo + hi);
        worst = std::max(worst, angle_at(*r, at, near, samples));
        for (double off = 1e-9; off < 1e-3; off *= 2)
            for (double t : {at - off, at + off})
                if (t >= r->start_param && t <= r->end_param) worst = std::max(worst, angle_at(*r, t, near, samples));
    }
    return worst;
}

TEST(touch_direction, CurveOfTwoRoundsTouchingOnePlaneRunsAlongItselfAtTheirTouchPoint) {
    // The normals' cross product was taken as the direction whenever its length passed 1e-9:
    // at and beside the touch point it is rounding, and the derivative pointed up to 90 degrees
    // off the curve. The derivative is now the curve's within a thousandth of a radian there,
    // whichever face box cuts the curve at the point.
    auto across_y = cylinder(position(4, 0, 4), vector(0, 1, 0), 1.0);
    auto across_x = cylinder(position(0, 3.5, 3.5), vector(1, 0, 0), 1.5);
    const box boxes[] = {
        box(position(2.5, 1.5, 2.5), position(4, 5.5, 5.5)), box(position(4, 1.5, 2.5), position(5.5, 5.5, 5.5)),
        box(position(2.5, 1.5, 2.5), position(5.5, 3.5, 5.5)), box(position(2.5, 3.5, 2.5), position(5.5, 5.5, 5.5)),
        box(position(2.5, 1.5, 2.5), position(5, 3.5, 5)), box(position(4, 3.5, 4), position(5, 5, 5)),
        box(position(2.5, 1.5, 2.5), position(5.5, 5.5, 5.5))};
    auto hollow_y = cylinder(position(4, 0, 4), vector(0, 1, 0), 1.0);
    auto hollow_x = cylinder(position(0, 3.5, 3.5), vector(1, 0, 0), 1.5);
    // The same cylinders as the blend makes them (another axis sense and seam).
    auto blend_y = std::make_unique<cone>(position(4, 0, 4), unit_vector(0, 1, 0), vector(M_SQRT1_2, 0, M_SQRT1_2), 1.0, 0.0, 1.0);
    auto blend_x = std::make_unique<cone>(position(0, 3.5, 3.5), unit_vector(-1, 0, 0), vector(0, 1.5 * M_SQRT1_2, 1.5 * M_SQRT1_2), 1.0, 0.0, 1.0);
    hollow_y->negate();
    hollow_x->negate();
    const surface* firsts[] = {blend_y.get(), across_y.get(), across_x.get(), hollow_y.get(), hollow_x.get()};
    const surface* seconds[] = {blend_x.get(), across_x.get(), across_y.get(), hollow_x.get(), across_y.get()};
    for (int pair = 0; pair < 5; ++pair)
    for (const box& corner : boxes) {
        SCOPED_TRACE(testing::Message() << "pair " << pair << " box " << corner.low().x() << " " << corner.low().y() << " " << corner.high().x() << " " << corner.high().y());
        ssi_list list(int_surf_surf(*firsts[pair], nullptr, nullptr, *seconds[pair], nullptr, nullptr, corner));
        ASSERT_GT(list.count(), 0);
        EXPECT_LE(worst_distance(list, *across_y, *across_x), resabs);
        int samples = 0;
        const double worst = worst_angle_near_touch(list, 0.05, samples);
        EXPECT_GT(samples, 20);
        EXPECT_LT(worst, 1e-3) << samples << " samples within 0.05 of the touch point";
    }
}

TEST(touch_direction, RoundEndInACylinderTangentToItsSideRunsAlongItselfAtTheTouchPoint) {
    // The round of radius 2 along y about (-3, y, 3) touches the plane x = -5 along its side
    // spring, and the upright cylinder of radius 5 about (0, 5), tangent to that plane along
    // x = -5, y = 5, crosses that line at (-5, 5, 3), where the two touch: there the lobes of
    // their curve run off as z - 3 = +-0.63 (y - 5). Each lobe's derivative keeps its own
    // direction up to the point: it turns between neighbouring samples no more than its chord.
    auto round = cylinder(position(-3, 0, 3), vector(0, -1, 0), 2.0);
    auto big = cylinder(position(0, 5, 0), vector(0, 0, 1), 5.0);
    const box face_box(position(-5, 5, -5), position(5, 10, 5));
    ssi_list list(int_surf_surf(*round, nullptr, nullptr, *big, nullptr, nullptr, face_box));
    const position point(-5, 5, 3);
    int lobes = 0;
    for (surf_surf_int* r : list.records()) {
        if (r->cur == nullptr || r->cur->periodic()) continue;
        for (double end : {r->start_param, r->end_param}) {
            position p;
            vector d;
            r->cur->eval(end, p, &d);
            if ((p - point).len() > 1e-9) continue;
            ++lobes;
            // At the point the lobe leaves along z - 3 = +-(2 / sqrt(10)) (y - 5), x fixed.
            const double lobe_slope = std::sqrt(0.4);
            const vector unit = d / d.len();
            EXPECT_LT(std::fabs(unit.x()), 1e-3);
            EXPECT_NEAR(std::fabs(unit.z() / unit.y()), lobe_slope, 2e-3);
            // Walking in from the point, the derivative's direction and the chord's agree.
            const double inwards = end == r->start_param ? 1.0 : -1.0, length = std::fabs(r->end_param - r->start_param);
            double worst = 0.0;
            for (int i = 1; i <= 400; ++i) {
                position a, b;
                vector da;
                const double ta = end + inwards * length * 1e-4 * i, tb = ta + inwards * length * 1e-6;
                r->cur->eval(ta, a, &da);
                r->cur->eval(tb, b);
                const vector chord = b - a;
                if (chord.len() < 1e-7 || da.len() == 0.0) continue;
                worst = std::max(worst, std::acos(std::min(1.0, std::fabs((chord / chord.len()) % (da / da.len())))));
            }
            EXPECT_LT(worst, 2e-3);
        }
    }
    EXPECT_EQ(lobes, 2);
}

TEST(touch_direction, TouchPointSnapThatDoesNotSettleIsReported) {
    // The loop of the round of radius 1 against the upright cylinder is cut by the box beside the
    // touch point (-5, 5, 4) and taken to it by Newton steps. With one step allowed the snap
    // cannot settle: the end stays where the march left it, and NO_CONVERGENCE is recorded
    // rather than the end left short silently.
    auto round = cylinder(position(-4, 0, 4), vector(0, -1, 0), 1.0);
    auto big = cylinder(position(0, 5, 0), vector(0, 0, 1), 5.0);
    const box face_box(position(-5, 5, -5), position(5, 10, 5));
    const err_mess_type no_convergence = geometry_errmod.message_code(GEOMETRY_NO_CONVERGENCE);
    auto snap_warnings = [&] {
        int count = 0;
        for (err_mess_type w : get_warnings()) count += w == no_convergence ? 1 : 0;
        return count;
    };
    auto end_distance = [&](const ssi_list& list) {
        double nearest = HUGE_VAL;
        for (surf_surf_int* r : list.records()) {
            if (r->cur == nullptr || r->cur->periodic()) continue;
            for (double t : {r->start_param, r->end_param}) {
                position p;
                r->cur->eval(t, p);
                nearest = std::min(nearest, (p - position(-5, 5, 4)).len());
            }
        }
        return nearest;
    };
    init_warnings();
    {
        ssi_list settled(int_surf_surf(*round, nullptr, nullptr, *big, nullptr, nullptr, face_box));
        EXPECT_EQ(snap_warnings(), 0);
        EXPECT_LT(end_distance(settled), 1e-9);
    }
    const int steps = ssi_touch_snap_step_budget();
    ssi_touch_snap_step_budget() = 1;
    init_warnings();
    ssi_list unsettled(int_surf_surf(*round, nullptr, nullptr, *big, nullptr, nullptr, face_box));
    ssi_touch_snap_step_budget() = steps;
    EXPECT_GE(snap_warnings(), 1);
    const double off = end_distance(unsettled);
    EXPECT_GT(off, 1e-9);
    EXPECT_LT(off, 10 * resabs);
    init_warnings();
}

}  // namespace
