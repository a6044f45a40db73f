// Splitting and subsetting tensor-product surfaces: a direction's rows of control points are
// treated as the points of one curve (a row of count_v homogeneous points is one "point"), so
// the curve's knot insertion cuts the whole net at once. The v direction goes through a
// transposed net.
#include <algorithm>

#include "bs_algorithms.hxx"
#include "curvix/bs3_surface.hxx"
#include "curvix/spline_library.hxx"

namespace {
using namespace bs_detail;

// The same surface with u and v exchanged.
bs_surface_data transposed(const bs_surface_data& s) {
    bs_surface_data t = s;
    std::swap(t.degree_u, t.degree_v);
    std::swap(t.form_u, t.form_v);
    std::swap(t.pole_u, t.pole_v);
    std::swap(t.count_u, t.count_v);
    std::swap(t.knots_u, t.knots_v);
    for (int i = 0; i < s.count_u; ++i)
        for (int j = 0; j < s.count_v; ++j) std::copy(s.hpoint(i, j), s.hpoint(i, j) + 4, t.hpoint(j, i));
    return t;
}

// Splits at an interior u into [start, u] and [u, end]; false when u is not interior.
bool split_surface_u(const bs_surface_data& s, double u, bs_surface_data& low, bs_surface_data& high) {
    if (!(u > s.start_u() && u < s.end_u())) return false;
    int p = s.degree_u, stride = 4 * s.count_v;
    std::vector<double> knots = s.knots_u, points = s.hpoints;
    int have = knot_multiplicity(knots, u);
    if (have < p) insert_knot(knots, points, stride, p, u, p - have);
    int first = static_cast<int>(std::find(knots.begin(), knots.end(), u) - knots.begin());
    int count = static_cast<int>(points.size()) / stride;
    // With u of multiplicity p, row first - 1 is the parameter line at u, shared by both.
    low = s;
    low.form_u = bs_form_open;
    low.pole_u = s.pole_u & 1;
    low.knots_u.assign(knots.begin(), knots.begin() + first + p);
    low.knots_u.push_back(u);
    low.hpoints.assign(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(stride) * first);
    low.count_u = first;
    high = s;
    high.form_u = bs_form_open;
    high.pole_u = s.pole_u & 2;
    high.knots_u.assign(1, u);
    high.knots_u.insert(high.knots_u.end(), knots.begin() + first, knots.end());
    high.hpoints.assign(points.begin() + static_cast<std::ptrdiff_t>(stride) * (first - 1), points.end());
    high.count_u = count - first + 1;
    return true;
}

bool split_surface(const bs_surface_data& s, int along_v, double t, bs_surface_data& low,
                   bs_surface_data& high) {
    if (!along_v) return split_surface_u(s, t, low, high);
    bs_surface_data a, b;
    if (!split_surface_u(transposed(s), t, a, b)) return false;
    low = transposed(a);
    high = transposed(b);
    return true;
}

bs3_surface split_api(bs3_surface& bs, int along_v, double t) {
    bs_surface_data low, high;
    if (!bs || !split_surface(bs->data, along_v, t, low, high)) {
        bs_set_error(bs_not_interior);
        return nullptr;
    }
    bs->data = std::move(low);
    bs_set_error(bs_ok);
    auto* result = new bs3_surface_def(std::move(high));
    result->fitol = bs->fitol;
    return result;
}
}  // namespace

bs3_surface bs3_surface_split_u(bs3_surface& bs, double u) { return split_api(bs, 0, u); }
bs3_surface bs3_surface_split_v(bs3_surface& bs, double v) { return split_api(bs, 1, v); }

bs3_surface bs3_surface_subset(bs3_surface bs, const par_box& range) {
    if (!bs) {
        bs_set_error(bs_bad_argument);
        return nullptr;
    }
    const bs_surface_data& s = bs->data;
    double u0 = range.u_range().start_pt(), u1 = range.u_range().end_pt();
    double v0 = range.v_range().start_pt(), v1 = range.v_range().end_pt();
    if (!(u0 < u1 && v0 < v1 && u0 >= s.start_u() && u1 <= s.end_u() && v0 >= s.start_v() &&
          v1 <= s.end_v())) {
        bs_set_error(bs_not_interior);
        return nullptr;
    }
    bs_surface_data result = s, low, high;
    // Cut off the low side first, then the high side; a side at the range end stays as it is.
    const double cuts[2][2] = {{u0, u1}, {v0, v1}};
    for (int along = 0; along < 2; ++along) {
        if (split_surface(result, along, cuts[along][0], low, high)) result = std::move(high);
        if (split_surface(result, along, cuts[along][1], low, high)) result = std::move(low);
    }
    if (u0 > s.start_u() || u1 < s.end_u()) result.form_u = bs_form_open;
    if (v0 > s.start_v() || v1 < s.end_v()) result.form_v = bs_form_open;
    bs_set_error(bs_ok);
    auto* out = new bs3_surface_def(std::move(result));
    out->fitol = bs->fitol;
    return out;
}
