// The last resort of intercept capping: where a blend runs out over open boundaries of the
// body at both ends of a sheet edge left without geometry, one curve is laid across the sheet
// face between the two ends and merged into the sheet in place of the edge (docs/blending.md,
// "Intercept capping").
#include "intercept_capping_fallback.hxx"

#include <memory>

#include "../capping/open_cap_search.hxx"
#include "rondix/blend_attrib.hxx"
#include "rondix/curve_on_surface.hxx"
#include "rondix/ffblend_attrib.hxx"
#include "rondix/intercept_attrib.hxx"
#include "rondix/intercept_capping.hxx"
#include "rondix/segment_records.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/topology_differentials.hxx"

using namespace capping_detail;

namespace {

// A walk round one loop never takes more steps than this.
constexpr int loop_walk_bound = 100000;

struct end_neighbour {
    COEDGE* coedge = nullptr;
    bool two_coedges = false;  // its edge has exactly two coedges
};

bool on_two_coedge_edge(COEDGE* c) { return c->partner() != nullptr && c->partner() != c && c->partner()->partner() == c; }

// The coedge beside c on one side (before: previous), or past a spur, the first coedge whose
// neighbour that way lies on its own edge, then that neighbour.
end_neighbour open_end_neighbour(COEDGE* c, bool before) {
    end_neighbour n;
    auto step = [before](COEDGE* k) { return before ? k->previous() : k->next(); };
    COEDGE* k = step(c);
    if (k == nullptr) return n;
    if (on_two_coedge_edge(k)) {
        n.coedge = k;
        n.two_coedges = true;
        return n;
    }
    for (int i = 0; k != nullptr && k != c && i < loop_walk_bound; ++i) {
        COEDGE* beyond = step(k);
        if (beyond == nullptr) return n;
        if (beyond->edge() == k->edge()) {
            n.coedge = beyond;
            return n;
        }
        k = beyond;
    }
    return n;
}

// The capping information that tells how a neighbour that is no plain two-coedge edge ends:
// its partner's, else its partner's partner's partner's.
ATT_CAP_INFO* neighbour_record(COEDGE* n) {
    COEDGE* p = n->partner();
    if (p == nullptr) return nullptr;
    ATT_CAP_INFO* info = find_cap_att(p);
    if ((info == nullptr || info->face() == nullptr) && p->partner() != nullptr && p->partner()->partner() != nullptr)
        info = find_cap_att(p->partner()->partner());
    return info;
}

bool neighbour_end_is_open(const end_neighbour& n, ATTRIB_INTERCEPT* att, bool before) {
    if (n.two_coedges) return intercept_at_open_boundary(before ? att->start_intercept() : att->end_intercept());
    ATT_CAP_INFO* info = neighbour_record(n.coedge);
    if (info == nullptr) return false;
    return cap_ff_int_on_open_boundary(before ? info->start_ff_int() : info->end_ff_int()) != 0;
}

// The direction the curve takes at one end, for blends of slope or curvature continuity; a zero
// vector when there is none.
vector open_end_direction(const end_neighbour& n, ATTRIB_INTERCEPT* att, bool before) {
    vector none(0, 0, 0);
    if (n.two_coedges) {
        const intercept& it = before ? att->start_intercept() : att->end_intercept();
        if (it.si_rel != si_on_edge && it.si_rel != si_along_edge && it.si_rel != si_at_vertex) return none;
        if (it.si_ent == nullptr || !is_COEDGE(it.si_ent)) return none;
        auto* k = static_cast<COEDGE*>(it.si_ent);
        if (k->edge() == nullptr || k->edge()->geometry() == nullptr) return none;
        double t = static_cast<double>(it.edge_par);
        if (k->sense() == REVERSED) t = -t;
        vector d = coedge_param_dir(k, t);
        return d.len() > resnor ? d : none;
    }
    ATT_CAP_INFO* info = neighbour_record(n.coedge);
    const face_face_int* r = info == nullptr ? nullptr : before ? info->start_ff_int() : info->end_ff_int();
    if (r == nullptr) return none;
    COEDGE* k = before ? r->coedge2 : r->coedge1;
    if (k == nullptr || k->edge() == nullptr || k->edge()->geometry() == nullptr) return none;
    double t = before ? r->edge_param2 : r->edge_param;
    if (k->sense() == REVERSED) t = -t;
    vector b = coedge_param_dir(k, t) * coedge_param_norm(k, t);
    if (b.len() <= resnor) return none;
    unit_vector across = normalise(b);
    unit_vector normal = before ? coedge_end_norm(n.coedge) : coedge_start_norm(n.coedge);
    vector d = normal * across;
    return d.len() > resnor ? d : none;
}

// The crossing where the curve meets a neighbour's end: between the neighbour and the coedge
// after it (at the start), or the coedge before it and the neighbour (at the end).
face_face_int* end_crossing(double t, COEDGE* entering, COEDGE* leaving) {
    auto* r = new face_face_int(t, nullptr, leaving, cont_in, 1);
    r->coedge1 = entering;
    r->coedge2 = leaving;
    r->low_cont = cont_in;
    r->high_cont = cont_in;
    r->int_point = entering->end_pos();
    r->edge_param = coedge_end_param(entering);
    r->edge_param2 = coedge_start_param(leaving);
    return r;
}

// A capping body of one face without surface, whose loop is the curve's edge there and back.
BODY* one_edge_capping_body(curve* across, const position& a, const position& b, FACE* sheet_face, pcurve* pc,
                            face_face_int* start, face_face_int* end, COEDGE*& forward) {
    auto* va = new VERTEX(new APOINT(a));
    auto* vb = new VERTEX(new APOINT(b));
    auto* edge = new EDGE(va, vb, make_curve(*across), FORWARD);
    va->add_edge(edge);
    vb->add_edge(edge);
    forward = new COEDGE(edge, FORWARD);
    auto* back = new COEDGE(edge, REVERSED);
    forward->set_next(back);
    forward->set_previous(back);
    back->set_next(forward);
    back->set_previous(forward);
    forward->set_partner(back);
    back->set_partner(forward);
    new ATT_CAP_INFO(forward, sheet_face, /*univex=*/1, /*external=*/0, pc, 0, start, end, /*fwd=*/1);
    new ATT_CAP_INFO(back);
    auto* face = new FACE(new LOOP(forward));
    return new BODY(new LUMP(new SHELL(face)));
}

}  // namespace

int cap_intercept_across_face(COEDGE* sheet_coedge, ATTRIB_FFBLEND* blend, BODY* sheet, FACE*& result) {
    if (sheet_coedge == nullptr || blend == nullptr || sheet == nullptr) return 0;
    ATTRIB_INTERCEPT* att = find_intercept_att(sheet_coedge->edge());
    FACE* sheet_face = face_of(sheet_coedge);
    if (att == nullptr || sheet_face == nullptr || sheet_face->geometry() == nullptr) return 0;
    end_neighbour before = open_end_neighbour(sheet_coedge, true);
    end_neighbour after = open_end_neighbour(sheet_coedge, false);
    if (before.coedge == nullptr || after.coedge == nullptr) return 0;
    if (!neighbour_end_is_open(before, att, true) || !neighbour_end_is_open(after, att, false)) return 0;
    vector dir_a(0, 0, 0), dir_b(0, 0, 0);
    bool with_directions = blend->continuity() == slope_continuous || blend->continuity() == curvature_continuous;
    if (with_directions) {
        dir_a = open_end_direction(before, att, true);
        dir_b = open_end_direction(after, att, false);
    }
    position a = before.coedge->end_pos();
    position b = after.coedge->start_pos();
    const surface& surf = sheet_face->geometry()->equation();
    bool both = dir_a.len() > resnor && dir_b.len() > resnor;
    // A coedge's tangent may run either way along the boundary: the curve leaves a and arrives
    // at b heading from a towards b (a blend's section turns through less than a half turn).
    if (both) {
        vector chord = b - a;
        if (dir_a % chord < 0.0) dir_a = -dir_a;
        if (dir_b % chord < 0.0) dir_b = -dir_b;
    }
    pcurve* pc = nullptr;
    std::unique_ptr<curve> across(
        both ? make_curve_on_surface(a, b, &surf, dir_a, dir_b, NULL_REF, NULL_REF, NULL_REF, pc)
             : make_curve_on_surface(a, b, &surf, NULL_REF, NULL_REF, NULL_REF, NULL_REF, NULL_REF, pc));
    std::unique_ptr<pcurve> pcurve_holder(pc);
    if (across == nullptr) return 0;
    if (!surf.parametric()) pcurve_holder.reset();
    interval range = across->param_range();
    face_face_int* start = end_crossing(range.start_pt(), before.coedge, before.coedge->next());
    face_face_int* end = end_crossing(range.end_pt(), after.coedge->previous(), after.coedge);
    COEDGE* forward = nullptr;
    BODY* cap = one_edge_capping_body(across.get(), a, b, sheet_face, pcurve_holder.release(), start, end, forward);
    // The curve replaces the edge only when it runs between the edge's own ends; anything else
    // is refused before the sheet changes.
    ENTITY_LIST chain;
    chain.add(forward);
    int acwise = 1;
    if (!chain_fits_open_coedge(sheet_coedge, chain, acwise)) {
        delete_body(cap);
        return 0;
    }
    if (tracing(30)) vorn_fprintf(debug_file_ptr, "\ncapping across the sheet face between two open ends");
    ENTITY_LIST merged;
    merge_chain_into_sheet(sheet_coedge, chain, acwise, merged);
    delete_body(cap);
    if (merged.count() == 0) return 0;
    result = face_of(static_cast<COEDGE*>(merged[0]));
    return 1;
}
