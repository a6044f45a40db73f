// Splitting the faces and wires that relinking cut into their disjoint pieces: each loop made
// or joined by intersection edges keeps what it encloses and sends the rest of its face's loops
// to a new face; a wire falls into its connected parts (docs/booleans.md, "Stage two").
#include "setrix/imprinting.hxx"

#include "bounded_walks.hxx"
#include "imprint_helpers.hxx"
#include "partner_ring.hxx"
#include "stage_attribs.hxx"
#include "crossor/containment.hxx"
#include "solcore/curve.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

#include <vector>

using namespace imprint_detail;

namespace {

// The loops of a face, in list order; a list that comes back on itself raises
// INCONSISTENT_LOOPS.
std::vector<LOOP*> loops_of(FACE* face) {
    std::vector<LOOP*> loops;
    for (LOOP* l = face->loop(); l != nullptr; l = l->next()) {
        for (LOOP* seen : loops)
            if (seen == l) raise_boolean(INCONSISTENT_LOOPS);
        loops.push_back(l);
    }
    return loops;
}

// Takes the loop out of its face's loop list (the face keeps the rest in order).
void unlink_loop(LOOP* loop) {
    FACE* face = loop->face();
    if (face->loop() == loop) {
        face->set_loop(loop->next());
    } else {
        LOOP* before = face->loop();
        while (before != nullptr && before->next() != loop) before = before->next();
        if (before == nullptr) raise_boolean(INCONSISTENT_LOOPS);
        before->set_next(loop->next());
    }
    loop->set_next(nullptr);
}

// A loop one of whose edges is unfinished: a curve without definition, or no curve between
// two distinct vertices.
bool incomplete_loop(LOOP* loop) {
    for (COEDGE* c : next_chain(loop->start())) {
        EDGE* e = c->edge();
        CURVE* g = e->geometry();
        if (g != nullptr ? (g->has_equation() && g->equation().undef()) : e->start() != e->end()) return true;
    }
    return false;
}

// Collects the loops of the face that intersection edges run between (a coedge whose partner
// lies in a loop of the same face), both loops of each pair, in the order met.
void collect_split_loops(FACE* face, ENTITY_LIST& loops) {
    for (LOOP* l : loops_of(face)) {
        if (loops.lookup(l) >= 0) continue;
        for (COEDGE* c : next_chain(l->start())) {
            COEDGE* partner = c->partner();
            if (partner == nullptr) continue;
            LOOP* other = partner->loop();
            if (other == nullptr) raise_boolean(NULL_PARTNER_LOOP);
            if (other->face() != face) continue;
            for (LOOP* x : {l, other}) {
                if (loops.lookup(x) >= 0) {
                    trace_pointer("\tloop ", x, " already in list\n");
                    continue;
                }
                trace_pointer("\tloop ", x, ":\n");
                loops.add(x);
            }
        }
    }
}

// Whether a later entry of the collection lies in the same face as entry i.
bool later_loop_in_face(const ENTITY_LIST& loops, int i, FACE* face) {
    for (int j = i + 1; j < loops.count(); ++j) {
        auto* l = static_cast<LOOP*>(list_entry(loops, j));
        if (l != nullptr && l->face() == face) return true;
    }
    return false;
}

// A loop that cannot be split against its face becomes a face by itself.
void make_incomplete_face(LOOP* loop) {
    FACE* face = loop->face();
    unlink_loop(loop);
    face->set_bound(nullptr);
    auto* made = new FACE(face, loop, 1);
    trace_pointer("\tmake incomplete new face ", made, "\n");
    split_attrib(face, made);
}

// Whether loop `other` shares an edge or a vertex with `loop`.
bool loops_touch(LOOP* loop, LOOP* other) {
    std::vector<COEDGE*> ring = next_chain(loop->start());
    for (COEDGE* c : ring) {
        COEDGE* p = c->partner();
        if (p != nullptr && p->loop() == other) {
            if (tracing()) {
                trace_pointer("\t\tloop ", other);
                trace_pointer(" shares edge ", c->edge(), "\n");
            }
            return true;
        }
    }
    for (COEDGE* o : next_chain(other->start()))
        for (COEDGE* c : ring)
            if (o->start() == c->start()) {
                if (tracing()) {
                    trace_pointer("\t\tloop ", other);
                    trace_pointer(" shares vertex ", c->start(), "\n");
                }
                return true;
            }
    return false;
}

// Whether the other loop's first vertex lies inside `loop`.
bool inside_loop(LOOP* loop, LOOP* other, loop_class_data& data, int& filled) {
    if (!filled) {
        data = classify_loop_box(loop);
        filled = 1;
    }
    COEDGE* first = other->start();
    position p = first->start_pos();
    par_pos guess;
    const par_pos* guess_ptr = nullptr;
    if (first->geometry() != nullptr && first->geometry()->has_equation()) {
        double s = first->sense() == FORWARD ? first->edge()->start_param() : -first->edge()->end_param();
        guess = first->geometry()->equation().eval_position(s);
        guess_ptr = &guess;
    }
    return point_in_loop(p, loop, nullptr, &data, guess_ptr) == point_inside;
}

// Each fan of edges round a vertex of the faces has one of its edges in the vertex's list, as
// a vertex where faces meet only at it lists one edge of each. Separating a face's loops into
// faces can leave two fans where the list names one: at the pole of a pinched spline torus cut
// by a plane through it at an angle, each half's piece of the seam turns back at the pole, and
// the pole listed only the piece the split of the seam made last (the other half's, once that
// half was lost, left it with no edge at all).
void list_every_fan(const std::vector<FACE*>& faces) {
    for (FACE* f : faces)
        for (LOOP* l : loops_of(f))
            for (COEDGE* c : next_chain(l->start())) {
                VERTEX* v = c->start();
                EDGE* e = c->edge();
                if (v == nullptr || e == nullptr || v->edge_linked(e)) continue;
                bool listed = false;
                for (EDGE* x : edge_fan(v, e))
                    if (v->edge_linked(x)) {
                        listed = true;
                        break;
                    }
                if (!listed) v->add_edge(e);
            }
}

}  // namespace

FACE* split_at_loop(LOOP* loop, loop_class_data& data, int data_filled) {
    trace_pointer("\tsplit_at_loop ", loop, "\n");
    FACE* face = loop->face();
    trace_pointer("\t\told face ", face, "\n");
    face->set_bound(nullptr);
    int filled = data_filled;
    LOOP* moved_first = nullptr;
    LOOP* moved_last = nullptr;
    for (LOOP* other : loops_of(face)) {
        if (other == loop) continue;
        bool touching = loops_touch(loop, other) || !inside_loop(loop, other, data, filled);
        if (!touching) {
            trace_pointer("\t\tkeeping loop ", other, " in old face\n");
            continue;
        }
        trace_pointer("\t\tmoving loop ", other, " to new face\n");
        unlink_loop(other);
        if (moved_last == nullptr) moved_first = other;
        else moved_last->set_next(other);
        moved_last = other;
    }
    if (moved_first == nullptr) return nullptr;
    auto* made = new FACE(face, moved_first, 1);
    trace_pointer("\t\tnew face ", made, "\n");
    split_attrib(face, made);
    return made;
}

void split_face(FACE* face) {
    if (face == nullptr) return;
    trace_pointer("Split face ", face, " into disjoint pieces\n");
    ENTITY_LIST loops;
    collect_split_loops(face, loops);
    const bool genus = face->geometry() != nullptr && face->geometry()->has_equation() &&
                       get_surface_genus(face->geometry()->equation()) > 0;
    ENTITY_LIST rings;
    bool ring_seen = false;
    std::vector<FACE*> pieces{face};  // the face and those split from it
    for (int i = 0; i < loops.count(); ++i) {
        auto* l = static_cast<LOOP*>(list_entry(loops, i));
        if (l == nullptr) continue;
        loop_class_data data;
        int filled = 0;
        if (genus) {
            data = classify_loop_box(l);
            filled = 1;
            if (data.u_class == 3 && data.v_class == 3 && loop_rings_surface(face->geometry()->equation(), data)) {
                rings.add(l);
                ring_seen = true;
                continue;
            }
        }
        if (!ring_seen && !later_loop_in_face(loops, i, l->face())) continue;
        if (incomplete_loop(l)) make_incomplete_face(l);
        else if (FACE* made = split_at_loop(l, data, filled)) pieces.push_back(made);
    }
    if (pieces.size() > 1) list_every_fan(pieces);
    if (rings.count() == 0) return;
    ENTITY_LIST faces;
    for (int i = 0; i < rings.count(); ++i) faces.add(static_cast<LOOP*>(list_entry(rings, i))->face());
    error_block(
        [&] {
            for (int i = 0; i < faces.count(); ++i) fix_non_zero_genus_face(static_cast<FACE*>(list_entry(faces, i)));
        },
        [] {});
}

namespace {

// The first coedge after c in its partner ring that belongs to the wire.
COEDGE* partner_in_wire(COEDGE* c, WIRE* wire) {
    return find_in_partner_ring(c, /*skip_start=*/true, [wire](COEDGE* x) { return x->owner() == wire; });
}

// The coedges reachable from `start` through next and previous links and, when `follow`
// says so, through partners; only coedges for which `member` holds are taken.
template <class Member, class Follow>
std::vector<COEDGE*> reach(COEDGE* start, Member&& member, Follow&& follow) {
    std::vector<COEDGE*> found{start};
    ENTITY_LIST seen;
    seen.add(start);
    for (size_t i = 0; i < found.size(); ++i) {
        COEDGE* c = found[i];
        COEDGE* steps[3] = {c->next(), c->previous(), follow(c)};
        for (COEDGE* s : steps)
            if (s != nullptr && member(s) && seen.lookup(s) < 0) {
                seen.add(s);
                found.push_back(s);
            }
    }
    return found;
}

// Gives a wire hanging on its body a shell and a lump of its own, first in the body's lumps.
void move_wire_into_lump(WIRE* wire) {
    BODY* body = wire->body();
    if (body == nullptr) return;
    extract_wire(wire);
    auto* shell = new SHELL(wire, nullptr, nullptr);
    auto* lump = new LUMP(shell, body->lump());
    body->set_lump(lump);
    lump->set_body(body);
}

void trace_coedges(const std::vector<COEDGE*>& coedges) {
    if (!tracing()) return;
    for (COEDGE* c : coedges) trace_pointer(" ", c);
    trace("\n");
}

}  // namespace

void split_wire(WIRE* wire) {
    if (wire == nullptr || wire->coedge() == nullptr) return;
    trace_pointer("Split wire ", wire, " into disjoint pieces\n");
    wire->set_bound(nullptr);
    if (wire->shell() == nullptr && wire->subshell() == nullptr) move_wire_into_lump(wire);
    auto in_wire = [wire](COEDGE* x) { return x->owner() == wire; };
    std::vector<COEDGE*> all = reach(wire->coedge(), in_wire, [wire](COEDGE* c) { return partner_in_wire(c, wire); });
    std::vector<COEDGE*> staying = reach(wire->coedge(), in_wire, [](COEDGE*) { return nullptr; });
    trace("Coedges remaining in original wire:\n\t");
    trace_coedges(staying);
    ENTITY_LIST placed;
    for (COEDGE* c : staying) placed.add(c);
    for (COEDGE* c : all) {
        if (placed.lookup(c) >= 0) continue;
        auto* piece = new WIRE(nullptr, wire->next());
        piece->set_coedge(c);
        piece->set_owner(wire->owner());
        wire->set_next(piece);
        wire->set_bound(nullptr);
        std::vector<COEDGE*> moved = reach(c, in_wire, [](COEDGE* x) {
            return intedge(x->edge()) == nullptr ? x->partner() : nullptr;
        });
        trace_pointer("New wire ", piece, ", coedges:\n\t");
        trace_coedges(moved);
        for (COEDGE* m : moved) {
            m->set_owner(piece);
            placed.add(m);
        }
    }
}
