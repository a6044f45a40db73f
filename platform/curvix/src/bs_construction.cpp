// Turning caller data (control points, weights, knots in either counting) into checked
// spline data, and spline data back into arrays.
#include <algorithm>
#include <cmath>

#include "bs_construction.hxx"
#include "curvix/spline_library.hxx"

namespace bs_detail {

namespace {
// Clamps the start of a full knot vector to knots[degree] (the range start).
void clamp_start(bs_curve_data& c) {
    // Inserting a until it has multiplicity p makes one control point lie on the curve there; the
    // points and knots before it are then dropped and one more copy of a is added. Degree 2 with
    // knots 0 1 2 3 4 5 has a = 2: one insertion gives 0 1 2 2 3 4 5, first is 2, and the result
    // is 2 2 2 3 4 5 with one leading point removed.
    int p = c.degree;
    double a = c.knots[p];
    bool clamped = true;
    for (int i = 0; i < p; ++i) clamped = clamped && c.knots[i] == a;
    if (clamped) return;
    int have = knot_multiplicity(c.knots, a);
    if (have < p) insert_knot(c.knots, c.hpoints, 4, p, a, p - have);
    int first = static_cast<int>(std::find(c.knots.begin(), c.knots.end(), a) - c.knots.begin());
    std::vector<double> knots(1, a);
    knots.insert(knots.end(), c.knots.begin() + first, c.knots.end());
    c.knots.swap(knots);
    c.hpoints.erase(c.hpoints.begin(), c.hpoints.begin() + 4 * (first - 1));
}
bool clamped_at_both_ends(const bs_curve_data& c) {
    const int p = c.degree;
    const std::size_t n = c.knots.size();
    for (int i = 0; i < p; ++i)
        if (c.knots[i] != c.knots[p] || c.knots[n - 1 - i] != c.knots[n - 1 - p]) return false;
    return true;
}
}  // namespace

bool full_knots(int degree, int count, int num_knots, const double* knots, double knot_tol,
                std::vector<double>& out) {
    if (!knots) return false;
    // The shorter counting leaves out the outermost knot at each end, so both end values are
    // repeated: degree 3 with 4 points turns 0 0 0 1 1 1 into 0 0 0 0 1 1 1 1.
    if (num_knots == count + degree - 1) {
        out.assign(knots, knots + num_knots);
        out.insert(out.begin(), out.front());
        out.push_back(out.back());
    } else if (num_knots == count + degree + 1) {
        out.assign(knots, knots + num_knots);
    } else {
        bs_set_error(bs_bad_counts);
        return false;
    }
    // Knots that step back by less than the tolerance are taken as equal.
    for (std::size_t i = 1; i < out.size(); ++i) {
        // Each knot is compared with its already snapped predecessor, so small steps cannot add up
        // unnoticed: with tolerance 0.1, knots 0, 0.06, 0.12 become 0, 0, 0.12.
        if (out[i] < out[i - 1]) {
            if (out[i - 1] - out[i] > knot_tol) {
                bs_set_error(bs_bad_knots);
                return false;
            }
            out[i] = out[i - 1];
        } else if (out[i] - out[i - 1] <= knot_tol && out[i] != out[i - 1]) {
            out[i] = out[i - 1];
        }
    }
    // A NaN fails the comparisons above and so gets through the loop; it is caught here.
    if (!std::all_of(out.begin(), out.end(), [](double k) { return std::isfinite(k); })) {
        bs_set_error(bs_bad_knots);
        return false;
    }
    return true;
}

bool make_curve_data(int degree, int rational, int form, int count, const position* ctrlpts,
                     const double* weights, double point_tol, int num_knots, const double* knots,
                     double knot_tol, bs_curve_data& out) {
    if (degree < 1 || degree > max_degree) {
        bs_set_error(bs_bad_degree);
        return false;
    }
    if (!ctrlpts || count < degree + 1) {
        bs_set_error(bs_bad_counts);
        return false;
    }
    // Built in a local, so out keeps its old value on each failing return.
    bs_curve_data c;
    c.degree = degree;
    c.rational = rational && weights;
    if (!full_knots(degree, count, num_knots, knots, std::max(knot_tol, 0.0), c.knots)) return false;
    c.hpoints.resize(4 * count);
    for (int i = 0; i < count; ++i) {
        double w = c.rational ? weights[i] : 1.0;
        // The negated test also rejects a NaN weight.
        if (!(w > 0.0) || !std::isfinite(w)) {
            bs_set_error(bs_bad_weights);
            return false;
        }
        c.set_control_point(i, ctrlpts[i], w);
    }
    // The parameter range must have positive length.
    if (!(c.knots[count] > c.knots[degree])) {
        bs_set_error(bs_bad_knots);
        return false;
    }
    // A clamped vector is kept as given: reversing it twice would round its knots (and lose
    // the sign of a -0), so a restored curve would not save as it was saved.
    if (!clamped_at_both_ends(c)) {
        // clamp_start only handles the start, so the curve is reversed to bring its end there and
        // reversed again to restore its direction.
        clamp_start(c);
        reverse_curve(c);
        clamp_start(c);
        reverse_curve(c);
    }
    if (c.rational) {
        // Weights all 1 make a non-rational curve.
        bool all_one = true;
        // Clamping may have removed points, so the caller's count no longer applies here.
        for (int i = 0; i < c.control_count(); ++i) all_one = all_one && c.weight(i) == 1.0;
        if (all_one) c.rational = false;
    }
    double tol = std::max(point_tol, bs_point_tolerance());
    // This test has to follow the clamping, because only then are the first and last control
    // points the ends of the curve.
    c.form = (form != bs_form_open && curve_is_closed(c, tol)) ? form : bs_form_open;
    if (!c.valid()) {
        bs_set_error(bs_bad_knots);
        return false;
    }
    out = std::move(c);
    return true;
}

void curve_to_arrays(const bs_curve_data& c, int& deg, int& rat, int& num_ctrlpts, position*& ctrlpts,
                     double*& weights, int& num_knots, double*& knots) {
    deg = c.degree;
    rat = c.rational ? 1 : 0;
    num_ctrlpts = c.control_count();
    // The arrays come from new[] and pass to the caller; weights stays null for a non-rational
    // curve.
    ctrlpts = new position[num_ctrlpts];
    weights = c.rational ? new double[num_ctrlpts] : nullptr;
    for (int i = 0; i < num_ctrlpts; ++i) {
        ctrlpts[i] = c.control_point(i);
        if (weights) weights[i] = c.weight(i);
    }
    // Leaving out the first and last knot gives the shorter counting, which full_knots accepts and
    // extends again.
    num_knots = num_ctrlpts + deg - 1;
    knots = new double[num_knots];
    std::copy(c.knots.begin() + 1, c.knots.end() - 1, knots);
}

}  // namespace bs_detail
