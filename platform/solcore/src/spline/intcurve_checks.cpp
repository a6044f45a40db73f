// The check of an intcurve's exact points against its spline (docs/intersections.md,
// "Intersection curves that leave their fit"): strays beyond the fit tolerance, points off the
// curve's surfaces, jumps, turns otherwise than the spline and stretches running back.
#include "solcore/intcurve_checks.hxx"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "curvix/bs3_curve.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

namespace {

// Equal pieces the range is sampled in (each at its ends and middle), and the most halvings
// spent on one part between samples whose exact points jump.
constexpr int check_pieces = 32;
constexpr int most_halvings = 40;
// The most parts one part between samples may be halved into while looking for a jump: on a
// sound curve the offset's change shrinks with the part, across a jump it never does. Spending
// them all is reported as a jump.
constexpr int pieces_per_sample = 24;
// A point may lie this much farther from the spline than the fit tolerance: the tolerance is
// measured at the middles of the fitted spans, and a sample elsewhere in a span can lie a little
// farther.
constexpr double stray_margin = 0.5;
// A change of the exact points' offset from the spline between neighbours, or a run of the
// spline, shorter than the fit tolerance plus this many resabs says nothing (the relaxation
// onto the surfaces settles to a hundredth of resabs).
constexpr double jump_in_resabs = 10.0;

// The exact direction may turn between neighbouring samples by this much more (or otherwise)
// than the spline's does, as the difference of the unit tangents' changes. Sound curves of the
// test suites and the Boolean long run stay below 3e-4; the broken end curves of a round, whose
// last span bent onto another branch, reach 0.05 to 0.8.
constexpr double direction_change = 1e-2;

struct curve_sample {
    double t;
    position exact;
    position spline;
    vector exact_direction;   // unit, zero where the curve's derivative vanishes
    vector spline_direction;  // the same of the spline, in the curve's sense
};

vector unit_or_zero(const vector& v) { return v.len() > 0.0 ? v / v.len() : vector(); }

curve_sample sample_at(const intcurve& c, double t) {
    curve_sample s;
    s.t = t;
    vector exact_d, spline_d;
    c.eval(t, s.exact, &exact_d);
    bs3_curve_eval(c.reversed() ? -t : t, c.cur(), s.spline, &spline_d);
    s.exact_direction = unit_or_zero(exact_d);
    s.spline_direction = unit_or_zero(c.reversed() ? -spline_d : spline_d);
    return s;
}

bool has_directions(const curve_sample& s) { return s.exact_direction.len_sq() > 0.0 && s.spline_direction.len_sq() > 0.0; }

// The direction fault between two neighbouring samples: the exact direction turns otherwise
// than the spline's, and so does the chord through the exact points. Beside a point where the
// surfaces touch the exact direction (their normals' cross product) is rounding, while the points
// stay right: the chords tell such an end from a curve that left its spline.
intcurve_check direction_fault(const curve_sample& a, const curve_sample& b) {
    if (!has_directions(a) || !has_directions(b)) return {};
    const double change = ((b.exact_direction - a.exact_direction) - (b.spline_direction - a.spline_direction)).len();
    if (change <= direction_change) return {};
    const vector exact_chord = b.exact - a.exact, spline_chord = b.spline - a.spline;
    const double shortest = jump_in_resabs * resabs;
    if (exact_chord.len() <= shortest || spline_chord.len() <= shortest) return {};
    if ((unit_or_zero(exact_chord) - unit_or_zero(spline_chord)).len() <= direction_change) return {};
    return {intcurve_fault::turns, 0.5 * (a.t + b.t), change};
}

// Whether the exact points run against the spline between a and b.
bool runs_back(const curve_sample& a, const curve_sample& b) {
    const vector along = b.spline - a.spline;
    return along.len() > jump_in_resabs * resabs && (b.exact - a.exact) % along < 0.0;
}

// How much the exact curve's offset from its spline changes between a and b. The exact points
// follow the spline continuously (each is the spline's point moved onto the curve), so on a
// sound curve this shrinks with the piece; across a jump it stays the jump's length.
double offset_change(const curve_sample& a, const curve_sample& b) {
    return ((b.exact - b.spline) - (a.exact - a.spline)).len();
}

// Halves the piece [a, b] wherever the offset changes by more than `tolerance` across a part,
// until every part is within it, the parts are as short as `halvings` allows, or the piece's
// budget of parts is spent: a jump, or a stretch running back, is reported, else nothing.
intcurve_check settle_piece(const intcurve& c, const curve_sample& first, const curve_sample& last, double tolerance,
                            int halvings) {
    std::vector<std::pair<std::pair<curve_sample, curve_sample>, int>> pending{{{first, last}, 0}};
    int parts = 0;
    while (!pending.empty()) {
        const auto [ends, depth] = pending.back();
        pending.pop_back();
        const auto& [a, b] = ends;
        if (runs_back(a, b)) return {intcurve_fault::turns_back, 0.5 * (a.t + b.t), (b.exact - a.exact).len()};
        const double change = offset_change(a, b);
        if (change <= tolerance) continue;
        if (depth >= halvings || ++parts > pieces_per_sample) return {intcurve_fault::jumps, 0.5 * (a.t + b.t), change};
        const curve_sample m = sample_at(c, 0.5 * (a.t + b.t));
        pending.push_back({{m, b}, depth + 1});
        pending.push_back({{a, m}, depth + 1});
    }
    return {};
}

}  // namespace

intcurve_check check_intcurve(const intcurve& c, const interval& range) {
    if (!range.finite() || !(range.length() > 0.0)) return {};
    // A kind whose spline is the curve cannot leave it.
    if (std::strcmp(c.get_int_cur().type_name(), "exactcur") == 0) return {};
    const int n = check_pieces;
    const double allowed = (1.0 + stray_margin) * c.fitol() + resabs;
    // A jump no larger than the fit tolerance is within what the spline itself may be off by.
    const double jump = c.fitol() + jump_in_resabs * resabs;
    // The samples in order: the ends of the pieces and their middles.
    std::vector<curve_sample> samples(2 * n + 1);
    for (int i = 0; i <= 2 * n; ++i)
        samples[i] = sample_at(c, i == 2 * n ? range.end_pt() : range.interpolate(double(i) / (2 * n)));
    for (const curve_sample& s : samples) {
        if (const double stray = (s.exact - s.spline).len(); stray > allowed)
            return {intcurve_fault::strays_from_fit, s.t, stray};
        // An evaluation that kept the spline's point, the true point being out of its reach,
        // lies off the surfaces while following the spline exactly: only points the evaluation
        // left where the spline put them are measured against the surfaces.
        if ((s.exact - s.spline).len_sq() != 0.0) continue;
        if (const double gap = c.get_int_cur().surface_gap(s.exact); gap > jump_in_resabs * resabs)
            return {intcurve_fault::leaves_surfaces, s.t, gap};
    }
    for (int i = 0; i < 2 * n; ++i) {
        if (const intcurve_check turned = direction_fault(samples[i], samples[i + 1]); turned.fault != intcurve_fault::none)
            return turned;
        const intcurve_check settled = settle_piece(c, samples[i], samples[i + 1], jump, most_halvings);
        if (settled.fault != intcurve_fault::none) return settled;
    }
    return {};
}

std::string intcurve_edge_fault(EDGE* edge) {
    if (edge == nullptr || edge->geometry() == nullptr) return {};
    const curve& k = edge->geometry()->equation();
    if (k.type() != intcurve_type) return {};
    const interval r = edge->param_range();
    const interval own = edge->sense() == REVERSED ? interval(-r.end_pt(), -r.start_pt()) : r;
    const intcurve_check found = check_intcurve(static_cast<const intcurve&>(k), own);
    if (found.fault == intcurve_fault::none) return {};
    const char* what = found.fault == intcurve_fault::strays_from_fit ? "strays from its spline beyond its fit tolerance"
                       : found.fault == intcurve_fault::jumps         ? "jumps between neighbouring points"
                       : found.fault == intcurve_fault::turns         ? "turns otherwise than its spline between neighbouring points"
                       : found.fault == intcurve_fault::turns_back    ? "runs back against its spline"
                                                                      : "leaves the surfaces it lies on";
    char text[200];
    std::snprintf(text, sizeof text, "an intersection edge whose curve %s (%.3g at parameter %.9g)", what, found.size,
                  found.param);
    return text;
}
