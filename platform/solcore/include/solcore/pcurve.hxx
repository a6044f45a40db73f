// Parameter-space curves: a `pcurve` is a curve in the (u, v) plane of a surface, held as a
// bs2_curve with its fit tolerance, a copy of the surface, a sense and a parameter shift.
#pragma once

#include "solcore/export.hxx"

#include <cstdio>

#include "curvix/bs2_curve.hxx"
#include "solcore/curve.hxx"
#include "solcore/surface.hxx"

class intcurve;

class SOLCORE_API pcurve {
public:
    pcurve() = default;
    // On the given parameter curve (taken) of a surface (copied).
    pcurve(bs2_curve cur, double fitol, const surface& sf);
    // Fitted to a model-space curve lying on the surface over range, so that the surface at
    // the parameter curve's point is within tol of the curve (0: the kernel's fit tolerance).
    // The parameterisation is the curve's. Raises SPLINE_FIT_FAILED when the fit misses.
    pcurve(const curve& c, const interval& range, const surface& sf, double tol = 0.0);
    // A copy of parameter curve `index` (1 or 2) of an intcurve, negated when asked and moved
    // by shift. Raises SPLINE_NO_PCURVE when it has none.
    pcurve(const intcurve& ic, int index, bool negated = false, const par_vec& shift = par_vec());
    pcurve(const pcurve& other);
    pcurve& operator=(const pcurve& other);
    ~pcurve();

    bool empty() const { return cur_ == nullptr; }
    bs2_curve cur() const { return cur_; }
    double fitol() const { return fitol_; }
    const surface* surf() const { return surf_; }

    par_pos eval_position(double t) const;
    par_vec eval_deriv(double t) const;
    void eval(double t, par_pos& uv, par_vec* first = nullptr, par_vec* second = nullptr) const;
    // The model-space point: the surface at the parameter point.
    position eval_model(double t) const;
    interval param_range() const;
    bool periodic() const;
    double param_period() const;

    // Reverses the direction (the point at t moves to -t).
    pcurve& negate();
    // Moves the curve in the parameter plane (by a period of the surface, typically).
    void shift(const par_vec& by);
    // New range [start, end] with the same shape.
    void reparam(double start, double end);
    // Splits at t: this keeps [start, t], the result is [t, end]; empty when t is not inside.
    pcurve split(double t);
    bool equal(const pcurve& other, double tol = 0.0) const;
    void debug(const char* leader, FILE* fp) const;

    // Save and restore inside a record.
    void save() const;
    static pcurve restore();

private:
    bs2_curve cur_ = nullptr;
    double fitol_ = 0.0;
    surface* surf_ = nullptr;
};
