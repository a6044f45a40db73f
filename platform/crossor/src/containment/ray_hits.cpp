// Ray-surface meeting points for the containment tests. The ray is P(t) = from + t dir with a
// unit dir, put into the surface's implicit equation: linear for a plane, quadratic for a
// sphere and for an elliptic cone or cylinder (x² + y² = (R + k h)² in the frame of its base
// ellipse), quartic for a torus ((|q|² + R² − r²)² = 4R²(|q|² − (q·a)²)). Roots are found
// without sampling (polynomial_roots) and each is checked against the surface's own foot.
#include "ray_hits.hxx"

#include <algorithm>
#include <cmath>
#include <limits>

#include "crossor/intersections.hxx"
#include "intersect/polynomial_roots.hxx"
#include "solcore/cone.hxx"
#include "solcore/plane.hxx"
#include "solcore/sphere.hxx"
#include "solcore/spline.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/torus.hxx"

namespace containment_detail {
namespace {

double horner(const double* c, int n, double t) {
    double v = c[n];
    for (int i = n - 1; i >= 0; --i) v = v * t + c[i];
    return v;
}

// Sum of |c_i t^i|: the size against which a value of the polynomial counts as zero.
double magnitude(const double* c, int n, double t) {
    double v = 0.0, power = 1.0;
    for (int i = 0; i <= n; ++i, power *= std::fabs(t)) v += std::fabs(c[i]) * power;
    return v;
}

// Linear functions of t, multiplied into polynomials of degree up to 4.
struct poly {
    double c[5] = {0, 0, 0, 0, 0};
};
poly product(const poly& a, const poly& b) {
    poly r;
    for (int i = 0; i <= 4; ++i)
        for (int j = 0; i + j <= 4; ++j) r.c[i + j] += a.c[i] * b.c[j];
    return r;
}
poly linear(double c0, double c1) {
    poly p;
    p.c[0] = c0;
    p.c[1] = c1;
    return p;
}
poly sum(const poly& a, const poly& b, double scale_b = 1.0) {
    poly r;
    for (int i = 0; i <= 4; ++i) r.c[i] = a.c[i] + scale_b * b.c[i];
    return r;
}

// The ray's polynomial for each analytic kind; false for the kinds solved otherwise.
bool surface_polynomial(const position& from, const unit_vector& dir, const surface& s, poly& out, int& degree) {
    switch (s.type()) {
        case plane_type: {
            const plane& p = static_cast<const plane&>(s);
            out = linear(p.normal() % (from - p.root_point()), p.normal() % dir);
            degree = 1;
            return true;
        }
        case sphere_type: {
            const sphere& sp = static_cast<const sphere&>(s);
            const vector q = from - sp.centre();
            out.c[0] = q % q - sp.radius() * sp.radius();
            out.c[1] = 2.0 * (q % dir);
            out.c[2] = 1.0;
            degree = 2;
            return true;
        }
        case cone_type: {
            const cone& c = static_cast<const cone&>(s);
            const double cosine = std::fabs(c.cosine_angle());
            if (cosine == 0.0) return false;  // a flat cone is a plane: solved by the intersector
            const double sine = std::signbit(c.cosine_angle()) ? -c.sine_angle() : c.sine_angle();
            const double R = c.major_axis().len();
            const unit_vector a = c.direction();
            const unit_vector major = normalise(c.major_axis());
            const unit_vector minor = normalise(a * major);
            const vector q = from - c.root_point();
            const double ratio = c.radius_ratio();
            const poly x = linear(q % major, dir % major);
            const poly y = linear((q % minor) / ratio, (dir % minor) / ratio);
            const double k = sine / cosine;
            const poly r = linear(R + k * (q % a), k * (dir % a));
            out = sum(sum(product(x, x), product(y, y)), product(r, r), -1.0);
            degree = 2;
            return true;
        }
        case torus_type: {
            const torus& t = static_cast<const torus&>(s);
            const double R = t.major_radius(), r = t.minor_radius();
            const vector q = from - t.centre();
            const unit_vector& a = t.normal();
            poly len2;
            len2.c[0] = q % q;
            len2.c[1] = 2.0 * (q % dir);
            len2.c[2] = 1.0;
            const poly z = linear(q % a, dir % a);
            poly g = len2;
            g.c[0] += R * R - r * r;
            out = sum(product(g, g), sum(len2, product(z, z), -1.0), -4.0 * R * R);
            degree = 4;
            return true;
        }
        default: return false;
    }
}

}  // namespace

std::vector<double> polynomial_roots(const double* c, int n, double low, double high) {
    // A leading coefficient is negligible when its term is, over the range searched: the
    // coefficient of t^i carries a length to the power (degree - i), so comparing the bare
    // coefficients dropped the quartic term of every torus a few thousand units across and
    // lost its crossings.
    const double reach = std::max({std::fabs(low), std::fabs(high), 0.0});
    const double scale = std::isfinite(reach) && reach > 0.0 ? reach : 1.0;
    double largest = 0.0, power = 1.0;
    for (int i = 0; i <= n; ++i, power *= scale) largest = std::max(largest, std::fabs(c[i]) * power);
    if (largest == 0.0) return {};
    while (n > 0 && std::fabs(c[n]) * std::pow(scale, n) <= 1e-15 * largest) --n;
    if (n == 0) return {};
    // Sign changes between the monotone pieces come from the intersectors' root isolation; an
    // interior extremum that touches zero (a grazing ray) is a root of its own here.
    std::vector<double> critical;
    std::vector<double> roots = ::polynomial_roots(std::vector<double>(c, c + n + 1), low, high, &critical);
    for (double t : critical)
        if (t > low && t < high &&
            std::fabs(horner(c, n, t)) <= 64.0 * std::numeric_limits<double>::epsilon() * magnitude(c, n, t))
            roots.push_back(t);
    std::sort(roots.begin(), roots.end());
    roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
    return roots;
}

std::vector<ray_hit> ray_surface_hits(const position& from, const unit_vector& dir, double length,
                                      const surface& s) {
    std::vector<ray_hit> hits;
    poly p;
    int degree = 0;
    if (surface_polynomial(from, dir, s, p, degree)) {
        for (double t : polynomial_roots(p.c, degree, 0.0, length)) {
            const position x = from + t * dir;
            const par_pos uv = s.param(x);
            if ((s.eval_position(uv) - x).len() > 10.0 * resabs) continue;  // not on the surface
            hits.push_back({t, x, uv});
        }
        return hits;
    }
    // Spline surfaces: the search on their Bezier patches, which rejects what the ray misses
    // by the patches' own hulls; else the intersector, over the part of the ray inside the
    // surface's box.
    if (s.type() == spline_type && ray_spline_hits(from, dir, 0.0, length, static_cast<const spline&>(s), hits))
        return hits;
    double low = 0.0, high = length;
    const box bounds = s.bound(s.param_range()).enlarged(resabs);
    if (!segment_span_in_box(from, dir, bounds, low, high)) return hits;
    straight ray(from, dir);
    curve_surf_int* found =
        int_cur_sur(ray, s, curve_bounds(false, from + low * dir, low, false, from + high * dir, high));
    for (curve_surf_int* h = found; h != nullptr; h = h->next) hits.push_back({h->param, h->int_point, h->surf_uv});
    delete_curve_surf_ints(found);
    std::sort(hits.begin(), hits.end(), [](const ray_hit& a, const ray_hit& b) { return a.t < b.t; });
    return hits;
}

bool segment_meets_box(const position& from, const unit_vector& dir, double length, const box& b) {
    double low = 0.0, high = length;
    return segment_span_in_box(from, dir, b, low, high);
}

bool segment_span_in_box(const position& from, const unit_vector& dir, const box& b, double& low, double& high) {
    if (b.empty()) return false;
    for (int i = 0; i < 3; ++i) {
        const interval range = i == 0 ? b.x_range() : i == 1 ? b.y_range() : b.z_range();
        const double o = from[i], d = dir[i];
        const double lo = range.start_pt(), hi = range.end_pt();
        if (d == 0.0) {
            if (o < lo || o > hi) return false;
            continue;
        }
        double t0 = (lo - o) / d, t1 = (hi - o) / d;
        if (t0 > t1) std::swap(t0, t1);
        low = std::max(low, t0);
        high = std::min(high, t1);
        if (low > high) return false;
    }
    return true;
}

}  // namespace containment_detail
