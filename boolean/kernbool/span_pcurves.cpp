// Parameter curves over spans of closed intersection curves: pieces of the curve's one-period
// parameter curve moved by whole periods and joined across its end (span_pcurves.hxx).
#include "span_pcurves.hxx"

#include "curvix/bs2_curve.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"

#include <cmath>

namespace {

// The parameter-plane move of one turn of the curve: the difference of pc's ends, rounded to
// whole periods of the surface (a closed loop in the parameter plane moves by none).
par_vec winding_of(const pcurve& pc) {
    const interval range = pc.param_range();
    const par_vec gap = pc.eval_position(range.end_pt()) - pc.eval_position(range.start_pt());
    const surface& s = *pc.surf();
    auto whole_periods = [](double d, double period) { return period > 0.0 ? period * std::round(d / period) : 0.0; };
    return par_vec(whole_periods(gap.du, s.param_period_u()), whole_periods(gap.dv, s.param_period_v()));
}

// The parameter tolerance in the curve's period: how far a span's end may stand past pc's end.
double period_tolerance(double period) { return resnor * period; }

// Whole periods to move t back by so that it lies in [start, start + period).
double periods_before(double t, double start, double period) {
    return std::floor((t - start + period_tolerance(period)) / period);
}

bool spans_one_period(const pcurve& pc, double period) {
    return period > 0.0 && !pc.periodic() && std::fabs(pc.param_range().length() - period) <= period_tolerance(period);
}

}  // namespace

std::optional<pcurve> pcurve_over_span(const pcurve& pc, double period, double start, double end) {
    if (pc.empty() || !(end > start)) return std::nullopt;
    const interval range = pc.param_range();
    const double slack = period_tolerance(period);
    if (start >= range.start_pt() - slack && end <= range.end_pt() + slack) return std::nullopt;
    if (!spans_one_period(pc, period) || end - start > period + slack) return std::nullopt;
    const double turns = periods_before(start, range.start_pt(), period);
    const double low = start - turns * period, high = end - turns * period;
    const par_vec winding = winding_of(pc);
    bs2_curve held = bs2_curve_copy(pc.cur());
    if (high > range.end_pt() + slack) {
        // The next turn: pc moved on by a period along the curve and by the winding in the plane.
        bs2_curve next = bs2_curve_copy(pc.cur());
        bs2_curve_shift(next, winding);
        bs2_curve_reparam(next, range.end_pt(), range.end_pt() + range.length());
        // The ends of a fitted loop meet within its fit, not exactly.
        bs2_curve joined = bs2_curve_connect(held, next, std::max(pc.fitol(), resfit));
        bs2_curve_delete(next);
        bs2_curve_delete(held);
        if (joined == nullptr) return std::nullopt;
        held = joined;
    }
    const interval whole = bs2_curve_range(held);
    bs2_curve piece = bs2_curve_subset(held, interval(std::max(low, whole.start_pt()), std::min(high, whole.end_pt())));
    bs2_curve_delete(held);
    if (piece == nullptr) return std::nullopt;
    const interval got = bs2_curve_range(piece);
    bs2_curve_reparam(piece, got.start_pt() + turns * period, got.end_pt() + turns * period);
    bs2_curve_shift(piece, turns * winding);
    return pcurve(piece, pc.fitol(), *pc.surf());
}

par_pos pcurve_point_at(const pcurve& pc, double period, double t) {
    if (pc.empty() || !spans_one_period(pc, period)) return pc.eval_position(t);
    const interval range = pc.param_range();
    const double turns = periods_before(t, range.start_pt(), period);
    return pc.eval_position(t - turns * period) + turns * winding_of(pc);
}
