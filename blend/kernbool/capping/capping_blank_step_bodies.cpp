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
// A loop of a capping face holds no more coedges than this.
constexpr int ring_walk_bound = 100000;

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

// Whether p lies on the edge's curve within the edge's range (its ends included).
bool on_edge(EDGE* e, const position& p) {
    if (near(e->start_pos(), p) || near(e->end_pos(), p)) return true;
    if (e->geometry() == nullptr) return false;
    const curve& cur = e->geometry()->equation();
    if (!cur.test_point(p)) return false;
    double t = cur.param(p);
    if (e->sense() == REVERSED) t = -t;
    if (cur.periodic() && cur.param_period() > 0.0) {
        double period = cur.param_period();
        for (int n = 0; t < e->start_param() - resnor && n < 64; ++n) t += period;
        for (int n = 0; t > e->end_param() + resnor && n < 64; ++n) t -= period;
    }
    return t > e->start_param() - resnor && t < e->end_param() + resnor;
}

// The face across the edge of `on` that passes through p (at a vertex or inside it); null when
// none does.
FACE* face_across_at(FACE* on, const position& p) {
    FACE* found = nullptr;
    for_face_coedges(on, [&](COEDGE* c) {
        if (found != nullptr || c->partner() == nullptr || c->edge()->geometry() == nullptr) return;
        if (on_edge(c->edge(), p)) found = face_of(c->partner());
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

// Loses the vertex's edge-face records whose record lies on the edge.
void lose_vertex_records_on(VERTEX* v, EDGE* edge) {
    for (ATTRIB* r = find_attrib(v, ATTRIB_SYS_TYPE, ATTRIB_EFINT_TYPE); r != nullptr;) {
        ATTRIB* next = find_next_attrib(r, ATTRIB_SYS_TYPE, ATTRIB_EFINT_TYPE);
        edge_face_int* rec = static_cast<ATTRIB_EFINT*>(r)->int_list();
        if (rec != nullptr && rec->edge == edge) r->lose();
        r = next;
    }
}

// The step body's capping face N joins the shell of the capping sheet S's face `beside`, its
// edges' records owned by S; the step body's emptied face without surface and the body go.
void move_step_face_into(FACE* N, FACE* bare2, BODY* body2, FACE* beside, BODY* S) {
    bare2->loop()->set_start(nullptr);
    SHELL* shell = beside->shell();
    extract_face(N, 0);
    N->set_next(shell->face());
    N->set_shell(shell);
    shell->set_face(N);
    remove_face(bare2);
    for_face_coedges(N, [&](COEDGE* c) {
        for (ATTRIB* r = find_attrib(c->edge(), ATTRIB_SYS_TYPE, ATTRIB_EFINT_TYPE); r != nullptr;
             r = find_next_attrib(r, ATTRIB_SYS_TYPE, ATTRIB_EFINT_TYPE))
            for (edge_face_int* rec = static_cast<ATTRIB_EFINT*>(r)->int_list(); rec != nullptr; rec = rec->next)
                if (rec->body == body2) rec->body = S;
    });
    delete_body(body2);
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
    for (VERTEX* v : {at_start, at_end}) lose_vertex_records_on(v, old_edge);
    old_edge->set_coedge(nullptr);
    old_edge->lose();
    // N joins the capping sheet's shell; what is left of the second step body goes.
    move_step_face_into(N, bare2, body2, bare1, S);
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

namespace {

// Where p lies on the loop of face K: at the start of a coedge (`at`), or inside one coedge's
// edge (`inside`). False when neither.
bool locate_on_loop(FACE* K, const position& p, COEDGE*& at, COEDGE*& inside) {
    at = inside = nullptr;
    for_face_coedges(K, [&](COEDGE* c) {
        if (at != nullptr) return;
        if (near(c->start_pos(), p))
            at = c;
        else if (inside == nullptr && !near(c->end_pos(), p) && on_edge(c->edge(), p))
            inside = c;
    });
    if (at != nullptr) inside = nullptr;
    return at != nullptr || inside != nullptr;
}

}  // namespace

bool capping_detail::cap_lay_turned_face(external_cap_state* n) {
    BODY* S = n->cap_sheet();
    COEDGE* prev = n->prev_coedge();
    if (S == nullptr || prev == nullptr || n->other_face() == nullptr || n->other_face()->geometry() == nullptr)
        return false;
    BODY* body2 = cap_make_step_body_on_blank(n);
    if (body2 == nullptr) return false;
    auto refuse = [&]() {
        cap_delete_body(body2);
        return false;
    };
    // The step body: one capping face W on the other face's surface, one face without surface
    // whose loop holds exactly one coedge beside a capping face K of S (the divider).
    FACE* W = nullptr;
    FACE* bare2 = nullptr;
    ENTITY_LIST faces;
    get_faces(body2, faces);
    for (int i = 0; i < faces.count(); ++i) {
        auto* f = static_cast<FACE*>(faces[i]);
        FACE*& slot = f->geometry() != nullptr ? W : bare2;
        if (slot != nullptr) return refuse();
        slot = f;
    }
    if (W == nullptr || W->geometry() != n->other_face()->geometry() || !bare_single_loop(bare2)) return refuse();
    COEDGE* d = nullptr;
    int dividers = 0;
    for_face_coedges(bare2, [&](COEDGE* c) {
        if (ATT_CAP_INFO* ci = find_cap_att(c); ci != nullptr && body_of(ci->face()) == S) {
            d = c;
            ++dividers;
        }
    });
    if (dividers != 1 || d->partner() == nullptr || face_of(d->partner()) != W || d->partner()->partner() != d ||
        d->next() == d)
        return refuse();
    FACE* K = find_cap_att(d)->face();
    // The divider takes the place, in K's loop, of the run of K from its start to its end: the
    // run that does not hold the parent's coedge. K needs no parameter curves (the divider
    // gets none), and the run's partners must run back beside it in S's face without surface.
    if (K->geometry() == nullptr || K->geometry()->equation().parametric() || face_of(prev) != K) return refuse();
    const position U = d->start_pos();
    const position V = d->end_pos();
    COEDGE *u_at, *u_in, *v_at, *v_in;
    if (!locate_on_loop(K, U, u_at, u_in) || !locate_on_loop(K, V, v_at, v_in)) return refuse();
    if (u_in != nullptr && u_in == v_in) return refuse();
    COEDGE* first = u_at != nullptr ? u_at : u_in;
    FACE* bare1 = face_of(first->partner());
    if (!bare_single_loop(bare1)) return refuse();
    bool closed = false;
    int run = 0;
    for (COEDGE* c = first; c != nullptr && run < ring_walk_bound; c = c->next(), ++run) {
        if (c == prev) return refuse();
        if (c->partner() == nullptr || c->partner()->partner() != c || face_of(c->partner()) != bare1) return refuse();
        if (c == v_in || (v_at != nullptr && near(c->end_pos(), V))) {
            closed = true;
            break;
        }
        if (c->next() == first) break;
    }
    if (!closed) return refuse();

    // From here the capping sheet changes. A point inside an edge of K becomes a vertex.
    if (u_in != nullptr) first = cap_split_coedge(u_in, U, 1);
    COEDGE* last = v_in;
    if (v_in != nullptr) cap_split_coedge(v_in, V, 1);
    std::vector<COEDGE*> dropped;
    for (COEDGE* c = first; c != nullptr && static_cast<int>(dropped.size()) < ring_walk_bound; c = c->next()) {
        dropped.push_back(c);
        if (c == last || (last == nullptr && near(c->end_pos(), V))) break;
    }
    last = dropped.back();
    VERTEX* vU = first->start();
    VERTEX* vV = last->end();
    cap_replace_vertex(d, vU, true);
    cap_replace_vertex(d, vV, false);
    COEDGE* before = first->previous();
    COEDGE* after = last->next();
    COEDGE* bp = last->partner()->previous();
    COEDGE* bn = first->partner()->next();
    COEDGE* first2 = d->next();
    COEDGE* last2 = d->previous();
    // S's face without surface: the step body's run beside the blank (from V to U) in place of
    // the dropped run's partners.
    LOOP* l1 = bare1->loop();
    for (COEDGE* c = first2;; c = c->next()) {
        c->set_owner(l1);
        if (c == last2) break;
    }
    link(bp, first2);
    link(last2, bn);
    // K: the divider in place of the dropped run; it lies on K's own surface now.
    LOOP* lk = first->loop();
    d->set_owner(lk);
    link(before, d);
    link(d, after);
    if (ATT_CAP_INFO* di = find_cap_att(d)) di->lose();
    // The dropped run goes with its partners, its edges and the vertices inside it.
    for (COEDGE* c : dropped) {
        EDGE* e = c->edge();
        COEDGE* p = c->partner();
        if (lk->start() == c) lk->set_start(d);
        if (l1->start() == p) l1->set_start(first2);
        for (VERTEX* v : {vU, vV}) {
            lose_vertex_records_on(v, e);
            if (v->edge_linked(e)) v->delete_edge(e);
        }
        if (c != last) c->end()->lose();
        for (COEDGE* k : {c, p}) {
            k->set_next(nullptr);
            k->set_previous(nullptr);
            k->set_partner(nullptr);
        }
        e->set_coedge(nullptr);
        c->lose();
        p->lose();
        e->lose();
    }
    for (VERTEX* v : {vU, vV})
        if (!cap_vertex_reaches_edge(v, d->edge())) v->add_edge(d->edge());
    reset_boxes(K);
    move_step_face_into(W, bare2, body2, bare1, S);
    return true;
}
