// Blend stage two: the sheet's known meetings with the blank written into the Boolean's records,
// Boolean stage one with the sheet as tool, the untouched shells kept, and the containments
// fixed. The face-face records and the shell reclassification live here.
#include <cmath>
#include <functional>
#include <vector>

#include "rondix/blend_attrib.hxx"
#include "rondix/blend_driver.hxx"
#include "rondix/blend_info_markers.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/capping_info.hxx"
#include "rondix/ffblend_attrib.hxx"
#include "rondix/vblend_attrib.hxx"
#include "rondix/vblend_geometry.hxx"
#include "crossor/surf_surf.hxx"
#include "setrix/edge_face_attrib.hxx"
#include "setrix/efint_lookup.hxx"
#include "setrix/face_face_attrib.hxx"
#include "setrix/face_face_intersection.hxx"
#include "setrix/intersection_graph_attrib.hxx"
#include "setrix/body_intersection.hxx"
#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/options.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/plane.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"

module_debug blend2_module_header("blend2");

namespace {

bool trace(int level) { return blend2_module_header.on(level); }

void dump_body(const char* title, BODY* body) {
    vorn_printf("%s", title);
    if (body != nullptr) body->debug_ent(debug_file_ptr);
    vorn_printf("\n!!!!\n\n");
}

template <class Visit>
void for_each_face(BODY* body, Visit&& visit) {
    for (LUMP* lump = body->lump(); lump != nullptr; lump = lump->next())
        for (SHELL* shell = lump->shell(); shell != nullptr; shell = shell->next())
            for (FACE* face = shell->first_face(); face != nullptr; face = face->next_face()) visit(face);
}

// The faces of the first shell of every lump (the sheet's faces as stage two reads them).
template <class Visit>
void for_each_first_shell_face(BODY* body, Visit&& visit) {
    for (LUMP* lump = body->lump(); lump != nullptr; lump = lump->next())
        if (SHELL* shell = lump->shell())
            for (FACE* face = shell->first_face(); face != nullptr; face = face->next_face()) visit(face);
}

template <class Visit>
void for_each_loop_coedge(FACE* face, Visit&& visit) {
    for (LOOP* loop = face->loop(); loop != nullptr; loop = loop->next()) {
        COEDGE* first = loop->start();
        COEDGE* c = first;
        do {
            visit(loop, c);
            c = c->next();
        } while (c != nullptr && c != first);
    }
}

ATTRIB_EXPBLEND* expblend_of(ENTITY* e) {
    return static_cast<ATTRIB_EXPBLEND*>(find_attrib(e, ATTRIB_SYS_TYPE, ATTRIB_BLINFO_TYPE, ATTRIB_EXPBLEND_TYPE, -1));
}
ATTRIB_SPRING* spring_of(ENTITY* e) {
    return e ? static_cast<ATTRIB_SPRING*>(find_attrib(e, ATTRIB_SYS_TYPE, ATTRIB_BLINFO_TYPE, ATTRIB_SPRING_TYPE, -1))
             : nullptr;
}
ATTRIB_TAN_XEDGE* tan_xedge_of(ENTITY* e) {
    return static_cast<ATTRIB_TAN_XEDGE*>(find_attrib(e, ATTRIB_SYS_TYPE, ATTRIB_BLINFO_TYPE, ATTRIB_TAN_XEDGE_TYPE, -1));
}
ATTRIB_XEDGE* xedge_of(ENTITY* e) {
    return static_cast<ATTRIB_XEDGE*>(find_attrib(e, ATTRIB_SYS_TYPE, ATTRIB_BLINFO_TYPE, ATTRIB_XEDGE_TYPE, -1));
}
ATTRIB_FFBLEND* ffblend_of(ENTITY* e) {
    return static_cast<ATTRIB_FFBLEND*>(find_attrib(e, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE, ATTRIB_FFBLEND_TYPE, -1));
}

// The other face of a tangent cross edge: the face of the marker's blend coedge, or of that
// coedge's partner when the coedge lies on the lateral face.
FACE* tangent_cross_other_face(ATTRIB_TAN_XEDGE* marker) {
    COEDGE* c = marker->coedge();
    if (c == nullptr || c->loop() == nullptr) return nullptr;
    FACE* face = c->loop()->face();
    if (face == marker->lateral_face() && c->partner() != nullptr && c->partner()->loop() != nullptr)
        face = c->partner()->loop()->face();
    return face;
}

// The convexity of the cross edge met first from c along next (or previous) whose blend
// coedge's edge is blended; undefined at a tangent cross edge without cross marker or back at c.
bl_ed_convexity neighbour_convexity(COEDGE* c, bool forward) {
    COEDGE* x = forward ? c->next() : c->previous();
    while (x != nullptr && x != c) {
        ATTRIB_XEDGE* xed = xedge_of(x->edge());
        if (xed != nullptr && xed->coedge() != nullptr) {
            ATTRIB_FFBLEND* ff = ffblend_of(xed->coedge()->edge());
            if (ff != nullptr) return ff->cvxty();
        }
        if (xed == nullptr && tan_xedge_of(x->edge()) != nullptr) break;
        x = forward ? x->next() : x->previous();
    }
    return bl_ed_undefined_cvxty;
}

bl_ed_convexity fold_cusp(bl_ed_convexity c) {
    if (c == bl_ed_convex_cusp) return bl_ed_convex;
    if (c == bl_ed_concave_cusp) return bl_ed_concave;
    return c;
}

ATTRIB_FACEINT* faceint_with(FACE* owner, FACE* other) { return find_faceint(owner, other); }

bool boxes_overlap(FACE* a, FACE* b) { return get_face_box(a) && get_face_box(b); }

void empty_faceint_unless_recorded(FACE* sheet_face, FACE* blank_face) {
    if (faceint_with(sheet_face, blank_face) == nullptr) {
        new ATTRIB_FACEINT(sheet_face, blank_face, nullptr);
        if (trace(40)) vorn_printf("\n\tempty faceint made");
    }
}

void delete_curves(ATTRIB_FACEINT* record) { zq_delete_ss_list(record->int_list); }

// The blank faces round the blank edge that an adjacent-edge marker records.
void add_faces_round_edge(EDGE* edge, ENTITY_LIST& faces) {
    COEDGE* first = edge->coedge();
    COEDGE* c = first;
    while (c != nullptr) {
        if (c->loop() != nullptr) faces.add(c->loop()->face());
        c = c->partner();
        if (c == first) break;
    }
}

struct faceint_lists {
    ENTITY_LIST blend_faces;
    ENTITY_LIST lateral_faces;
    ENTITY_LIST cap_faces;
};

// The face-face records of the spring and tangent cross edges of one blend face.
void record_blend_face(FACE* face, ATTRIB_EXPBLEND* exp, faceint_lists& lists) {
    const int slope = exp->imp_blend()->continuity() == slope_continuous;
    const bl_ed_convexity cvxty = exp->cvxty();
    if (trace(30)) vorn_printf("attach_faceints: sheet face \n\tfor blend of %s (cvxty %s %sslope continuous)\n",
                               exp->imp_blend()->entity()->type_name(), bl_ed_convexity_name(cvxty), slope ? "" : "not ");
    for (LOOP* loop = face->loop(); loop != nullptr; loop = loop->next()) {
        COEDGE* first = loop->start();
        bool prev_spring = first->previous() != nullptr && spring_of(first->previous()->edge()) != nullptr;
        COEDGE* c = first;
        do {
            bl_ed_convexity next_cvx = bl_ed_undefined_cvxty, prev_cvx = bl_ed_undefined_cvxty;
            if (cvxty == bl_ed_undefined_cvxty) {
                next_cvx = neighbour_convexity(c, true);
                prev_cvx = neighbour_convexity(c, false);
            }
            ATTRIB_SPRING* spring = spring_of(c->edge());
            ATTRIB_TAN_XEDGE* tanx = spring == nullptr ? tan_xedge_of(c->edge()) : nullptr;
            FACE* lateral = spring ? spring->lateral_face() : tanx ? tanx->lateral_face() : nullptr;
            if ((spring == nullptr && tanx == nullptr) || lateral == nullptr) {
                // No lateral face: a spring on a blank edge, or no marker; nothing to record.
                prev_spring = spring != nullptr;
                c = c->next();
                continue;
            }
            lists.lateral_faces.add(lateral);
            FACE* other = tanx ? tangent_cross_other_face(tanx) : nullptr;
            if (other != nullptr) lists.lateral_faces.add(other);
            if (spring != nullptr && prev_spring) {
                ATTRIB* adj = find_attrib(c->start(), ATTRIB_SYS_TYPE, ATTRIB_BLINFO_TYPE, ATTRIB_ADJEDGE_TYPE, -1);
                for (; adj != nullptr; adj = find_next_attrib(adj, ATTRIB_SYS_TYPE, ATTRIB_BLINFO_TYPE, ATTRIB_ADJEDGE_TYPE, -1))
                    if (EDGE* e = static_cast<ATTRIB_ADJEDGE*>(adj)->edge()) add_faces_round_edge(e, lists.lateral_faces);
            }
            prev_spring = spring != nullptr;

            bl_ed_convexity lateral_cvx = cvxty, other_cvx = cvxty;
            if (cvxty == bl_ed_undefined_cvxty) {
                prev_cvx = fold_cusp(prev_cvx);
                next_cvx = fold_cusp(next_cvx);
                if (prev_cvx == next_cvx || prev_cvx == bl_ed_undefined_cvxty) lateral_cvx = other_cvx = next_cvx;
                else if (next_cvx == bl_ed_undefined_cvxty) lateral_cvx = other_cvx = prev_cvx;
                else if (ATTRIB_SPRING* ps = spring_of(c->previous() ? c->previous()->edge() : nullptr)) {
                    const bool other_side = ps->lateral_face() != lateral;
                    lateral_cvx = other_side ? next_cvx : prev_cvx;
                    other_cvx = other_side ? prev_cvx : next_cvx;
                }
                if (trace(30)) vorn_printf("\n\tbefore set_faceint: prev cvxty %s next_cvxty %s\n",
                                           bl_ed_convexity_name(prev_cvx), bl_ed_convexity_name(next_cvx));
            }
            ATTRIB* marker = spring ? static_cast<ATTRIB*>(spring) : static_cast<ATTRIB*>(tanx);
            set_faceint(lateral, face, c, tanx != nullptr, slope, lateral_cvx, marker);
            if (tanx != nullptr && other != nullptr) set_faceint(other, face, c, 1, slope, other_cvx, marker);
            c = c->next();
        } while (c != nullptr && c != first);
    }
}

// Blank faces on a surface that several lateral faces share get empty records with the blend
// faces whose boxes they overlap, so that no false tangent curve is found there.
void record_shared_surfaces(BODY* blank, faceint_lists& lists) {
    ENTITY_LIST surfaces, shared;
    for (int i = 0; i < lists.lateral_faces.count(); ++i) {
        ENTITY* f = lists.lateral_faces[i];
        if (f == LIST_ENTRY_DELETED || f == nullptr) continue;
        SURFACE* s = static_cast<FACE*>(f)->geometry();
        if (s != nullptr && surfaces.add(s) < surfaces.count() - 1) shared.add(s);
    }
    if (shared.iteration_count() == 0) return;
    for_each_face(blank, [&](FACE* face) {
        if (lists.lateral_faces.lookup(face) >= 0 || shared.lookup(face->geometry()) < 0) return;
        lists.blend_faces.init();
        for (ENTITY* b = lists.blend_faces.next(); b != nullptr; b = lists.blend_faces.next())
            if (boxes_overlap(static_cast<FACE*>(b), face)) empty_faceint_unless_recorded(static_cast<FACE*>(b), face);
    });
}

// Samples of a face's boundary: each coedge's edge curve at a few parameters.
constexpr int side_samples = 8;
std::vector<position> boundary_samples(FACE* face) {
    std::vector<position> out;
    for_each_loop_coedge(face, [&](LOOP*, COEDGE* c) {
        const EDGE* e = c->edge();
        if (e->geometry() == nullptr || !e->geometry()->has_equation()) {
            out.push_back(c->start_pos());
            return;
        }
        const curve& cur = e->geometry()->equation();
        for (int k = 0; k <= side_samples; ++k) {
            const double t = e->start_param() + (e->end_param() - e->start_param()) * k / side_samples;
            out.push_back(cur.eval_position(t));
        }
    });
    return out;
}

// Whether the edge's curve lies in the plane (its samples within resabs).
bool edge_in_plane(const EDGE* e, const plane& pl) {
    if (e->geometry() == nullptr || !e->geometry()->has_equation()) return false;
    const curve& cur = e->geometry()->equation();
    for (int k = 0; k <= side_samples; ++k) {
        const double t = e->start_param() + (e->end_param() - e->start_param()) * k / side_samples;
        if (std::fabs((cur.eval_position(t) - pl.root_point()) % pl.normal()) > resabs) return false;
    }
    return true;
}

// Whether the face's surface, sampled between its boundary and its middle in the surface's
// parameters (the box check's samples, docs/blending.md), lies on one side of the plane: then
// it meets the plane only where it touches it, on its boundary.
bool face_on_one_side(FACE* face, const plane& pl) {
    const std::vector<position> boundary = boundary_samples(face);
    if (boundary.empty()) return false;
    bool above = false, below = false;
    for (const position& p :
         patch_samples_towards_middle(face->geometry()->equation(), boundary, {0.0, 0.25, 0.5, 0.75, 0.9})) {
        const double d = (p - pl.root_point()) % pl.normal();
        above |= d > resabs;
        below |= d < -resabs;
    }
    return !(above && below);
}

// A vertex blend's n-sided patch may have a side lying in the plane of a body face that no
// marker names (at a cusp beside a step, the side up the cusp line lies in the step's plane).
// Where the patch lies on one side of that plane it meets it only along such sides, and there
// it folds onto the plane (no cross derivative at fullness 0): marching that contact broke it
// into pieces whose ends the Boolean could not place. The sides are recorded as the pair's
// known curves instead, as tangent cross sides are, and the Boolean keeps what lies in the face.
void record_patch_sides_in_planes(BODY* blank, faceint_lists& lists) {
    lists.blend_faces.init();
    for (ENTITY* b = lists.blend_faces.next(); b != nullptr; b = lists.blend_faces.next()) {
        auto* patch = static_cast<FACE*>(b);
        ATTRIB_EXPBLEND* exp = expblend_of(patch);
        if (exp == nullptr || exp->imp_blend() == nullptr || exp->imp_blend()->identity(4) != ATTRIB_VBLEND_TYPE ||
            patch->geometry() == nullptr || patch->geometry()->equation().type() != spline_type)
            continue;
        const int slope = exp->imp_blend()->continuity() == slope_continuous;
        for_each_face(blank, [&](FACE* face) {
            if (lists.lateral_faces.lookup(face) >= 0 || faceint_with(patch, face) != nullptr || face->geometry() == nullptr ||
                face->geometry()->equation().type() != plane_type || !boxes_overlap(patch, face))
                return;
            const plane& pl = static_cast<const plane&>(face->geometry()->equation());
            std::vector<COEDGE*> held;
            for_each_loop_coedge(patch, [&](LOOP*, COEDGE* c) {
                if (edge_in_plane(c->edge(), pl)) held.push_back(c);
            });
            if (held.empty() || !face_on_one_side(patch, pl)) return;
            if (trace(30)) vorn_printf("\n\tpatch sides in the plane of a body face: %d", static_cast<int>(held.size()));
            for (COEDGE* c : held) set_faceint(face, patch, c, 1, slope, bl_ed_undefined_cvxty, nullptr);
        });
    }
}

}  // namespace

void set_faceint(FACE* body_face, FACE* sheet_face, COEDGE* c, int tangent_cross, int slope, bl_ed_convexity cvxty,
                 ATTRIB* marker) {
    ATTRIB_FACEINT* existing = faceint_with(sheet_face, body_face);
    if (existing != nullptr) {
        ATTRIB_EXPBLEND* exp = expblend_of(sheet_face);
        if (exp != nullptr) {
            ATTRIB_BLEND* blend = exp->imp_blend();
            // An edge blend's face and a vertex blend's face may each meet one body face along
            // several sides (a patch over a cusp touches the face that wraps round it along a
            // spring and a cross side): each side adds its curve.
            if (blend == nullptr || (blend->identity(4) != ATTRIB_FFBLEND_TYPE && blend->identity(4) != ATTRIB_VBLEND_TYPE))
                return;
        }
    }
    if (trace(30)) vorn_printf("set_faceint for %s coedge \n\tslope_contin %s\n\tcvxty %s face_att ",
                               tangent_cross ? "tan_x" : "spring", slope ? "T" : "F", bl_ed_convexity_name(cvxty));
    EDGE* edge = c->edge();
    if (edge->geometry() == nullptr) return;
    const bool convex = cvxty == bl_ed_convex || cvxty == bl_ed_convex_cusp;
    const bool definite = convex || cvxty == bl_ed_concave || cvxty == bl_ed_concave_cusp;
    curve* cur = edge->geometry()->equation().make_copy();
    if (c->sense() != edge->sense()) cur->negate();
    // The record's parameters run along c: an edge against its curve is negated above.
    surf_surf_term* start = nullptr;
    surf_surf_term* end = nullptr;
    const bool closed = edge->start() == edge->end();
    if (!closed) {
        start = new surf_surf_term(c->start_pos(), par_pos(), par_pos());
        end = new surf_surf_term(c->end_pos(), par_pos(), par_pos());
    }
    auto* ssi = new surf_surf_int(cur, nullptr, start, end);
    // Parameters of c's ends on the record's curve.
    const double t0 = c->sense() == FORWARD ? edge->start_param() : -edge->end_param();
    const double t1 = c->sense() == FORWARD ? edge->end_param() : -edge->start_param();
    ssi->start_param = t0;
    ssi->end_param = t1;
    if (tangent_cross) {
        ssi->tangent = true;
    } else {
        const int p = definite ? (convex ? 1 : 2) : 0;
        const int q = definite ? (convex ? 2 : 1) : 0;
        // The four side relations in the record's order, left_rel[0], left_rel[1],
        // right_rel[0], right_rel[1]; surface 1 is the sheet face that owns the record and
        // surface 2 the body face (docs/blending.md, "Blend stage two").
        ssi->left_rel[0] = p;
        ssi->left_rel[1] = q;
        ssi->right_rel[0] = slope ? p : q;
        ssi->right_rel[1] = slope ? q : p;
        ssi->tangent = slope != 0;
    }
    const surface* aux = nullptr;
    const pcurve* lateral_pcur = nullptr;
    if (auto* spring = dynamic_cast<ATTRIB_SPRING*>(marker)) {
        aux = spring->aux_surface();
        lateral_pcur = spring->lateral_pcur();
    } else if (auto* tanx = dynamic_cast<ATTRIB_TAN_XEDGE*>(marker)) {
        aux = tanx->aux_surface();
        lateral_pcur = tanx->lateral_pcur();
    }
    if (slope) {
        if (aux != nullptr) ssi->aux_surf = aux->make_copy();
        ssi->aux_flag1 = 1;
        ssi->aux_flag2 = 1;
    }
    if (lateral_pcur != nullptr) ssi->pcurve2 = new pcurve(*lateral_pcur);
    if (c->geometry() != nullptr && c->geometry()->has_equation()) ssi->pcurve1 = new pcurve(c->geometry()->equation());
    if (existing != nullptr) {
        ssi->next = existing->int_list;
        existing->int_list = ssi;
    } else {
        new ATTRIB_FACEINT(sheet_face, body_face, ssi);
        if (trace(30)) vorn_printf("\n\tnew faceint made ");
    }
    if (trace(30)) {
        vorn_printf("\tsurf_surf_int made:\n");
        ssi->debug("\t", debug_file_ptr);
    }
}

void attach_cap_face_faceints(ENTITY_LIST& cap_faces, ENTITY_LIST& sheet_faces) {
    cap_faces.init();
    for (ENTITY* e = cap_faces.next(); e != nullptr; e = cap_faces.next()) {
        FACE* cap = static_cast<FACE*>(e);
        ATT_CAP_INFO* info = find_cap_att(cap);
        FACE* body_face = info ? info->face() : nullptr;
        if (body_face == nullptr) continue;
        for_each_loop_coedge(cap, [&](LOOP*, COEDGE* c) {
            COEDGE* p = c->partner();
            if (p == nullptr || p->loop() == nullptr) return;
            FACE* neighbour = p->loop()->face();
            if (sheet_faces.lookup(neighbour) < 0) return;
            if (ATTRIB_FACEINT* rec = faceint_with(neighbour, body_face)) delete_curves(rec);
            else new ATTRIB_FACEINT(neighbour, body_face, nullptr);
        });
    }
    cap_faces.init();
    for (ENTITY* e = cap_faces.next(); e != nullptr; e = cap_faces.next()) {
        FACE* cap = static_cast<FACE*>(e);
        ATT_CAP_INFO* info = find_cap_att(cap);
        FACE* body_face = info ? info->face() : nullptr;
        sheet_faces.add(cap);
        ENTITY_LIST kept;
        for_each_loop_coedge(cap, [&](LOOP*, COEDGE* c) {
            ATT_CAP_INFO* edge_info = find_cap_att(c->edge());
            if (edge_info == nullptr) return;
            if (edge_info->face() != nullptr) kept.add(edge_info->face());
            COEDGE* k = edge_info->coi_coedge();
            if (k != nullptr && k->partner() != nullptr && k->partner()->loop() != nullptr) {
                FACE* f = k->partner()->loop()->face();
                kept.add(f);
                empty_faceint_unless_recorded(cap, f);
            }
        });
        ATTRIB* a = find_attrib(cap, ATTRIB_SYS_TYPE, ATTRIB_FACEINT_TYPE, -1, -1);
        while (a != nullptr) {
            ATTRIB* next = find_next_attrib(a, ATTRIB_SYS_TYPE, ATTRIB_FACEINT_TYPE, -1, -1);
            auto* rec = static_cast<ATTRIB_FACEINT*>(a);
            if (rec->blank_face == nullptr || !boxes_overlap(cap, rec->blank_face)) rec->lose();
            else if (kept.lookup(rec->blank_face) < 0) delete_curves(rec);
            a = next;
        }
        if (body_face == nullptr) continue;
        for_each_loop_coedge(body_face, [&](LOOP*, COEDGE* c) {
            if (c->partner() == nullptr || c->partner()->loop() == nullptr) return;
            FACE* h = c->partner()->loop()->face();
            ATTRIB_FACEINT* rec = faceint_with(cap, h);
            const bool overlap = boxes_overlap(cap, h);
            if (rec != nullptr && !overlap) rec->lose();
            else if (rec == nullptr && overlap) new ATTRIB_FACEINT(cap, h, nullptr);
        });
    }
}

void attach_faceints(BODY* sheet, BODY* blank) {
    faceint_lists lists;
    for_each_first_shell_face(sheet, [&](FACE* face) {
        ATTRIB_EXPBLEND* exp = expblend_of(face);
        if (exp == nullptr) {
            if (find_cap_att(face) != nullptr) lists.cap_faces.add(face);
            return;
        }
        if (exp->end_cap() || exp->imp_blend() == nullptr || exp->imp_blend()->entity() == nullptr) return;
        lists.blend_faces.add(face);
        record_blend_face(face, exp, lists);
    });
    record_shared_surfaces(blank, lists);
    record_patch_sides_in_planes(blank, lists);
    option_header* remote = find_option("bl_remote_ints");
    if (remote != nullptr && !remote->on() && lists.lateral_faces.iteration_count() > 0) {
        lists.lateral_faces.init();
        FACE* first = static_cast<FACE*>(lists.lateral_faces.next());
        BODY* owner = first->shell() && first->shell()->lump() ? first->shell()->lump()->body() : nullptr;
        if (owner != nullptr) for_each_face(owner, [&](FACE* f) { lists.lateral_faces.add(f); });
    }
    attach_cap_face_faceints(lists.cap_faces, lists.blend_faces);
    if (trace(40)) vorn_printf("\n in lists, %d blend faces %d lateral faces", lists.blend_faces.iteration_count(),
                               lists.lateral_faces.iteration_count());
    lists.blend_faces.init();
    for (ENTITY* b = lists.blend_faces.next(); b != nullptr; b = lists.blend_faces.next()) {
        lists.lateral_faces.init();
        for (ENTITY* l = lists.lateral_faces.next(); l != nullptr; l = lists.lateral_faces.next())
            empty_faceint_unless_recorded(static_cast<FACE*>(b), static_cast<FACE*>(l));
    }
}

void rebuild_blend_intgraph(BODY* blank, BODY* graph) {
    auto* old = static_cast<ATTRIB_INTGRAPH*>(find_attrib(graph, ATTRIB_SYS_TYPE, ATTRIB_INTGRAPH_TYPE, -1, -1));
    shell_lump* old_list = old != nullptr ? old->sl_list() : nullptr;
    shell_lump* list = nullptr;
    for (LUMP* lump = blank->lump(); lump != nullptr; lump = lump->next())
        for (SHELL* shell = lump->shell(); shell != nullptr; shell = shell->next()) {
            bool named = false;
            for (shell_lump* s = old_list; s != nullptr && !named; s = s->next()) named = s->entity() == shell;
            if (!named) list = new shell_lump(list, static_cast<ENTITY*>(shell), 1, nullptr, face_retain);
        }
    for (shell_lump* s = old_list; s != nullptr; s = s->next()) {
        const face_body_rel rel = s->rel() == face_unknown ? face_unknown : face_retain;
        list = new shell_lump(list, s->entity(), s->blank_entity(), s->other_entity(), rel);
    }
    if (old != nullptr) old->lose();
    new ATTRIB_INTGRAPH(graph, list);
}

BODY* blend_stage_two(BODY* sheet, BODY* blank) {
    if (trace(40)) {
        dump_body("\n\n!!!! Sheet at start of blend2:\n\n", sheet);
        dump_body("\n\n!!!! Blank at start of blend2:\n\n", blank);
    }
    init_attrib_efint_list(1);
    ENTITY_LIST blends;
    for_each_face(sheet, [&](FACE* face) {
        ATTRIB_EXPBLEND* exp = expblend_of(face);
        if (exp != nullptr && !exp->end_cap() && exp->imp_blend() != nullptr) blends.add(exp->imp_blend());
    });
    blends.init();
    for (ENTITY* b = blends.next(); b != nullptr; b = blends.next()) static_cast<ATTRIB_BLEND*>(b)->attach_ints(sheet, blank);
    attach_efints(sheet, blank);
    attach_faceints(sheet, blank);
    // Vertex blends at the ends of the listed edge blends are not built yet: no vertex carries
    // one, so there is none to append or to lose at a cuspate vertex here.
    if (trace(40)) {
        dump_body("\n\n!!!! Sheet before face-face ints:\n\n", sheet);
        dump_body("\n\n!!!! Blank before face-face ints:\n\n", blank);
    }
    BODY* graph = bool_stage_one(sheet, blank);
    if (graph == nullptr) return nullptr;
    rebuild_blend_intgraph(blank, graph);
    fix_blend_ctmnts(graph);
    return graph;
}
