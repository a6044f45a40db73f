// Owning holders of the arrays that bs2_curve_to_array, bs3_curve_to_array and
// bs3_surface_to_array hand out (new[] arrays that the caller frees): the holder frees them
// when it goes, on the way out of an error too. Callers take the arrays through these rather
// than free them by hand.
#pragma once

#include <memory>

#include "curvix/bs2_curve.hxx"
#include "curvix/bs3_curve.hxx"
#include "curvix/bs3_surface.hxx"

template <class T>
using bs_array = std::unique_ptr<T[]>;

// A curve's data: control points, weights (null unless rational) and knots, with the end
// knots left out (bs3_curve_from_ctrlpts' convention).
struct bs_curve_arrays {
    int dim = 0;
    int degree = 0;
    int rational = 0;
    int count = 0;  // control points
    int knot_count = 0;
    bs_array<position> points;
    bs_array<double> weights;
    bs_array<double> knots;
};

// A surface's data: the control net (u varying fastest, as bs3_surface_to_array gives it) and
// each direction's degree and knots.
struct bs_surface_arrays {
    int dim = 0;
    int rational_u = 0, rational_v = 0;
    int form_u = 0, form_v = 0;
    int pole_u = 0, pole_v = 0;
    int num_u = 0, num_v = 0;
    int degree_u = 0, degree_v = 0;
    int num_uknots = 0, num_vknots = 0;
    bs_array<position> points;
    bs_array<double> weights;
    bs_array<double> uknots;
    bs_array<double> vknots;
};

namespace bs_arrays_detail {
// The arrays of either curve kind, through its to_array function.
template <class Curve>
bs_curve_arrays curve_arrays(Curve bs, void (*to_array)(Curve, int&, int&, int&, int&, position*&, double*&, int&,
                                                         double*&)) {
    bs_curve_arrays a;
    position* points = nullptr;
    double* weights = nullptr;
    double* knots = nullptr;
    to_array(bs, a.dim, a.degree, a.rational, a.count, points, weights, a.knot_count, knots);
    a.points.reset(points);
    a.weights.reset(weights);
    a.knots.reset(knots);
    return a;
}
}  // namespace bs_arrays_detail

inline bs_curve_arrays bs3_curve_arrays(bs3_curve bs) { return bs_arrays_detail::curve_arrays(bs, &bs3_curve_to_array); }
inline bs_curve_arrays bs2_curve_arrays(bs2_curve bs) { return bs_arrays_detail::curve_arrays(bs, &bs2_curve_to_array); }

inline bs_surface_arrays bs3_surface_arrays(bs3_surface bs) {
    bs_surface_arrays a;
    position* points = nullptr;
    double* weights = nullptr;
    double* uknots = nullptr;
    double* vknots = nullptr;
    bs3_surface_to_array(bs, a.dim, a.rational_u, a.rational_v, a.form_u, a.form_v, a.pole_u, a.pole_v, a.num_u,
                         a.num_v, points, weights, a.degree_u, a.num_uknots, uknots, a.degree_v, a.num_vknots,
                         vknots);
    a.points.reset(points);
    a.weights.reset(weights);
    a.uknots.reset(uknots);
    a.vknots.reset(vknots);
    return a;
}
