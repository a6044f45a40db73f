// Point containment in plane faces of straights and circular arcs, and in round cylinder faces
// of rings and straights along the axis, in closed form (see result_check_face_forms.hxx).
#include "result_check_face_forms.hxx"

#include "solcore/cone.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/plane.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_differentials.hxx"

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

// A coedge of the loops as the tests below read it: a straight from a to b, or an arc.
struct piece {
    bool straight = false;
    position a, b;
    arc circle{nullptr, 0.0, 0.0};
};

// The coedges of the loops (the face's own when null) as pieces; none when a coedge has no
// curve, or a curve other than a straight or a circle, or a chain breaks.
std::optional<std::vector<piece>> pieces_of(FACE* face, const std::vector<LOOP*>* loops) {
    std::vector<piece> out;
    out.reserve(8);
    auto add_loop = [&](LOOP* l) {
        COEDGE* first = l->start();
        if (first == nullptr) return true;
        COEDGE* c = first;
        for (int guard = 0;; ++guard) {
            if (c == nullptr || guard > 100000) return false;
            EDGE* e = c->edge();
            if (e == nullptr || e->geometry() == nullptr || !e->geometry()->has_equation()) return false;
            piece p;
            if (e->geometry()->equation().type() == straight_type) {
                p.straight = true;
                p.a = coedge_start_pos(c);
                p.b = coedge_end_pos(c);
            } else if (const std::optional<arc> a = arc_of(c)) {
                p.circle = *a;
            } else {
                return false;
            }
            out.push_back(p);
            c = c->next();
            if (c == first) break;
        }
        return true;
    };
    if (loops != nullptr) {
        for (LOOP* l : *loops)
            if (l != nullptr && !add_loop(l)) return std::nullopt;
    } else {
        for (LOOP* l = face->loop(); l != nullptr; l = l->next())
            if (!add_loop(l)) return std::nullopt;
    }
    return out;
}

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

// A plane face: the straights and arcs must lie in the plane; the lines through the point are
// straights in the plane at the angles above.
std::optional<point_containment> in_plane_face(FACE* face, const plane& pl, const std::vector<piece>& pieces,
                                               const position& p) {
    const unit_vector n = pl.normal();
    const position x = p - ((p - pl.root_point()) % n) * vector(n);
    const double out = face->sense() == REVERSED ? -1.0 : 1.0;
    const vector outward = out * vector(n);
    // The boundary first, and whether every piece lies in the plane.
    bool on_boundary = false;
    for (const piece& k : pieces) {
        if (k.straight) {
            if (std::fabs((k.a - x) % n) > 10 * resabs || std::fabs((k.b - x) % n) > 10 * resabs) return std::nullopt;
            on_boundary = on_boundary || distance_to_segment(x, k.a, k.b) <= resabs;
            continue;
        }
        const arc& a = k.circle;
        if ((vector(a.circle->normal()) * vector(n)).len() > round || std::fabs((a.circle->centre() - x) % n) > 10 * resabs)
            return std::nullopt;
        const vector w = x - a.circle->centre();
        const double rho = w.len(), r = a.circle->major_radius();
        bool at_end = false;
        double d = std::fabs(rho - r);
        if (!(rho > 0.0) || !a.holds(circle_param(*a.circle, w), 0.0, at_end))
            d = std::min((x - a.at(a.t0)).len(), (x - a.at(a.t1)).len());
        on_boundary = on_boundary || d <= resabs;
    }
    if (on_boundary) return point_boundary;
    const vector e1 = normalise(pl.u_deriv());
    const vector e2 = vector(n) * e1;
    for (const auto& cs : line_directions()) {
        const vector dir = cs[0] * e1 + cs[1] * e2;
        nearest ahead;
        bool clean = true;
        for (const piece& k : pieces) {
            if (!clean) break;
            if (k.straight) {
                const vector along = k.b - k.a;
                // x + t dir = a + s along, in the plane: by cross products with the normal.
                const double denom = (dir * along) % n;
                const double length = along.len();
                if (std::fabs(denom) <= 1e-12 * length) {
                    // Parallel: along the line itself the line cannot tell.
                    if (std::fabs(((k.a - x) * dir) % n) <= 10 * resabs) clean = false;
                    continue;
                }
                const double t = (((k.a - x) * along) % n) / denom;
                const double s = (((k.a - x) * dir) % n) / denom;
                const double end_margin = 10 * resabs / length;
                if (s < -end_margin || s > 1.0 + end_margin || t <= 0.0) continue;
                if (s <= end_margin || s >= 1.0 - end_margin) {
                    clean = false;  // at a vertex
                    continue;
                }
                ahead.offer(t, side_at(outward, along, dir));
                continue;
            }
            const arc& a = k.circle;
            const vector w = x - a.circle->centre();
            const double r = a.circle->major_radius();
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
                const double param = circle_param(*a.circle, w + t * dir);
                bool at_end = false;
                const bool on_arc = a.holds(param, 10 * resabs / r, at_end);
                if (at_end) clean = false;
                else if (on_arc) ahead.offer(t, side_at(outward, a.travel(param), dir));
            }
        }
        if (!clean || !ahead.met || ahead.verdict == point_unknown) continue;
        return ahead.verdict;
    }
    return std::nullopt;
}

// A round cylinder face: rings about the axis and straights along it. The line through the
// point is its generator: it crosses the rings whose arcs pass its angle, at their heights.
std::optional<point_containment> in_cylinder_face(FACE* face, const cone& cyl, const std::vector<piece>& pieces,
                                                  const position& p) {
    const double r = cyl.base().major_radius();
    if (!cyl.cylinder() || std::fabs(cyl.radius_ratio() - 1.0) > round || !(r > 0.0)) return std::nullopt;
    const unit_vector axis = cyl.direction();
    const position root = cyl.root_point();
    const double h = (p - root) % axis;
    const vector radial = (p - root) - h * vector(axis);
    const double rho = radial.len();
    if (!(rho > 0.5 * r)) return std::nullopt;
    const vector x_radial = (r / rho) * radial;
    const position x = root + h * vector(axis) + x_radial;  // the foot on the cylinder
    // The outward normal points along the radial direction, or against it (the cone's normal
    // points away from the axis unless it is hollow).
    const double out = (cyl.hollow() ? -1.0 : 1.0) * (face->sense() == REVERSED ? -1.0 : 1.0);
    nearest up, down;  // the crossings along the axis and against it
    bool on_boundary = false, clean = true;
    for (const piece& k : pieces) {
        if (k.straight) {
            const vector along = k.b - k.a;
            const vector a_radial = (k.a - root) - ((k.a - root) % axis) * vector(axis);
            if ((along * vector(axis)).len() > 1e-9 * along.len() || std::fabs(a_radial.len() - r) > 10 * resabs)
                return std::nullopt;
            on_boundary = on_boundary || distance_to_segment(x, k.a, k.b) <= resabs;
            // The generator runs along the straight where their angles meet.
            if ((a_radial - x_radial).len() <= 10 * resabs) clean = false;
            continue;
        }
        const arc& a = k.circle;
        const ellipse& e = *a.circle;
        const vector off_axis = (e.centre() - root) * vector(axis);
        if ((vector(e.normal()) * vector(axis)).len() > round || off_axis.len() > round * r ||
            std::fabs(e.major_radius() - r) > resabs)
            return std::nullopt;
        const double h0 = (e.centre() - root) % axis;
        const double param = circle_param(e, x_radial);
        bool at_end = false;
        const bool on_arc = a.holds(param, 10 * resabs / r, at_end);
        const double d = on_arc ? std::fabs(h0 - h) : std::min((x - a.at(a.t0)).len(), (x - a.at(a.t1)).len());
        on_boundary = on_boundary || d <= resabs;
        if (at_end) {
            clean = false;
            continue;
        }
        if (!on_arc || h0 == h) continue;
        const vector travel = (h0 > h ? 1.0 : -1.0) * vector(axis);
        const vector outward = out * ((a.at(param) - e.centre()) * (1.0 / r));
        (h0 > h ? up : down).offer(std::fabs(h0 - h), side_at(outward, a.travel(param), travel));
    }
    if (on_boundary) return point_boundary;
    if (!clean) return std::nullopt;
    for (const nearest* way : {&up, &down})
        if (way->met && way->verdict != point_unknown) return way->verdict;
    return std::nullopt;
}

}  // namespace

std::optional<point_containment> closed_form_in_face(FACE* face, const position& point, const std::vector<LOOP*>* loops) {
    if (face == nullptr || face->geometry() == nullptr || !face->geometry()->has_equation()) return std::nullopt;
    const surface& surf = face->geometry()->equation();
    if (surf.type() != plane_type && surf.type() != cone_type) return std::nullopt;
    const std::optional<std::vector<piece>> pieces = pieces_of(face, loops);
    // A face without loops covers its whole surface: the general test answers at once.
    if (!pieces || pieces->empty()) return std::nullopt;
    if (surf.type() == plane_type) return in_plane_face(face, static_cast<const plane&>(surf), *pieces, point);
    return in_cylinder_face(face, static_cast<const cone&>(surf), *pieces, point);
}

bool plain_edges(FACE* face) {
    for (LOOP* l = face->loop(); l != nullptr; l = l->next()) {
        COEDGE* first = l->start();
        COEDGE* c = first;
        for (int guard = 0; c != nullptr; ++guard) {
            if (guard > 100000) return false;
            const EDGE* e = c->edge();
            if (e != nullptr && e->geometry() != nullptr) {
                if (!e->geometry()->has_equation()) return false;
                const int kind = e->geometry()->equation().type();
                if (kind != straight_type && kind != ellipse_type) return false;
            }
            c = c->next();
            if (c == first) break;
        }
    }
    return true;
}

point_containment on_face(FACE* face, const position& point) {
    if (face == nullptr || face->geometry() == nullptr) return point_outside;
    const surface& surf = face->geometry()->equation();
    const int kind = surf.type();
    if (face->loop() != nullptr && (kind == plane_type || kind == cone_type)) {
        if (!get_face_box(face).contains(point)) return point_outside;
        // Within resabs of the surface: the distance to the plane, or to the round cylinder.
        double off = std::numeric_limits<double>::quiet_NaN();
        if (kind == plane_type) {
            const plane& pl = static_cast<const plane&>(surf);
            off = std::fabs((point - pl.root_point()) % pl.normal());
        } else if (const cone& cyl = static_cast<const cone&>(surf);
                   cyl.cylinder() && std::fabs(cyl.radius_ratio() - 1.0) <= round) {
            const vector from_root = point - cyl.root_point();
            off = std::fabs((from_root * vector(cyl.direction())).len() - cyl.base().major_radius());
        }
        if (std::isfinite(off)) {
            if (off > resabs) return point_outside;
            if (const std::optional<point_containment> in = closed_form_in_face(face, point)) return *in;
        }
    }
    return point_on_face(point, face);
}

}  // namespace result_check
