// The rebuild of a mitred sheet end with the Euler operators (gap edges, the cross edge in one
// or two pieces, triangular capping faces, the old cross edge killed) and the helpers the
// mitre decision calls: moving a corner, splitting a sheet edge where the other sheet's is
// split, and the face-face records for the later Boolean (docs/blending.md, "Mitres").
#include "mitre_rebuild.hxx"

#include <memory>

#include "rondix/blend_debug.hxx"
#include "rondix/blend_info_markers.hxx"
#include "rondix/mitre_sheets.hxx"
#include "rondix/segment_records.hxx"
#include "setrix/face_face_attrib.hxx"
#include "setrix/face_face_intersection.hxx"
#include "solcore/attrib.hxx"
#include "solcore/curve.hxx"
#include "solcore/debug.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "toplix/euler_ops.hxx"

namespace {

bool tracing(int level) { return blend1_module_header.on(level); }

FACE* face_of(const COEDGE* c) { return c != nullptr && c->loop() != nullptr ? c->loop()->face() : nullptr; }

// The two parameter curves of a new edge made from an intersection record: the noted one (or
// the record's first when its surface is parametric) on the left, the record's second,
// negated, on the right (docs/blending.md, "Mitres").
struct edge_pcurves {
    PCURVE* left = nullptr;
    PCURVE* right = nullptr;
};
edge_pcurves pcurves_for(const surf_surf_int& r, PCURVE* noted, const surface* left_surf, const surface* right_surf) {
    edge_pcurves p;
    if (noted != nullptr && left_surf != nullptr && left_surf->parametric()) {
        p.left = noted;
    } else if (r.pcurve1 != nullptr && left_surf != nullptr && left_surf->parametric()) {
        p.left = new PCURVE(*r.pcurve1);
    }
    if (r.pcurve2 != nullptr && right_surf != nullptr && right_surf->parametric()) {
        pcurve negated(*r.pcurve2);
        negated.negate();
        p.right = new PCURVE(negated);
    }
    return p;
}

// An unbounded copy of the coedge's edge curve running the coedge's way (or against it).
CURVE* unbounded_along(COEDGE* c, bool reversed) {
    std::unique_ptr<curve> copy(c->edge()->geometry()->equation().make_copy());
    if ((c->sense() != c->edge()->sense()) != reversed) copy->negate();
    copy->unlimit();
    return make_curve(*copy);
}

SURFACE* oriented_surface(FACE* f) {
    std::unique_ptr<surface> s(f->geometry()->equation().make_copy());
    if (f->sense() == REVERSED) s->negate();
    return make_surface(*s);
}

PCURVE* negated_partner_pcurve(COEDGE* q) {
    COEDGE* partner = q->partner();
    if (partner == nullptr || partner->geometry() == nullptr || !partner->geometry()->has_equation()) return nullptr;
    pcurve copy(partner->geometry()->equation());
    copy.negate();
    return new PCURVE(copy);
}

// The capping face on the lateral face of one side: a spur from p's end to the capping corner
// along the body edge, closed back onto p's start along the other sheet's spring.
void make_capping_face(COEDGE* p, const position& cap_corner, COEDGE* along_body, COEDGE* other_spring,
                       FACE* lateral, bool right_side) {
    if (tracing(30)) vorn_fprintf(debug_file_ptr, right_side ? "\nmaking right capping face" : "\nmaking left capping face");
    if (lateral == nullptr || lateral->geometry() == nullptr) return;
    if (right_side) {
        COEDGE* e2 = adev(p, new APOINT(cap_corner), unbounded_along(along_body, false), nullptr,
                          negated_partner_pcurve(along_body), nullptr, 0);
        aded(e2, p, unbounded_along(other_spring, true), oriented_surface(lateral), nullptr, nullptr, 0);
    } else {
        COEDGE* e3 = adev(p, new APOINT(cap_corner), unbounded_along(other_spring, true), nullptr, nullptr, nullptr, 0);
        aded(e3, p, unbounded_along(along_body, false), oriented_surface(lateral), negated_partner_pcurve(along_body),
             nullptr, 0);
    }
}

// The sheet face's record with the side's lateral face. A gap edge lies on the lateral face and
// is recorded as the pair's curve; without a gap the side ends at its corner, and the edge there
// is the mitre's cross curve, which meets the lateral face only at that corner: the pair has no
// curve. Recorded as the pair's curve, the cross curve's far end (the corner on the other
// lateral face) lay inside the pair's region wherever the lateral face's box reached it (on a
// prism of other than four sides), and the Boolean built an edge along the cross curve on a
// face it does not lie on.
void side_record(const mitre_rebuild& b, const mitre_side& side, FACE* sheet_face, COEDGE* cur) {
    if (side.lateral == nullptr) return;  // one lateral face: the record would name no face
    if (b.univex && side.gap)
        attach_faceint(sheet_face, side.lateral, cur, side.cap != b.cvx ? 1 : 0);
    else
        attach_null_faceint(sheet_face, side.lateral);
}

}  // namespace

COEDGE* rebuild_mitred_end(mitre_rebuild& b) {
    COEDGE* this_sc = b.this_sc;
    FACE* sheet_face = face_of(this_sc->partner());
    const surface* s1 = sheet_face->geometry() != nullptr ? &sheet_face->geometry()->equation() : nullptr;
    COEDGE* cur = this_sc;
    if (b.right.gap && b.right.gap_curve != nullptr) {
        const surface* right_test = b.right.gap_curve->surface2;
        edge_pcurves pc = pcurves_for(*b.right.gap_curve, b.right.gap_pcurve, s1, right_test);
        cur = adev(cur, new APOINT(b.right.gap_end), make_curve(*b.right.gap_curve->cur), nullptr, pc.left, pc.right, 0);
    }
    if (b.right.cap) make_capping_face(cur->partner(), b.right.cap_corner, b.this_partner->previous(), b.r2,
                                       b.right.lateral, true);
    side_record(b, b.right, sheet_face, cur);

    edge_pcurves cross_pc = pcurves_for(*b.cross, nullptr, s1, b.s2);
    CURVE* cross_curve = make_curve(*b.cross->cur);
    COEDGE* cross = nullptr;
    bool left_gap = b.left.gap && b.left.gap_curve != nullptr;
    if (b.two_pieces && b.second_cross != nullptr)
        cross = adev(cur, new APOINT(b.junction), cross_curve, nullptr, cross_pc.left, cross_pc.right, 0);
    else if (left_gap)
        cross = adev(cur, new APOINT(b.left.gap_end), cross_curve, nullptr, cross_pc.left, cross_pc.right, 0);
    else
        cross = aded(cur, this_sc, cross_curve, nullptr, cross_pc.left, cross_pc.right, 0);
    cur = cross;
    if (b.two_pieces && b.second_cross != nullptr) {
        edge_pcurves pc = pcurves_for(*b.second_cross, nullptr, s1, b.s2);
        CURVE* c2 = make_curve(*b.second_cross->cur);
        cur = left_gap ? adev(cur, new APOINT(b.left.gap_end), c2, nullptr, pc.left, pc.right, 0)
                       : aded(cur, this_sc, c2, nullptr, pc.left, pc.right, 0);
    }
    if (left_gap) {
        edge_pcurves pc = pcurves_for(*b.left.gap_curve, b.left.gap_pcurve, s1, b.s2);
        cur = aded(cur, this_sc, make_curve(*b.left.gap_curve->cur), nullptr, pc.left, pc.right, 0);
    }
    if (b.left.cap) make_capping_face(cur->partner(), b.left.cap_corner, b.this_coedge->next(), b.l2, b.left.lateral,
                                      false);
    side_record(b, b.left, sheet_face, cur);
    kefl(this_sc);
    return cross->partner();
}

void move_sheet_corner(segend* end, int pair, int seg, position pos) {
    intercept& it = seg ? end->left_intercept : end->right_intercept;
    if (tracing(40)) vorn_fprintf(debug_file_ptr, "\nmove_sheet_corner (pair:%s, seg:%s)", pair ? "left" : "right",
                                  seg ? "left" : "right");
    it.pos = pos;
    COEDGE* p = end->cross_sh_coed->partner();
    COEDGE* c = pair ? p->next() : p->previous();
    VERTEX* corner = pair ? c->start() : c->end();
    for (ATTRIB* a = find_leaf_attrib(corner, ATTRIB_ADJEDGE_TYPE); a != nullptr; a = find_leaf_attrib(corner, ATTRIB_ADJEDGE_TYPE))
        a->lose();
    corner->set_geometry(new APOINT(pos));
    EDGE* e = c->edge();
    e->set_start(e->start());
    e->set_end(e->end());
    e->set_param_range(nullptr);
}

void bl_split_edge(COEDGE* coedge, COEDGE* other_coedge) {
    position pos = other_coedge->start()->geometry()->coords();
    if (tracing(40)) vorn_fprintf(debug_file_ptr, "\nbl_split_edge called for coedge ");
    EDGE* e = coedge->edge();
    VERTEX* w = e->end();
    auto* v = new VERTEX(new APOINT(pos));
    auto* n = new EDGE(v, w, e->geometry(), e->sense());
    if (w->edge_linked(e)) {
        w->delete_edge(e);
        w->add_edge(n);
    }
    e->set_end(v);
    v->add_edge(e);
    e->set_param_range(nullptr);
    n->set_param_range(nullptr);
    COEDGE* k = e->coedge()->sense() == FORWARD ? e->coedge() : e->coedge()->partner();
    COEDGE* j = k->partner();
    auto* nk = new COEDGE(n, FORWARD, k, k->next());
    auto* nj = new COEDGE(n, REVERSED, j->previous(), j);
    nk->set_owner(k->owner());
    nj->set_owner(j->owner());
    nk->set_partner(nj);
    nj->set_partner(nk);
    n->set_coedge(nk);
    auto take = [](COEDGE* to, COEDGE* from) {
        if (from != nullptr && from->geometry() != nullptr) to->set_geometry(new PCURVE(from->geometry()));
    };
    take(nk, other_coedge);
    take(nj, other_coedge->partner());
    take(k, other_coedge->previous());
    take(j, other_coedge->partner()->next());
}

int is_spring_edge(EDGE* edge) {
    int result = edge != nullptr && find_leaf_attrib(edge, ATTRIB_SPRING_TYPE) != nullptr ? 1 : 0;
    if (tracing(40)) vorn_fprintf(debug_file_ptr, "\n\tis_spring_edge returning %s for edge ", result ? "T" : "F");
    return result;
}

void attach_faceint(FACE* sheet_face, FACE* bl_face, COEDGE* sh_coedge, int convex) {
    EDGE* e = sh_coedge->edge();
    if (e->geometry() == nullptr || sheet_face == nullptr || bl_face == nullptr) return;
    if (tracing(30)) vorn_fprintf(debug_file_ptr, "attach_faceint: %s\n", convex ? "convex" : "concave");
    bool rev = (sh_coedge->sense() != e->sense()) == (convex != 0);
    curve* c = e->geometry()->equation().make_copy();
    if (rev) c->negate();
    surf_surf_term* start = nullptr;
    surf_surf_term* end = nullptr;
    if (e->start() != e->end()) {
        position a = sh_coedge->start()->geometry()->coords(), z = sh_coedge->end()->geometry()->coords();
        start = new surf_surf_term(rev ? z : a, par_pos(), par_pos());
        end = new surf_surf_term(rev ? a : z, par_pos(), par_pos());
    }
    if (ATTRIB_FACEINT* known = find_faceint(sheet_face, bl_face)) {
        known->int_list = new surf_surf_int(c, known->int_list, start, end);
        return;
    }
    auto* ssi = new surf_surf_int(c, nullptr, start, end);
    ssi->kind = 0;
    ssi->left_rel[0] = convex ? 1 : 2;
    ssi->left_rel[1] = convex ? 2 : 1;
    ssi->right_rel[0] = convex ? 2 : 1;
    ssi->right_rel[1] = convex ? 1 : 2;
    new ATTRIB_FACEINT(sheet_face, bl_face, ssi);
}

void attach_null_faceint(FACE* sheet_face, FACE* bl_face) {
    if (sheet_face == nullptr || bl_face == nullptr) return;
    new ATTRIB_FACEINT(sheet_face, bl_face, nullptr);
}
