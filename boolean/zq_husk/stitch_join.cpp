// The entry points of a stitch and its joining step: coincident edge pairs become one edge with
// partner coedges, coincident vertex groups become one vertex, and the bodies, lumps and
// shells that meet there become one.
#include "setrix/coincident_vertex_attrib.hxx"
#include "setrix/merging_lists.hxx"
#include "setrix/stitching.hxx"
#include "stitch_state.hxx"

#include "solcore/attrib.hxx"
#include "solcore/copy.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_queries.hxx"
#include "toplix/subshells.hxx"

namespace {

bool trace_on() { return stitch_module_header.on(30); }

void trace_text(const char* text) { vorn_fprintf(debug_file_ptr, "%s", text); }

// The shell, lump and body that own a coedge: through its loop's face, or through its wire.
struct coedge_owners {
    SHELL* shell = nullptr;
    LUMP* lump = nullptr;
    BODY* body = nullptr;
};

coedge_owners owners_of(COEDGE* coedge) {
    coedge_owners found;
    if (coedge == nullptr) return found;
    if (LOOP* loop = coedge->loop(); loop != nullptr && loop->face() != nullptr) {
        found.shell = loop->face()->shell();
    } else if (WIRE* wire = coedge->wire(); wire != nullptr) {
        found.shell = wire->shell();
        found.body = wire->body();
    } else {
        found.shell = coedge->shell();
    }
    if (found.shell != nullptr) found.lump = found.shell->lump();
    if (found.lump != nullptr) found.body = found.lump->body();
    return found;
}

// Moves the chain `moved` (linked by next()) in front of the chain `head`: each entity gets
// `set_owner`, and `set_head` makes the moved chain the new head. The old owner lets go first.
template <class T, class SetOwner, class SetHead>
void move_chain(T* moved, T* head, SetOwner&& set_owner, SetHead&& set_head) {
    if (moved == nullptr) return;
    T* last = nullptr;
    int steps = 0;
    for (T* x = moved; x != nullptr; x = x->next()) {
        check_stitch_walk(++steps);
        set_owner(x);
        last = x;
    }
    last->set_next(head);
    set_head(moved);
}

// Takes `item` out of the chain that starts at `head`.
template <class T, class SetHead>
void unlink_from_chain(T* item, T* head, SetHead&& set_head) {
    if (head == item) {
        set_head(item->next());
    } else {
        int steps = 0;
        for (T* x = head; x != nullptr; x = x->next()) {
            check_stitch_walk(++steps);
            if (x->next() == item) {
                x->set_next(item->next());
                break;
            }
        }
    }
    item->set_next(nullptr);
}

// Takes `lump` out of its body's list.
void unlink_lump(LUMP* lump) {
    BODY* body = lump->body();
    if (body == nullptr) return;
    unlink_from_chain(lump, body->lump(), [body](LUMP* l) { body->set_lump(l); });
    lump->set_body(nullptr);
}

// The lumps of `from` go in front of those of `to`.
void move_lumps_to_body(BODY* to, BODY* from) {
    LUMP* moved = from->lump();
    from->set_lump(nullptr);
    move_chain(moved, to->lump(), [to](LUMP* l) { l->set_body(to); }, [to](LUMP* l) { to->set_lump(l); });
}

// The wires of `from` (a body or a shell) go in front of those of `to`.
template <class Owner>
void move_wires(Owner* to, Owner* from) {
    WIRE* moved = from->wire();
    from->set_wire(nullptr);
    move_chain(moved, to->wire(), [to](WIRE* w) { w->set_owner(to); }, [to](WIRE* w) { to->set_wire(w); });
}

// Loses the lump when it has no shells left, and then its body when that has nothing left.
void lose_if_empty(LUMP* lump) {
    if (lump == nullptr || lump->shell() != nullptr) return;
    BODY* body = lump->body();
    unlink_lump(lump);
    lump->lose();
    if (body != nullptr && body->lump() == nullptr && body->wire() == nullptr) body->lose();
}

// Takes `shell` out of its lump's list; a lump left without shells leaves its body and goes.
void unlink_shell(SHELL* shell) {
    LUMP* lump = shell->lump();
    if (lump == nullptr) return;
    unlink_from_chain(shell, lump->shell(), [lump](SHELL* s) { lump->set_shell(s); });
    shell->set_lump(nullptr);
    lose_if_empty(lump);
}

void merge_stitch_bodies(BODY* first, BODY* second) {
    if (first == second || first == nullptr || second == nullptr) return;
    merge_attrib(first, second);
    move_lumps_to_body(first, second);
    // Wires hanging on the body itself go too: losing the second body would lose them.
    move_wires(first, second);
    second->lose();
}

void merge_stitch_lumps(LUMP* first, LUMP* second) {
    if (first == second || first == nullptr || second == nullptr) return;
    merge_attrib(first, second);
    SHELL* moved = second->shell();
    second->set_shell(nullptr);
    move_chain(moved, first->shell(), [first](SHELL* s) { s->set_lump(first); },
               [first](SHELL* s) { first->set_shell(s); });
    lose_if_empty(second);
}

void merge_stitch_shells(SHELL* first, SHELL* second) {
    if (first == second || first == nullptr || second == nullptr) return;
    merge_attrib(first, second);
    flatten_shell(second);
    FACE* moved = second->face();
    second->set_face(nullptr);
    move_chain(moved, first->face(), [first](FACE* f) { f->set_shell(first); },
               [first](FACE* f) { first->set_face(f); });
    // The shell's wires follow its faces, so that losing the shell loses none of them.
    move_wires(first, second);
    unlink_shell(second);
    second->lose();
}

void merge_owners(const coedge_owners& first, const coedge_owners& second) {
    merge_stitch_bodies(first.body, second.body);
    merge_stitch_lumps(first.lump, second.lump);
    merge_stitch_shells(first.shell, second.shell);
}

bool live_edge(ENTITY* e) { return e != nullptr && e != LIST_ENTRY_DELETED && is_EDGE(e) && !e->is_lost(); }

int stitch_edge_pair(EDGE* e1, EDGE* e2) {
    if (!live_edge(e1) || !live_edge(e2) || e1 == e2 || e1->coedge() == nullptr || e2->coedge() == nullptr)
        return 0;
    coedge_owners first = owners_of(e1->coedge());
    coedge_owners second = owners_of(e2->coedge());
    if (zq_make_partners(e1->coedge(), e2->coedge(), second.body, 0) == 0) return 0;
    merge_owners(first, second);
    return 1;
}

COEDGE* first_coedge_at(VERTEX* v) {
    EDGE* e = v != nullptr ? v->edge(0) : nullptr;
    return e != nullptr ? e->coedge() : nullptr;
}

void stitch_vertex_pair(VERTEX* v, VERTEX* w) {
    coedge_owners first = owners_of(first_coedge_at(v));
    coedge_owners second = owners_of(first_coedge_at(w));
    if (trace_on()) {
        trace_text("merging shells at vertices ");
        stitch_trace_pointer(v);
        trace_text(" ");
        stitch_trace_pointer(w);
        trace_text("\n");
    }
    zq_replace_vertex(w, v, nullptr);
    merge_owners(first, second);
}

void dump_join_lists(ENTITY_LIST* edges1, ENTITY_LIST* edges2, ENTITY_LIST* vertices) {
    trace_text("EDGES TO JOIN\n");
    for (int k = 0; edges1 != nullptr && k < edges1->count(); ++k) {
        trace_text("  edge ");
        stitch_trace_pointer((*edges1)[k]);
        trace_text(" and ");
        stitch_trace_pointer(edges2 != nullptr ? (*edges2)[k] : nullptr);
        trace_text("\n");
    }
    trace_text("VERTICES TO JOIN\n");
    for (int k = 0; vertices != nullptr && k < vertices->count(); ++k) {
        ENTITY* v = (*vertices)[k];
        if (v == LIST_ENTRY_DELETED) continue;
        trace_text("  group of vertex ");
        stitch_trace_pointer(v);
        trace_text("\n");
        ATTRIB_COINVERT* a = find_coinvert(static_cast<VERTEX*>(v));
        int steps = 0;
        for (ATTRIB_COINVERT* m = a != nullptr ? a->next_coinvert() : nullptr; m != nullptr && m != a;
             m = m->next_coinvert()) {
            check_stitch_walk(++steps);
            trace_text("    vertex ");
            stitch_trace_pointer(m->entity());
            trace_text("\n");
        }
        if (a == nullptr) {
            trace_text("stitch_join: input vertex ");
            stitch_trace_pointer(v);
            trace_text(" in merge list does not have attribute\n");
        }
    }
}

// Joins every other member of v's ring into v; returns the number of joins.
int join_vertex_group(VERTEX* v, ATTRIB_COINVERT* mark) {
    int joins = 0;
    int steps = 0;
    ATTRIB_COINVERT* member = mark->next_coinvert();
    while (member != nullptr && member != mark) {
        check_stitch_walk(++steps);
        auto* w = static_cast<VERTEX*>(member->entity());
        member = member->next_coinvert();  // step on first: the join loses w's mark
        if (w == nullptr || w == v || w->is_lost()) continue;
        stitch_vertex_pair(v, w);
        ++joins;
    }
    return joins;
}

int join_vertices(ENTITY_LIST* vertices) {
    int joins = 0;
    for (int k = 0; vertices != nullptr && k < vertices->count(); ++k) {
        check_stitch_interrupt();
        ENTITY* e = (*vertices)[k];
        if (e == LIST_ENTRY_DELETED || e == nullptr || e->is_lost()) continue;
        auto* v = static_cast<VERTEX*>(e);
        const bool used = stitch_used_vertices->lookup(v) >= 0;
        ATTRIB_COINVERT* mark = find_coinvert(v);
        if (mark == nullptr) {
            if (!used && trace_on()) {
                trace_text("trying to merge shells at vertex ");
                stitch_trace_pointer(v);
                trace_text(" without merge attribute\n");
            }
            continue;
        }
        if (!used) joins += join_vertex_group(v, mark);
        mark->unhook();
        mark->lose();
    }
    return joins;
}

}  // namespace

void stitch_join(BODY* body1, BODY* body2, ENTITY_LIST* edges1, ENTITY_LIST* edges2, ENTITY_LIST* vertices,
                 int* edges_joined, int* vertex_joins) {
    if (trace_on()) dump_join_lists(edges1, edges2, vertices);
    delete stitch_used_vertices;
    stitch_used_vertices = new ENTITY_LIST;
    stitch_join_vertices = vertices;
    struct join_scope {
        ~join_scope() { stitch_join_vertices = nullptr; }
    } scope;
    if (body1 != nullptr) flatten_body(body1);
    if (body2 != nullptr && body2 != body1) flatten_body(body2);
    int joined = 0;
    for (int k = 0; edges1 != nullptr && edges2 != nullptr && k < edges1->count(); ++k) {
        check_stitch_interrupt();
        ENTITY* e1 = (*edges1)[k];
        ENTITY* e2 = (*edges2)[k];
        if (!live_edge(e1) || !live_edge(e2)) continue;
        joined += stitch_edge_pair(static_cast<EDGE*>(e1), static_cast<EDGE*>(e2));
    }
    if (edges_joined != nullptr) *edges_joined = joined;
    if (trace_on()) {
        trace_text("USED_LIST\n");
        for (int k = 0; k < stitch_used_vertices->count(); ++k) {
            if ((*stitch_used_vertices)[k] == LIST_ENTRY_DELETED) continue;
            trace_text("  used vertex ");
            stitch_trace_pointer((*stitch_used_vertices)[k]);
            trace_text("\n");
        }
    }
    const int joins = join_vertices(vertices);
    if (vertex_joins != nullptr) *vertex_joins = joins;
    for (int k = 0; edges1 != nullptr && k < edges1->count(); ++k) {
        ENTITY* e = (*edges1)[k];
        if (!live_edge(e)) continue;
        COEDGE* c = static_cast<EDGE*>(e)->coedge();
        LOOP* loop = c != nullptr ? c->loop() : nullptr;
        if (loop != nullptr && loop->face() != nullptr && loop->face()->shell() != nullptr)
            reset_boxes(loop->face()->shell());
    }
}

int zq_stitch(BODY* body1, BODY* body2, int split) {
    if (stitch_module_header.on(20)) trace_text("Enter zq_stitch\n");
    auto has_face = [](BODY* b) {
        return b != nullptr && b->lump() != nullptr && b->lump()->shell() != nullptr &&
               b->lump()->shell()->face() != nullptr;
    };
    if (!has_face(body1) || !has_face(body2)) return 0;
    stitch_lists_scope lists;
    if (body1 != body2) {
        const transf* t = body1->transform() != nullptr ? &body1->transform()->transform() : nullptr;
        change_body_trans(body2, t, 0);
    }
    ENTITY_LIST edges1, edges2, vertices;
    zq_find_potential_partners(body1, body2, edges1, edges2, vertices, split);
    int edges_joined = 0, vertex_joins = 0;
    stitch_join(body1, body2, &edges1, &edges2, &vertices, &edges_joined, &vertex_joins);
    ENTITY_LIST unused_new_vertices = *stitch_new_vertices;
    merge_vertex_list(unused_new_vertices, nullptr, NULL_REF);
    if (stitch_module_header.on(20)) trace_text("Exit zq_stitch\n");
    return edges_joined + vertex_joins != 0 ? 1 : 0;
}

int zq_stitch_with_list(BODY* body1, BODY* body2, ENTITY_LIST& edges1, ENTITY_LIST& edges2) {
    stitch_lists_scope lists;
    if (body1 != nullptr && body1->transform() != nullptr) change_body_trans(body1, nullptr, 0);
    if (body2 != nullptr && body2 != body1 && body2->transform() != nullptr) change_body_trans(body2, nullptr, 0);
    ENTITY_LIST no_vertices;
    int edges_joined = 0, vertex_joins = 0;
    stitch_join(body1, body2, &edges1, &edges2, &no_vertices, &edges_joined, &vertex_joins);
    // A pair join merges the owners it meets; lumps that no pair reached move over here, so that
    // the second body is wholly part of the first.
    if (edges_joined == 0) return 0;
    if (body2 != nullptr && body2 != body1 && !body2->is_lost()) {
        move_lumps_to_body(body1, body2);
        move_wires(body1, body2);
        merge_attrib(body1, body2);
        body2->lose();
    }
    return 1;
}
