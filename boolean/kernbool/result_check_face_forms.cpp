// Point containment in plane faces of straights and circular arcs, in round cylinder faces of
// rings and straights along the axis, in sphere faces of circles and in ring torus faces of
// rings, in closed form (see result_check_face_forms.hxx).
#include "result_check_face_forms.hxx"

#include "result_check_kept_faces.hxx"

#include "solcore/cone.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/plane.hxx"
#include "solcore/sphere.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_differentials.hxx"
#include "solcore/torus.hxx"

#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace result_check {
namespace {

constexpr double two_pi = 2.0 * std::numbers::pi;
// A crossing closer than this cosine to the line's direction grazes the edge: the line cannot
// tell the side there (as the general test's sections take it).
constexpr double graze_cosine = 1e-7;
// Lines tried on a plane, none along the parameter axes (a block's edges run along them).
constexpr std::array<double, 4> plane_line_angles = {1.3127, -1.8289, 0.2817, 2.9023};
// The most loops a face followed here may have: each point is tested against every edge.
constexpr std::size_t most_loops = 8;
// How round a circle and a cylinder must be, and how square a ring to its axis.
constexpr double round = 1e-12;

// An arc of a circle as a coedge runs it: the curve's parameter goes from t0 to t1 (either way).
struct arc {
    const ellipse* circle;
    double t0, t1;
    bool whole() const { return std::fabs(t1 - t0) >= two_pi - 1e-12; }
    // The curve's parameter t brought into [low, low + 2 pi); whether it lies on the arc, and
    // whether within `margin` of an end (where the coedge meets its neighbour).
    bool holds(double t, double margin, bool& at_end) const {
        const double low = std::min(t0, t1), high = std::max(t0, t1);
        at_end = false;
        if (whole()) return true;
        const double s = low + std::fmod(std::fmod(t - low, two_pi) + two_pi, two_pi);
        if (s - low <= margin || s >= low + two_pi - margin || std::fabs(s - high) <= margin) at_end = true;
        return s <= high + margin;
    }
    // The coedge's direction of travel at the curve's parameter t.
    vector travel(double t) const {
        const vector d = -std::sin(t) * circle->major_axis() + std::cos(t) * circle->minor_axis();
        return t1 >= t0 ? d : -1.0 * d;
    }
    position at(double t) const {
        return circle->centre() + std::cos(t) * circle->major_axis() + std::sin(t) * circle->minor_axis();
    }
};

// The circle of an edge, and the curve parameters its coedge runs between; none when the
// edge's curve is not a circle.
std::optional<arc> arc_of(COEDGE* c) {
    const curve& cur = c->edge()->geometry()->equation();
    if (cur.type() != ellipse_type) return std::nullopt;
    const ellipse& e = static_cast<const ellipse&>(cur);
    if (std::fabs(e.radius_ratio() - 1.0) > round || !(e.major_radius() > 0.0)) return std::nullopt;
    // The curve's parameter is the edge's, negated on a reversed edge.
    const double sign = c->edge()->sense() == REVERSED ? -1.0 : 1.0;
    return arc{&e, sign * coedge_start_param(c), sign * coedge_end_param(c)};
}

// The circle's parameter of a point in its plane (off the centre).
double circle_param(const ellipse& e, const vector& from_centre) {
    return std::atan2(from_centre % e.minor_axis(), from_centre % e.major_axis());
}

double distance_to_segment(const position& p, const position& a, const position& b) {
    const vector d = b - a;
    const double l2 = d % d;
    const double s = l2 > 0.0 ? std::clamp(((p - a) % d) / l2, 0.0, 1.0) : 0.0;
    return (p - (a + s * d)).len();
}

// The nearest crossing found so far in one direction along a line, with its verdict.
struct nearest {
    double distance = std::numeric_limits<double>::infinity();
    point_containment verdict = point_unknown;
    bool met = false;
    void offer(double d, point_containment v) {
        const double tie = 1e-12 * std::max(1.0, distance);
        if (!met || d < distance - tie) {
            distance = d;
            verdict = v;
        } else if (std::fabs(d - distance) <= tie && v != verdict) {
            verdict = point_unknown;  // two crossings at one place that disagree
        }
        met = true;
    }
};

// The side of the point seen from a crossing, the line arriving there along `travel` from the
// point: the face lies to the left of its coedges seen from its outward normal.
point_containment side_at(const vector& outward, const vector& coedge_travel, const vector& travel) {
    const vector left = outward * coedge_travel;
    const double scale = left.len() * travel.len();
    if (!(scale > 0.0)) return point_unknown;
    const double cosine = -(travel % left) / scale;
    if (std::fabs(cosine) < graze_cosine) return point_unknown;
    return cosine > 0.0 ? point_inside : point_outside;
}

// The coedges of the loops (the face's own when null) as pieces; false when a coedge has no
// curve, or a curve other than a straight or a circle, or a chain breaks.
bool gather_pieces(FACE* face, const std::vector<LOOP*>* loops, std::vector<face_form::piece>& out) {
    auto add_loop = [&](LOOP* l) {
        const std::vector<COEDGE*> coedges = loop_coedges(l);
        // A chain that does not come back bounds nothing the tests below can follow.
        if (!coedges.empty() && coedges.back()->next() != coedges.front()) return false;
        for (COEDGE* c : coedges) {
            EDGE* e = c->edge();
            if (e == nullptr || e->geometry() == nullptr || !e->geometry()->has_equation()) return false;
            face_form::piece p;
            if (e->geometry()->equation().type() == straight_type) {
                p.straight = true;
                p.a = coedge_start_pos(c);
                p.b = coedge_end_pos(c);
                p.along = p.b - p.a;
                p.length = p.along.len();
            } else if (const std::optional<arc> a = arc_of(c)) {
                p.circle = a->circle;
                p.t0 = a->t0;
                p.t1 = a->t1;
                p.radius = a->circle->major_radius();
            } else {
                return false;
            }
            out.push_back(p);
        }
        return true;
    };
    if (loops != nullptr) {
        for (LOOP* l : *loops)
            if (l != nullptr && !add_loop(l)) return false;
    } else {
        for (LOOP* l = face->loop(); l != nullptr; l = l->next())
            if (!add_loop(l)) return false;
    }
    return true;
}

arc arc_of(const face_form::piece& k) { return arc{k.circle, k.t0, k.t1}; }

// The cosines and sines of the plane's line angles, worked out once.
const std::array<std::array<double, 2>, plane_line_angles.size()>& line_directions() {
    static const auto table = [] {
        std::array<std::array<double, 2>, plane_line_angles.size()> t{};
        for (std::size_t i = 0; i < plane_line_angles.size(); ++i)
            t[i] = {std::cos(plane_line_angles[i]), std::sin(plane_line_angles[i])};
        return t;
    }();
    return table;
}

}  // namespace

face_form::face_form(FACE* face, const std::vector<LOOP*>* loops) : face_(face), own_loops_(loops == nullptr) {
    if (face == nullptr || face->geometry() == nullptr || !face->geometry()->has_equation()) return;
    const surface& surf = face->geometry()->equation();
    const double sense = face->sense() == REVERSED ? -1.0 : 1.0;
    if (surf.type() == plane_type) {
        const plane& pl = static_cast<const plane&>(surf);
        normal_ = pl.normal();
        root_ = pl.root_point();
        outward_ = sense * vector(normal_);
        e1_ = normalise(pl.u_deriv());
        e2_ = vector(normal_) * e1_;
        kind_ = plane_kind;
    } else if (surf.type() == cone_type) {
        const cone& cyl = static_cast<const cone&>(surf);
        radius_ = cyl.base().major_radius();
        if (!cyl.cylinder() || std::fabs(cyl.radius_ratio() - 1.0) > round || !(radius_ > 0.0)) return;
        normal_ = cyl.direction();  // the axis
        root_ = cyl.root_point();
        // The outward normal points along the radial direction, or against it (the cone's
        // normal points away from the axis unless it is hollow).
        out_ = (cyl.hollow() ? -1.0 : 1.0) * sense;
        kind_ = cylinder_kind;
    } else if (surf.type() == sphere_type) {
        const sphere& sp = static_cast<const sphere&>(surf);
        radius_ = std::fabs(sp.radius());
        if (!(radius_ > 0.0)) return;
        root_ = sp.centre();
        out_ = (sp.hollow() ? -1.0 : 1.0) * sense;
        kind_ = sphere_kind;
    } else if (surf.type() == torus_type) {
        // Ring tori alone: an apple's or a lemon's tube meets the axis, where its meridian is cut.
        const torus& tor = static_cast<const torus&>(surf);
        if (tor.shape() != torus_ring) return;
        radius_ = tor.major_radius();
        tube_ = std::fabs(tor.minor_radius());
        if (!(tube_ > 0.0) || !(radius_ > tube_)) return;
        normal_ = tor.normal();
        root_ = tor.centre();
        out_ = (tor.hollow() ? -1.0 : 1.0) * sense;
        kind_ = torus_kind;
    } else {
        return;
    }
    // A face of many loops (a plate's face with its holes) is left to the general test, which
    // looks only at the loops round the point (crossor's valid_plane_faces_scope); a face
    // without loops covers its whole surface, and the general test answers at once.
    std::size_t count = 0;
    if (loops != nullptr) count = loops->size();
    else
        for (LOOP* l = face->loop(); l != nullptr && count <= most_loops; l = l->next()) ++count;
    if (count > most_loops || !gather_pieces(face, loops, pieces_) || pieces_.empty()) {
        kind_ = no_kind;
        return;
    }
    const vector axis = normal_;
    for (piece& k : pieces_) {
        bool fits = true;
        if (kind_ == plane_kind) {
            fits = k.straight ? std::fabs((k.a - root_) % axis) <= 10 * resabs && std::fabs((k.b - root_) % axis) <= 10 * resabs
                              : (vector(k.circle->normal()) * axis).len() <= round &&
                                    std::fabs((k.circle->centre() - root_) % axis) <= 10 * resabs;
        } else if (kind_ == sphere_kind) {
            // Circles on the sphere: their centres' distance from its centre and their radii
            // make its radius, and their planes pass square to the line between the centres.
            if (k.straight) {
                fits = false;
            } else {
                const vector off = k.circle->centre() - root_;
                fits = std::fabs(std::sqrt((off % off) + k.radius * k.radius) - radius_) <= resabs &&
                       (off * vector(k.circle->normal())).len() <= 1e-9 * radius_;
            }
        } else if (kind_ == torus_kind) {
            // Rings: circles square to the axis about it, whose radius and height lie on the
            // tube's circle; a meridian circle or any other is left to the general test.
            if (k.straight) {
                fits = false;
            } else {
                const vector off = k.circle->centre() - root_;
                const double height = off % axis, across = k.radius - radius_;
                k.height = height;
                k.tube = std::atan2(height, across);
                fits = (vector(k.circle->normal()) * axis).len() <= round && (off * axis).len() <= round * radius_ &&
                       std::fabs(std::hypot(height, across) - tube_) <= resabs;
            }
        } else if (k.straight) {
            k.radial = (k.a - root_) - ((k.a - root_) % axis) * axis;
            fits = (k.along * axis).len() <= 1e-9 * k.length && std::fabs(k.radial.len() - radius_) <= 10 * resabs;
        } else {
            const vector off_axis = (k.circle->centre() - root_) * axis;
            k.height = (k.circle->centre() - root_) % axis;
            fits = (vector(k.circle->normal()) * axis).len() <= round && off_axis.len() <= round * radius_ &&
                   std::fabs(k.radius - radius_) <= resabs;
        }
        if (!fits) {
            kind_ = no_kind;
            pieces_.clear();
            return;
        }
    }
}

std::optional<point_containment> face_form::in_face(const position& p) const {
    if (kind_ == plane_kind) return in_plane(p);
    if (kind_ == cylinder_kind) return in_cylinder(p);
    if (kind_ == sphere_kind) return in_sphere(p);
    if (kind_ == torus_kind) return in_torus(p);
    return std::nullopt;
}

// A sphere face of circles: the lines through the point are great circles; each meets a circle
// of the sphere where the two circles' planes meet on the sphere. The nearest crossing ahead
// round the great circle tells the side.
std::optional<point_containment> face_form::in_sphere(const position& p) const {
    const vector from_centre = p - root_;
    const double rho = from_centre.len();
    if (!(rho > 0.5 * radius_)) return std::nullopt;
    const vector u1 = (1.0 / rho) * from_centre;
    const position x = root_ + radius_ * u1;  // the foot on the sphere
    // The boundary first.
    for (const piece& k : pieces_) {
        const arc a = arc_of(k);
        const vector w = x - k.circle->centre();
        const double across = w % k.circle->normal();
        const vector in_plane = w - across * vector(k.circle->normal());
        const double r_in = in_plane.len();
        bool at_end = false;
        double d = std::hypot(across, r_in - k.radius);
        if (!(r_in > 0.0) || !a.holds(circle_param(*k.circle, in_plane), 0.0, at_end))
            d = std::min((x - a.at(a.t0)).len(), (x - a.at(a.t1)).len());
        if (d <= resabs) return point_boundary;
    }
    // Great circles square to u1 x e for a few directions e.
    unit_vector f1, f2;
    compute_axes_from_z(unit_vector(u1), f1, f2);
    for (const auto& cs : line_directions()) {
        const vector u2 = cs[0] * f1 + cs[1] * f2;  // the way the great circle leaves x
        const vector m = u1 * u2;                    // its plane's normal
        nearest ahead;
        bool clean = true;
        for (const piece& k : pieces_) {
            if (!clean) break;
            const arc a = arc_of(k);
            const ellipse& e = *k.circle;
            // (centre + major cos t + minor sin t - root) . m = 0.
            const double h = (e.centre() - root_) % m, ca = e.major_axis() % m, cb = e.minor_axis() % m;
            const double reach = std::hypot(ca, cb);
            if (reach <= 1e-12 * k.radius) {
                if (std::fabs(h) <= 10 * resabs) clean = false;  // the circle lies in the plane
                continue;
            }
            const double ratio = -h / reach;
            if (std::fabs(ratio) > 1.0) continue;
            if (std::fabs(ratio) > 1.0 - 1e-12) {
                clean = false;  // the great circle touches the circle
                continue;
            }
            const double phase = std::atan2(cb, ca), spread = std::acos(ratio);
            for (const double t : {phase - spread, phase + spread}) {
                bool at_end = false;
                const bool on_arc = a.holds(t, 10 * resabs / k.radius, at_end);
                if (at_end) {
                    clean = false;
                    break;
                }
                if (!on_arc) continue;
                const vector y = a.at(t) - root_;
                double angle = std::atan2(y % u2, y % u1);
                if (angle < 0.0) angle += two_pi;
                if (!(angle > 0.0)) {
                    clean = false;
                    break;
                }
                const vector travel = -std::sin(angle) * u1 + std::cos(angle) * u2;
                const vector outward = (out_ / radius_) * y;
                ahead.offer(angle, side_at(outward, a.travel(t), travel));
            }
        }
        if (!clean || !ahead.met || ahead.verdict == point_unknown) continue;
        return ahead.verdict;
    }
    return std::nullopt;
}

// A plane face: the lines through the point are straights in the plane at the angles above; the
// nearest crossing ahead tells the side.
std::optional<point_containment> face_form::in_plane(const position& p) const {
    const unit_vector& n = normal_;
    const position x = p - ((p - root_) % n) * vector(n);
    // The boundary first.
    for (const piece& k : pieces_) {
        if (k.straight) {
            if (distance_to_segment(x, k.a, k.b) <= resabs) return point_boundary;
            continue;
        }
        const arc a = arc_of(k);
        const vector w = x - k.circle->centre();
        const double rho = w.len();
        bool at_end = false;
        double d = std::fabs(rho - k.radius);
        if (!(rho > 0.0) || !a.holds(circle_param(*k.circle, w), 0.0, at_end))
            d = std::min((x - a.at(a.t0)).len(), (x - a.at(a.t1)).len());
        if (d <= resabs) return point_boundary;
    }
    for (const auto& cs : line_directions()) {
        const vector dir = cs[0] * e1_ + cs[1] * e2_;
        nearest ahead;
        bool clean = true;
        for (const piece& k : pieces_) {
            if (!clean) break;
            if (k.straight) {
                // x + t dir = a + s along, in the plane: by cross products with the normal.
                const double denom = (dir * k.along) % n;
                if (std::fabs(denom) <= 1e-12 * k.length) {
                    // Parallel: along the line itself the line cannot tell.
                    if (std::fabs(((k.a - x) * dir) % n) <= 10 * resabs) clean = false;
                    continue;
                }
                const double t = (((k.a - x) * k.along) % n) / denom;
                const double s = (((k.a - x) * dir) % n) / denom;
                const double end_margin = 10 * resabs / k.length;
                if (s < -end_margin || s > 1.0 + end_margin || t <= 0.0) continue;
                if (s <= end_margin || s >= 1.0 - end_margin) {
                    clean = false;  // at a vertex
                    continue;
                }
                ahead.offer(t, side_at(outward_, k.along, dir));
                continue;
            }
            const arc a = arc_of(k);
            const vector w = x - k.circle->centre();
            const double r = k.radius;
            // |w + t dir| = r.
            const double b = w % dir, q = (w % w) - r * r;
            const double disc = b * b - q;
            if (disc < 0.0) continue;
            const double root = std::sqrt(disc);
            if (root <= 1e-7 * r) {
                clean = false;  // the line touches the circle
                continue;
            }
            for (const double t : {-b - root, -b + root}) {
                if (t <= 0.0) continue;
                const double param = circle_param(*k.circle, w + t * dir);
                bool at_end = false;
                const bool on_arc = a.holds(param, 10 * resabs / r, at_end);
                if (at_end) clean = false;
                else if (on_arc) ahead.offer(t, side_at(outward_, a.travel(param), dir));
            }
        }
        if (!clean || !ahead.met || ahead.verdict == point_unknown) continue;
        return ahead.verdict;
    }
    return std::nullopt;
}

// A round cylinder face: the line through the point is its generator; it crosses the rings whose
// arcs pass its angle, at their heights, and the nearest crossing either way tells the side.
std::optional<point_containment> face_form::in_cylinder(const position& p) const {
    const vector axis = normal_;
    const double r = radius_;
    const double h = (p - root_) % axis;
    const vector radial = (p - root_) - h * axis;
    const double rho = radial.len();
    if (!(rho > 0.5 * r)) return std::nullopt;
    const vector x_radial = (r / rho) * radial;
    const position x = root_ + h * axis + x_radial;  // the foot on the cylinder
    nearest up, down;  // the crossings along the axis and against it
    bool on_boundary = false, clean = true;
    for (const piece& k : pieces_) {
        if (k.straight) {
            on_boundary = on_boundary || distance_to_segment(x, k.a, k.b) <= resabs;
            // The generator runs along the straight where their angles meet.
            if ((k.radial - x_radial).len() <= 10 * resabs) clean = false;
            continue;
        }
        const arc a = arc_of(k);
        const double param = circle_param(*k.circle, x_radial);
        bool at_end = false;
        const bool on_arc = a.holds(param, 10 * resabs / r, at_end);
        const double d = on_arc ? std::fabs(k.height - h) : std::min((x - a.at(a.t0)).len(), (x - a.at(a.t1)).len());
        on_boundary = on_boundary || d <= resabs;
        if (at_end) {
            clean = false;
            continue;
        }
        if (!on_arc || k.height == h) continue;
        const vector travel = (k.height > h ? 1.0 : -1.0) * axis;
        const vector outward = out_ * ((a.at(param) - k.circle->centre()) * (1.0 / r));
        (k.height > h ? up : down).offer(std::fabs(k.height - h), side_at(outward, a.travel(param), travel));
    }
    if (on_boundary) return point_boundary;
    if (!clean) return std::nullopt;
    for (const nearest* way : {&up, &down})
        if (way->met && way->verdict != point_unknown) return way->verdict;
    return std::nullopt;
}

// A ring torus face of rings: the line through the point is its meridian (the tube's circle in
// the half plane through the axis and the point), which crosses each ring whose arc passes the
// point's angle about the axis once, at the ring's tube angle. The nearest crossing round the
// tube one way, or else the other, tells the side.
std::optional<point_containment> face_form::in_torus(const position& p) const {
    const vector axis = normal_;
    const double h = (p - root_) % axis;
    const vector radial = (p - root_) - h * axis;
    const double rho = radial.len();
    if (!(rho > 1e-9 * radius_)) return std::nullopt;
    const vector e = (1.0 / rho) * radial;  // the point's direction from the axis
    // The point's angle round the tube, far enough from the tube's centre to tell it.
    if (!(std::hypot(rho - radius_, h) > 0.5 * tube_)) return std::nullopt;
    const double u = std::atan2(h, rho - radius_);
    const double x_rho = radius_ + tube_ * std::cos(u), x_h = tube_ * std::sin(u);  // the foot
    const position x = root_ + x_h * axis + x_rho * e;
    nearest ahead, behind;  // the crossings round the tube as its angle rises, and as it falls
    bool on_boundary = false, clean = true;
    for (const piece& k : pieces_) {
        const arc a = arc_of(k);
        const double param = circle_param(*k.circle, e);
        bool at_end = false;
        const bool on_arc = a.holds(param, 10 * resabs / k.radius, at_end);
        // The exact distance to the ring: in the meridian where the arc passes the point's
        // angle, else to the nearer end.
        const double d = on_arc ? std::hypot(x_rho - k.radius, x_h - k.height)
                                : std::min((x - a.at(a.t0)).len(), (x - a.at(a.t1)).len());
        on_boundary = on_boundary || d <= resabs;
        if (at_end) {
            clean = false;
            continue;
        }
        if (!on_arc) continue;
        double turn = std::fmod(k.tube - u, two_pi);
        if (turn < 0.0) turn += two_pi;
        if (!(turn > 1e-12) || !(turn < two_pi - 1e-12)) {
            clean = false;  // the ring passes through the point's angle round the tube
            continue;
        }
        const vector outward = out_ * (std::cos(k.tube) * e + std::sin(k.tube) * axis);
        const vector rising = -std::sin(k.tube) * e + std::cos(k.tube) * axis;  // along the meridian
        const vector travel = a.travel(param);
        ahead.offer(turn, side_at(outward, travel, rising));
        behind.offer(two_pi - turn, side_at(outward, travel, -1.0 * rising));
    }
    if (on_boundary) return point_boundary;
    if (!clean) return std::nullopt;
    for (const nearest* way : {&ahead, &behind})
        if (way->met && way->verdict != point_unknown) return way->verdict;
    return std::nullopt;
}

point_containment face_form::on_face(const position& point) const {
    FACE* face = face_;
    if (face == nullptr || face->geometry() == nullptr) return point_outside;
    if (kind_ != no_kind && own_loops_) {
        if (!get_face_box(face).contains(point)) return point_outside;
        // Within resabs of the surface: the distance to the plane, the round cylinder, the
        // sphere or the torus.
        double off = 0.0;
        if (kind_ == plane_kind) {
            off = std::fabs((point - root_) % normal_);
        } else if (kind_ == cylinder_kind) {
            off = std::fabs(((point - root_) * vector(normal_)).len() - radius_);
        } else if (kind_ == sphere_kind) {
            off = std::fabs((point - root_).len() - radius_);
        } else {
            const double h = (point - root_) % normal_;
            off = std::fabs(std::hypot(((point - root_) * vector(normal_)).len() - radius_, h) - tube_);
        }
        if (off > resabs) return point_outside;
        if (const std::optional<point_containment> in = in_face(point)) return *in;
    }
    return point_on_face(point, face);
}

std::optional<point_containment> closed_form_in_face(FACE* face, const position& point, const std::vector<LOOP*>* loops) {
    return face_form(face, loops).in_face(point);
}

bool plain_edges(FACE* face) {
    for (LOOP* l = face->loop(); l != nullptr; l = l->next())
        for (COEDGE* c : loop_coedges(l)) {
            const EDGE* e = c->edge();
            if (e == nullptr || e->geometry() == nullptr) continue;
            if (!e->geometry()->has_equation()) return false;
            const int kind = e->geometry()->equation().type();
            if (kind != straight_type && kind != ellipse_type) return false;
        }
    return true;
}

point_containment on_face(FACE* face, const position& point) {
    if (face == nullptr || face->geometry() == nullptr) return point_outside;
    // The box first: most faces asked of a point are far from it.
    if (!get_face_box(face).contains(point)) return point_outside;
    return face_form(face).on_face(point);
}

}  // namespace result_check
