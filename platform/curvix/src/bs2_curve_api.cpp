// The public operations on parameter-plane B-spline curves: each is the model-space operation
// on the curve held in the plane z = 0.
#include <algorithm>
#include <cmath>

#include "bs_construction.hxx"
#include "curvix/bs2_curve.hxx"
#include "curvix/spline_library.hxx"

using namespace bs_detail;

namespace {
// Takes the data by value so that callers can move it in. It also clears the last error, so it
// belongs at the very end of an operation that has succeeded. The new object is the caller's, to
// be released with bs2_curve_delete.
bs2_curve wrap(bs_curve_data d) {
    bs_set_error(bs_ok);
    return new bs2_curve_def(std::move(d));
}
// Takes a model-space result and returns it as a parameter curve (null stays null).
bs2_curve adopt(bs3_curve c) {
    // The error code stays as the model-space operation set it, so a refusal there can still be
    // read through bs_last_error.
    if (!c) return nullptr;
    // The data is moved out before the model-space object is deleted. What else that object
    // carries, such as its fitol, is dropped.
    bs2_curve r = new bs2_curve_def(std::move(c->data));
    delete c;
    return r;
}
// A temporary model-space view of a parameter curve.
bs3_curve_def view(bs2_curve bs) { return bs3_curve_def(bs->data); }
position as_position(const par_pos& p) { return {p.u, p.v, 0.0}; }
par_pos as_par_pos(const vector& v) { return {v.x(), v.y()}; }
}  // namespace

bs2_curve bs2_curve_from_ctrlpts(int degree, int rational, int closed, int periodic, int num_ctrlpts,
                                 const position ctrlpts[], const double weights[], double point_tol,
                                 int num_knots, const double knots[], double knot_tol) {
    // Tested here because the copy below reads the array before make_curve_data is reached.
    if (!ctrlpts) {
        bs_set_error(bs_bad_counts);
        return nullptr;
    }
    // A negative count becomes an empty copy instead of a backward iterator range. The count
    // itself is still passed on unchanged.
    std::vector<position> flat(ctrlpts, ctrlpts + std::max(num_ctrlpts, 0));
    // Inversion and comparison run in three dimensions, so a z left in the points would distort
    // their distances.
    for (auto& p : flat) p.set_z(0.0);
    // Periodic wins when both flags are set.
    int form = periodic ? bs_form_periodic : closed ? bs_form_closed : bs_form_open;
    bs_curve_data d;
    if (!make_curve_data(degree, rational, form, num_ctrlpts, flat.data(), weights, point_tol, num_knots,
                         knots, knot_tol, d))
        return nullptr;
    return wrap(std::move(d));
}

void bs2_curve_to_array(bs2_curve bs, int& dim, int& deg, int& rat, int& num_ctrlpts, position*& ctrlpts,
                        double*& weights, int& num_knots, double*& knots) {
    // The control points still come out as three-component positions; dim tells the caller that
    // two of them count. bs2_curve_arrays takes ownership of the arrays.
    dim = 2;
    curve_to_arrays(bs->data, deg, rat, num_ctrlpts, ctrlpts, weights, num_knots, knots);
}

bs2_curve bs2_curve_make_line(const par_pos& start, const par_pos& end, double, double* actual_tol) {
    if (actual_tol) *actual_tol = 0.0;
    return adopt(bs3_curve_make_line(as_position(start), as_position(end), 0.0, 1.0));
}

bs2_curve bs2_curve_interp(int n, const par_pos pts[], const par_vec* start_dir, const par_vec* end_dir,
                           double fitol, double* actual_tol) {
    if (!pts) {
        bs_set_error(bs_too_few_points);
        return nullptr;
    }
    // With n zero or negative the vector is empty, and bs3_curve_interp then refuses n < 2 with
    // bs_too_few_points.
    std::vector<position> p(n > 0 ? n : 0);
    for (int i = 0; i < n; ++i) p[i] = as_position(pts[i]);
    unit_vector sd, ed;
    // The unit vector keeps the direction and loses the length: (3, 4) and (0.6, 0.8) ask for the
    // same end tangent.
    if (start_dir) sd = unit_vector(start_dir->du, start_dir->dv, 0.0);
    if (end_dir) ed = unit_vector(end_dir->du, end_dir->dv, 0.0);
    return adopt(bs3_curve_interp(n, p.data(), start_dir ? &sd : nullptr, end_dir ? &ed : nullptr, fitol,
                                  actual_tol));
}

// Reads x and y as u and v, ignores z, and leaves the work to the par_pos overload.
bs2_curve bs2_curve_interp(int n, const position pts[], const unit_vector* start_dir,
                           const unit_vector* end_dir, double fitol, double* actual_tol) {
    if (!pts) {
        bs_set_error(bs_too_few_points);
        return nullptr;
    }
    std::vector<par_pos> p(n > 0 ? n : 0);
    for (int i = 0; i < n; ++i) p[i] = par_pos(pts[i].x(), pts[i].y());
    par_vec sd, ed;
    if (start_dir) sd = par_vec(start_dir->x(), start_dir->y());
    if (end_dir) ed = par_vec(end_dir->x(), end_dir->y());
    return bs2_curve_interp(n, p.data(), start_dir ? &sd : nullptr, end_dir ? &ed : nullptr, fitol, actual_tol);
}

// The model-space function refuses a rho outside the open range (0, 1), which comes back here as
// null with bs_bad_argument.
bs2_curve bs2_curve_make_rho_conic(const par_pos& start, const par_pos& shoulder, const par_pos& end,
                                   double rho, double tol, double* actual_tol) {
    return adopt(bs3_curve_make_rho_conic(as_position(start), as_position(shoulder), as_position(end), rho,
                                          tol, actual_tol));
}

bs2_curve bs2_curve_copy(bs2_curve bs) { return bs ? new bs2_curve_def(*bs) : nullptr; }
void bs2_curve_delete(bs2_curve& bs) {
    delete bs;
    bs = nullptr;
}

bs2_curve bs3_curve_to_bs2_curve(bs3_curve bs) {
    if (!bs) return nullptr;
    bs_curve_data d = bs->data;
    // Entry 2 holds w z, so zeroing it flattens the point whatever its weight. The other three
    // entries keep their exact values, with no division and multiplication by w.
    for (int i = 0; i < d.control_count(); ++i) d.hpoints[4 * i + 2] = 0.0;
    return wrap(std::move(d));
}

bs3_curve bs2_curve_to_bs3_curve(bs2_curve bs) { return bs ? new bs3_curve_def(bs->data) : nullptr; }

interval bs2_curve_range(bs2_curve bs) { return interval(bs->data.start_param(), bs->data.end_param()); }
int bs2_curve_nspans(bs2_curve bs) { return bs->data.span_count(); }
// Nonzero for a periodic curve too; bs2_curve_periodic tells the two apart.
int bs2_curve_closed(bs2_curve bs) { return bs->data.form != bs_form_open; }
int bs2_curve_periodic(bs2_curve bs) { return bs->data.form == bs_form_periodic; }

// Tests the u coordinate of the control points against tol. With positive weights the curve stays
// within their hull, so a nonzero result bounds |u| along the whole curve. A null curve counts as
// zero.
int bs2_radius_is_zero(bs2_curve bs, double tol) {
    if (bs == nullptr) return 1;
    for (int i = 0; i < bs->data.control_count(); ++i)
        if (std::fabs(bs->data.control_point(i).x()) > tol) return 0;
    return 1;
}

int bs2_curve_same(bs2_curve a, bs2_curve b, double tol) {
    // Two null curves are the same; a null and a real one are not.
    if (!a || !b) return a == b;
    bs3_curve_def x = view(a), y = view(b);
    return bs3_curve_same(&x, &y, tol);
}

void bs2_curve_eval(double t, bs2_curve bs, par_pos& pos, par_vec* d1, par_vec* d2) {
    vector d[4];
    // The highest derivative asked for decides the order, so d2 may be requested with d1 null.
    bs->data.evaluate(t, d2 ? 2 : d1 ? 1 : 0, d);
    pos = as_par_pos(d[0]);
    if (d1) *d1 = par_vec(d[1].x(), d[1].y());
    if (d2) *d2 = par_vec(d[2].x(), d[2].y());
}
void bs2_curve_eval(double t, bs2_curve bs, par_pos& pos, par_vec& d1, par_vec& d2) {
    bs2_curve_eval(t, bs, pos, &d1, &d2);
}

par_pos bs2_curve_position(double t, bs2_curve bs) {
    position p = bs->data.point_at(t);
    return {p.x(), p.y()};
}

par_vec bs2_curve_deriv(double t, bs2_curve bs) {
    vector d[4];
    bs->data.evaluate(t, 1, d);
    return {d[1].x(), d[1].y()};
}

double bs2_curve_invert(const par_pos& pt, bs2_curve bs, const double* guess) {
    return invert_curve(bs->data, as_position(pt), guess);
}

void bs2_curve_reparam(bs2_curve bs, double start, double end) {
    // Written as a negation so that a NaN bound is refused as well. The curve is then left as it
    // was.
    if (!(end > start)) {
        bs_set_error(bs_bad_knots);
        return;
    }
    reparam_curve(bs->data, start, end);
}
void bs2_curve_reparam(double start, double end, bs2_curve bs) { bs2_curve_reparam(bs, start, end); }
void bs2_curve_reverse(bs2_curve bs) { reverse_curve(bs->data); }

void bs2_curve_shift(bs2_curve bs, const par_vec& shift) {
    transform_curve(bs->data, translate_transf(vector(shift.du, shift.dv, 0.0)));
}

// On success bs keeps the part below t and the part above it is returned as a new curve. A null bs
// and a t that cannot be split at both report bs_not_interior.
bs2_curve bs2_curve_split(bs2_curve& bs, double t) {
    bs_curve_data low, high;
    if (!bs || !split_curve(bs->data, t, low, high)) {
        bs_set_error(bs_not_interior);
        return nullptr;
    }
    bs->data = std::move(low);
    return wrap(std::move(high));
}

// Works on a copy, so bs keeps its full range. The range is clamped to the curve's own, and null
// comes back when nothing is left.
bs2_curve bs2_curve_subset(bs2_curve bs, const interval& range) {
    bs3_curve_def v = view(bs);
    return adopt(bs3_curve_subset(&v, range));
}

// The end of a must meet the start of b within bs_point_tolerance, here measured in (u, v). Both
// inputs stay the caller's.
bs2_curve bs2_curve_join(bs2_curve a, bs2_curve b) {
    if (!a || !b) return nullptr;
    bs3_curve_def x = view(a), y = view(b);
    return adopt(bs3_curve_join(&x, &y));
}

// As the join, but with the caller's own tolerance for the gap; zero or less falls back to
// bs_point_tolerance.
bs2_curve bs2_curve_connect(bs2_curve a, bs2_curve b, double tol) {
    if (!a || !b) return nullptr;
    bs3_curve_def x = view(a), y = view(b);
    return adopt(bs3_curve_connect(&x, &y, tol));
}

void bs2_curve_extend(bs2_curve bs, const interval& range) {
    // An unbounded range has no end to extend to, so it is refused before its ends are read.
    if (!range.finite()) {
        bs_set_error(bs_bad_argument);
        return;
    }
    extend_curve(bs->data, range.start_pt(), range.end_pt());
}

void bs2_curve_set_open(bs2_curve bs) { bs->data.form = bs_form_open; }
// A parameter curve is closed or periodic with its surface: a line across the period of a
// periodic surface is periodic without its ends meeting in the plane, so the flag is set as
// asked.
void bs2_curve_set_closed(bs2_curve bs) { bs->data.form = bs_form_closed; }
void bs2_curve_set_periodic(bs2_curve bs) { bs->data.form = bs_form_periodic; }

void bs2_curve_debug(bs2_curve bs, const char* leader, FILE* fp) {
    if (!bs) {
        if (fp) std::fprintf(fp, "%sNULL bs2_curve\n", leader ? leader : "");
        return;
    }
    bs3_curve_def v = view(bs);
    bs3_curve_debug(&v, leader, fp);
}
