// The staged imprint and slice: the intersection graph of two bodies handed back as a wire
// body, and the imprint of chosen graph edges face pair by face pair through the staged
// Boolean, reusing the curves the graph already holds.
#include "rondext/staged_imprint.hxx"

#include "setrix/edge_face_attrib.hxx"
#include "setrix/intersection_edge_vertex_attribs.hxx"
#include "setrix/intersection_graph_attrib.hxx"
#include "setrix/recorded_intersections.hxx"
#include "setrix/body_intersection.hxx"
#include "setrix/staged_booleans.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/attrib.hxx"
#include "solcore/checks.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/wire_conversion.hxx"

namespace {

// Holds the tool-to-blank transform while qel_imprint runs.
transf imprint_transform;

BODY* body_of(const shell_lump* entry) {
    if (SHELL* s = entry->shell()) return s->lump() ? s->lump()->body() : nullptr;
    if (WIRE* w = entry->wire()) return w->body();
    return nullptr;
}

ATTRIB_INTEDGE* intedge_of(ENTITY* e) {
    return static_cast<ATTRIB_INTEDGE*>(find_attrib(e, ATTRIB_SYS_TYPE, ATTRIB_INTEDGE_TYPE));
}

FACE* face_of(ENTITY* e) {
    if (is_EDGE(e)) {
        COEDGE* c = static_cast<EDGE*>(e)->coedge();
        return c && c->loop() ? c->loop()->face() : nullptr;
    }
    return is_FACE(e) ? static_cast<FACE*>(e) : nullptr;
}

// The tool-to-blank transform, or null when none is needed (neither body has one, or both
// have equal ones).
const transf* tool_to_blank(BODY* tool, BODY* blank) {
    TRANSFORM* t = tool->transform();
    TRANSFORM* b = blank->transform();
    if (t) {
        imprint_transform = t->transform();
        if (b && !b->transform().equal(t->transform(), resabs)) imprint_transform = imprint_transform * b->transform().inverse();
        else if (b) return nullptr;
        return &imprint_transform;
    }
    if (b) {
        imprint_transform = b->transform().inverse();
        return &imprint_transform;
    }
    return nullptr;
}

}  // namespace

BODY* qel_slice(BODY* blank, BODY* tool) {
    // A body without a lump (a wire body) has nothing to slice: it is refused as it stands, so
    // that its wires are left as they were.
    if (!blank || !tool || !blank->lump() || !tool->lump()) return nullptr;
    // The Booleans walk lumps and shells: wires hanging on the bodies move into shells of
    // their own for the slice.
    forward_convert_body_wires(tool);
    forward_convert_body_wires(blank);
    init_attrib_efint_list(1);
    return bool_stage_one(tool, blank);
}

int qel_imprint(BODY* graph, ENTITY_LIST& edges) {
    auto* record = static_cast<ATTRIB_INTGRAPH*>(find_attrib(graph, ATTRIB_SYS_TYPE, ATTRIB_INTGRAPH_TYPE));
    if (record == nullptr) return 0;
    BODY* blank = nullptr;
    BODY* tool = nullptr;
    for (shell_lump* entry = record->sl_list(); entry && !(blank && tool); entry = entry->next()) {
        if (entry->blank_entity()) blank = blank ? blank : body_of(entry);
        else tool = tool ? tool : body_of(entry);
    }
    if (!blank || !tool) return 0;
    // Every listed edge must carry its record, checked before the staged Boolean opens, so
    // that a refusal leaves no Boolean open.
    for (int i = 0; i < edges.count(); ++i) {
        ATTRIB_INTEDGE* a = intedge_of(edges[i]);
        if (a == nullptr || !face_of(a->other_entity()) || !face_of(a->this_entity())) return 0;
    }
    const transf* move = tool_to_blank(tool, blank);
    zq_boolean_start(tool, blank);
    for (int i = 0; i < edges.count(); ++i) {
        ATTRIB_INTEDGE* a = intedge_of(edges[i]);
        FACE* first = face_of(a->other_entity());
        FACE* second = face_of(a->this_entity());
        EDGE* edge = static_cast<EDGE*>(edges[i]);
        if (move) zq_update_intersection(first, *move, second, NULL_REF, 1, &edge, 0);
        else zq_update_intersection(first, NULL_REF, second, NULL_REF, 1, &edge, 0);
        zq_selectively_intersect(1, &first, &second);
    }
    zq_imprint_complete(tool, blank);
    return 1;
}

outcome api_qel_slice(BODY* blank, BODY* tool, BODY*& graph) {
    return api_frame(
        "api_qel_slice",
        [&] {
            check_body(blank);
            check_body(tool);
        },
        [&] { return graph = qel_slice(blank, tool); });
}

outcome api_qel_imprint(BODY* graph, ENTITY_LIST& edges) {
    return api_frame(
        "api_qel_imprint", [&] { check_body(graph); }, [&] { return qel_imprint(graph, edges); });
}
