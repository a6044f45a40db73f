// Boolean stage three: spreading verdicts from face to face across ordinary edges and through
// non-manifold vertices, and settling the faces and wires still undecided by testing a point of
// each against the other body.
#include "setrix/face_verdicts.hxx"

#include "stage_attribs.hxx"

#include "crossor/containment.hxx"

#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/errors.hxx"
#include "solcore/topology.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology_differentials.hxx"
#include "solcore/topology_queries.hxx"

#include <cmath>

#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace {

bool trace(int level) { return bool3_module_header.on(level); }

// Containment queries of the bodies for one pass of this stage, each made when a point is first
// tested against its body and kept for the pass: the face lists, boxes and void status are
// gathered once, and a body proven convex classifies the later points by the signs of its
// surfaces (crossor's body_containment_query). While the pass runs the bodies do not change:
// entities are given verdicts and vertices learn their edges, no face or edge moves.
class body_queries {
public:
    point_containment classify(const position& point, BODY* body) {
        for (auto& [of, query] : queries_)
            if (of == body) return query->classify(point);
        queries_.emplace_back(body, std::make_unique<body_containment_query>(body));
        return queries_.back().second->classify(point);
    }

private:
    std::vector<std::pair<BODY*, std::unique_ptr<body_containment_query>>> queries_;
};

// The work of one propagation: the working list, walked in order while it grows, and the
// entities whose verdict became known after the walk had passed them (they spread it too).
struct spreading {
    ENTITY_LIST& list;
    std::deque<ENTITY*> settled_late;
    // The bodies, when known: a vertex is crossed only where it lies off the other one.
    BODY* tool = nullptr;
    BODY* blank = nullptr;
    // Their queries, when the bodies are known.
    body_queries* queries = nullptr;

    // Gives `entity` the verdict v: an unknown verdict becomes v, a different known one is a
    // contradiction; an entity without one gets one and joins the list.
    void give(ENTITY* entity, face_dispose v, int blank) {
        if (ATTRIB_DISPOSE* existing = dispose_of(entity)) {
            if (existing->disposal() == unknown_disposal) {
                existing->set_disposal(v);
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

face_body_rel containment_rel(const position& model_point, BODY* own, BODY* other, int blank, body_queries& queries);

// Whether the vertex of the given body lies on the other body's boundary (tested where the
// bodies are known).
bool on_other_body(VERTEX* vertex, int blank, const spreading& work) {
    if (work.tool == nullptr || work.blank == nullptr || work.queries == nullptr || vertex->geometry() == nullptr)
        return false;
    const position at = vertex->geometry()->coords();
    return (blank ? containment_rel(at, work.blank, work.tool, 1, *work.queries)
                  : containment_rel(at, work.tool, work.blank, 0, *work.queries)) == face_unknown;
}

// The faces and wires at a non-manifold vertex off the graph lie on one side of the other body
// (the vertex lies inside or outside it), and take the verdict. A vertex on the other body's
// boundary that the graph does not hold (the pole of a pinched spline torus, where its two
// sheets meet, on a plane through it at an angle to the equators, the plane meeting the
// surface at the pole only) can have its sheets on the two sides: it is not crossed, and the
// faces beyond it are settled by their own verdicts or tests.
void cross_vertex(VERTEX* vertex, face_dispose d, int blank, spreading& work) {
    if (d == unknown_disposal || vertex == nullptr || vertex->count_edges() <= 1 || intvert(vertex) != nullptr)
        return;
    if (on_other_body(vertex, blank, work)) {
        if (trace(30)) vorn_fprintf(debug_file_ptr, "			nm vertex %p on the other body\n", static_cast<void*>(vertex));
        return;
    }
    if (trace(30)) vorn_fprintf(debug_file_ptr, "\t\t\tcross_nm_vertex %p\n", static_cast<void*>(vertex));
    for (int i = 0; i < vertex->count_edges(); ++i) {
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
            if (seen.lookup(e) >= 0) continue;
            seen.add(e);
            if (intedge(e) != nullptr) continue;
            for (COEDGE* p : partner_ring(c)) {
                if (p == c) continue;
                if (p->loop() == nullptr) sys_error(boolean_error_code(NULL_PARTNER_LOOP));
                const face_dispose v = p->sense() == c->sense() ? exchange_forward_reverse(d) : d;
                work.give(p->loop()->face(), v, blank);
            }
            cross_vertex(e->start(), d, blank, work);
            if (e->end() != e->start()) cross_vertex(e->end(), d, blank, work);
            if (d == discard_face && e->geometry() != nullptr) {
                if (!e->start()->edge_linked(e)) e->start()->add_edge(e);
                if (!e->end()->edge_linked(e)) e->end()->add_edge(e);
            }
        }
    }
}

void spread_from_wire(WIRE* wire, face_dispose d, int blank, spreading& work) {
    if (trace(30)) vorn_fprintf(debug_file_ptr, "Propagate for wire %p\n", static_cast<void*>(wire));
    walk_wire_coedges(wire, [&](COEDGE* c, ENTITY_LIST&) {
        cross_vertex(c->start(), d, blank, work);
        cross_vertex(c->end(), d, blank, work);
    });
}

void spread(ENTITY* x, ENTITY_LIST& seen, spreading& work) {
    ATTRIB_DISPOSE* a = dispose_of(x);
    if (a == nullptr || a->disposal() == unknown_disposal) return;
    if (is_FACE(x)) spread_from_face(static_cast<FACE*>(x), a->disposal(), a->from_blank(), seen, work);
    else if (is_WIRE(x)) spread_from_wire(static_cast<WIRE*>(x), a->disposal(), a->from_blank(), work);
}

}  // namespace

namespace {

// propagate_disposal with the bodies' queries of the pass.
void propagate(ENTITY_LIST& list, BODY* tool, BODY* blank, body_queries& queries) {
    if (trace(30)) vorn_fprintf(debug_file_ptr, "propagate_disposal:\n");
    ENTITY_LIST seen;
    spreading work{list, {}, tool, blank, &queries};
    int index = 0;
    for (;;) {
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

}  // namespace

void cross_nm_vertex(VERTEX* vertex, face_dispose verdict, int blank, ENTITY_LIST& list) {
    spreading work{list, {}};
    cross_vertex(vertex, verdict, blank, work);
}

// An entity that was still undecided when the walk passed it and is decided later spreads its
// verdict as well, so that no face reachable only through it stays without one.
void propagate_disposal(ENTITY_LIST& list, BODY* tool, BODY* blank) {
    body_queries queries;
    propagate(list, tool, blank, queries);
}

// ---- undecided entities ----------------------------------------------------------------------

namespace {

position coedge_test_point(COEDGE* c) {
    EDGE* e = c->edge();
    return e->geometry() != nullptr ? coedge_mid_pos(c) : e->start_pos();
}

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
        c = c->next();
        if (c == nullptr || intedge(c->edge()) != nullptr) {
            if (trace(30)) vorn_fprintf(debug_file_ptr, "\t\ttest coedge is also an intersection\n");
            return false;
        }
    }
    point = coedge_test_point(c);
    return true;
}

face_body_rel containment_rel(const position& model_point, BODY* own, BODY* other, int blank, body_queries& queries) {
    const position point = own->transform() != nullptr ? model_point * own->transform()->transform() : model_point;
    const point_containment where = queries.classify(point, other);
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

// The outward normal of the face at a point on it, in model space (zero where undefined).
vector outward_normal(FACE* face, const position& body_point, const transf* to_model) {
    if (face->geometry() == nullptr) return vector();
    vector n = vector(face->geometry()->equation().point_normal(body_point));
    if (face->sense() == REVERSED) n = -n;
    return to_model != nullptr ? n * *to_model : n;
}

// A face whose test point lies on the other body's boundary lies there on a face of the other
// body over the same surface (the pair stage one recorded as coincident): the relation is that
// pair's, symmetric where their outward normals point opposite ways (the bodies touch) and
// antisymmetric where they point the same way. Unknown where the point lies on no such face or
// the surfaces cross there.
face_body_rel coincident_rel(FACE* face, const position& own_point, BODY* own, BODY* other, FACE*& other_face) {
    const transf* own_tf = own->transform() != nullptr ? &own->transform()->transform() : nullptr;
    const transf* other_tf = other->transform() != nullptr ? &other->transform()->transform() : nullptr;
    const position model_point = own_tf != nullptr ? own_point * *own_tf : own_point;
    const position other_point = other_tf != nullptr ? model_point * other_tf->inverse() : model_point;
    const vector own_normal = outward_normal(face, own_point, own_tf);
    if (is_zero(own_normal)) return face_unknown;
    ENTITY_LIST faces;
    get_faces(other, faces);
    for (int i = 0; i < faces.count(); ++i) {
        auto* f = static_cast<FACE*>(faces[i]);
        if (f->geometry() == nullptr) continue;
        position foot;
        f->geometry()->equation().point_perp(other_point, foot);
        if ((foot - other_point).len() > resabs) continue;
        if (point_in_face(other_point, f) == point_outside) continue;
        const vector n = outward_normal(f, other_point, other_tf);
        if (is_zero(n)) continue;
        const double cosine = (own_normal % n) / (own_normal.len() * n.len());
        if (std::fabs(cosine) < 1 - resnor) return face_unknown;  // the surfaces cross here
        other_face = f;
        return cosine > 0 ? face_antisymmetric : face_symmetric;
    }
    return face_unknown;
}

}  // namespace

void resolve_unknown(BODY* tool, BODY* blank, const dispose_record& record, ENTITY_LIST& list) {
    body_queries queries;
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
            const face_body_rel rel = from_blank ? containment_rel(point, blank, tool, 1, queries)
                                                 : containment_rel(point, tool, blank, 0, queries);
            FACE* other_face = nullptr;
            const face_body_rel coincidence =
                rel == face_unknown && is_FACE(x)
                    ? coincident_rel(static_cast<FACE*>(x), point, from_blank ? blank : tool, from_blank ? tool : blank,
                                     other_face)
                    : face_unknown;
            if (rel == face_unknown && coincidence == face_unknown) {
                again = true;
                continue;
            }
            if (rel == face_unknown) {
                if (trace(30)) vorn_fprintf(debug_file_ptr, "		point on a coincident face: %s\n", coincidence == face_symmetric ? "symmetric" : "antisymmetric");
                a->set_disposal(get_face_dispose(x, coincidence, other_face,
                                                 from_blank ? record.blank_row : record.tool_row,
                                                 from_blank ? record.coincidence : nullptr));
            } else {
                a->set_disposal((from_blank ? record.blank_row : record.tool_row)[rel]);
            }
            ENTITY_LIST alone;
            alone.add(x);
            propagate(alone, tool, blank, queries);
            list.add(alone);
        }
        if (!again) break;
    }
}
