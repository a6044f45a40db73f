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
#include "rondix/capping_info.hxx"
#include "rondix/capping_markers.hxx"
#include "solcore/attrib.hxx"
#include "solcore/curve.hxx"
#include "solcore/options.hxx"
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

bool names_a_blend(FACE* f) {
    return f != nullptr && find_attrib(f, ATTRIB_SYS_TYPE, ATTRIB_BLINFO_TYPE, ATTRIB_EXPBLEND_TYPE) != nullptr;
}

void keep_face(FACE* f) {
    ENTITY_LIST* list = ATT_BL_ENT::faces_to_delete();
    if (f != nullptr && list != nullptr) list->remove(f);
}

// The segment markers of a vertex that a join makes disappear go to the vertex kept.
void move_vertex_markers(VERTEX* from, VERTEX* to) {
    if (from == to) return;
    for (int steps = 0; steps < ring_walk_bound; ++steps) {
        ATT_BL_SEG* m = find_seg_attrib(from);
        if (m == nullptr) return;
        m->move(to);
    }
}

// Joins the end of r to the start of s by an edge without curve on the blend surface, as the
// sheet's faces on both sides become auxiliary.
void join_with_edge(COEDGE* r, COEDGE* s, SURFACE* surf) {
    move_vertex_markers(r->end(), s->start());
    keep_face(face_of(s));
    aded(r, s, nullptr, surf, nullptr, nullptr, 0);
    to_delete(face_of(r));
    to_delete(face_of(s));
}

// The parameter-space curve of a segment laid on an edge of a sheet built before: cut to the
// segment's interferences and run over the edge's range the other way.
PCURVE* shared_edge_pcurve(const pcurve& along, const blend_seg& seg, const EDGE* e) {
    double ts = seg.start()->param(), te = seg.end()->param();
    if (seg.support() != nullptr && seg.support()->reversed()) {
        ts = -ts;
        te = -te;
    }
    pcurve cut(along);
    const interval r = cut.param_range();
    if (ts > r.start_pt() && ts < r.end_pt()) cut = cut.split(ts);
    const interval r2 = cut.param_range();
    if (te > r2.start_pt() && te < r2.end_pt()) cut.split(te);
    cut.reparam(-e->end_param(), -e->start_param());
    return new PCURVE(cut);
}

// A section that ends at a vertex support (the ball's circle from the other contact to the
// vertex, a whole circle as a curve) runs within its parameter range from the segment's start
// to its end: the arc between the contacts never passes the circle's seam (the arc keeps off the
// torus's axis, docs/blending.md, "Blends resting on edges or vertices"), and taken the other
// way the edge's curve would run from its end to its start.
void orient_vertex_section(curve& section, const blend_int& start, const blend_int& end) {
    const bool at_vertex = (start.support() && is_VERTEX(start.support()->entity())) ||
                           (end.support() && is_VERTEX(end.support()->entity()));
    if (at_vertex && section.param(end.point()) < section.param(start.point())) section.negate();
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
        // The vertex belongs to another blend's sheet: the loop is joined to it.
        if (p == nullptr && n == nullptr) abl_raise(ABL_INCONS_SEGMS);
        COEDGE* x = vertex_->edge() ? vertex_->edge()->coedge() : nullptr;
        if (x && x->start() != vertex_) x = x->partner();
        if (x == nullptr) abl_raise(ABL_INCONS_SEGMS);
        if (face_of(x) != face_of(p ? p->partner() : n->partner()) && x->partner()) x = x->partner()->next();
        if (p) join_with_edge(x->previous(), p->partner(), surf);
        else join_with_edge(n->partner(), x, surf);
        return n ? n : p;
    }
    if (coedge_ != nullptr) {
        // An edge of a sheet built before, given by a mate: it is shared, no edge is made.
        int reversed = 0;
        bl_point_curve* pc = point_curve(reversed);
        std::unique_ptr<pcurve> along(pc ? pc->pcur() : nullptr);
        if (along && start_ && end_) {
            if (reversed) along->negate();
            coedge_->set_geometry(shared_edge_pcurve(*along, *this, coedge_->edge()));
        }
        if (p && p->end() != coedge_->start()) {
            move_vertex_markers(p->end(), coedge_->start());
            keep_face(face_of(coedge_));
            aded(p, coedge_, nullptr, surf, nullptr, nullptr, 0);
            to_delete(face_of(p));
        }
        if (ATT_CAP_INFO* info = find_cap_att(coedge_)) info->lose();
        return coedge_;
    }
    if (start_ == nullptr || end_ == nullptr) abl_raise(ABL_INCONS_SEGMS);
    int reversed = 0;
    bl_point_curve* pc = point_curve(reversed);
    curve* cc = !cap() && pc && pc->crv() ? pc->crv()->make_copy() : nullptr;
    if (cc && reversed) cc->negate();
    if (cc && cross()) orient_vertex_section(*cc, *start_, *end_);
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
    option_header* capping_option = find_option("bl_new_capping");
    const bool new_capping = capping_option != nullptr && capping_option->on();
    blend_seg* first = seg_chain_->seg();
    for_each_in_ring(first, [&](blend_seg* x) {
        COEDGE* c = x->coedge();
        if (c == nullptr) return;
        const bl_convexity cvx = x->convexity();
        FACE* lateral = x->start() ? x->start()->support()->lateral_face() : nullptr;
        if (new_capping && c->partner() != nullptr && !names_a_blend(face_of(c->partner())))
            new ATT_CAP_INFO(c->partner(), x->spring() ? lateral : nullptr, 0, /*external=*/1, nullptr, 0, nullptr,
                             nullptr, 0);
        if (new_capping && x->start() && (c->start_pos() - x->start()->point()).len() < resabs) {
            if (ATT_CAP_INFO* old = find_cap_att(c->start())) old->lose();
            new ATT_CAP_INFO(c->start(), lateral, 0, /*external=*/0, nullptr, 0, nullptr, nullptr, 0);
        }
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
