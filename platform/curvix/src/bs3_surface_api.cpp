// The public operations on B-spline surfaces.
#include <algorithm>
#include <cmath>

#include "bs_construction.hxx"
#include "curvix/bs3_surface.hxx"
#include "curvix/spline_library.hxx"

using namespace bs_detail;

namespace {

// Largest control net or grid the layer accepts (the count must fit the index arithmetic).
constexpr long long net_size_limit = 1 << 24;

// Takes over the net and hands the caller a heap object to be released with bs3_surface_delete. It
// also resets the error to bs_ok, so a caller that wants to return a surface together with an
// error must set that error after this call, as approximate does.
bs3_surface wrap(bs_surface_data d, double fitol = 0.0) {
    auto* s = new bs3_surface_def(std::move(d));
    s->fitol = fitol;
    bs_set_error(bs_ok);
    return s;
}

// Compares with the first point rather than the previous one, so small steps within tol cannot add
// up to a long line that still counts as one point. A single control point passes.
bool points_coincide(const bs_curve_data& c, double tol) {
    for (int i = 1; i < c.control_count(); ++i)
        if (!same_point(c.control_point(i), c.control_point(0), tol)) return false;
    return true;
}

// Row i (along = 1: column j) of the control net as a curve of control points.
bs_curve_data net_line(const bs_surface_data& s, int along, int index) {
    // The knots and degree come along with the points, so the result is a complete curve and not
    // just a list of points.
    bs_curve_data c;
    c.degree = along == 0 ? s.degree_u : s.degree_v;
    c.knots = along == 0 ? s.knots_u : s.knots_v;
    int n = along == 0 ? s.count_u : s.count_v;
    c.hpoints.resize(4 * n);
    for (int k = 0; k < n; ++k) {
        // With along = 0 the u index runs and index fixes v; with along = 1 the v index runs and
        // index fixes u. Copying all four numbers keeps the weights.
        const double* h = along == 0 ? s.hpoint(k, index) : s.hpoint(index, k);
        std::copy(h, h + 4, &c.hpoints[4 * k]);
    }
    return c;
}

// Each flag is a bit mask: 1 for the start side, 2 for the end side, 3 when both collapse. The end
// rows of the net stand for the sides of the surface, which holds because the knots are clamped.
void set_poles(bs_surface_data& s, double tol) {
    s.pole_u = s.pole_v = 0;
    // A side of constant u collapses when its column of the net is one point.
    if (points_coincide(net_line(s, 1, 0), tol)) s.pole_u |= 1;
    if (points_coincide(net_line(s, 1, s.count_u - 1), tol)) s.pole_u |= 2;
    if (points_coincide(net_line(s, 0, 0), tol)) s.pole_v |= 1;
    if (points_coincide(net_line(s, 0, s.count_v - 1), tol)) s.pole_v |= 2;
}

// Tests whether the start and end sides in the given direction coincide, control point by control
// point. Only positions are compared; weights and tangents across the seam play no part.
bool sides_meet(const bs_surface_data& s, int along, double tol) {
    int n = along == 0 ? s.count_v : s.count_u;
    for (int k = 0; k < n; ++k) {
        position a = along == 0 ? s.control_point(0, k) : s.control_point(k, 0);
        position b = along == 0 ? s.control_point(s.count_u - 1, k) : s.control_point(k, s.count_v - 1);
        if (!same_point(a, b, tol)) return false;
    }
    return true;
}

// Tensor interpolation with optional end derivatives in each direction (arrays of 3 numbers
// per row: du_* have nv rows, dv_* have nu rows).
bool tensor_interpolate(const std::vector<position>& grid, int nu, int nv, const std::vector<double>& us,
                        const std::vector<double>& vs, const double* du_s, const double* du_e,
                        const double* dv_s, const double* dv_e, bs_surface_data& out) {
    // Cubic where the data allow it, lower where they are few: each end derivative counts as one
    // more condition. Two points give degree 1, two points with one end derivative degree 2, and
    // with both derivatives degree 3.
    int pu = std::min(3, nu - 1 + (du_s ? 1 : 0) + (du_e ? 1 : 0));
    int pv = std::min(3, nv - 1 + (dv_s ? 1 : 0) + (dv_e ? 1 : 0));
    // A whole grid row at constant u becomes one data point of 3 * nv numbers, so a single solve
    // in u treats the nv columns together and they share one knot vector.
    std::vector<double> rows(static_cast<std::size_t>(nu) * nv * 3);
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j)
            for (int k = 0; k < 3; ++k) rows[(i * nv + j) * 3 + k] = grid[i * nv + j][k];
    std::vector<double> ku, cu;
    if (!interpolate(pu, us, rows, 3 * nv, du_s, du_e, ku, cu)) return false;
    // The number of control rows is read from the size of the result, because it need not equal nu
    // once end derivatives are added.
    int mu = static_cast<int>(cu.size()) / (3 * nv);
    // The v end derivatives carried through the u interpolation (zero twist at the corners).
    std::vector<double> zero(3 * nu, 0.0), dvs, dve;
    // Runs v derivatives through the same u knots as the points, so that they come out as mu rows
    // matching the data of the second pass. The zero end rows are passed exactly where the first
    // pass had end derivatives, which keeps the number of conditions equal to what ku was built
    // for. A missing derivative counts as success and leaves res empty.
    auto carry = [&](const double* d, std::vector<double>& res) {
        if (!d) return true;
        std::vector<double> data(d, d + 3 * nu);
        return interpolate_on_knots(pu, ku, us, data, 3, du_s ? zero.data() : nullptr,
                                    du_e ? zero.data() : nullptr, res);
    };
    if (!carry(dv_s, dvs) || !carry(dv_e, dve)) return false;
    // The second pass interpolates in v, so the control rows of the first pass are transposed: v
    // now leads and each data point holds 3 * mu numbers.
    std::vector<double> vrows(static_cast<std::size_t>(nv) * mu * 3);
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < mu; ++i)
            for (int k = 0; k < 3; ++k) vrows[(j * mu + i) * 3 + k] = cu[(i * nv + j) * 3 + k];
    std::vector<double> kv, cv;
    if (!interpolate(pv, vs, vrows, 3 * mu, dv_s ? dvs.data() : nullptr, dv_e ? dve.data() : nullptr, kv, cv))
        return false;
    int mv = static_cast<int>(cv.size()) / (3 * mu);
    out = bs_surface_data();
    out.degree_u = pu;
    out.degree_v = pv;
    out.count_u = mu;
    out.count_v = mv;
    out.knots_u = ku;
    out.knots_v = kv;
    // Filling with 1.0 sets the weights; the loop below overwrites only x, y and z. With weight 1
    // the homogeneous and plain coordinates are the same.
    out.hpoints.assign(static_cast<std::size_t>(mu) * mv * 4, 1.0);
    // The result of the second pass still has v leading, so the indices are swapped back while it
    // is copied into the net.
    for (int i = 0; i < mu; ++i)
        for (int j = 0; j < mv; ++j)
            for (int k = 0; k < 3; ++k) out.hpoint(i, j)[k] = cv[(j * mu + i) * 3 + k];
    return true;
}

// Parameters along one direction: chord lengths averaged over the lines of the grid.
std::vector<double> grid_params(const std::vector<position>& grid, int nu, int nv, int along,
                                std::vector<double>& line_lengths) {
    // Each line contributes its chord parameters scaled to 0..1, so long and short lines weigh the
    // same in the average. The lengths are handed back because scaled_dirs needs them.
    int n = along == 0 ? nu : nv, lines = along == 0 ? nv : nu;
    std::vector<double> t(n, 0.0);
    line_lengths.assign(lines, 0.0);
    for (int l = 0; l < lines; ++l) {
        std::vector<position> pts(n);
        for (int k = 0; k < n; ++k) pts[k] = along == 0 ? grid[k * nv + l] : grid[l * nv + k];
        std::vector<double> c = chord_params(pts);
        line_lengths[l] = c.back();
        // A line of zero length, such as a grid side collapsed to a pole, has no chord fractions
        // and counts as evenly spaced. This avoids a division by zero and lets the other lines
        // still decide most of the spacing.
        for (int k = 0; k < n; ++k) t[k] += c.back() > 0.0 ? c[k] / c.back() : double(k) / (n - 1);
    }
    double mean = 0.0;
    for (double L : line_lengths) mean += L;
    mean = mean / lines;
    // If the lines all have zero length the range becomes 0..1 instead of empty.
    if (!(mean > 0.0)) mean = 1.0;
    // Turns the summed fractions into the average and stretches it to the mean length. For two
    // lines of length 2 and 4 the mean is 3; a point at fractions 0.25 and 0.75 gets 1.0 / 2 * 3 =
    // 1.5.
    for (double& x : t) x = x / lines * mean;
    // Rounding in the sum could leave the ends slightly off, so they are pinned to exactly 0 and
    // mean.
    t.front() = 0.0;
    t.back() = mean;
    return t;
}

// End derivatives of the lines of a grid from unit directions: each scaled by its line's
// length over the mean length (the common parameter is the mean chord length). A zero
// direction takes the chord to the line's neighbouring point instead.
bool scaled_dirs(const unit_vector* dirs, const std::vector<double>& lengths, double mean,
                 const std::vector<position>& grid, int nu, int nv, int along, bool at_end,
                 const std::vector<double>& params, std::vector<double>& out) {
    // False means that no derivative is prescribed; grid_surface then passes a null pointer on,
    // and the degree and number of conditions follow from that.
    if (!dirs) return false;
    out.resize(3 * lengths.size());
    int n = along == 0 ? nu : nv;
    int a = at_end ? n - 1 : 0, b = at_end ? n - 2 : 1;
    // Used as a divisor below, so the parameters must already be strictly increasing; grid_surface
    // checks this before it calls here.
    double dt = std::fabs(params[a] - params[b]);
    for (std::size_t l = 0; l < lengths.size(); ++l) {
        // A line of length 6 over a common range of 3 is travelled at speed 2, so its unit
        // direction is multiplied by 6 / 3.
        vector d = dirs[l] * (lengths[l] / mean);
        if (dirs[l].len_sq() == 0.0) {
            int line = static_cast<int>(l);
            const position& pa = along == 0 ? grid[a * nv + line] : grid[line * nv + a];
            const position& pb = along == 0 ? grid[b * nv + line] : grid[line * nv + b];
            // Both branches subtract in the direction of growing parameter, so the derivative
            // points forward at the end of the line as well as at its start.
            d = at_end ? (pa - pb) / dt : (pb - pa) / dt;
        }
        for (int k = 0; k < 3; ++k) out[3 * l + k] = d[k];
    }
    return true;
}

// Common path of interpolation and fitting: parameters first, then end derivatives that depend on
// them, then the tensor solve, and the pole flags last since they need the finished net. The
// points are ordered with v running fastest: point (i, j) is at i * nv + j.
bs3_surface grid_surface(int nu, int nv, const position* points, const unit_vector* u_start,
                         const unit_vector* u_end, const unit_vector* v_start, const unit_vector* v_end) {
    if (!points || nu < 2 || nv < 2) {
        bs_set_error(bs_too_few_points);
        return nullptr;
    }
    // The product is formed in long long and checked before the plain int product nu * nv is used
    // below.
    if (static_cast<long long>(nu) * nv > net_size_limit) {
        bs_set_error(bs_bad_counts);
        return nullptr;
    }
    std::vector<position> grid(points, points + nu * nv);
    std::vector<double> len_u, len_v;
    std::vector<double> us = grid_params(grid, nu, nv, 0, len_u);
    std::vector<double> vs = grid_params(grid, nu, nv, 1, len_v);
    // The parameters are averages, so a repeated point on one line does no harm as long as another
    // line advances there. The grid is refused when no line moves between two neighbouring rows.
    // Writing the test as !(a > b) refuses NaN too.
    for (std::size_t i = 1; i < us.size(); ++i)
        if (!(us[i] > us[i - 1])) {
            bs_set_error(bs_coincident_points);
            return nullptr;
        }
    for (std::size_t i = 1; i < vs.size(); ++i)
        if (!(vs[i] > vs[i - 1])) {
            bs_set_error(bs_coincident_points);
            return nullptr;
        }
    std::vector<double> us_d, ue_d, vs_d, ve_d;
    // The booleans record which derivative arrays were filled; an array for an absent direction
    // stays empty and must not be passed on.
    bool a = scaled_dirs(u_start, len_u, us.back(), grid, nu, nv, 0, false, us, us_d);
    bool b = scaled_dirs(u_end, len_u, us.back(), grid, nu, nv, 0, true, us, ue_d);
    bool c = scaled_dirs(v_start, len_v, vs.back(), grid, nu, nv, 1, false, vs, vs_d);
    bool d = scaled_dirs(v_end, len_v, vs.back(), grid, nu, nv, 1, true, vs, ve_d);
    bs_surface_data s;
    if (!tensor_interpolate(grid, nu, nv, us, vs, a ? us_d.data() : nullptr, b ? ue_d.data() : nullptr,
                            c ? vs_d.data() : nullptr, d ? ve_d.data() : nullptr, s)) {
        bs_set_error(bs_singular_system);
        return nullptr;
    }
    set_poles(s, bs_point_tolerance());
    return wrap(std::move(s));
}

}  // namespace

bs3_surface bs3_surface_from_ctrlpts(int u_degree, int u_rational, int u_form, int& u_pole, int u_count,
                                     int v_degree, int v_rational, int v_form, int& v_pole, int v_count,
                                     const position ctrlpts[], const double weights[], double point_tol,
                                     int u_knot_count, const double u_knots[], int v_knot_count,
                                     const double v_knots[], double knot_tol) {
    // The poles and forms are worked out from the net rather than taken on trust: u_pole and
    // v_pole are pure outputs, written only on success. Control points and weights are read with v
    // running fastest.
    if (u_degree < 1 || v_degree < 1 || u_degree > max_degree || v_degree > max_degree) {
        bs_set_error(bs_bad_degree);
        return nullptr;
    }
    if (!ctrlpts || u_count < u_degree + 1 || v_count < v_degree + 1 ||
        static_cast<long long>(u_count) * v_count > net_size_limit) {
        bs_set_error(bs_bad_counts);
        return nullptr;
    }
    bs_surface_data s;
    s.degree_u = u_degree;
    s.degree_v = v_degree;
    s.count_u = u_count;
    s.count_v = v_count;
    // Either flag makes the whole surface rational, but only if weights are given. Otherwise
    // weights is ignored and each point gets weight 1.
    s.rational = (u_rational || v_rational) && weights;
    if (!full_knots(u_degree, u_count, u_knot_count, u_knots, knot_tol, s.knots_u) ||
        !full_knots(v_degree, v_count, v_knot_count, v_knots, knot_tol, s.knots_v))
        return nullptr;
    // Requires the first p + 1 knots to be equal, and the last p + 1 likewise; for degree 2 the
    // vector 0 0 0 1 1 1 passes. The pole and closure tests below depend on it, since they take
    // the outer rows of the net for the sides of the surface.
    auto clamped = [](const std::vector<double>& k, int p) {
        for (int i = 0; i < p; ++i)
            if (k[i] != k[p] || k[k.size() - 1 - i] != k[k.size() - 1 - p]) return false;
        return true;
    };
    if (!clamped(s.knots_u, u_degree) || !clamped(s.knots_v, v_degree)) {
        bs_set_error(bs_bad_knots);
        return nullptr;
    }
    s.hpoints.resize(static_cast<std::size_t>(u_count) * v_count * 4);
    for (int i = 0; i < u_count * v_count; ++i) {
        double w = s.rational ? weights[i] : 1.0;
        // Written as a negation so that NaN fails along with zero and negative weights; the second
        // test catches infinity. Later code divides by the weight to get back to a point.
        if (!(w > 0.0) || !std::isfinite(w)) {
            bs_set_error(bs_bad_weights);
            return nullptr;
        }
        double* h = &s.hpoints[4 * i];
        for (int k = 0; k < 3; ++k) h[k] = homogeneous_coordinate(ctrlpts[i][k], w);
        h[3] = w;
    }
    if (!s.valid()) {
        bs_set_error(bs_bad_knots);
        return nullptr;
    }
    // The caller can loosen the tolerance but not go below the general point tolerance.
    double tol = std::max(point_tol, bs_point_tolerance());
    // A requested closed or periodic form is kept only if the opposite sides meet. Otherwise the
    // surface is quietly made open, with no error.
    s.form_u = (u_form != bs_form_open && sides_meet(s, 0, tol)) ? u_form : bs_form_open;
    s.form_v = (v_form != bs_form_open && sides_meet(s, 1, tol)) ? v_form : bs_form_open;
    set_poles(s, tol);
    u_pole = s.pole_u;
    v_pole = s.pole_v;
    return wrap(std::move(s));
}

void bs3_surface_to_array(bs3_surface bs, int& dim, int& rational_u, int& rational_v, int& form_u, int& form_v,
                          int& pole_u, int& pole_v, int& num_u, int& num_v, position*& ctrlpts, double*& weights,
                          int& degree_u, int& num_uknots, double*& uknots, int& degree_v, int& num_vknots,
                          double*& vknots) {
    // The surface must not be null. The arrays are fresh copies made with new[] that pass to the
    // caller, and later changes to them do not reach the surface.
    const bs_surface_data& s = bs->data;
    dim = 3;
    rational_u = rational_v = s.rational ? 1 : 0;
    form_u = s.form_u;
    form_v = s.form_v;
    pole_u = s.pole_u;
    pole_v = s.pole_v;
    num_u = s.count_u;
    num_v = s.count_v;
    ctrlpts = new position[num_u * num_v];
    // A null weights array is how the caller sees that the surface is polynomial.
    weights = s.rational ? new double[num_u * num_v] : nullptr;
    for (int i = 0; i < num_u; ++i)
        for (int j = 0; j < num_v; ++j) {
            ctrlpts[i * num_v + j] = s.control_point(i, j);
            if (weights) weights[i * num_v + j] = s.hpoint(i, j)[3];
        }
    degree_u = s.degree_u;
    degree_v = s.degree_v;
    // The stored vector has count + degree + 1 knots, and the outermost one at each end is left
    // out here. A cubic with 4 control points stores 8 knots and hands out 6.
    num_uknots = num_u + degree_u - 1;
    num_vknots = num_v + degree_v - 1;
    uknots = new double[num_uknots];
    vknots = new double[num_vknots];
    std::copy(s.knots_u.begin() + 1, s.knots_u.end() - 1, uknots);
    std::copy(s.knots_v.begin() + 1, s.knots_v.end() - 1, vknots);
}

bs3_surface bs3_surface_intp(int u_count, int v_count, const position points[], const unit_vector u_start[],
                             const unit_vector u_end[], const unit_vector v_start[], const unit_vector v_end[]) {
    return grid_surface(u_count, v_count, points, u_start, u_end, v_start, v_end);
}

// The surface interpolates the points, so tolerance has no influence on its shape; it is only
// recorded as the fit tolerance, with negative values raised to 0. No directions can be given in
// v.
bs3_surface bs3_surface_fit(double tolerance, int u_count, int v_count, const position points[],
                            const unit_vector u_start[], const unit_vector u_end[]) {
    bs3_surface s = grid_surface(u_count, v_count, points, u_start, u_end, nullptr, nullptr);
    if (s) s->fitol = std::max(tolerance, 0.0);
    return s;
}

namespace {
bs3_surface approximate(bs3_surface_evaluator f, const void* context, const par_box& range,
                        const bs_detail::surface_region& counts, double tol, double* actual_tol) {
    if (!f || !range.finite() || !(range.u_range().length() > 0.0) || !(range.v_range().length() > 0.0)) {
        bs_set_error(bs_bad_argument);
        return nullptr;
    }
    // Zero, negative and NaN tolerances select the default, which is why callers here can pass
    // 0.0.
    if (!(tol > 0.0)) tol = bs_default_fit_tolerance();
    bs_surface_data s;
    // The sign of the result carries the outcome: negative means the tolerance was missed, and the
    // absolute value is the error reached.
    double reached = fit_surface_function([&](double u, double v) { return f(u, v, context); },
                                          range.u_range().start_pt(), range.u_range().end_pt(),
                                          range.v_range().start_pt(), range.v_range().end_pt(), tol, 4, 4, s, counts);
    if (s.hpoints.empty()) {
        bs_set_error(bs_singular_system);
        return nullptr;
    }
    set_poles(s, bs_point_tolerance());
    if (actual_tol) *actual_tol = std::fabs(reached);
    // The recorded tolerance is never better than what was achieved. With tol 0.001 and reached
    // -0.01, both fitol and *actual_tol become 0.01.
    bs3_surface r = wrap(std::move(s), std::max(tol, std::fabs(reached)));
    // Must follow wrap, which resets the error. A missed tolerance still returns a surface, so
    // callers have to look at the error and not just at the pointer.
    if (reached < 0.0) bs_set_error(bs_fit_failed);
    return r;
}
}  // namespace

bs3_surface bs3_surface_approximate(bs3_surface_evaluator f, const void* context, const par_box& range,
                                    double tol, double* actual_tol) {
    return approximate(f, context, range, bs_detail::surface_region(), tol, actual_tol);
}

bs3_surface bs3_surface_approximate_within(bs3_surface_evaluator f, bs3_surface_region inside, const void* context,
                                           const par_box& range, double tol, double* actual_tol) {
    // A null predicate has to be handled here, because the lambda below would call it. It falls
    // back to the same empty region as bs3_surface_approximate.
    if (inside == nullptr) return approximate(f, context, range, bs_detail::surface_region(), tol, actual_tol);
    // The predicate receives the same context pointer as the evaluator, so one structure has to
    // serve both.
    return approximate(f, context, range, [&](double u, double v) { return inside(u, v, context); }, tol, actual_tol);
}

bs3_surface bs3_surface_sum_curves(bs3_curve a, bs3_curve b, double tol) {
    if (!a || !b) {
        bs_set_error(bs_bad_argument);
        return nullptr;
    }
    // Subtracting the start of b makes the surface run through a itself along the start side in v;
    // b is swept along a as a pure displacement.
    position b0 = bs3_curve_start(b);
    // For polynomial curves the sum is exact: the basis functions add up to one, so control point
    // (i, j) is simply a_i + (b_j - b0). With a_i = (1, 0, 0), b_j = (5, 2, 0) and b0 = (5, 0, 0)
    // it is (1, 2, 0).
    if (!a->data.rational && !b->data.rational) {
        bs_surface_data s;
        s.degree_u = a->data.degree;
        s.degree_v = b->data.degree;
        s.count_u = a->data.control_count();
        s.count_v = b->data.control_count();
        s.knots_u = a->data.knots;
        s.knots_v = b->data.knots;
        s.hpoints.assign(static_cast<std::size_t>(s.count_u) * s.count_v * 4, 1.0);
        for (int i = 0; i < s.count_u; ++i)
            for (int j = 0; j < s.count_v; ++j) {
                position p = a->data.control_point(i) + (b->data.control_point(j) - b0);
                for (int k = 0; k < 3; ++k) s.hpoint(i, j)[k] = p[k];
            }
        // Translating a closed curve leaves it closed, so each direction inherits the form of its
        // curve without a test.
        s.form_u = a->data.form;
        s.form_v = b->data.form;
        set_poles(s, bs_point_tolerance());
        return wrap(std::move(s), std::max(a->fitol, b->fitol));
    }
    // If either curve is rational the same sum is evaluated point by point and approximated, so
    // here the result is only within tol, while the branch above ignores tol.
    struct ctx_t {
        bs3_curve a, b;
        position b0;
    } ctx{a, b, b0};
    auto f = [](double u, double v, const void* p) {
        const auto* c = static_cast<const ctx_t*>(p);
        return c->a->data.point_at(u) + (c->b->data.point_at(v) - c->b0);
    };
    return bs3_surface_approximate(f, &ctx, par_box(bs3_curve_range(a), bs3_curve_range(b)), tol);
}

namespace {
// Boundary curves on the unit square. With four: c[0] is v = 0, c[1] is u = 1, c[2] is v = 1 and
// c[3] is u = 0. With three, c[2] is the side u = 0. Nothing is reversed here, so opposite curves
// must run the same way, towards growing u or v.
struct coons_curves {
    bs3_curve c[4];
    int count;
};

// Maps a fraction of 0..1 to the curve's own range, so curves with different ranges can be
// blended: for a range of 2..6, s = 0.25 evaluates at 3.
position along(bs3_curve c, double s) {
    return c->data.point_at(c->data.start_param() + s * (c->data.end_param() - c->data.start_param()));
}

position coons_point(double u, double v, const void* p) {
    const auto* k = static_cast<const coons_curves*>(p);
    position bottom = along(k->c[0], u), right = along(k->c[1], v);
    position top, left;
    if (k->count == 4) {
        top = along(k->c[2], u);
        left = along(k->c[3], v);
    } else {
        // With three curves the side v = 1 shrinks to the end point of the right curve, which then
        // serves as both upper corners; the left curve should end there too.
        top = bs3_curve_end(k->c[1]);
        left = along(k->c[2], v);
    }
    position p00 = along(k->c[0], 0.0), p10 = along(k->c[0], 1.0);
    position p01 = k->count == 4 ? along(k->c[2], 0.0) : top;
    position p11 = k->count == 4 ? along(k->c[2], 1.0) : top;
    auto vec = [](const position& x) { return x - position(0, 0, 0); };
    // Coons patch: the two ruled surfaces are added and the bilinear patch of the corners, counted
    // twice, is taken off. At v = 0 the first term is the bottom curve, and the other two cancel
    // if the side curves start at its ends. Where curves do not meet at a corner, the surface
    // misses them by a share of the gap.
    vector ruled_v = (1 - v) * vec(bottom) + v * vec(top);
    vector ruled_u = (1 - u) * vec(left) + u * vec(right);
    vector bilinear = (1 - u) * (1 - v) * vec(p00) + u * (1 - v) * vec(p10) + (1 - u) * v * vec(p01) +
                      u * v * vec(p11);
    return position(0, 0, 0) + (ruled_v + ruled_u - bilinear);
}
}  // namespace

bs3_surface bs3_surface_4crv(bs3_curve c0, bs3_curve c1, bs3_curve c2, bs3_curve c3) {
    if (!c0 || !c1 || !c2 || !c3) {
        bs_set_error(bs_bad_argument);
        return nullptr;
    }
    coons_curves k{{c0, c1, c2, c3}, 4};
    // The tolerance 0.0 selects the default fit tolerance. Even exact boundary curves are
    // therefore met only within that tolerance.
    return bs3_surface_approximate(coons_point, &k, par_box(interval(0, 1), interval(0, 1)), 0.0);
}

bs3_surface bs3_surface_3crv(bs3_curve c0, bs3_curve c1, bs3_curve c2) {
    if (!c0 || !c1 || !c2) {
        bs_set_error(bs_bad_argument);
        return nullptr;
    }
    // The null fourth entry is never read, because coons_point checks count first.
    coons_curves k{{c0, c1, c2, nullptr}, 3};
    return bs3_surface_approximate(coons_point, &k, par_box(interval(0, 1), interval(0, 1)), 0.0);
}

bs3_surface bs3_surface_wiggle(double width, double depth, double height, int t1, int t2, int t3, int t4) {
    // Height may be zero or negative; only the width, the depth and the profile types are
    // restricted.
    if (!(width > 0.0) || !(depth > 0.0) || std::abs(t1) > 2 || std::abs(t2) > 2 || std::abs(t3) > 2 ||
        std::abs(t4) > 2) {
        bs_set_error(bs_bad_argument);
        return nullptr;
    }
    struct wiggle_t {
        // With a height of 10 the amplitude is 2. With height 0 it comes from the smaller side
        // instead: width 4 and depth 8 give 1, so a flat box still yields a wavy surface.
        double w, d, h, amplitude;
        int type[4];
    } k{width, depth, height, height != 0.0 ? 0.2 * std::fabs(height) : 0.25 * std::min(width, depth),
        {t1, t2, t3, t4}};
    // The surface is the top of a box of the given height centred on the origin: its corners
    // sit at z = height/2. The blend weights of the four side profiles add up to two, so with
    // an amplitude of a fifth of the height the surface stays within 0.4 height of the top and
    // never reaches the box's bottom.
    auto f = [](double x, double y, const void* p) {
        const auto* q = static_cast<const wiggle_t*>(p);
        const double pi = 3.14159265358979323846;
        // Type 0 is straight, 1 a single arch and 2 a full wave with one crest and one trough; a
        // negative type flips the sign.
        auto profile = [&](int type, double s) {
            double shape = type == 0 ? 0.0 : std::abs(type) == 1 ? std::sin(pi * s) : std::sin(2.0 * pi * s);
            return (type < 0 ? -1.0 : 1.0) * q->amplitude * shape;
        };
        // Shifts the centred coordinates to 0..1: with width 4, x = 1 becomes 0.75. The surface
        // parameters stay x and y themselves, so a parameter pair is also the point's position in
        // the plane.
        double u = x / q->w + 0.5, v = y / q->d + 0.5;
        // A Coons blend of the four side profiles (they vanish at the corners).
        double z = (1 - v) * profile(q->type[0], u) + v * profile(q->type[2], u) +
                   u * profile(q->type[1], v) + (1 - u) * profile(q->type[3], v);
        return position(x, y, 0.5 * q->h + z);
    };
    return bs3_surface_approximate(f, &k, par_box(interval(-0.5 * width, 0.5 * width),
                                                  interval(-0.5 * depth, 0.5 * depth)), 0.0);
}

// The copy belongs to the caller and needs its own bs3_surface_delete. Null gives null and leaves
// the error untouched.
bs3_surface bs3_surface_copy(bs3_surface bs) { return bs ? new bs3_surface_def(*bs) : nullptr; }
// Takes the pointer by reference and clears it, so a second call with the same variable does
// nothing. Other copies of the pointer are left dangling.
void bs3_surface_delete(bs3_surface& bs) {
    delete bs;
    bs = nullptr;
}

interval bs3_surface_range_u(bs3_surface bs) { return interval(bs->data.start_u(), bs->data.end_u()); }
interval bs3_surface_range_v(bs3_surface bs) { return interval(bs->data.start_v(), bs->data.end_v()); }
par_box bs3_surface_range(bs3_surface bs) { return par_box(bs3_surface_range_u(bs), bs3_surface_range_v(bs)); }
// Periodic counts as closed as well, since the test is only for not being open.
int bs3_surface_closed_u(bs3_surface bs) { return bs->data.form_u != bs_form_open; }
int bs3_surface_closed_v(bs3_surface bs) { return bs->data.form_v != bs_form_open; }
int bs3_surface_periodic_u(bs3_surface bs) { return bs->data.form_u == bs_form_periodic; }
int bs3_surface_periodic_v(bs3_surface bs) { return bs->data.form_v == bs_form_periodic; }

// Tests the actual line at u, not the stored pole flags, so it also works inside the range and
// after the net has changed.
int bs3_surface_singular_u(double u, bs3_surface bs) {
    return points_coincide(bs->data.param_line(1, u), bs_point_tolerance());
}
int bs3_surface_singular_v(double v, bs3_surface bs) {
    return points_coincide(bs->data.param_line(0, v), bs_point_tolerance());
}

int bs3_surface_same(bs3_surface a, bs3_surface b, double tol) {
    // Two null surfaces are the same; a null and a real one are not.
    if (!a || !b) return a == b;
    const bs_surface_data &x = a->data, &y = b->data;
    if (x.degree_u != y.degree_u || x.degree_v != y.degree_v || x.count_u != y.count_u ||
        x.count_v != y.count_v || x.form_u != y.form_u || x.form_v != y.form_v)
        return 0;
    // Equal degrees and counts, checked above, mean equally long knot vectors, so one index serves
    // both. The same tol applies to knots, points and weights alike.
    for (std::size_t i = 0; i < x.knots_u.size(); ++i)
        if (std::fabs(x.knots_u[i] - y.knots_u[i]) > tol) return 0;
    for (std::size_t i = 0; i < x.knots_v.size(); ++i)
        if (std::fabs(x.knots_v[i] - y.knots_v[i]) > tol) return 0;
    for (int i = 0; i < x.count_u; ++i)
        for (int j = 0; j < x.count_v; ++j) {
            if (!same_point(x.control_point(i, j), y.control_point(i, j), tol)) return 0;
            // Weights are compared as they are: two nets whose weights differ by a common factor
            // describe the same shape but are reported as different.
            if (std::fabs(x.hpoint(i, j)[3] - y.hpoint(i, j)[3]) > tol) return 0;
        }
    return 1;
}

// With positive weights a B-spline surface lies in the convex hull of its control points, so the
// box encloses it without any evaluation. It can be larger than the surface needs.
box bs3_surface_box(bs3_surface bs) {
    box b;
    for (int i = 0; i < bs->data.count_u; ++i)
        for (int j = 0; j < bs->data.count_v; ++j) b |= bs->data.control_point(i, j);
    return b;
}

void bs3_surface_set_open_u(bs3_surface bs) { bs->data.form_u = bs_form_open; }
void bs3_surface_set_open_v(bs3_surface bs) { bs->data.form_v = bs_form_open; }
// If the sides do not meet, the form stays what it was and no error is set; a caller who needs to
// know must ask bs3_surface_closed_u afterwards.
void bs3_surface_set_closed_u(bs3_surface bs) {
    if (sides_meet(bs->data, 0, bs_point_tolerance())) bs->data.form_u = bs_form_closed;
}
void bs3_surface_set_closed_v(bs3_surface bs) {
    if (sides_meet(bs->data, 1, bs_point_tolerance())) bs->data.form_v = bs_form_closed;
}
// Only the positions of the two sides are tested; whether the surface is smooth across the seam is
// left to the caller.
void bs3_surface_set_periodic_u(bs3_surface bs) {
    if (sides_meet(bs->data, 0, bs_point_tolerance())) bs->data.form_u = bs_form_periodic;
}
void bs3_surface_set_periodic_v(bs3_surface bs) {
    if (sides_meet(bs->data, 1, bs_point_tolerance())) bs->data.form_v = bs_form_periodic;
}

// A linear map of the knots changes the parameters but not the shape, so the control points can
// stay. Knots 0 0 1 2 2 of degree 1 mapped to 10..20 become 10 10 15 20 20.
static void reparam_knots(std::vector<double>& k, int p, double start, double end) {
    double s = k[p], e = k[k.size() - 1 - p];
    for (double& x : k) x = start + (x - s) * (end - start) / (e - s);
    // The end knots are set outright, because rounding in the map could leave the ends beside the
    // requested values.
    for (int i = 0; i <= p; ++i) {
        k[i] = start;
        k[k.size() - 1 - i] = end;
    }
}

void bs3_surface_reparam_u(double start, double end, bs3_surface bs) {
    // An empty or reversed range, or NaN, leaves the surface unchanged and sets the error. Success
    // does not clear an earlier one.
    if (end > start) reparam_knots(bs->data.knots_u, bs->data.degree_u, start, end);
    else bs_set_error(bs_bad_knots);
}
void bs3_surface_reparam_v(double start, double end, bs3_surface bs) {
    if (end > start) reparam_knots(bs->data.knots_v, bs->data.degree_v, start, end);
    else bs_set_error(bs_bad_knots);
}

void bs3_surface_trans(bs3_surface bs, const transf& t) {
    for (int i = 0; i < bs->data.count_u; ++i)
        for (int j = 0; j < bs->data.count_v; ++j) {
            double* h = bs->data.hpoint(i, j);
            // The point is taken out of homogeneous form before it is transformed, and multiplied
            // by its unchanged weight again afterwards. Transforming the stored numbers directly
            // would scale the translation wrongly for weights other than 1.
            position p = bs->data.control_point(i, j) * t;
            for (int k = 0; k < 3; ++k) h[k] = p[k] * h[3];
        }
}

void bs3_surface_eval(const par_pos& uv, bs3_surface bs, position& pos, vector* d1, vector* d2) {
    // Filled as position, two first derivatives, three second derivatives. d1 therefore needs room
    // for two vectors and d2 for three, and either may be null; asking for d2 alone still works.
    vector d[6];
    bs->data.evaluate(uv, d2 ? 2 : d1 ? 1 : 0, d);
    pos = position(0, 0, 0) + d[0];
    if (d1) {
        d1[0] = d[1];
        d1[1] = d[2];
    }
    if (d2) {
        d2[0] = d[3];
        d2[1] = d[4];
        d2[2] = d[5];
    }
}

position bs3_surface_position(const par_pos& uv, bs3_surface bs) { return bs->data.point_at(uv); }

unit_vector bs3_surface_normal(const par_pos& uv, bs3_surface bs) {
    vector d[6];
    bs->data.evaluate(uv, 1, d);
    vector n = d[1] * d[2];
    // The threshold grows with the derivatives, so large surfaces are not judged by rounding
    // noise: two derivatives of length 100 give 2e-10. Below it the cross product has no reliable
    // direction.
    if (n.len() > 1e-14 * std::max(1.0, d[1].len_sq() + d[2].len_sq())) return unit_vector(n);
    // At a pole: step a little towards the middle of the parameter box and take the normal there.
    const bs_surface_data& s = bs->data;
    par_pos mid(0.5 * (s.start_u() + s.end_u()), 0.5 * (s.start_v() + s.end_v()));
    // The step is a billionth of the way to the middle, so the point barely moves but leaves the
    // collapsed side, where one derivative vanishes.
    par_pos inside = interpolate(1e-9, s.primary_param(uv), mid);
    s.evaluate(inside, 1, d);
    return unit_vector(d[1] * d[2]);
}

par_pos bs3_surface_invert(const position& pt, bs3_surface bs, const par_pos* guess) {
    return invert_surface(bs->data, pt, guess);
}

void bs3_surface_perp(const position& pt, bs3_surface bs, position& foot, unit_vector& normal, par_pos& uv,
                      const par_pos* guess) {
    // The foot and the normal are both computed from this one uv, so the three results belong
    // together. At a pole the normal is the substitute one found by bs3_surface_normal.
    uv = invert_surface(bs->data, pt, guess);
    foot = bs->data.point_at(uv);
    normal = bs3_surface_normal(uv, bs);
}

bs3_curve bs3_curve_u_param_line(bs3_surface bs, double v) {
    bs_curve_data c = bs->data.param_line(0, v);
    // The flag is taken from the surface, so a line of a rational surface is marked rational even
    // if its own weights happen to be equal. The new curve belongs to the caller.
    c.rational = bs->data.rational;
    return new bs3_curve_def(std::move(c));
}
bs3_curve bs3_curve_v_param_line(bs3_surface bs, double u) {
    bs_curve_data c = bs->data.param_line(1, u);
    c.rational = bs->data.rational;
    return new bs3_curve_def(std::move(c));
}

bs2_curve bs2_curve_u_param_line(bs3_surface bs, double v) {
    bs2_curve c = bs2_curve_make_line(par_pos(bs->data.start_u(), v), par_pos(bs->data.end_u(), v));
    // Gives the line the surface's u range, so its parameter is u itself and runs in step with the
    // curve from bs3_curve_u_param_line.
    bs2_curve_reparam(c, bs->data.start_u(), bs->data.end_u());
    // The ends of this line are different points in the parameter plane, one u period apart, so
    // the form is taken from the surface and not from the end points.
    if (bs->data.form_u == bs_form_periodic) bs2_curve_set_periodic(c);
    return c;
}
bs2_curve bs2_curve_v_param_line(bs3_surface bs, double u) {
    bs2_curve c = bs2_curve_make_line(par_pos(u, bs->data.start_v()), par_pos(u, bs->data.end_v()));
    bs2_curve_reparam(c, bs->data.start_v(), bs->data.end_v());
    if (bs->data.form_v == bs_form_periodic) bs2_curve_set_periodic(c);
    return c;
}

void bs3_surface_debug(bs3_surface bs, const char* leader, FILE* fp) {
    // Without a file nothing is printed; a null leader counts as empty, and a null surface gets a
    // line of its own.
    if (!fp) return;
    if (!leader) leader = "";
    if (!bs) {
        std::fprintf(fp, "%sNULL bs3_surface\n", leader);
        return;
    }
    const bs_surface_data& s = bs->data;
    std::fprintf(fp, "%sbs3_surface degrees %d x %d %s, %d x %d control points, forms %d %d, poles %d %d\n",
                 leader, s.degree_u, s.degree_v, s.rational ? "rational" : "polynomial", s.count_u, s.count_v,
                 s.form_u, s.form_v, s.pole_u, s.pole_v);
    for (int i = 0; i < s.count_u; ++i)
        for (int j = 0; j < s.count_v; ++j) {
            position p = s.control_point(i, j);
            std::fprintf(fp, "%s  (%d, %d): %.10g %.10g %.10g w %.10g\n", leader, i, j, p.x(), p.y(), p.z(),
                         s.hpoint(i, j)[3]);
        }
    // Prints the stored knot vectors in full, so each shows two knots more than
    // bs3_surface_to_array hands out.
    std::fprintf(fp, "%s  u knots:", leader);
    for (double k : s.knots_u) std::fprintf(fp, " %.10g", k);
    std::fprintf(fp, "\n%s  v knots:", leader);
    for (double k : s.knots_v) std::fprintf(fp, " %.10g", k);
    std::fprintf(fp, "\n");
}
