// Where a straight ray meets a B-spline surface, for the containment tests. The surface is cut
// into its Bezier patches (knots inserted to full multiplicity) and the patches are halved by
// de Casteljau's rule while the hull of their control points, seen in a frame along the ray,
// still reaches the ray: a patch lies inside that hull (positive weights), so a patch whose
// hull misses the ray holds no crossing and nothing is ever skipped. A patch smaller than a few
// resabs is a leaf; Newton's method on the true surface from its middle gives the point.
#include <algorithm>
#include <cmath>
#include <vector>

#include "curvix/bs3_surface.hxx"
#include "ray_hits.hxx"
#include "solcore/spline.hxx"
#include "solcore/tolerance.hxx"

namespace containment_detail {
namespace {

// Highest degree (plus one) handled here; higher degrees take the general intersector.
constexpr int max_order = 16;

// A net of homogeneous control points (4 numbers each, u-major) over a parameter box.
struct net {
    int count_u = 0, count_v = 0;
    std::vector<double> h;
    double u0 = 0.0, u1 = 0.0, v0 = 0.0, v1 = 0.0;
    double* at(int i, int j) { return &h[4 * (i * count_v + j)]; }
    const double* at(int i, int j) const { return &h[4 * (i * count_v + j)]; }
};

// Control points of the Bezier form of knot span k (knots[k] < knots[k + 1]) of a degree-p
// B-spline whose points P[k - p] .. P[k] are `points` (4 numbers each, `stride` apart): point
// r is the blossom at (a, .., a, b, .., b) with r b's, by de Boor's rule with one argument per
// level.
void span_bezier(const std::vector<double>& knots, int p, int k, const double* points, int stride, double* out,
                 int out_stride) {
    const double a = knots[k], b = knots[k + 1];
    double d[max_order][4];
    for (int r = 0; r <= p; ++r) {
        for (int j = 0; j <= p; ++j) std::copy(points + j * stride, points + j * stride + 4, d[j]);
        for (int level = 1; level <= p; ++level) {
            const double t = level <= p - r ? a : b;
            for (int j = p; j >= level; --j) {
                const int i = k - p + j;
                const double denominator = knots[i + p + 1 - level] - knots[i];
                const double alpha = denominator > 0.0 ? (t - knots[i]) / denominator : 0.0;
                for (int m = 0; m < 4; ++m) d[j][m] = (1.0 - alpha) * d[j - 1][m] + alpha * d[j][m];
            }
        }
        std::copy(d[p], d[p] + 4, out + r * out_stride);
    }
}

// The Bezier patch of the knot spans (k, l) of a net already moved into the ray's frame.
net span_patch(const bs_surface_data& d, const net& frame, int k, int l) {
    const int p = d.degree_u, q = d.degree_v;
    // Along u first: column j of the local net gives column j of the u-Bezier points.
    double by_u[max_order][max_order][4];
    for (int j = 0; j <= q; ++j)
        span_bezier(d.knots_u, p, k, frame.at(k - p, l - q + j), 4 * frame.count_v, &by_u[0][j][0], 4 * max_order);
    net patch;
    patch.count_u = p + 1;
    patch.count_v = q + 1;
    patch.h.resize(4 * static_cast<std::size_t>((p + 1) * (q + 1)));
    for (int r = 0; r <= p; ++r) span_bezier(d.knots_v, q, l, &by_u[r][0][0], 4, patch.at(r, 0), 4);
    patch.u0 = d.knots_u[k];
    patch.u1 = d.knots_u[k + 1];
    patch.v0 = d.knots_v[l];
    patch.v1 = d.knots_v[l + 1];
    return patch;
}

// The net with its control points in the ray's frame: x and y across the ray, z along it from
// its start (homogeneous, so that the frame commutes with subdivision).
net ray_frame_net(const bs_surface_data& d, const position& from, const unit_vector& dir) {
    const vector across_1 = normalise(std::fabs(dir.x()) < 0.6 ? vector(1, 0, 0) * dir : vector(0, 1, 0) * dir);
    const vector across_2 = dir * across_1;
    net whole;
    whole.count_u = d.count_u;
    whole.count_v = d.count_v;
    whole.h.resize(d.hpoints.size());
    for (int i = 0; i < d.count_u; ++i)
        for (int j = 0; j < d.count_v; ++j) {
            const double* p = d.hpoint(i, j);
            double* q = whole.at(i, j);
            const double w = p[3];
            const vector wp(p[0] - w * from.x(), p[1] - w * from.y(), p[2] - w * from.z());
            q[0] = wp % across_1;
            q[1] = wp % across_2;
            q[2] = wp % dir;
            q[3] = w;
        }
    return whole;
}

// Whether the hull of the patch's control points keeps off the ray segment [low, high] by more
// than margin: along each of four directions across the ray, or along the ray.
// The points are rows i0 .. i1 and columns j0 .. j1 of the net (a knot span's local net, or
// all of a Bezier patch).
bool hull_misses(const net& n, int i0, int i1, int j0, int j1, double low, double high, double margin) {
    constexpr double diagonal = 0.70710678118654752;
    double lo[5] = {INFINITY, INFINITY, INFINITY, INFINITY, INFINITY};
    double hi[5] = {-INFINITY, -INFINITY, -INFINITY, -INFINITY, -INFINITY};
    for (int i = i0; i <= i1; ++i)
        for (int j = j0; j <= j1; ++j) {
            const double* h = n.at(i, j);
            const double x = h[0] / h[3], y = h[1] / h[3], z = h[2] / h[3];
            const double values[5] = {x, y, diagonal * (x + y), diagonal * (x - y), z};
            for (int m = 0; m < 5; ++m) {
                lo[m] = std::min(lo[m], values[m]);
                hi[m] = std::max(hi[m], values[m]);
            }
        }
    for (int m = 0; m < 4; ++m)
        if (lo[m] > margin || hi[m] < -margin) return true;
    return lo[4] > high + margin || hi[4] < low - margin;
}

// The five measures hull_misses takes of each point of a net (x, y, the two diagonals across
// the ray, z), computed once for the whole net.
constexpr int measure_count = 5;
std::vector<double> hull_measures(const net& n) {
    constexpr double diagonal = 0.70710678118654752;
    std::vector<double> m;
    m.reserve(n.h.size() / 4 * measure_count);
    for (std::size_t k = 0; k < n.h.size(); k += 4) {
        const double x = n.h[k] / n.h[k + 3], y = n.h[k + 1] / n.h[k + 3], z = n.h[k + 2] / n.h[k + 3];
        m.insert(m.end(), {x, y, diagonal * (x + y), diagonal * (x - y), z});
    }
    return m;
}

// hull_misses on precomputed measures of a net with `count_v` columns.
bool measures_miss(const std::vector<double>& m, int count_v, int i0, int i1, int j0, int j1, double low,
                   double high, double margin) {
    double lo[measure_count], hi[measure_count];
    std::fill(lo, lo + measure_count, INFINITY);
    std::fill(hi, hi + measure_count, -INFINITY);
    for (int i = i0; i <= i1; ++i)
        for (int j = j0; j <= j1; ++j) {
            const double* values = &m[measure_count * (static_cast<std::size_t>(i) * count_v + j)];
            for (int k = 0; k < measure_count; ++k) {
                lo[k] = std::min(lo[k], values[k]);
                hi[k] = std::max(hi[k], values[k]);
            }
        }
    for (int k = 0; k < 4; ++k)
        if (lo[k] > margin || hi[k] < -margin) return true;
    return lo[4] > high + margin || hi[4] < low - margin;
}

// The diagonal of the box of the patch's control points.
double net_size(const net& n) {
    double lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (std::size_t k = 0; k < n.h.size(); k += 4)
        for (int m = 0; m < 3; ++m) {
            lo[m] = std::min(lo[m], n.h[k + m] / n.h[k + 3]);
            hi[m] = std::max(hi[m], n.h[k + m] / n.h[k + 3]);
        }
    return std::hypot(hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]);
}

// The length of the control polygon along u (the longest row) and along v.
void polygon_lengths(const net& n, double& along_u, double& along_v) {
    along_u = along_v = 0.0;
    auto gap = [](const double* a, const double* b) {
        return std::hypot(a[0] / a[3] - b[0] / b[3], a[1] / a[3] - b[1] / b[3], a[2] / a[3] - b[2] / b[3]);
    };
    for (int j = 0; j < n.count_v; ++j) {
        double l = 0.0;
        for (int i = 0; i + 1 < n.count_u; ++i) l += gap(n.at(i, j), n.at(i + 1, j));
        along_u = std::max(along_u, l);
    }
    for (int i = 0; i < n.count_u; ++i) {
        double l = 0.0;
        for (int j = 0; j + 1 < n.count_v; ++j) l += gap(n.at(i, j), n.at(i, j + 1));
        along_v = std::max(along_v, l);
    }
}

// Halves a Bezier patch at the middle of its u range (along_u) or v range, by de Casteljau's
// rule on each column (row).
void halve(const net& n, bool along_u, net& low, net& high) {
    low = high = n;
    if (along_u) low.u1 = high.u0 = 0.5 * (n.u0 + n.u1);
    else low.v1 = high.v0 = 0.5 * (n.v0 + n.v1);
    const int order = along_u ? n.count_u : n.count_v, lines = along_u ? n.count_v : n.count_u;
    double work[max_order][4];
    auto point = [&](net& m, int line, int i) { return along_u ? m.at(i, line) : m.at(line, i); };
    for (int line = 0; line < lines; ++line) {
        for (int i = 0; i < order; ++i) {
            const double* h = along_u ? n.at(i, line) : n.at(line, i);
            std::copy(h, h + 4, work[i]);
        }
        for (int r = 0; r < order; ++r) {
            std::copy(work[0], work[0] + 4, point(low, line, r));
            std::copy(work[order - 1 - r], work[order - 1 - r] + 4, point(high, line, order - 1 - r));
            for (int i = 0; i + 1 < order - r; ++i)
                for (int m = 0; m < 4; ++m) work[i][m] = 0.5 * (work[i][m] + work[i + 1][m]);
        }
    }
}

// Newton's method for S(u, v) = from + t dir on the true surface from the middle of a leaf.
// Succeeds when it converges to a point of the surface whose parameters stay near the leaf
// (within a leaf's size of it), so that the root found is the leaf's own.
bool newton_on_leaf(const spline& s, const par_box& range, const net& leaf, const position& from,
                    const unit_vector& dir, par_pos& uv, double& t) {
    uv = par_pos(0.5 * (leaf.u0 + leaf.u1), 0.5 * (leaf.v0 + leaf.v1));
    t = (s.eval_position(uv) - from) % dir;
    constexpr int iterations = 30;
    for (int k = 0; k < iterations; ++k) {
        position p;
        vector d[2];
        s.eval(uv, p, d);
        const vector r = p - (from + t * dir);
        if (r.len() <= 1e-3 * resabs) break;
        // [Su Sv -dir] (du, dv, dt) = -r by Cramer's rule.
        const vector c0 = d[0], c1 = d[1], c2 = -vector(dir);
        const double det = c0 % (c1 * c2);
        if (!(std::fabs(det) > 1e-300)) return false;
        const double du = -(r % (c1 * c2)) / det, dv = -(c0 % (r * c2)) / det, dt = -(c0 % (c1 * r)) / det;
        uv = par_pos(std::clamp(uv.u + du, range.u_range().start_pt(), range.u_range().end_pt()),
                     std::clamp(uv.v + dv, range.v_range().start_pt(), range.v_range().end_pt()));
        t += dt;
    }
    const double du = leaf.u1 - leaf.u0, dv = leaf.v1 - leaf.v0;
    if (uv.u < leaf.u0 - du || uv.u > leaf.u1 + du || uv.v < leaf.v0 - dv || uv.v > leaf.v1 + dv) return false;
    return (s.eval_position(uv) - (from + t * dir)).len() <= resabs;
}

// Bounds on the search: leaves at most, and halvings along one branch.
constexpr int max_leaves = 4096;
constexpr int max_depth = 80;

}  // namespace

bool ray_spline_hits(const position& from, const unit_vector& dir, double low, double high, const spline& s,
                     std::vector<ray_hit>& hits) {
    const bs3_surface b = s.sur();
    if (b == nullptr || b->data.hpoints.empty()) return false;
    const bs_surface_data& d = b->data;
    if (d.degree_u + 1 > max_order || d.degree_v + 1 > max_order) return false;
    for (std::size_t k = 3; k < d.hpoints.size(); k += 4)
        if (!(d.hpoints[k] > 0.0)) return false;  // the hull property needs positive weights
    // The true surface lies within the fit tolerance of its B-spline.
    const double margin = std::max(s.fitol(), 0.0) + resabs;
    const double leaf_size = std::max(16.0 * resabs, 4.0 * s.fitol());
    const par_box range = s.param_range();
    // Each knot span lies in the hull of its own (degree + 1)^2 control points, so a block of
    // spans lies in the hull of the block's points: blocks whose hull misses the ray are passed
    // over whole, the others halved down to single spans, which become Bezier patches.
    const net frame = ray_frame_net(d, from, dir);
    const std::vector<double> measures = hull_measures(frame);
    std::vector<std::pair<net, int>> stack;
    struct block {
        int k0, k1, l0, l1;  // span indices (the span's last control point), inclusive
    };
    std::vector<block> blocks = {{d.degree_u, d.count_u - 1, d.degree_v, d.count_v - 1}};
    while (!blocks.empty()) {
        const block bl = blocks.back();
        blocks.pop_back();
        if (measures_miss(measures, frame.count_v, bl.k0 - d.degree_u, bl.k1, bl.l0 - d.degree_v, bl.l1, low, high,
                          margin))
            continue;
        if (bl.k0 == bl.k1 && bl.l0 == bl.l1) {
            if (d.knots_u[bl.k0] < d.knots_u[bl.k0 + 1] && d.knots_v[bl.l0] < d.knots_v[bl.l0 + 1])
                stack.emplace_back(span_patch(d, frame, bl.k0, bl.l0), 0);
            continue;
        }
        if (bl.k1 - bl.k0 >= bl.l1 - bl.l0) {
            const int mid = (bl.k0 + bl.k1) / 2;
            blocks.push_back({mid + 1, bl.k1, bl.l0, bl.l1});
            blocks.push_back({bl.k0, mid, bl.l0, bl.l1});
        } else {
            const int mid = (bl.l0 + bl.l1) / 2;
            blocks.push_back({bl.k0, bl.k1, mid + 1, bl.l1});
            blocks.push_back({bl.k0, bl.k1, bl.l0, mid});
        }
    }
    // Patches are searched in the order of their spans.
    std::reverse(stack.begin(), stack.end());
    std::vector<ray_hit> found;
    int leaves = 0;
    while (!stack.empty()) {
        auto [patch, depth] = std::move(stack.back());
        stack.pop_back();
        if (hull_misses(patch, 0, patch.count_u - 1, 0, patch.count_v - 1, low, high, margin)) continue;
        if (net_size(patch) <= leaf_size || depth >= max_depth) {
            if (depth >= max_depth || ++leaves > max_leaves) return false;
            par_pos uv;
            double t = 0.0;
            if (!newton_on_leaf(s, range, patch, from, dir, uv, t)) {
                // A touching point (Newton has no regular root to go to): the leaf's middle.
                uv = par_pos(0.5 * (patch.u0 + patch.u1), 0.5 * (patch.v0 + patch.v1));
                const position p = s.eval_position(uv);
                t = (p - from) % dir;
                if ((p - (from + t * dir)).len() > 10.0 * resabs) continue;
            }
            if (t < low - resabs || t > high + resabs) continue;
            t = std::clamp(t, low, high);
            found.push_back({t, from + t * dir, uv});
            continue;
        }
        double along_u = 0.0, along_v = 0.0;
        polygon_lengths(patch, along_u, along_v);
        net first, second;
        halve(patch, /*along_u=*/along_u >= along_v, first, second);
        stack.emplace_back(std::move(second), depth + 1);
        stack.emplace_back(std::move(first), depth + 1);
    }
    // Neighbouring leaves find the same point: keep one of each.
    std::sort(found.begin(), found.end(), [](const ray_hit& a, const ray_hit& b) { return a.t < b.t; });
    for (const ray_hit& h : found)
        if (hits.empty() || h.t - hits.back().t > 10.0 * resabs) hits.push_back(h);
    return true;
}

}  // namespace containment_detail
