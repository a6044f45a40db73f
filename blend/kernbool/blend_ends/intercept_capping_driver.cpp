// Intercept capping: the sheet edges the builder left without geometry (each with an
// ATTRIB_INTERCEPT) are capped by the capping search from one intercept, then from the other,
// scored by bl_cap_scorer inside a box about the blend's cross sections (docs/blending.md,
// "Intercept capping").
#include "rondix/intercept_capping.hxx"

#include "intercept_capping_fallback.hxx"

#include <cmath>

#include "rondix/blend_debug.hxx"
#include "rondix/blend_driver.hxx"
#include "rondix/blend_geometry.hxx"
#include "rondix/blend_info_markers.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/capping_info.hxx"
#include "rondix/capping_search.hxx"
#include "rondix/blend_utilities.hxx"
#include "rondix/capping_utilities.hxx"
#include "rondix/ffblend_attrib.hxx"
#include "rondix/intercept_attrib.hxx"
#include "rondix/mitres.hxx"
#include "rondix/segment_records.hxx"
#include "rondix/vblend_attrib.hxx"
#include "setrix/edge_face_attrib.hxx"
#include "solcore/attrib.hxx"
#include "solcore/debug.hxx"
#include "solcore/errors.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

namespace {

FACE* face_of(const COEDGE* c) { return c != nullptr && c->loop() != nullptr ? c->loop()->face() : nullptr; }
BODY* body_of(FACE* f) {
    if (f == nullptr || f->shell() == nullptr || f->shell()->lump() == nullptr) return nullptr;
    return f->shell()->lump()->body();
}

ATTRIB_SPRING* spring_of(const COEDGE* c) {
    if (c == nullptr) return nullptr;
    return static_cast<ATTRIB_SPRING*>(find_attrib(c->edge(), ATTRIB_SYS_TYPE, ATTRIB_BLINFO_TYPE, ATTRIB_SPRING_TYPE));
}

// One side of the region box: the spring coedge beside the capped coedge (two steps on past a
// partner in the same loop when the neighbour is no spring), its side and its parameter.
struct box_side {
    int side = -1;
    double param = 0.0;
};

box_side side_beside(COEDGE* c, ATTRIB_FFBLEND* blend, bool before) {
    box_side s;
    COEDGE* n = before ? c->previous() : c->next();
    if (n == nullptr) return s;
    if (spring_of(n) == nullptr && n->partner() != nullptr && n->partner()->loop() == n->loop()) {
        COEDGE* p = n->partner();
        n = before ? p->previous()->previous() : p->next()->next();
    }
    ATTRIB_SPRING* spring = spring_of(n);
    if (spring == nullptr) return s;
    s.side = spring->lateral_face() == blend->left_face() ? 1 : 0;
    s.param = before ? n->edge()->end_param() : n->edge()->start_param();
    return s;
}

}  // namespace

box intercept_cap_box(ATTRIB_FFBLEND* blend, COEDGE* sheet_coedge) {
    box b;
    ffblend_geom* geom = blend->find_ffblend_geometry(0, 0, nullptr, nullptr, NULL_REF);
    if (geom == nullptr) return b;
    box_side prev = side_beside(sheet_coedge, blend, true);
    box_side next = side_beside(sheet_coedge, blend, false);
    auto section = [&](double t, int side) {
        const point_cur& mine = side == 1 ? geom->left_spring : geom->right_spring;
        const point_cur& other = side == 1 ? geom->right_spring : geom->left_spring;
        add_cap_box_section(t, geom->spine, mine, other, side, b);
    };
    if (prev.side >= 0) section(prev.param, prev.side);
    if (next.side >= 0) section(next.param, next.side);
    if (prev.side >= 0 && next.side >= 0) {
        double tn = prev.side != next.side ? -next.param : next.param;
        // A spring element may hold no curve (a side cap's segment): it gives no period.
        auto spring_curve = [](const point_cur& p) { return p.is_curve() ? p.cur() : nullptr; };
        const curve* spring = spring_curve(geom->left_spring) != nullptr ? spring_curve(geom->left_spring)
                                                                         : spring_curve(geom->right_spring);
        double period = spring != nullptr ? spring->param_period() : 0.0;
        if (period > 0.0) {
            if (prev.side == 1) {
                if (tn > prev.param) tn -= std::ceil((tn - prev.param) / period) * period;
            } else if (tn < prev.param) {
                tn += std::ceil((prev.param - tn) / period) * period;
            }
        }
        section(0.5 * (prev.param + tn), prev.side);
    }
    geom->remove();
    return b;
}

bl_cap_scorer::bl_cap_scorer(COEDGE* sheet_coedge) : sheet_coedge_(sheet_coedge) {}

double bl_cap_scorer::score(cap_state* state, ENTITY_LIST& chain) {
    if (state == nullptr || chain.count() == 0 || sheet_coedge_ == nullptr) return -1.0;
    FACE* sheet_face = face_of(sheet_coedge_);
    int acwise = state->acwise();
    // The leading run on the sheet face; a coedge on it after one that is not comes back.
    COEDGE* lead_end = nullptr;
    bool left_sheet = false;
    for (int i = 0; i < chain.count(); ++i) {
        auto* c = static_cast<COEDGE*>(chain[i]);
        ATT_CAP_INFO* info = find_cap_att(c);
        bool on = info != nullptr && info->face() == sheet_face;
        if (on && left_sheet) return -1.0;
        if (on) lead_end = c;
        else left_sheet = true;
    }
    auto* last = static_cast<COEDGE*>(chain[chain.count() - 1]);
    // The far end: the record of the last coedge's partner at the cap's far end, its start when
    // acwise, else its end (a capping coedge runs back to the cap's start when not acwise).
    if (ATT_CAP_INFO* far = last->partner() != nullptr ? find_cap_att(last->partner()) : nullptr;
        far != nullptr && cap_ff_int_on_open_boundary(acwise ? far->start_ff_int() : far->end_ff_int()))
        return 0.0;
    // Without a run on the sheet face the chain names no spring to compare: rejected.
    ATT_CAP_INFO* lead = lead_end != nullptr ? find_cap_att(lead_end) : nullptr;
    const face_face_int* end_record = lead == nullptr ? nullptr : acwise ? lead->end_ff_int() : lead->start_ff_int();
    if (end_record == nullptr) return -1.0;
    COEDGE* from = acwise ? end_record->coedge2 : end_record->coedge1;
    COEDGE* found = nullptr;
    for (COEDGE* c = from; c != nullptr && found == nullptr;) {
        if (spring_of(c) != nullptr) found = c;
        c = acwise ? c->next() : c->previous();
        if (c == from) break;
    }
    if (found == nullptr) return -1.0;
    ATTRIB_SPRING* neighbour = spring_of(acwise ? sheet_coedge_->previous() : sheet_coedge_->next());
    bool same_side = neighbour != nullptr && neighbour->lateral_face() == spring_of(found)->lateral_face();
    ATTRIB_INTERCEPT* att = find_intercept_att(sheet_coedge_->edge());
    if (att != nullptr && att->sidecap()) {
        if (!same_side) return -1.0;
        bool meets = acwise ? found->start() == sheet_coedge_->end() : found->end() == sheet_coedge_->start();
        return meets ? 0.0 : 1.0;
    }
    return same_side ? 1.0 : 0.0;
}

namespace {

// The first sheet coedge of this blend's faces whose edge has no geometry and an intercept not
// yet tried from both ends.
COEDGE* next_intercept_edge(ATTRIB_FFBLEND* blend, BODY* sheet) {
    for (LUMP* l = sheet->lump(); l != nullptr; l = l->next())
        for (SHELL* sh = l->shell(); sh != nullptr; sh = sh->next())
            for (FACE* f = sh->first_face(); f != nullptr; f = f->next_face()) {
                auto* exp = static_cast<ATTRIB_EXPBLEND*>(
                    find_attrib(f, ATTRIB_SYS_TYPE, ATTRIB_BLINFO_TYPE, ATTRIB_EXPBLEND_TYPE));
                if (exp == nullptr || exp->imp_blend() != blend) continue;
                for (LOOP* lp = f->loop(); lp != nullptr; lp = lp->next()) {
                    COEDGE* c0 = lp->start();
                    COEDGE* c = c0;
                    for (int n = 0; c != nullptr && n < 100000; ++n) {
                        ATTRIB_INTERCEPT* att = find_intercept_att(c->edge());
                        if (c->edge()->geometry() == nullptr && att != nullptr &&
                            (!att->start_attempted() || !att->end_attempted()))
                            return c;
                        c = c->next();
                        if (c == c0) break;
                    }
                }
            }
    return nullptr;
}

int cap_intercept_from_end(COEDGE* sheet_coedge, ATTRIB_FFBLEND* blend, BODY* sheet, FACE*& result) {
    ATTRIB_INTERCEPT* att = find_intercept_att(sheet_coedge->edge());
    bool start_chosen = !att->start_attempted() && !att->end_attempted() ? att->preferred() != 1
                                                                         : !att->start_attempted();
    if (start_chosen) att->set_start_attempted(1);
    else att->set_end_attempted(1);
    intercept near_end = start_chosen ? att->start_intercept() : att->end_intercept();
    intercept far_end = start_chosen ? att->end_intercept() : att->start_intercept();
    int acwise = start_chosen == (sheet_coedge->sense() == FORWARD) ? 1 : 0;
    if (near_end.si_ent == nullptr || !is_COEDGE(near_end.si_ent)) return 0;
    COEDGE* body_coedge = static_cast<COEDGE*>(near_end.si_ent)->partner();
    if (body_coedge == nullptr || !intercept_on_edge(near_end.pos, near_end.edge_par, body_coedge->edge()) ||
        intercept_at_open_boundary(near_end))
        return 0;
    VERTEX* vertex = att->vertex();
    bool vertex_blend = vertex != nullptr && find_vblend_attrib(vertex) != nullptr;
    BODY* blank = body_of(face_of(body_coedge));
    FACE* sheet_face = face_of(sheet_coedge);
    init_attrib_efint_list(1);
    attach_efints_do_shf(sheet, blank, sheet_face, blend, blend->continuity() == slope_continuous, 1);
    box region = intercept_cap_box(blend, sheet_coedge);
    FACE* preferred = nullptr;
    if (far_end.si_ent != nullptr && is_COEDGE(far_end.si_ent) && static_cast<COEDGE*>(far_end.si_ent)->partner())
        preferred = face_of(static_cast<COEDGE*>(far_end.si_ent)->partner());
    cap_info info(blank, sheet, nullptr, sheet_face, acwise, blend->convex(), region, preferred);
    bl_cap_scorer scorer(sheet_coedge);
    ENTITY_LIST chain;
    int found = cap_open_coedge(sheet_coedge, body_coedge, &info, &scorer, chain);
    if (chain.count() > 0) result = face_of(static_cast<COEDGE*>(chain[0]));
    if (found && vertex_blend && far_end.si_ent != nullptr && is_COEDGE(far_end.si_ent)) {
        ATTRIB_BLEND* a = find_blend_attrib(static_cast<COEDGE*>(near_end.si_ent)->edge());
        ATTRIB_BLEND* b = find_blend_attrib(static_cast<COEDGE*>(far_end.si_ent)->edge());
        if (a != nullptr && b != nullptr && *a == *b)
            for (int i = 0; i < chain.count(); ++i) a->copy()->move(static_cast<COEDGE*>(chain[i])->edge());
    }
    return found;
}

}  // namespace

FACE* cap_intercept_edges(ATTRIB_FFBLEND* blend, BODY* sheet) {
    if (blend == nullptr || sheet == nullptr) return nullptr;
    ffblend_geom* geom = blend->find_ffblend_geometry(0, 0, nullptr, nullptr, NULL_REF);
    if (geom == nullptr) return nullptr;
    geom->remove();
    FACE* result = nullptr;
    // Each edge is offered at most twice (once from each intercept), then laid across the face
    // when both its ends lie on open body boundaries, before it is refused.
    for (COEDGE* c = next_intercept_edge(blend, sheet); c != nullptr; c = next_intercept_edge(blend, sheet)) {
        if (cap_intercept_from_end(c, blend, sheet, result)) continue;
        if (cap_intercept_from_end(c, blend, sheet, result)) continue;
        if (cap_intercept_across_face(c, blend, sheet, result)) continue;
        sys_error(blending_error_code(BL_CAP_COMPLEX));
    }
    return result;
}
