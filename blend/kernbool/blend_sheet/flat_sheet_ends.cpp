// Flat sheet ends: a round that stops at a vertex where its edge runs on, unblended and
// tangent, between the same two faces has no body face to end against. Its sheet ends in the
// plane across the edge at that vertex: the cross coedge takes the round's section there, and a
// flat face in the plane runs from the section to the vertex, so that the blended body steps
// from the round back to the sharp edge (docs/blending.md, "Flat sheet ends").
#include "rondix/flat_sheet_ends.hxx"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "rondix/blend_attrib.hxx"
#include "rondix/blend_debug.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/const_chamfer.hxx"
#include "rondix/const_round.hxx"
#include "rondix/sheet_edge_edits.hxx"
#include "rondix/ffblend_attrib.hxx"
#include "rondix/var_blend_attrib.hxx"
#include "rondix/vertex_mates.hxx"
#include "setrix/intersection_sewing.hxx"
#include "rondix/open_ends.hxx"
#include "rondix/segment_records.hxx"
#include "crossor/surf_surf.hxx"
#include "solcore/attrib.hxx"
#include "solcore/curve.hxx"
#include "solcore/debug.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/plane.hxx"
#include "solcore/plane_polygon.hxx"
#include "solcore/straight.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"
#include "toplix/euler_ops.hxx"

namespace {

bool tracing(int level) { return blend1_module_header.on(level); }

FACE* face_of(const COEDGE* c) { return c != nullptr && c->loop() != nullptr ? c->loop()->face() : nullptr; }

// The unit tangent of the edge at the vertex, along the edge's own direction.
unit_vector tangent_at(EDGE* e, VERTEX* v) {
    const curve& k = e->geometry()->equation();
    const double t = v == e->start() ? e->start_param() : e->end_param();
    const vector d = k.eval_deriv(e->sense() == REVERSED ? -t : t);
    return normalise(e->sense() == REVERSED ? -d : d);
}

const ATTRIB_CONST_ROUND* const_round_of(EDGE* e) {
    return dynamic_cast<const ATTRIB_CONST_ROUND*>(find_attrib(e, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE, -1, -1));
}

// The flat faces made at ends that step to another round, waiting for their partner end;
// emptied when a sheet is started and when its steps are joined.
std::vector<FACE*>& stepped_flat_faces() {
    static std::vector<FACE*> faces;
    return faces;
}

// The section a blend ends with at v, for the steps between blends on tangent pieces: a round
// of a radius there, or a constant chamfer with its setback on each of its two faces.
struct end_section {
    bool chamfer = false;
    double radius = 0.0;  // a round's radius at v
    int convex = 0;
    FACE* left = nullptr;  // a chamfer's faces and its setbacks on them
    FACE* right = nullptr;
    double left_setback = 0.0, right_setback = 0.0;
};

ATTRIB_VAR_BLEND* own_var_blend(EDGE* e) {
    ATTRIB_FFBLEND* blend = e != nullptr ? find_ffblend(e) : nullptr;
    if (!is_ATTRIB_VAR_BLEND(blend) || blend->identity() != ATTRIB_VAR_BLEND::class_type()) return nullptr;
    return static_cast<ATTRIB_VAR_BLEND*>(blend);
}

// The radius at the edge's end at v of a variable round set over a smooth sequence on a defining
// curve of its own: linear in v from the start radius at the sequence's start to the end radius
// at its end, the radius parameters read as the blend's calibration reads them (from the
// sequence's end edges, each taken the way this edge runs along the curve). False for another
// radius form, or a sequence whose end edges carry no such blend.
bool sequence_radius_at(ATTRIB_VAR_BLEND* var, EDGE* e, VERTEX* v, double& radius) {
    if (var->radius_form() != two_ends) return false;
    const int sense = var->edge_sense();
    ATTRIB_VAR_BLEND* head = own_var_blend(sense == 0 ? var->edge_seq_start() : var->edge_seq_end());
    ATTRIB_VAR_BLEND* tail = own_var_blend(sense == 0 ? var->edge_seq_end() : var->edge_seq_start());
    if (head == nullptr || tail == nullptr) return false;
    const double p0 = head->edge_sense() == sense ? head->rad_start_param() : -head->rad_end_param();
    const double p1 = tail->edge_sense() == sense ? tail->rad_end_param() : -tail->rad_start_param();
    const interval range = var->base_v_range();
    if (range.empty() || std::abs(p1 - p0) < resnor) return false;
    const double at = v == e->start() ? range.start_pt() : range.end_pt();
    radius = var->start_rad() + (var->end_rad() - var->start_rad()) * (at - p0) / (p1 - p0);
    return true;
}

// The section at v of the blend on the edge: a constant round's radius; a variable round's
// radius at its end there (a variable round of this library on its own edge's curve, one set
// over a chain of edges at once having its radii shared out along them by `set_var_blends`, or
// one set over a sequence on a defining curve of its own, its radius read along the whole
// sequence; the advanced library's variable blends, whose two sides may differ, end their own
// way); a constant chamfer of this library. False for any other blend.
bool end_section_at(EDGE* e, VERTEX* v, end_section& section) {
    if (const ATTRIB_CONST_ROUND* r = const_round_of(e)) {
        section = {false, r->radius(), r->convex()};
        return true;
    }
    ATTRIB_FFBLEND* blend = find_ffblend(e);
    if (is_ATTRIB_CONST_CHAMFER(blend) && blend->identity() == ATTRIB_CONST_CHAMFER::class_type()) {
        auto* chamfer = static_cast<ATTRIB_CONST_CHAMFER*>(blend);
        if (!(chamfer->left_range() > resabs && chamfer->right_range() > resabs)) return false;
        const ATTRIB_CONST_CHAMFER* reading = chamfer;
        section = {true, 0.0, chamfer->convex(), reading->left_face(), reading->right_face(), chamfer->left_range(),
                   chamfer->right_range()};
        return section.left != nullptr && section.right != nullptr && section.left != section.right;
    }
    ATTRIB_VAR_BLEND* var = own_var_blend(e);
    if (var == nullptr || e->start() == e->end()) return false;
    if (var->edge_seq_start() != var->edge_seq_end()) {
        if (!sequence_radius_at(var, e, v, section.radius)) return false;
        section.chamfer = false;
        section.convex = var->convex();
        return true;
    }
    // No other edge at either end carries a copy of the same two-ends request (edges that got
    // one radius range each, such as a closed chain's, whose end radii are not their own).
    for (VERTEX* w : {e->start(), e->end()}) {
        ENTITY_LIST around;
        get_edges(w, around);
        for (int i = 0; i < around.count(); ++i) {
            ATTRIB_FFBLEND* next = around[i] != e ? find_ffblend(around[i]) : nullptr;
            if (!is_ATTRIB_VAR_BLEND(next)) continue;
            auto* other = static_cast<ATTRIB_VAR_BLEND*>(next);
            if (other->radius_form() != var->radius_form()) continue;
            // A radius function is in v, which every piece reads at its own ends.
            if (var->radius_form() != two_ends) continue;
            if (std::abs(other->start_rad() - var->start_rad()) < resabs && std::abs(other->end_rad() - var->end_rad()) < resabs)
                return false;
        }
    }
    if (var->radius_form() != two_ends && var->radius_form() != functional) return false;
    // A variable round's v runs along its edge from the edge's start (docs/blending.md).
    section = {false, var->blend_size(v == e->start() ? 1 : 0), var->convex()};
    return true;
}

// Whether both of the end's intercepts lie on no body entity, or (given a tangent edge) one on
// that edge and the other in a face.
bool end_inside_faces(const segend* end, EDGE* tangent_edge) {
    int on_tangent_edge = 0;
    for (const intercept* i : {&end->left_intercept, &end->right_intercept}) {
        if (tangent_edge != nullptr && i->si_rel == si_on_edge && i->si_ent != nullptr && is_COEDGE(i->si_ent) &&
            static_cast<COEDGE*>(i->si_ent)->edge() == tangent_edge) {
            ++on_tangent_edge;
            continue;
        }
        if (tangent_edge != nullptr && i->si_rel == si_in_face && i->si_ent != nullptr && is_FACE(i->si_ent)) continue;
        if (i->si_rel == si_in_face || i->si_ent != nullptr) return false;
    }
    return tangent_edge == nullptr || on_tangent_edge == 1;
}

CURVE* straight_between(const position& from, const position& to) {
    return make_curve(straight(from, normalise(to - from)));
}

// Whether two chamfers at a joint end with other sections there: their setbacks matched face
// by face, on the face the two pieces share and on their other faces (the same face on tangent
// pieces of one edge, the faces on either side of the tangent edge across a joint between
// faces). Chamfers of one section run on into each other or not as before.
bool chamfers_differ(const end_section& here, const end_section& there) {
    auto setback_on = [](const end_section& s, FACE* f) { return f == s.left ? s.left_setback : s.right_setback; };
    auto holds = [](const end_section& s, FACE* f) { return f == s.left || f == s.right; };
    FACE* shared = holds(there, here.left) ? here.left : holds(there, here.right) ? here.right : nullptr;
    if (shared == nullptr) return false;
    FACE* here_other = shared == here.left ? here.right : here.left;
    FACE* there_other = shared == there.left ? there.right : there.left;
    return std::abs(setback_on(here, shared) - setback_on(there, shared)) > resabs ||
           std::abs(setback_on(here, here_other) - setback_on(there, there_other)) > resabs;
}

}  // namespace

EDGE* tangent_continuation(EDGE* blended, VERTEX* v) {
    if (blended == nullptr || v == nullptr || blended->geometry() == nullptr) return nullptr;
    COEDGE* c = blended->coedge();
    if (c == nullptr || c->partner() == nullptr) return nullptr;
    if (c->end() != v) c = c->partner();
    if (c->end() != v || c->start() == v) return nullptr;
    COEDGE* n = c->next();
    if (n == nullptr || n->edge() == blended || n->partner() == nullptr || n->partner()->next() != c->partner())
        return nullptr;
    if (face_of(n->partner()) != face_of(c->partner())) return nullptr;
    EDGE* other = n->edge();
    if (other->geometry() == nullptr) return nullptr;
    // Tangent: the two edges leave the vertex in opposite directions.
    const unit_vector a = tangent_at(blended, v);
    const unit_vector b = tangent_at(other, v);
    const unit_vector leave_a = v == blended->start() ? a : -a;
    const unit_vector leave_b = v == other->start() ? b : -b;
    if ((leave_a * leave_b).len() > resnor || leave_a % leave_b > 0.0) return nullptr;
    return other;
}

EDGE* continuation_across_tangent_edge(EDGE* blended, VERTEX* v, EDGE** tangent_edge) {
    if (tangent_edge != nullptr) *tangent_edge = nullptr;
    if (blended == nullptr || v == nullptr || blended->geometry() == nullptr || blended->start() == blended->end())
        return nullptr;
    ENTITY_LIST around;
    get_edges(v, around);
    if (around.count() != 3) return nullptr;
    auto faces_of = [](EDGE* e, FACE*& a, FACE*& b) {
        COEDGE* c = e->coedge();
        if (c == nullptr || c->partner() == nullptr || c->partner()->partner() != c) return false;
        a = face_of(c);
        b = face_of(c->partner());
        return a != nullptr && b != nullptr && a != b;
    };
    FACE *e0 = nullptr, *e1 = nullptr;
    if (!faces_of(blended, e0, e1)) return nullptr;
    const unit_vector a = tangent_at(blended, v);
    const unit_vector leave_a = v == blended->start() ? a : -a;
    for (int i = 0; i < around.count(); ++i) {
        auto* other = static_cast<EDGE*>(around[i]);
        if (other == blended || other->geometry() == nullptr || other->start() == other->end()) continue;
        const unit_vector b = tangent_at(other, v);
        const unit_vector leave_b = v == other->start() ? b : -b;
        if ((leave_a * leave_b).len() > resnor || leave_a % leave_b > 0.0) continue;
        EDGE* third = static_cast<EDGE*>(around[around[(i + 1) % 3] == blended ? (i + 2) % 3 : (i + 1) % 3]);
        FACE *n0 = nullptr, *n1 = nullptr, *t0 = nullptr, *t1 = nullptr;
        if (third == blended || !faces_of(other, n0, n1) || !faces_of(third, t0, t1)) return nullptr;
        // One face shared by the two pieces; their other faces meet along the third edge.
        FACE* shared = e0 == n0 || e0 == n1 ? e0 : e1 == n0 || e1 == n1 ? e1 : nullptr;
        if (shared == nullptr || (e0 == n0 && e1 == n1) || (e0 == n1 && e1 == n0)) return nullptr;
        FACE* blended_other = shared == e0 ? e1 : e0;
        FACE* next_other = shared == n0 ? n1 : n0;
        if (!((t0 == blended_other && t1 == next_other) || (t1 == blended_other && t0 == next_other))) return nullptr;
        COEDGE* t = third->coedge();
        if (t->start() != v) t = t->partner();
        if (t->start() != v || !coedge_start_smooth(t)) return nullptr;
        if (tangent_edge != nullptr) *tangent_edge = third;
        return other;
    }
    return nullptr;
}

int steps_to_other_round(EDGE* blended, VERTEX* v) {
    EDGE* other = tangent_continuation(blended, v);
    if (other == nullptr) other = continuation_across_tangent_edge(blended, v, nullptr);
    if (other == nullptr) return 0;
    end_section here, there;
    if (!end_section_at(blended, v, here) || !end_section_at(other, v, there)) return 0;
    if (here.convex != there.convex) return 0;
    if (here.chamfer && there.chamfer) return chamfers_differ(here, there) ? 1 : 0;
    // A chamfer beside a round always ends with another section.
    if (here.chamfer != there.chamfer) return 1;
    return std::abs(here.radius - there.radius) > resabs ? 1 : 0;
}

void start_flat_sheet_ends() { stepped_flat_faces().clear(); }

int make_flat_sheet_end(COEDGE* cross, segend* end) {
    if (cross == nullptr || end == nullptr) return 0;
    EDGE* blended = end->blend_edge;
    VERTEX* v = end->blend_vertex;
    COEDGE* outer = cross->partner();
    FACE* sheet_face = face_of(cross);
    if (blended == nullptr || v == nullptr || outer == nullptr || sheet_face == nullptr ||
        sheet_face->geometry() == nullptr)
        return 0;
    EDGE* next_piece = tangent_continuation(blended, v);
    EDGE* tangent_edge = nullptr;
    if (next_piece == nullptr) next_piece = continuation_across_tangent_edge(blended, v, &tangent_edge);
    if (next_piece == nullptr || !end_inside_faces(end, tangent_edge)) return 0;
    const bool steps = steps_to_other_round(blended, v) != 0;
    // Across a tangent edge only a step ends flat.
    if (tangent_edge != nullptr && !steps) return 0;
    if (!steps && find_attrib(next_piece, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE, -1, -1) != nullptr) return 0;
    const surface& blend_surface = sheet_face->geometry()->equation();
    EDGE* cross_edge = cross->edge();
    const position corner = v->geometry()->coords();
    const position from = cross_edge->sense() == FORWARD ? cross_edge->start_pos() : cross_edge->end_pos();
    const position to = cross_edge->sense() == FORWARD ? cross_edge->end_pos() : cross_edge->start_pos();
    const unit_vector across = tangent_at(blended, v);
    // The section's ends lie in the plane across the edge at the vertex.
    if (std::abs((from - corner) % across) > resabs || std::abs((to - corner) % across) > resabs) return 0;
    if ((from - to).len() < resabs) return 0;
    const plane section_plane(corner, across);
    const double reach = (from - to).len() + (from - corner).len() + (to - corner).len();
    const vector grow(reach, reach, reach);
    box region = box(from, to) | box(corner);
    region = box(region.low() - grow, region.high() + grow);
    parameter t0 = 0.0, t1 = 0.0;
    std::unique_ptr<surf_surf_int> section(cur_from_sur_sur_thru_pnt(&blend_surface, &section_plane, from, to,
                                                                     from + 0.5 * (to - from), region, t0, t1));
    if (section == nullptr || section->cur == nullptr || !(t1 > t0)) return 0;
    // On a parametric blend surface the cross coedge needs its parameter curve there.
    if (blend_surface.parametric() && section->pcurve1 == nullptr) return 0;
    std::unique_ptr<curve> arc(section->cur->make_copy());
    arc->unlimit();
    arc->limit(interval(t0, t1));
    const position middle = arc->eval_position(0.5 * (t0 + t1));
    if (tracing(20))
        vorn_fprintf(debug_file_ptr, "\nflat sheet end at (%g %g %g)", corner.x(), corner.y(), corner.z());

    // Everything is known: the sheet changes from here on.
    cross_edge->set_geometry(make_curve(*arc));
    cross_edge->set_param_range(nullptr);
    if (blend_surface.parametric()) {
        // The parameter curve runs along its coedge: the section's own way when the coedge runs
        // with its edge.
        pcurve along(*section->pcurve1);
        if (cross->sense() == REVERSED) along.negate();
        cross->set_geometry(new PCURVE(along));
    }
    // The flat face's loop runs along the outer coedge, to the vertex and back: its plane
    // faces the way that loop turns, so that it meets the blend face consistently.
    const position p_start = outer->start_pos(), p_end = outer->end_pos();
    const position ring[4] = {p_start, middle, p_end, corner};
    vector turn(0, 0, 0);
    for (int i = 0; i < 4; ++i) turn = turn + (ring[i] - corner) * (ring[(i + 1) % 4] - corner);
    const unit_vector facing = turn % across >= 0.0 ? across : -across;
    COEDGE* spur = adev(outer, new APOINT(corner), straight_between(p_end, corner), nullptr, nullptr, nullptr, 0);
    COEDGE* back =
        aded(spur, outer, straight_between(corner, p_start), make_surface(plane(corner, facing)), nullptr, nullptr, 0);
    if (steps && face_of(back) != nullptr) stepped_flat_faces().push_back(face_of(back));
    return 1;
}

namespace {

// A flat end face as `make_flat_sheet_end` makes it: the partner of the blend face's cross
// coedge, the straight edge from its end to the corner and the one back.
struct flat_end {
    FACE* face = nullptr;
    COEDGE* arc = nullptr;
    COEDGE* into = nullptr;
    COEDGE* out_of = nullptr;
    VERTEX* corner = nullptr;
};

bool read_flat_end(FACE* f, flat_end& e) {
    LOOP* loop = f != nullptr ? f->loop() : nullptr;
    if (loop == nullptr || loop->next() != nullptr || loop->start() == nullptr) return false;
    COEDGE* c = loop->start();
    for (int step = 0; step < 3 && c->partner() == nullptr; ++step) c = c->next();
    if (c == nullptr || c->partner() == nullptr) return false;
    COEDGE* into = c->next();
    COEDGE* out_of = into != nullptr ? into->next() : nullptr;
    if (out_of == nullptr || out_of->next() != c || into->partner() != nullptr || out_of->partner() != nullptr)
        return false;
    e = {f, c, into, out_of, into->end()};
    return true;
}

// Whether p lies on the straight coedge between its ends (not at them).
bool on_segment(const COEDGE* c, const position& p) {
    const position a = c->start_pos(), b = c->end_pos();
    const vector ab = b - a;
    const double len = ab.len();
    if (len < resabs) return false;
    const double along = (p - a) % ab / len;
    return along > resabs && along < len - resabs && ((p - a) * ab).len() / len < resabs;
}

// Points along the coedge from its start to its end, n + 1 of them.
std::vector<position> points_along(const COEDGE* c, int n) {
    const EDGE* e = c->edge();
    const curve& k = e->geometry()->equation();
    const double t0 = e->start_param(), t1 = e->end_param();
    const bool reversed_curve = e->sense() == REVERSED;
    std::vector<position> points;
    for (int i = 0; i <= n; ++i) {
        double f = static_cast<double>(i) / n;
        if (c->sense() == REVERSED) f = 1.0 - f;
        const double t = t0 + f * (t1 - t0);
        points.push_back(k.eval_position(reversed_curve ? -t : t));
    }
    points.front() = c->start_pos();
    points.back() = c->end_pos();
    return points;
}

constexpr int section_samples = 256;

// The distance from p to the segment ab.
double segment_distance(const position& p, const position& a, const position& b) {
    return (p - closest_point_on_segment(p, a, b)).len();
}

// Whether the smaller end's section lies inside the larger end's flat face, away from the
// larger's section: each point of it strictly within the region that the larger section and
// its two straight sides bound (a crossing test in the plane of the face), and farther from
// the larger section than the polygon through it strays from the curve.
bool section_inside(const flat_end& big, const flat_end& small) {
    const std::vector<position> ring = points_along(big.arc, section_samples);
    const std::vector<position> inner = points_along(small.arc, section_samples / 4);
    const position corner = big.corner->geometry()->coords();
    const vector width = ring.back() - ring.front();
    const double size = width.len() + (ring.front() - corner).len();
    if (size < resabs) return false;
    // In-plane axes: along the section's chord and across it.
    const unit_vector normal = normalise((ring.front() - corner) * (ring.back() - corner));
    const unit_vector x = normalise(width);
    const unit_vector y = normalise(normal * x);
    auto in_plane = [&](const position& p) { return par_pos((p - corner) % x, (p - corner) % y); };
    std::vector<par_pos> polygon;
    for (const position& p : ring) polygon.push_back(in_plane(p));
    polygon.push_back(in_plane(corner));
    const double margin = 1e-4 * size;
    for (std::size_t i = 1; i + 1 < inner.size(); ++i) {
        const position& p = inner[i];
        if (std::abs((p - corner) % normal) > margin) return false;
        if (!point_in_polygon(in_plane(p), polygon)) return false;
        for (std::size_t k = 0; k + 1 < ring.size(); ++k)
            if (segment_distance(p, ring[k], ring[k + 1]) < margin) return false;
    }
    return true;
}

// Moves every edge of the sheet that ends at `from` to `to`, and loses `from`.
void merge_sheet_vertex(FACE* sheet_face, VERTEX* from, VERTEX* to) {
    ENTITY_LIST edges;
    get_edges(get_owner(sheet_face), edges);
    for (int i = 0; i < edges.count(); ++i) {
        auto* e = static_cast<EDGE*>(edges[i]);
        if (e->start() != from && e->end() != from) continue;
        if (e->start() == from) e->set_start(to);
        if (e->end() == from) e->set_end(to);
        if (from->edge_linked(e)) from->delete_edge(e);
        if (!to->edge_linked(e)) to->add_edge(e);
        e->set_param_range(nullptr);
        e->set_bound(nullptr);
    }
    from->lose();
}

// Takes the straight coedge (a sheet boundary edge of one coedge) out of the vertices' edge
// lists and loses it with its edge.
void lose_straight_side(COEDGE* c) {
    EDGE* e = c->edge();
    for (VERTEX* w : {e->start(), e->end()})
        if (w != nullptr && w->edge_linked(e)) w->delete_edge(e);
    c->lose();
}

// The larger end takes the smaller's section as the inner edge of its flat face, which then
// runs between the two sections; the smaller's flat face goes. Each of the smaller's corners
// lies on the larger's straight side there, or at the larger section's own corner (a chamfer's
// chord beside a round's arc, or another chamfer's chord, of the same setback on that face):
// there the two sheets' corner vertices become one and that straight side goes, so the flat
// face is bounded by the two sections alone where both corners are shared (a lens) and by the
// two and one straight side where one is.
bool join_step(const flat_end& big, const flat_end& small) {
    COEDGE* small_blend_side = small.arc->partner();
    const position s0 = small.arc->start_pos(), s1 = small.arc->end_pos();
    const bool first_shared = (s0 - big.into->start_pos()).len() < resabs;
    const bool last_shared = (s1 - big.out_of->end_pos()).len() < resabs;
    if (!(first_shared || on_segment(big.into, s0)) || !(last_shared || on_segment(big.out_of, s1)) ||
        !section_inside(big, small))
        return false;
    EDGE* section = small.arc->edge();
    const REVBIT sense = small.arc->sense();
    VERTEX* first = small.arc->start();
    VERTEX* last = small.arc->end();
    kf(small.face, /*delete_free_edges=*/1);
    LOOP* loop = big.arc->loop();
    COEDGE* before = big.into;
    COEDGE* after = big.out_of;
    if (first_shared) {
        merge_sheet_vertex(big.face, first, big.into->start());
        lose_straight_side(big.into);
        before = big.arc;
    } else {
        move_sheet_edge_end(big.into, big.corner, first);
    }
    if (last_shared) {
        merge_sheet_vertex(big.face, last, big.out_of->end());
        lose_straight_side(big.out_of);
        after = big.arc;
    } else {
        move_sheet_edge_end(big.out_of, big.corner, last);
    }
    if (big.corner->count_edges() == 0) big.corner->lose();
    COEDGE* inner = new COEDGE(section, sense, before, after);
    inner->set_owner(loop);
    loop->set_start(big.arc);
    big.face->set_bound(nullptr);
    Combine_shells(small_blend_side, inner);
    return true;
}

}  // namespace

void join_stepped_flat_ends() {
    std::vector<FACE*> waiting;
    waiting.swap(stepped_flat_faces());
    std::vector<flat_end> ends;
    for (FACE* f : waiting) {
        flat_end e;
        if (f->is_lost() || !read_flat_end(f, e)) sys_error(blending_error_code(BL_INCONS_SHEET));
        ends.push_back(e);
    }
    std::vector<bool> joined(ends.size(), false);
    for (size_t i = 0; i < ends.size(); ++i) {
        for (size_t j = i + 1; j < ends.size() && !joined[i]; ++j) {
            if (joined[j]) continue;
            const position vi = ends[i].corner->geometry()->coords(), vj = ends[j].corner->geometry()->coords();
            if ((vi - vj).len() > resabs) continue;
            // The larger end is the one whose flat face holds the other's section. Two sections
            // that cross (a chamfer's chord through a round's arc) leave no flat face between
            // them: the step would need faces on both sides of the plane, which is not made.
            if (!join_step(ends[i], ends[j]) && !join_step(ends[j], ends[i])) {
                if (tracing(10))
                    vorn_fprintf(debug_file_ptr, "\nstepped flat ends at (%g %g %g) cross: no step face", vi.x(), vi.y(), vi.z());
                sys_error(blending_error_code(BL_INCONS_SHEET));
            }
            if (tracing(20)) vorn_fprintf(debug_file_ptr, "\nstepped flat ends joined at (%g %g %g)", vi.x(), vi.y(), vi.z());
            joined[i] = joined[j] = true;
        }
    }
    // An end that stepped to another round whose sheet did not end there flat too: the two
    // sheets would overlap.
    for (bool done : joined)
        if (!done) sys_error(blending_error_code(BL_INCONS_SHEET));
}
