// Shell classification of stage one: one shell_lump record for every shell and wire of both
// bodies, saying whether the graph meets it, whether it coincides with the other body's
// surface, or whether it lies inside a lump of the other body or outside it.
#include "shell_classification.hxx"

#include "edge_intersection_steps.hxx"
#include "partner_ring.hxx"

#include "setrix/intersection_coedge_attrib.hxx"
#include "setrix/intersection_edge_vertex_attribs.hxx"
#include "setrix/intersection_graph_attrib.hxx"
#include "body_intersection_settings.hxx"

#include "crossor/containment.hxx"
#include "solcore/checks.hxx"
#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/topology.hxx"

namespace {

bool trace(int level) { return bool1_module_header.on(level); }

template <class T>
T* sys_attrib(const ENTITY* owner, int type) {
    return static_cast<T*>(find_attrib(owner, ATTRIB_SYS_TYPE, type, -1, -1));
}

SHELL* shell_of(FACE* face) {
    if (face == nullptr) return nullptr;
    if (face->shell() != nullptr) return face->shell();
    return face->subshell() != nullptr ? face->subshell()->shell() : nullptr;
}

// The list being built, with the entities already classified.
struct classification {
    shell_lump* records = nullptr;
    ENTITY_LIST classified;

    bool seen(ENTITY* e) { return classified.lookup(e) >= 0; }
    void push(ENTITY* entity, int blank, ENTITY* other, face_body_rel rel) {
        classified.add(entity);
        records = new shell_lump(records, entity, blank, other, rel);
    }
    void push_shell(SHELL* shell, int blank, LUMP* lump, face_body_rel rel) {
        classified.add(shell);
        records = new shell_lump(records, shell, blank, lump, rel);
    }
    void free_records() {
        while (records != nullptr) {
            shell_lump* next = records->next();
            delete records;
            records = next;
        }
    }
};

// The shell (or wire, or the wire's shell) of the body entity a graph coedge lies on.
ENTITY* met_entity(COEDGE* graph_coedge) {
    auto* a = sys_attrib<ATTRIB_INTCOED>(graph_coedge, ATTRIB_INTCOED_TYPE);
    if (a == nullptr) return nullptr;
    if (FACE* face = a->face()) return shell_of(face);
    EDGE* edge = a->edge();
    if (edge == nullptr || edge->coedge() == nullptr) return nullptr;
    WIRE* wire = edge->coedge()->wire();
    if (wire != nullptr && wire->shell() != nullptr) return wire->shell();
    return wire;
}

void record_met(classification& out, COEDGE* graph_coedge, int blank) {
    ENTITY* entity = met_entity(graph_coedge);
    if (entity == nullptr || out.seen(entity)) return;
    if (trace(30)) {
        vorn_printf("\t%s ", entity->type_name());
        debug_pointer(entity);
        vorn_printf(" intersects other body\n");
    }
    out.push(entity, blank, nullptr, face_unknown);
}

// Step 1: the shells and wires that a graph edge lies on.
void record_graph_contacts(BODY* graph, classification& out) {
    for (WIRE* wire = graph->wire(); wire != nullptr; wire = wire->next()) {
        if (wire->coedge() == nullptr) continue;
        ENTITY_LIST edges;
        edges.add(wire->coedge()->edge());
        for (int i = 0; i < edges.count(); ++i) {
            auto* edge = static_cast<EDGE*>(edges[i]);
            for (COEDGE* c : partner_ring(edge->coedge())) {
                if (c->next() != nullptr) edges.add(c->next()->edge());
                if (c->previous() != nullptr) edges.add(c->previous()->edge());
            }
            if (edge->coedge() != nullptr) record_met(out, edge->coedge(), /*blank=*/1);
            if (auto* int_edge = sys_attrib<ATTRIB_INTEDGE>(edge, ATTRIB_INTEDGE_TYPE))
                if (int_edge->tool_coedge() != nullptr) record_met(out, int_edge->tool_coedge(), /*blank=*/0);
        }
    }
}

const face_face_coincidence* coincidence_of(FACE* blank_face, const face_face_coincidence* list) {
    for (; list != nullptr; list = list->next)
        if (list->blank_face == blank_face) return list;
    return nullptr;
}

// Step 3.1: a closed blank shell every face of which coincides with a tool face lies on the
// tool shell of its last face's pair.
bool record_coincident_shell(SHELL* shell, const face_face_coincidence* coincidences, classification& out) {
    if (shell->first_face() == nullptr || shell_has_free_edges(shell, /*all_faces=*/1)) return false;
    const face_face_coincidence* last = nullptr;
    for (FACE* f = shell->first_face(); f != nullptr; f = f->next_face()) {
        last = coincidence_of(f, coincidences);
        if (last == nullptr) return false;
    }
    SHELL* tool_shell = shell_of(last->tool_face);
    if (tool_shell == nullptr) return false;
    if (trace(30)) {
        vorn_printf("\tblank shell ");
        debug_pointer(shell);
        vorn_printf(" coincident with surface of tool body\n");
    }
    out.push(shell, 1, tool_shell, last->rel);
    if (!out.seen(tool_shell)) {
        if (trace(30)) {
            vorn_printf("\ttool shell ");
            debug_pointer(tool_shell);
            vorn_printf(" coincident with surface of blank body\n");
        }
        out.push(tool_shell, 0, shell, last->rel);
    }
    return true;
}

// The first lump of `other` that takes the point: any lump when not testing, else a closed
// lump whose containment test answers inside.
LUMP* containing_lump(const position& point, BODY* other, int test) {
    for (LUMP* lump = other->lump(); lump != nullptr; lump = lump->next()) {
        if (test == 0) return lump;
        if (!lump_has_free_edges(lump) && point_in_lump(point, lump) == point_inside) return lump;
    }
    return nullptr;
}

void trace_point_result(ENTITY* entity, LUMP* lump, const position& point) {
    if (!trace(30)) return;
    vorn_printf("\tshell ");
    debug_pointer(entity);
    if (lump != nullptr) {
        vorn_printf(" inside lump ");
        debug_pointer(lump);
    } else {
        vorn_printf(" outside other body");
    }
    vorn_printf(" (test point (%g, %g, %g))\n", point.x(), point.y(), point.z());
}

face_body_rel contained_rel(int test) { return test != 0 ? face_inside : face_retain; }

// Steps 3.2 and 5: every shell of `body` not yet classified, by its test point mapped into the
// other body's space.
void classify_body_shells(BODY* body, int blank, BODY* other, const transf& to_other, int test,
                          const face_face_coincidence* coincidences, classification& out) {
    for (LUMP* lump = body->lump(); lump != nullptr; lump = lump->next())
        for (SHELL* shell = lump->shell(); shell != nullptr; shell = shell->next()) {
            if (out.seen(shell)) continue;
            if (blank == 1 && record_coincident_shell(shell, coincidences, out)) continue;
            position point = to_other.transform(find_shell_point(shell));
            LUMP* inside = containing_lump(point, other, test);
            trace_point_result(shell, inside, point);
            out.push_shell(shell, blank, inside, inside != nullptr ? contained_rel(test) : face_outside);
        }
}

// Steps 4 and 6: every wire of the body's own wire list, by the start of its first coedge; the
// record keeps the lump itself.
void classify_body_wires(BODY* body, int blank, BODY* other, const transf& to_other, int test,
                         classification& out) {
    for (WIRE* wire = body->wire(); wire != nullptr; wire = wire->next()) {
        if (out.seen(wire)) continue;
        LUMP* inside = nullptr;
        if (wire->coedge() != nullptr) {
            position point = to_other.transform(wire->coedge()->start_pos());
            inside = containing_lump(point, other, test);
            trace_point_result(wire, inside, point);
        }
        out.push(wire, blank, inside, inside != nullptr ? contained_rel(test) : face_outside);
    }
}

}  // namespace

bool shell_has_free_edges(SHELL* shell, int all_faces) {
    if (shell == nullptr) return false;
    bool found = false;
    for (FACE* f = shell->first_face(); f != nullptr && !found; f = f->next_face()) {
        if (!all_faces && f->sides() == DOUBLE_SIDED) break;
        edge_intersection_steps::for_each_face_coedge(f, [&found](COEDGE* c) {
            EDGE* e = c->edge();
            if (c->partner() == nullptr && e != nullptr && (e->geometry() != nullptr || e->start() != e->end()))
                found = true;
            return !found;
        });
    }
    return found;
}

bool lump_has_free_edges(LUMP* lump) {
    if (lump == nullptr) return false;
    for (SHELL* shell = lump->shell(); shell != nullptr; shell = shell->next())
        if (shell_has_free_edges(shell, /*all_faces=*/0)) return true;
    return false;
}

ATTRIB_INTGRAPH* classify_shells(BODY* tool, const transf& tool_to_blank, BODY* blank, BODY* graph,
                                 face_face_coincidence* coincidences, int test) {
    check_body(tool, "tool");
    check_body(blank, "blank");
    if (trace(30)) vorn_printf("Classify shells:\n");
    const transf to_blank = is_null_ref(tool_to_blank) ? transf() : tool_to_blank;
    const transf to_tool = to_blank.inverse();
    classification out;
    error_block([&] {
        if (graph != nullptr) record_graph_contacts(graph, out);
        classify_body_shells(blank, 1, tool, to_tool, test, coincidences, out);
        classify_body_wires(blank, 1, tool, to_tool, test, out);
        classify_body_shells(tool, 0, blank, to_blank, test, coincidences, out);
        classify_body_wires(tool, 0, blank, to_blank, test, out);
    }, [&out] { out.free_records(); });
    return new ATTRIB_INTGRAPH(nullptr, out.records);
}
