// Wire profiles for sweeping (coedges put in chain order, wrong-way coedges reversed) and the
// flattening of a body into double-sided sheets, one lump per shell.
#include <vector>

#include "makrin/profiles.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/attrib.hxx"
#include "solcore/checks.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/topology.hxx"

// Makes a profile wire run head to tail, and separately rebuilds a body so that each shell has a
// lump of its own. For a wire, the coedges are first gathered through their links, then the free
// ends are found and turned where needed, and last the chain is relinked by matching vertices. A
// coedge that is its own previous is a free start, and one that is its own next is a free end. The
// flattening collects its shells, faces and subshells before it rewrites the links it found them
// by. Both run inside an error_block whose second step clears the working list.
module_debug zq_check_wire_module_header("zq_check_wire");

namespace {

// The values are handed to kernel_sweep_errmod.message_code, so they have to match that module's
// messages and cannot be renumbered at will.
enum sweep_entry { no_owner = 28, branched = 30, bad_order = 31, partnered = 38 };

void trace(int level, const char* text) {
    if (zq_check_wire_module_header.on(level)) vorn_printf("%s", text);
}

// Traces first, because control does not come back from sys_error. Callers count on that: they go
// on to use pointers they have just found to be null or not.
[[noreturn]] void raise_sweep(sweep_entry entry, const char* text) {
    trace(10, text);
    sys_error(kernel_sweep_errmod.message_code(entry));
}

void trace_reversal(const COEDGE* c) {
    if (zq_check_wire_module_header.on(10))
        vorn_printf("Reversing the direction of coedge: %p\n", static_cast<const void*>(c));
}

COEDGE* coedge_at(const ENTITY_LIST& list, int i) { return static_cast<COEDGE*>(list[i]); }

// A free end found at the wrong end of an open chain is turned round: with make_start its old
// previous becomes its next and it becomes its own previous (a start); otherwise the mirror.
void turn_free_end(COEDGE* c, bool make_start) {
    trace_reversal(c);
    c->set_sense(c->sense() == FORWARD ? REVERSED : FORWARD);
    if (make_start) {
        // The old previous has to be read before the next line overwrites it. The neighbour's own
        // links still show the old direction until order_chain rewrites them.
        c->set_next(c->previous());
        c->set_previous(c);
    } else {
        c->set_previous(c->next());
        c->set_next(c);
    }
}

// The first coedge of the list, other than `except`, that is a free start (its own previous)
// or a free end (its own next).
COEDGE* other_free_end(const ENTITY_LIST& coedges, const COEDGE* except, bool want_start) {
    for (int i = 0; coedges[i] != nullptr; ++i) {
        COEDGE* c = coedge_at(coedges, i);
        if (c != except && (want_start ? c->previous() : c->next()) == c) return c;
    }
    return nullptr;
}

// The chain walk from start to end, linking each coedge to the one that begins where it ends.
void order_chain(const ENTITY_LIST& coedges, int n, COEDGE* start, COEDGE* end) {
    // Each step scans the whole list for coedges touching the vertex where the current one ends,
    // and exactly one must be found: none means a gap and two or more a branch. The existing links
    // are not consulted for this, only the vertices.
    COEDGE* current = start;
    for (int k = 0;; ++k) {
        VERTEX* v = current->end();
        COEDGE* next = nullptr;
        int gathered = 0;
        bool arrives = false;
        for (int i = 0; coedges[i] != nullptr; ++i) {
            COEDGE* c = coedge_at(coedges, i);
            if (c == current) continue;
            if (c->start() == v || c->end() == v) {
                ++gathered;
                if (next == nullptr) next = c;
                // A coedge that only ends at v points the wrong way and must be reversed; one that
                // also starts there is closed and can stay as it is.
                if (c->end() == v && c->start() != v) arrives = arrives || c == next;
            }
        }
        if (gathered > 1) raise_sweep(branched, "The swept profile is a branched circuit.\n");
        if (gathered == 0) raise_sweep(bad_order, "The swept profile has a bad coedge order.\n");
        if (arrives) {
            trace_reversal(next);
            next->set_sense(next->sense() == FORWARD ? REVERSED : FORWARD);
            next->set_next(next->previous());
        }
        current->set_next(next);
        next->set_previous(current);
        current = next;
        if (zq_check_wire_module_header.on(30))
            vorn_printf("(%d), Start : %p, End : %p\n", k, static_cast<void*>(current), static_cast<void*>(current));
        // Tested after the step, not before, so that a closed profile with start equal to end is
        // walked all the way round.
        if (current == end) return;
        // Stops a walk that circles without meeting the end: with n = 3 it raises at k = 4, on the
        // fifth step.
        if (k > n) raise_sweep(bad_order, "The swept profile has a bad coedge order.\n");
    }
}

}  // namespace

int zq_check_wire(COEDGE*& coedge) {
    if (coedge == nullptr || coedge->owner() == nullptr) raise_sweep(no_owner, "The profile to be swept has no owner.\n");
    // A coedge owned by something other than a wire is left untouched and still reported with 1;
    // failures are raised, not returned.
    if (!is_WIRE(coedge->owner())) return 1;
    auto* wire = static_cast<WIRE*>(coedge->owner());
    ENTITY_LIST coedges;
    error_block(
        [&] {
            COEDGE* start = nullptr;
            COEDGE* end = nullptr;
            coedges.add(wire->coedge());
            for (int i = 0; coedges[i] != nullptr; ++i) {
                COEDGE* c = coedge_at(coedges, i);
                if (c->partner() != nullptr) sys_error(kernel_sweep_errmod.message_code(partnered));
                // The list grows while it is walked, and the loop ends only because add keeps an
                // entity once, even where a free end names itself.
                coedges.add(c->next());
                coedges.add(c->previous());
                if (c->next() == c) end = c;
                if (c->previous() == c) start = c;
            }
            int n = coedges.count();
            if (zq_check_wire_module_header.on(30)) {
                vorn_printf("Coedges in the Profile : %d\n", n);
                for (int i = 0; i < n; ++i) vorn_printf("\tCoedge%d : %p\n", i, static_cast<void*>(coedges[i]));
            }
            // A single coedge has nothing to be chained to, and order_chain would reject it for
            // finding no neighbour.
            if (n == 1) return;
            if (start == nullptr && end == nullptr) {
                trace(10, "The profile to be swept is closed.\n");
                start = end = coedge;
            } else if (start == nullptr) {
                trace(10, "The profile to be swept has no start.\n");
                // Both free ends are of the same kind here, so the one recorded is turned round
                // and the search then looks for the other.
                start = end;
                turn_free_end(start, /*make_start=*/true);
                end = other_free_end(coedges, start, /*want_start=*/false);
            } else if (end == nullptr) {
                trace(10, "The profile to be swept has no end.\n");
                end = start;
                turn_free_end(end, /*make_start=*/false);
                start = other_free_end(coedges, end, /*want_start=*/true);
            }
            if (start == nullptr || end == nullptr)
                raise_sweep(bad_order, "The swept profile has a bad coedge order.\n");
            // The caller's pointer is moved too, so that it goes on from the chain's start and not
            // from the coedge it passed in.
            coedge = start;
            wire->set_coedge(start);
            order_chain(coedges, n, start, end);
        },
        [&] { coedges.clear(); });
    return 1;
}

void zq_body_to_2d(BODY* body) {
    std::vector<LUMP*> old_lumps;
    std::vector<SHELL*> shells;
    ENTITY_LIST subshells;
    error_block(
        [&] {
            for (LUMP* l = body->lump(); l != nullptr; l = l->next()) {
                old_lumps.push_back(l);
                for (SHELL* s = l->shell(); s != nullptr; s = s->next()) {
                    for (WIRE* w = s->first_wire(); w != nullptr; w = w->next()) w->set_cont(0);
                    shells.push_back(s);
                    std::vector<FACE*> faces;
                    // Gathered before any link changes, because next_face depends on the face and
                    // subshell links rewritten below.
                    for (FACE* f = s->first_face(); f != nullptr; f = f->next_face()) faces.push_back(f);
                    // The faces of subshells join the shell's own face list, in the order the
                    // shell lists them, so that none is left without an owner.
                    for (std::size_t i = 0; i < faces.size(); ++i) {
                        FACE* f = faces[i];
                        f->set_sides(DOUBLE_SIDED);
                        f->set_cont(BOTH_OUTSIDE);
                        if (f->subshell() != nullptr) {
                            subshells.add(f->subshell());
                            f->set_subshell(nullptr);
                        }
                        f->set_shell(s);
                        f->set_next(i + 1 < faces.size() ? faces[i + 1] : nullptr);
                    }
                    s->set_face(faces.empty() ? nullptr : faces.front());
                    if (s->subshell() != nullptr) {
                        // The whole tree, children and siblings, walked by index as it grows.
                        for (int i = subshells.add(s->subshell()); subshells[i] != nullptr; ++i) {
                            auto* sub = static_cast<SUBSHELL*>(subshells[i]);
                            subshells.add(sub->child());
                            subshells.add(sub->sibling());
                        }
                        s->set_subshell(nullptr);
                    }
                }
            }
            // Emptied before they are lost, so that losing them takes nothing else with them.
            for (int i = 0; subshells[i] != nullptr; ++i) {
                auto* sub = static_cast<SUBSHELL*>(subshells[i]);
                sub->set_face(nullptr);
                sub->set_wire(nullptr);
                sub->set_child(nullptr);
                sub->set_sibling(nullptr);
                sub->set_parent(nullptr);
                sub->set_shell(nullptr);
            }
            for (int i = 0; subshells[i] != nullptr; ++i) subshells[i]->lose();
            LUMP* first = nullptr;
            LUMP* last = nullptr;
            for (SHELL* s : shells) {
                // Read before the new lump is built around the shell, since split_attrib needs the
                // lump the shell came from. An old lump with two shells is split twice, once for
                // each new lump.
                LUMP* old_lump = s->lump();
                s->set_next(nullptr);
                LUMP* lump = new LUMP(s, nullptr);
                lump->set_body(body);
                split_attrib(old_lump, lump);
                if (last != nullptr) last->set_next(lump);
                else first = lump;
                last = lump;
            }
            body->set_lump(first);
            for (LUMP* l : old_lumps) {
                // The shells now belong to the new lumps, so the old ones are cut off from them
                // before being lost.
                l->set_shell(nullptr);
                l->set_body(nullptr);
                l->set_next(nullptr);
                l->lose();
            }
        },
        [&] { subshells.clear(); });
}

outcome api_body_to_2d(BODY* body) {
    return api_frame("api_body_to_2d", [&] { check_body(body); }, [&] {
        check_body(body);
        zq_body_to_2d(body);
    });
}
