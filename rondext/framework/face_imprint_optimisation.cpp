// The face-imprint optimisation of a two-entity blend between two faces on a spline blend
// surface: once decided (an intersection-curve edge between the faces, or a spring end on a
// vertex of their shared edges), the shared edges' meetings with the temporary face of the
// support's imprint are recorded beforehand, so that the imprint reuses them.
#include "rondext/blend_geom.hxx"
#include "rondext/blend_segments.hxx"
#include "rondext/boolean_records.hxx"
#include "rondext/spring_curves.hxx"
#include "rondext/supports.hxx"
#include "setrix/edge_face_attrib.hxx"
#include "solcore/curve.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

namespace {

// Accepts a null coedge or one without a loop and gives null, so the partner of a boundary edge
// can be passed without a check.
FACE* face_of(const COEDGE* c) { return c && c->loop() ? c->loop()->face() : nullptr; }
position vertex_pos(const VERTEX* v) { return v->geometry()->coords(); }

template <class Visit>
void for_each_face_coedge(FACE* face, Visit&& visit) {
    for (LOOP* l = face->loop(); l != nullptr; l = l->next()) {
        COEDGE* c = l->start();
        // The walk ends at a null next in an open loop or on return to the start in a closed one.
        // The bound stops it if the ring never comes back to its start.
        for (int steps = 0; c != nullptr && steps < ring_walk_bound; ++steps) {
            visit(c);
            c = c->next();
            if (c == l->start()) break;
        }
    }
}

}  // namespace

// Returns 1 when the shared edges have been recorded against the temporary face, and 0 when the
// caller must find the intersections itself. It applies just to a blend of two faces, with sup
// being one of them and its spring curve known.
int ATT_BL_ENT_ENT::optimise_face_imprint(support_face* sup, FACE* temporary) {
    support_entity* s1 = support();
    support_entity* s2 = s1 ? s1->next() : nullptr;
    auto* f1 = dynamic_cast<support_face*>(s1);
    auto* f2 = dynamic_cast<support_face*>(s2);
    if (f1 == nullptr || f2 == nullptr || sup == nullptr || (sup != f1 && sup != f2)) return 0;
    FACE* f = sup->face();
    FACE* g = (sup == f1 ? f2 : f1)->face();
    const bl_point_curve* spring = sup->spring_point_curve();
    if (spring == nullptr || spring->crv() == nullptr) return 0;
    const interval range = spring->crv()->param_range();
    // The value -1 means undecided. The answer and the vertices found are kept on the attribute,
    // so later calls skip this search; backup() comes first because members change.
    if (face_imprint_state_ == -1) {
        backup();
        face_imprint_state_ = 0;
        const surface* blend = geometry() ? geometry()->blend_surface() : nullptr;
        // Without a spline blend surface and a finite spring range the state stays 0 and the
        // optimisation is off.
        if (blend != nullptr && blend->type() == spline_type && range.finite()) {
            const position p0 = spring->crv()->eval_position(range.start_pt());
            const position p1 = spring->crv()->eval_position(range.end_pt());
            for_each_face_coedge(f, [&](COEDGE* c) {
                EDGE* e = nullptr;
                // Only the start vertex of each coedge is tested below. Taking the edge of the
                // previous coedge as well lets the far vertex of the last shared edge be reached,
                // from the coedge that follows it.
                if (face_of(c->partner()) == g) e = c->edge();
                else if (c->previous() && face_of(c->previous()->partner()) == g) e = c->previous()->edge();
                if (e == nullptr) return;
                if (e->geometry() && e->geometry()->equation().type() == intcurve_type) face_imprint_state_ = 1;
                const position at = vertex_pos(c->start());
                // The spring's start is tried first, so if both its ends lie at this vertex it is
                // noted as the start vertex only.
                if ((at - p0).len() < resabs) {
                    start_vertex_ = c->start();
                    face_imprint_state_ = 1;
                } else if ((at - p1).len() < resabs) {
                    end_vertex_ = c->start();
                    face_imprint_state_ = 1;
                }
            });
        }
    }
    if (face_imprint_state_ == 0) return 0;
    for_each_face_coedge(f, [&](COEDGE* c) {
        // The recording pass covers just the edges between the two support faces; the other edges
        // of the face get no record here.
        if (face_of(c->partner()) != g) return;
        EDGE* e = c->edge();
        bool at_vertex = false;
        // Both ends are examined, so an edge that joins the two spring ends gets a record at each.
        for (VERTEX* v : {e->start(), e->end()}) {
            if (v != start_vertex_ && v != end_vertex_) continue;
            at_vertex = true;
            const double t = v == e->start() ? e->start_param() : e->end_param();
            // The spring parameter becomes the first surface parameter on the temporary face, with
            // 0 as the second. For a spring range of 0 to 5, a meeting at the end vertex is
            // recorded at (5, 0).
            const double s = v == start_vertex_ ? range.start_pt() : range.end_pt();
            record_edge_face_int(vertex_pos(v), temporary, e, t, par_pos(s, 0.0), curve_unknown, curve_unknown);
        }
        // The edge meets the temporary face nowhere.
        if (!at_vertex) new ATTRIB_EFINT(e, temporary, nullptr, e->start_param(), e->end_param());
    });
    return 1;
}
