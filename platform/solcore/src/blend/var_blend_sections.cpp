// Elliptical cross-sections of variable-radius blends: a conic in the plane of the slice's
// centre and contacts, given as E + cos(psi) U + sin(psi) V over a span of psi, so that each
// rational quadratic span is the affine image of a circular one (same weight cos(half span)).
#include "var_blend_sections.hxx"

#include <cmath>

#include "solcore/curve.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/values.hxx"
#include "solcore/var_radius_forms.hxx"

namespace {

struct plane_point {
    double x, y;
};
plane_point operator-(plane_point a, plane_point b) { return {a.x - b.x, a.y - b.y}; }
plane_point operator+(plane_point a, plane_point b) { return {a.x + b.x, a.y + b.y}; }
plane_point operator*(double k, plane_point a) { return {k * a.x, k * a.y}; }
double dot(plane_point a, plane_point b) { return a.x * b.x + a.y * b.y; }
double cross(plane_point a, plane_point b) { return a.x * b.y - a.y * b.x; }
double norm(plane_point a) { return std::sqrt(dot(a, a)); }

// The point x with n1 . x = h1 and n2 . x = h2; false for parallel lines.
bool meet(plane_point n1, double h1, plane_point n2, double h2, plane_point& x) {
    const double det = cross(n1, n2);
    if (std::fabs(det) < resnor) return false;
    x = {(h1 * n2.y - h2 * n1.y) / det, (n1.x * h2 - n2.x * h1) / det};
    return true;
}

// A conic E + cos(psi) U + sin(psi) V from psi0 over the signed span, with its contacts.
struct conic_arc {
    plane_point e, u, v;
    double psi0 = 0.0, span = 0.0;
    plane_point at(double psi, double scale) const { return e + scale * (std::cos(psi) * u + std::sin(psi) * v); }
};

// The conic through the contacts l and r tangent there to the lines of normals nl, nr, as the
// image of the circular arc of angle theta (the angle the contacts make at the centre).
bool conic_at_contacts(plane_point l, plane_point r, plane_point nl, plane_point nr, double theta, conic_arc& out) {
    plane_point corner;
    if (!meet(nl, dot(nl, l), nr, dot(nr, r), corner)) return false;
    const double c = std::cos(theta), s = std::sin(theta), t = std::tan(0.5 * theta);
    if (std::fabs(1.0 - c) < resnor || std::fabs(t) < resnor) return false;
    out.v = (1.0 / t) * (corner - l);
    out.e = (1.0 / (1.0 - c)) * (r - c * l - s * out.v);
    out.u = l - out.e;
    out.psi0 = 0.0;
    out.span = theta;
    return true;
}

// The ellipse of semi-axes a (along axis) and b touching the lines of normals nl, nr (pointing
// to the ellipse's side) through l and r; its points of contact start and end the arc.
bool ellipse_in_corner(plane_point l, plane_point r, plane_point nl, plane_point nr, double a, double b,
                       plane_point axis, conic_arc& out) {
    const plane_point minor_dir = {-axis.y, axis.x};
    auto reach = [&](plane_point n) { return std::hypot(a * dot(n, axis), b * dot(n, minor_dir)); };
    const double sl = reach(nl), sr = reach(nr);
    if (sl < resabs || sr < resabs) return false;
    if (!meet(nl, dot(nl, l) + sl, nr, dot(nr, r) + sr, out.e)) return false;
    out.u = a * axis;
    out.v = b * minor_dir;
    auto eccentric = [&](plane_point n, double sigma) {
        const plane_point d = (-1.0 / sigma) * (a * a * dot(n, axis) * axis + b * b * dot(n, minor_dir) * minor_dir);
        return std::atan2(dot(d, minor_dir) / b, dot(d, axis) / a);
    };
    out.psi0 = eccentric(nl, sl);
    double span = eccentric(nr, sr) - out.psi0;
    while (span > rounded_half_turn) span -= rounded_full_turn;
    while (span <= -rounded_half_turn) span += rounded_full_turn;
    out.span = span;
    return std::fabs(span) > resnor;
}

}  // namespace

bool elliptical_section(const v_bl_contacts& s, const var_rad_rot_ellipse* ellipse, ratBez_section& out) {
    const vector a = s.left_pt - s.centre, b = s.right_pt - s.centre;
    if (a.len() < resabs || b.len() < resabs) return false;
    const vector e1 = a / a.len();
    vector e2 = b - (b % e1) * e1;
    if (e2.len() < resabs) return false;
    e2 = e2 / e2.len();
    const plane_point l = {a.len(), 0.0}, r = {b % e1, b % e2};
    // Normals of the supports' tangent lines, pointing into the ball.
    const plane_point nl = (-1.0 / norm(l)) * l, nr = (-1.0 / norm(r)) * r;
    conic_arc arc;
    if (ellipse) {
        const double major = ellipse->major(s.v), minor = ellipse->minor(s.v);
        if (!(major > resabs) || !(minor > resabs)) return false;
        // The major axis turns from the named support's normal towards the other support.
        const plane_point from = ellipse->side() ? nl : nr, towards = ellipse->side() ? nr : nl;
        const double turn = (cross(from, towards) >= 0.0 ? 1.0 : -1.0) * ellipse->angle(s.v);
        const plane_point axis = {std::cos(turn) * from.x - std::sin(turn) * from.y,
                                  std::sin(turn) * from.x + std::cos(turn) * from.y};
        if (!ellipse_in_corner(l, r, nl, nr, major, minor, axis, arc)) return false;
    } else {
        const double theta = std::atan2(r.y, r.x);
        if (!(theta > resnor) || !conic_at_contacts(l, r, nl, nr, theta, arc)) return false;
    }
    const double ext = arc.span / 6.0;
    const double ends[4] = {arc.psi0 - ext, arc.psi0, arc.psi0 + arc.span, arc.psi0 + arc.span + ext};
    auto model = [&](plane_point p) { return s.centre + p.x * e1 + p.y * e2; };
    out.n_spans = 3;
    for (int k = 0; k < 3; ++k) {
        const double half = 0.5 * (ends[k + 1] - ends[k]);
        const double w = std::cos(half);
        if (w < 1e-3) return false;
        out.ctrlpts[2 * k] = model(arc.at(ends[k], 1.0));
        out.weights[2 * k] = 1.0;
        out.ctrlpts[2 * k + 1] = model(arc.at(ends[k] + half, 1.0 / w));
        out.weights[2 * k + 1] = w;
    }
    out.ctrlpts[6] = model(arc.at(ends[3], 1.0));
    out.weights[6] = 1.0;
    if (!ellipse) {
        out.ctrlpts[2] = s.left_pt;
        out.ctrlpts[4] = s.right_pt;
    }
    return true;
}

// Newton steps on the curve's parameter for the plane: the steps are bounded, and reaching the
// bound without meeting the plane is a failure.
constexpr int plane_crossing_steps = 50;

bool curve_plane_crossing(const curve& c, const position& on, const unit_vector& n, position& crossing,
                          const double* guess, double* param) {
    double t = guess ? *guess : c.param(on);
    for (int step = 0; step < plane_crossing_steps; ++step) {
        position p;
        vector d;
        c.eval(t, p, &d);
        const double f = (p - on) % n, df = d % n;
        if (std::fabs(f) < resabs) {
            crossing = p;
            if (param) *param = t;
            return true;
        }
        if (std::fabs(df) < resnor) return false;
        t -= f / df;
    }
    return false;
}

bool pass_section_through(const curve& loft, const v_bl_contacts& s, ratBez_section& out) {
    if (out.n_spans != 3 || out.degree != 2) return false;
    const position& l = out.ctrlpts[2];
    const position& corner = out.ctrlpts[3];
    const position& r = out.ctrlpts[4];
    const vector normal = (l - s.centre) * (r - s.centre);
    if (normal.len() < resabs * resabs) return false;
    position p;
    if (!curve_plane_crossing(loft, s.centre, unit_vector(normal), p)) return false;
    // p = b0 l + b1 corner + b2 r with b0 + b1 + b2 = 1, in the section's plane.
    const vector a = l - corner, b = r - corner, q = p - corner;
    const double aa = a % a, ab = a % b, bb = b % b, qa = q % a, qb = q % b;
    const double det = aa * bb - ab * ab;
    if (std::fabs(det) < resabs * resabs) return false;
    const double b0 = (qa * bb - qb * ab) / det, b2 = (qb * aa - qa * ab) / det, b1 = 1.0 - b0 - b2;
    if (!(b0 > resnor && b1 > resnor && b2 > resnor)) return false;
    // The rational quadratic (l, corner, r; 1, w, 1) has barycentric coordinates proportional
    // to (1 - t)^2, 2 w t (1 - t), t^2: b1^2 = 4 w^2 b0 b2.
    out.weights[3] = b1 / (2.0 * std::sqrt(b0 * b2));
    return true;
}

void weight_section_shoulders(double first, double second, ratBez_section& out) {
    if (out.degree != 2 || out.n_spans < 1) return;
    const ratBez_section quadratic = out;
    out.degree = 3;
    for (int k = 0; k < quadratic.n_spans; ++k) {
        // Degree elevation in homogeneous space: (H0, (H0 + 2 H1) / 3, (2 H1 + H2) / 3, H2).
        const position* p = quadratic.ctrlpts + 2 * k;
        const double* w = quadratic.weights + 2 * k;
        const vector h[3] = {(p[0] - position(0, 0, 0)) * w[0], (p[1] - position(0, 0, 0)) * w[1],
                             (p[2] - position(0, 0, 0)) * w[2]};
        const vector g1 = (h[0] + 2.0 * h[1]) / 3.0, g2 = (2.0 * h[1] + h[2]) / 3.0;
        const double w1 = (w[0] + 2.0 * w[1]) / 3.0, w2 = (2.0 * w[1] + w[2]) / 3.0;
        position* q = out.ctrlpts + 3 * k;
        double* qw = out.weights + 3 * k;
        q[0] = p[0];
        qw[0] = w[0];
        q[1] = position(0, 0, 0) + g1 / w1;
        qw[1] = w1;
        q[2] = position(0, 0, 0) + g2 / w2;
        qw[2] = w2;
        q[3] = p[2];
        qw[3] = w[2];
    }
    const int l = out.left_contact(), r = out.right_contact();
    out.ctrlpts[l + 1] = out.ctrlpts[l] + first * (out.ctrlpts[l + 1] - out.ctrlpts[l]);
    out.ctrlpts[r - 1] = out.ctrlpts[r] + second * (out.ctrlpts[r - 1] - out.ctrlpts[r]);
}
