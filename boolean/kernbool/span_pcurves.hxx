// The parameter curves of spans of a closed intersection curve. The intersector gives a closed
// curve one parameter curve per surface over one period of the curve, from the curve's start;
// a span of the curve between two graph vertices can start anywhere in the period and run on
// across the curve's start, past the end of that parameter curve.
#pragma once

#include <optional>

#include "solcore/pcurve.hxx"
#include "solcore/values.hxx"

// The parameter curve over [start, end] of a curve of period `period` whose parameter curve
// over one period is `pc`: pc itself moved by whole periods (its parameter point moved by the
// surface periods it winds through each period), joined to itself where the span runs across
// pc's end. Nothing when pc already covers the span, when the curve is not periodic, or when pc
// does not span one period (the caller keeps pc).
std::optional<pcurve> pcurve_over_span(const pcurve& pc, double period, double start, double end);

// The parameter point of pc at the curve parameter t, t moved by whole periods into pc's range
// (a guess for inverting the curve's point at t onto the surface).
par_pos pcurve_point_at(const pcurve& pc, double period, double t);
