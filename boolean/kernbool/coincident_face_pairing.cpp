// Pairing of the graph coedges that run along the boundaries of a coincident tool face and
// blank face, so that disposal treats the two faces together.
#include "shell_classification.hxx"

#include "edge_intersection_steps.hxx"
#include "partner_ring.hxx"

#include "setrix/edge_face_attrib.hxx"
#include "setrix/intersection_coedge_attrib.hxx"
#include "setrix/intersection_edge_vertex_attribs.hxx"
#include "body_intersection_settings.hxx"

#include "solcore/debug.hxx"
#include "solcore/topology.hxx"

namespace {

// The cast is unchecked, so T must be the attribute class that belongs to the given type code. The
// result is null when the owner carries no such attribute.
template <class T>
T* sys_attrib(const ENTITY* owner, int type) {
    return static_cast<T*>(find_attrib(owner, ATTRIB_SYS_TYPE, type, -1, -1));
}

// Both conditions are needed: an edge without geometry whose end vertices differ is not a point
// edge and takes the ordinary path.
bool is_point_edge(const EDGE* edge) {
    return edge->geometry() == nullptr && edge->start() == edge->end();
}

struct coincident_pair {
    FACE* tool_face;
    FACE* blank_face;
    face_body_rel rel;
};

bool trace(int level) { return bool1_module_header.on(level); }

void trace_pair(const char* leader, const void* first, const char* joiner, const void* second) {
    vorn_printf("%s", leader);
    debug_pointer(first);
    vorn_printf("%s", joiner);
    debug_pointer(second);
    vorn_printf("\n");
}

// A match against a non-null face also proves that the coedge has an ATTRIB_INTCOED, which
// pair_coincident_coedges relies on when it uses the attributes without a null check.
FACE* named_face(COEDGE* coedge) {
    auto* a = sys_attrib<ATTRIB_INTCOED>(coedge, ATTRIB_INTCOED_TYPE);
    return a != nullptr ? a->face() : nullptr;
}

// Walks the tool coedges of one graph edge and, for each that names the tool face, looks in the
// graph edge's own ring for a blank coedge that names the blank face. The two attributes then get
// the same relation and point at each other. Edges without an ATTRIB_INTEDGE, or with a fuzzy
// intersection, are left untouched.
void pair_coincident_coedges(EDGE* graph_edge, const coincident_pair& pair) {
    auto* int_edge = sys_attrib<ATTRIB_INTEDGE>(graph_edge, ATTRIB_INTEDGE_TYPE);
    if (int_edge == nullptr || int_edge->fuzzy_int()) return;
    const bool point = is_point_edge(graph_edge);
    for (COEDGE* tool_coedge : partner_ring(int_edge->tool_coedge())) {
        if (named_face(tool_coedge) != pair.tool_face) continue;
        if (trace(30)) trace_pair("\t\t\ttool coedge ", tool_coedge, " on face ", pair.tool_face);
        REVBIT wanted = tool_coedge->sense();
        // Symmetric faces pair coedges of opposite sense and other relations pair equal senses.
        // For example, a FORWARD tool coedge looks for a REVERSED blank coedge when rel is
        // face_symmetric, and for a FORWARD one otherwise.
        if (pair.rel == face_symmetric) wanted = wanted == FORWARD ? REVERSED : FORWARD;
        COEDGE* blank_coedge = find_in_partner_ring(graph_edge->coedge(), false, [&](COEDGE* c) {
            // A point edge has no direction to compare, so there the face alone decides the match.
            return named_face(c) == pair.blank_face && (point || c->sense() == wanted);
        });
        if (blank_coedge == nullptr) continue;
        if (trace(30)) trace_pair("\t\t\tblank coedge ", blank_coedge, " on face ", pair.blank_face);
        auto* tool_attrib = sys_attrib<ATTRIB_INTCOED>(tool_coedge, ATTRIB_INTCOED_TYPE);
        auto* blank_attrib = sys_attrib<ATTRIB_INTCOED>(blank_coedge, ATTRIB_INTCOED_TYPE);
        if (trace(30)) trace_pair("\t\t\t\tset attributes ", tool_attrib, " and ", blank_attrib);
        // The relation is entered as unconfirmed on both sides, and the links below are set in
        // both directions so that either coedge leads to its partner.
        tool_attrib->set_face_rel(pair.rel, conf_unconfirmed);
        blank_attrib->set_face_rel(pair.rel, conf_unconfirmed);
        tool_attrib->set_coin_attrib(blank_attrib);
        blank_attrib->set_coin_attrib(tool_attrib);
        tool_attrib->set_face_seen();
        blank_attrib->set_face_seen();
    }
}

// Every graph edge recorded on the body edge's (or point edge's) edge-face records.
void pair_along_body_edge(EDGE* edge, const coincident_pair& pair) {
    for (ATTRIB* a = find_attrib(edge, ATTRIB_SYS_TYPE, ATTRIB_EFINT_TYPE, -1, -1); a != nullptr;
         a = find_next_attrib(a, ATTRIB_SYS_TYPE, ATTRIB_EFINT_TYPE, -1, -1)) {
        auto* efint = static_cast<ATTRIB_EFINT*>(a);
        if (trace(30)) trace_pair("\tattribute ", efint, " face ", efint->entity());
        for (edge_face_int* r = efint->int_list(); r != nullptr; r = r->next) {
            // Records that have no graph edge have nothing to pair.
            if (r->graph_edge == nullptr) continue;
            if (trace(30)) trace_pair("\t\tef_int ", r, " graph edge ", r->graph_edge);
            pair_coincident_coedges(r->graph_edge, pair);
        }
    }
}

// Starts from the vertex instead of the one point edge, so records held by other point edges at
// the same vertex are used too. Null slots and ordinary edges in the vertex's list are passed
// over.
void pair_coincident_point_edges(VERTEX* vertex, const coincident_pair& pair) {
    for (int i = 0; i < vertex->count_edges(); ++i) {
        EDGE* edge = vertex->edge(i);
        if (edge == nullptr || !is_point_edge(edge)) continue;
        if (trace(30)) trace_pair("\tvertex ", vertex, " edge ", edge);
        pair_along_body_edge(edge, pair);
    }
}

void pair_along_face(FACE* face, const char* which, const coincident_pair& pair) {
    edge_intersection_steps::for_each_face_coedge(face, [&pair, which](COEDGE* c) {
        if (trace(30) && c->loop() != nullptr && c == c->loop()->start()) vorn_printf("%s face:\n", which);
        EDGE* edge = c->edge();
        if (edge == nullptr) return false;
        if (trace(30)) {
            vorn_printf("\tedge ");
            debug_pointer(edge);
            vorn_printf("\n");
        }
        if (is_point_edge(edge)) {
            pair_coincident_point_edges(edge->start(), pair);
            return false;
        }
        pair_along_body_edge(edge, pair);
        return true;
    });
}

}  // namespace

void delete_face_face_coincidences(face_face_coincidence* head) {
    while (head != nullptr) {
        // The link is read before the delete because the record that holds it is gone afterwards.
        face_face_coincidence* next = head->next;
        delete head;
        head = next;
    }
}

// Runs along the boundaries of both faces, since the edge-face records may hang on the edges of
// either body. A graph edge reached from both sides is handled twice with the same pair. Both
// faces must be non-null, or nothing is done.
void fix_coincident_faces(FACE* tool_face, FACE* blank_face, const transf& tool_to_blank,
                          face_body_rel rel) {
    (void)tool_to_blank;
    if (tool_face == nullptr || blank_face == nullptr) return;
    if (trace(30)) {
        vorn_printf("Faces ");
        debug_pointer(tool_face);
        vorn_printf(" and ");
        debug_pointer(blank_face);
        vorn_printf(" %s\n", rel == face_symmetric ? "symmetric" : "antisymmetric");
    }
    const coincident_pair pair{tool_face, blank_face, rel};
    pair_along_face(tool_face, "Tool", pair);
    pair_along_face(blank_face, "Blank", pair);
}
