// The external capping state: its step across one blank face along the curve where that face
// meets the sheet face, its children across the face's boundary, and the capping sheet of a
// solution (docs/blending.md, "Capping an open coedge").
#include "open_cap_search.hxx"
#include "rondix/capping_assembly.hxx"
#include "rondix/capping_int_state.hxx"
#include "rondix/capping_markers.hxx"

using namespace capping_detail;

namespace capping_detail {

namespace {

int live_states = 0;

// A touch of a curve and a surface of unit size is found within about the square root of
// resabs of the true point; ten times that keeps a second crossing apart from the touch.
const double touch_separation = 10.0 * std::sqrt(resabs);

// Whether the edge meets the sheet face's surface anywhere but at p.
bool crosses_elsewhere(EDGE* edge, FACE* sheet_face, const position& p) {
    const curve& c = edge->geometry()->equation();
    double a = edge->start_param(), b = edge->end_param();
    if (edge->sense() == REVERSED) {
        a = -edge->end_param();
        b = -edge->start_param();
    }
    std::unique_ptr<surface> s(oriented_copy(sheet_face));
    curve_bounds bounds(false, c.eval_position(a), a, false, c.eval_position(b), b);
    curve_surf_int* hits = int_cur_sur(c, *s, bounds);
    bool elsewhere = false;
    for (curve_surf_int* h = hits; h != nullptr; h = h->next) elsewhere = elsewhere || (h->int_point - p).len() > touch_separation;
    delete_curve_surf_ints(hits);
    return elsewhere;
}

}  // namespace

// Where the sheet's open end meets a blank edge the crossing is often a touch (the spring runs
// tangent to the face the edge bounds), which an edge-surface intersection finds poorly: the
// edge's record for the sheet face is made at the known point instead, as the blend's spring
// ends are recorded. An edge that meets the surface elsewhere too is left to the intersector.
void seed_edge_record(EDGE* edge, FACE* sheet_face, const position& p) {
    if (edge == nullptr || edge->geometry() == nullptr || find_efint(edge, sheet_face) != nullptr) return;
    double t = 0.0;
    if (near(edge->start_pos(), p)) {
        t = edge->start_param();
    } else if (near(edge->end_pos(), p)) {
        t = edge->end_param();
    } else {
        const curve& c = edge->geometry()->equation();
        if (!c.test_point(p)) return;
        t = c.param(p);
        if (edge->sense() == REVERSED) t = -t;
        if (t < edge->start_param() - resnor || t > edge->end_param() + resnor) return;
    }
    if (crosses_elsewhere(edge, sheet_face, p)) return;
    auto* cs = new curve_surf_int(nullptr, p, t, curve_unknown, curve_unknown);
    auto* ef = new edge_face_int(nullptr, edge, cs);
    ef->int_point = p;
    ef->param = t;
    ef->body = body_of(sheet_face);
    ef->rel = ef_inside;
    new ATTRIB_EFINT(edge, sheet_face, ef, edge->start_param(), edge->end_param());
    for (VERTEX* v : {edge->start(), edge->end()})
        if (near(v->geometry()->coords(), p)) {
            if (find_vfint(v, sheet_face) == nullptr) new ATTRIB_EFINT(v, sheet_face, ef, 0, 0);
            ef->vertex = v;
            break;
        }
}

}  // namespace capping_detail


external_cap_state::external_cap_state(const position& p, FACE* face, FACE* other_face, cap_info* info,
                                       cap_state* parent, open_cap_search* search, int along, bool beyond)
    : cap_state(p, face, other_face, info, parent), search_(search), along_(along), beyond_(beyond) {
    ++live_states;
}

external_cap_state::~external_cap_state() {
    --live_states;
    if (cap_sheet_ != nullptr) cap_delete_body(cap_sheet_);
}

int external_cap_state::live_count() { return live_states; }

int external_cap_state::solution() {
    children();
    return solution_flag_;
}

bool external_cap_state::outside_region_or_revisited() const {
    if (!strictly_inside(region(), P())) return true;
    // A fork stands where its two walks start: it is no earlier visit.
    for (dfs_state* a = parent(); a != nullptr; a = a->parent())
        if (!static_cast<external_cap_state*>(a)->fork_ && near(static_cast<cap_state*>(a)->P(), P())) return true;
    return false;
}

cap_state* external_cap_state::get_children() {
    ++search_->expanded;
    if (outside_region_or_revisited()) return nullptr;
    if (other_face() == search_->sheet_face || traced_over_blank_) return expand_along_sheet();
    // A cap over a blank face: the root tries first the capping face traced on the face's
    // surface (a step body), then the walks along the face's boundary.
    if (along_ == 0 && parent() == nullptr) {
        traced_over_blank_ = true;
        cap_state* traced = expand_along_sheet();
        if (solution_flag_ != 0) return nullptr;
        traced_over_blank_ = false;
        seed_edge_record(search_->start_edge, search_->sheet_face, P());
        fork_ = true;
        cap_state* walks = fork_both_ways();
        if (traced == nullptr) return walks;
        // The walks come after the last of the traced step's children.
        cap_state* last = traced;
        while (last->next() != nullptr) last = last->next();
        last->set_next(walks);
        return traced;
    }
    if (along_ == 0) {
        fork_ = true;
        return fork_both_ways();
    }
    if (!trace_along_boundary()) return nullptr;
    if (near(far_end_, search_->far_point)) {
        build_closing_cap_sheet();
        solution_flag_ = cap_sheet_ != nullptr ? 1 : 0;
        return nullptr;
    }
    // The far end must stand strictly inside the region for the cap to go on from it.
    if (!strictly_inside(region(), far_end_)) return nullptr;
    if (beyond_) return nullptr;  // a walk past the face's boundary ends at the far point or nowhere
    return children_along();
}

void cap_collect_chain(COEDGE* c0, BODY* sheet, int acwise, int take_partners, ENTITY_LIST& chain) {
    if (c0 == nullptr) return;
    COEDGE* last = c0;
    int bound = 0;
    for (COEDGE* c = acwise ? c0->previous() : c0->next(); c != nullptr && c != c0 && bound < 100000;
         c = acwise ? c->previous() : c->next(), ++bound)
        if (find_cap_att(c, sheet) != nullptr) last = c;
    bound = 0;
    for (COEDGE* c = last; c != nullptr && c != c0 && bound < 100000; c = acwise ? c->next() : c->previous(), ++bound)
        chain.add(take_partners ? c->partner() : c);
}

