// What each support tells the Boolean about the sheet face as a whole: the curve along which a
// spring coedge's face meets the support's face (or edge's faces), the body edges at a vertex
// the blend ends on, and the face pairs that meet nowhere else.
#include "crossor/surf_surf.hxx"
#include "vertex_fan.hxx"
#include "rondext/blend_segments.hxx"
#include "rondext/boolean_records.hxx"
#include "rondext/interferences.hxx"
#include "rondext/segment_marker.hxx"
#include "rondext/spring_curves.hxx"
#include "rondext/supports.hxx"
#include "solcore/curve.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/surface.hxx"
#include "solcore/topology.hxx"

namespace {

// Turns the geometry of each kind of support into records of where the sheet face f meets the
// body. The global methods build a surf_surf_int with its curve, parameter range, end terminators,
// side relations and pcurves, and pass it on with the pair of faces; a vertex support gives
// edge-face points instead. The non-intersection methods only name face pairs. Edge supports take
// their parameter range from the interferences at the segment's ends, face supports from the sheet
// edge itself.
FACE* face_of(const COEDGE* c) { return c && c->loop() ? c->loop()->face() : nullptr; }
position vertex_pos(const VERTEX* v) { return v->geometry()->coords(); }

// Null covers three cases alike: no coedge, a coedge without a marker, and a marker of the other
// kind.
ATT_BL_SEG* marker_of_kind(const COEDGE* c, bool cross) {
    ATT_BL_SEG* m = c ? find_seg_attrib(c) : nullptr;
    if (m == nullptr) return nullptr;
    return (cross ? m->cross() : m->spring()) ? m : nullptr;
}

// The end terminators of the curve along spring coedge c on face f: where the next (or
// previous) spring of the blend goes on, across a cross edge when there is one.
void spring_terminators(COEDGE* c, FACE* f, surf_surf_term*& start, surf_surf_term*& end) {
    start = end = nullptr;
    // An edge that closes on one vertex has no ends, so both terminators stay null.
    if (c->start() == c->end()) return;
    COEDGE* n = c->next();
    if (n && marker_of_kind(n, true) && n->partner()) n = n->partner()->previous();
    if (n && face_of(n) == f && marker_of_kind(n, false))
        end = new surf_surf_term(vertex_pos(c->end()), par_pos(), par_pos());
    COEDGE* p = c->previous();
    if (p && marker_of_kind(p, true) && p->partner()) p = p->partner()->next();
    if (p && face_of(p) == f && marker_of_kind(p, false))
        start = new surf_surf_term(vertex_pos(c->start()), par_pos(), par_pos());
}

// A convex segment gives the left side (1, 2) and a concave one (2, 1); other convexities give
// zeros. The right side repeats the left with same_order and swaps it otherwise, so convex without
// same_order gives left (1, 2) and right (2, 1).
void set_sides(surf_surf_int* r, bl_convexity cv, bool same_order) {
    const int a = cv == bl_convexity_convex ? 1 : cv == bl_convexity_concave ? 2 : 0;
    const int b = cv == bl_convexity_convex ? 2 : cv == bl_convexity_concave ? 1 : 0;
    r->left_rel[0] = a;
    r->left_rel[1] = b;
    r->right_rel[0] = same_order ? a : b;
    r->right_rel[1] = same_order ? b : a;
}

// The result is a new pcurve, or null when the coedge has no pcurve or one without an equation.
pcurve* sheet_pcurve(COEDGE* c) {
    return c->geometry() && c->geometry()->has_equation() ? new pcurve(c->geometry()->equation()) : nullptr;
}

}  // namespace

// ---- vertex supports -------------------------------------------------------------------------

void support_vertex::attach_global_ints(COEDGE*, VERTEX*, FACE* f) {
    VERTEX* v = vertex();
    const position p = vertex_pos(v);
    const par_pos uv = f->geometry()->equation().param(p);
    for_each_coedge_leaving(v, [&](COEDGE* k) {
        // There is no curve to give here, since the contact is the one point; the pair is still
        // recorded with a null intersection.
        record_face_face_int(f, face_of(k), nullptr);
        // The parameter must belong to the vertex: a forward coedge leaves from the edge's start,
        // a reversed one from its end.
        const double t = k->sense() == FORWARD ? k->edge()->start_param() : k->edge()->end_param();
        record_edge_face_int(p, f, k->edge(), t, uv, curve_unknown, curve_unknown);
    });
}

void support_vertex::attach_non_ints(FACE* f) {
    for_each_coedge_leaving(vertex(), [&](COEDGE* k) { record_no_face_ints(f, face_of(k)); });
}

// ---- edge supports ---------------------------------------------------------------------------

void support_edge::attach_global_ints(COEDGE* c, VERTEX* v, FACE* f) {
    // Without a coedge the support meets the sheet only at v, and the first interference in the
    // list supplies the edge parameter there.
    if (c == nullptr) {
        if (v == nullptr || interferences() == nullptr) return;
        auto* first = static_cast<blend_int_edge*>(interferences());
        const position p = vertex_pos(v);
        record_edge_face_int(p, f, edge(), first->before_info().param, f->geometry()->equation().param(p),
                             curve_unknown, curve_unknown);
        return;
    }
    ATT_BL_SEG* s = find_seg_attrib(c);
    COEDGE* interior = interior_coed();
    if (s == nullptr || s->start() == nullptr || s->end() == nullptr || interior == nullptr || crv() == nullptr) return;
    auto* from = static_cast<blend_int_edge*>(s->start());
    auto* to = static_cast<blend_int_edge*>(s->end());
    // Each interference has a parameter on either side, and the ones facing the segment are
    // wanted: after the start and before the end. Along a reversed support the two sides change
    // places.
    double p_start = reversed() ? from->before_info().param : from->after_info().param;
    double p_end = reversed() ? to->after_info().param : to->before_info().param;
    // Parameters change sign with the direction: a range from 5 to 2 becomes one from -5 to -2,
    // which ascends again.
    if (interior->sense() == REVERSED) {
        p_start = -p_start;
        p_end = -p_end;
    }
    // A segment across the seam can end below its start. With period 6, a range from 5 to 1
    // becomes 5 to 7. The test on the period and the limit of 1000 steps keep the loop finite.
    if (crv()->periodic()) {
        const double period = crv()->param_period();
        for (int k = 0; period > 0.0 && p_end < p_start && k < 1000; ++k) p_end += period;
    }
    // The copy can be reversed without disturbing the support's own curve. It is negated when just
    // one of the two reversals holds, since two cancel out.
    curve* along = crv()->make_copy();
    if ((edge_dir() == bl_ed_against) != (reversed() != 0)) along->negate();
    surf_surf_term* start = nullptr;
    surf_surf_term* end = nullptr;
    spring_terminators(c, f, start, end);
    auto* record = new surf_surf_int(along, nullptr, start, end);
    record->start_param = p_start;
    record->end_param = p_end;
    set_sides(record, s->convexity(), /*same_order=*/false);
    record->pcurve1 = sheet_pcurve(c);
    if (interior->geometry() && interior->geometry()->has_equation())
        record->pcurve2 = new pcurve(interior->geometry()->equation());
    // The curve goes with the face of the interior coedge only; the face across the edge is paired
    // with f without a curve.
    record_face_face_int(f, face_of(interior), record);
    record_face_face_int(f, face_of(interior->partner()), nullptr);
}

void support_edge::attach_non_ints(FACE* f) {
    COEDGE* c = edge() ? edge()->coedge() : nullptr;
    if (c == nullptr) return;
    record_no_face_ints(f, face_of(c));
    // A partner that is null or the coedge itself adds no second face, so the pair is recorded
    // once.
    if (c->partner() && c->partner() != c) record_no_face_ints(f, face_of(c->partner()));
}

// ---- face supports ---------------------------------------------------------------------------

void support_face::attach_global_ints(COEDGE* c, VERTEX*, FACE* f) {
    if (c == nullptr || c->edge()->geometry() == nullptr) return;
    EDGE* e = c->edge();
    // The curve is taken reversed when the two senses differ, so that it runs along the coedge;
    // two reversals cancel out.
    const bool along_edge = c->sense() == e->sense();
    curve* along = e->geometry()->trans_curve(nullptr, along_edge ? 0 : 1);
    const bool forward = c->sense() == FORWARD;
    // Against the edge the ends swap and change sign, so that the range still ascends: an edge
    // from 1 to 4 gives -4 to -1.
    const double t0 = forward ? e->start_param() : -e->end_param();
    const double t1 = forward ? e->end_param() : -e->start_param();
    surf_surf_term* start = nullptr;
    surf_surf_term* end = nullptr;
    spring_terminators(c, f, start, end);
    auto* record = new surf_surf_int(along, nullptr, start, end);
    record->start_param = t0;
    record->end_param = t1;
    ATT_BL_SEG* s = find_seg_attrib(c);
    const bl_convexity cv = s ? s->convexity() : bl_convexity_unknown;
    record->tangent = tangent() != 0;
    // Where the faces are tangent both sides get the same order, so a convex segment gives (1, 2)
    // twice. A coedge without a marker has unknown convexity and gets zeros.
    set_sides(record, cv, /*same_order=*/tangent() != 0);
    if (other_pp_pcur() != nullptr) {
        // pcur() returns a fresh object, so reversing it here leaves the support's own pcurve
        // alone, and the record can keep it.
        pcurve* body_side = other_pp_pcur()->pcur();
        if (body_side && reversed()) body_side->negate();
        record->pcurve2 = body_side;
    }
    if (tangent()) {
        if (surface* aux = aux_sf()) {
            record->aux_surf = aux->make_copy();
            if (reversed()) record->aux_surf->negate();
        }
        // Both flags are set for a tangent support even when it has no auxiliary surface.
        record->aux_flag1 = 1;
        record->aux_flag2 = 1;
    }
    record->pcurve1 = sheet_pcurve(c);
    record_face_face_int(f, face(), record);
}

void support_face::attach_non_ints(FACE* f) { record_no_face_ints(f, face()); }
