// Boolean stage three: spreading verdicts from face to face across ordinary edges and through
// non-manifold vertices, and settling the faces and wires still undecided by testing a point of
// each against the other body.
#include "setrix/stage_three.hxx"

#include "stage_attribs.hxx"

#include "crossor/containment.hxx"

#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/errors.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_differentials.hxx"

#include <deque>

namespace {

bool trace(int level) { return bool3_module_header.on(level); }

// The work of one propagation: the working list, walked in order while it grows, and the
// entities whose verdict became known after the walk had passed them (they spread it too).
struct spreading {
    // The caller's list, not a copy: entities given their first verdict are appended to it, so
    // whoever walks it must go by index and read the count afresh.
    ENTITY_LIST& list;
    std::deque<ENTITY*> settled_late;

    // Gives `entity` the verdict v: an unknown verdict becomes v, a different known one is a
    // contradiction; an entity without one gets one and joins the list.
    void give(ENTITY* entity, face_dispose v, int blank) {
        // The attribute doubles as the visited mark. An entity that already holds v is left alone,
        // which is what stops the spreading from running in circles.
        if (ATTRIB_DISPOSE* existing = dispose_of(entity)) {
            if (existing->disposal() == unknown_disposal) {
                existing->set_disposal(v);
                // The entity may stand behind the walk's position or not be in the list at all, so
                // it is queued here. Being spread twice does no harm, since equal verdicts change
                // nothing.
                settled_late.push_back(entity);
            } else if (existing->disposal() != v) {
                sys_error(boolean_error_code(INCONS_FACE));
            }
            return;
        }
        new ATTRIB_DISPOSE(entity, v, blank);
        list.add(entity);
    }
};

// Carries a verdict unchanged to the first face or wire of each edge linked at the vertex. It
// stops at a graph vertex, where the verdict may differ from one side to the other, and at a
// vertex with a single linked edge, which joins nothing further.
void cross_vertex(VERTEX* vertex, face_dispose d, int blank, spreading& work) {
    if (d == unknown_disposal || vertex == nullptr || vertex->count_edges() <= 1 || intvert(vertex) != nullptr)
        return;
    if (trace(30)) vorn_fprintf(debug_file_ptr, "\t\t\tcross_nm_vertex %p\n", static_cast<void*>(vertex));
    for (int i = 0; i < vertex->count_edges(); ++i) {
        // One coedge for each linked edge is enough: the face it gives joins the work and reaches
        // its neighbours across their shared edges.
        COEDGE* c = vertex->edge(i)->coedge();
        if (c == nullptr) continue;
        ENTITY* entity = c->wire();
        if (entity == nullptr && c->loop() != nullptr) entity = c->loop()->face();
        if (entity != nullptr) work.give(entity, d, blank);
    }
}

void spread_from_face(FACE* face, face_dispose d, int blank, ENTITY_LIST& seen, spreading& work) {
    for (LOOP* loop : face_loops(face)) {
        if (trace(30)) vorn_fprintf(debug_file_ptr, "\t\tLoop %p\n", static_cast<void*>(loop));
        for (COEDGE* c : loop_coedges(loop)) {
            EDGE* e = c->edge();
            // The set is shared by all faces of one propagation, so an edge is crossed once, from
            // the first decided face to reach it; that crossing serves the whole partner ring.
            if (seen.lookup(e) >= 0) continue;
            seen.add(e);
            // The other body cuts the face along this edge, so the verdict need not hold beyond
            // it.
            if (intedge(e) != nullptr) continue;
            for (COEDGE* p : partner_ring(c)) {
                if (p == c) continue;
                if (p->loop() == nullptr) sys_error(boolean_error_code(NULL_PARTNER_LOOP));
                // Partners normally run in opposite senses and share the verdict. Two coedges of
                // equal sense mean faces oriented against each other, so convert_to_forward here
                // becomes convert_to_reverse there, while discard_face stays as it is.
                const face_dispose v = p->sense() == c->sense() ? exchange_forward_reverse(d) : d;
                work.give(p->loop()->face(), v, blank);
            }
            cross_vertex(e->start(), d, blank, work);
            if (e->end() != e->start()) cross_vertex(e->end(), d, blank, work);
            // Edges of a discarded face are linked directly to both end vertices. This follows the
            // crossings above, so the new links count only for later visits to those vertices.
            if (d == discard_face && e->geometry() != nullptr) {
                if (!e->start()->edge_linked(e)) e->start()->add_edge(e);
                if (!e->end()->edge_linked(e)) e->end()->add_edge(e);
            }
        }
    }
}

// A wire passes its verdict on through vertices only; there is no partner ring to cross.
void spread_from_wire(WIRE* wire, face_dispose d, int blank, spreading& work) {
    if (trace(30)) vorn_fprintf(debug_file_ptr, "Propagate for wire %p\n", static_cast<void*>(wire));
    walk_wire_coedges(wire, [&](COEDGE* c, ENTITY_LIST&) {
        cross_vertex(c->start(), d, blank, work);
        cross_vertex(c->end(), d, blank, work);
    });
}

void spread(ENTITY* x, ENTITY_LIST& seen, spreading& work) {
    ATTRIB_DISPOSE* a = dispose_of(x);
    // An undecided entity is passed over here and comes back through settled_late if a neighbour
    // decides it.
    if (a == nullptr || a->disposal() == unknown_disposal) return;
    if (is_FACE(x)) spread_from_face(static_cast<FACE*>(x), a->disposal(), a->from_blank(), seen, work);
    else if (is_WIRE(x)) spread_from_wire(static_cast<WIRE*>(x), a->disposal(), a->from_blank(), work);
}

}  // namespace

// A single step: entities without a verdict join the list, but nothing is spread onward from them
// here.
void cross_nm_vertex(VERTEX* vertex, face_dispose verdict, int blank, ENTITY_LIST& list) {
    spreading work{list, {}};
    cross_vertex(vertex, verdict, blank, work);
}

// An entity that was still undecided when the walk passed it and is decided later spreads its
// verdict as well, so that no face reachable only through it stays without one.
void propagate_disposal(ENTITY_LIST& list) {
    if (trace(30)) vorn_fprintf(debug_file_ptr, "propagate_disposal:\n");
    ENTITY_LIST seen;
    spreading work{list, {}};
    int index = 0;
    for (;;) {
        // The list is exhausted before the late queue is touched, and a late entity may lengthen
        // the list again, hence the return to this test. The loop ends because an entity enters
        // either one only when it gains a known verdict, which happens once.
        if (index < list.count()) {
            ENTITY* x = list[index++];
            if (x != LIST_ENTRY_DELETED && x != nullptr) spread(x, seen, work);
        } else if (!work.settled_late.empty()) {
            ENTITY* x = work.settled_late.front();
            work.settled_late.pop_front();
            spread(x, seen, work);
        } else {
            break;
        }
    }
}

// ---- undecided entities ----------------------------------------------------------------------

namespace {

position coedge_test_point(COEDGE* c) {
    EDGE* e = c->edge();
    return e->geometry() != nullptr ? coedge_mid_pos(c) : e->start_pos();
}

// Takes a point on the face's boundary, which is cheaper than finding an interior one.
// Intersection edges are skipped because their points lie on the other body and would decide
// nothing.
bool first_scan_face_point(FACE* face, position& point) {
    for (LOOP* loop : face_loops(face))
        for (COEDGE* c : loop_coedges(loop))
            if (intedge(c->edge()) == nullptr) {
                point = coedge_test_point(c);
                return true;
            }
    return false;
}

bool wire_point(WIRE* wire, position& point) {
    COEDGE* c = wire->coedge();
    if (c == nullptr) return false;
    if (intedge(c->edge()) != nullptr) {
        if (trace(30)) vorn_fprintf(debug_file_ptr, "\t\ttest coedge %p is an intersection\n", static_cast<void*>(c));
        // Only the first coedge and its successor are tried; if both lie on the intersection, the
        // wire yields no point.
        c = c->next();
        if (c == nullptr || intedge(c->edge()) != nullptr) {
            if (trace(30)) vorn_fprintf(debug_file_ptr, "\t\ttest coedge is also an intersection\n");
            return false;
        }
    }
    point = coedge_test_point(c);
    return true;
}

face_body_rel containment_rel(const position& model_point, BODY* own, BODY* other, int blank) {
    // The point is in the body's own coordinates, so its transform, where there is one, must be
    // applied before it is tested against the other body.
    const position point = own->transform() != nullptr ? model_point * own->transform()->transform() : model_point;
    const point_containment where = point_in_body(point, other);
    const char* body_name = blank ? "tool" : "blank";
    if (where == point_inside) {
        if (trace(30)) vorn_fprintf(debug_file_ptr, "\t\tpoint inside %s body\n", body_name);
        return face_inside;
    }
    if (where == point_outside) {
        if (trace(30)) vorn_fprintf(debug_file_ptr, "\t\tpoint outside %s body\n", body_name);
        return face_outside;
    }
    if (trace(30)) vorn_fprintf(debug_file_ptr, "\t\tpoint indeterminate in %s body\n", body_name);
    return face_unknown;
}

}  // namespace

// Settles by point test whatever propagation left unknown. The first scan uses boundary points;
// the second, run only if something failed, uses interior points of faces. Entities that fail both
// stay unknown without an error.
void resolve_unknown(BODY* tool, BODY* blank, const dispose_record& record, ENTITY_LIST& list) {
    for (int scan = 0; scan < 2; ++scan) {
        if (trace(30)) vorn_fprintf(debug_file_ptr, "resolve_unknown: %s scan\n", scan == 0 ? "first" : "second");
        bool again = false;
        for (int i = 0; i < list.count(); ++i) {
            ENTITY* x = list[i];
            if (x == LIST_ENTRY_DELETED || x == nullptr) continue;
            ATTRIB_DISPOSE* a = dispose_of(x);
            if (a == nullptr || a->disposal() != unknown_disposal) continue;
            if (trace(30)) vorn_fprintf(debug_file_ptr, "\t%s %p still unknown disposal\n", x->type_name(), static_cast<void*>(x));
            position point;
            bool found = false;
            if (is_FACE(x)) {
                par_pos uv;
                found = scan == 0 ? first_scan_face_point(static_cast<FACE*>(x), point)
                                  : find_interior_point(static_cast<FACE*>(x), point, uv);
                if (!found) again = true;
            } else if (is_WIRE(x)) {
                found = wire_point(static_cast<WIRE*>(x), point);
            }
            if (!found) continue;
            const int from_blank = a->from_blank();
            const face_body_rel rel =
                from_blank ? containment_rel(point, blank, tool, 1) : containment_rel(point, tool, blank, 0);
            if (rel == face_unknown) {
                again = true;
                continue;
            }
            // The relation indexes the row of the entity's own body; face_unknown has been turned
            // away above.
            a->set_disposal((from_blank ? record.blank_row : record.tool_row)[rel]);
            // Spreading at once saves tests: if three undecided faces are joined by ordinary
            // edges, testing the first settles the other two, and the loop then skips them.
            ENTITY_LIST alone;
            alone.add(x);
            propagate_disposal(alone);
            list.add(alone);
        }
        if (!again) break;
    }
}
