// The surface's implicit function along a straight or an ellipse, as an exact polynomial
// (interpolated at as many points as its degree needs) with roots isolated through the
// derivative sequence. See implicit_closed_forms.hxx.

#include "implicit_closed_forms.hxx"

#include <algorithm>
#include <cmath>
#include <complex>

#include "polynomial_roots.hxx"
#include "solcore/cone.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/plane.hxx"
#include "solcore/sphere.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/torus.hxx"

namespace {

// A surface's implicit function F (zero on the surface) and its degree in the point.
struct implicit_surface {
    int degree = 0;
    std::function<double(const position&)> value;
    // A value with the sign of the signed distance from the surface (positive on its normal's
    // side), when every zero of `value` in the region `valid` accepts is a point of the
    // surface; null otherwise.
    std::function<double(const position&)> side;
    std::function<bool(const position&)> valid;
    double scale = 1.0;  // the surface's size, for the straight's local parameter
    position centre;
    // A bound of |grad F| near the surface (0 when there is none): where |F| exceeds
    // 16 resabs times it, the point is more than 16 resabs away.
    double gradient_bound = 0.0;
};

// x^2 + y^2 / ratio^2 - R^2 (1 + k z)^2 in the cone's frame (k = s / (c R)): the full double
// cone; points on the other nappe are dropped by the caller, which keeps only points that lie
// on the surface.
bool cone_implicit(const cone& k, implicit_surface& out) {
    const double radius = k.major_axis().len();
    const double ratio = k.radius_ratio();
    double s = std::signbit(k.cosine_angle()) ? -k.sine_angle() : k.sine_angle();
    const double c = std::fabs(k.cosine_angle());
    if (radius <= 0.0 || ratio <= 0.0 || c <= resnor * std::fabs(s)) return false;  // a flat cone
    const double len = std::hypot(s, c);
    s /= len;
    const double slope = s / (c / len) / radius;
    const position root = k.root_point();
    const unit_vector x_dir(k.major_axis());
    const unit_vector z_dir = k.direction();
    const unit_vector y_dir(z_dir * x_dir);
    out.degree = 2;
    out.scale = radius;
    out.centre = root;
    out.value = [=](const position& p) {
        const vector w = p - root;
        const double x = w % x_dir, y = (w % y_dir) / ratio, f = radius * (1.0 + slope * (w % z_dir));
        return x * x + y * y - f * f;
    };
    // The material of a cone whose normal points away from the axis is inside its own nappe;
    // beyond the apex every point is outside it.
    const double sense = std::signbit(k.cosine_angle()) ? -1.0 : 1.0;
    auto nappe = [=](const position& p) { return 1.0 + slope * ((p - root) % z_dir); };
    auto value = out.value;
    out.valid = [=](const position& p) { return nappe(p) >= -resabs / radius; };
    out.side = [=](const position& p) { return nappe(p) < 0.0 ? sense : sense * value(p); };
    return true;
}

// (|w|^2 + R^2 - r^2)^2 - 4 R^2 (|w|^2 - (w . a)^2), divided by 4 R^2 to keep distance^2
// units; the sphere |w|^2 - r^2 for a vortex (R = 0).
bool torus_implicit(const torus& t, implicit_surface& out) {
    if (t.degenerate()) return false;
    const double big = t.major_radius(), small = std::fabs(t.minor_radius());
    const position centre = t.centre();
    const unit_vector axis = t.normal();
    out.centre = centre;
    out.scale = std::fabs(big) + small;
    const double sense = t.minor_radius() < 0.0 ? -1.0 : 1.0;
    if (big == 0.0) {
        out.degree = 2;
        out.value = [=](const position& p) { return (p - centre).len_sq() - small * small; };
        out.side = [=](const position& p) { return sense * ((p - centre).len_sq() - small * small); };
        return true;
    }
    out.degree = 4;
    // Near the tube F is about 2 r d rho / R (d the distance, rho the distance from the axis).
    out.gradient_bound = 2.0 * small * (std::fabs(big) + small) / std::fabs(big) * (1.0 + 1e-3);
    const double inv = 1.0 / (4.0 * big * big);
    out.value = [=](const position& p) {
        const vector w = p - centre;
        const double q = w.len_sq(), z = w % axis;
        const double e = q + big * big - small * small;
        return (e * e - 4.0 * big * big * (q - z * z)) * inv;
    };
    // Only a ring torus is the whole zero set of its equation (an apple's holds its lemon too).
    if (t.shape() == torus_ring) {
        auto value = out.value;
        out.side = [=](const position& p) { return sense * value(p); };
    }
    return true;
}

bool plane_implicit(const plane& s, implicit_surface& out) {
    const position root = s.root_point();
    const unit_vector n = s.normal();
    out.degree = 1;
    out.centre = root;
    out.value = [=](const position& p) { return (p - root) % n; };
    out.side = out.value;
    return true;
}

bool sphere_implicit(const sphere& s, implicit_surface& out) {
    const position centre = s.centre();
    const double r = std::fabs(s.radius());
    out.degree = 2;
    out.scale = r;
    out.centre = centre;
    out.value = [=](const position& p) { return (p - centre).len_sq() - r * r; };
    out.gradient_bound = 2.0 * r * (1.0 + 1e-3);
    const double sense = s.radius() < 0.0 ? -1.0 : 1.0;
    out.side = [=](const position& p) { return sense * ((p - centre).len_sq() - r * r); };
    return true;
}

// Monomial coefficients of the polynomial of degree n through (x_i, y_i), i = 0..n, by divided
// differences.
std::vector<double> interpolate_polynomial(const std::vector<double>& x, std::vector<double> y) {
    const std::size_t n = x.size();
    for (std::size_t j = 1; j < n; ++j)
        for (std::size_t i = n - 1; i >= j; --i) y[i] = (y[i] - y[i - 1]) / (x[i] - x[i - j]);
    std::vector<double> coef(n, 0.0);
    // Horner form y0 + (X - x0)(y1 + (X - x1)(y2 + ...)) expanded from the inside out.
    for (std::size_t k = n; k-- > 0;) {
        std::vector<double> next(n, 0.0);
        for (std::size_t m = 0; m + 1 < n; ++m) {
            next[m + 1] += coef[m];
            next[m] -= x[k] * coef[m];
        }
        next[0] += y[k];
        coef = next;
    }
    return coef;
}

using cpoly = std::vector<std::complex<double>>;

cpoly multiply(const cpoly& a, const cpoly& b) {
    cpoly r(a.size() + b.size() - 1, 0.0);
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j < b.size(); ++j) r[i + j] += a[i] * b[j];
    return r;
}

cpoly power(const cpoly& a, int n) {
    cpoly r{1.0};
    for (int i = 0; i < n; ++i) r = multiply(r, a);
    return r;
}

// (1 + u^2)^d F(centre + 2 atan u) for the trigonometric polynomial
// F(phi) = sum_k alpha_k cos k phi + beta_k sin k phi, using
// (1 + u^2)^k e^{i k phi} = (1 + i u)^{2k}.
// The polynomials (1 + i u)^{2k} (1 + u^2)^{d - k}, k = 0..d, for the degrees the surfaces
// have (made once).
const std::vector<cpoly>& half_angle_basis(int d) {
    static const std::vector<std::vector<cpoly>> bases = [] {
        std::vector<std::vector<cpoly>> all(5);
        const cpoly one_iu{1.0, std::complex<double>(0.0, 1.0)};
        const cpoly one_uu{1.0, 0.0, 1.0};
        for (int degree = 1; degree <= 4; ++degree)
            for (int k = 0; k <= degree; ++k) all[degree].push_back(multiply(power(one_iu, 2 * k), power(one_uu, degree - k)));
        return all;
    }();
    return bases[d];
}

std::vector<double> half_angle_polynomial(const std::vector<double>& alpha, const std::vector<double>& beta) {
    const int d = static_cast<int>(alpha.size()) - 1;
    std::vector<double> out(2 * d + 1, 0.0);
    const std::vector<cpoly>& basis = half_angle_basis(d);
    for (int k = 0; k <= d; ++k) {
        const cpoly& term = basis[k];
        for (std::size_t m = 0; m < term.size(); ++m) out[m] += alpha[k] * term[m].real() + beta[k] * term[m].imag();
    }
    return out;
}

// The roots in one turn [-pi/2, 3 pi/2) of sum_k a_k cos k t + b_k sin k t: each half turn,
// about 0 and about pi, as a polynomial in u = tan((t - centre) / 2), u in [-1, 1], where the
// substitution is well conditioned; a root on a join found from both halves is kept once.
std::vector<double> trigonometric_roots(const std::vector<double>& a, const std::vector<double>& b) {
    const std::size_t d = a.size() - 1;
    std::vector<double> roots;
    for (double centre : {0.0, M_PI}) {
        std::vector<double> alpha(d + 1), beta(d + 1);
        for (std::size_t k = 0; k <= d; ++k) {
            const double ck = std::cos(k * centre), sk = std::sin(k * centre);
            alpha[k] = a[k] * ck + b[k] * sk;
            beta[k] = b[k] * ck - a[k] * sk;
        }
        for (double u : polynomial_roots(half_angle_polynomial(alpha, beta), -1.0, 1.0))
            roots.push_back(centre + 2.0 * std::atan(u));
    }
    for (double& t : roots) {
        while (t < -M_PI / 2.0) t += 2.0 * M_PI;
        while (t >= 1.5 * M_PI) t -= 2.0 * M_PI;
    }
    std::sort(roots.begin(), roots.end());
    roots.erase(std::unique(roots.begin(), roots.end(), [](double x, double y) { return std::fabs(x - y) <= 1e-12; }),
                roots.end());
    // The join at -pi/2 is also the end of the turn.
    if (roots.size() >= 2 && roots.back() - roots.front() >= 2.0 * M_PI - 1e-12) roots.pop_back();
    return roots;
}

// Near the surface the equation's value over its gradient is the distance to first order: a
// point where that ratio is far above resabs (16 resabs) is not within resabs of the surface,
// and the exact distance need not be taken there.
bool may_be_near(const implicit_surface& f, const position& p) {
    const double value = f.value(p);
    if (f.gradient_bound > 0.0) return std::fabs(value) <= 16.0 * resabs * f.gradient_bound;
    const double step = 1e-3 * f.scale;
    double grad = 0.0;
    for (const vector& e : {vector(step, 0, 0), vector(0, step, 0), vector(0, 0, step)}) {
        const double g = (f.value(p + e) - f.value(p - e)) / (2.0 * step);
        grad += g * g;
    }
    return std::fabs(value) <= 16.0 * resabs * std::sqrt(grad);
}

// Merges roots and critical points into events: a critical point where the curve comes within
// resabs of the surface is a touch that stands for the roots beside it (none or two); every
// other root is a crossing. All parameters are the curve's, ascending.
void make_events(std::vector<double> roots, const std::vector<double>& critical, const curve& cur,
                 const implicit_surface& f, const std::function<double(double)>& distance, double t0, double t1,
                 double w, std::vector<scan_event>& events) {
    // Zeros of the equation that are not points of the surface (a cone's other nappe).
    if (f.valid)
        roots.erase(std::remove_if(roots.begin(), roots.end(), [&](double t) { return !f.valid(cur.eval_position(t)); }),
                    roots.end());
    std::sort(roots.begin(), roots.end());
    // The exact distance is taken only at critical points that may be near (see may_be_near).
    auto could_touch = [&](double t) { return may_be_near(f, cur.eval_position(t)); };
    std::vector<bool> used(roots.size(), false);
    std::vector<double> touches;
    for (std::size_t k = 0; k < critical.size(); ++k) {
        const double c = critical[k];
        if (!could_touch(c) || std::fabs(distance(c)) > resabs) continue;
        const double lower = k > 0 ? critical[k - 1] : -INFINITY;
        const double upper = k + 1 < critical.size() ? critical[k + 1] : INFINITY;
        int left = -1, right = -1;
        for (std::size_t i = 0; i < roots.size(); ++i) {
            if (used[i]) continue;
            if (roots[i] <= c && roots[i] > lower) left = static_cast<int>(i);
            if (roots[i] > c && roots[i] < upper && right < 0) right = static_cast<int>(i);
        }
        if ((left >= 0) != (right >= 0)) continue;  // a crossing beside a flat stretch
        if (left >= 0) used[left] = used[right] = true;
        touches.push_back(c);
    }
    auto add = [&](scan_event_kind kind, double t) {
        if (t >= t0 - w && t <= t1 + w) events.push_back({kind, std::clamp(t, t0, t1)});
    };
    for (std::size_t i = 0; i < roots.size(); ++i)
        if (!used[i]) add(scan_event_kind::crossing, roots[i]);
    for (double t : touches) add(scan_event_kind::touch, t);
    std::sort(events.begin(), events.end(), [](const scan_event& a, const scan_event& b) { return a.t < b.t; });
}

void straight_events(const straight& line, const implicit_surface& f, double t0, double t1,
                     const std::function<double(double)>& distance, std::vector<scan_event>& events) {
    const double speed = line.param_scale();
    if (!(speed > 0.0)) return;
    // A local parameter s = (t - tc) / ts about the point nearest the surface's centre, one
    // surface size per unit, keeps the coefficients of one magnitude.
    const double tc = line.param(f.centre);
    const double ts = f.scale / speed;
    std::vector<double> xs, ys;
    for (int i = 0; i <= f.degree; ++i) {
        const double s = -1.0 + 2.0 * i / f.degree;
        xs.push_back(s);
        ys.push_back(f.value(line.eval_position(tc + s * ts)));
    }
    const std::vector<double> coef = interpolate_polynomial(xs, ys);
    const double w = resabs / speed;
    std::vector<double> critical;
    std::vector<double> roots = polynomial_roots(coef, (t0 - w - tc) / ts, (t1 + w - tc) / ts, &critical);
    for (double& r : roots) r = tc + r * ts;
    for (double& c : critical) c = tc + c * ts;
    make_events(roots, critical, line, f, distance, t0, t1, w, events);
}

void ellipse_events(const ellipse& e, const implicit_surface& f, double t0, double t1,
                    const std::function<double(double)>& distance, std::vector<scan_event>& events) {
    // Trigonometric coefficients of F along the ellipse, exact from 4 d samples (more than
    // the 2 d + 1 the degree needs).
    const int d = f.degree, n = 4 * d;
    std::vector<double> a(d + 1, 0.0), b(d + 1, 0.0);
    for (int j = 0; j < n; ++j) {
        const double theta = 2.0 * M_PI * j / n;
        const double v = f.value(e.eval_position(theta));
        for (int k = 0; k <= d; ++k) {
            a[k] += v * std::cos(k * theta);
            b[k] += v * std::sin(k * theta);
        }
    }
    a[0] /= n;
    for (int k = 1; k <= d; ++k) a[k] *= 2.0 / n, b[k] *= 2.0 / n;
    // The critical points are the roots of the derivative, itself a trigonometric polynomial.
    std::vector<double> da(d + 1, 0.0), db(d + 1, 0.0);
    for (int k = 1; k <= d; ++k) da[k] = k * b[k], db[k] = -k * a[k];
    const std::vector<double> roots = trigonometric_roots(a, b), critical = trigonometric_roots(da, db);
    // Every copy a whole turn away over the range and one more turn each way, so that the
    // touch rule sees the neighbours of every critical point in the range.
    auto copies = [&](const std::vector<double>& ts) {
        std::vector<double> out;
        for (double t : ts)
            for (double x = t - 2.0 * M_PI * std::ceil((t - t0 + 2.0 * M_PI) / (2.0 * M_PI)); x <= t1 + 2.0 * M_PI;
                 x += 2.0 * M_PI)
                out.push_back(x);
        std::sort(out.begin(), out.end());
        return out;
    };
    const double w = resabs / std::max(e.minor_radius(), resabs);
    const std::vector<double> root_copies = copies(roots), crit_copies = copies(critical);
    make_events(root_copies, crit_copies, e, f, distance, t0, t1, w, events);
}

bool implicit_of(const surface& surf, implicit_surface& f) {
    switch (surf.type()) {
    case plane_type: return plane_implicit(static_cast<const plane&>(surf), f);
    case cone_type: return cone_implicit(static_cast<const cone&>(surf), f);
    case torus_type: return torus_implicit(static_cast<const torus&>(surf), f);
    case sphere_type: return sphere_implicit(static_cast<const sphere&>(surf), f);
    default: return false;
    }
}

}  // namespace

std::function<double(double)> implicit_side_along(const curve& cur, const surface& surf) {
    implicit_surface f;
    if (surf.limited() || !implicit_of(surf, f) || !f.side) return nullptr;
    return [side = f.side, &cur](double t) { return side(cur.eval_position(t)); };
}

bool implicit_closed_form(const curve& cur, const surface& surf, double t0, double t1,
                          const std::function<double(double)>& distance, std::vector<scan_event>& events,
                          std::function<double(double)>* side_along) {
    const int ct = cur.type();
    if (ct != straight_type && ct != ellipse_type) return false;
    implicit_surface f;
    if (surf.type() == plane_type || (ct == straight_type && surf.type() == sphere_type)) return false;  // solved apart
    if (!implicit_of(surf, f)) return false;
    // A polynomial curve lies on the surface when it does at more points than the degree of
    // the function along it (2 d + 1 for the trigonometric one of an ellipse): then it lies on
    // it everywhere, since no such function can vanish there and not between.
    const int checks = ct == straight_type ? f.degree + 2 : 4 * f.degree;
    bool on_all = true;
    for (int i = 0; i < checks && on_all; ++i) {
        const double t = ct == straight_type ? t0 + (t1 - t0) * i / (checks - 1) : 2.0 * M_PI * i / checks;
        on_all = may_be_near(f, cur.eval_position(t)) && std::fabs(distance(t)) <= resabs;
    }
    if (on_all) {
        events.push_back({scan_event_kind::run_start, t0});
        events.push_back({scan_event_kind::run_end, t1});
        return true;
    }
    if (ct == straight_type) straight_events(static_cast<const straight&>(cur), f, t0, t1, distance, events);
    else ellipse_events(static_cast<const ellipse&>(cur), f, t0, t1, distance, events);
    // A limited surface holds only part of its equation's zeros.
    if (side_along != nullptr && f.side && !surf.limited())
        *side_along = [side = f.side, &cur](double t) { return side(cur.eval_position(t)); };
    return true;
}
