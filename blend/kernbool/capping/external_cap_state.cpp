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
    : cap_state(p, face, other_face, info, parent), search_(search), along_(along), beyond_(beyond) {}

external_cap_state::~external_cap_state() {
    if (cap_sheet_ != nullptr) cap_delete_body(cap_sheet_);
}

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

// Takes the piece an expanded trace drew (from P to its far end, as the edge runs), its
// parameter curve on the sheet face and the crossings of the face's boundary at both ends; false
// when the trace drew nothing or did not end on the face's boundary.
bool external_cap_state::take_traced_piece(const int_state* trace) {
    COEDGE* L = trace->coedge();
    const surf_surf_int* cv = trace->curve_record();
    if (L == nullptr || cv == nullptr || cv->cur == nullptr || L->edge()->geometry() == nullptr) return false;
    EDGE* e = L->edge();
    ATT_CAP_INFO* blank_side = find_cap_att(L->partner());
    if (blank_side == nullptr) return false;
    position far = e->end_pos();
    const face_face_int* at_P = nullptr;
    const face_face_int* at_far = nullptr;
    for (const face_face_int* r : {blank_side->start_ff_int(), blank_side->end_ff_int()}) {
        if (r == nullptr) continue;
        if (at_P == nullptr && near(r->int_point, P())) at_P = r;
        else if (at_far == nullptr && near(r->int_point, far)) at_far = r;
    }
    if (at_P == nullptr || at_far == nullptr || near(far, P())) return false;
    std::unique_ptr<curve> whole(e->geometry()->equation().make_copy());
    if (e->sense() == REVERSED) whole->negate();
    double ta = e->start_param(), tb = e->end_param();
    if (!(tb > ta)) return false;
    piece_.reset(whole->subset(interval(ta, tb)));
    sheet_pcurve_.reset();
    if (cv->pcurve1 != nullptr && other_face()->geometry()->equation().parametric())
        sheet_pcurve_ = sheet_pcurve_piece(*cv->pcurve1, trace->direction(), ta, tb);
    far_end_ = far;
    start_record_ = *at_P;
    end_record_ = *at_far;
    for (face_face_int* r : {&start_record_, &end_record_}) {
        r->next = nullptr;
        r->low_int = r->high_int = r->primary_int = nullptr;  // the lists' own records stay with them
    }
    return true;
}

// Traces the curve where this node's face meets the sheet face from P, into the face, to the
// next point where it crosses the face's boundary.
bool external_cap_state::trace_step() {
    FACE* f = face();
    FACE* g = other_face();
    // Only the steps of a cap that runs along the sheet face are traced here.
    if (f == nullptr || g == nullptr || g != search_->sheet_face || f->geometry() == nullptr ||
        g->geometry() == nullptr || body_of(f) != info()->blank)
        return false;
    for_face_coedges(f, [&](COEDGE* c) {
        seed_edge_record(c->edge(), g, P());
        seed_edge_record(c->edge(), g, search_->far_point);
    });
    // One expansion of an intersection capping state without start face draws the piece: the
    // curve of the two faces from P into f to the nearest crossing ahead, as a capping edge in
    // a scratch body whose blank-side capping information holds the crossings of f's boundary.
    FACE* scratch_face = new FACE();
    BODY* scratch = new BODY(new LUMP(new SHELL(scratch_face)));
    int_cap_info trace_info(info()->blank, info()->sheet, nullptr, g, acwise(), convex(), region(), nullptr, scratch);
    trace_info.piece_only = true;
    auto* trace = new int_state(P(), f, g, &trace_info, nullptr);
    ++*trace;
    trace->solution();
    bool traced = take_traced_piece(trace);
    --*trace;
    delete_body(scratch);
    if (!traced) return false;
    if (tracing(30)) {
        vorn_fprintf(debug_file_ptr, "\ncapping step across face ");
        debug_pointer(f, debug_file_ptr);
        vorn_fprintf(debug_file_ptr, " from (%g, %g, %g) to (%g, %g, %g)", P().x(), P().y(), P().z(), far_end_.x(),
                     far_end_.y(), far_end_.z());
    }
    return true;
}

cap_state* external_cap_state::get_children() {
    ++search_->expanded;
    if (outside_region_or_revisited()) return nullptr;
    bool on_sheet = other_face() == search_->sheet_face;
    if (!on_sheet && along_ == 0) {
        fork_ = true;
        return fork_both_ways();
    }
    if (on_sheet ? !trace_step() : !trace_along_boundary()) return nullptr;
    bool closes = near(far_end_, search_->far_point);
    if (on_sheet && !extend_cap_sheet(closes)) return nullptr;
    if (closes) {
        if (!on_sheet) build_closing_cap_sheet();
        solution_flag_ = cap_sheet_ != nullptr ? 1 : 0;
        return nullptr;
    }
    // The far end must stand strictly inside the region for the cap to go on from it.
    if (!strictly_inside(region(), far_end_)) return nullptr;
    if (beyond_) return nullptr;  // a walk past the face's boundary ends at the far point or nowhere
    return on_sheet ? children_across() : children_along();
}

// One child for each face of the blank across the face's boundary at the far end, never a
// face the path has crossed; those on the preferred face first when "cap_pref#erence" is "old".
cap_state* external_cap_state::children_across() {
    std::vector<FACE*> faces;
    auto consider = [&](COEDGE* c) {
        if (c == nullptr || c->partner() == nullptr) return;
        for (COEDGE* k = c->partner(); k != nullptr && k != c; k = k->partner()) {
            FACE* across = face_of(k);
            bool fresh = across != nullptr && across != face() && across->geometry() != nullptr &&
                         body_of(across) == info()->blank;
            for (cap_state* a = this; fresh && a != nullptr; a = static_cast<cap_state*>(a->parent()))
                fresh = a->face() != across;
            for (FACE* x : faces) fresh = fresh && x != across;
            if (fresh) faces.push_back(across);
        }
    };
    consider(end_record_.coedge1);
    consider(end_record_.coedge2);
    if (cap_preference_is_old() && info()->preferred_face != nullptr) {
        std::vector<FACE*> ordered;
        for (FACE* x : faces)
            if (x == info()->preferred_face) ordered.push_back(x);
        for (FACE* x : faces)
            if (x != info()->preferred_face) ordered.push_back(x);
        faces.swap(ordered);
    }
    cap_state* head = nullptr;
    cap_state* tail = nullptr;
    for (FACE* x : faces) {
        auto* child = new external_cap_state(far_end_, x, other_face(), info(), this, search_);
        if (tail == nullptr) head = child;
        else tail->set_next(child);
        tail = child;
    }
    return head;
}

// This node's own capping sheet (each node keeps one, so sibling branches never share
// entities): at the root a new body holding the root's piece; below it a copy of the parent's
// sheet (cap_copy_capping_sheet) with this node's piece laid on after the copy of the parent's
// capping coedge. A piece is an edge whose sheet-side coedge (capping information on the sheet
// face) runs along the cap and whose partner (on the blank face crossed) comes back; the loop
// runs the sheet side out and the blank side back (acwise), or the reverse, so that the chain
// walk meets the sheet side in the cap's order. `closes`: the piece ends at the far point.
bool external_cap_state::extend_cap_sheet(bool closes) {
    COEDGE* prev = nullptr;
    BODY* sheet = nullptr;
    auto* up = static_cast<external_cap_state*>(parent());
    if (up != nullptr) {
        if (up->cap_sheet_ == nullptr || up->coedge() == nullptr) return false;
        sheet = cap_copy_capping_sheet(up->cap_sheet_, up->coedge(), prev);
        if (prev == nullptr) {
            if (sheet != nullptr) cap_delete_body(sheet);
            return false;
        }
    }
    COEDGE* open = search_->open;
    int acwise = info()->acwise;
    VERTEX* from = prev != nullptr ? prev->end() : new VERTEX(new APOINT(P()));
    auto* e = new EDGE(from, new VERTEX(new APOINT(far_end_)), make_curve(*piece_), FORWARD);
    if (prev != nullptr) from->add_edge(e);
    auto* l = new COEDGE(e, FORWARD);
    auto* q = new COEDGE(e, REVERSED);
    face_face_int* ls = nullptr;
    face_face_int* le = nullptr;
    if (up == nullptr) {
        ls = new face_face_int();
        ls->int_point = P();
        ls->coedge1 = acwise ? open->previous() : open;
        ls->coedge2 = acwise ? open : open->next();
    }
    if (closes) {
        le = new face_face_int();
        le->int_point = far_end_;
        le->coedge1 = acwise ? open : open->previous();
        le->coedge2 = acwise ? open->next() : open;
    }
    pcurve* pc = sheet_pcurve_ != nullptr ? new pcurve(*sheet_pcurve_) : nullptr;
    new ATT_CAP_INFO(l, search_->sheet_face, /*univex=*/1, /*external=*/0, pc, 0, ls, le, /*fwd=*/1);
    new ATT_CAP_INFO(q, face(), /*univex=*/1, /*external=*/1, nullptr, 0, cap_copy_ff_int(&end_record_),
                     cap_copy_ff_int(&start_record_), /*fwd=*/0);
    new ATT_COPY_MARKER(e);
    if (prev == nullptr) {
        link(l, q);
        link(q, l);
        auto* face = new FACE(new LOOP(l));
        new ATT_COPY_MARKER(face);
        sheet = new BODY(new LUMP(new SHELL(face)));
    } else if (acwise) {
        COEDGE* back = prev->next();
        link(prev, l);
        link(l, q);
        link(q, back);
    } else {
        COEDGE* back = prev->previous();
        link(back, q);
        link(q, l);
        link(l, prev);
    }
    if (prev != nullptr) {
        l->set_owner(prev->owner());
        q->set_owner(prev->owner());
    }
    cap_sheet_ = sheet;
    set_coedge(l);
    return true;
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

