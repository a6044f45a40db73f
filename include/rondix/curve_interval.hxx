// An interval of parameter on one curve, aware of the curve's period: finite, the whole curve,
// nothing, or bounded on one side only. Every comparison uses the parameter tolerance
// resabs / |C'(t)| at the parameter concerned. Choices are in docs/blending.md ("Curve
// intervals").
#pragma once

#include "rondix/export.hxx"

#include <cstdint>
#include <cstdio>

#include "solcore/values.hxx"

class curve;

enum ci_type : std::int32_t {
    ci_finite = 0,
    ci_universal = 1,
    ci_empty = 2,
    ci_end_unbounded = 3,    // from start onwards
    ci_start_unbounded = 4,  // up to end
};

class RONDIX_API curve_interval {
public:
    // From start to end. On a periodic curve both are brought into the primary range and an end
    // below the start makes an interval across the seam; a pair closer than the tolerance (one
    // whole period apart included) is empty. On another curve an end not beyond the start by
    // more than the tolerance gives an empty interval. Pass the bounds as doubles: an int first
    // argument chooses the half-bounded form below.
    curve_interval(double start, double end, const curve* c);
    // The whole curve when `universal` is non-zero, else nothing.
    curve_interval(int universal, const curve* c);
    // From p onwards when `start_bounded` is non-zero, else up to p.
    curve_interval(int start_bounded, double p, const curve* c);
    // From an interval: the whole curve when it spans one period of a periodic curve.
    curve_interval(interval r, const curve* c);

    int empty() const { return kind_ == ci_empty; }
    int finite() const { return kind_ == ci_finite; }
    int universal() const { return kind_ == ci_universal; }
    int end_unbounded() const { return kind_ == ci_end_unbounded; }
    int start_unbounded() const { return kind_ == ci_start_unbounded; }
    int start_bounded() const { return kind_ == ci_finite || kind_ == ci_end_unbounded; }
    int end_bounded() const { return kind_ == ci_finite || kind_ == ci_start_unbounded; }
    ci_type kind() const { return kind_; }
    const curve* base_curve() const { return curve_; }

    // Raise BL_CI_NOT_FINITE when the interval has no such bound (mid_pt and length: when it
    // is not finite).
    double start_pt() const;
    double end_pt() const;
    double mid_pt() const;
    double length() const;
    // A finite interval shorter than the tolerance at its middle.
    int small() const;

    // Whether t lies in the interval (strictly, the tolerance added at each bound).
    int operator>>(double t) const;
    int at_start(parameter t) const;
    int at_end(parameter t) const;
    // Unchanged: the interval itself.
    curve_interval operator-() const { return *this; }

    void debug(FILE* fp) const;

private:
    double start_ = 0.0;
    double end_ = 0.0;
    ci_type kind_ = ci_empty;
    const curve* curve_ = nullptr;
};

// The step in parameter at t on c that moves `distance` along it: the distance over the
// curve's speed there, or the distance itself where the curve does not move (zero speed).
RONDIX_API double curve_param_step(const curve* c, parameter t, double distance);
// The tolerance in parameter at t on c: curve_param_step of resabs.
RONDIX_API double curve_respar(const curve* c, parameter t);

RONDIX_API int same_curve(const curve_interval& a, const curve_interval& b);
// The common part; raises BL_CURVES_DIFFER for intervals on different curves. Never split in
// two: where a wrapped interval meets an ordinary one at both pieces, one piece is returned.
RONDIX_API curve_interval operator&(const curve_interval& a, const curve_interval& b);
// Whether the two overlap (the common part is finite or universal); BL_CURVES_DIFFER as above.
RONDIX_API int operator&&(const curve_interval& a, const curve_interval& b);
// Whether the two neither overlap nor touch within the tolerance.
RONDIX_API int disjoint(const curve_interval& a, const curve_interval& b);
