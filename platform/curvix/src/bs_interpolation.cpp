// Interpolation of points by B-splines: banded collocation systems, knot placement by
// averaging, chord-length parameters, and the periodic cubic.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "bs_algorithms.hxx"

namespace bs_detail {

// Each row stores bandwidth cells left of the diagonal and twice that to its right, the second
// half being room for the fill that row swaps bring in. Bandwidth 2 gives 7 cells, for columns row
// - 2 to row + 4.
band_system::band_system(int size, int bandwidth)
    : size_(size), band_(bandwidth), width_(3 * bandwidth + 1),
      a_(static_cast<std::size_t>(size) * (3 * bandwidth + 1), 0.0) {}

// The column is stored relative to the diagonal: with bandwidth 2, row 5 and column 4 give offset
// 1. Entries beyond the stored band throw, which interpolate_on_knots turns into a false return.
double& band_system::at(int row, int col) {
    int offset = col - row + band_;
    if (offset < 0 || offset >= width_) throw std::out_of_range("band_system: outside the band");
    return a_[static_cast<std::size_t>(row) * width_ + offset];
}

// Gaussian elimination in place: rhs holds columns values per row and is replaced by the solution.
// The matrix is destroyed as well, so a system has to be filled anew for another solve. On a false
// return rhs may already be partly changed.
bool band_system::solve(std::vector<double>& rhs, int columns) {
    auto cell = [this](int row, int col) -> double& {
        return a_[static_cast<std::size_t>(row) * width_ + (col - row + band_)];
    };
    for (int i = 0; i < size_; ++i) {
        // Partial pivoting among the rows that can reach column i.
        int last = std::min(size_ - 1, i + band_);
        int pivot = i;
        for (int r = i + 1; r <= last; ++r)
            if (std::fabs(cell(r, i)) > std::fabs(cell(pivot, i))) pivot = r;
        // No usable pivot in this column means that the system is singular.
        if (cell(pivot, i) == 0.0) return false;
        // A row swapped up from at most band_ rows below can reach this far right.
        int high = std::min(size_ - 1, i + 2 * band_);
        if (pivot != i) {
            for (int c = i; c <= high; ++c) {
                double pv = (c - pivot + band_ <= 3 * band_) ? cell(pivot, c) : 0.0;
                double iv = cell(i, c);
                cell(i, c) = pv;
                if (c - pivot + band_ <= 3 * band_) cell(pivot, c) = iv;
            }
            for (int k = 0; k < columns; ++k) std::swap(rhs[i * columns + k], rhs[pivot * columns + k]);
        }
        for (int r = i + 1; r <= last; ++r) {
            double f = cell(r, i) / cell(i, i);
            if (f == 0.0) continue;
            cell(r, i) = 0.0;
            int reach = std::min(high, r + 2 * band_);
            for (int c = i + 1; c <= reach; ++c) cell(r, c) -= f * cell(i, c);
            for (int k = 0; k < columns; ++k) rhs[r * columns + k] -= f * rhs[i * columns + k];
        }
    }
    // Back substitution runs from the last row up, since each row needs the unknowns after it.
    for (int i = size_ - 1; i >= 0; --i) {
        int high = std::min(size_ - 1, i + 2 * band_);
        for (int k = 0; k < columns; ++k) {
            double v = rhs[i * columns + k];
            for (int c = i + 1; c <= high; ++c) v -= cell(i, c) * rhs[c * columns + k];
            rhs[i * columns + k] = v / cell(i, i);
        }
    }
    return true;
}

// Each interior knot is the mean of p successive parameters: for p = 3 and parameters 0 1 2 3 4
// the only one is (1 + 2 + 3) / 3 = 2, giving 0 0 0 0 2 4 4 4 4.
std::vector<double> averaged_knots(int p, const std::vector<double>& params, bool start_deriv,
                                   bool end_deriv) {
    std::vector<double> ubar;
    // An end derivative is one more condition and needs one more knot; repeating the end parameter
    // provides it.
    if (start_deriv) ubar.push_back(params.front());
    ubar.insert(ubar.end(), params.begin(), params.end());
    if (end_deriv) ubar.push_back(params.back());
    int count = static_cast<int>(ubar.size());
    std::vector<double> knots(p + 1, params.front());
    for (int j = 1; j <= count - 1 - p; ++j) {
        double sum = 0.0;
        for (int i = j; i < j + p; ++i) sum += ubar[i];
        knots.push_back(sum / p);
    }
    knots.insert(knots.end(), p + 1, params.back());
    return knots;
}

// Builds one equation per point and per given end derivative, then solves for all stride
// coordinates together. Points must hold stride values per parameter. Control is replaced only on
// success.
bool interpolate_on_knots(int p, const std::vector<double>& knots, const std::vector<double>& params,
                          const std::vector<double>& points, int stride, const double* start_deriv,
                          const double* end_deriv, std::vector<double>& control) {
    int n = static_cast<int>(params.size());
    int size = n + (start_deriv ? 1 : 0) + (end_deriv ? 1 : 0);
    // There must be as many control points as conditions, which fixes the knot count.
    if (static_cast<int>(knots.size()) != size + p + 1) return false;
    band_system system(size, p + 1);
    std::vector<double> rhs(static_cast<std::size_t>(size) * stride, 0.0);
    // Room for the values and the first derivatives only, so add_row takes deriv 0 or 1.
    double ders[2 * (max_degree + 1)];
    auto add_row = [&](int row, double t, int deriv, const double* values) {
        int span = find_span(knots, p, size, t);
        basis_derivatives(knots, p, span, t, deriv, ders);
        for (int r = 0; r <= p; ++r) {
            double b = ders[deriv * (p + 1) + r];
            // Zeros are skipped, so a basis function that vanishes at t cannot fail the band
            // check.
            if (b != 0.0) system.at(row, span - p + r) = b;
        }
        for (int k = 0; k < stride; ++k) rhs[row * stride + k] = values[k];
    };
    try {
        int row = 0;
        for (int i = 0; i < n; ++i) {
            // The derivative rows sit just inside the end point rows, which keeps the entries
            // close to the diagonal: the first point involves only the first control point, the
            // start derivative the first two.
            if (i == n - 1 && end_deriv) add_row(row++, params[i], 1, end_deriv);
            add_row(row++, params[i], 0, &points[static_cast<std::size_t>(i) * stride]);
            if (i == 0 && start_deriv) add_row(row++, params[i], 1, start_deriv);
        }
    } catch (const std::out_of_range&) {
        // Parameters that do not suit the knots put entries outside the band.
        return false;
    }
    if (!system.solve(rhs, stride)) return false;
    control.swap(rhs);
    return true;
}

bool interpolate(int p, const std::vector<double>& params, const std::vector<double>& points,
                 int stride, const double* start_deriv, const double* end_deriv,
                 std::vector<double>& knots, std::vector<double>& control) {
    // Knots is overwritten even if the solve then fails.
    knots = averaged_knots(p, params, start_deriv != nullptr, end_deriv != nullptr);
    return interpolate_on_knots(p, knots, params, points, stride, start_deriv, end_deriv, control);
}

// Running sum of the distances, starting at 0 and not normalised: steps of 3 and 4 give 0, 3, 7.
// Coincident neighbours give equal parameters, which interpolate_curve rejects.
std::vector<double> chord_params(const std::vector<position>& points) {
    std::vector<double> params(points.size(), 0.0);
    for (std::size_t i = 1; i < points.size(); ++i)
        params[i] = params[i - 1] + (points[i] - points[i - 1]).len();
    return params;
}

static void to_rows(const std::vector<position>& points, std::vector<double>& rows) {
    rows.resize(points.size() * 3);
    for (std::size_t i = 0; i < points.size(); ++i)
        for (int k = 0; k < 3; ++k) rows[3 * i + k] = points[i][k];
}

static void from_rows(const std::vector<double>& rows, int stride, bs_curve_data& out) {
    int n = static_cast<int>(rows.size()) / stride;
    // The fourth value of each point stays 1, its weight.
    out.hpoints.assign(4 * n, 1.0);
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k) out.hpoints[4 * i + k] = rows[stride * i + k];
}

bool interpolate_curve(const std::vector<position>& points, const std::vector<double>& params,
                       const vector* start_deriv, const vector* end_deriv, bs_curve_data& out) {
    int n = static_cast<int>(points.size());
    if (n < 2 || params.size() != points.size()) return false;
    // Parameters must rise strictly; the negated test also rejects NaN.
    for (int i = 1; i < n; ++i)
        if (!(params[i] > params[i - 1])) return false;
    int conditions = n + (start_deriv ? 1 : 0) + (end_deriv ? 1 : 0);
    // Two points alone give a line, while two points with both end derivatives make four
    // conditions and a cubic.
    int p = std::min(3, conditions - 1);
    std::vector<double> rows;
    to_rows(points, rows);
    double sd[3], ed[3];
    if (start_deriv)
        for (int k = 0; k < 3; ++k) sd[k] = (*start_deriv)[k];
    if (end_deriv)
        for (int k = 0; k < 3; ++k) ed[k] = (*end_deriv)[k];
    std::vector<double> knots, control;
    if (!interpolate(p, params, rows, 3, start_deriv ? sd : nullptr, end_deriv ? ed : nullptr,
                     knots, control))
        return false;
    out = bs_curve_data();
    out.degree = p;
    out.knots = knots;
    from_rows(control, 3, out);
    return true;
}

bool interpolate_periodic(const std::vector<position>& points, const std::vector<double>& params,
                          bs_curve_data& out) {
    // The C2 periodic cubic is the cubic with knots at the parameters whose two end
    // derivatives are one vector D chosen so that the second derivatives agree too. Control
    // points depend affinely on D, coordinate by coordinate, so two solves fix it.
    int n = static_cast<int>(points.size());
    // One parameter more than points: the last one is where the curve returns to the first point.
    if (n < 3 || static_cast<int>(params.size()) != n + 1) return false;
    std::vector<position> closed = points;
    closed.push_back(points.front());
    // With n + 1 points and two derivatives there are n + 3 conditions, so n + 7 knots are needed:
    // 4 at each end and the n - 1 inner parameters.
    std::vector<double> knots(4, params.front());
    for (int i = 1; i < n; ++i) knots.push_back(params[i]);
    knots.insert(knots.end(), 4, params.back());
    std::vector<double> rows;
    to_rows(closed, rows);
    double zero[3] = {0, 0, 0};
    std::vector<double> base;
    // First solve: the real points with D = 0.
    if (!interpolate_on_knots(3, knots, params, rows, 3, zero, zero, base)) return false;
    std::vector<double> unit_response;
    double one[1] = {1.0};
    // Second solve: all points zero and end derivatives 1, the effect of one unit of D. It is the
    // same for every coordinate, so a single column is enough.
    std::vector<double> scalar_points(closed.size(), 0.0);
    if (!interpolate_on_knots(3, knots, params, scalar_points, 1, one, one, unit_response))
        return false;
    // Puts one coordinate into x of a curve with unit weights and returns its second derivative at
    // the start minus that at the end.
    auto second_derivative_gap = [&](const std::vector<double>& control, int stride, int coord) {
        bs_curve_data c;
        c.degree = 3;
        c.knots = knots;
        int m = static_cast<int>(control.size()) / stride;
        c.hpoints.assign(4 * m, 0.0);
        for (int i = 0; i < m; ++i) {
            c.hpoints[4 * i + 0] = control[i * stride + coord];
            c.hpoints[4 * i + 3] = 1.0;
        }
        vector a[4], b[4];
        c.evaluate(c.start_param(), 2, a);
        c.evaluate(c.end_param(), 2, b);
        return a[2].x() - b[2].x();
    };
    double g_unit = second_derivative_gap(unit_response, 1, 0);
    // If D has no influence on the gap, it cannot be chosen to close it.
    if (g_unit == 0.0) return false;
    std::vector<double> control = base;
    int m = static_cast<int>(base.size()) / 3;
    for (int k = 0; k < 3; ++k) {
        // Solves gap(base) + d * g_unit = 0: a base gap of 6 and a unit gap of -2 give d = 3.
        double d = -second_derivative_gap(base, 3, k) / g_unit;
        for (int i = 0; i < m; ++i) control[3 * i + k] += d * unit_response[i];
    }
    out = bs_curve_data();
    out.degree = 3;
    out.knots = knots;
    out.form = bs_form_periodic;
    from_rows(control, 3, out);
    return true;
}

}  // namespace bs_detail
