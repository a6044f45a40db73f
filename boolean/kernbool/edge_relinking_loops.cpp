// The loops of a face after a run of graph spokes has been spliced into one of them: which loop
// each coedge belongs to, loops made, split, joined and lost, and the branch vertices met on
// the way (docs/booleans.md, "Relinking graph edges into body loops").
#include "setrix/edge_relinking.hxx"

#include "edge_relinking_state.hxx"
#include "graph_spokes.hxx"
#include "coedge_sequencing.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/errors.hxx"

#include <unordered_set>

using namespace graph_spokes;

namespace {

LOOP* loop_of(const COEDGE* c) { return c != nullptr ? c->loop() : nullptr; }

void trace_walk(const char* title, LOOP* l, const char* direction) {
    trace_pointer(title, l, direction);
}
void trace_given(COEDGE* c) {
    if (!tracing()) return;
    trace_pointer("\t\tcoedge ", c, ", edge ");
    trace_pointer("", c->edge(), "\n");
}
void give(COEDGE* c, LOOP* l) {
    trace_given(c);
    c->set_loop(l);
}

// A graph coedge that can be followed on into the graph: it has ATTRIB_INTCOED, does not run
// along a body edge and starts no run of its own.
bool graph_continues(const COEDGE* c) {
    ATTRIB_INTCOED* a = intcoed(c);
    return a != nullptr && a->type() != coedge_edge && a->body_coedge() == nullptr;
}

void record_split(ENTITY* e) {
    if (imprint_split_list != nullptr && e != nullptr) imprint_split_list->add(e);
}

// A new loop on the face starting at the coedge, first in the face's loops, with the old
// loop's attributes split onto it. Its members are given to it by the walks that follow.
LOOP* new_loop_at(COEDGE* start, LOOP* old, FACE* f, const char* title) {
    LOOP* made = new LOOP();
    made->set_start(start);
    made->set_face(f);
    made->set_next(f->loop());
    f->set_loop(made);
    split_attrib(old, made);
    trace_pointer(title, made, "\n");
    return made;
}

// Every coedge of the run (c up to p through partners and nexts) and its partner that names
// a face is made to name the face of the loop it went into.
void name_face_on_run(COEDGE* c, COEDGE* p, FACE* f) {
    std::unordered_set<const COEDGE*> seen;
    for (COEDGE* s = c; s != nullptr;) {
        if (!seen.insert(s).second) sys_error(boolean_error_code(BAD_COEDGE_RING));
        COEDGE* q = s->partner();
        for (COEDGE* x : {s, q}) {
            ATTRIB_INTCOED* a = x != nullptr ? intcoed(x) : nullptr;
            if (a != nullptr && a->face() != nullptr) a->set_face(f);
        }
        if (q == nullptr || q == p) break;
        s = q->next();
    }
}

// Whether the body loop, followed from p's next, comes back to c before any graph coedge that
// starts another run: then c and p close one loop.
bool body_loop_reaches(COEDGE* p, COEDGE* c, LOOP* l) {
    std::unordered_set<const COEDGE*> seen;
    COEDGE* x = p->next();
    while (x != nullptr && x != c && x->loop() == l && body_coedge_of(x) == nullptr) {
        if (!seen.insert(x).second) sys_error(boolean_error_code(INCONSISTENT_LOOPS));
        x = x->next();
    }
    return x == c;
}

// The rows of the table of owners at the two ends of a run, by the first end's owner.
void from_unowned_first(COEDGE* c, COEDGE* p, LOOP* l, LOOP* l2, ENTITY_LIST& branches) {
    FACE* f = l->face();
    if (l2 == nullptr) {
        set_loop_forwards_into_graph(c, l, branches);
        if (p->owner() != nullptr) {
            record_split(f);
        } else if (body_loop_reaches(p, c, l)) {
            set_loop_backwards_into_graph(p, l, branches);
        } else {
            l->set_start(c);
            LOOP* made = new_loop_at(p, l, f, "\tDividing body loop: new loop ");
            set_body_loop_forwards(p->next(), made);
            set_loop_backwards_into_graph(p, made, branches);
        }
    } else if (l2 == l) {
        l->set_start(p);
        LOOP* made = new_loop_at(c, l, f, "\t\tmaking new first loop ");
        set_body_loop_backwards(c->previous(), made);
        set_loop_forwards_into_graph(c, made, branches);
        record_split(f);
    } else {
        l->set_start(c);
        set_loop_forwards_into_graph(c, l, branches);
        set_body_loop_forwards(p->next(), l2);
        if (c->loop() != l) lose_loop(l);
    }
}

void from_body_loop_first(COEDGE* c, COEDGE* p, LOOP* l, LOOP* l2, ENTITY_LIST& branches) {
    FACE* f = l->face();
    l->set_start(c);
    if (l2 == nullptr) {
        LOOP* made = new_loop_at(p, l, f, "\t\tmaking new last loop ");
        set_body_loop_forwards(p->next(), made);
        set_loop_backwards_into_graph(p, made, branches);
    } else if (l2 == l) {
        // The kernel's loop constructor claims the closed ring from p.
        LOOP* made = new LOOP(p, f->loop());
        made->set_face(f);
        f->set_loop(made);
        split_attrib(l, made);
        trace_pointer("\t\tsplitting body loop: new loop ", made, "\n");
    } else {
        set_body_loop_forwards(p->next(), l2);
    }
    record_split(f);
}

void from_other_first(COEDGE* c, COEDGE* p, LOOP* l, LOOP* l1, LOOP* l2, ENTITY_LIST& branches) {
    FACE* f = l->face();
    set_body_loop_backwards(c->previous(), l1);
    if (l2 == nullptr) {
        LOOP* kept = l;
        if (loop_of(p->next()) == l1) {
            lose_loop(l);
            kept = l1;
        } else {
            l->set_start(p);
        }
        set_loop_backwards_into_graph(p, kept, branches);
    } else if (l2 == l) {
        l->set_start(p);
        record_split(f);
    } else {
        trace("\t\tremoving body loop\n");
        lose_loop(l);
        if (loop_of(p->next()) != l1) {
            set_body_loop_forwards(p->next(), l2);
        } else {
            trace("\t\tbody loop closed\n");
            if (l2 == l1) {
                record_split(f);
            } else {
                set_body_loop_backwards(p, l1);
                trace("\t\tremoving last loop\n");
                lose_loop(l2);
            }
        }
    }
}

// Names the face on the graph coedges round the end vertex of s that name one: s, its next,
// the next's partner, that one's next, and so on back to s.
void name_face_round_vertex(COEDGE* s, FACE* f) {
    auto name = [f](COEDGE* x) {
        ATTRIB_INTCOED* n = intcoed(x);
        if (n != nullptr && n->face() != nullptr) n->set_face(f);
    };
    std::unordered_set<const COEDGE*> seen{s};
    for (COEDGE* x = s;;) {
        name(x);
        COEDGE* leaving = x->next();
        if (leaving == nullptr || leaving == s) return;
        name(leaving);
        x = leaving->partner();
        if (x == nullptr || x == s) return;
        if (!seen.insert(x).second) sys_error(boolean_error_code(BAD_COEDGE_RING));
    }
}

}  // namespace

void update_batch_loops(COEDGE* c, COEDGE* p, LOOP* l, ENTITY_LIST& branches) {
    LOOP* l1 = loop_of(c);
    LOOP* l2 = loop_of(p);
    FACE* f = l->face();
    // The run lies in the body loop's face: a loop of another face at either end would join
    // two faces' boundaries into one, so the graph and the body disagree.
    if (f == nullptr || (l1 != nullptr && l1->face() != f) || (l2 != nullptr && l2->face() != f))
        sys_error(boolean_error_code(INCONSISTENT_LOOPS));
    l->set_bound(nullptr);
    if (tracing()) {
        trace_pointer("\tface ", f, ", loops: first ");
        trace_pointer("", l1, " last ");
        trace_pointer("", l2, " body ");
        trace_pointer("", l, "\n");
    }
    name_face_on_run(c, p, f);
    if (l1 == nullptr) from_unowned_first(c, p, l, l2, branches);
    else if (l1 == l) from_body_loop_first(c, p, l, l2, branches);
    else from_other_first(c, p, l, l1, l2, branches);
}

void set_body_loop_forwards(COEDGE* s, LOOP* made) {
    if (s == nullptr || s->loop() == made) return;
    trace_walk("\tSetting new body loop ", made, " forwards:\n");
    ENTITY* old = s->owner();
    for (COEDGE* x = s; x != nullptr && x->owner() == old; x = x->next()) {
        if (body_coedge_of(x) != nullptr) break;
        give(x, made);
    }
}

void set_body_loop_backwards(COEDGE* s, LOOP* made) {
    if (s == nullptr || s->loop() == made) return;
    trace_walk("\tSetting new body loop ", made, " backwards:\n");
    ENTITY* old = s->owner();
    for (COEDGE* x = s; x != nullptr && x->owner() == old; x = x->previous()) {
        give(x, made);
        if (body_coedge_of(x) != nullptr) break;
    }
}

void set_loop_forwards_into_graph(COEDGE* s, LOOP* l, ENTITY_LIST& branches) {
    trace_walk("\tSetting loop ", l, " forwards into graph:\n");
    FACE* f = l->face();
    auto goes_on = [](const COEDGE* after) {
        return after != nullptr && after->owner() == nullptr && graph_continues(after);
    };
    for (;;) {
        give(s, l);
        if (!goes_on(s->next())) return;
        // A branch vertex met for the first time is sequenced, which relinks its spokes: the
        // walk follows the link as it stands after that.
        check_branch_vertex(s, branches, f);
        if (!goes_on(s->next())) return;
        s = s->next();
    }
}

void set_loop_backwards_into_graph(COEDGE* s, LOOP* l, ENTITY_LIST& branches) {
    trace_walk("\tSetting loop ", l, " backwards into graph:\n");
    FACE* f = l->face();
    auto goes_on = [](const COEDGE* before) {
        return before != nullptr && before->owner() == nullptr && intcoed(before) != nullptr &&
               !is_edge_coedge(before);
    };
    for (;;) {
        give(s, l);
        if (body_coedge_of(s) != nullptr || !goes_on(s->previous())) return;
        // As forwards: sequencing the branch vertex at s's start relinks s's previous coedge.
        check_branch_vertex(s->previous(), branches, f);
        if (!goes_on(s->previous())) return;
        s = s->previous();
    }
}

void check_branch_vertex(COEDGE* s, ENTITY_LIST& branches, FACE* f) {
    if (s->next() == nullptr) return;
    VERTEX* v = s->end();
    ATTRIB_INTVERT* a = intvert(v);
    if ((a != nullptr && a->this_entity() != nullptr) || v == relink_body_vertex) return;
    COEDGE* back = s->partner();
    if (back == nullptr) sys_error(boolean_error_code(SINGLE_COEDGE));
    if (f != nullptr) name_face_round_vertex(s, f);
    if (s->next()->partner() == back->previous()) return;  // two spokes: no branch
    trace_pointer("\t\tvertex ", v, " is a branch", 35);
    if (branches.lookup(v) < 0) {
        trace(" not previously seen\n", 35);
        branches.add(v);
        sequence_vertex(v, branches);
    } else {
        trace(" already seen\n", 35);
    }
}

void lose_loop(LOOP* l) {
    FACE* f = l->face();
    LOOP* before = nullptr;
    bool listed = false;
    std::unordered_set<const LOOP*> seen;
    for (LOOP* x = f != nullptr ? f->loop() : nullptr; x != nullptr && seen.insert(x).second; x = x->next()) {
        if (x == l) {
            listed = true;
            break;
        }
        before = x;
    }
    if (!listed) sys_error(boolean_error_code(INCONSISTENT_LOOPS));
    if (before == nullptr) f->set_loop(l->next());
    else before->set_next(l->next());
    // The kernel's loss of a loop loses the coedges of its ring; those belong to other loops now.
    l->set_start(nullptr);
    l->set_next(nullptr);
    l->set_face(nullptr);
    l->lose();
}
