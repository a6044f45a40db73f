// B-spline curves in a surface's parameter plane. A parameter point (u, v) is held as the
// model-space point (u, v, 0), so every operation is that of a model-space curve in the plane
// z = 0. Ownership and failure as for bs3_curve.
#pragma once

#include <cstdio>

#include "curvix/bs3_curve.hxx"

class bs2_curve_def {
public:
    bs2_curve_def() = default;
    explicit bs2_curve_def(bs_curve_data data) : data(std::move(data)) {}
    bs_curve_data data;
};
typedef bs2_curve_def* bs2_curve;

// Control points are (u, v, 0); the knot convention is that of bs3_curve_from_ctrlpts.
bs2_curve bs2_curve_from_ctrlpts(int degree, int rational, int closed, int periodic, int num_ctrlpts,
                                 const position ctrlpts[], const double weights[], double point_tol,
                                 int num_knots, const double knots[], double knot_tol);
void bs2_curve_to_array(bs2_curve bs, int& dim, int& deg, int& rat, int& num_ctrlpts,
                        position*& ctrlpts, double*& weights, int& num_knots, double*& knots);
// The straight line from start to end over [0, 1] (the tolerance is not needed: it is exact).
bs2_curve bs2_curve_make_line(const par_pos& start, const par_pos& end, double fitol = 0.0,
                              double* actual_tol = nullptr);
bs2_curve bs2_curve_interp(int n, const par_pos pts[], const par_vec* start_dir,
                           const par_vec* end_dir, double fitol = 0.0, double* actual_tol = nullptr);
bs2_curve bs2_curve_interp(int n, const position pts[], const unit_vector* start_dir,
                           const unit_vector* end_dir, double fitol = 0.0,
                           double* actual_tol = nullptr);
bs2_curve bs2_curve_make_rho_conic(const par_pos& start, const par_pos& shoulder, const par_pos& end,
                                   double rho, double tol = 0.0, double* actual_tol = nullptr);
bs2_curve bs2_curve_copy(bs2_curve bs);
void bs2_curve_delete(bs2_curve& bs);
// The model-space curve dropped into the plane z = 0 (x becomes u, y becomes v).
bs2_curve bs3_curve_to_bs2_curve(bs3_curve bs);
bs3_curve bs2_curve_to_bs3_curve(bs2_curve bs);

interval bs2_curve_range(bs2_curve bs);
int bs2_curve_nspans(bs2_curve bs);
int bs2_curve_closed(bs2_curve bs);
int bs2_curve_periodic(bs2_curve bs);
int bs2_curve_same(bs2_curve a, bs2_curve b, double tol = 0.0);
// Whether a radius function (its first coordinate the radius) is zero everywhere: every control
// point's first coordinate within tol of 0 (the curve lies in the hull of its control points).
// A null curve counts as zero.
int bs2_radius_is_zero(bs2_curve bs, double tol);

void bs2_curve_eval(double t, bs2_curve bs, par_pos& pos, par_vec* d1 = nullptr, par_vec* d2 = nullptr);
void bs2_curve_eval(double t, bs2_curve bs, par_pos& pos, par_vec& d1, par_vec& d2);
par_pos bs2_curve_position(double t, bs2_curve bs);
par_vec bs2_curve_deriv(double t, bs2_curve bs);
double bs2_curve_invert(const par_pos& pt, bs2_curve bs, const double* guess = nullptr);

void bs2_curve_reparam(bs2_curve bs, double start, double end);
void bs2_curve_reparam(double start, double end, bs2_curve bs);
void bs2_curve_reverse(bs2_curve bs);
// Moves the curve by a parameter-plane shift.
void bs2_curve_shift(bs2_curve bs, const par_vec& shift);
bs2_curve bs2_curve_split(bs2_curve& bs, double t);
bs2_curve bs2_curve_subset(bs2_curve bs, const interval& range);
bs2_curve bs2_curve_join(bs2_curve a, bs2_curve b);
bs2_curve bs2_curve_connect(bs2_curve a, bs2_curve b, double tol = 0.0);
void bs2_curve_extend(bs2_curve bs, const interval& range);
void bs2_curve_set_open(bs2_curve bs);
void bs2_curve_set_closed(bs2_curve bs);
void bs2_curve_set_periodic(bs2_curve bs);

void bs2_curve_debug(bs2_curve bs, const char* leader, FILE* fp);
