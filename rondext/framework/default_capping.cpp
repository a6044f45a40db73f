// The default capping of an entity-entity blend: each sheet edge left without a curve where the
// blend stops is handed to the blending library's open-end processing as the open end of a
// face-face blend segment made for it, and the interferences are moved to where the cap ends.
#include <set>

#include "rondext/blend_geom.hxx"
#include "rondext/blend_geometry_support.hxx"
#include "rondext/blend_segments.hxx"
#include "rondext/boolean_records.hxx"
#include "rondext/capping.hxx"
#include "rondext/interferences.hxx"
#include "rondext/segment_marker.hxx"
#include "rondext/spring_curves.hxx"
#include "rondext/supports.hxx"
#include "rondix/blend_geometry.hxx"
#include "rondix/blend_info_markers.hxx"
#include "rondix/open_ends.hxx"
#include "rondix/segment_records.hxx"
#include "solcore/attrib.hxx"
#include "solcore/curve.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/straight.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

namespace {

FACE* face_of(const COEDGE* c) { return c && c->loop() ? c->loop()->face() : nullptr; }
position vertex_pos(const VERTEX* v) { return v->geometry()->coords(); }
const unit_vector zero_dir(0.0, 0.0, 0.0);

// Grows the surface of the face beyond the capping coedge over the blend surface's box, so
// that the cap can be cut from it; only parametric surfaces are grown.
void extend_face_beyond(COEDGE* c, double t, const position& p, const box& blend_box) {
    COEDGE* across = c->partner();
    FACE* f = face_of(across);
    if (f == nullptr || f->geometry() == nullptr) return;
    const surface& s = f->geometry()->equation();
    if (!s.parametric()) return;
    const par_pos uv = coedge_surface_param(across, t, &p);
    surface* grown = s.make_copy();
    if (extend_surface_to_box(*grown, uv, blend_box)) f->set_geometry(make_surface(*grown));
    delete grown;
}

// Moves the end of the blend at the sheet vertex v to where the cap put it: a new interference
// of the support at the vertex's parameter on its spring, named by the spring coedge's marker
// (the end at `end_of` or the start) and the vertex's marker.
void move_interference(support_entity* s, VERTEX* v, COEDGE* spring_coedge, bool end_of) {
    const bl_point_curve* spring = s->spring_point_curve();
    if (spring == nullptr || spring->crv() == nullptr) return;
    const double t = spring->crv()->param(vertex_pos(v));
    blend_int* moved = s->request_int(t);
    if (ATT_BL_SEG* m = spring_coedge ? find_seg_attrib(spring_coedge) : nullptr) {
        if (end_of) m->set_end(moved);
        else m->set_start(moved);
    }
    if (ATT_BL_SEG* vm = find_seg_attrib(v, s)) vm->set_start(moved);
}

}  // namespace

int cap_open_blend_edge(ATT_BL_ENT* att, COEDGE* c, COEDGE*& first, COEDGE*& last) {
    first = last = c;
    ATT_BL_SEG* ms = find_seg_attrib(c->start(), att);
    ATT_BL_SEG* me = find_seg_attrib(c->end(), att);
    if (ms == nullptr || me == nullptr || ms->start() == nullptr || me->start() == nullptr) abl_raise(ABL_CAP_COMPLEX);
    blend_int* i0 = ms->start();
    blend_int* i1 = me->start();
    const bool side_cap = i0->support() == i1->support();
    if (ms->convexity() != me->convexity()) abl_raise(ABL_CAP_COMPLEX);
    const bl_ed_convexity capping_cvx = ms->convexity() == bl_convexity_convex ? bl_ed_convex : bl_ed_concave;

    position spine_point(0, 0, 0);
    unit_vector spine_dir = zero_dir;
    if (!side_cap) {
        position unused;
        att->geometry()->eval_xcrv_info(i0, unused, spine_point, spine_dir);
    }
    double t0 = 0.0, t1 = 0.0;
    COEDGE* c0 = i0->capping_coed(1, t0);
    COEDGE* c1 = i1->capping_coed(0, t1);
    if (c0 == nullptr && c1 == nullptr) abl_raise(side_cap ? ABL_SIDECAP_COMPLEX : ABL_INSUFF_GEOM);
    if (c0 == nullptr || c1 == nullptr) abl_raise(side_cap ? ABL_SIDECAP_COMPLEX : ABL_EXT_FAIL);

    const intercept at_i0(c0, i0->point(), t0, zero_dir);
    const intercept at_i1(c1, i1->point(), t1, zero_dir);
    const box blend_box = att->geometry()->blend_surface()->bound(par_box());
    extend_face_beyond(c0, t0, i0->point(), blend_box);
    extend_face_beyond(c1, t1, i1->point(), blend_box);

    const bool flip = side_cap || i0->support()->reversed();
    auto* end = new segend(0.0, spine_point, spine_dir, flip ? at_i0 : at_i1, flip ? at_i1 : at_i0, nullptr, nullptr,
                           nullptr);
    const curve& no_curve = NULL_REF;
    point_cur left(no_curve), right(no_curve);
    // A side cap runs along one support: its spine is no curve (and its direction is none).
    point_cur spine = side_cap ? point_cur(no_curve) : point_cur(straight(spine_point, spine_dir, 1.0));
    // The side holding i0's intercept takes i0's support's auxiliary surface, the other i1's.
    point_cur& side0 = flip ? left : right;
    point_cur& side1 = flip ? right : left;
    if (const surface* aux = i0->support()->aux_sf()) side0.set_aux_surf(*aux);
    if (const surface* aux = i1->support()->aux_sf()) side1.set_aux_surf(*aux);
    auto* geom = new ffblend_geom(left, right, spine, nullptr);
    ffsegment seg(nullptr, nullptr, nullptr, nullptr, geom, flip ? end : nullptr, flip ? nullptr : end);
    geom->remove();

    COEDGE* before = c->previous();
    COEDGE* after = c->next();
    process_open_end(c, nullptr, &seg, flip ? 1 : 0, capping_cvx, NULL_REF, NULL_REF);
    first = before ? before->next() : nullptr;
    last = after ? after->previous() : nullptr;
    const bool filled = first && last && first->edge()->geometry() && last->edge()->geometry();
    if (!filled) abl_raise(side_cap ? ABL_SIDECAP_FAIL : ABL_ENDCAP_FAIL);
    const bool start_off = (vertex_pos(first->start()) - i0->point()).len() > resabs;
    const bool end_off = (vertex_pos(last->end()) - i1->point()).len() > resabs;
    if (side_cap) {
        if (start_off || end_off) abl_raise(ABL_SIDECAP_FAIL);
        return 1;
    }
    if (start_off) move_interference(i0->support(), first->start(), before, /*end_of=*/true);
    if (end_off) move_interference(i1->support(), last->end(), after, /*end_of=*/false);
    return 1;
}

void ATT_BL_ENT::process_caps() { cap_sheet_open_edges(this, sheet_body(), cap_open_blend_edge); }

void cap_sheet_open_edges(ATT_BL_ENT* att, BODY* sheet, const sheet_edge_capper& cap) {
    // A coedge capped once and found open again would be capped for ever.
    std::set<COEDGE*> capped;
    for (int pass = 0; pass < ring_walk_bound; ++pass) {
        bool found = false;
        for (FACE* f : faces_of_blend(sheet, att))
            for (LOOP* l = f->loop(); l != nullptr; l = l->next()) {
                COEDGE* start = l->start();
                COEDGE* stop = start->previous();
                COEDGE* c = start;
                for (int steps = 0; c != nullptr && steps < ring_walk_bound; ++steps) {
                    COEDGE* next = c->next();
                    bool at_stop = c == stop;
                    if (c->edge()->geometry() == nullptr) {
                        if (!capped.insert(c).second) abl_raise(ABL_CAP_COMPLEX);
                        COEDGE* first = nullptr;
                        COEDGE* last = nullptr;
                        cap(att, c, first, last);
                        found = true;
                        next = last ? last->next() : nullptr;
                        // The cap's pieces replace c: the scan ends where c's loop did.
                        COEDGE* x = first;
                        for (int k = 0; x != nullptr && k < ring_walk_bound; ++k, x = x->next()) {
                            if (x == stop) at_stop = true;
                            if (x == last) break;
                        }
                    }
                    if (at_stop || next == start) break;
                    c = next;
                }
            }
        if (!found) return;
    }
    abl_raise(ABL_CAP_COMPLEX);
}
