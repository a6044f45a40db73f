// The result bodies of non-manifold unstitching, built from the manifold classification's
// groups, and the regrouping of a solid result's shells into lumps.
#include "setrix/stitching.hxx"
#include "setrix/unstitching.hxx"
#include "unstitch_internal.hxx"

#include "crossor/containment.hxx"
#include "solcore/attrib.hxx"
#include "solcore/curve.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/options.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_differentials.hxx"

#include <vector>

// Builds new bodies out of faces and edges already sorted into groups, and splits a solid's lump
// into one lump per outer shell. The solid, sheet and lamina builders move existing faces into new
// shells and then pass the old shell and lump to split_attrib; the wire builder instead gathers
// connected coedges into wires. Regrouping first classifies shells as outer or inner, then orders
// the outer ones by nesting, so that an inner shell finds its closest container first. Moving a
// face overwrites its links, so old owners must be read beforehand.
module_debug unstitch_nm_module_header("unstitch_nm");

namespace {

constexpr int unstitch_walk_limit = 1000000;

void trace(const char* text) {
    // The text goes in as an argument, not as the format, so a percent sign in it prints as it
    // stands.
    if (unstitch_nm_module_header.on(30)) vorn_fprintf(debug_file_ptr, "%s", text);
}

// Puts the face in front of the shell's faces.
void add_face_to_shell(FACE* face, SHELL* shell) {
    face->set_subshell(nullptr);
    // Overwrites the face's link to its old neighbour, and the old shell is not updated. A caller
    // that needs the old shell or the next face must read it before this call.
    face->set_next(shell->face());
    shell->set_face(face);
    face->set_shell(shell);
}

SHELL* shell_of(ENTITY* face) { return face != nullptr ? static_cast<FACE*>(face)->shell() : nullptr; }

void split_if(ENTITY* from, ENTITY* to) {
    if (from != nullptr && to != nullptr) split_attrib(from, to);
}

// Whether the point just beside the coedge, inside its face, can be found; `point` gets it.
bool point_beside_coedge(COEDGE* coedge, position& point) {
    LOOP* loop = coedge->loop();
    FACE* face = loop != nullptr ? loop->face() : nullptr;
    if (face == nullptr || face->geometry() == nullptr || !face->geometry()->has_equation()) return false;
    const surface& surf = face->geometry()->equation();
    EDGE* edge = coedge->edge();
    position m;
    vector d;
    if (edge != nullptr && edge->geometry() != nullptr && edge->geometry()->has_equation()) {
        // The step starts at the middle of the edge, away from its ends, where other edges meet.
        m = edge_mid_pos(edge);
        vector t = edge->geometry()->equation().point_direction(m);
        // The tangent follows the coedge after both senses are applied; if edge and coedge are
        // both reversed, the two flips cancel.
        if (edge->sense() == REVERSED) t = -t;
        if (coedge->sense() == REVERSED) t = -t;
        vector n = surf.point_normal(m);
        if (face->sense() == REVERSED) n = -n;
        // The cross product points to the left of the coedge as seen from the face's outer side,
        // where the face lies. A normal of (0,0,1) and a tangent of (1,0,0) give (0,1,0).
        d = n * t;
    } else {
        m = coedge->start_pos();
        const vector n = surf.point_normal(m);
        // Without a curve there is no tangent, so a direction in the surface is built from the x
        // axis. If the normal is itself along x the product vanishes, and the y axis is used
        // instead.
        d = n * vector(1, 0, 0);
        if (d.len() < resabs) d = n * vector(0, 1, 0);
    }
    // Rejects a direction too short to be scaled, which also prevents a division by zero below.
    if (d.len() < resabs * resabs) return false;
    d = d * (10 * resabs / d.len());
    position foot;
    // A straight step leaves a curved surface, so the point is dropped back onto it before the
    // face test.
    surf.point_perp(m + d, foot);
    point = foot;
    // The step can overshoot a narrow face, so the result counts only if it is strictly inside.
    // The point has been written even when this returns false.
    return point_in_face(point, face) == point_inside;
}

void insert_lump_before(std::vector<LUMP*>& lumps, LUMP* lump, const position& p) {
    for (std::size_t i = 0; i < lumps.size(); ++i) {
        // Placing a lump before the first one that contains it keeps inner lumps ahead of outer
        // ones. If A encloses B, the list becomes B, A whichever of them arrives first.
        if (point_in_shell(p, lumps[i]->shell(), 1) == point_inside) {
            lumps.insert(lumps.begin() + static_cast<long>(i), lump);
            return;
        }
    }
    lumps.push_back(lump);
}

LUMP* containing_lump(const std::vector<LUMP*>& lumps, const position& p) {
    // Given that order, the first hit is the innermost container.
    for (LUMP* l : lumps)
        if (point_in_shell(p, l->shell(), 1) == point_inside) return l;
    // When no lump contains the point, the last one takes the shell. The list must not be empty;
    // regroup_lump sees to that by returning early when there is no outer shell.
    return lumps.back();
}

bool outer_shell(SHELL* s) {
    const box b = get_shell_box(s);
    const double h = b.high().z() - b.low().z();
    // The test point lies below the box. For z from 0 to 4 the height is 4 and the middle 2, so
    // the point has z = 2 - 4 - 1 = -3. The extra 1 keeps it clear of a flat box of height 0.
    const position test = b.mid() - vector(0, 0, h) - vector(1, 1, 1);
    // A point beyond the box is outside a shell that encloses material, but inside one that bounds
    // a void.
    return point_in_shell(test, s, 0) == point_outside;
}

// Regroups the shells of one lump with several shells; false when none of them is outer
// (the lump is then left as it is). The new lumps come back in order.
bool regroup_lump(LUMP* lump, std::vector<LUMP*>& made) {
    std::vector<SHELL*> shells;
    int steps = 0;
    // The shells are copied out first because relinking them below overwrites their next pointers.
    for (SHELL* s = lump->shell(); s != nullptr; s = s->next()) {
        check_unstitch_walk(++steps);
        shells.push_back(s);
    }
    std::vector<SHELL*> outer, inner;
    for (SHELL* s : shells) (outer_shell(s) ? outer : inner).push_back(s);
    // Nothing has been changed up to here, so the caller can put the lump back as it was.
    if (outer.empty()) return false;
    lump->set_shell(nullptr);
    // The outer shells are placed before any inner one, since the search for a container needs the
    // full list of lumps.
    for (SHELL* s : outer) {
        s->set_next(nullptr);
        auto* l = new LUMP(s);
        insert_lump_before(made, l, point_on_shell(s));
    }
    for (SHELL* s : inner) {
        LUMP* l = containing_lump(made, point_on_shell(s));
        SHELL* first = l->shell();
        // The inner shell goes in behind the first one, so l->shell() stays the outer shell that
        // the containment tests use. Inner shells V1 and V2 end up as outer, V2, V1.
        s->set_next(first->next());
        first->set_next(s);
        s->set_lump(l);
    }
    return true;
}

}  // namespace

void check_unstitch_walk(int steps) {
    if (steps > unstitch_walk_limit) sys_error(stitch_error_code(STITCH_WALK_UNBOUNDED));
}

BODY* build_solid_body(const ENTITY_LIST* groups) {
    if (groups == nullptr || groups[0].iteration_count() == 0) return nullptr;
    auto* lump = new LUMP();
    // The old owner is read before the loop, because moving the faces makes them point to the new
    // shell.
    SHELL* first_old = shell_of(groups[0][0]);
    LUMP* old_lump = first_old != nullptr ? first_old->lump() : nullptr;
    // The array has no length; an empty group marks its end and must be present.
    for (int g = 0; groups[g].iteration_count() > 0; ++g) {
        check_unstitch_walk(g);
        trace("Making a manifold shell a lump\n");
        SHELL* old_shell = shell_of(groups[g][0]);
        auto* shell = new SHELL();
        // Shells are put in front, so groups 0, 1, 2 end up in the order 2, 1, 0 within the single
        // lump.
        shell->set_next(lump->shell());
        lump->set_shell(shell);
        shell->set_lump(lump);
        for (int i = 0; i < groups[g].count(); ++i)
            if (ENTITY* f = groups[g][i]; f != LIST_ENTRY_DELETED && is_FACE(f)) add_face_to_shell(static_cast<FACE*>(f), shell);
        split_if(old_shell, shell);
    }
    split_if(old_lump, lump);
    return new BODY(lump);
}

BODY* build_sheet_body(const ENTITY_LIST* groups) {
    if (groups == nullptr) return nullptr;
    LUMP* last = nullptr;
    for (int g = 0; groups[g].iteration_count() > 0; ++g) {
        check_unstitch_walk(g);
        trace("Making a sheet a lump\n");
        SHELL* old_shell = shell_of(groups[g][0]);
        LUMP* old_lump = old_shell != nullptr ? old_shell->lump() : nullptr;
        auto* shell = new SHELL();
        // Each sheet gets a lump of its own, chained in front of the previous one, so the last
        // lump made heads the body.
        auto* lump = new LUMP(shell, last);
        for (int i = 0; i < groups[g].count(); ++i)
            if (ENTITY* f = groups[g][i]; f != LIST_ENTRY_DELETED && is_FACE(f)) add_face_to_shell(static_cast<FACE*>(f), shell);
        split_if(old_shell, shell);
        split_if(old_lump, lump);
        last = lump;
    }
    return last != nullptr ? new BODY(last) : nullptr;
}

BODY* build_lamina_body(const ENTITY_LIST& pairs) {
    LUMP* last = nullptr;
    // Faces at positions 0 and 1 form a pair, then 2 and 3; an odd face at the end is left out.
    for (int i = 0; i + 1 < pairs.count(); i += 2) {
        auto* first = static_cast<FACE*>(pairs[i]);
        auto* second = static_cast<FACE*>(pairs[i + 1]);
        if (first == LIST_ENTRY_DELETED || second == LIST_ENTRY_DELETED) continue;
        trace("Making a lamina a lump\n");
        SHELL* old_shell = first->shell();
        LUMP* old_lump = old_shell != nullptr ? old_shell->lump() : nullptr;
        auto* shell = new SHELL();
        // The second face goes in first because insertion is at the front, which leaves the first
        // face at the head of the shell.
        add_face_to_shell(second, shell);
        add_face_to_shell(first, shell);
        auto* lump = new LUMP(shell, last);
        split_if(old_shell, shell);
        split_if(old_lump, lump);
        last = lump;
    }
    return last != nullptr ? new BODY(last) : nullptr;
}

BODY* build_wire_body(const ENTITY_LIST& edges) {
    if (edges.iteration_count() == 0) return nullptr;
    option_header* dangling = find_option("new_dangling_wires");
    // A missing option counts as on: wires then get a shell and lump each, otherwise they are
    // chained directly on the body.
    const bool own_lumps = dangling == nullptr || dangling->on();
    BODY* body = nullptr;
    LUMP* last_lump = nullptr;
    WIRE* last_wire = nullptr;
    ENTITY_LIST taken;
    ENTITY_LIST work;
    auto first_untaken = [&]() -> COEDGE* {
        for (int i = 0; i < edges.count(); ++i) {
            ENTITY* e = edges[i];
            if (e == LIST_ENTRY_DELETED || !is_EDGE(e)) continue;
            COEDGE* c = static_cast<EDGE*>(e)->coedge();
            if (c != nullptr && taken.lookup(c) < 0) return c;
        }
        return nullptr;
    };
    work.add(first_untaken());
    while (work.iteration_count() > 0) {
        // The list grows while it is scanned, so the loop spreads through next, previous and
        // partner links until it has the whole connected set. It ends only if adding a coedge
        // already listed leaves the list unchanged.
        for (int k = 0; k < work.count(); ++k) {
            check_unstitch_walk(k);
            auto* c = static_cast<COEDGE*>(work[k]);
            for (COEDGE* n : {c->next(), c->previous(), c->partner()}) {
                work.add(n);
                taken.add(n);
            }
            taken.add(c);
        }
        auto* wire = new WIRE(static_cast<COEDGE*>(work[0]));
        if (own_lumps) {
            auto* shell = new SHELL(wire, nullptr, nullptr);
            auto* lump = new LUMP(shell);
            if (body == nullptr) body = new BODY(lump);
            else last_lump->set_next(lump);
            lump->set_body(body);
            last_lump = lump;
        } else {
            if (body == nullptr) body = new BODY(wire);
            else last_wire->set_next(wire);
            wire->set_owner(body);
            last_wire = wire;
        }
        trace("Making new wire\n");
        for (int k = 0; k < work.count(); ++k) static_cast<COEDGE*>(work[k])->set_wire(wire);
        work.clear();
        // When no coedge is left this adds null, which must leave the list empty for the outer
        // loop to stop.
        work.add(first_untaken());
    }
    return body;
}

position point_on_shell(SHELL* shell) {
    position point;
    for (FACE* f = shell->face(); f != nullptr; f = f->next()) {
        for (LOOP* l = f->loop(); l != nullptr; l = l->next()) {
            COEDGE* start = l->start();
            int steps = 0;
            for (COEDGE* c = start; c != nullptr; c = c->next()) {
                check_unstitch_walk(++steps);
                if (point_beside_coedge(c, point)) return point;
                // A coedge that is its own next, or the return to the start, ends the loop; a null
                // next ends an open chain.
                if (c->next() == c || c->next() == start) break;
            }
        }
    }
    // Fallback when no coedge gives a point, for instance when the faces have no loops.
    return find_shell_point(shell);
}

void separate_solid_lumps(BODY* body) {
    std::vector<LUMP*> old;
    int steps = 0;
    for (LUMP* l = body->lump(); l != nullptr; l = l->next()) {
        check_unstitch_walk(++steps);
        old.push_back(l);
    }
    body->set_lump(nullptr);
    // Lumps go in at the front, so single-shell lumps A, B, C come out as C, B, A.
    auto put_front = [&](LUMP* l) {
        l->set_next(body->lump());
        body->set_lump(l);
        l->set_body(body);
    };
    for (std::size_t i = 0; i < old.size(); ++i) {
        LUMP* l = old[i];
        l->set_next(nullptr);
        if (l->shell() == nullptr || l->shell()->next() == nullptr) {
            put_front(l);
            continue;
        }
        std::vector<LUMP*> made;
        if (!regroup_lump(l, made)) {
            // No outer shell: this lump and those after it stay as they were.
            LUMP* tail = l;
            // Only next pointers are restored here, since these lumps still have their body. If B
            // fails in A, B, C, then B and C are chained again and appended behind the rebuilt A.
            for (std::size_t j = i + 1; j < old.size(); ++j) {
                tail->set_next(old[j]);
                tail = old[j];
            }
            tail->set_next(nullptr);
            if (body->lump() == nullptr) {
                body->set_lump(l);
            } else {
                LUMP* end = body->lump();
                while (end->next() != nullptr) end = end->next();
                end->set_next(l);
            }
            return;
        }
        // Walking backwards while inserting at the front keeps the nesting order of the new lumps.
        // Attributes are handed over before the old lump is lost.
        for (auto it = made.rbegin(); it != made.rend(); ++it) {
            split_attrib(l, *it);
            put_front(*it);
        }
        l->lose();
    }
}
