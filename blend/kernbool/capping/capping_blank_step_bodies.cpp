// The step bodies of the capping search over blank faces: the capping face of one step on the
// surface of the node's blank face, traced by a nested intersection capping search with that
// face as start face, from P one way and, when the trace does not close, the other way, then
// tidied, bridged and completed on the blank face's surface (docs/blending.md, "Capping-sheet
// assembly").
#include "open_cap_search.hxx"
#include "rondix/capping_assembly.hxx"
#include "rondix/capping_edges.hxx"
#include "rondix/capping_int_state.hxx"

using namespace capping_detail;

namespace {

// Every removal takes one edge of the step body: the body cannot hold more.
constexpr int dangling_removal_bound = 100000;

// One nested search from a root int_state at P: its solution, held once for the caller, or
// null.
int_state* trace_from(const position& P, FACE* face, FACE* other_face, int_cap_info& nested) {
    auto* root = new int_state(P, face, other_face, &nested, nullptr);
    ++*root;
    return static_cast<int_state*>(perform_depth_first_search(root, nullptr));
}

void lose_vertex_efints(VERTEX* v) {
    for (ATTRIB* a = find_attrib(v, ATTRIB_SYS_TYPE, ATTRIB_EFINT_TYPE); a != nullptr;) {
        ATTRIB* next = find_next_attrib(a, ATTRIB_SYS_TYPE, ATTRIB_EFINT_TYPE);
        a->lose();
        a = next;
    }
}

// Whether the trace solution s closed on its own start: its coedge's far end back at P, the
// trace coming back along the sheet or a capping sheet.
bool closed_at_start(int_state* s, const position& P, int acwise) {
    COEDGE* c = s->coedge();
    if (c == nullptr) return false;
    position far = acwise ? c->end_pos() : c->start_pos();
    int_state_type t = s->type();
    return near(far, P) && (t == int_state_on_sheet || t == int_state_on_cap_sheet);
}

} // namespace

int cap_remove_dangling_edges(COEDGE* c, int acwise, BODY* capping_sheet) {
    int removed = 0;
    for (int n = 0; c != nullptr && n < dangling_removal_bound; ++n) {
        COEDGE* p = c->partner();
        ATT_CAP_INFO* pi = p != nullptr ? find_cap_att(p) : nullptr;
        if (pi == nullptr || pi->face() == nullptr || capping_sheet == nullptr || body_of(pi->face()) != capping_sheet)
            break;
        COEDGE* c3 = acwise ? c->previous() : c->next();
        COEDGE* c4 = acwise ? p->next() : p->previous();
        // A lone edge, or one whose far end is not a dead end, is no dangling edge.
        if (c3 == nullptr || c4 == nullptr || c3 == p || c4 == c || (acwise ? c->next() : c->previous()) != p) break;
        EDGE* e = c->edge();
        VERTEX* w = acwise ? c->start() : c->end();
        lose_vertex_efints(w);
        if (w->edge_linked(e)) w->delete_edge(e);
        if (!cap_vertex_reaches_edge(w, c3->edge())) w->add_edge(c3->edge());
        LOOP* l = c3->loop();
        if (acwise)
            link(c3, c4);
        else
            link(c4, c3);
        if (l != nullptr) l->set_start(c3);
        for (COEDGE* k : {c, p}) {
            k->set_next(nullptr);
            k->set_previous(nullptr);
        }
        p->set_partner(nullptr);
        c->set_partner(nullptr);
        e->set_coedge(c);
        c->lose();
        p->lose();
        if (!e->is_lost()) e->lose();
        ++removed;
        // The chain doubles back still: the removal goes on from c3.
        if (c4 != c3->partner()) break;
        c = c3;
    }
    return removed;
}

BODY* capping_detail::cap_make_step_body_on_blank(external_cap_state* n) {
    cap_info* I = n->info();
    FACE* bare = new FACE();
    BODY* body = new BODY(new LUMP(new SHELL(bare)));
    BODY* existing = n->cap_sheet();
    int acwise = I->acwise;
    const position& P = n->P();
    int_cap_info nested(I->blank, I->sheet, n->other_face(), I->sheet_face, acwise, I->convex, I->region, existing,
                        body);
    auto fail = [&]() -> BODY* {
        cap_delete_body(body);
        return nullptr;
    };
    int_state* s = trace_from(P, n->face(), n->other_face(), nested);
    if (s == nullptr) return fail();
    bool complete = closed_at_start(s, P, acwise);
    COEDGE* c = s->coedge();
    --*s;
    // A trace that ran out to the region's boundary leaves a dead end there that only an edge
    // without curve could close, which no merge lays in: the step has no cap, and the trace the
    // other way (often the dearest intersection of the search) is not made.
    if (!complete && (c == nullptr || !strictly_inside(I->region, acwise ? c->end_pos() : c->start_pos()))) {
        if (tracing(30)) vorn_fprintf(debug_file_ptr, "\ncapping step body: the trace ran out to the region's boundary");
        return fail();
    }
    if (!complete) {
        // The trace ended elsewhere: it is cut back to where it left the capping sheet and traced
        // again the other way from P.
        cap_remove_dangling_edges(c, acwise, existing);
        FACE* f = I->sheet_face;
        if (COEDGE* prev = n->prev_coedge(); prev != nullptr && prev->partner() != nullptr) {
            COEDGE* k = acwise ? prev->partner()->previous() : prev->partner()->next();
            f = k != nullptr && k->partner() != nullptr ? face_of(k->partner()) : nullptr;
        }
        if (f == nullptr) return fail();
        int_cap_info reversed = nested;
        reversed.acwise = !acwise;
        int_state* s2 = trace_from(P, f, n->other_face(), reversed);
        if (s2 == nullptr) return fail();
        bool at_root = s2->parent() == nullptr;
        COEDGE* c2 = s2->coedge();
        --*s2;
        int removed = cap_remove_dangling_edges(c2, !acwise, existing);
        if (at_root && removed > 0) return fail();
    }
    cap_tidy_step_body(body);
    if (cap_bridge_spikes(body) == 0) return fail();
    cap_complete_capping_faces(body, n->other_face());
    return body;
}
