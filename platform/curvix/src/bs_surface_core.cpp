// Evaluation of tensor-product B-spline surfaces and their parameter lines.
#include <algorithm>
#include <cmath>

#include "bs_fast_basis.hxx"

using namespace bs_detail;

namespace {
// Brings a parameter into [s, e]: a periodic direction wraps by whole periods, an open one clamps.
// On [0, 4], t = 9 gives 1, and t = -1 gives 3, because fmod keeps the sign of its first argument
// and a period is then added. A t already equal to e stays at e rather than jumping to s.
double wrap(double t, double s, double e, bool periodic) {
    if (periodic && e > s && (t < s || t > e)) {
        double period = e - s;
        t = s + std::fmod(t - s, period);
        if (t < s) t += period;
        return t;
    }
    return std::clamp(t, s, e);
}
}  // namespace

par_pos bs_surface_data::primary_param(const par_pos& uv) const {
    return {wrap(uv.u, start_u(), end_u(), form_u == bs_form_periodic),
            wrap(uv.v, start_v(), end_v(), form_v == bs_form_periodic)};
}

namespace {
// Homogeneous partial derivatives h[k][l] (k + l <= Derivs) on one patch: each u row of the
// patch's net contracted with the v basis, then the rows with the u basis. Coords is 3 for a
// non-rational surface (the weights are all 1 and their derivatives 0). FixedU and FixedV fix
// the degrees at compile time (0: read from the surface), so that the loops over the patch unroll
// whole for the common degrees.
template <int Derivs, int Coords, int FixedU = 0, int FixedV = 0>
void surface_homogeneous(const bs_surface_data& s, int su, int sv, const double* bu, const double* bv,
                         double h[3][3][4]) {
    const int pu = FixedU > 0 ? FixedU : s.degree_u, pv = FixedV > 0 ? FixedV : s.degree_v;
    const int nu = pu + 1, nv = pv + 1;
    // Accumulated on the stack and written once: h needs no clearing, and the entries the
    // derivatives asked for (k + l <= Derivs, the first Coords numbers) are all written.
    double acc[Derivs + 1][Derivs + 1][Coords] = {};
    // Only rows su - pu to su have u basis functions that differ from zero on this span.
    // Contracting v first leaves one short row per r, so the u pass works on sums instead of on
    // the whole patch again.
    for (int r = 0; r < nu; ++r) {
        double row[Derivs + 1][Coords] = {};
        // The inner loop steps four doubles per point from here, so it relies on the points of one
        // u row lying next to each other in v order.
        const double* base = s.hpoint(su - pu + r, sv - pv);
#pragma GCC unroll 4
        for (int c = 0; c < nv; ++c) {
            const double* p = base + 4 * c;
#pragma GCC unroll 3
            for (int l = 0; l <= Derivs; ++l) {
                // The basis tables hold one row of nv values per derivative order, so with nv = 4
                // the first derivative of function 2 is at index 6.
                double b = bv[l * nv + c];
#pragma GCC unroll 4
                for (int x = 0; x < Coords; ++x) row[l][x] += b * p[x];
            }
        }
#pragma GCC unroll 3
        for (int k = 0; k <= Derivs; ++k) {
            double b = bu[k * nu + r];
#pragma GCC unroll 3
            for (int l = 0; k + l <= Derivs; ++l)
#pragma GCC unroll 4
                for (int x = 0; x < Coords; ++x) acc[k][l][x] += b * row[l][x];
        }
    }
#pragma GCC unroll 3
    for (int k = 0; k <= Derivs; ++k)
#pragma GCC unroll 3
        for (int l = 0; k + l <= Derivs; ++l)
#pragma GCC unroll 4
            for (int x = 0; x < Coords; ++x) h[k][l][x] = acc[k][l][x];
}

// Turns the run-time derivative order into a template argument. Whatever is not 0 or 1 is treated
// as 2, which fits because evaluate() clamps the order first.
template <int Coords, int FixedU, int FixedV>
void surface_homogeneous_of_degrees(const bs_surface_data& s, int derivs, int su, int sv, const double* bu,
                                    const double* bv, double h[3][3][4]) {
    if (derivs == 0) surface_homogeneous<0, Coords, FixedU, FixedV>(s, su, sv, bu, bv, h);
    else if (derivs == 1) surface_homogeneous<1, Coords, FixedU, FixedV>(s, su, sv, bu, bv, h);
    else surface_homogeneous<2, Coords, FixedU, FixedV>(s, su, sv, bu, bv, h);
}

// Bicubic and biquadratic nets (fitted and exact rational surfaces of revolution) take the
// unrolled loops; other degrees the general ones.
template <int Coords>
void surface_homogeneous_any(const bs_surface_data& s, int derivs, int su, int sv, const double* bu,
                             const double* bv, double h[3][3][4]) {
    if (s.degree_u == 3 && s.degree_v == 3) surface_homogeneous_of_degrees<Coords, 3, 3>(s, derivs, su, sv, bu, bv, h);
    else if (s.degree_u == 2 && s.degree_v == 2)
        surface_homogeneous_of_degrees<Coords, 2, 2>(s, derivs, su, sv, bu, bv, h);
    else surface_homogeneous_of_degrees<Coords, 0, 0>(s, derivs, su, sv, bu, bv, h);
}
}  // namespace

// Fills out with the point, then the u and v derivatives, then uu, uv and vv. Entries above the
// requested order are left untouched, so a caller asking for order 0 may read out[0] alone.
void bs_surface_data::evaluate(const par_pos& uv_in, int derivs, vector out[6]) const {
    derivs = std::clamp(derivs, 0, 2);
    par_pos uv = primary_param(uv_in);
    int pu = degree_u, pv = degree_v;
    int su = find_span_hinted(knots_u, pu, count_u, uv.u, span_hint_u);
    int sv = find_span_hinted(knots_v, pv, count_v, uv.v, span_hint_v);
    double bu[3 * (max_degree + 1)], bv[3 * (max_degree + 1)];
    int du = std::min(derivs, pu), dv = std::min(derivs, pv);
    basis_to_second_any(knots_u.data(), pu, su, uv.u, du, bu);
    basis_to_second_any(knots_v.data(), pv, sv, uv.v, dv, bv);
    // A polynomial of degree p has zero derivatives above order p, so those rows are filled here
    // instead of being asked of the basis routine. With degree 1 and derivs = 2, entries 4 and 5
    // are cleared; the contraction reads them and would otherwise pick up uninitialised stack
    // values.
    for (int d = du + 1; d <= derivs; ++d)
        for (int r = 0; r <= pu; ++r) bu[d * (pu + 1) + r] = 0.0;
    for (int d = dv + 1; d <= derivs; ++d)
        for (int r = 0; r <= pv; ++r) bv[d * (pv + 1) + r] = 0.0;
    double h[3][3][4];
    if (rational) surface_homogeneous_any<4>(*this, derivs, su, sv, bu, bv, h);
    else surface_homogeneous_any<3>(*this, derivs, su, sv, bu, bv, h);
    auto v3 = [&](int k, int l) { return vector(h[k][l][0], h[k][l][1], h[k][l][2]); };
    // The weight entries h[k][l][3] were not written for a non-rational surface, so this branch
    // must return before the code below reads them.
    if (!rational) {
        out[0] = v3(0, 0);
        if (derivs >= 1) {
            out[1] = v3(1, 0);
            out[2] = v3(0, 1);
        }
        if (derivs >= 2) {
            out[3] = v3(2, 0);
            out[4] = v3(1, 1);
            out[5] = v3(0, 2);
        }
        return;
    }
    // The quotient rule for S = A / w, solved for each derivative in turn: A_u = w_u S + w S_u
    // gives S_u = (A_u - w_u S) / w. With A_u = 6, w_u = 1, S = 4 and w = 2 that is 1. The second
    // derivatives reuse the first ones, so the order matters. The weight must not be zero, which
    // valid() ensures by requiring positive weights.
    double w = h[0][0][3];
    vector s = v3(0, 0) / w;
    out[0] = s;
    if (derivs >= 1) {
        double wu = h[1][0][3], wv = h[0][1][3];
        vector su_ = (v3(1, 0) - wu * s) / w, sv_ = (v3(0, 1) - wv * s) / w;
        out[1] = su_;
        out[2] = sv_;
        if (derivs >= 2) {
            double wuu = h[2][0][3], wuv = h[1][1][3], wvv = h[0][2][3];
            out[3] = (v3(2, 0) - 2.0 * wu * su_ - wuu * s) / w;
            out[4] = (v3(1, 1) - wu * sv_ - wv * su_ - wuv * s) / w;
            out[5] = (v3(0, 2) - 2.0 * wv * sv_ - wvv * s) / w;
        }
    }
}

position bs_surface_data::point_at(const par_pos& uv) const {
    vector out[6];
    evaluate(uv, 0, out);
    return position(0, 0, 0) + out[0];
}

// The curve at a fixed parameter: along == 0 runs in u at v = value, anything else runs in v at u
// = value. The result is exact, not fitted, and keeps the running direction's degree, knots and
// form.
bs_curve_data bs_surface_data::param_line(int along, double value) const {
    // Contract the other direction's basis at `value` into one row of homogeneous points.
    bs_curve_data c;
    c.rational = rational;
    const auto& fixed_knots = along == 0 ? knots_v : knots_u;
    int fixed_degree = along == 0 ? degree_v : degree_u;
    int fixed_count = along == 0 ? count_v : count_u;
    value = wrap(value, fixed_knots[fixed_degree], fixed_knots[fixed_count],
                 (along == 0 ? form_v : form_u) == bs_form_periodic);
    int span = find_span(fixed_knots, fixed_degree, fixed_count, value);
    double b[max_degree + 1];
    basis_derivatives(fixed_knots, fixed_degree, span, value, 0, b);
    int running = along == 0 ? count_u : count_v;
    c.degree = along == 0 ? degree_u : degree_v;
    c.knots = along == 0 ? knots_u : knots_v;
    c.form = along == 0 ? form_u : form_v;
    c.hpoints.assign(4 * running, 0.0);
    for (int i = 0; i < running; ++i)
        for (int r = 0; r <= fixed_degree; ++r) {
            // The fixed_degree + 1 rows that act on the span: degree 2 and span 4 give rows 2, 3
            // and 4.
            int f = span - fixed_degree + r;
            const double* p = along == 0 ? hpoint(i, f) : hpoint(f, i);
            // The weight is blended like the coordinates, so a rational surface gives the right
            // rational curve.
            for (int k = 0; k < 4; ++k) c.hpoints[4 * i + k] += b[r] * p[k];
        }
    return c;
}

// Degrees and counts are checked first and array sizes next, so that the later loops and domain
// limits work on arrays of the expected length.
bool bs_surface_data::valid() const {
    if (degree_u < 1 || degree_v < 1 || degree_u > max_degree || degree_v > max_degree) return false;
    if (count_u < degree_u + 1 || count_v < degree_v + 1) return false;
    // A degree 3 direction with 5 control points needs 9 knots.
    if (static_cast<int>(knots_u.size()) != count_u + degree_u + 1) return false;
    if (static_cast<int>(knots_v.size()) != count_v + degree_v + 1) return false;
    if (hpoints.size() != static_cast<std::size_t>(count_u) * count_v * 4) return false;
    // Equal neighbouring knots are allowed. The negated comparison also rejects NaN, which a plain
    // "less than" test would let through; the domain and weight tests below are written the same
    // way.
    for (const auto* k : {&knots_u, &knots_v})
        for (std::size_t i = 1; i < k->size(); ++i)
            if (!((*k)[i] >= (*k)[i - 1])) return false;
    if (!(end_u() > start_u()) || !(end_v() > start_v())) return false;
    for (std::size_t i = 3; i < hpoints.size(); i += 4)
        if (!(hpoints[i] > 0.0)) return false;
    return true;
}
