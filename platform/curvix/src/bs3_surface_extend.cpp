// Extension of an open, non-rational B-spline surface beyond its parameter box: every row and
// column of its control net continues its end polynomials, so the old part is unchanged.
#include <utility>
#include <vector>

#include "curvix/bs3_curve.hxx"
#include "curvix/bs3_surface.hxx"

namespace {

// A non-rational control net, u-major (point (i, j) at i * count_v + j), with knots in the
// end-knots-omitted convention.
struct control_net {
    int count_u = 0, count_v = 0, degree_u = 0, degree_v = 0;
    std::vector<position> points;
    std::vector<double> knots_u, knots_v;

    // Swaps the roles of u and v so that extend_rows, which only works along u, can serve both
    // directions; a second call restores the original layout. For count_u = 2 and count_v = 3,
    // point (0, 2) moves from index 2 to index 2 * 2 + 0 = 4.
    void transpose() {
        std::vector<position> t(points.size());
        for (int i = 0; i < count_u; ++i)
            for (int j = 0; j < count_v; ++j) t[j * count_u + i] = points[i * count_v + j];
        points.swap(t);
        std::swap(count_u, count_v);
        std::swap(degree_u, degree_v);
        knots_u.swap(knots_v);
    }
};

// Continues every row along u to cover `target` (each row is a curve on the same knots, so
// all rows gain the same knots).
bool extend_rows(control_net& net, const interval& target) {
    // Results are gathered here and net is written only after the last row has succeeded, so a
    // false return leaves the net as it was.
    std::vector<std::vector<position>> rows;
    std::vector<double> new_knots;
    int new_count = 0;
    for (int j = 0; j < net.count_v; ++j) {
        std::vector<position> row(net.count_u);
        // Consecutive points of one row along u lie count_v apart in the u-major array.
        for (int i = 0; i < net.count_u; ++i) row[i] = net.points[i * net.count_v + j];
        bs3_curve c = bs3_curve_from_ctrlpts(net.degree_u, 0, 0, 0, net.count_u, row.data(), nullptr, 0.0,
                                             int(net.knots_u.size()), net.knots_u.data(), 0.0);
        if (!c) return false;
        bs3_curve_extend(c, target);
        int dim = 0, degree = 0, rational = 0, count = 0, knot_count = 0;
        position* pts = nullptr;
        double* weights = nullptr;
        double* knots = nullptr;
        bs3_curve_to_array(c, dim, degree, rational, count, pts, weights, knot_count, knots);
        bs3_curve_delete(c);
        rows.emplace_back(pts, pts + count);
        // The first row sets the knots for the whole net; later rows are compared with it by point
        // count only.
        if (j == 0) {
            new_count = count;
            new_knots.assign(knots, knots + knot_count);
        }
        delete[] pts;
        delete[] weights;
        delete[] knots;
        // Tested after the three arrays are released, so this early return leaks nothing.
        if (count != new_count) return false;
    }
    net.points.assign(std::size_t(new_count) * net.count_v, position());
    for (int j = 0; j < net.count_v; ++j)
        for (int i = 0; i < new_count; ++i) net.points[i * net.count_v + j] = rows[j][i];
    net.count_u = new_count;
    net.knots_u = new_knots;
    return true;
}

} // namespace

// Builds a new surface and does not delete bs. An empty interval leaves its direction alone. Null
// comes back for a null or rational surface, for a non-zero form or pole value in either
// direction, and when a row cannot be extended.
bs3_surface bs3_surface_extend(bs3_surface bs, const interval& u, const interval& v) {
    if (bs == nullptr) return nullptr;
    int dim, rational_u, rational_v, form_u, form_v, pole_u, pole_v, count_u, count_v, degree_u, degree_v;
    int knot_count_u, knot_count_v;
    position* pts = nullptr;
    double *weights = nullptr, *knots_u = nullptr, *knots_v = nullptr;
    bs3_surface_to_array(bs, dim, rational_u, rational_v, form_u, form_v, pole_u, pole_v, count_u, count_v, pts,
                         weights, degree_u, knot_count_u, knots_u, degree_v, knot_count_v, knots_v);
    control_net net;
    net.count_u = count_u, net.count_v = count_v, net.degree_u = degree_u, net.degree_v = degree_v;
    net.points.assign(pts, pts + count_u * count_v);
    net.knots_u.assign(knots_u, knots_u + knot_count_u);
    net.knots_v.assign(knots_v, knots_v + knot_count_v);
    // The net holds its own copies by now, and freeing here means no return below has arrays to
    // release.
    delete[] pts;
    delete[] weights;
    delete[] knots_u;
    delete[] knots_v;
    if (rational_u || rational_v) return nullptr;
    if (form_u != 0 || form_v != 0 || pole_u != 0 || pole_v != 0) return nullptr;
    if (!u.empty() && !extend_rows(net, u)) return nullptr;
    // The v pass runs over the net already widened in u, so the new columns are extended too and
    // the corner regions get filled.
    if (!v.empty()) {
        net.transpose();
        if (!extend_rows(net, v)) return nullptr;
        net.transpose();
    }
    int new_pole_u = 0, new_pole_v = 0;
    bs3_surface out = bs3_surface_from_ctrlpts(
        net.degree_u, 0, 0, new_pole_u, net.count_u, net.degree_v, 0, 0, new_pole_v, net.count_v, net.points.data(),
        nullptr, 0.0, int(net.knots_u.size()), net.knots_u.data(), int(net.knots_v.size()), net.knots_v.data(), 0.0);
    return out;
}
