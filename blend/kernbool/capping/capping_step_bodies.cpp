// The step bodies of the capping search along the sheet face: the capping edges a node's step
// draws, traced by a nested intersection capping search into a body of their own, and the
// capping coedge a node stands on in its capping sheet (docs/blending.md, "Capping-sheet
// assembly").
#include "open_cap_search.hxx"
#include "rondix/capping_assembly.hxx"
#include "rondix/capping_int_state.hxx"

using namespace capping_detail;

namespace {

constexpr int ring_walk_bound = 1024;

// Where the trace starts or ends on a blank edge the crossing is often a touch: every blank
// edge through the point gets its record for the sheet face at the known point first.
void seed_blank_edges(BODY* blank, FACE* sheet_face, const position& p) {
    ENTITY_LIST faces;
    get_faces(blank, faces);
    for (int i = 0; i < faces.count(); ++i)
        for_face_coedges(static_cast<FACE*>(faces[i]), [&](COEDGE* c) { seed_edge_record(c->edge(), sheet_face, p); });
}

// The face a capping coedge lies beside: the one its capping information names, else its own
// face (with `through_face`, the face that face's capping information names when it has one).
FACE* capping_face(COEDGE* c, bool through_face) {
    if (c == nullptr) return nullptr;
    if (ATT_CAP_INFO* ci = find_cap_att(c); ci != nullptr) return ci->face();
    FACE* f = face_of(c);
    if (through_face && f != nullptr)
        if (ATT_CAP_INFO* fi = find_cap_att(f); fi != nullptr && fi->face() != nullptr) return fi->face();
    return f;
}

// Links the children in order: with the default preference those whose other face is the
// search's preferred face first, each group in its own order.
cap_state* order_children(const std::vector<cap_state*>& children, const cap_info* info) {
    std::vector<cap_state*> ordered;
    FACE* preferred = cap_preference_is_old() ? info->preferred_face : nullptr;
    if (preferred != nullptr)
        for (cap_state* c : children)
            if (c->other_face() == preferred) ordered.push_back(c);
    for (cap_state* c : children)
        if (preferred == nullptr || c->other_face() != preferred) ordered.push_back(c);
    for (size_t i = 0; i + 1 < ordered.size(); ++i) ordered[i]->set_next(ordered[i + 1]);
    return ordered.empty() ? nullptr : ordered.front();
}

}  // namespace

BODY* cap_make_step_body(external_cap_state* n, const position* stop) {
    if (n == nullptr || n->info() == nullptr || n->face() == nullptr || n->other_face() == nullptr) return nullptr;
    cap_info* I = n->info();
    if (body_of(n->other_face()) != I->sheet) return cap_make_step_body_on_blank(n);
    FACE* bare = new FACE();
    BODY* body = new BODY(new LUMP(new SHELL(bare)));
    // Below the root the trace is already in the capping sheet: an empty step body, which no
    // merge takes.
    if (n->prev_coedge() != nullptr) return body;
    seed_blank_edges(I->blank, n->other_face(), n->P());
    int_cap_info nested(I->blank, I->sheet, nullptr, I->sheet_face, I->acwise, I->convex, I->region, nullptr, body);
    nested.stop_point = stop;
    auto* root = new int_state(n->P(), n->face(), n->other_face(), &nested, nullptr);
    ++*root;
    dfs_state* found = perform_depth_first_search(root, nullptr);
    if (found == nullptr) {
        cap_delete_body(body);
        return nullptr;
    }
    --*found;
    return body;
}

COEDGE* cap_find_state_coedge(external_cap_state* n) {
    BODY* sheet = n != nullptr ? n->cap_sheet() : nullptr;
    if (sheet == nullptr) return nullptr;
    int acwise = n->acwise();
    for (LUMP* l = sheet->lump(); l != nullptr; l = l->next())
        for (SHELL* s = l->shell(); s != nullptr; s = s->next())
            for (FACE* f = s->first_face(); f != nullptr; f = f->next_face()) {
                COEDGE* found = nullptr;
                for_face_coedges(f, [&](COEDGE* c) {
                    if (found != nullptr) return;
                    if (!near(acwise ? c->start_pos() : c->end_pos(), n->P())) return;
                    if (capping_face(c, true) == n->other_face() && capping_face(c->partner(), false) == n->face())
                        found = c;
                });
                if (found != nullptr) return found;
            }
    return nullptr;
}

// A node of a traced step: along the sheet face (the root's step body is the nested trace from
// P across the blank's faces) or over a blank face (the root's step body is the capping face
// traced on that face's surface). Each node below walks on along it in its own copy of its
// parent's capping sheet. The node's coedge is the traced edge from P beside its face; the
// coedge met next round the far end decides: on the sheet face the cap closes there (a
// solution when the trace comes back to the sheet's boundary at the open coedge's far end),
// on a blank face the one child goes on across it.
cap_state* external_cap_state::expand_along_sheet() {
    auto* up = static_cast<external_cap_state*>(parent());
    int acwise = info()->acwise;
    if (up == nullptr) {
        cap_sheet_ = cap_make_step_body(this, &search_->far_point);
        if (cap_sheet_ == nullptr) return nullptr;
    } else {
        if (up->cap_sheet_ == nullptr || up->coedge() == nullptr) return nullptr;
        cap_sheet_ = cap_copy_capping_sheet(up->cap_sheet_, up->coedge(), prev_coedge_);
        if (cap_sheet_ == nullptr || prev_coedge_ == nullptr) return nullptr;
        // The step goes on along the parent's capping face when the coedge after the parent's
        // lies beside this node's other face; otherwise it needs a capping face of its own.
        COEDGE* c = prev_coedge_->partner();
        c = c == nullptr ? nullptr : acwise ? c->previous() : c->next();
        if (c == nullptr || c->partner() == nullptr) return nullptr;
        if (capping_face(c->partner(), true) != other_face()) {
            // Over blank faces the capping face on this node's other face is traced as its own
            // step and laid into this node's copy of the capping sheet; along the sheet face
            // the trace is the root's alone.
            if (!traced_over_blank_ || body_of(face()) != info()->blank || body_of(other_face()) != info()->blank)
                return nullptr;
            bool laid = cap_lay_turned_face(this);
            if (tracing(30))
                vorn_fprintf(debug_file_ptr, "\ncapping step onto a face round the vertex: %s",
                             laid ? "its capping face laid in" : "none");
            if (!laid) return nullptr;
        }
    }
    COEDGE* mine = cap_find_state_coedge(this);
    if (mine == nullptr || mine->partner() == nullptr) return nullptr;
    set_coedge(mine);
    COEDGE* m = acwise ? mine->partner()->previous() : mine->partner()->next();
    ATT_CAP_INFO* im = m != nullptr ? find_cap_att(m) : nullptr;
    if (im == nullptr) return nullptr;
    FACE* F = im->face();
    far_end_ = acwise ? mine->end_pos() : mine->start_pos();
    if (tracing(30)) {
        vorn_fprintf(debug_file_ptr, "\ncapping step across face ");
        debug_pointer(face(), debug_file_ptr);
        vorn_fprintf(debug_file_ptr, " from (%g, %g, %g) to (%g, %g, %g)", P().x(), P().y(), P().z(), far_end_.x(),
                     far_end_.y(), far_end_.z());
    }
    if (F != nullptr && body_of(F) == info()->sheet) {
        // Over a blank face a cap that comes to the sheet short of the open coedge's far end
        // goes on over the surface of the face across its last coedge: that capping face is
        // traced from the far end and laid into this node's capping sheet along the coedge.
        if (traced_over_blank_ && !near(far_end_, search_->far_point) && up != nullptr &&
            body_of(face()) == info()->blank) {
            COEDGE* stand = cap_lay_next_surface_face(cap_sheet_, mine, face(), other_face(), info(), search_->far_point);
            if (tracing(30))
                vorn_fprintf(debug_file_ptr, "\ncapping step onto the next surface: %s",
                             stand != nullptr ? "its capping face laid in" : "none");
            if (stand == nullptr) return nullptr;
            set_coedge(stand);
            solution_flag_ = 1;
            return nullptr;
        }
        solution_flag_ = closes_on_sheet(mine, m, im) && near(far_end_, search_->far_point) ? 1 : 0;
        return nullptr;
    }
    if (F == nullptr || !strictly_inside(region(), far_end_)) return nullptr;
    FACE* G = capping_face(m->partner(), true);
    if (G == nullptr) return nullptr;
    // Along the sheet face the trace is univex: its one child goes on across F. Over a blank
    // face the step's capping face goes on across F (the across child), after the side
    // children: the faces round the far end onto which the cap may turn.
    if (!im->univex() && !traced_over_blank_) return nullptr;
    auto make = [&](FACE* f, FACE* g) {
        auto* child = new external_cap_state(far_end_, f, g, info(), this, search_);
        child->traced_over_blank_ = traced_over_blank_;
        return child;
    };
    if (im->univex()) return make(F, G);
    std::vector<cap_state*> children;
    for (COEDGE* k : side_candidates(mine, im, G)) children.push_back(make(face_of(k->partner()), face_of(k)));
    cap_state* across = make(F, G);
    if (cap_preference_is_min())
        children.insert(children.begin(), across);
    else
        children.push_back(across);
    return order_children(children, info());
}

// The side candidates of a step that is not univex: the coedges met walking round the far end
// of the node's coedge from the blank boundary coedge its record there names (round the
// vertex there, or across the edge when the point lies inside one), in walk order. Each one's
// face is a face the cap may turn onto, the face across it the face the next capping edge is
// cut along. Skipped: the face across the next coedge (G) and the node's other face, an edge
// without the convexity opposite to the cap's or smooth or a cusp, the edge where the next
// coedge's curve starts, and the faces of the node and its ancestors.
std::vector<COEDGE*> external_cap_state::side_candidates(COEDGE* mine, ATT_CAP_INFO* im, FACE* G) const {
    std::vector<COEDGE*> found;
    int acwise = info()->acwise;
    ATT_CAP_INFO* i = find_cap_att(mine->partner());
    const face_face_int* r = i == nullptr ? nullptr : acwise ? i->start_ff_int() : i->end_ff_int();
    if (r == nullptr || r->coedge1 == nullptr || r->coedge2 == nullptr) return found;
    bool at_vertex = !(r->coedge1 == r->coedge2 && r->edge_param == r->edge_param2);
    COEDGE* k0 = acwise ? r->coedge1 : r->coedge2;
    int wanted = info()->convex ? cap_cvx_concave : cap_cvx_convex;
    COEDGE* coi = im->coi_coedge();
    COEDGE* k = k0;
    for (int n = 0; n < ring_walk_bound; ++n) {
        COEDGE* p = k->partner();
        if (p == nullptr) {
            if (!at_vertex) break;
            // An open boundary: round the vertex the other way to the coedge without partner.
            p = k;
            for (int m = 0; m < ring_walk_bound; ++m) {
                COEDGE* q = acwise ? p->next() : p->previous();
                if (q == nullptr || q->partner() == nullptr) {
                    p = q;
                    break;
                }
                p = q->partner();
            }
            if (p == nullptr) break;
        }
        if (at_vertex) p = acwise ? p->previous() : p->next();
        if (p == nullptr || p == k0) break;
        k = p;
        FACE* kf = face_of(k);
        if (kf == nullptr || kf == G || kf == other_face() || k->partner() == nullptr) continue;
        int bits = cap_edge_convexity(k->edge());
        if ((bits & wanted) == 0 || (bits & (cap_cvx_smooth | cap_cvx_cusp)) != 0) continue;
        if (coi != nullptr && coi->edge() == k->edge()) continue;
        bool on_path = false;
        for (const dfs_state* a = this; a != nullptr && !on_path; a = a->parent())
            on_path = static_cast<const cap_state*>(a)->face() == kf;
        if (on_path) continue;
        found.push_back(k);
    }
    return found;
}

// Whether the trace that comes back to the sheet face at m closes the cap: the record where it
// meets the sheet's boundary leaves it on the boundary or inside, or, with none, the trace's
// start lies on an open boundary of the body.
bool external_cap_state::closes_on_sheet(COEDGE* mine, COEDGE* m, ATT_CAP_INFO* im) const {
    int acwise = info()->acwise;
    const face_face_int* r = acwise ? im->end_ff_int() : im->start_ff_int();
    if (r == nullptr) {
        ATT_CAP_INFO* ip = find_cap_att(mine->partner());
        const face_face_int* s = ip == nullptr ? nullptr : acwise ? ip->start_ff_int() : ip->end_ff_int();
        return s != nullptr && cap_ff_int_on_open_boundary(s) != 0;
    }
    if (((acwise == im->fwd()) ? r->low_cont : r->high_cont) == cont_out) return false;
    BODY* sheet = info()->sheet;
    COEDGE* k = m;
    for (int n = 0; n < ring_walk_bound; ++n) {
        COEDGE* next = acwise ? k->previous() : k->next();
        FACE* on = next != nullptr ? capping_face(next, true) : nullptr;
        if (next == nullptr || next == m || on == nullptr || body_of(on) != sheet) break;
        k = next;
    }
    ATT_CAP_INFO* ik = find_cap_att(k);
    const face_face_int* s = ik == nullptr ? nullptr : acwise ? ik->start_ff_int() : ik->end_ff_int();
    if (s == nullptr) return false;
    return ((acwise == ik->fwd()) ? s->high_cont : s->low_cont) != cont_out;
}
