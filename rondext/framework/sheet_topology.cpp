// One face of the sheet body per sheet segment, edge by edge with the Euler operators: a
// minimal lump at the first segment's start, a spur edge per segment, and the edge that closes
// the loop off as the face on the blend surface. The faces left on the far side go onto the
// driver's list of faces to delete. The new coedges and vertices get their segment markers and
// the face the blend's marker.
#include <memory>

#include "rondext/blend_geom.hxx"
#include "rondext/blend_segments.hxx"
#include "rondext/interferences.hxx"
#include "rondext/segment_marker.hxx"
#include "rondext/spring_curves.hxx"
#include "rondext/supports.hxx"
#include "rondix/blend_info_markers.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/capping_markers.hxx"
#include "solcore/curve.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "toplix/euler_ops.hxx"

namespace {

FACE* face_of(const COEDGE* c) { return c && c->loop() ? c->loop()->face() : nullptr; }

void to_delete(FACE* f) {
    ENTITY_LIST* list = ATT_BL_ENT::faces_to_delete();
    if (f == nullptr || list == nullptr) return;
    list->add(f);
    add_del_att(f, list);
}

void keep_face(FACE* f) {
    ENTITY_LIST* list = ATT_BL_ENT::faces_to_delete();
    if (f != nullptr && list != nullptr) list->remove(f);
}

}  // namespace

COEDGE* blend_seg::make_topology(BODY* sheet, SURFACE* surf) {
    COEDGE* p = prev_coedge();
    COEDGE* n = next_coedge();
    if (point()) {
        if (vertex_ == nullptr) {
            set_vertex(n ? n->start() : p ? p->end() : nullptr);
            return n ? n : p;
        }
        if ((p && p->end() == vertex_) || (!p && n && n->start() == vertex_)) return n ? n : p;
        // Joining the loop to a vertex of another blend's sheet needs the sheets of other
        // blends, whose sharing is not built.
        sys_error(blending_error_code(BL_NOT_IMPLEM));
    }
    // An edge given by a mate belongs to a sheet built before; sharing edges between the sheets
    // of different blends is not built.
    if (coedge_ != nullptr) sys_error(blending_error_code(BL_NOT_IMPLEM));
    if (start_ == nullptr || end_ == nullptr) abl_raise(ABL_INCONS_SEGMS);
    int reversed = 0;
    bl_point_curve* pc = point_curve(reversed);
    curve* cc = !cap() && pc && pc->crv() ? pc->crv()->make_copy() : nullptr;
    if (cc && reversed) cc->negate();
    PCURVE* on_blend = nullptr;
    // pcur() gives a new pcurve each time: one is asked for and freed here.
    std::unique_ptr<pcurve> spring_pcur(pc && !cap() ? pc->pcur() : nullptr);
    if (spring_pcur) {
        if (reversed) spring_pcur->negate();
        on_blend = new PCURVE(*spring_pcur);
    }
    if (p == nullptr) {
        LUMP* lump = minlump(start_->point(), sheet);
        p = lump->shell()->face()->loop()->start();
        if ((start_->point() - end_->point()).len() < resabs) n = p;
    }
    CURVE* along = cc ? make_curve(*cc) : nullptr;
    delete cc;
    if (p && n && face_of(p) != face_of(n)) keep_face(face_of(n));
    COEDGE* made = n ? aded(p, n, along, surf, on_blend, nullptr, 0)
                     : adev(p, new APOINT(end_->point()), along, surf, on_blend, nullptr, 0);
    set_coedge(made);
    to_delete(face_of(made->partner()));
    return made;
}

void bl_segment::make_topology() {
    if (face_ != nullptr || seg_chain_ == nullptr || seg_chain_->seg() == nullptr) return;
    blend_seg* first = seg_chain_->seg();
    // Mates may split segments; the pieces come after the one processed and are visited too.
    blend_seg* s = first;
    for (int steps = 0; steps < ring_walk_bound; ++steps) {
        s->process();
        s = s->next();
        if (s == nullptr || s == first) break;
    }
    first = seg_chain_->seg();
    SURFACE* surf = make_surface(*att_->geometry()->blend_surface());
    blend_seg* chosen = first;
    for_each_in_ring(first, [&](blend_seg* x) {
        if (chosen == first && first->coedge() == nullptr && x->coedge() != nullptr) chosen = x;
    });
    blend_seg* from = chosen;
    while (from->point()) {
        from = from->next();
        if (from == chosen) abl_raise(ABL_INCONS_SEGMS);
    }
    COEDGE* last = nullptr;
    for_each_in_ring(from, [&](blend_seg* x) { last = x->make_topology(ATT_BL_ENT::sheet_body(), surf); });
    face_ = face_of(last);
    if (face_ == nullptr) abl_raise(ABL_INCONS_SEGMS);
    mark_topology();
}

void bl_segment::mark_topology() {
    blend_seg* first = seg_chain_->seg();
    for_each_in_ring(first, [&](blend_seg* x) {
        COEDGE* c = x->coedge();
        if (c == nullptr) return;
        const bl_convexity cvx = x->convexity();
        if (!x->cap()) {
            const int primary = x->spring() ? !static_cast<spring_seg*>(x)->secondary() : 1;
            auto* marker = new ATT_BL_SEG(c, x->start(), x->end(), cvx, primary, nullptr);
            if (x->cross()) {
                auto* cross = static_cast<cross_seg*>(x);
                marker->set_cross_info(cross->ref_point(), cross->spine_point(), cross->cross_normal());
            }
        }
        if (x->start() && (c->start_pos() - x->start()->point()).len() < resabs &&
            find_seg_attrib(c->start(), x->start()->support()) == nullptr)
            new ATT_BL_SEG(c->start(), x->start(), nullptr, cvx, 1, nullptr);
        if (x->end() && (c->end()->geometry()->coords() - x->end()->point()).len() < resabs &&
            find_seg_attrib(c->end(), x->end()->support()) == nullptr)
            new ATT_BL_SEG(c->end(), x->end(), nullptr, cvx, 1, nullptr);
    });
    const bl_convexity cvx = first->convexity();
    const bl_ed_convexity marked = cvx == bl_convexity_convex    ? bl_ed_convex
                                   : cvx == bl_convexity_concave ? bl_ed_concave
                                                                 : bl_ed_undefined_cvxty;
    new ATTRIB_EXPBLEND(face_, att_, marked);
}
