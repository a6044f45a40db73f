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
        position dead_end = acwise ? c->end_pos() : c->start_pos();
        int cut = cap_remove_dangling_edges(c, acwise, existing);
        FACE* f = I->sheet_face;
        if (COEDGE* prev = n->prev_coedge(); prev != nullptr && prev->partner() != nullptr) {
            COEDGE* k = acwise ? prev->partner()->previous() : prev->partner()->next();
            f = k != nullptr && k->partner() != nullptr ? face_of(k->partner()) : nullptr;
        }
        if (f == nullptr) return fail();
        int_cap_info reversed = nested;
        reversed.acwise = !acwise;
        // The trace the other way closes the capping face where the first one stopped.
        if (cut == 0) reversed.stop_point = &dead_end;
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

namespace {

// The face across the edge of `on` that passes through p (at a vertex or inside it); null when
// none does.
FACE* face_across_at(FACE* on, const position& p) {
    FACE* found = nullptr;
    for_face_coedges(on, [&](COEDGE* c) {
        if (found != nullptr || c->partner() == nullptr || c->edge()->geometry() == nullptr) return;
        EDGE* e = c->edge();
        bool through = near(e->start_pos(), p) || near(e->end_pos(), p);
        if (!through) {
            const curve& cur = e->geometry()->equation();
            if (!cur.test_point(p)) return;
            double t = cur.param(p);
            if (e->sense() == REVERSED) t = -t;
            if (cur.periodic() && cur.param_period() > 0.0) {
                double period = cur.param_period();
                for (int n = 0; t < e->start_param() - resnor && n < 64; ++n) t += period;
                for (int n = 0; t > e->end_param() + resnor && n < 64; ++n) t -= period;
            }
            through = t > e->start_param() - resnor && t < e->end_param() + resnor;
        }
        if (through) found = face_of(c->partner());
    });
    return found;
}

// The coedge of the step body's capping face on `surface_of` whose partner lies beside
// `beside` (its capping information names it), and the count of such coedges.
COEDGE* capping_coedge_beside(BODY* body, FACE* surface_of, FACE* beside, FACE*& capping) {
    capping = nullptr;
    COEDGE* found = nullptr;
    int count = 0;
    ENTITY_LIST faces;
    get_faces(body, faces);
    for (int i = 0; i < faces.count(); ++i) {
        auto* f = static_cast<FACE*>(faces[i]);
        if (f->geometry() == nullptr) continue;
        if (f->geometry() != surface_of->geometry() || capping != nullptr) return nullptr;
        capping = f;
        for_face_coedges(f, [&](COEDGE* c) {
            ATT_CAP_INFO* ci = c->partner() != nullptr ? find_cap_att(c->partner()) : nullptr;
            if (ci != nullptr && ci->face() == beside) {
                found = c;
                ++count;
            }
        });
    }
    return count == 1 ? found : nullptr;
}

bool bare_single_loop(FACE* f) {
    return f != nullptr && f->geometry() == nullptr && f->loop() != nullptr && f->loop()->next() == nullptr;
}

}  // namespace

COEDGE* capping_detail::cap_lay_next_surface_face(BODY* S, COEDGE* divider, FACE* beyond, FACE* divided,
                                                  cap_info* info, const position& far) {
    if (S == nullptr || divider == nullptr || divider->partner() == nullptr || beyond == nullptr ||
        divided == nullptr || info == nullptr || body_of(beyond) != info->blank || beyond->geometry() == nullptr ||
        beyond->geometry()->equation().parametric())
        return nullptr;
    COEDGE* div2 = divider->partner();
    FACE* bare1 = face_of(div2);
    if (!bare_single_loop(bare1) || div2->partner() != divider) return nullptr;
    FACE* across = face_across_at(beyond, far);
    if (across == nullptr || body_of(across) != info->blank) return nullptr;
    // The next capping face, traced from the far end the other way round, on its own.
    cap_info turned = *info;
    turned.acwise = !info->acwise;
    external_cap_state from_far(far, across, beyond, &turned, nullptr, nullptr);
    BODY* body2 = cap_make_step_body_on_blank(&from_far);
    if (body2 == nullptr) return nullptr;
    auto refuse = [&]() -> COEDGE* {
        cap_delete_body(body2);
        return nullptr;
    };
    FACE* N = nullptr;
    COEDGE* nd = capping_coedge_beside(body2, beyond, divided, N);
    if (nd == nullptr || nd->partner() == nullptr) return refuse();
    COEDGE* nd2 = nd->partner();
    FACE* bare2 = face_of(nd2);
    // Both capping faces along the same piece of the divider, the other way round.
    if (!bare_single_loop(bare2) || nd2->partner() != nd || nd2->next() == nd2 || !near(nd->start_pos(), divider->end_pos()) ||
        !near(nd->end_pos(), divider->start_pos()))
        return refuse();
    const curve* dc = divider->edge()->geometry() != nullptr ? &divider->edge()->geometry()->equation() : nullptr;
    const curve* nc = nd->edge()->geometry() != nullptr ? &nd->edge()->geometry()->equation() : nullptr;
    if (dc == nullptr || nc == nullptr) return refuse();
    position mid = nc->eval_position(0.5 * (nd->edge()->start_param() + nd->edge()->end_param()) *
                                     (nd->edge()->sense() == REVERSED ? -1.0 : 1.0));
    if (!dc->test_point(mid)) return refuse();

    // N's coedge on the divider takes the divider's edge, partnering the capping sheet's coedge
    // there; the two faces without surface become one, the sheet-side run of each following on.
    VERTEX* at_start = divider->end();
    VERTEX* at_end = divider->start();
    EDGE* old_edge = nd->edge();
    cap_replace_vertex(nd, at_start, true);
    cap_replace_vertex(nd, at_end, false);
    for (VERTEX* v : {at_start, at_end})
        if (v->edge_linked(old_edge)) v->delete_edge(old_edge);
    COEDGE* a = nd2->next();
    COEDGE* b = nd2->previous();
    COEDGE* p = div2->previous();
    COEDGE* q = div2->next();
    LOOP* l1 = bare1->loop();
    for_cycle(a, [&](COEDGE* c) {
        if (c != nd2) c->set_owner(l1);
    });
    link(p, a);
    link(b, q);
    if (l1->start() == div2) l1->set_start(p);
    nd->set_edge(divider->edge());
    nd->set_sense(divider->sense() == FORWARD ? REVERSED : FORWARD);
    nd->set_geometry(nullptr);
    nd->set_partner(divider);
    divider->set_partner(nd);
    divider->edge()->set_coedge(divider);
    for (COEDGE* k : {div2, nd2}) {
        k->set_next(nullptr);
        k->set_previous(nullptr);
        k->set_partner(nullptr);
        k->lose();
    }
    // Vertex records naming the old edge's records go with it.
    for (VERTEX* v : {at_start, at_end})
        for (ATTRIB* r = find_attrib(v, ATTRIB_SYS_TYPE, ATTRIB_EFINT_TYPE); r != nullptr;) {
            ATTRIB* next = find_next_attrib(r, ATTRIB_SYS_TYPE, ATTRIB_EFINT_TYPE);
            edge_face_int* rec = static_cast<ATTRIB_EFINT*>(r)->int_list();
            if (rec != nullptr && rec->edge == old_edge) r->lose();
            r = next;
        }
    old_edge->set_coedge(nullptr);
    old_edge->lose();
    bare2->loop()->set_start(nullptr);
    // N joins the capping sheet's shell; what is left of the second step body goes.
    SHELL* shell = bare1->shell();
    extract_face(N, 0);
    N->set_next(shell->face());
    N->set_shell(shell);
    shell->set_face(N);
    remove_face(bare2);
    // The records on N's edges are owned by the capping sheet now.
    for_face_coedges(N, [&](COEDGE* c) {
        for (ATTRIB* r = find_attrib(c->edge(), ATTRIB_SYS_TYPE, ATTRIB_EFINT_TYPE); r != nullptr;
             r = find_next_attrib(r, ATTRIB_SYS_TYPE, ATTRIB_EFINT_TYPE))
            for (edge_face_int* rec = static_cast<ATTRIB_EFINT*>(r)->int_list(); rec != nullptr; rec = rec->next)
                if (rec->body == body2) rec->body = S;
    });
    delete_body(body2);
    // The node stands on the coedge of N beside the blank whose partner follows the sheet-side
    // run's far end, so that the run is collected from the open coedge's start.
    BODY* sheet = info->sheet;
    auto on_sheet = [&](COEDGE* c) {
        ATT_CAP_INFO* ci = c != nullptr ? find_cap_att(c) : nullptr;
        return ci != nullptr && ci->face() != nullptr && body_of(ci->face()) == sheet;
    };
    COEDGE* stand = nullptr;
    for_face_coedges(bare1, [&](COEDGE* c) {
        if (stand != nullptr || on_sheet(c)) return;
        COEDGE* run_end = info->acwise ? c->previous() : c->next();
        if (on_sheet(run_end) && near(info->acwise ? run_end->end_pos() : run_end->start_pos(), far)) stand = c;
    });
    return stand != nullptr ? stand->partner() : nullptr;
}
