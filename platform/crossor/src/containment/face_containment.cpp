// Point containment in faces and loops. On planes, cones, spheres, tori and splines the point
// is classed along lines of the surface through it, crossing the edges (face_sections: exactly
// on the analytic surfaces, along the parameter lines on splines). Points that no such line
// decides are classed in the face's parameter plane: each loop is followed as a polyline of surface parameters (unwrapped across seams),
// and a ray from the point is cast in several directions; the nearest boundary segment it
// meets tells the side, since the face lies on the left of its loops seen from its outward
// normal. See docs/intersections.md, "Faces".

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>
#include <unordered_map>
#include <vector>

#include "crossor/containment.hxx"
#include "curvix/bs3_curve.hxx"
#include "face_sections.hxx"
#include "crossor/topology_errors.hxx"
#include "solcore/bounded_walks.hxx"
#include "solcore/curve.hxx"
#include "solcore/cone.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/plane.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/sphere.hxx"
#include "solcore/torus.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_differentials.hxx"

namespace {

// Samples per coedge when a loop is followed in the parameter plane. A straight maps to a
// straight segment of parameters on a plane and along a cone's generator, so one sample (its
// start) is exact there.
int coedge_samples(const EDGE* edge, const surface& surf) {
    const CURVE* geometry = edge->geometry();
    if (geometry == nullptr || !geometry->has_equation()) return 1;
    if (geometry->equation().type() != straight_type) return 48;
    return surf.type() == plane_type || surf.type() == cone_type ? 1 : 8;
}

struct uv_loop {
    std::vector<par_pos> points;  // the last point is the first again, or a period away
    par_vec closing;              // last minus first: zero, or whole periods for a ring
};

// A point of a surface periodic both ways where a whole parameter line at the seam collapses (a
// pinch point, where two sheets meet): the parameter along that line is free there.
struct free_parameter_point {
    position at;
    bool u_free = false;
};

std::vector<free_parameter_point> pinch_points_of(const surface& surf) {
    std::vector<free_parameter_point> found;
    if (!surf.periodic_u() || !surf.periodic_v()) return found;
    const interval u = surf.param_range_u(), v = surf.param_range_v();
    if (!u.finite() || !v.finite()) return found;
    if (surf.singular_v(v.start_pt())) found.push_back({surf.eval_position(par_pos(u.mid_pt(), v.start_pt())), true});
    if (surf.singular_u(u.start_pt())) found.push_back({surf.eval_position(par_pos(u.start_pt(), v.mid_pt())), false});
    return found;
}

// The turns of the polyline round each period, step by step: each step taken the short way
// round the period (the samples lie close together; a step of nearly a period is the
// inversion's choice of period at a seam), and the steps along the free parameter of a step
// that starts or ends at a pinch point left out: the loop passes the point there, and the
// parameter it takes up on the other side is its own, not a turn round the surface. (A loop
// through a pinch point of a spline torus, along one meridian-like line and back along
// another, read the jumps at the point as a whole turn in each direction.)
par_vec closing_steps(const std::vector<par_pos>& points, const std::vector<position>& at,
                      const std::vector<free_parameter_point>& pinches, double period_u, double period_v) {
    par_vec sum(0, 0);
    auto free_here = [&](std::size_t i, bool u) {
        for (const free_parameter_point& p : pinches)
            if (p.u_free == u && (at[i] - p.at).len() <= resabs) return true;
        return false;
    };
    auto short_way = [](double step, double period) { return step - period * std::round(step / period); };
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const par_vec step = points[i + 1] - points[i];
        if (!(free_here(i, true) || free_here(i + 1, true))) sum.du += short_way(step.du, period_u);
        if (!(free_here(i, false) || free_here(i + 1, false))) sum.dv += short_way(step.dv, period_v);
    }
    return sum;
}

// The loop's polyline in the surface's parameters, starting near `start_guess`.
uv_loop loop_polyline(LOOP* loop, const surface& surf, const par_pos* start_guess) {
    uv_loop out;
    const std::vector<free_parameter_point> pinches = pinch_points_of(surf);
    std::vector<position> at;
    COEDGE* first = loop->start();
    bool have_guess = start_guess != nullptr;
    par_pos guess = have_guess ? *start_guess : par_pos();
    walk_loop(first, broken_ring_error(), [&](COEDGE* c) {
        if (c->edge() == nullptr) return false;
        EDGE* e = c->edge();
        const int n = coedge_samples(e, surf);
        const double s0 = coedge_start_param(c), s1 = coedge_end_param(c);
        for (int i = 0; i < n; ++i) {
            const double s = s0 + (s1 - s0) * i / n;
            const position p = e->geometry() ? edge_param_pos(e, s) : c->start_pos();
            const par_pos uv = surf.param(p, have_guess ? &guess : nullptr);
            out.points.push_back(uv);
            if (!pinches.empty()) at.push_back(p);
            guess = uv;
            have_guess = true;
        }
        return true;
    });
    if (out.points.empty()) return out;
    const par_pos last = surf.param(first->start_pos(), &guess);
    out.points.push_back(last);
    out.closing = last - out.points.front();
    if (!pinches.empty()) {
        at.push_back(first->start_pos());
        out.closing = closing_steps(out.points, at, pinches, surf.param_period_u(), surf.param_period_v());
    }
    return out;
}

// Whether du x dv agrees with the face's outward normal.
bool right_handed(const surface& surf, const FACE* face) {
    return surf.left_handed_uv() == (face->sense() == REVERSED);
}

double signed_area(const uv_loop& l) {
    double a = 0.0;
    for (std::size_t i = 0; i + 1 < l.points.size(); ++i)
        a += l.points[i].u * l.points[i + 1].v - l.points[i + 1].u * l.points[i].v;
    return 0.5 * a;
}

struct ray_hit {
    double distance = std::numeric_limits<double>::infinity();
    bool left = false;      // the point lies left of the segment met
    bool ambiguous = false;  // the ray passed a segment end
};

// The nearest segment of the loops (with their copies a period away) met by the ray.
ray_hit cast_ray(const std::vector<uv_loop>& loops, const par_pos& q, const par_vec& dir,
                 double period_u, double period_v) {
    ray_hit best;
    const int ku = period_u > 0.0 ? 2 : 0, kv = period_v > 0.0 ? 2 : 0;
    for (const uv_loop& l : loops) {
        for (int iu = -ku; iu <= ku; ++iu)
            for (int iv = -kv; iv <= kv; ++iv) {
                const par_vec shift(iu * period_u, iv * period_v);
                for (std::size_t i = 0; i + 1 < l.points.size(); ++i) {
                    const par_pos a = l.points[i] + shift, b = l.points[i + 1] + shift;
                    const double ex = b.u - a.u, ey = b.v - a.v;
                    const double denom = dir.du * ey - dir.dv * ex;
                    if (denom == 0.0) continue;
                    const double wx = a.u - q.u, wy = a.v - q.v;
                    const double t = (wx * ey - wy * ex) / denom;       // along the ray
                    const double s = (wx * dir.dv - wy * dir.du) / denom;  // along the segment
                    if (t <= 0.0 || s < 0.0 || s > 1.0 || t >= best.distance) continue;
                    const double end_margin = 1e-9;
                    best.distance = t;
                    best.ambiguous = s < end_margin || s > 1.0 - end_margin;
                    best.left = (ex * (q.v - a.v) - ey * (q.u - a.u)) > 0.0;
                }
            }
    }
    return best;
}

// Ray directions in the parameter plane: steep ones first so that rays on surfaces periodic in
// u leave along v, and none along a parameter axis.
const std::array<double, 8> ray_angles = {1.3127, -1.8289, 0.2817, 2.9023,
                                          1.0391, -1.1737, 0.6143, -2.4459};

// The side of the loops' boundary on which q lies; unknown when every ray was ambiguous or met
// nothing.
point_containment side_of_loops(const std::vector<uv_loop>& loops, const par_pos& q,
                                const surface& surf, bool face_right_handed, bool* met_nothing) {
    const double pu = surf.param_period_u(), pv = surf.param_period_v();
    *met_nothing = true;
    for (double angle : ray_angles) {
        par_vec dir(std::cos(angle), std::sin(angle));
        if (pu > 0.0 && pv == 0.0) std::swap(dir.du, dir.dv);  // leave along v, the open way
        const ray_hit hit = cast_ray(loops, q, dir, pu, pv);
        if (!std::isfinite(hit.distance)) continue;
        *met_nothing = false;
        if (hit.ambiguous) continue;
        return hit.left == face_right_handed ? point_inside : point_outside;
    }
    return point_unknown;
}

// Whether p lies within resabs of an edge of the loop (model space), p lying in the loop's box.
bool on_loop_edges(LOOP* loop, const position& p) {
    bool near = false;
    walk_loop(loop->start(), broken_ring_error(), [&](COEDGE* c) {
        if (c->edge() == nullptr) return false;
        EDGE* e = c->edge();
        if (!get_edge_box(e).contains(p)) {
            // The edge's box holds it with the margin resabs: nothing of it is near p.
        } else if (e->geometry() == nullptr || !e->geometry()->has_equation()) {
            near = (c->start_pos() - p).len() <= resabs;
        } else {
            const curve& cur = e->geometry()->equation();
            const interval r = e->param_range();
            const interval cr = e->sense() == REVERSED ? -r : r;
            std::unique_ptr<curve> piece(cur.subset(cr));
            near = piece->test_point_tol(p, resabs);
        }
        return !near;
    });
    return near;
}

// Whether p lies within resabs of an edge of the loop (model space).
bool on_loop_boundary(LOOP* loop, const position& p) {
    // The loop's box holds its edges' boxes: nothing of the loop is near a point outside it.
    return containment_detail::loop_box_of(loop).contains(p) && on_loop_edges(loop, p);
}

const surface* face_surface(FACE* face) {
    if (face == nullptr || face->geometry() == nullptr || !face->geometry()->has_equation())
        return nullptr;
    return &face->geometry()->equation();
}

position to_face_space(const position& p, const transf* t) {
    return t != nullptr ? p * t->inverse() : p;
}

loop_class_data classify_polyline(const uv_loop& l, const surface* surf, FACE* face) {
    loop_class_data data;
    if (l.points.size() < 2) return data;
    for (const par_pos& p : l.points) data.uv_box = data.uv_box | par_box(p, p);
    const double pu = surf->param_period_u(), pv = surf->param_period_v();
    data.winding_u = pu > 0.0 ? static_cast<int>(std::lround(l.closing.du / pu)) : 0;
    data.winding_v = pv > 0.0 ? static_cast<int>(std::lround(l.closing.dv / pv)) : 0;
    double area = signed_area(l);
    if (!right_handed(*surf, face)) area = -area;
    data.area = area;
    if (data.winding_u != 0 || data.winding_v != 0) {
        data.loop_type = data.u_class = data.v_class = 3;
    } else {
        data.loop_type = data.u_class = data.v_class = area >= 0.0 ? 1 : 2;
    }
    return data;
}

}  // namespace

loop_class_data classify_loop_box(LOOP* loop) {
    const surface* surf = loop ? face_surface(loop->face()) : nullptr;
    if (surf == nullptr || loop->start() == nullptr) return loop_class_data();
    return classify_polyline(loop_polyline(loop, *surf, nullptr), surf, loop->face());
}

namespace containment_detail {

std::optional<exact_boundary> exact_boundary_of(LOOP* loop) {
    const surface* surf = loop != nullptr ? face_surface(loop->face()) : nullptr;
    if (surf == nullptr || loop->start() == nullptr) return std::nullopt;
    const bool on_plane = surf->type() == plane_type;
    if (!on_plane && surf->type() != sphere_type && surf->type() != torus_type &&
        !(surf->type() == cone_type && static_cast<const cone&>(*surf).cylinder()))
        return std::nullopt;
    exact_boundary b;
    b.loop = loop;
    b.surf = surf;
    bool closed_form = true;
    walk_loop(loop->start(), broken_ring_error(), [&](COEDGE* c) {
        EDGE* e = c->edge();
        const CURVE* geometry = e != nullptr ? e->geometry() : nullptr;
        if (geometry == nullptr || !geometry->has_equation()) return closed_form = false;
        const curve& cur = geometry->equation();
        const double s0 = coedge_start_param(c), s1 = coedge_end_param(c);
        loop_piece piece;
        if (cur.type() == ellipse_type) {
            // The curve's parameter is the edge's, negated on a reversed edge.
            const double sign = e->sense() == REVERSED ? -1.0 : 1.0;
            piece.arc = &static_cast<const ellipse&>(cur);
            piece.t0 = sign * s0, piece.t1 = sign * s1;
            piece.start = piece.arc->eval_position(piece.t0);
            piece.end = piece.arc->eval_position(piece.t1);
        } else if (cur.type() == straight_type && on_plane) {
            piece.start = edge_param_pos(e, s0);
            piece.end = edge_param_pos(e, s1);
        } else {
            return closed_form = false;
        }
        b.pieces.push_back(piece);
        return true;
    });
    if (!closed_form || b.pieces.empty()) return std::nullopt;
    return b;
}

}  // namespace containment_detail

namespace {

using containment_detail::exact_boundary;
using containment_detail::loop_piece;

// A loop on a plane, piece by piece in the plane's parameters (affine in space): its signed
// area twice over, about `ref`, and its box, both exact.
struct plane_loop_sum {
    const plane& pl;
    par_pos ref;
    bool started = false;
    par_pos first, last;  // the path's first point and where it is now
    double twice_area = 0.0;
    par_box uv_box;

    // Moves the path on to `to` along a straight (the gap between pieces is one too).
    void line_to(const par_pos& to) {
        if (!started) {
            ref = first = last = to, started = true;
        } else {
            twice_area += (last - ref) * (to - ref);
            last = to;
        }
        uv_box = uv_box | par_box(to, to);
    }
    // The arc of the ellipse from t0 to t1 (curve parameters, either way round).
    void arc(const ellipse& e, double t0, double t1) {
        const par_pos centre = pl.param(e.centre());
        const par_vec a = pl.param(e.centre() + e.major_axis()) - centre;
        const par_vec b = pl.param(e.centre() + e.minor_axis()) - centre;
        auto at = [&](double t) { return centre + std::cos(t) * a + std::sin(t) * b; };
        line_to(at(t0));
        // Along c + a cos t + b sin t (c about ref), u dv - v du is
        // a x b - (c x a) sin t + (c x b) cos t.
        const par_vec c = centre - ref;
        twice_area += (a * b) * (t1 - t0) + (c * a) * (std::cos(t1) - std::cos(t0)) + (c * b) * (std::sin(t1) - std::sin(t0));
        // Each parameter turns where its derivative -a sin t + b cos t vanishes: at phi + k pi.
        const double low = std::min(t0, t1), high = std::max(t0, t1);
        for (const double phi : {std::atan2(b.du, a.du), std::atan2(b.dv, a.dv)}) {
            constexpr double half_turn = std::numbers::pi;
            for (double t = phi + half_turn * std::ceil((low - phi) / half_turn); t <= high; t += half_turn) {
                const par_pos p = at(t);
                uv_box = uv_box | par_box(p, p);
            }
        }
        const par_pos end = at(t1);
        uv_box = uv_box | par_box(end, end);
        last = end;
    }
};

// The loop's class on a plane whose edges are straights and ellipses.
std::optional<loop_class_data> plane_loop_class(const exact_boundary& b, const plane& pl) {
    plane_loop_sum sum{pl, {}, false, {}, {}, 0.0, {}};
    for (const loop_piece& p : b.pieces) {
        if (p.arc != nullptr) {
            sum.arc(*p.arc, p.t0, p.t1);
        } else {
            sum.line_to(pl.param(p.start));
            sum.line_to(pl.param(p.end));
        }
    }
    sum.line_to(sum.first);
    loop_class_data data;
    data.uv_box = sum.uv_box;
    data.area = 0.5 * sum.twice_area;  // its type follows from the area's sign about the face
    return data;
}

// Whether the circle is round and square to the round cylinder's axis, centred on it: along it
// the cylinder's angle runs with the circle's parameter and its height is constant.
constexpr double round_to = 1e-12;  // the circles and the cylinder are round and square to it
bool circle_about_axis(const ellipse& circle, const cone& cyl) {
    const unit_vector axis = cyl.direction();
    const vector off_axis = (circle.centre() - cyl.root_point()) * axis;
    return std::fabs(circle.radius_ratio() - 1.0) <= round_to && (circle.normal() * axis).len() <= round_to &&
           off_axis.len() <= round_to * cyl.base().major_radius();
}
bool round_cylinder(const cone& cyl) {
    return std::fabs(cyl.radius_ratio() - 1.0) <= round_to && cyl.base().major_radius() > 0.0 &&
           cyl.param_period_u() == 0.0 && cyl.param_period_v() > 0.0;
}

// The loop's class on a round cylinder whose edges are circles about its axis: along each,
// the angle v runs with the circle's parameter (the same way where the circle's normal is the
// axis, the other way where it is opposite) and the height u is constant up to the circle's
// tilt. The polyline's turns, box and (shoelace) area, without inverting 48 points a circle.
std::optional<loop_class_data> cylinder_ring_class(const exact_boundary& b, const cone& cyl) {
    const unit_vector axis = cyl.direction();
    if (!round_cylinder(cyl)) return std::nullopt;
    bool started = false;
    double u0 = 0.0, v = 0.0, turned = 0.0;
    par_box uv_box;
    for (const loop_piece& p : b.pieces) {
        if (p.arc == nullptr || !circle_about_axis(*p.arc, cyl)) return std::nullopt;
        const ellipse& circle = *p.arc;
        const double t0 = p.t0, t1 = p.t1;
        if (!started) {
            const par_pos at = cyl.param(p.start);
            u0 = at.u, v = at.v, started = true;
            uv_box = par_box(at, at);
        }
        // The angle about the axis, anticlockwise about it as the cylinder's v runs.
        const double step = (circle.normal() % axis > 0.0 ? 1.0 : -1.0) * (t1 - t0);
        // The height's turning points along the arc (where the circle is square to the axis,
        // anywhere), and its ends.
        const vector major = circle.major_axis(), minor = circle.minor_axis();
        const double phi = std::atan2(minor % axis, major % axis);
        const double low = std::min(t0, t1), high = std::max(t0, t1);
        constexpr double half_turn = std::numbers::pi;
        auto height_at = [&](double t) { return cyl.param(circle.eval_position(t)).u; };
        for (double t = phi + half_turn * std::ceil((low - phi) / half_turn); t <= high; t += half_turn) {
            const double u = height_at(t);
            uv_box = uv_box | par_box(par_pos(u, v), par_pos(u, v));
        }
        v += step, turned += step;
        const double u_end = cyl.param(p.end).u;
        uv_box = uv_box | par_box(par_pos(u_end, v), par_pos(u_end, v));
    }
    loop_class_data data;
    data.winding_v = static_cast<int>(std::lround(turned / cyl.param_period_v()));
    if (data.winding_v == 0) return std::nullopt;
    data.uv_box = uv_box;
    data.area = 0.5 * u0 * turned;
    data.loop_type = data.u_class = data.v_class = 3;
    return data;
}

// How near a loop a point is left to the general test (point_in_loop): there the closed forms'
// rounding, and the general test's band of the boundary, decide.
double near_loop() { return 100.0 * resabs; }

// Coordinates in a plane, anticlockwise about its normal n.
struct plane_frame {
    position root;
    vector e1, e2;
    plane_frame(const position& r, const unit_vector& n) : root(r) {
        const vector across = std::fabs(n.x()) < 0.6 ? vector(1, 0, 0) : vector(0, 1, 0);
        const vector w = n * across;
        e1 = w / w.len();
        e2 = vector(n) * e1;
    }
    par_pos at(const position& p) const { return par_pos((p - root) % e1, (p - root) % e2); }
    par_vec along(const vector& d) const { return par_vec(d % e1, d % e2); }
};

double cross(const par_vec& a, const par_vec& b) { return a.du * b.dv - a.dv * b.du; }
double dot(const par_vec& a, const par_vec& b) { return a.du * b.du + a.dv * b.dv; }
// The angle the segment from a to b turns through about x, anticlockwise positive.
double turn_about(const par_pos& x, const par_pos& a, const par_pos& b) {
    const par_vec xa = a - x, xb = b - x;
    return std::atan2(cross(xa, xb), dot(xa, xb));
}
double distance_to_segment(const par_pos& x, const par_pos& a, const par_pos& b) {
    const par_vec ab = b - a, ax = x - a;
    const double length_sq = dot(ab, ab);
    const double f = length_sq > 0.0 ? std::clamp(dot(ax, ab) / length_sq, 0.0, 1.0) : 0.0;
    const par_vec off = ax - f * ab;
    return std::sqrt(dot(off, off));
}

// The side of a loop of straights and ellipse arcs on a plane on which the point lies, from
// the loop's winding number about the point's foot: each straight turns through the angle it
// subtends, each arc through its chord's angle and a whole turn more where the foot lies
// between the arc and its chord (inside the ellipse, on the arc's side of the chord). Nothing
// for a point within near_loop of the loop's ellipses or straights, or a winding the loop's
// class does not allow.
std::optional<point_containment> plane_loop_side(const position& p, const exact_boundary& b, const plane& pl,
                                                 int loop_type) {
    if (loop_type != 1 && loop_type != 2) return std::nullopt;
    const unit_vector n = b.loop->face()->sense() == REVERSED ? -pl.normal() : pl.normal();
    const plane_frame frame(pl.root_point(), n);
    const par_pos x = frame.at(p);
    constexpr double full_turn = 2.0 * std::numbers::pi;
    auto in_plane = [&](const position& q) { return std::fabs((q - pl.root_point()) % n) <= resabs; };
    double turn = 0.0;
    bool started = false;
    par_pos first, last;
    // Gaps between the pieces are closed by chords, so the path is closed and its turn whole.
    auto move_to = [&](const par_pos& to) {
        if (!started) first = last = to, started = true;
        turn += turn_about(x, last, to);
        last = to;
    };
    for (const loop_piece& piece : b.pieces) {
        if (piece.arc == nullptr) {
            if (!in_plane(piece.start) || !in_plane(piece.end)) return std::nullopt;
            const par_pos a = frame.at(piece.start), e = frame.at(piece.end);
            if (distance_to_segment(x, a, e) <= near_loop()) return std::nullopt;
            move_to(a);
            move_to(e);
            continue;
        }
        const ellipse& arc = *piece.arc;
        if ((arc.normal() * n).len() > 1e-9 || !in_plane(arc.centre())) return std::nullopt;
        const par_pos c = frame.at(arc.centre());
        const par_vec ma = frame.along(arc.major_axis()), mb = frame.along(arc.minor_axis());
        const double det = cross(ma, mb);
        const double span = piece.t1 - piece.t0;
        if (!(std::fabs(det) > 0.0) || std::fabs(span) > full_turn * (1.0 + 1e-12)) return std::nullopt;
        // The foot in the ellipse's axes: scaled by q it lies on the ellipse, and the ellipses
        // scaled by 1 +- d / (minor radius) lie d or more from it.
        const par_vec xc = x - c;
        const double alpha = cross(xc, mb) / det, beta = cross(ma, xc) / det;
        const double q = std::hypot(alpha, beta);
        const double minor = std::min(std::sqrt(dot(ma, ma)), std::sqrt(dot(mb, mb)));
        if (std::fabs(q - 1.0) * minor <= near_loop()) return std::nullopt;
        const bool inside = q < 1.0;
        // The arc runs anticlockwise where its parameter rises on an ellipse turning so.
        const double whole = (span > 0.0) == (det > 0.0) ? full_turn : -full_turn;
        auto at = [&](double t) { return c + std::cos(t) * ma + std::sin(t) * mb; };
        const par_pos a = at(piece.t0), e = at(piece.t1);
        move_to(a);
        if (std::fabs(span) >= full_turn * (1.0 - 1e-12)) {
            if (inside) turn += whole;  // the whole ellipse
        } else {
            const par_pos m = at(0.5 * (piece.t0 + piece.t1));
            // One value gives the chord's angle and the foot's side of it, so the two agree.
            const double side = cross(e - a, x - a), arc_side = cross(e - a, m - a);
            turn += std::atan2(side, dot(a - x, e - x));
            if (inside && side != 0.0 && (side > 0.0) == (arc_side > 0.0)) turn += whole;
        }
        last = e;
    }
    if (!started) return std::nullopt;
    move_to(first);
    const double winding = std::round(turn / full_turn);
    if (std::fabs(turn - winding * full_turn) > 1e-6) return std::nullopt;
    // A periphery winds once anticlockwise about the face's outward normal round what it holds,
    // a hole once clockwise.
    if (winding == 0.0) return loop_type == 1 ? point_outside : point_inside;
    if (winding == (loop_type == 1 ? 1.0 : -1.0)) return loop_type == 1 ? point_inside : point_outside;
    return std::nullopt;
}

// The side of a ring of circles about a round cylinder's axis on which the point lies: the
// ring stands at one height, and the face lies above it or below it (on the left of its first
// circle seen from the face's outward normal). Nothing within near_loop of the ring's height.
std::optional<point_containment> cylinder_ring_side(const position& p, const exact_boundary& b, const cone& cyl,
                                                    int loop_type) {
    if (loop_type != 3 || !round_cylinder(cyl)) return std::nullopt;
    const unit_vector axis = cyl.direction();
    const position root = cyl.root_point();
    double height = 0.0;
    for (std::size_t i = 0; i < b.pieces.size(); ++i) {
        const loop_piece& piece = b.pieces[i];
        if (piece.arc == nullptr || !circle_about_axis(*piece.arc, cyl)) return std::nullopt;
        const double h = (piece.arc->centre() - root) % axis;
        if (i == 0) height = h;
        else if (std::fabs(h - height) > resabs) return std::nullopt;
    }
    const double along = (p - root) % axis;
    if (std::fabs(along - height) <= near_loop()) return std::nullopt;
    const loop_piece& first = b.pieces.front();
    const ellipse& circle = *first.arc;
    const double t = 0.5 * (first.t0 + first.t1);
    const vector tangent = (first.t1 > first.t0 ? 1.0 : -1.0) *
                           ((-std::sin(t)) * circle.major_axis() + std::cos(t) * circle.minor_axis());
    const position m = circle.eval_position(t);
    const unit_vector surface_normal = cyl.eval_normal(cyl.param(m));
    const vector outward = b.loop->face()->sense() == REVERSED ? -vector(surface_normal) : vector(surface_normal);
    const vector left = outward * tangent;
    const double lean = left % axis;
    if (!(std::fabs(lean) >= 0.5 * left.len())) return std::nullopt;
    return (along > height) == (lean > 0.0) ? point_inside : point_outside;
}

// A loop of arcs of one circle on a sphere, once round: the circle's plane (through `centre`,
// normal `normal`), which side of it the face lies on, and which sides the poles lie on.
struct sphere_circle {
    position centre;
    unit_vector normal;
    double face_side = 0.0;              // +1: the face lies on the normal's side of the plane
    double north = 0.0, south = 0.0;     // the poles' heights above the plane
    double turned = 0.0;                 // the arcs' parameter run, +-2 pi
};
std::optional<sphere_circle> sphere_circle_of(const exact_boundary& b, const sphere& sph) {
    const double r = std::fabs(sph.radius());
    if (!(r > 0.0)) return std::nullopt;
    sphere_circle out;
    for (std::size_t i = 0; i < b.pieces.size(); ++i) {
        const loop_piece& piece = b.pieces[i];
        if (piece.arc == nullptr) return std::nullopt;
        const ellipse& arc = *piece.arc;
        if (std::fabs(arc.radius_ratio() - 1.0) > round_to) return std::nullopt;
        if (i == 0) {
            out.centre = arc.centre(), out.normal = arc.normal();
            // The circle lies on the sphere: its centre on the sphere's axis through it, and its
            // radius what the sphere leaves at that height.
            const vector off = out.centre - sph.centre();
            const double height = off % out.normal;
            if ((off - height * vector(out.normal)).len() > resabs ||
                std::fabs(height * height + arc.major_radius() * arc.major_radius() - r * r) > resabs * r)
                return std::nullopt;
        } else if ((arc.centre() - out.centre).len() > resabs || (arc.normal() * out.normal).len() > 1e-12 ||
                   std::fabs(arc.major_radius() - b.pieces[0].arc->major_radius()) > resabs) {
            return std::nullopt;
        }
        // The run about the first circle's normal.
        out.turned += (arc.normal() % out.normal > 0.0 ? 1.0 : -1.0) * (piece.t1 - piece.t0);
    }
    constexpr double full_turn = 2.0 * std::numbers::pi;
    if (std::fabs(std::fabs(out.turned) - full_turn) > 1e-9) return std::nullopt;
    // The face lies on the left of its loops seen from its outward normal.
    const loop_piece& first = b.pieces.front();
    const double t = 0.5 * (first.t0 + first.t1);
    const ellipse& circle = *first.arc;
    const vector tangent = (first.t1 > first.t0 ? 1.0 : -1.0) *
                           ((-std::sin(t)) * circle.major_axis() + std::cos(t) * circle.minor_axis());
    const unit_vector surface_normal = sph.eval_normal(sph.param(circle.eval_position(t)));
    const vector outward = b.loop->face()->sense() == REVERSED ? -vector(surface_normal) : vector(surface_normal);
    const vector left = outward * tangent;
    const double lean = left % out.normal;
    if (!(std::fabs(lean) >= 0.5 * left.len())) return std::nullopt;
    out.face_side = lean > 0.0 ? 1.0 : -1.0;
    out.north = (sph.centre() + r * vector(sph.pole_dir()) - out.centre) % out.normal;
    out.south = (sph.centre() - r * vector(sph.pole_dir()) - out.centre) % out.normal;
    return out;
}

// The class of a loop of arcs of one circle on a sphere, as the polyline's: a ring round the
// longitude where the circle parts the poles (its turn the way the loop runs round the pole),
// otherwise a periphery where the face lies on the side without the poles and a hole where it
// holds them. The latitude's range in closed form; the longitude's from the circle's ends round
// the pole for a ring, and for a cap from the points where the circle, seen along the pole,
// turns back (its points' longitudes as the polyline's follow from its first point). The area's
// sign tells the class; its size is the cap's solid angle, which the parameter area exceeds.
// None for a circle passing within 1e-6 of the sphere's size of a pole, or a cap smaller than
// 1e-4 of it, which the polyline follows.
std::optional<loop_class_data> sphere_circle_class(const exact_boundary& b, const sphere& sph) {
    const std::optional<sphere_circle> circle = sphere_circle_of(b, sph);
    if (!circle) return std::nullopt;
    const double r = std::fabs(sph.radius());
    if (std::fabs(circle->north) <= 1e-6 * r || std::fabs(circle->south) <= 1e-6 * r) return std::nullopt;
    const ellipse& arc = *b.pieces.front().arc;
    const double rho = arc.major_radius();
    if (rho <= 1e-4 * r) return std::nullopt;
    const unit_vector z = sph.pole_dir();
    const double nz = circle->normal % z;
    // The latitude's range: the height of the circle's points along the pole.
    const double mid = (circle->centre - sph.centre()) % z;
    const double reach = rho * std::sqrt(std::max(0.0, 1.0 - nz * nz));
    const double lat_low = std::asin(std::clamp((mid - reach) / r, -1.0, 1.0));
    const double lat_high = std::asin(std::clamp((mid + reach) / r, -1.0, 1.0));
    const par_pos start = sph.param(b.pieces.front().start);
    loop_class_data data;
    constexpr double full_turn = 2.0 * std::numbers::pi;
    const double slack = 1e-12 * (1.0 + full_turn);
    if ((circle->north > 0.0) != (circle->south > 0.0)) {
        // Round the pole: anticlockwise about it where the loop runs anticlockwise about a
        // normal that leans to the pole, the longitude the same way unless it runs clockwise.
        const double about_pole = (circle->turned > 0.0) == (nz > 0.0) ? 1.0 : -1.0;
        const double way = sph.reverse_v() ? -about_pole : about_pole;
        data.winding_v = way > 0.0 ? 1 : -1;
        const double v_end = start.v + way * full_turn;
        data.uv_box = par_box(par_pos(lat_low - slack, std::min(start.v, v_end) - slack),
                              par_pos(lat_high + slack, std::max(start.v, v_end) + slack));
        data.loop_type = data.u_class = data.v_class = 3;
        data.area = 0.5 * (lat_low + lat_high) * way * full_turn;
        return data;
    }
    // A cap: the longitude turns back where the circle's projection on the equator, E(t) =
    // c + a cos t + b sin t, runs along its radius: E x E' = A cos t + B sin t + C = 0.
    const vector ex = sph.uv_oridir(), ey = vector(z) * sph.uv_oridir();
    auto flat = [&](const vector& w) { return par_vec(w % ex, w % ey); };
    const par_vec c = flat(arc.centre() - sph.centre()), a = flat(arc.major_axis()), bb = flat(arc.minor_axis());
    const double ca = cross(c, a), cb = cross(c, bb), ab = cross(a, bb);
    const double A = cb, B = -ca, C = ab;
    const double size = std::hypot(A, B);
    if (!(size > std::fabs(C))) return std::nullopt;
    const double phi = std::atan2(B, A), spread = std::acos(std::clamp(-C / size, -1.0, 1.0));
    double v_low = start.v, v_high = start.v;
    for (const double t : {phi + spread, phi - spread}) {
        const double v = sph.param(arc.eval_position(t), &start).v;
        v_low = std::min(v_low, v), v_high = std::max(v_high, v);
    }
    data.uv_box = par_box(par_pos(lat_low - slack, v_low - slack), par_pos(lat_high + slack, v_high + slack));
    // The side of the plane without the poles bounds the cap in the parameters.
    const double cap_side = circle->north > 0.0 ? -1.0 : 1.0;
    const double height = (circle->centre - sph.centre()) % vector(circle->normal);  // the plane's from the centre
    const double solid_angle = full_turn * (1.0 - cap_side * height / r);
    data.loop_type = data.u_class = data.v_class = circle->face_side == cap_side ? 1 : 2;
    data.area = data.loop_type == 1 ? solid_angle : -solid_angle;
    return data;
}

// The side of a loop of arcs of one circle on a sphere on which the point lies: the circle's
// plane parts the sphere, the face lying on one side of it. The point is taken onto the sphere
// along its radius; nothing within near_loop of the plane.
std::optional<point_containment> sphere_circle_side(const position& p, const exact_boundary& b, const sphere& sph) {
    const std::optional<sphere_circle> circle = sphere_circle_of(b, sph);
    if (!circle) return std::nullopt;
    const vector out = p - sph.centre();
    if (!(out.len() > resabs)) return std::nullopt;
    const position foot = sph.centre() + (std::fabs(sph.radius()) / out.len()) * out;
    const double above = (foot - circle->centre) % circle->normal;
    if (std::fabs(above) <= near_loop()) return std::nullopt;
    return (above > 0.0) == (circle->face_side > 0.0) ? point_inside : point_outside;
}

// The class of a loop of arcs of one circle about a ring torus's axis, square to it and on the
// torus (a circle along which the angle round the tube is constant): a ring round the angle
// about the axis, its turn the way that angle runs, its box the tube angle's single value and
// the whole turn from its first point, as the polyline's. The loop test reads of it only that it
// is a ring on a surface closed both ways.
std::optional<loop_class_data> torus_ring_class(const exact_boundary& b, const torus& tor) {
    if (tor.shape() != torus_ring) return std::nullopt;
    const unit_vector axis = tor.normal();
    double turned = 0.0;
    for (const loop_piece& piece : b.pieces) {
        if (piece.arc == nullptr) return std::nullopt;
        const ellipse& arc = *piece.arc;
        const ellipse& first = *b.pieces.front().arc;
        const vector off_axis = (arc.centre() - tor.centre()) * axis;
        if (std::fabs(arc.radius_ratio() - 1.0) > round_to || (arc.normal() * axis).len() > round_to ||
            off_axis.len() > round_to * std::fabs(tor.major_radius()) || (arc.centre() - first.centre()).len() > resabs ||
            std::fabs(arc.major_radius() - first.major_radius()) > resabs)
            return std::nullopt;
        turned += (arc.normal() % axis > 0.0 ? 1.0 : -1.0) * (piece.t1 - piece.t0);
    }
    constexpr double full_turn = 2.0 * std::numbers::pi;
    if (std::fabs(std::fabs(turned) - full_turn) > 1e-9) return std::nullopt;
    // On the torus: its height and radius lie on the tube's circle.
    const ellipse& circle = *b.pieces.front().arc;
    const double height = (circle.centre() - tor.centre()) % axis;
    const double across = circle.major_radius() - tor.major_radius();
    const double tube = std::fabs(tor.minor_radius());
    if (std::fabs(std::hypot(height, across) - tube) > resabs || across * across + height * height <= 0.0) return std::nullopt;
    // Which way the angle about the axis runs along the loop: its value a third of the way on.
    const loop_piece& first = b.pieces.front();
    const par_pos start = tor.param(first.start);
    const double ahead = first.t0 + (first.t1 > first.t0 ? 1.0 : -1.0) * std::min(std::fabs(first.t1 - first.t0), full_turn / 3.0) * 0.5;
    const double step = tor.param(circle.eval_position(ahead), &start).v - start.v;
    if (!(std::fabs(step) > 1e-9)) return std::nullopt;
    const double way = step > 0.0 ? 1.0 : -1.0;
    loop_class_data data;
    data.winding_v = way > 0.0 ? 1 : -1;
    const double slack = 1e-12 * (1.0 + full_turn);
    const double v_end = start.v + way * full_turn;
    data.uv_box = par_box(par_pos(start.u - slack, std::min(start.v, v_end) - slack),
                          par_pos(start.u + slack, std::max(start.v, v_end) + slack));
    data.area = 0.5 * start.u * way * full_turn;
    data.loop_type = data.u_class = data.v_class = 3;
    return data;
}

}  // namespace

namespace containment_detail {

std::optional<loop_class_data> fitted_loop_class(LOOP* loop) {
    const surface* surf = loop != nullptr ? face_surface(loop->face()) : nullptr;
    if (surf == nullptr || loop->start() == nullptr || surf->type() != cone_type) return std::nullopt;
    const cone& cyl = static_cast<const cone&>(*surf);
    if (!cyl.cylinder() || !round_cylinder(cyl)) return std::nullopt;
    uv_loop out;
    bool have_guess = false, fitted = false, edges = true;
    par_pos guess;
    double reach = resabs;  // how far the points followed may lie from the edges' own
    walk_loop(loop->start(), broken_ring_error(), [&](COEDGE* c) {
        EDGE* e = c->edge();
        if (e == nullptr || e->geometry() == nullptr || !e->geometry()->has_equation()) return edges = false;
        const curve& cur = e->geometry()->equation();
        const intcurve* fit = cur.type() == intcurve_type ? &static_cast<const intcurve&>(cur) : nullptr;
        if (fit != nullptr) {
            fitted = true;
            reach = std::max(reach, fit->fitol() + resabs);
        }
        const int n = coedge_samples(e, *surf);
        const double s0 = coedge_start_param(c), s1 = coedge_end_param(c);
        for (int i = 0; i < n; ++i) {
            const double s = s0 + (s1 - s0) * i / n;
            position p;
            if (fit != nullptr) {
                const double t = e->sense() == REVERSED ? -s : s;
                const double at = fit->reversed() ? -t : t;
                // Only where the spline is the fit: a range run on past it (a closed curve's edge a
                // period on) is followed by the exact points.
                const interval spline_range = bs3_curve_range(fit->cur());
                const double slack = 1e-9 * (1.0 + spline_range.length());
                if (!(at >= spline_range.start_pt() - slack && at <= spline_range.end_pt() + slack)) return edges = false;
                bs3_curve_eval(at, fit->cur(), p);
            } else {
                p = edge_param_pos(e, s);
            }
            const par_pos uv = surf->param(p, have_guess ? &guess : nullptr);
            out.points.push_back(uv);
            guess = uv;
            have_guess = true;
        }
        return true;
    });
    if (!edges || !fitted || out.points.empty()) return std::nullopt;
    const par_pos last = surf->param(loop->start()->start_pos(), &guess);
    out.points.push_back(last);
    out.closing = last - out.points.front();
    loop_class_data data = classify_polyline(out, surf, loop->face());
    // The parameters move by reach over the surface's rates (constant on a round cylinder).
    vector rates[2];
    position at;
    cyl.eval(out.points.front(), at, rates);
    const double du = reach / rates[0].len(), dv = reach / rates[1].len();
    if (!(du < 1e300) || !(dv < 1e300)) return std::nullopt;
    // Points moved that far can change the area by the path's length times it: a class the
    // move could turn is left to the exact points.
    double length = 0.0;
    for (std::size_t i = 0; i + 1 < out.points.size(); ++i) {
        const par_vec step = out.points[i + 1] - out.points[i];
        length += std::fabs(step.du) + std::fabs(step.dv);
    }
    if (data.loop_type != 3 && std::fabs(data.area) <= 4.0 * length * std::max(du, dv)) return std::nullopt;
    data.uv_box = par_box(par_pos(data.uv_box.u_range().start_pt() - du, data.uv_box.v_range().start_pt() - dv),
                          par_pos(data.uv_box.u_range().end_pt() + du, data.uv_box.v_range().end_pt() + dv));
    return data;
}

std::optional<point_containment> cylinder_ring_side_by_height(const position& p, LOOP* loop, const loop_class_data& data) {
    const surface* surf = loop != nullptr ? face_surface(loop->face()) : nullptr;
    if (surf == nullptr || surf->type() != cone_type || data.loop_type != 3 || data.winding_u != 0 ||
        std::abs(data.winding_v) != 1)
        return std::nullopt;
    const cone& cyl = static_cast<const cone&>(*surf);
    if (!cyl.cylinder() || !round_cylinder(cyl)) return std::nullopt;
    const unit_vector axis = cyl.direction();
    const position root = cyl.root_point();
    // The heights the loop's box reaches (it holds its edges' boxes, which hold the edges).
    const box& reach = loop_box_of(loop);
    if (reach.empty() || !reach.finite()) return std::nullopt;
    double low = std::numeric_limits<double>::infinity(), high = -low;
    for (int k = 0; k < 8; ++k) {
        const position corner((k & 1 ? reach.high() : reach.low()).x(), (k & 2 ? reach.high() : reach.low()).y(),
                              (k & 4 ? reach.high() : reach.low()).z());
        const double h = (corner - root) % axis;
        low = std::min(low, h), high = std::max(high, h);
    }
    const double along = (p - root) % axis;
    if (along > low - near_loop() && along < high + near_loop()) return std::nullopt;
    // Running up the angle v, the face lies on the left: towards falling u where du x dv is the
    // face's outward normal, the other way where it is not.
    vector rates[2];
    position at;
    cyl.eval(par_pos(0.0, 0.0), at, rates);
    const double u_up = rates[0] % axis;
    if (!(std::fabs(u_up) > 0.0)) return std::nullopt;
    const bool face_towards_falling_u = (data.winding_v > 0) == right_handed(*surf, loop->face());
    const bool face_above = face_towards_falling_u == (u_up < 0.0);
    return (along > high) == face_above ? point_inside : point_outside;
}

std::optional<loop_class_data> exact_loop_class(const exact_boundary& b) {
    if (b.surf->type() == torus_type) return torus_ring_class(b, static_cast<const torus&>(*b.surf));
    // A sphere's class is found as the face sees it.
    if (b.surf->type() == sphere_type) return sphere_circle_class(b, static_cast<const sphere&>(*b.surf));
    std::optional<loop_class_data> data;
    if (b.surf->type() == plane_type) data = plane_loop_class(b, static_cast<const plane&>(*b.surf));
    else data = cylinder_ring_class(b, static_cast<const cone&>(*b.surf));
    // The sign of the area about the face's outward normal, as classify_loop_box takes it.
    if (data && !right_handed(*b.surf, b.loop->face())) data->area = -data->area;
    if (data && data->loop_type != 3) data->loop_type = data->u_class = data->v_class = data->area >= 0.0 ? 1 : 2;
    return data;
}

std::optional<loop_class_data> exact_loop_class(LOOP* loop) {
    const std::optional<exact_boundary> b = exact_boundary_of(loop);
    return b ? exact_loop_class(*b) : std::nullopt;
}

std::optional<point_containment> exact_loop_side(const position& p, const exact_boundary& b, const loop_class_data& data) {
    if (b.surf->type() == plane_type) return plane_loop_side(p, b, static_cast<const plane&>(*b.surf), data.loop_type);
    if (b.surf->type() == sphere_type) return sphere_circle_side(p, b, static_cast<const sphere&>(*b.surf));
    if (b.surf->type() == torus_type) return std::nullopt;
    return cylinder_ring_side(p, b, static_cast<const cone&>(*b.surf), data.loop_type);
}

}  // namespace containment_detail

namespace containment_detail {

bool bounding_loop(LOOP* loop) {
    COEDGE* first = loop->start();
    COEDGE* c = first;
    for (int guard = 0; c != nullptr && guard < 1000000; ++guard) {
        const EDGE* e = c->edge();
        if (e != nullptr && e->geometry() != nullptr && e->geometry()->has_equation()) return true;
        c = c->next();
        if (c == first) break;
    }
    return false;
}

}  // namespace containment_detail

namespace {

using containment_detail::bounding_loop;

// The side of the loops on which the foot x (parameters uv) lies, with `no_periphery` telling
// what a point that no ray reaches belongs to: inside when the loops hold no periphery.
template <class NoPeriphery>
point_containment side_of(FACE* face, const surface& surf, const std::vector<LOOP*>& loops, const position& x,
                          const par_pos& uv, NoPeriphery no_periphery) {
    bool met_nothing = true;
    if (containment_detail::sections_available(surf)) {
        const point_containment side = containment_detail::side_by_sections(face, surf, loops, x, uv, met_nothing);
        if (side != point_unknown) return side;
        if (met_nothing) return no_periphery() ? point_inside : point_outside;
    }
    // Surfaces without lines, and the rare point that every line grazes: the parameter-plane rays.
    std::vector<uv_loop> polylines;
    for (LOOP* l : loops) polylines.push_back(loop_polyline(l, surf, &uv));
    bool rays_met_nothing = false;
    const point_containment side = side_of_loops(polylines, uv, surf, right_handed(surf, face), &rays_met_nothing);
    if (side != point_unknown || !rays_met_nothing) return side;
    return no_periphery() ? point_inside : point_outside;
}

// Whether every edge with a curve in the loops has another coedge in them: the loops are
// the two sides of cuts and bound nothing.
bool only_seams(const std::vector<LOOP*>& loops) {
    for (LOOP* loop : loops) {
        COEDGE* first = loop->start();
        COEDGE* c = first;
        for (int guard = 0; c != nullptr && guard < 1000000; ++guard) {
            const EDGE* e = c->edge();
            if (e != nullptr && e->geometry() != nullptr && e->geometry()->has_equation()) {
                bool twice = false;
                COEDGE* partner = c->partner();
                for (int g = 0; partner != nullptr && partner != c && g < 64 && !twice; ++g) {
                    twice = std::find(loops.begin(), loops.end(), partner->loop()) != loops.end();
                    partner = partner->partner();
                }
                if (!twice) return false;
            }
            c = c->next();
            if (c == first) break;
        }
    }
    return true;
}

// How many valid_plane_faces_scope live on this thread.
thread_local int valid_plane_faces = 0;

// Whether the box lies in the plane (within the boxes' margin and resabs of it): the edges it
// holds lie in the face's plane, as a finished face's do.
bool box_in_plane(const box& b, const plane& pl) {
    const vector extent = b.high() - b.low();
    const unit_vector n = pl.normal();
    const double across = std::fabs(n.x()) * extent.x() + std::fabs(n.y()) * extent.y() + std::fabs(n.z()) * extent.z();
    const double offset = std::fabs((b.mid() - pl.root_point()) % n);
    return across <= 4.0 * resabs && offset <= 2.0 * resabs;
}

// Of a plane face's loops, those whose boxes hold the point x (`in_box`, found with the
// boundary test). A plane face is bounded by closed curves in its plane that do not cross;
// the point lies in the face exactly when it lies on the face's side of every loop that
// encloses it, and a loop whose box misses the point does not enclose it. So the side found
// from these loops alone is the side found from all of them, with what no line meets (no loop
// encloses the point) decided by whether the face has a periphery at all. An edge the face uses
// twice, with one side in a kept loop and the other in a loop left out (a slit between two
// loops), bounds the kept loop: the point lies outside the loop left out, so that loop's side
// of the slit does not hold it, and the kept loop alone gives its side. None (test every loop)
// when every loop is kept.
std::optional<std::vector<LOOP*>> enclosing_plane_loops(const box& face_box, const plane& pl, const std::vector<LOOP*>& bounding,
                                                        const std::vector<LOOP*>& in_box) {
    if (valid_plane_faces == 0 || in_box.size() == bounding.size()) return std::nullopt;
    // A plane face's box is its edges' boxes: in the plane, every loop lies in it.
    if (!box_in_plane(face_box, pl)) return std::nullopt;
    std::vector<LOOP*> enclosing;
    for (LOOP* l : bounding)
        if (std::find(in_box.begin(), in_box.end(), l) != in_box.end()) enclosing.push_back(l);
    if (enclosing.size() == bounding.size()) return std::nullopt;
    return enclosing;
}

// What point_in_face reads of a plane face's loops at every point, gathered once per face while
// a valid_plane_faces_scope lives (its faces do not change): the loops with coedges, their
// boxes, which of them bound something, the face's box and whether it lies in its plane. A face
// is known by its address, a face as it was (face_with_loops) by the entry's.
struct plane_face_loops {
    std::vector<LOOP*> loops;
    std::vector<box> boxes;
    std::vector<char> bounding;
    std::size_t bounding_count = 0;
    box bounds;
    bool in_plane = false;
    int no_periphery = -1;  // whether the bounding loops hold no periphery, found when first asked
};
thread_local std::unordered_map<const void*, plane_face_loops> plane_faces_known;

// The face's loops with coedges: all of them, or those of the face as it was.
std::vector<LOOP*> loops_with_coedges(FACE* face) {
    std::vector<LOOP*> loops;
    for (LOOP* l = face->loop(); l != nullptr; l = l->next())
        if (l->start() != nullptr) loops.push_back(l);
    return loops;
}
std::vector<LOOP*> loops_with_coedges(const face_with_loops& face) {
    std::vector<LOOP*> loops;
    for (LOOP* l : face.loops)
        if (l != nullptr && l->start() != nullptr) loops.push_back(l);
    return loops;
}

// `Face` is a FACE* or a face as it was.
template <class Face>
plane_face_loops& plane_face_loops_of(const void* key, const Face& face, const box& bounds, const plane& pl) {
    const auto it = plane_faces_known.find(key);
    if (it != plane_faces_known.end()) return it->second;
    plane_face_loops& f = plane_faces_known[key];
    for (LOOP* l : loops_with_coedges(face)) {
        f.loops.push_back(l);
        f.boxes.push_back(containment_detail::loop_box_of(l));
        f.bounding.push_back(bounding_loop(l) ? 1 : 0);
        f.bounding_count += f.bounding.back() != 0 ? 1 : 0;
    }
    f.bounds = bounds;
    f.in_plane = box_in_plane(bounds, pl);
    return f;
}

// point_in_face on a plane face of a valid_plane_faces_scope, from its loops gathered once: the
// same tests in the same order, each loop's box read from the gathered ones.
template <class NoPeriphery>
point_containment point_in_valid_plane_face(FACE* face, plane_face_loops& f, const plane& pl, const position& x,
                                            const par_pos& uv, NoPeriphery&& no_periphery_of) {
    if (f.loops.empty()) return point_inside;  // the face covers its whole surface
    if (!f.bounds.contains(x)) return point_outside;
    std::vector<LOOP*> enclosing;  // the bounding loops whose boxes hold x
    std::size_t in_box = 0;
    for (std::size_t i = 0; i < f.loops.size(); ++i) {
        if (!f.boxes[i].contains(x)) continue;
        if (on_loop_edges(f.loops[i], x)) return point_boundary;
        ++in_box;
        if (f.bounding[i] != 0) enclosing.push_back(f.loops[i]);
    }
    if (f.bounding_count == 0) return point_inside;  // point edges only: the whole surface
    std::vector<LOOP*> bounding;
    auto all_bounding = [&]() -> const std::vector<LOOP*>& {
        if (bounding.empty())
            for (std::size_t i = 0; i < f.loops.size(); ++i)
                if (f.bounding[i] != 0) bounding.push_back(f.loops[i]);
        return bounding;
    };
    auto no_periphery = [&] {
        if (f.no_periphery < 0) f.no_periphery = no_periphery_of(all_bounding()) ? 1 : 0;
        return f.no_periphery == 1;
    };
    // As enclosing_plane_loops: every loop tested when all hold the point or the face's loops
    // may leave its plane.
    if (in_box == f.bounding_count || !f.in_plane || enclosing.size() == f.bounding_count)
        return side_of(face, pl, all_bounding(), x, uv, no_periphery);
    if (enclosing.empty()) return no_periphery() ? point_inside : point_outside;
    return side_of(face, pl, enclosing, x, uv, no_periphery);
}

}  // namespace

point_containment point_in_loop(const position& point, LOOP* loop, const transf* t,
                                const loop_class_data* data, const par_pos* guess) {
    const surface* surf = loop ? face_surface(loop->face()) : nullptr;
    if (surf == nullptr || loop->start() == nullptr) return point_unknown;
    const position p = to_face_space(point, t);
    const par_pos uv = surf->param(p, guess);
    const position x = surf->eval_position(uv);
    if (on_loop_boundary(loop, x)) return point_boundary;
    if (!bounding_loop(loop)) return point_inside;
    auto hole = [&] { return (data ? *data : classify_loop_box(loop)).loop_type == 2; };
    return side_of(loop->face(), *surf, {loop}, x, uv, hole);
}

namespace {

// Whether the bounding loops hold no periphery: every one a hole, or every edge of them used
// twice by the face (cuts across the surface, like the tube circle that opens a torus into a
// band), so that the face covers what no line or ray from a point reaches.
bool no_periphery_in(const std::vector<LOOP*>& bounding) {
    if (only_seams(bounding)) return true;
    for (LOOP* l : bounding)
        if (classify_loop_box(l).loop_type != 2) return false;
    return true;
}

// point_in_face's test of the point, taken onto the face's surface, against the face bounded by
// the loops `Face` gives (a FACE*: all its loops; a face as it was: its loops as they were), in
// the face's box `bounds` (found only when needed; null: the face's own). `key` names the face
// to the plane faces' store.
template <class Face>
point_containment point_in_loops(FACE* face, const Face& loops_of, const void* key, const box* bounds,
                                 const position& p, const par_pos* guess) {
    const surface* surf = face_surface(face);
    if (surf == nullptr) return point_unknown;
    const par_pos uv = surf->param(p, guess);
    const position x = surf->eval_position(uv);
    auto face_box = [&]() -> box { return bounds != nullptr ? *bounds : get_face_box(face); };
    if (valid_plane_faces > 0 && surf->type() == plane_type) {
        const plane& pl = static_cast<const plane&>(*surf);
        return point_in_valid_plane_face(face, plane_face_loops_of(key, loops_of, face_box(), pl), pl, x, uv,
                                         no_periphery_in);
    }
    const std::vector<LOOP*> loops = loops_with_coedges(loops_of);
    if (loops.empty()) return point_inside;  // the face covers its whole surface
    // The face's box holds the face with the margin resabs.
    const box within = face_box();
    if (!within.contains(x)) return point_outside;
    std::vector<LOOP*> in_box;  // the loops whose boxes hold x
    for (LOOP* l : loops) {
        // The loop's box holds its edges' boxes: nothing of the loop is near a point outside it.
        if (!containment_detail::loop_box_of(l).contains(x)) continue;
        if (on_loop_edges(l, x)) return point_boundary;
        in_box.push_back(l);
    }
    std::vector<LOOP*> bounding;
    for (LOOP* l : loops)
        if (bounding_loop(l)) bounding.push_back(l);
    if (bounding.empty()) return point_inside;  // point edges only: the whole surface
    // What no line or ray reaches: inside when the loops hold no periphery.
    auto no_periphery = [&] { return no_periphery_in(bounding); };
    // On a valid plane face the side is found from the loops that may enclose the point alone
    // (see enclosing_plane_loops): a plate's face is crossed by the holes round the point only.
    if (surf->type() == plane_type) {
        const plane& pl = static_cast<const plane&>(*surf);
        if (const std::optional<std::vector<LOOP*>> enclosing = enclosing_plane_loops(within, pl, bounding, in_box)) {
            if (enclosing->empty()) return no_periphery() ? point_inside : point_outside;
            return side_of(face, *surf, *enclosing, x, uv, no_periphery);
        }
    }
    return side_of(face, *surf, bounding, x, uv, no_periphery);
}

// Whether the entry is a plane face's as it was.
bool plane_face_as_it_was(const face_with_loops& face) {
    const surface* surf = face_surface(face.face);
    return surf != nullptr && surf->type() == plane_type;
}

}  // namespace

point_containment point_in_face(const position& point, FACE* face, const transf* t,
                                const par_pos* guess) {
    if (face == nullptr) return point_unknown;
    return point_in_loops(face, face, face, nullptr, to_face_space(point, t), guess);
}

point_containment point_in_face(const position& point, const face_with_loops& face, const par_pos* guess) {
    if (!plane_face_as_it_was(face)) return point_unknown;
    return point_in_loops(face.face, face, &face, &face.bounds, point, guess);
}

point_containment point_on_face(const position& point, const face_with_loops& face) {
    if (!plane_face_as_it_was(face) || !face.bounds.contains(point)) return point_outside;
    const surface& surf = face.face->geometry()->equation();
    const par_pos uv = surf.param(point);
    if ((surf.eval_position(uv) - point).len() > resabs) return point_outside;
    return point_in_face(point, face, &uv);
}

point_containment point_in_face(const position& point, FACE* face, const transf& t,
                                const par_pos* guess) {
    return point_in_face(point, face, &t, guess);
}

point_containment point_on_face(const position& point, FACE* face, const box* bounds) {
    if (face == nullptr || face->geometry() == nullptr) return point_outside;
    if (!(bounds != nullptr ? *bounds : get_face_box(face)).contains(point)) return point_outside;
    const surface& surf = face->geometry()->equation();
    const par_pos uv = surf.param(point);
    if ((surf.eval_position(uv) - point).len() > resabs) return point_outside;
    return point_in_face(point, face, nullptr, &uv);
}

namespace {

point_containment in_face(const position& p, FACE* face, const par_pos* guess) { return point_in_face(p, face, nullptr, guess); }
point_containment in_face(const position& p, const face_with_loops& face, const par_pos* guess) {
    return point_in_face(p, face, guess);
}

// find_interior_point on the face bounded by the loops `Face` gives.
template <class Face>
bool interior_point_of(FACE* face, const Face& loops_of, position& point, par_pos& uv, int finest_level,
                       const par_box* loops_box) {
    const surface* surf = face_surface(face);
    if (surf == nullptr) return false;
    par_box range;
    if (loops_box != nullptr) range = *loops_box;
    else
        for (LOOP* l : loops_with_coedges(loops_of)) range = range | classify_loop_box(l).uv_box;
    if (range.empty()) {
        range = surf->param_range();
        if (!range.u_range().finite() || !range.v_range().finite()) range = par_box(par_pos(-1, -1), par_pos(1, 1));
    }
    // Candidates on successively finer grids, the middle of the box first.
    for (int level = 1; level <= std::min(finest_level, 6); ++level) {
        const int n = 1 << level;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const double fu = (i + 0.5) / n, fv = (j + 0.5) / n;
                const par_pos candidate(range.u_range().start_pt() + fu * range.u_range().length(),
                                        range.v_range().start_pt() + fv * range.v_range().length());
                const position p = surf->eval_position(candidate);
                if (in_face(p, loops_of, &candidate) == point_inside) {
                    point = p;
                    uv = candidate;
                    return true;
                }
            }
    }
    return false;
}

}  // namespace

bool find_interior_point(FACE* face, position& point, par_pos& uv, int finest_level, const par_box* loops_box) {
    return interior_point_of(face, face, point, uv, finest_level, loops_box);
}

bool find_interior_point(const face_with_loops& face, position& point, par_pos& uv, int finest_level,
                         const par_box* loops_box) {
    if (!plane_face_as_it_was(face)) return false;
    return interior_point_of(face.face, face, point, uv, finest_level, loops_box);
}

valid_plane_faces_scope::valid_plane_faces_scope() { ++valid_plane_faces; }
valid_plane_faces_scope::~valid_plane_faces_scope() {
    if (--valid_plane_faces == 0) plane_faces_known.clear();
}
