// Fitting of a variable-radius blend's approximation: the C1 cubic Hermite B-spline through
// sections (and through points) with their derivatives in v, the pole flags of a net and the
// fit tolerance for a curve. Knot layout: docs/blending.md, "Variable-radius blend surfaces".
#include <algorithm>
#include <cmath>
#include <vector>

#include "solcore/curve.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/var_blend_surface.hxx"

namespace {

// The knots of the Hermite B-spline through n parameters (n >= 2), in the count
// control_count + degree - 1 with control_count = 2n: t1 three times, every inner t twice, tn
// three times.
std::vector<double> hermite_knots(int n, const double* params) {
    std::vector<double> k;
    k.insert(k.end(), 3, params[0]);
    for (int i = 1; i < n - 1; ++i) k.insert(k.end(), 2, params[i]);
    k.insert(k.end(), 3, params[n - 1]);
    return k;
}

// The 2n control values of the Hermite spline through values q with derivatives d: the first
// value, then for each span its two inner Bézier points, then the last value.
template <class T>
std::vector<T> hermite_controls(int n, const T* q, const T* d, const double* params) {
    std::vector<T> out;
    out.push_back(q[0]);
    for (int i = 0; i + 1 < n; ++i) {
        const double h = params[i + 1] - params[i];
        out.push_back(q[i] + d[i] * (h / 3.0));
        out.push_back(q[i + 1] - d[i + 1] * (h / 3.0));
    }
    out.push_back(q[n - 1]);
    return out;
}

bool increasing(int n, const double* params) {
    for (int i = 1; i < n; ++i)
        if (!(params[i] > params[i - 1])) return false;
    return true;
}

// A homogeneous point (w x, w y, w z) with its weight.
struct homogeneous {
    vector p;
    double w = 1.0;
    homogeneous operator+(const homogeneous& o) const { return {p + o.p, w + o.w}; }
    homogeneous operator-(const homogeneous& o) const { return {p - o.p, w - o.w}; }
    homogeneous operator*(double k) const { return {p * k, w * k}; }
};

}  // namespace

bool cubic_bspline_srf(int n, ratBez_section* const* sections, const double* params, int& n_u, int& n_v,
                       position*& ctrlpts, double*& weights, int& n_uknots, double*& uknots, int& n_vknots,
                       double*& vknots) {
    ctrlpts = nullptr;
    weights = nullptr;
    uknots = vknots = nullptr;
    if (n < 2 || !increasing(n, params)) return false;
    const int spans = sections[0] ? sections[0]->n_spans : 0;
    const int degree = sections[0] ? sections[0]->degree : 0;
    if (degree != 2 && degree != 3) return false;
    for (int i = 0; i < n; ++i)
        if (!sections[i] || sections[i]->n_spans != spans || spans < 1 || sections[i]->level < 1 ||
            sections[i]->degree != degree)
            return false;
    n_u = sections[0]->n_ctrlpts();
    n_v = 2 * n;
    ctrlpts = new position[n_u * n_v];
    weights = new double[n_u * n_v];
    for (int row = 0; row < n_u; ++row) {
        std::vector<homogeneous> q(n), d(n);
        for (int i = 0; i < n; ++i) {
            const ratBez_section& s = *sections[i];
            q[i] = {(s.ctrlpts[row] - position(0, 0, 0)) * s.weights[row], s.weights[row]};
            d[i] = {s.d_ctrlpts[row], s.d_weights[row]};
        }
        const std::vector<homogeneous> c = hermite_controls(n, q.data(), d.data(), params);
        for (int j = 0; j < n_v; ++j) {
            if (!(c[j].w > 0.0)) {
                delete[] ctrlpts;
                delete[] weights;
                ctrlpts = nullptr;
                weights = nullptr;
                return false;
            }
            const vector p = c[j].p / c[j].w;
            ctrlpts[row * n_v + j] = position(p.x(), p.y(), p.z());
            weights[row * n_v + j] = c[j].w;
        }
    }
    // Spans of one parameter unit each, the contacts' span being [0, 1]; every knot taken as
    // often as the degree (the count without end knots).
    n_uknots = degree * (spans + 1);
    uknots = new double[n_uknots];
    const double u0 = spans == 3 ? -1.0 : 0.0;
    for (int i = 0; i <= spans; ++i)
        for (int j = 0; j < degree; ++j) uknots[degree * i + j] = u0 + i;
    const std::vector<double> k = hermite_knots(n, params);
    n_vknots = static_cast<int>(k.size());
    vknots = new double[k.size()];
    std::copy(k.begin(), k.end(), vknots);
    return true;
}

bool cubic_bspline_crv(int n, const position* points, const vector* derivs, const double* params, int& n_ctrl,
                       position*& ctrlpts, int& n_knots, double*& knots) {
    ctrlpts = nullptr;
    knots = nullptr;
    if (n < 2 || !increasing(n, params)) return false;
    std::vector<vector> q(n);
    for (int i = 0; i < n; ++i) q[i] = points[i] - position(0, 0, 0);
    const std::vector<vector> c = hermite_controls(n, q.data(), derivs, params);
    n_ctrl = static_cast<int>(c.size());
    ctrlpts = new position[c.size()];
    for (std::size_t i = 0; i < c.size(); ++i) ctrlpts[i] = position(c[i].x(), c[i].y(), c[i].z());
    const std::vector<double> k = hermite_knots(n, params);
    n_knots = static_cast<int>(k.size());
    knots = new double[k.size()];
    std::copy(k.begin(), k.end(), knots);
    return true;
}

void set_poles(const position* ctrlpts, int n_u, int n_v, double tol, int& u_pole, int& v_pole) {
    u_pole = v_pole = 0;
    if (!ctrlpts || n_u < 1 || n_v < 1) return;
    auto collapsed = [&](bool along_u, int fixed) {
        const int count = along_u ? n_v : n_u;
        const position& first = along_u ? ctrlpts[fixed * n_v] : ctrlpts[fixed];
        for (int k = 1; k < count; ++k) {
            const position& p = along_u ? ctrlpts[fixed * n_v + k] : ctrlpts[k * n_v + fixed];
            if ((p - first).len() > tol) return false;
        }
        return true;
    };
    // u pole: a whole row of constant u index collapses to a point.
    if (collapsed(true, 0)) u_pole |= 1;
    if (collapsed(true, n_u - 1)) u_pole |= 2;
    if (collapsed(false, 0)) v_pole |= 1;
    if (collapsed(false, n_v - 1)) v_pole |= 2;
}

double curve_set_fitol(const curve& c, const interval& range) {
    if (!range.finite()) return resfit;
    const double len = c.length(range.start_pt(), range.end_pt());
    if (!(len > 0.0)) return resfit;
    return std::min(resfit, len / 100.0);
}
