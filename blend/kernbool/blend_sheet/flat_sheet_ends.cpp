// Flat sheet ends: a round that stops at a vertex where its edge runs on, unblended and
// tangent, between the same two faces has no body face to end against. Its sheet ends in the
// plane across the edge at that vertex: the cross coedge takes the round's section there, and a
// flat face in the plane runs from the section to the vertex, so that the blended body steps
// from the round back to the sharp edge (docs/blending.md, "Flat sheet ends").
#include "rondix/flat_sheet_ends.hxx"

#include <cmath>
#include <memory>

#include "rondix/blend_attrib.hxx"
#include "rondix/blend_debug.hxx"
#include "rondix/open_ends.hxx"
#include "rondix/segment_records.hxx"
#include "crossor/surf_surf.hxx"
#include "solcore/attrib.hxx"
#include "solcore/curve.hxx"
#include "solcore/debug.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/plane.hxx"
#include "solcore/straight.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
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

// The edge that runs on from the blended edge at the vertex: the vertex has these two edges
// only, the other lies between the same two faces, carries no blend, and is tangent to it there.
EDGE* tangent_unblended_continuation(EDGE* blended, VERTEX* v) {
    COEDGE* c = blended->coedge();
    if (c == nullptr || c->partner() == nullptr) return nullptr;
    if (c->end() != v) c = c->partner();
    if (c->end() != v || c->start() == v) return nullptr;
    COEDGE* n = c->next();
    if (n == nullptr || n->edge() == blended || n->partner() == nullptr || n->partner()->next() != c->partner())
        return nullptr;
    if (face_of(n->partner()) != face_of(c->partner())) return nullptr;
    EDGE* other = n->edge();
    if (other->geometry() == nullptr || blended->geometry() == nullptr) return nullptr;
    if (find_attrib(other, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE, -1, -1) != nullptr) return nullptr;
    // Tangent: the two edges leave the vertex in opposite directions.
    const unit_vector a = tangent_at(blended, v);
    const unit_vector b = tangent_at(other, v);
    const unit_vector leave_a = v == blended->start() ? a : -a;
    const unit_vector leave_b = v == other->start() ? b : -b;
    if ((leave_a * leave_b).len() > resnor || leave_a % leave_b > 0.0) return nullptr;
    return other;
}

bool end_inside_faces(const segend* end) {
    for (const intercept* i : {&end->left_intercept, &end->right_intercept})
        if (i->si_rel == si_in_face || i->si_ent != nullptr) return false;
    return true;
}

CURVE* straight_between(const position& from, const position& to) {
    return make_curve(straight(from, normalise(to - from)));
}

}  // namespace

int make_flat_sheet_end(COEDGE* cross, segend* end) {
    if (cross == nullptr || end == nullptr || !end_inside_faces(end)) return 0;
    EDGE* blended = end->blend_edge;
    VERTEX* v = end->blend_vertex;
    COEDGE* outer = cross->partner();
    FACE* sheet_face = face_of(cross);
    if (blended == nullptr || v == nullptr || outer == nullptr || sheet_face == nullptr ||
        sheet_face->geometry() == nullptr)
        return 0;
    if (tangent_unblended_continuation(blended, v) == nullptr) return 0;
    const surface& blend_surface = sheet_face->geometry()->equation();
    // A parametric blend surface would need parameter curves on the section: not made here.
    if (blend_surface.parametric()) return 0;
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
    std::unique_ptr<surf_surf_int> section(
        cur_from_sur_sur_thru_pnt(&blend_surface, &section_plane, from, to, from + 0.5 * (to - from), region, t0, t1));
    if (section == nullptr || section->cur == nullptr || !(t1 > t0)) return 0;
    std::unique_ptr<curve> arc(section->cur->make_copy());
    arc->unlimit();
    arc->limit(interval(t0, t1));
    const position middle = arc->eval_position(0.5 * (t0 + t1));
    if (tracing(20))
        vorn_fprintf(debug_file_ptr, "\nflat sheet end at (%g %g %g)", corner.x(), corner.y(), corner.z());

    // Everything is known: the sheet changes from here on.
    cross_edge->set_geometry(make_curve(*arc));
    cross_edge->set_param_range(nullptr);
    // The flat face's loop runs along the outer coedge, to the vertex and back: its plane
    // faces the way that loop turns, so that it meets the blend face consistently.
    const position p_start = outer->start_pos(), p_end = outer->end_pos();
    const position ring[4] = {p_start, middle, p_end, corner};
    vector turn(0, 0, 0);
    for (int i = 0; i < 4; ++i) turn = turn + (ring[i] - corner) * (ring[(i + 1) % 4] - corner);
    const unit_vector facing = turn % across >= 0.0 ? across : -across;
    COEDGE* spur = adev(outer, new APOINT(corner), straight_between(p_end, corner), nullptr, nullptr, nullptr, 0);
    aded(spur, outer, straight_between(corner, p_start), make_surface(plane(corner, facing)), nullptr, nullptr, 0);
    return 1;
}
