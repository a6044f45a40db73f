// The hook the blending driver calls at an end of a face-face round that rolls onto other
// entities: a constant-radius entity-entity blend between the entities beyond the end, seeded
// from the end's section, is appended to the driver's list.
#include "crossor/edge_convexity.hxx"
#include "rondext/abl_errors.hxx"
#include "rondext/const_radius_blend.hxx"
#include "rondext/spring_curves.hxx"
#include "rondext/startup.hxx"
#include "rondix/blend_debug.hxx"
#include "rondix/blend_utilities.hxx"
#include "rondix/const_round.hxx"
#include "rondix/segment_records.hxx"
#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/topology.hxx"

namespace {

void trace(int level, const char* text) {
    if (blend1_module_header.on(level)) vorn_fprintf(debug_file_ptr, "%s", text);
}

void give_up(const char* why) {
    trace(30, why);
    trace(30, "\n\tGive up");
}

// Whether the blend runs on smoothly past the intercept: only an intercept on or along an
// edge that is not smooth there stops it.
bool smooth_side(const intercept& side) {
    if (side.si_rel != si_on_edge && side.si_rel != si_along_edge) return true;
    auto* c = static_cast<COEDGE*>(side.si_ent);
    return c != nullptr && c->edge() != nullptr && bl_edge_param_smooth(c->edge(), side.edge_par) != 0;
}

// The entity beyond the intercept (a face, or the edge of a coedge), null at a vertex or where
// it is unknown.
ENTITY* next_entity(const intercept& side) {
    if (side.si_rel == si_unknown || side.si_rel == si_at_vertex || side.si_ent == nullptr) return nullptr;
    if (is_COEDGE(side.si_ent)) return static_cast<COEDGE*>(side.si_ent)->edge();
    return side.si_ent;
}

bl_par_info next_param(ENTITY* e, const intercept& side) {
    if (is_EDGE(e)) return bl_par_info(static_cast<double>(side.edge_par));
    if (is_FACE(e)) return bl_par_info(side.face_pars);
    abl_raise(ABL_TRANS_COMPLEX);
}

// A vertex or edge owner becomes the body the edge lies in.
ENTITY* owner_body(ENTITY* owner) {
    if (is_VERTEX(owner)) owner = static_cast<VERTEX*>(owner)->edge();
    if (owner == nullptr || !is_EDGE(owner)) return owner;
    COEDGE* c = static_cast<EDGE*>(owner)->coedge();
    LOOP* l = c ? c->loop() : nullptr;
    FACE* f = l ? l->face() : nullptr;
    SHELL* sh = f ? f->shell() : nullptr;
    LUMP* lu = sh ? sh->lump() : nullptr;
    return lu ? static_cast<ENTITY*>(lu->body()) : owner;
}

}  // namespace

void do_rondext_processing(ATTRIB_FFBLEND* att, ENTITY_LIST& blends, segend* seg, int at_start) {
    if (blend1_module_header.on(20))
        vorn_fprintf(debug_file_ptr, "\n\ndo_rondext_processing called at %s for ffbl att %p and seg %p\n",
                     at_start ? "start" : "end", static_cast<void*>(att), static_cast<void*>(seg));
    if (smooth_side(seg->left_intercept) && smooth_side(seg->right_intercept)) {
        give_up("\n\tBoth edges smooth");
        return;
    }
    ENTITY* left = next_entity(seg->left_intercept);
    ENTITY* right = next_entity(seg->right_intercept);
    if (left == nullptr || right == nullptr) {
        give_up("\n\tCould not determine next entities to blend");
        abl_raise(ABL_TRANS_COMPLEX);
    }
    const bl_ed_convexity c = att->cvxty();
    const int convex = c == bl_ed_convex || c == bl_ed_convex_smooth || c == bl_ed_convex_cusp;
    if (att->identity(5) != ATTRIB_CONST_ROUND_TYPE) {
        give_up("\n\tCan't yet do anything but const rounds");
        return;
    }
    const double radius = static_cast<ATTRIB_CONST_ROUND*>(att)->radius();
    if (seg->spine_dir.len() == 0.0) {
        seg->spine_pos = pos_from_segend(seg);
        seg->spine_dir = dir_from_segend(seg, at_start, convex);
        if (blend1_module_header.on(30)) {
            vorn_fprintf(debug_file_ptr, "\n\tseg now ");
            seg->debug(debug_file_ptr);
        }
    }
    // The seed's direction points away from the face-face blend.
    const unit_vector away = at_start ? -seg->spine_dir : seg->spine_dir;
    const bl_par_info left_par = next_param(left, seg->left_intercept);
    const bl_par_info right_par = next_param(right, seg->right_intercept);
    auto* seed = new bl_earmark(left, seg->left_intercept.pos, left_par, right, seg->right_intercept.pos, right_par,
                                seg->spine_pos, seg->spine_pos, away, 0.0);
    auto* made = new ATT_BL_CR(owner_body(att->owner()), convex ? bl_convexity_convex : bl_convexity_concave,
                               NULL_REF, radius);
    made->set_parent(seg->cross_sh_coed);
    made->set_earmark(seed);
    if (!made->set_entities(left, right)) {
        give_up("\n\tNew attribute not made successfully");
        made->lose();
        return;
    }
    const int index = blends.add(made);
    if (blend1_module_header.on(10)) {
        vorn_fprintf(debug_file_ptr, "\n\nmaking new ATT_BL_CR attribute %p at end of list (%d)\n\n",
                     static_cast<void*>(made), index);
        made->debug_ent(debug_file_ptr);
        vorn_fprintf(debug_file_ptr, "\n");
    }
}
