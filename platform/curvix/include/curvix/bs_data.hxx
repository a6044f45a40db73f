// The data behind every B-spline of the spline layer: a clamped knot vector and homogeneous
// control points, for curves and for tensor-product surfaces. The conventions (knot counts,
// grid layout, closed and periodic forms) are written in docs/geometry.md, section "Splines".
#pragma once

#include "curvix/export.hxx"

#include <cmath>

#include <atomic>
#include <vector>

#include "solcore/values.hxx"

// Form of a spline in one direction.
enum bs_form { bs_form_open = 0, bs_form_closed = 1, bs_form_periodic = 2 };

// The span an evaluator found last, tried first next time. Only a hint: it is checked before
// use, so it never changes a result, and it is safe to share between threads.
class CURVIX_API bs_span_hint {
public:
    bs_span_hint() = default;
    bs_span_hint(const bs_span_hint& other) : span_(other.get()) {}
    bs_span_hint& operator=(const bs_span_hint& other) {
        set(other.get());
        return *this;
    }
    int get() const { return span_.load(std::memory_order_relaxed); }
    void set(int span) const { span_.store(span, std::memory_order_relaxed); }

private:
    mutable std::atomic<int> span_{-1};
};

// The homogeneous coordinate x w, moved by at most a few units in the last place so that
// dividing it by w gives x back exactly where some value does: a rational control point then
// saves the coordinates it was restored from.
inline double homogeneous_coordinate(double x, double w) {
    const double h = x * w;
    if (w == 1.0 || h / w == x) return h;
    double above = h, below = h;
    for (int step = 0; step < 4; ++step) {
        above = std::nextafter(above, HUGE_VAL);
        below = std::nextafter(below, -HUGE_VAL);
        if (above / w == x) return above;
        if (below / w == x) return below;
    }
    return h;
}

// A B-spline curve in homogeneous form. The knot vector is the full, clamped one
// (control_count + degree + 1 knots, the first and the last degree + 1 of them equal).
// Each control point is stored as (w x, w y, w z, w); a non-rational curve has every w = 1.
struct CURVIX_API bs_curve_data {
    int degree = 1;
    bool rational = false;
    int form = bs_form_open;
    std::vector<double> knots;
    std::vector<double> hpoints;  // 4 numbers per control point
    bs_span_hint span_hint;

    int control_count() const { return static_cast<int>(hpoints.size() / 4); }
    double start_param() const { return knots[degree]; }
    double end_param() const { return knots[control_count()]; }
    position control_point(int i) const {
        const double* h = &hpoints[4 * i];
        return {h[0] / h[3], h[1] / h[3], h[2] / h[3]};
    }
    double weight(int i) const { return hpoints[4 * i + 3]; }
    void set_control_point(int i, const position& p, double w) {
        double* h = &hpoints[4 * i];
        h[0] = homogeneous_coordinate(p.x(), w);
        h[1] = homogeneous_coordinate(p.y(), w);
        h[2] = homogeneous_coordinate(p.z(), w);
        h[3] = w;
    }
    // Number of spans of non-zero length.
    int span_count() const;
    // Brings a parameter into the range: periodic curves wrap, others are clamped.
    double primary_param(double t) const;

    // Position and up to `derivs` (0..3) derivatives at t; out[0] is the point.
    void evaluate(double t, int derivs, vector out[4]) const;
    position point_at(double t) const;

    // Checks the invariants (sizes, monotone clamped knots, positive weights).
    bool valid() const;
};

// A tensor-product B-spline surface. Control points are stored u-major: the point (i, j),
// i along u and j along v, is number i * v_count + j. Pole flags: bit 1 the low side
// collapses to a point, bit 2 the high side.
struct CURVIX_API bs_surface_data {
    int degree_u = 1, degree_v = 1;
    bool rational = false;
    int form_u = bs_form_open, form_v = bs_form_open;
    int pole_u = 0, pole_v = 0;
    int count_u = 0, count_v = 0;
    std::vector<double> knots_u, knots_v;
    std::vector<double> hpoints;  // 4 numbers per control point, u-major
    bs_span_hint span_hint_u, span_hint_v;

    double start_u() const { return knots_u[degree_u]; }
    double end_u() const { return knots_u[count_u]; }
    double start_v() const { return knots_v[degree_v]; }
    double end_v() const { return knots_v[count_v]; }
    const double* hpoint(int i, int j) const { return &hpoints[4 * (i * count_v + j)]; }
    double* hpoint(int i, int j) { return &hpoints[4 * (i * count_v + j)]; }
    position control_point(int i, int j) const {
        const double* h = hpoint(i, j);
        return {h[0] / h[3], h[1] / h[3], h[2] / h[3]};
    }
    par_pos primary_param(const par_pos& uv) const;

    // Position and derivatives at (u, v): out[0] point, out[1] Su, out[2] Sv, and with
    // derivs >= 2 out[3] Suu, out[4] Suv, out[5] Svv.
    void evaluate(const par_pos& uv, int derivs, vector out[6]) const;
    position point_at(const par_pos& uv) const;

    // The curve of constant v running in u (along = 0) or of constant u running in v (1).
    bs_curve_data param_line(int along, double value) const;
    bool valid() const;
};
