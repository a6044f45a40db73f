// Intervals on one curve. Bounds of a periodic curve are kept in its primary range; a finite
// interval whose end is below its start runs across the seam.
#include "rondix/curve_interval.hxx"

#include <algorithm>
#include <cmath>

#include "rondix/blend_debug.hxx"
#include "rondix/blend_utilities.hxx"
#include "rondix/blending_errors.hxx"
#include "solcore/curve.hxx"
#include "solcore/debug.hxx"
#include "solcore/errors.hxx"
#include "solcore/tolerance.hxx"

namespace {

// Raised by start_pt, end_pt, mid_pt and length when the interval lacks the bounds they need, so a
// caller tests the kind first.
[[noreturn]] void not_finite() { sys_error(blending_error_code(BL_CI_NOT_FINITE)); }
[[noreturn]] void curves_differ() { sys_error(blending_error_code(BL_CURVES_DIFFER)); }

bool tracing() { return blend1_module_header.on(40); }
const char* tf(bool b) { return b ? "T" : "F"; }

}  // namespace

// Turns a distance along the curve into a parameter step by dividing by the speed at t: at speed
// 4, a distance of 0.002 is a step of 0.0005. The step holds only near t, so callers work it out
// again for each place they compare.
double curve_param_step(const curve* c, parameter t, double distance) {
    // A curve that stops moving at t gives no speed to divide by: the distance is then taken
    // as it stands (see docs/blending.md).
    double speed = c != nullptr ? c->eval_deriv(t).len() : 0.0;
    return speed > 0.0 ? distance / speed : distance;
}

double curve_respar(const curve* c, parameter t) { return curve_param_step(c, t, resabs); }

// On a periodic curve both bounds are first brought into the primary range, so an end below its
// start is legal and means a run across the seam. With range 0 to 6, bounds 5 and 7 become 5 and
// 1. On any other curve an end that is not past the start by the tolerance gives an empty
// interval.
curve_interval::curve_interval(double start, double end, const curve* c) : curve_(c) {
    double r0 = curve_respar(c, 0.0);
    if (c != nullptr && c->periodic()) {
        interval range = c->param_range();
        start_ = primary_value(start, range);
        end_ = primary_value(end, range);
        // Bounds that reduce to the same value count as nothing, not as a full turn; a whole
        // period has to be asked for as universal.
        if (std::fabs(end_ - start_) < r0) {
            if (tracing()) vorn_fprintf(debug_file_ptr, "\nmaking null interval on periodic curve\n");
            kind_ = ci_empty;
        } else {
            kind_ = ci_finite;
        }
    } else {
        start_ = start;
        end_ = end;
        kind_ = end > start + r0 ? ci_finite : ci_empty;
    }
}

curve_interval::curve_interval(int universal, const curve* c)
    : kind_(universal != 0 ? ci_universal : ci_empty), curve_(c) {}

// The one bound is stored as given, without being brought into the primary range of a periodic
// curve.
curve_interval::curve_interval(int start_bounded, double p, const curve* c) : curve_(c) {
    if (start_bounded != 0) {
        kind_ = ci_end_unbounded;
        start_ = p;
    } else {
        kind_ = ci_start_unbounded;
        end_ = p;
    }
}

curve_interval::curve_interval(interval r, const curve* c) : curve_(c) {
    // A range one period long has to be caught here: its two ends reduce to the same primary
    // value, and the constructor used below would make it empty.
    if (c != nullptr && c->periodic() && std::fabs(r.length() - c->param_period()) < curve_respar(c, 0.0)) {
        kind_ = ci_universal;
        return;
    }
    *this = curve_interval(r.start_pt(), r.end_pt(), c);
}

double curve_interval::start_pt() const {
    if (!start_bounded()) not_finite();
    return start_;
}

double curve_interval::end_pt() const {
    if (!end_bounded()) not_finite();
    return end_;
}

// Across the seam, the mean of the bounds is the middle of the part left out, so it is moved by
// half a period, towards the side that keeps it in range. With range 0 to 6, an interval from 5 to
// 2 has mean 3.5, which is above the range's middle 3, and gives 0.5.
double curve_interval::mid_pt() const {
    if (!finite()) not_finite();
    double m = (start_ + end_) * 0.5;
    if (curve_ != nullptr && curve_->periodic() && end_ < start_) {
        double h = curve_->param_period() * 0.5;
        double middle = curve_->param_range().mid_pt();
        return middle >= m ? m + h : m - h;
    }
    return m;
}

double curve_interval::length() const {
    if (!finite()) not_finite();
    // With period 6, an interval from 5 to 1 has length 6 - 5 + 1 = 2.
    if (curve_ != nullptr && curve_->periodic() && end_ < start_) return curve_->param_period() - start_ + end_;
    return end_ - start_;
}

// An interval that is not finite answers 0, the empty one included, so callers that want to drop
// both must also ask empty().
int curve_interval::small() const {
    if (!finite()) return 0;
    double len = length();
    double r = curve_respar(curve_, mid_pt());
    if (tracing()) vorn_fprintf(debug_file_ptr, "\n\tsmall: len %.10g  respar %.10g", len, r);
    return len < r;
}

// Whether t lies in the interval, widened at each bound by the tolerance measured there. The
// parameter t is compared as it comes and is not brought into the primary range.
int curve_interval::operator>>(double t) const {
    switch (kind_) {
    case ci_universal: return 1;
    case ci_empty: return 0;
    case ci_end_unbounded: return t > start_ - curve_respar(curve_, start_);
    case ci_start_unbounded: return t < end_ + curve_respar(curve_, end_);
    case ci_finite: break;
    }
    double rs = curve_respar(curve_, start_);
    double re = curve_respar(curve_, end_);
    // Across the seam the interval is two pieces, one after the start and one before the end, so
    // either test is enough.
    if (curve_ != nullptr && curve_->periodic() && end_ < start_) return t > start_ - rs || t < end_ + re;
    return start_ - rs < t && t < end_ + re;
}

// A universal interval answers 1 for every t, here and in at_end, since no place on it is more an
// end than another.
int curve_interval::at_start(parameter t) const {
    if (kind_ == ci_universal) return 1;
    if (!start_bounded()) return 0;
    return std::fabs(t - start_) < curve_respar(curve_, start_);
}

int curve_interval::at_end(parameter t) const {
    if (kind_ == ci_universal) return 1;
    if (!end_bounded()) return 0;
    return std::fabs(t - end_) < curve_respar(curve_, end_);
}

void curve_interval::debug(FILE* fp) const {
    switch (kind_) {
    case ci_finite: vorn_fprintf(fp, "%g : %g", start_, end_); break;
    case ci_universal: vorn_fprintf(fp, "universal"); break;
    case ci_empty: vorn_fprintf(fp, "empty"); break;
    case ci_end_unbounded: vorn_fprintf(fp, "%g : unbounded at end", start_); break;
    case ci_start_unbounded: vorn_fprintf(fp, "unbounded at start : %g", end_); break;
    default: vorn_fprintf(fp, "undefined ci_type"); break;
    }
    vorn_fprintf(fp, " curve is ");
    debug_pointer(curve_, fp);
}

int same_curve(const curve_interval& a, const curve_interval& b) { return a.base_curve() == b.base_curve(); }

// The common part of two intervals on one curve. The simple kinds go first, then pairs with an
// unbounded side are reduced, and the rest compares four finite bounds.
curve_interval operator&(const curve_interval& a, const curve_interval& b) {
    if (!same_curve(a, b)) curves_differ();
    const curve* c = a.base_curve();
    if (a.empty() || b.empty()) return curve_interval(0, c);
    if (a.universal()) return b;
    if (b.universal()) return a;
    auto I = [c](double x, double y) { return curve_interval(x, y, c); };

    // A mixed pair is cut to a finite or empty interval and intersected again with the operand
    // whose other bound was not yet used. From 2 onward with 3 to 5 gives 2 to 5, then 3 to 5.
    // Each step removes an unbounded side, so the recursion ends.
    if (a.end_unbounded() && b.end_bounded()) return I(a.start_pt(), b.end_pt()) & b;
    if (a.start_unbounded() && b.start_bounded()) return I(b.start_pt(), a.end_pt()) & b;
    if (b.end_unbounded() && a.end_bounded()) return I(b.start_pt(), a.end_pt()) & a;
    if (b.start_unbounded() && a.start_bounded()) return I(a.start_pt(), b.end_pt()) & a;
    // Two intervals bounded on the same side only: the common part keeps that side's nearer
    // bound (see docs/blending.md).
    if (a.end_unbounded() && b.end_unbounded()) return a.start_pt() >= b.start_pt() ? a : b;
    if (a.start_unbounded() && b.start_unbounded()) return a.end_pt() <= b.end_pt() ? a : b;

    double as = a.start_pt(), ae = a.end_pt(), bs = b.start_pt(), be = b.end_pt();
    // The tolerances at the bounds of a serve for the bounds of b as well.
    double tl = curve_respar(c, as);
    double th = curve_respar(c, ae);
    bool periodic = c != nullptr && c->periodic();
    bool a_inv = ae < as;
    bool b_inv = be < bs;
    if (tracing())
        vorn_fprintf(debug_file_ptr, "\n&: a_inv %s b_inv %s respar_la %g respar_ha %g", tf(a_inv), tf(b_inv), tl, th);
    curve_interval none(0, c);

    // Both contain the seam, so the part around it runs from the later start to the earlier end: 5
    // to 1 with 4 to 2 gives 5 to 1.
    if (periodic && a_inv && b_inv) return I(std::max(as, bs), std::min(ae, be));
    // Only a crosses the seam, so b is placed against its two pieces. With a from 5 to 1 on range
    // 0 to 6, b from 0.5 to 3 gives 0.5 to 1, and b from 2 to 5.5 gives 5 to 5.5. Overlaps within
    // tolerance give none.
    if (periodic && a_inv) {
        if (bs < ae + th) {
            if (be > ae + th) return bs > ae - th ? none : I(bs, ae);
            return b;
        }
        if (be <= as - tl) return none;
        if (bs >= as - tl) return b;
        return as > be - th ? none : I(as, be);
    }
    if (periodic && b_inv) {
        if (as < be + tl) {
            if (ae > be + th) return as > be - th ? none : I(as, be);
            return a;
        }
        if (ae <= bs - th) return none;
        if (as >= bs - tl) return a;
        return bs > ae - th ? none : I(bs, ae);
    }
    // Ends that agree within tolerance return the operand itself, so its bounds pass on unchanged:
    // 2 to 5 with 1 to 3 gives 2 to 3, but 2 to 5 with 1 to 5 gives a.
    if (as > bs) {
        if (as >= be + tl) return none;
        if (be < ae - th) return I(as, be);
        return a;
    }
    if (bs >= ae + th) return none;
    if (ae < be - th) return I(bs, ae);
    return b;
}

int operator&&(const curve_interval& a, const curve_interval& b) {
    if (!same_curve(a, b)) curves_differ();
    curve_interval common = a & b;
    return common.finite() || common.universal();
}

// Stricter than a failed &&: intervals that only touch are not disjoint. For 0 to 2 and 2 to 5 the
// common part is empty, but the second contains the bound 2 within tolerance, so the answer is 0.
int disjoint(const curve_interval& a, const curve_interval& b) {
    int result = 1;
    // This is the interval operator && above, not the built-in one, so it raises an error when the
    // curves differ.
    if (a && b) result = 0;
    else if (a.start_bounded() && (b >> a.start_pt())) result = 0;
    else if (a.end_bounded() && (b >> a.end_pt())) result = 0;
    else if (b.start_bounded() && (a >> b.start_pt())) result = 0;
    else if (b.end_bounded() && (a >> b.end_pt())) result = 0;
    if (tracing()) vorn_fprintf(debug_file_ptr, "\ndisjoint for curve_intervals returning %s\n", tf(result != 0));
    return result;
}
