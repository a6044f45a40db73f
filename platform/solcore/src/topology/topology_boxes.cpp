// Bounding boxes of topology, cached on the entities, and api_get_entity_box.
#include "solcore/topology_boxes.hxx"

#include "solcore/api_frame.hxx"
#include "solcore/checks.hxx"
#include "solcore/cone.hxx"
#include "solcore/curve.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology_queries.hxx"
#include "solcore/wcs.hxx"
#include "topology_internal.hxx"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace {

// A transform that moves every point by the same scaling and shift keeps a box a box, so the
// cached untransformed box can be moved; any other transform needs the geometry again.
bool box_follows(const transf* t) {
    return t == nullptr || !(t->rotate() || t->reflect() || t->shear());
}

box moved(const box& b, const transf* t) { return t == nullptr ? b : b * *t; }

box point_box(const position& p, const transf* t) {
    return box(t == nullptr ? p : p * *t).enlarged(resabs);
}

// The curve parameter range of an edge: its range taken back through the edge's sense.
interval curve_range(const EDGE* edge) {
    interval r = edge->param_range();
    return edge->sense() == REVERSED ? -r : r;
}

box edge_box_now(EDGE* edge, const transf* t) {
    box b = point_box(edge->start_pos(), t) | point_box(edge->end_pos(), t);
    if (edge->geometry() != nullptr && edge->geometry()->has_equation())
        b |= edge->geometry()->equation().bound(curve_range(edge), t).enlarged(resabs);
    return b;
}

box loop_box_now(LOOP* loop, const transf* t) {
    box b;
    for (COEDGE* c : solcore_topology::next_ring(loop->start()))
        if (c->edge() != nullptr) b |= get_edge_box(c->edge(), t);
    return b;
}

// Points per curved edge at which the boundary is inverted onto the surface to find the
// face's parameter rectangle (straight edges take their ends and middle).
constexpr int boundary_samples_per_curved_edge = 16;

// The face's parameter rectangle, found from its boundary inverted onto the surface: each loop
// is followed with every inversion guessed from the previous point, so that the parameters run
// on across seams. A periodic direction is taken whole when a loop winds round it, else the
// span the boundary covers, grown by twice the largest distance of a sample from the chord of
// its two neighbours (so by nothing along boundaries that run on parameter lines). The loops' net winding says which singular or
// unbounded end the face runs to: the face lies left of its loops seen from its outward
// normal, so a loop running +v with du x dv along that normal has the face on its low-u side.
struct parameter_rectangle {
    interval u, v;
    bool whole = false;  // no boundary to invert: the surface's whole range
};

// Whether every edge of the loop that has a curve is used by another coedge of the face: the
// loop runs both ways along seams (the one loop of a closed spline face, whose seam lies on a
// side of the parameter rectangle) and bounds no part of the parameter plane. On a surface
// closed without being periodic both uses invert to the same side, so sampling them would
// shrink the rectangle to a strip along the seam.
// The partner ring is walked by its links, without gathering it: the walk stops where it comes
// back to the coedge, at a null link, or after more partners than any edge has (a damaged ring
// that never comes back, whose coedges are then met again, which changes nothing here).
constexpr int longest_partner_walk = 1024;

bool seams_only(LOOP* loop, FACE* face) {
    bool any_curve = false;
    for (COEDGE* c : solcore_topology::next_ring(loop->start())) {
        const EDGE* e = c->edge();
        if (e == nullptr || e->geometry() == nullptr || !e->geometry()->has_equation()) continue;
        any_curve = true;
        bool used_twice = false;
        int steps = 0;
        for (COEDGE* other = c->partner(); other != nullptr && other != c && !used_twice && steps < longest_partner_walk;
             other = other->partner(), ++steps)
            if (other->loop() != nullptr && other->loop()->face() == face) used_twice = true;
        if (!used_twice) return false;
    }
    return any_curve;
}

// The net turns round a cylinder's axis of the face's loops that bound it (not seams alone),
// found from the same boundary samples face_rectangle inverts onto the surface: each step
// between two samples turns by the angle their chord subtends at the axis, which is the step
// of v that the inversion, guessed from the sample before, takes (v is the angle round the
// axis, or on an elliptical cylinder the angle of the stretched section, which turns as often).
// Each loop's turns are rounded as face_rectangle rounds them. None when no loop gives samples
// (the face is then the whole surface's).
// A coedge of a loop with a curve, as the face's boundary is sampled: its curve, the curve's
// range over the edge, whether the coedge runs against the curve, and the intervals it is
// sampled at (two on a straight, boundary_samples_per_curved_edge on other curves).
struct boundary_piece {
    const curve* cur;
    interval range;
    bool backwards;
    int intervals;
    // The curve parameter of sample i of 0..intervals, in the coedge's direction.
    double at(int i) const {
        const double f = static_cast<double>(i) / intervals;
        return backwards ? range.interpolate(1.0 - f) : range.interpolate(f);
    }
};
std::vector<boundary_piece> boundary_pieces(LOOP* loop) {
    std::vector<boundary_piece> pieces;
    for (COEDGE* c : solcore_topology::next_ring(loop->start())) {
        EDGE* e = c->edge();
        if (e == nullptr || e->geometry() == nullptr || !e->geometry()->has_equation()) continue;
        const curve& cur = e->geometry()->equation();
        pieces.push_back({&cur, curve_range(e), (c->sense() == REVERSED) != (e->sense() == REVERSED),
                          cur.type() == straight_type ? 2 : boundary_samples_per_curved_edge});
    }
    return pieces;
}

// The angle a circle square to the axis through `root` and centred on it turns round the axis
// over the range (from its start to its end, anticlockwise about the axis positive); none for
// other curves.
std::optional<double> circle_sweep_about(const curve& cur, const interval& range, const position& root,
                                         const unit_vector& axis) {
    if (cur.type() != ellipse_type) return std::nullopt;
    const ellipse& circle = static_cast<const ellipse&>(cur);
    if (!circle.is_circle() || !range.finite()) return std::nullopt;
    const double along = circle.normal() % axis;
    const vector offset = circle.centre() - root;
    if (1.0 - std::fabs(along) > 1e-12 || (offset - (offset % axis) * axis).len() > 1e-12 * circle.major_radius())
        return std::nullopt;
    return along > 0.0 ? range.length() : -range.length();
}

std::optional<double> cylinder_turns(FACE* face, const cone& cyl) {
    const unit_vector& axis = cyl.direction();
    const position& root = cyl.root_point();
    const double period = 2.0 * std::numbers::pi;
    double turns = 0;
    bool any = false;
    for (LOOP* loop : solcore_topology::loops_of(face)) {
        if (seams_only(loop, face)) continue;
        int samples = 0;
        double angle = 0;
        vector last;
        for (const boundary_piece& piece : boundary_pieces(loop)) {
            const curve& cur = *piece.cur;
            const interval& r = piece.range;
            const bool backwards = piece.backwards;
            auto step_to = [&](double t) {
                const vector d = cur.eval_position(t) - root;
                const vector radial = d - (d % axis) * axis;
                // A sample on the axis keeps the angle of the one before, as the inversion does.
                if (samples > 0 && radial.len_sq() > 0.0 && last.len_sq() > 0.0)
                    angle += std::atan2((last * radial) % axis, last % radial);
                if (radial.len_sq() > 0.0) last = radial;
                ++samples;
            };
            // A circle about the axis (square to it, centred on it) turns round it by its range,
            // the way its normal points along the axis: its ends alone are sampled.
            if (const std::optional<double> sweep = circle_sweep_about(cur, r, root, axis)) {
                step_to(backwards ? r.high() : r.low());
                const vector d = cur.eval_position(backwards ? r.low() : r.high()) - root;
                angle += backwards ? -*sweep : *sweep;
                last = d - (d % axis) * axis;
                ++samples;
                continue;
            }
            for (int i = 0; i <= piece.intervals; ++i) step_to(piece.at(i));
        }
        if (samples < 2) continue;
        any = true;
        turns += std::round(angle / period);
    }
    if (!any) return std::nullopt;
    return turns;
}

parameter_rectangle face_rectangle(FACE* face, const surface& s) {
    parameter_rectangle rect;
    const double pu = s.param_period_u(), pv = s.param_period_v();
    double low_u = 0, high_u = 0, low_v = 0, high_v = 0, gap_u = 0, gap_v = 0;
    double turns_u = 0, turns_v = 0;
    bool any = false, wraps_u = false, wraps_v = false;
    // Signed parameter areas (shoelace) of the loops that close in the parameter plane: a face
    // all of whose loops are holes covers the rest of its surface.
    bool any_periphery = false;
    std::vector<double> closed_loop_areas;
    for (LOOP* loop : solcore_topology::loops_of(face)) {
        if (seams_only(loop, face)) continue;
        std::vector<par_pos> samples;
        bool have_guess = false;
        par_pos guess;
        for (const boundary_piece& piece : boundary_pieces(loop)) {
            for (int i = 0; i <= piece.intervals; ++i) {
                const par_pos uv = s.param(piece.cur->eval_position(piece.at(i)), have_guess ? &guess : nullptr);
                if (i >= 2) {
                    // The middle one of the last three samples of this edge against their chord.
                    const par_pos& a = samples[samples.size() - 2];
                    const par_pos& m = samples.back();
                    gap_u = std::max(gap_u, std::fabs(m.u - 0.5 * (a.u + uv.u)));
                    gap_v = std::max(gap_v, std::fabs(m.v - 0.5 * (a.v + uv.v)));
                }
                samples.push_back(uv);
                guess = uv;
                have_guess = true;
            }
        }
        if (samples.size() < 2) continue;
        const par_vec closing = samples.back() - samples.front();
        const double wu = pu > 0.0 ? std::round(closing.du / pu) : 0.0;
        const double wv = pv > 0.0 ? std::round(closing.dv / pv) : 0.0;
        wraps_u = wraps_u || wu != 0.0;
        wraps_v = wraps_v || wv != 0.0;
        turns_u += wu;
        turns_v += wv;
        if (wu == 0.0 && wv == 0.0) {
            double area = 0;
            for (size_t i = 0; i < samples.size(); ++i) {
                const par_pos& a = samples[i];
                const par_pos& b = samples[(i + 1) % samples.size()];
                area += a.u * b.v - b.u * a.v;
            }
            closed_loop_areas.push_back(0.5 * area);
        } else {
            any_periphery = true;  // a ring bounds the face on one side, which the turns settle
        }
        for (const par_pos& p : samples) {
            if (!any) {
                low_u = high_u = p.u;
                low_v = high_v = p.v;
                any = true;
            }
            low_u = std::min(low_u, p.u), high_u = std::max(high_u, p.u);
            low_v = std::min(low_v, p.v), high_v = std::max(high_v, p.v);
        }
    }
    const par_box whole = s.param_range();
    if (!any) {
        rect.whole = true;
        rect.u = whole.u_range();
        rect.v = whole.v_range();
        return rect;
    }
    rect.u = interval(low_u - 2.0 * gap_u, high_u + 2.0 * gap_u);
    rect.v = interval(low_v - 2.0 * gap_v, high_v + 2.0 * gap_v);
    if (pu > 0.0 && (wraps_u || rect.u.length() >= pu)) rect.u = whole.u_range();
    if (pv > 0.0 && (wraps_v || rect.v.length() >= pv)) rect.v = whole.v_range();
    // On a surface closed both ways a ring round one direction bounds nothing in the other:
    // the band between two rings may run either way round from one to the other (and a face
    // cut open by one ring covers the whole surface), so that direction is taken whole.
    if (pu > 0.0 && pv > 0.0 && (wraps_u || wraps_v)) {
        rect.u = whole.u_range();
        rect.v = whole.v_range();
    }
    // du x dv along the outward normal: the face lies on the low-u side of a loop running +v
    // and on the high-v side of one running +u.
    const double handed = s.left_handed_uv() == (face->sense() == REVERSED) ? 1.0 : -1.0;
    // A loop running anticlockwise about the outward normal encloses the face (a periphery);
    // clockwise it is a hole. On a closed surface (a sphere, a torus) holes alone leave the face
    // the rest of the surface; on an open one such loops are misoriented and bound the box.
    const bool closed = (pu > 0.0 || whole.u_range().finite()) && (pv > 0.0 || whole.v_range().finite());
    for (double area : closed_loop_areas) any_periphery = any_periphery || handed * area > 0.0;
    if (closed && !any_periphery) {
        rect.whole = true;
        rect.u = whole.u_range();
        rect.v = whole.v_range();
        return rect;
    }
    auto reach = [](interval& range, const interval& full, bool towards_low) {
        if (towards_low) range = full.bounded_below() ? range | interval(full.low()) : interval(interval_finite_above, range.high());
        else range = full.bounded_above() ? range | interval(full.high()) : interval(interval_finite_below, range.low());
    };
    if (handed * turns_v != 0.0) reach(rect.u, whole.u_range(), handed * turns_v > 0.0);
    if (handed * turns_u != 0.0) reach(rect.v, whole.v_range(), handed * turns_u < 0.0);
    return rect;
}

// Whether an edge with a curve bounds the face in a loop that is not seams alone: then its
// parameter rectangle (face_rectangle) is not the whole surface's.
bool has_curved_boundary(FACE* face) {
    for (LOOP* loop : solcore_topology::loops_of(face)) {
        if (seams_only(loop, face)) continue;
        for (COEDGE* c : solcore_topology::next_ring(loop->start())) {
            EDGE* e = c->edge();
            if (e != nullptr && e->geometry() != nullptr && e->geometry()->has_equation()) return true;
        }
    }
    return false;
}

// A face's box: its edges' boxes and the surface's extremes inside the face. A plane and a
// cylinder take their extremes on the boundary (every coordinate is linear along their
// generators); a cone also at its apex when the face runs to it. Spheres, tori and splines add
// the surface's tight box over the face's parameter rectangle.
box face_box_now(FACE* face, const transf* t) {
    box b;
    for (LOOP* l : solcore_topology::loops_of(face)) b |= loop_box_now(l, t);
    SURFACE* geometry = face->geometry();
    if (geometry == nullptr || !geometry->has_equation()) return b;
    const surface& s = geometry->equation();
    // A plane face bounded by an edge with a curve is its edges' box: its parameter rectangle
    // (inverted from samples of every edge) is not needed, and a plate with many holes would
    // pay for every hole.
    if (s.type() == plane_type && has_curved_boundary(face)) return b;
    // A cylinder face whose loops do not turn round its axis on balance reaches neither end of
    // it: its extremes lie on its boundary, whatever the loops' parameter rectangle, so the
    // boundary is not inverted onto the surface for that rectangle.
    if (s.type() == cone_type && static_cast<const cone&>(s).cylinder()) {
        const std::optional<double> turns = cylinder_turns(face, static_cast<const cone&>(s));
        if (turns && *turns == 0.0) return b;
    }
    const parameter_rectangle rect = face_rectangle(face, s);
    if (rect.whole) return b | s.bound(s.param_range(), t, /*tight=*/true).enlarged(resabs);
    if (s.type() == plane_type) return b;
    if (s.type() == cone_type) {
        const cone& c = static_cast<const cone&>(s);
        if (!rect.u.finite()) return b | s.bound(par_box(rect.u, rect.v), t, /*tight=*/true);
        if (c.cylinder()) return b;
        const double apex = c.apex_param();
        if (rect.u.contains(apex)) b |= point_box(c.apex(), t);
        return b;
    }
    return b | s.bound(par_box(rect.u, rect.v), t, /*tight=*/true).enlarged(resabs);
}

box wire_box_now(WIRE* wire, const transf* t) {
    box b;
    for (COEDGE* c : solcore_topology::connected_coedges(wire->coedge()))
        if (c->owner() == wire && c->edge() != nullptr) b |= get_edge_box(c->edge(), t);
    return b;
}

// Subshells nest; a damaged tree (a subshell below itself) must not recurse for ever, so the
// depth is bounded well beyond any tree the kernel builds (subshells halve a face list at each
// level, so a tree of a million faces is about twenty deep).
int subshell_depth = 0;
constexpr int subshell_depth_bound = 200;

box subshell_box_now(SUBSHELL* s, const transf* t) {
    box b;
    if (subshell_depth >= subshell_depth_bound) return b;
    struct depth_guard {
        depth_guard() { ++subshell_depth; }
        ~depth_guard() { --subshell_depth; }
    } guard;
    for (FACE* f : solcore_topology::faces_from(s->face())) b |= get_face_box(f, t);
    for (WIRE* w : solcore_topology::wires_from(s->wire())) b |= get_wire_box(w, t);
    for (SUBSHELL* c : solcore_topology::siblings_from(s->child())) b |= get_subshell_box(c, t);
    return b;
}

box shell_box_now(SHELL* s, const transf* t) {
    box b;
    for (FACE* f : solcore_topology::faces_from(s->face())) b |= get_face_box(f, t);
    for (WIRE* w : solcore_topology::wires_from(s->wire())) b |= get_wire_box(w, t);
    for (SUBSHELL* c : solcore_topology::siblings_from(s->subshell())) b |= get_subshell_box(c, t);
    return b;
}

box lump_box_now(LUMP* l, const transf* t) {
    box b;
    for (SHELL* s : solcore_topology::shells_of(l)) b |= get_shell_box(s, t);
    return b;
}

box body_box_now(BODY* body, const transf* t) {
    box b;
    for (LUMP* l : solcore_topology::lumps_of(body)) b |= get_lump_box(l, t);
    for (WIRE* w : solcore_topology::wires_from(body->wire())) b |= get_wire_box(w, t);
    return b;
}

// The cached box when the transform lets it be moved; otherwise computed afresh.
template <class T, class Compute>
box cached(T* entity, const transf* t, Compute compute) {
    if (entity == nullptr) return box();
    if (!box_follows(t)) return compute(entity, t);
    if (entity->bound() == nullptr) entity->set_bound(new box(compute(entity, nullptr)));
    return moved(*entity->bound(), t);
}

}  // namespace

box get_vertex_box(VERTEX* vertex, const transf* t) {
    if (vertex == nullptr || vertex->geometry() == nullptr) return box();
    return point_box(vertex->geometry()->coords(), t);
}
box get_edge_box(EDGE* edge, const transf* t) { return cached(edge, t, edge_box_now); }
box get_loop_box(LOOP* loop, const transf* t) { return cached(loop, t, loop_box_now); }
box get_wire_box(WIRE* wire, const transf* t) { return cached(wire, t, wire_box_now); }
box get_face_box(FACE* face, const transf* t) { return cached(face, t, face_box_now); }
box get_subshell_box(SUBSHELL* s, const transf* t) { return cached(s, t, subshell_box_now); }
box get_shell_box(SHELL* shell, const transf* t) { return cached(shell, t, shell_box_now); }
box get_lump_box(LUMP* lump, const transf* t) { return cached(lump, t, lump_box_now); }
box get_body_box(BODY* body, const transf* t) { return cached(body, t, body_box_now); }

box get_entity_box(ENTITY* e, const transf* t) {
    if (is_BODY(e)) return get_body_box(static_cast<BODY*>(e), t);
    if (is_LUMP(e)) return get_lump_box(static_cast<LUMP*>(e), t);
    if (is_SHELL(e)) return get_shell_box(static_cast<SHELL*>(e), t);
    if (is_SUBSHELL(e)) return get_subshell_box(static_cast<SUBSHELL*>(e), t);
    if (is_FACE(e)) return get_face_box(static_cast<FACE*>(e), t);
    if (is_LOOP(e)) return get_loop_box(static_cast<LOOP*>(e), t);
    if (is_WIRE(e)) return get_wire_box(static_cast<WIRE*>(e), t);
    if (is_COEDGE(e)) return get_edge_box(static_cast<COEDGE*>(e)->edge(), t);
    if (is_EDGE(e)) return get_edge_box(static_cast<EDGE*>(e), t);
    if (is_VERTEX(e)) return get_vertex_box(static_cast<VERTEX*>(e), t);
    if (is_APOINT(e)) return point_box(static_cast<APOINT*>(e)->coords(), t);
    return box();
}

// ---- resetting ------------------------------------------------------------------------------
namespace {
void clear_box(ENTITY* e) {
    if (is_BODY(e)) static_cast<BODY*>(e)->set_bound(nullptr);
    else if (is_LUMP(e)) static_cast<LUMP*>(e)->set_bound(nullptr);
    else if (is_SHELL(e)) static_cast<SHELL*>(e)->set_bound(nullptr);
    else if (is_SUBSHELL(e)) static_cast<SUBSHELL*>(e)->set_bound(nullptr);
    else if (is_FACE(e)) static_cast<FACE*>(e)->set_bound(nullptr);
    else if (is_LOOP(e)) static_cast<LOOP*>(e)->set_bound(nullptr);
    else if (is_WIRE(e)) static_cast<WIRE*>(e)->set_bound(nullptr);
    else if (is_EDGE(e)) static_cast<EDGE*>(e)->set_bound(nullptr);
    else if (is_VERTEX(e)) static_cast<VERTEX*>(e)->set_bound(nullptr);
}

// Clears the boxes of the entity and its owners, stopping at boxes already clear above the
// first (an owner whose box is clear has nothing cached that could hold a stale child box).
void clear_upwards(ENTITY* e) {
    constexpr int owner_chain_bound = 1000;
    for (int step = 0; e != nullptr && step < owner_chain_bound; ++step) {
        clear_box(e);
        ENTITY* up = e->owner();
        if (up == e) break;
        e = up;
    }
}

void reset_edge(EDGE* edge) {
    clear_box(edge);
    for (COEDGE* c : solcore_topology::partner_ring(edge->coedge()))
        if (c->owner() != nullptr) clear_upwards(c->owner());
}
}  // namespace

void reset_boxes(ENTITY* entity) {
    if (entity == nullptr) return;
    if (is_COEDGE(entity)) entity = static_cast<COEDGE*>(entity)->edge();
    if (is_EDGE(entity)) return reset_edge(static_cast<EDGE*>(entity));
    if (is_VERTEX(entity)) {
        clear_box(entity);
        ENTITY_LIST edges;
        get_edges(entity, edges);
        edges.init();
        for (ENTITY* e = edges.next(); e != nullptr; e = edges.next()) reset_edge(static_cast<EDGE*>(e));
        return;
    }
    clear_upwards(entity);
}

// ---- the public function --------------------------------------------------------------------
outcome api_get_entity_box(const ENTITY_LIST& entities, position& low, position& high) {
    return api_frame(
        "api_get_entity_box",
        // A list never holds null, and entities without a box are passed over: nothing to check.
        [] {},
        [&]() -> outcome {
            box total;
            entities.init();
            for (ENTITY* e = entities.next(); e != nullptr; e = entities.next())
                total |= get_entity_box(e, get_owner_transf_ptr(e));
            if (total.empty()) return outcome(kernel_api_errmod.message_code(0));
            low = total.low();
            high = total.high();
            return outcome();
        });
}

outcome api_get_entity_box(const ENTITY_LIST& entities, WCS* wcs, position& low, position& high) {
    if (wcs == nullptr) return api_get_entity_box(entities, low, high);
    return api_frame(
        "api_get_entity_box",
        [&] { check_entity(wcs, "wcs"); },
        [&]() -> outcome {
            transf to_system = wcs->to_wcs_transf();
            box total;
            entities.init();
            for (ENTITY* e = entities.next(); e != nullptr; e = entities.next()) {
                const transf* owner = get_owner_transf_ptr(e);
                transf t = owner == nullptr ? to_system : *owner * to_system;
                total |= get_entity_box(e, &t);
            }
            if (total.empty()) return outcome(kernel_api_errmod.message_code(0));
            low = wcs->to_model(total.low());
            high = wcs->to_model(total.high());
            return outcome();
        });
}
