// Basis functions and evaluation of B-spline curves and surfaces in homogeneous form.
#include <algorithm>
#include <cmath>

#include "bs_fast_basis.hxx"

namespace bs_detail {

// Returns a span of non-zero length even at repeated knots. With knots 0 0 0 1 2 2 2, degree 2 and
// count 4, t = 1 gives span 3, t = 0 gives 2, and t = 2 or anything above gives 3.
int find_span(const std::vector<double>& knots, int degree, int count, double t) {
    if (t >= knots[count]) {
        // At or past the end: the last span of non-zero length.
        int k = count - 1;
        while (k > degree && knots[k] == knots[count]) --k;
        return k;
    }
    // At or before the start, steps over zero-length spans to the last knot equal to the start
    // value.
    if (t <= knots[degree]) {
        int k = degree;
        while (k < count - 1 && knots[k + 1] == knots[degree]) ++k;
        return k;
    }
    // Searching for the first knot greater than t passes all copies of a repeated interior knot,
    // so the span found begins at the last copy.
    auto it = std::upper_bound(knots.begin() + degree, knots.begin() + count + 1, t);
    // A parameter that compares with nothing (NaN) still lands in a real span.
    return std::clamp(static_cast<int>(it - knots.begin()) - 1, degree, count - 1);
}

// Needs derivs <= p, since the columns read are p - k, and p <= max_degree, the size of the local
// tables. ders must hold (derivs + 1) * (p + 1) numbers. For p = 1, knots 0 0 1 1, span 1 and t =
// 0.25, the values are 0.75 and 0.25 and the first derivatives -1 and 1.
void basis_derivatives(const std::vector<double>& knots, int p, int span, double t, int derivs,
                       double* ders) {
    // The triangular table of basis values and knot differences (as in the classical
    // recurrence), then derivatives by differencing its columns.
    double ndu[max_degree + 1][max_degree + 1];
    double left[max_degree + 1], right[max_degree + 1];
    // Entries on and above the diagonal, ndu[r][j], hold basis values of degree j; those below it,
    // ndu[j][r], hold the knot differences that the derivative part divides by.
    ndu[0][0] = 1.0;
    for (int j = 1; j <= p; ++j) {
        left[j] = t - knots[span + 1 - j];
        right[j] = knots[span + j] - t;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            ndu[j][r] = right[r + 1] + left[j - r];
            // The difference is zero only when the span itself has no length; the quotient then
            // counts as zero instead of dividing by zero.
            double temp = ndu[j][r] == 0.0 ? 0.0 : ndu[r][j - 1] / ndu[j][r];
            ndu[r][j] = saved + right[r + 1] * temp;
            // The second half of this term belongs to the next function, so it is carried over and
            // each quotient is computed once.
            saved = left[j - r] * temp;
        }
        ndu[j][j] = saved;
    }
    for (int r = 0; r <= p; ++r) ders[r] = ndu[r][p];
    if (derivs == 0) return;
    double a[2][max_degree + 1];
    for (int r = 0; r <= p; ++r) {
        // Order k needs only the coefficients of order k - 1, so two rows of a take turns.
        int s1 = 0, s2 = 1;
        a[0][0] = 1.0;
        for (int k = 1; k <= derivs; ++k) {
            double d = 0.0;
            int rk = r - k, pk = p - k;
            if (r >= k) {
                a[s2][0] = ndu[pk + 1][rk] == 0.0 ? 0.0 : a[s1][0] / ndu[pk + 1][rk];
                d = a[s2][0] * ndu[rk][pk];
            }
            // The limits j1 and j2 keep rk + j within 0..pk, the functions that exist at the lower
            // degree.
            int j1 = rk >= -1 ? 1 : -rk;
            int j2 = (r - 1 <= pk) ? k - 1 : p - r;
            for (int j = j1; j <= j2; ++j) {
                double den = ndu[pk + 1][rk + j];
                a[s2][j] = den == 0.0 ? 0.0 : (a[s1][j] - a[s1][j - 1]) / den;
                d += a[s2][j] * ndu[rk + j][pk];
            }
            if (r <= pk) {
                double den = ndu[pk + 1][r];
                a[s2][k] = den == 0.0 ? 0.0 : -a[s1][k - 1] / den;
                d += a[s2][k] * ndu[r][pk];
            }
            ders[k * (p + 1) + r] = d;
            std::swap(s1, s2);
        }
    }
    // The differencing leaves out the factor p! / (p - k)!, applied here; for p = 3 it is 3, 6 and
    // 6 for orders 1 to 3.
    double factor = p;
    for (int k = 1; k <= derivs; ++k) {
        for (int r = 0; r <= p; ++r) ders[k * (p + 1) + r] *= factor;
        factor *= (p - k);
    }
}

void basis_to_second(const std::vector<double>& knots, int p, int span, double t, int derivs, double* ders) {
    basis_to_second_any(knots.data(), p, span, t, derivs, ders);
}

int knot_multiplicity(const std::vector<double>& knots, double t) {
    return static_cast<int>(std::count(knots.begin(), knots.end(), t));
}

// Each pass adds one knot and one point without changing the shape. For degree 1, knots 0 0 1 1
// and points 0 and 10, inserting 0.25 gives alpha = 0.25 and the points 0, 2.5, 10.
void insert_knot(std::vector<double>& knots, std::vector<double>& points, int stride, int p,
                 double t, int times) {
    for (int time = 0; time < times; ++time) {
        // Recomputed on each pass because the previous one added a point.
        int count = static_cast<int>(points.size()) / stride;
        int k = find_span(knots, p, count, t);
        // Interior insertion: the span that holds t strictly inside or at its start.
        while (k + 1 < count && knots[k + 1] <= t) ++k;
        // A separate buffer is needed because each blend reads old points i - 1 and i.
        std::vector<double> fresh((count + 1) * stride);
        for (int i = 0; i <= k - p; ++i)
            for (int c = 0; c < stride; ++c) fresh[i * stride + c] = points[i * stride + c];
        // These p blended points replace the p - 1 old ones between the two untouched ends.
        for (int i = k - p + 1; i <= k; ++i) {
            double den = knots[i + p] - knots[i];
            double alpha = den == 0.0 ? 0.0 : (t - knots[i]) / den;
            for (int c = 0; c < stride; ++c)
                fresh[i * stride + c] =
                    alpha * points[i * stride + c] + (1.0 - alpha) * points[(i - 1) * stride + c];
        }
        for (int i = k; i < count; ++i)
            for (int c = 0; c < stride; ++c) fresh[(i + 1) * stride + c] = points[i * stride + c];
        // The knot goes in only after the blends, which index the old knot vector.
        knots.insert(knots.begin() + k + 1, t);
        points.swap(fresh);
    }
}

}  // namespace bs_detail

using namespace bs_detail;

// Repeated interior knots add no span: 0 0 0 1 1 2 2 2 with degree 2 gives 2.
int bs_curve_data::span_count() const {
    int spans = 0;
    for (int k = degree; k < control_count(); ++k)
        if (knots[k + 1] > knots[k]) ++spans;
    return spans;
}

// Periodic curves wrap and others clamp to their ends. On a periodic range 0..4, t = 9 becomes 1
// and t = -1 becomes 3, while both ends stay as they are. Requiring e > s avoids a zero period.
double bs_curve_data::primary_param(double t) const {
    double s = start_param(), e = end_param();
    if (form == bs_form_periodic && e > s && (t < s || t > e)) {
        double period = e - s;
        t = s + std::fmod(t - s, period);
        // fmod keeps the sign of its first argument, so a t below the start needs one more period.
        if (t < s) t += period;
        return t;
    }
    return std::clamp(t, s, e);
}

namespace {
// Homogeneous derivatives a[k] (k <= nd <= 2) of a curve on one span, the degree fixed at
// compile time where it can be; only the numbers a non-rational curve needs are summed.
template <int FixedP, int Coords>
void curve_homogeneous(const bs_curve_data& c, int span, double t, int nd, double a[4][4]) {
    const int p = FixedP > 0 ? FixedP : c.degree;
    double ders[3 * (max_degree + 1)];
    basis_to_second_fixed<FixedP>(c.knots.data(), p, span, t, nd, ders);
    // Only the p + 1 points from span - p onwards influence this span; each takes four numbers.
    const double* h = &c.hpoints[4 * (span - p)];
    for (int k = 0; k <= nd; ++k) {
        const double* b = ders + k * (p + 1);
        double x = 0.0, y = 0.0, z = 0.0, w = 0.0;
        #pragma GCC unroll 16
        for (int r = 0; r <= p; ++r) {
            x += b[r] * h[4 * r];
            y += b[r] * h[4 * r + 1];
            z += b[r] * h[4 * r + 2];
            if constexpr (Coords == 4) w += b[r] * h[4 * r + 3];
        }
        a[k][0] = x;
        a[k][1] = y;
        a[k][2] = z;
        // Without weights the denominator is the constant 1, so its derivatives are zero.
        a[k][3] = Coords == 4 ? w : (k == 0 ? 1.0 : 0.0);
    }
}

// Turns the run-time degree into a template argument; degrees outside 1 to 5 use the general
// version.
template <int Coords>
void curve_homogeneous_any(const bs_curve_data& c, int span, double t, int nd, double a[4][4]) {
    switch (c.degree) {
    case 1: curve_homogeneous<1, Coords>(c, span, t, nd, a); return;
    case 2: curve_homogeneous<2, Coords>(c, span, t, nd, a); return;
    case 3: curve_homogeneous<3, Coords>(c, span, t, nd, a); return;
    case 4: curve_homogeneous<4, Coords>(c, span, t, nd, a); return;
    case 5: curve_homogeneous<5, Coords>(c, span, t, nd, a); return;
    default: curve_homogeneous<0, Coords>(c, span, t, nd, a); return;
    }
}
}  // namespace

// Fills out[0] to out[derivs], with derivs held to 0..3, and leaves later entries untouched.
void bs_curve_data::evaluate(double t, int derivs, vector out[4]) const {
    derivs = std::clamp(derivs, 0, 3);
    t = primary_param(t);
    int p = degree;
    int span = find_span_hinted(knots, p, control_count(), t, span_hint);
    int nd = std::min(derivs, p);
    // Homogeneous derivatives A^(k) and w^(k).
    double a[4][4];
    // Cleared up to derivs, not nd, because homogeneous derivatives above the degree are zero yet
    // still read below.
    for (int k = 0; k <= derivs; ++k) a[k][0] = a[k][1] = a[k][2] = a[k][3] = 0.0;
    if (nd <= 2) {
        if (rational) curve_homogeneous_any<4>(*this, span, t, nd, a);
        else curve_homogeneous_any<3>(*this, span, t, nd, a);
    } else {
        double ders[4 * (max_degree + 1)];
        basis_derivatives(knots, p, span, t, nd, ders);
        for (int k = 0; k <= nd; ++k)
            for (int r = 0; r <= p; ++r) {
                const double* h = &hpoints[4 * (span - p + r)];
                double b = ders[k * (p + 1) + r];
                for (int c = 0; c < 4; ++c) a[k][c] += b * h[c];
            }
    }
    if (!rational) {
        for (int k = 0; k <= derivs; ++k) out[k] = vector(a[k][0], a[k][1], a[k][2]);
        return;
    }
    // C^(k) = (A^(k) - sum_{i=1..k} binom(k,i) w^(i) C^(k-i)) / w, built in place.
    static const int binom[4][4] = {{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 2, 1, 0}, {1, 3, 3, 1}};
    // Ascending order matters, as each derivative uses the lower ones already in out: the second
    // is (A'' - 2 w' C' - w'' C) / w. A rational curve can therefore have non-zero derivatives
    // above its degree.
    for (int k = 0; k <= derivs; ++k) {
        vector v(a[k][0], a[k][1], a[k][2]);
        for (int i = 1; i <= k; ++i) v -= (binom[k][i] * a[i][3]) * out[k - i];
        out[k] = v / a[0][3];
    }
}

position bs_curve_data::point_at(double t) const {
    vector out[4];
    evaluate(t, 0, out);
    return position(0, 0, 0) + out[0];
}

// The size checks come first so that the knot indexing after them stays in range.
bool bs_curve_data::valid() const {
    int n = control_count();
    if (degree < 1 || degree > max_degree || n < degree + 1) return false;
    if (static_cast<int>(knots.size()) != n + degree + 1) return false;
    // Written as a negated comparison so that a NaN knot also fails.
    for (std::size_t i = 1; i < knots.size(); ++i)
        if (!(knots[i] >= knots[i - 1])) return false;
    // Guarantees a parameter range of positive length, hence at least one non-empty span for
    // find_span.
    if (!(knots[n] > knots[degree])) return false;
    for (int i = 0; i < n; ++i)
        if (!(hpoints[4 * i + 3] > 0.0) || !std::isfinite(hpoints[4 * i])) return false;
    return true;
}
