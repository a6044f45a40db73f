// Closed-form intersections of the analytic kinds: planes with planes and cylinders, surfaces
// of revolution about one axis (through their meridians), parallel cylinders and equal
// cylinders whose axes meet. Every other pair is left to the marcher.
#include <algorithm>
#include <cmath>

#include "solcore/cone.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/plane.hxx"
#include "solcore/sphere.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/torus.hxx"
#include "ssi_internal.hxx"

namespace {

// An ellipse from its centre and two conjugate semi-diameters a and b (the curve
// centre + a cos t + b sin t), turned into principal axes.
std::unique_ptr<curve> ellipse_from_conjugates(const position& centre, const vector& a, const vector& b) {
    double t0 = 0.5 * std::atan2(2.0 * (a % b), a.len_sq() - b.len_sq());
    vector major = std::cos(t0) * a + std::sin(t0) * b;
    vector minor = -std::sin(t0) * a + std::cos(t0) * b;
    if (minor.len() > major.len()) std::swap(major, minor), minor = -minor;
    unit_vector normal(a * b);
    double ratio = major.len() > 0.0 ? minor.len() / major.len() : 1.0;
    return std::make_unique<ellipse>(centre, normal, major, std::min(1.0, ratio));
}

void add_line(const position& root, const vector& dir, const box& region, bool tangent,
              std::vector<ssi_piece>& out) {
    auto line = std::make_unique<straight>(root, unit_vector(dir));
    interval r = line->param_range(&region);
    if (r.empty() || !r.finite()) return;
    ssi_piece p;
    p.range = r;
    p.tangent = tangent;
    p.cur = std::move(line);
    out.push_back(std::move(p));
}

void add_closed(std::unique_ptr<curve> c, const box& region, bool tangent, std::vector<ssi_piece>& out) {
    bool whole = false;
    std::vector<interval> arcs = ssi_ranges_in_box(*c, c->param_range(), region, whole);
    for (const interval& r : arcs) {
        ssi_piece p;
        p.range = r;
        p.closed = whole;
        p.tangent = tangent;
        p.cur.reset(c->make_copy());
        out.push_back(std::move(p));
    }
}

void add_point(const position& at, const box& region, std::vector<ssi_piece>& out) {
    if (!region.contains(at, resabs)) return;
    ssi_piece p;
    p.point = at;
    p.tangent = true;
    p.start_end = p.end_end = ssi_end_stuck;
    out.push_back(std::move(p));
}

bool circular_cylinder(const surface& s) {
    if (s.type() != cone_type) return false;
    const cone& c = static_cast<const cone&>(s);
    return c.cylinder() && std::fabs(c.radius_ratio() - 1.0) <= resnor;
}

// ---- plane with plane and with cylinder -------------------------------------------------------

void plane_plane(const plane& a, const plane& b, const box& region, std::vector<ssi_piece>& out) {
    vector dir = a.normal() * b.normal();
    if (dir.len() <= resnor) return;  // parallel and apart (coincidence is found before)
    // The point of both planes nearest a's root.
    unit_vector d(dir);
    vector n1 = a.normal(), n2 = b.normal();
    double h1 = a.root_point() % n1, h2 = b.root_point() % n2;
    double c12 = n1 % n2, det = 1.0 - c12 * c12;
    double k1 = (h1 - h2 * c12) / det, k2 = (h2 - h1 * c12) / det;
    position on = position(0, 0, 0) + k1 * n1 + k2 * n2;
    position root = on + ((a.root_point() - on) % d) * d;
    add_line(root, d, region, false, out);
}

void plane_cylinder(const plane& p, const cone& c, const box& region, std::vector<ssi_piece>& out) {
    const unit_vector& n = p.normal();
    const unit_vector& axis = c.direction();
    double an = axis % n;
    vector major = c.major_axis();
    vector minor = c.base().minor_axis();
    position root = c.root_point();
    double h = (root - p.root_point()) % n;  // height of the axis root above the plane
    if (std::fabs(an) <= resnor) {
        // Axis parallel to the plane: the base ellipse's points at height -h give the lines.
        double a = major % n, b = minor % n;
        double amp = std::hypot(a, b);
        if (amp <= resabs) return;
        double phase = std::atan2(b, a);
        double ratio = -h / amp;
        if (std::fabs(ratio) > 1.0 + resabs / amp) return;
        bool tangent = std::fabs(std::fabs(ratio) - 1.0) <= resabs / amp;
        double delta = tangent ? 0.0 : std::acos(std::clamp(ratio, -1.0, 1.0));
        for (int k = 0; k < (tangent ? 1 : 2); ++k) {
            double v = phase + (k == 0 ? delta : -delta);
            position on = root + std::cos(v) * major + std::sin(v) * minor;
            if (tangent) on -= (((on - p.root_point()) % n)) * n;
            add_line(on, axis, region, tangent, out);
        }
        return;
    }
    // Oblique: each base point slides along the axis onto the plane.
    position centre = root - (h / an) * axis;
    vector a = major - ((major % n) / an) * axis;
    vector b = minor - ((minor % n) / an) * axis;
    add_closed(ellipse_from_conjugates(centre, a, b), region, false, out);
}

// ---- plane with a circular cone and with a torus through its axis ---------------------------

// Distance from the axis of a circular cone at axial height h above its root: R + (s / c) h.
struct circular_cone {
    position root, apex;
    unit_vector axis;
    double radius, slope;  // slope = s / c
    double sine;           // sine of the half-angle (signed with the opening)
};

circular_cone cone_data(const cone& c) {
    circular_cone k;
    k.root = c.root_point();
    k.axis = c.direction();
    k.radius = c.major_axis().len();
    double s = std::signbit(c.cosine_angle()) ? -c.sine_angle() : c.sine_angle();
    double co = std::fabs(c.cosine_angle());
    k.slope = s / co;
    k.sine = s / std::hypot(s, co);
    k.apex = c.apex();
    return k;
}

// Whether a point of the cone's full double cone lies on its own nappe (radius >= 0).
bool on_nappe(const circular_cone& k, const position& p) {
    return k.radius + k.slope * ((p - k.root) % k.axis) >= -resabs;
}

bool plane_cone(const plane& p, const cone& c, const box& region, std::vector<ssi_piece>& out) {
    if (c.cylinder() || std::fabs(c.radius_ratio() - 1.0) > resnor) return false;
    circular_cone k = cone_data(c);
    const unit_vector& n = p.normal();
    double apex_height = (k.apex - p.root_point()) % n;
    vector across = n - (n % k.axis) * k.axis;  // the plane's tilt seen in the base plane
    if (across.len() <= resnor) return false;   // across the axis: the coaxial case
    unit_vector tilt(across);
    if (std::fabs(apex_height) <= resabs) {
        // Through the apex: the generators lying in the plane, rays from the apex.
        // A generator s E + c R a (unit E) lies in the plane when (E . n) s + c (a . n) = 0.
        double an = k.axis % n, tn = tilt % n;
        double cosine = -an / (k.slope * tn);
        if (std::fabs(cosine) > 1.0 + resnor) return true;
        bool tangent = std::fabs(std::fabs(cosine) - 1.0) <= resnor;
        double sine = tangent ? 0.0 : std::sqrt(std::max(0.0, 1.0 - cosine * cosine));
        unit_vector side(k.axis * tilt);
        for (int j = 0; j < (tangent ? 1 : 2); ++j) {
            vector radial = cosine * tilt + (j == 0 ? sine : -sine) * side;
            unit_vector dir(k.slope * radial + k.axis);
            if (k.slope < 0.0) dir = -dir;  // the nappe lies on the other side of the apex
            auto line = std::make_unique<straight>(k.apex, dir);
            interval r = line->param_range(&region) & interval(interval_finite_below, 0.0);
            if (r.empty() || !r.finite() || r.length() <= resabs) continue;
            ssi_piece piece;
            piece.range = r;
            piece.tangent = tangent;
            piece.cur = std::move(line);
            piece.start_end = ssi_end_stuck;  // the apex is a singular point
            out.push_back(std::move(piece));
        }
        return true;
    }
    // Otherwise a conic; an ellipse when the plane is steeper than the generators and cuts
    // this nappe. Its major axis lies in the plane through the axis along the tilt.
    double half_sine = std::fabs(k.sine);
    if (std::fabs(k.axis % n) <= half_sine + resnor) return false;  // parabola or hyperbola
    auto generator_hit = [&](const vector& radial, position& hit) {
        position base = k.root + k.radius * radial;
        vector g = k.slope * radial + k.axis;  // along the generator, per unit height
        double denom = g % n;
        if (std::fabs(denom) <= resnor) return false;
        double h = -((base - p.root_point()) % n) / denom;
        hit = base + h * g;
        return true;
    };
    position a, b;
    if (!generator_hit(tilt, a) || !generator_hit(-tilt, b)) return true;
    if (!on_nappe(k, a) || !on_nappe(k, b)) return true;  // it cuts the missing nappe
    position centre = interpolate(0.5, a, b);
    vector major = 0.5 * (b - a);
    unit_vector minor_dir(n * major);
    // The minor radius from the cone's equation along the minor direction through the centre.
    vector q = centre - k.root;
    double qa = q % k.axis, ma = minor_dir % k.axis;
    vector q_perp = q - qa * k.axis, m_perp = minor_dir - ma * k.axis;
    double rc = k.radius + k.slope * qa, rm = k.slope * ma;
    double A = m_perp.len_sq() - rm * rm, B = 2.0 * ((q_perp % m_perp) - rc * rm),
           C = q_perp.len_sq() - rc * rc;
    double disc = B * B - 4.0 * A * C;
    if (A <= 0.0 || disc < 0.0) return false;
    double minor = 0.5 * std::sqrt(disc) / A;
    double ratio = minor / major.len();
    vector major_axis = major;
    if (ratio > 1.0) {
        major_axis = minor * minor_dir;
        ratio = 1.0 / ratio;
    }
    add_closed(std::make_unique<ellipse>(centre, n, major_axis, ratio), region, false, out);
    return true;
}

// A plane through a torus's axis meets it in the meridians of the two half-planes it holds:
// the tube circles about the points R e and -R e of the plane (e across the axis), of radius
// |r|. A ring torus gives them whole. On the other kinds each meridian is the arc on which the
// distance from the axis, R + |r| cos t, is not negative: from one axis point (t = -s, s the
// singular angle) to the other (t = s). The two arcs of an apple or a lemon torus meet at its
// two axis points, those of a vortex make one circle, and on a horn torus (R = |r|, s = pi)
// each is a whole circle from the centre round to it, the two touching there. The arcs' ends on
// the axis are singular points of the torus: stuck ends, given terminators, as the marcher's
// are.
bool plane_torus_through_axis(const plane& p, const torus& t, const box& region, std::vector<ssi_piece>& out) {
    if (t.degenerate()) return false;
    const unit_vector& n = p.normal();
    if (std::fabs(n % t.normal()) > resnor || std::fabs((t.centre() - p.root_point()) % n) > resabs) return false;
    unit_vector out_dir(t.normal() * n);
    double r = std::fabs(t.minor_radius());
    const bool ring = t.shape() == torus_ring;
    const double s = t.singular_angle();
    for (double sign : {1.0, -1.0}) {
        auto meridian = std::make_unique<ellipse>(t.centre() + (sign * t.major_radius()) * out_dir, n,
                                                  (sign * r) * out_dir, 1.0);
        if (ring) {
            add_closed(std::move(meridian), region, false, out);
            continue;
        }
        bool whole = false;
        // The arc is not joined across t = +-pi, where a horn torus's meridian passes the centre.
        for (const interval& range : ssi_ranges_in_box(*meridian, interval(-s, s), region, whole, false)) {
            ssi_piece piece;
            piece.range = range;
            piece.start_end = range.start_pt() == -s ? ssi_end_stuck : ssi_end_box;
            piece.end_end = range.end_pt() == s ? ssi_end_stuck : ssi_end_box;
            piece.cur.reset(meridian->make_copy());
            out.push_back(std::move(piece));
        }
    }
    return true;
}

// ---- surfaces of revolution about one axis -----------------------------------------------------

// A meridian piece in the half-plane (rho, z) of an axis: a line (point, direction, lowest
// parameter, -inf for a whole line) or a circle (centre, radius).
struct meridian {
    bool is_circle = false;
    double p_rho = 0, p_z = 0, d_rho = 0, d_z = 0, t_min = -INFINITY;
    double c_rho = 0, c_z = 0, radius = 0;
};

struct revolution {
    bool ok = false;
    position origin;   // a point of the axis
    unit_vector axis;
    bool has_axis = false;  // false for a sphere (any axis through its centre)
    bool axis_free = false;
    double sphere_radius = 0.0;
    const surface* s = nullptr;
};

revolution as_revolution(const surface& s) {
    revolution r;
    r.s = &s;
    switch (s.type()) {
    case plane_type: {
        const auto& p = static_cast<const plane&>(s);
        r.ok = true;
        r.origin = p.root_point();
        r.axis = p.normal();
        r.has_axis = true;
        r.axis_free = true;  // any line along the normal
        break;
    }
    case sphere_type: {
        const auto& sp = static_cast<const sphere&>(s);
        r.ok = true;
        r.origin = sp.centre();
        r.sphere_radius = std::fabs(sp.radius());
        break;
    }
    case cone_type: {
        const auto& c = static_cast<const cone&>(s);
        if (std::fabs(c.radius_ratio() - 1.0) > resnor) break;
        r.ok = true;
        r.origin = c.root_point();
        r.axis = c.direction();
        r.has_axis = true;
        break;
    }
    case torus_type: {
        const auto& t = static_cast<const torus&>(s);
        if (t.degenerate()) break;
        r.ok = true;
        r.origin = t.centre();
        r.axis = t.normal();
        r.has_axis = true;
        break;
    }
    default: break;
    }
    return r;
}

meridian meridian_of(const revolution& r, const position& origin, const unit_vector& axis) {
    meridian m;
    double z0 = (r.origin - origin) % axis;
    switch (r.s->type()) {
    case plane_type:
        m.p_rho = 0.0, m.p_z = z0, m.d_rho = 1.0, m.d_z = 0.0;
        break;
    case sphere_type:
        m.is_circle = true, m.c_rho = 0.0, m.c_z = z0, m.radius = r.sphere_radius;
        break;
    case cone_type: {
        // Generator through the base point: rho = R (1 + s w), z = z0 + c R w, with (s, c)
        // the half-angle pair turned so that c >= 0; the apex (rho 0) bounds it.
        const auto& c = static_cast<const cone&>(*r.s);
        double radius = c.major_axis().len();
        double s = std::signbit(c.cosine_angle()) ? -c.sine_angle() : c.sine_angle();
        double co = std::fabs(c.cosine_angle());
        double len = std::hypot(s, co);
        double sense = axis % c.direction() > 0.0 ? 1.0 : -1.0;
        m.p_rho = radius, m.p_z = z0, m.d_rho = s / len, m.d_z = sense * co / len;
        if (m.d_rho < 0.0) m.d_rho = -m.d_rho, m.d_z = -m.d_z;
        m.t_min = m.d_rho > 0.0 ? -radius / m.d_rho : -INFINITY;
        break;
    }
    case torus_type: {
        const auto& t = static_cast<const torus&>(*r.s);
        m.is_circle = true, m.c_rho = t.major_radius(), m.c_z = z0, m.radius = std::fabs(t.minor_radius());
        break;
    }
    default: break;
    }
    return m;
}

struct meridian_hit {
    double rho, z;
    bool tangent;
};

void line_circle(const meridian& l, const meridian& c, std::vector<meridian_hit>& hits) {
    double fx = l.p_rho - c.c_rho, fz = l.p_z - c.c_z;
    double b = fx * l.d_rho + fz * l.d_z;
    double cc = fx * fx + fz * fz - c.radius * c.radius;
    double disc = b * b - cc;
    // The line's distance from the centre against the radius decides tangency within resabs.
    double dist = std::fabs(fx * l.d_z - fz * l.d_rho);
    if (dist > c.radius + resabs) return;
    if (std::fabs(dist - c.radius) <= resabs) {
        double t = -b;
        if (t >= l.t_min - resabs) hits.push_back({l.p_rho + t * l.d_rho, l.p_z + t * l.d_z, true});
        return;
    }
    double root = std::sqrt(std::max(disc, 0.0));
    for (double t : {-b - root, -b + root})
        if (t >= l.t_min - resabs) hits.push_back({l.p_rho + t * l.d_rho, l.p_z + t * l.d_z, false});
}

void line_line(const meridian& a, const meridian& b, std::vector<meridian_hit>& hits) {
    double det = a.d_rho * (-b.d_z) - a.d_z * (-b.d_rho);
    if (std::fabs(det) <= resnor) return;
    double rx = b.p_rho - a.p_rho, rz = b.p_z - a.p_z;
    double ta = (rx * (-b.d_z) - rz * (-b.d_rho)) / det;
    double tb = (a.d_rho * rz - a.d_z * rx) / det;
    if (ta < a.t_min - resabs || tb < b.t_min - resabs) return;
    hits.push_back({a.p_rho + ta * a.d_rho, a.p_z + ta * a.d_z, false});
}

void circle_circle(const meridian& a, const meridian& b, std::vector<meridian_hit>& hits) {
    double dx = b.c_rho - a.c_rho, dz = b.c_z - a.c_z;
    double d = std::hypot(dx, dz);
    if (d <= resabs) return;  // concentric: apart or coincident
    if (d > a.radius + b.radius + resabs || d < std::fabs(a.radius - b.radius) - resabs) return;
    double x = (d * d + a.radius * a.radius - b.radius * b.radius) / (2.0 * d);
    double y2 = a.radius * a.radius - x * x;
    bool tangent = std::fabs(d - (a.radius + b.radius)) <= resabs ||
                   std::fabs(d - std::fabs(a.radius - b.radius)) <= resabs;
    double y = tangent ? 0.0 : std::sqrt(std::max(y2, 0.0));
    double ux = dx / d, uz = dz / d;
    double mx = a.c_rho + x * ux, mz = a.c_z + x * uz;
    hits.push_back({mx - y * uz, mz + y * ux, tangent});
    if (!tangent) hits.push_back({mx + y * uz, mz - y * ux, false});
}

bool same_axis(const revolution& a, const revolution& b, position& origin, unit_vector& axis) {
    bool a_line = a.has_axis, b_line = b.has_axis;
    if (a_line && b_line) {
        if (!biparallel(a.axis, b.axis, resnor)) return false;
        axis = a.axis;
        if (a.axis_free && b.axis_free) return false;  // two planes: handled apart
        if (a.axis_free) { origin = b.origin; return true; }
        origin = a.origin;
        if (b.axis_free) return true;
        vector off = b.origin - a.origin;
        return (off - (off % axis) * axis).len() <= resabs;
    }
    if (a_line || b_line) {
        const revolution& line = a_line ? a : b;
        const revolution& point = a_line ? b : a;
        axis = line.axis;
        if (line.axis_free) { origin = point.origin; return true; }
        origin = line.origin;
        vector off = point.origin - line.origin;
        return (off - (off % axis) * axis).len() <= resabs;
    }
    // Two spheres: the line through the centres (none when concentric).
    vector off = b.origin - a.origin;
    if (off.len() <= resabs) return false;
    origin = a.origin;
    axis = unit_vector(off);
    return true;
}

// Both sides of a circle are on the surfaces; the curve runs along normal1 x normal2.
void add_circle(const surface& s1, const surface& s2, const position& origin, const unit_vector& axis,
                const meridian_hit& h, const box& region, std::vector<ssi_piece>& out) {
    position centre = origin + h.z * axis;
    unit_vector radial = perpendicular(axis);
    if (h.rho <= resabs) {
        add_point(centre, region, out);
        return;
    }
    position at = centre + h.rho * radial;
    vector t = s1.point_normal(at) * s2.point_normal(at);
    unit_vector normal = axis;
    if (t.len() > resnor && (t % (axis * radial)) < 0.0) normal = -axis;
    add_closed(std::make_unique<ellipse>(centre, normal, h.rho * radial, 1.0), region, h.tangent, out);
}

bool coaxial(const surface& s1, const surface& s2, const box& region, std::vector<ssi_piece>& out) {
    revolution a = as_revolution(s1), b = as_revolution(s2);
    if (!a.ok || !b.ok) return false;
    position origin;
    unit_vector axis;
    if (!same_axis(a, b, origin, axis)) return false;
    meridian ma = meridian_of(a, origin, axis), mb = meridian_of(b, origin, axis);
    std::vector<meridian_hit> hits;
    if (!ma.is_circle && !mb.is_circle) line_line(ma, mb, hits);
    else if (ma.is_circle && mb.is_circle) circle_circle(ma, mb, hits);
    else line_circle(ma.is_circle ? mb : ma, ma.is_circle ? ma : mb, hits);
    for (const meridian_hit& h : hits)
        if (h.rho >= -resabs) add_circle(s1, s2, origin, axis, h, region, out);
    return true;
}

// ---- cylinder pairs --------------------------------------------------------------------------

bool cylinder_pair(const cone& c1, const cone& c2, const box& region, std::vector<ssi_piece>& out) {
    const unit_vector& a1 = c1.direction();
    const unit_vector& a2 = c2.direction();
    double r1 = c1.major_axis().len(), r2 = c2.major_axis().len();
    vector off = c2.root_point() - c1.root_point();
    if (biparallel(a1, a2, resnor)) {
        // Parallel axes: the cross-section circles meet in the points the lines pass through.
        vector across = off - (off % a1) * a1;
        double d = across.len();
        if (d <= resabs) return true;  // coaxial: apart or coincident
        if (d > r1 + r2 + resabs || d < std::fabs(r1 - r2) - resabs) return true;
        unit_vector ux(across);
        unit_vector uy(a1 * ux);
        double x = (d * d + r1 * r1 - r2 * r2) / (2.0 * d);
        bool tangent = std::fabs(d - (r1 + r2)) <= resabs || std::fabs(d - std::fabs(r1 - r2)) <= resabs;
        double y = tangent ? 0.0 : std::sqrt(std::max(r1 * r1 - x * x, 0.0));
        for (int k = 0; k < (tangent ? 1 : 2); ++k) {
            position on = c1.root_point() + x * ux + (k == 0 ? y : -y) * uy;
            vector dir = c1.point_normal(on) * c2.point_normal(on);
            vector along = a1;
            if (dir.len() > resnor && (dir % along) < 0.0) along = -along;
            add_line(on, along, region, tangent, out);
        }
        return true;
    }
    // Equal radii with meeting axes: two ellipses, in the planes through the meeting point
    // with normals a1 - a2 and a1 + a2.
    if (std::fabs(r1 - r2) > resabs) return false;
    vector n = a1 * a2;
    if (std::fabs(off % unit_vector(n)) > resabs) return false;
    double c = a1 % a2;
    double t1 = ((off % a1) - c * (off % a2)) / (1.0 - c * c);
    position meet = c1.root_point() + t1 * a1;
    for (const vector& pn : {vector(a1 - a2), vector(a1 + a2)}) {
        plane cut(meet, unit_vector(pn));
        std::vector<ssi_piece> pieces;
        plane_cylinder(cut, c1, region, pieces);
        for (ssi_piece& p : pieces) out.push_back(std::move(p));
    }
    return true;
}

}  // namespace

namespace {

// The parameters in [t0, t1] where an ellipse's coordinate meets a face of the box: each
// coordinate is C + A cos t + B sin t, so each face gives at most two angles a turn.
std::vector<double> ellipse_box_cuts(const ellipse& e, const box& region, double t0, double t1) {
    std::vector<double> cuts;
    const position c = e.centre();
    const vector major = e.major_axis(), minor = e.minor_axis();
    for (int i = 0; i < 3; ++i) {
        const double a = major[i], b = minor[i], amplitude = std::hypot(a, b);
        if (amplitude == 0.0) continue;
        const double phase = std::atan2(b, a);
        for (double level : {region.range(i).low(), region.range(i).high()}) {
            if (!std::isfinite(level)) continue;
            const double h = (level - c[i]) / amplitude;
            if (std::fabs(h) > 1.0) continue;
            const double spread = std::acos(h);
            for (double root : {phase - spread, phase + spread}) {
                double t = root - 2.0 * M_PI * std::ceil((root - t0) / (2.0 * M_PI));
                for (; t <= t1; t += 2.0 * M_PI)
                    if (t >= t0) cuts.push_back(t);
            }
        }
    }
    return cuts;
}

// The pieces of [t0, t1] a general curve spends in the box, by subdivision on the curve's boxes
// (a piece whose box lies in the region is inside, one whose box misses it outside), down to
// pieces whose box is a tenth of resabs across; 60 halvings bound the depth.
void subdivide_in_box(const curve& c, double t0, double t1, const box& region, int depth, std::vector<double>& cuts) {
    const box piece = c.bound(interval(t0, t1));
    if (region >> piece || (piece & region).empty()) return;
    if (depth >= 60 || piece.diagonal() <= 0.1 * resabs) {
        cuts.push_back(0.5 * (t0 + t1));
        return;
    }
    const double mid = 0.5 * (t0 + t1);
    subdivide_in_box(c, t0, mid, region, depth + 1, cuts);
    subdivide_in_box(c, mid, t1, region, depth + 1, cuts);
}

}  // namespace

std::vector<interval> ssi_ranges_in_box(const curve& c, const interval& range, const box& region,
                                        bool& whole, bool join_across_seam) {
    std::vector<interval> arcs;
    whole = false;
    if (!range.finite() || region.empty()) return arcs;
    const double t0 = range.start_pt(), t1 = range.end_pt();
    std::vector<double> cuts;
    if (c.type() == ellipse_type) cuts = ellipse_box_cuts(static_cast<const ellipse&>(c), region, t0, t1);
    else subdivide_in_box(c, t0, t1, region, 0, cuts);
    cuts.push_back(t0);
    cuts.push_back(t1);
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    // Between two cuts the curve is all inside or all outside: its middle tells.
    auto inside = [&](double t) {
        position p;
        c.eval(t, p);
        return region.contains(p);
    };
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        if (!inside(0.5 * (cuts[i] + cuts[i + 1]))) continue;
        if (!arcs.empty() && arcs.back().end_pt() == cuts[i]) arcs.back() = interval(arcs.back().start_pt(), cuts[i + 1]);
        else arcs.emplace_back(cuts[i], cuts[i + 1]);
    }
    if (arcs.size() == 1 && arcs.front().start_pt() == t0 && arcs.front().end_pt() == t1) {
        whole = true;
        return arcs;
    }
    // Over a whole period an arc across the seam stays one piece, its parameters running past
    // the range's end.
    const bool periodic =
        join_across_seam && c.periodic() && std::fabs(range.length() - c.natural_period()) <= resnor;
    if (periodic && arcs.size() >= 2 && arcs.front().start_pt() == t0 && arcs.back().end_pt() == t1) {
        const interval first = arcs.front();
        arcs.erase(arcs.begin());
        arcs.back() = interval(arcs.back().start_pt(), first.end_pt() + range.length());
    }
    return arcs;
}

bool ssi_closed_form(const surface& s1, const surface& s2, const box& region, std::vector<ssi_piece>& out,
                     bool& coincident, bool& same_sense) {
    coincident = false;
    same_sense = false;
    int t1 = s1.type(), t2 = s2.type();
    if (t1 == plane_type && t2 == plane_type) {
        plane_plane(static_cast<const plane&>(s1), static_cast<const plane&>(s2), region, out);
        return true;
    }
    if (t1 == plane_type && t2 == cone_type && static_cast<const cone&>(s2).cylinder()) {
        plane_cylinder(static_cast<const plane&>(s1), static_cast<const cone&>(s2), region, out);
        return true;
    }
    if (t2 == plane_type && t1 == cone_type && static_cast<const cone&>(s1).cylinder()) {
        plane_cylinder(static_cast<const plane&>(s2), static_cast<const cone&>(s1), region, out);
        return true;
    }
    if (coaxial(s1, s2, region, out)) return true;
    out.clear();
    const surface* flat = t1 == plane_type ? &s1 : t2 == plane_type ? &s2 : nullptr;
    const surface* other = flat == &s1 ? &s2 : &s1;
    if (flat && other->type() == cone_type &&
        plane_cone(static_cast<const plane&>(*flat), static_cast<const cone&>(*other), region, out))
        return true;
    out.clear();
    if (flat && other->type() == torus_type &&
        plane_torus_through_axis(static_cast<const plane&>(*flat), static_cast<const torus&>(*other), region, out))
        return true;
    out.clear();
    if (circular_cylinder(s1) && circular_cylinder(s2))
        return cylinder_pair(static_cast<const cone&>(s1), static_cast<const cone&>(s2), region, out);
    return false;
}
