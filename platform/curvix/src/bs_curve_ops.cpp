// Shape-preserving operations on B-spline curves: split, subset, reverse, reparameterise,
// degree elevation, joining and transformation.
#include <algorithm>
#include <cmath>

#include "bs_algorithms.hxx"

namespace bs_detail {

// Cuts the curve at t by raising t to multiplicity p, after which both halves share one control
// point. Returns false and leaves low and high alone unless t lies strictly inside the range.
bool split_curve(const bs_curve_data& c, double t, bs_curve_data& low, bs_curve_data& high) {
    double s = c.start_param(), e = c.end_param();
    if (!(t > s && t < e)) return false;
    int p = c.degree;
    std::vector<double> knots = c.knots, points = c.hpoints;
    int have = knot_multiplicity(knots, t);
    if (have < p) insert_knot(knots, points, 4, p, t, p - have);
    int first = static_cast<int>(std::find(knots.begin(), knots.end(), t) - knots.begin());
    int count = static_cast<int>(points.size() / 4);
    // With t of multiplicity p the control point first - 1 lies on the curve at t.
    low = c;
    // Degree 2 with knots 0 0 0 1 1 1 split at 0.5 becomes 0 0 0 0.5 0.5 1 1 1 with 5 points and
    // first = 3. Low takes points 0 to 2, high takes 2 to 4, and each gets one extra 0.5 to be
    // clamped.
    low.form = bs_form_open;
    low.knots.assign(knots.begin(), knots.begin() + first + p);
    low.knots.push_back(t);
    low.hpoints.assign(points.begin(), points.begin() + 4 * first);
    high = c;
    high.form = bs_form_open;
    high.knots.assign(1, t);
    high.knots.insert(high.knots.end(), knots.begin() + first, knots.end());
    high.hpoints.assign(points.begin() + 4 * (first - 1), points.begin() + 4 * count);
    return true;
}

// Relies on split_curve refusing a parameter at or beyond an end: that side then stays uncut. The
// second split works on what the first one left, so t0 has to be below t1.
bs_curve_data subset_curve(const bs_curve_data& c, double t0, double t1) {
    bs_curve_data low, high, result = c;
    if (split_curve(result, t0, low, high)) result = high;
    if (split_curve(result, t1, low, high)) result = low;
    if (t0 > c.start_param() || t1 < c.end_param()) result.form = bs_form_open;
    return result;
}

void reverse_curve(bs_curve_data& c) {
    // Reflect the knots within the range, so that an unclamped vector keeps its range too.
    double s = c.start_param(), e = c.end_param();
    std::vector<double> knots(c.knots.size());
    // Knots 0 0 0 1 3 3 3 become 0 0 0 2 3 3 3. All four homogeneous values are swapped below, so
    // each weight moves with its point.
    for (std::size_t i = 0; i < knots.size(); ++i) knots[i] = s + e - c.knots[knots.size() - 1 - i];
    c.knots.swap(knots);
    int n = c.control_count();
    for (int i = 0; i < n / 2; ++i)
        for (int k = 0; k < 4; ++k) std::swap(c.hpoints[4 * i + k], c.hpoints[4 * (n - 1 - i) + k]);
}

void reparam_curve(bs_curve_data& c, double start, double end) {
    double s = c.start_param(), e = c.end_param();
    // Linear map that needs e > s: from range 0..2 to 10..20 the scale is 5 and a knot at 0.5 goes
    // to 12.5.
    double scale = (end - start) / (e - s);
    for (double& k : c.knots) k = start + (k - s) * scale;
    // Pin the range ends exactly.
    for (int i = 0; i <= c.degree; ++i) {
        // Overwrites degree + 1 knots at each end, which presumes a clamped vector.
        c.knots[i] = start;
        c.knots[c.knots.size() - 1 - i] = end;
    }
}

void elevate_curve(bs_curve_data& c, int degree) {
    if (degree <= c.degree) return;
    int p = c.degree;
    std::vector<double> knots = c.knots, points = c.hpoints;
    // Bezier pieces: every interior break at multiplicity p.
    std::vector<double> breaks;
    for (int k = p + 1; k < c.control_count(); ++k)
        if (knots[k] > knots[p] && knots[k] < knots[c.control_count()] &&
            (breaks.empty() || breaks.back() != knots[k]))
            breaks.push_back(knots[k]);
    for (double b : breaks) {
        int have = knot_multiplicity(knots, b);
        if (have < p) insert_knot(knots, points, 4, p, b, p - have);
    }
    int segments = static_cast<int>(breaks.size()) + 1;
    std::vector<std::vector<double>> pieces(segments);
    // Neighbouring pieces share an end point, so piece s starts at point s * p: for degree 3 with
    // two breaks, 10 points give pieces starting at 0, 3 and 6.
    for (int s = 0; s < segments; ++s)
        pieces[s].assign(points.begin() + 4 * s * p, points.begin() + 4 * (s * p + p + 1));
    // Raises every piece one degree per pass. A line with end values 0 and 6 becomes 0, 3, 6, the
    // middle being 0.5 * 0 + 0.5 * 6. Working on homogeneous values keeps rational curves exact.
    for (int q = p; q < degree; ++q) {
        for (auto& piece : pieces) {
            std::vector<double> up(4 * (q + 2));
            for (int i = 0; i <= q + 1; ++i) {
                double a = static_cast<double>(i) / (q + 1);
                for (int k = 0; k < 4; ++k) {
                    double prev = i > 0 ? piece[4 * (i - 1) + k] : 0.0;
                    double here = i <= q ? piece[4 * i + k] : 0.0;
                    up[4 * i + k] = a * prev + (1.0 - a) * here;
                }
            }
            piece.swap(up);
        }
    }
    std::vector<double> result_knots(degree + 1, c.start_param());
    // Each break keeps multiplicity degree, matching the segments * degree + 1 points that remain
    // once the shared ones are dropped.
    for (double b : breaks) result_knots.insert(result_knots.end(), degree, b);
    result_knots.insert(result_knots.end(), degree + 1, c.end_param());
    std::vector<double> result_points;
    for (int s = 0; s < segments; ++s)
        result_points.insert(result_points.end(), pieces[s].begin() + (s == 0 ? 0 : 4),
                             pieces[s].end());
    c.degree = degree;
    c.knots.swap(result_knots);
    c.hpoints.swap(result_points);
}

// Appends b to a, taking both by value so the caller's curves stay as they are. The ends should
// already meet, since the two junction points are merged into their average.
bs_curve_data join_curves(bs_curve_data a, bs_curve_data b) {
    int p = std::max(a.degree, b.degree);
    elevate_curve(a, p);
    elevate_curve(b, p);
    double shift = a.end_param() - b.start_param();
    for (double& k : b.knots) k += shift;
    // Set exactly, because the shift may have rounded these knots away from a's end.
    for (int i = 0; i <= p; ++i) b.knots[i] = a.end_param();
    // Scale b's homogeneous points so that the two weights at the junction agree.
    double scale = a.hpoints.back() / b.hpoints[3];
    for (double& h : b.hpoints) h *= scale;
    bs_curve_data j = a;
    j.rational = a.rational || b.rational;
    j.form = bs_form_open;
    // The junction knot ends up with multiplicity p: for degree 2, 0 0 0 1 1 1 and 1 1 1 2 2 2
    // give 0 0 0 1 1 2 2 2, which fits 3 + 3 - 1 points.
    j.knots.assign(a.knots.begin(), a.knots.end() - 1);
    j.knots.insert(j.knots.end(), b.knots.begin() + p + 1, b.knots.end());
    int na = a.control_count();
    double* joint = &j.hpoints[4 * (na - 1)];
    for (int k = 0; k < 4; ++k) joint[k] = 0.5 * (joint[k] + b.hpoints[k]);
    j.hpoints.insert(j.hpoints.end(), b.hpoints.begin() + 4, b.hpoints.end());
    return j;
}

namespace {
// Continues the last span's polynomial up to t1 > end: the span as one Bezier piece, widened by
// the left part of de Casteljau's scheme at a ratio above 1.
void extend_end(bs_curve_data& c, double t1) {
    int p = c.degree;
    double a = c.knots[c.control_count() - 1], e = c.end_param();
    bs_curve_data head, tail = c;
    bool has_head = false;
    if (a > c.start_param()) has_head = split_curve(c, a, head, tail);
    else a = c.start_param();
    std::vector<double> work(tail.hpoints.end() - 4 * (p + 1), tail.hpoints.end());
    // For a last span 0..1 extended to 1.5 this is 1.5. Degree 1 with end values 0 and 2 then
    // gives 0 and -0.5 * 0 + 1.5 * 2 = 3.
    double s = (t1 - a) / (e - a);
    std::vector<double> left(4 * (p + 1));
    for (int k = 0; k < 4; ++k) left[k] = work[k];
    for (int level = 1; level <= p; ++level) {
        for (int i = 0; i + level <= p; ++i)
            for (int k = 0; k < 4; ++k) work[4 * i + k] = (1 - s) * work[4 * i + k] + s * work[4 * (i + 1) + k];
        // The first entry of each level is a control point of the widened piece.
        for (int k = 0; k < 4; ++k) left[4 * level + k] = work[k];
    }
    bs_curve_data piece = c;
    piece.knots.assign(p + 1, a);
    piece.knots.insert(piece.knots.end(), p + 1, t1);
    piece.hpoints = left;
    piece.form = bs_form_open;
    c = has_head ? join_curves(head, piece) : piece;
}
}  // namespace

void extend_curve(bs_curve_data& c, double t0, double t1) {
    if (c.form == bs_form_periodic) return;
    if (t1 > c.end_param()) extend_end(c, t1);
    if (t0 < c.start_param()) {
        double s = c.start_param(), e = c.end_param();
        reverse_curve(c);
        // The reversed curve has the same range, so extending the start by s - t0 means extending
        // this end to e + (s - t0). For range 0..1 and t0 = -0.5 the target is 1.5, and the shift
        // below is 1 - 1.5 = -0.5.
        extend_end(c, s + e - t0);
        reverse_curve(c);
        // Reversal reflects within the range: move the range back so that the old end stays.
        double shift = e - c.end_param();
        for (double& k : c.knots) k += shift;
        for (int i = 0; i <= c.degree; ++i) c.knots[i] = t0;
    }
    c.form = bs_form_open;
}

// Transforms the points and hands each weight back unchanged.
void transform_curve(bs_curve_data& c, const transf& t) {
    for (int i = 0; i < c.control_count(); ++i) c.set_control_point(i, c.control_point(i) * t, c.weight(i));
}

// Compares positions only, not tangents, and takes the end control points as the curve's ends,
// which holds for a clamped vector.
bool curve_is_closed(const bs_curve_data& c, double tol) {
    return same_point(c.control_point(0), c.control_point(c.control_count() - 1), tol);
}

}  // namespace bs_detail
