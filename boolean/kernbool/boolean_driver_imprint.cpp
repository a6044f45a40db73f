// Imprinting: stages one and two of a Boolean, which leave both bodies with the intersection
// edges as real topology, and the tidying that turns the imprinted edges into plain edges
// (docs/booleans.md, "The Boolean driver").
#include "boolean_driver_steps.hxx"
#include "partner_ring.hxx"
#include "setrix/boolean_driver.hxx"
#include "solcore/wire_conversion.hxx"
#include "setrix/edge_face_attrib.hxx"
#include "setrix/intersection_coedge_attrib.hxx"
#include "setrix/intersection_edge_vertex_attribs.hxx"
#include "setrix/intersection_sewing.hxx"
#include "setrix/body_intersection.hxx"
#include "setrix/imprinting.hxx"
#include "solcore/attrib.hxx"
#include "solcore/copy.hxx"
#include "solcore/curve.hxx"
#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/topology.hxx"

#include <memory>
#include <vector>

namespace {

using namespace boolean_driver;

void lose_sys_attrib(ENTITY* owner, int type) {
    if (owner == nullptr) return;
    if (ATTRIB* a = find_attrib(owner, ATTRIB_SYS_TYPE, type, -1, -1)) a->lose();
}

// A vertex whose point other vertices share gets a point of its own at the same place.
void own_point(VERTEX* vertex) {
    if (vertex == nullptr || vertex->geometry() == nullptr || vertex->geometry()->use_count() <= 1) return;
    vertex->set_geometry(new APOINT(vertex->geometry()->coords()));
}

// An edge whose curve other edges share gets a curve of its own. Parameter curves here hold
// their own equations and never refer to an edge's curve, so none needs redefining.
void own_curve(EDGE* edge) {
    CURVE* curve = edge->geometry();
    if (curve == nullptr || curve->use_count() <= 1) return;
    edge->set_geometry(make_curve(curve->equation()));
}

// Takes a coedge out of its neighbours' links, its loop's or wire's start and its edge's ring.
void unlink_and_lose_coedge(COEDGE* c) {
    COEDGE* before = c->previous();
    COEDGE* after = c->next();
    if (before != nullptr && before->next() == c) before->set_next(after);
    if (after != nullptr && after->previous() == c) after->set_previous(before);
    c->set_geometry(nullptr);
    COEDGE* replacement = after != c ? after : before;
    if (LOOP* loop = c->loop(); loop != nullptr && loop->start() == c) loop->set_start(replacement);
    if (WIRE* wire = c->wire(); wire != nullptr && wire->coedge() == c) wire->set_coedge(replacement);
    c->lose();
}

// Removes an edge without curve that starts and ends at one vertex from the loops it lies in.
void remove_null_edge(EDGE* edge) {
    if (boolean_module_header.on(40)) {
        vorn_printf("Removing NULL edge ");
        debug_pointer(edge);
        debug_newline();
    }
    COEDGE* first = edge->coedge();
    VERTEX* vertex = edge->start();
    if (vertex->edge_linked(edge)) {
        vertex->delete_edge(edge);
        EDGE* instead = first->next() != nullptr ? first->next()->edge() : nullptr;
        if (instead == edge) {
            EDGE* before = first->previous() != nullptr ? first->previous()->edge() : nullptr;
            instead = before != edge ? before : nullptr;
        }
        vertex->add_edge(instead);
    }
    for (COEDGE* c : partner_ring(first)) unlink_and_lose_coedge(c);
    edge->lose();
}

// Drops the intersection attributes of one imprinted edge and removes it when it is a null
// edge left by an isolated point.
void tidy_imprinted_edge(EDGE* edge) {
    lose_sys_attrib(edge, ATTRIB_INTEDGE_TYPE);
    COEDGE* first = edge->coedge();
    if (first != nullptr)
        for (COEDGE* c : partner_ring(first)) lose_sys_attrib(c, ATTRIB_INTCOED_TYPE);
    lose_sys_attrib(edge->start(), ATTRIB_INTVERT_TYPE);
    lose_sys_attrib(edge->end(), ATTRIB_INTVERT_TYPE);
    if (first == nullptr || edge->geometry() != nullptr) return;
    if (first->wire() != nullptr) {
        if (first->partner() != nullptr) tidy_edge_pointers(edge->end(), 1, NULL_REF);
        return;
    }
    const bool alone = first->next() == first && first->previous() == first;
    if (edge->start() == edge->end() && !alone) remove_null_edge(edge);
}

}  // namespace

int imprint_cleanup(BODY* graph, ENTITY_LIST*& edges) {
    lose_graph(graph);
    if (edges == nullptr) return 0;
    std::unique_ptr<ENTITY_LIST> owned(edges);
    edges = nullptr;
    owned->init();
    for (ENTITY* e = owned->next(); e != nullptr; e = owned->next()) {
        EDGE* edge = static_cast<EDGE*>(e);
        if (edge->is_lost()) continue;
        own_point(edge->start());
        own_point(edge->end());
        own_curve(edge);
        EDGE* mirror = nullptr;
        if (auto* a = static_cast<ATTRIB_INTEDGE*>(find_attrib(edge, ATTRIB_SYS_TYPE, ATTRIB_INTEDGE_TYPE, -1, -1));
            a != nullptr && a->partner() != nullptr)
            mirror = static_cast<EDGE*>(a->partner()->entity());
        tidy_imprinted_edge(edge);
        if (mirror != nullptr && mirror != edge && !mirror->is_lost()) tidy_imprinted_edge(mirror);
    }
    return 1;
}

int imprint(BODY* tool, BODY* blank) {
    forward_convert_body_wires(tool);
    forward_convert_body_wires(blank);
    if (!has_lumps(tool) || !has_lumps(blank)) {
        if (boolean_module_header.on(30)) vorn_printf("Imprint: null body\n");
        convert_new_entity_wires(blank);
        convert_new_entity_wires(tool);
        return 0;
    }
    init_attrib_efint_list(1);
    banner("Stage 1\n", /*timed=*/false);
    BODY* graph = nullptr;
    run_step("stage one", [&] { graph = bool_stage_one(tool, blank); });
    banner("Transform\n", /*timed=*/false);
    change_body_trans(tool, blank->transform() != nullptr ? &blank->transform()->transform() : nullptr, 0);
    banner("Stage 2\n", /*timed=*/false);
    ENTITY_LIST* edges = nullptr;
    int result = 0;
    error_block(
        [&] {
            run_step("stage two", [&] { edges = bool_stage_two(graph); });
            if (boolean_module_header.on(40)) {
                vorn_printf("\n!!!! Blank Body Before Cleanup !!!!\n");
                debug_entity(blank, debug_file_ptr);
            }
            result = imprint_cleanup(graph, edges);
            convert_new_entity_wires(blank);
            convert_new_entity_wires(tool);
            if (result == 1 && boolean_module_header.on(40)) {
                vorn_printf("\n!!!! Blank Body After Cleanup !!!!\n");
                debug_entity(blank, debug_file_ptr);
            }
        },
        [&] {
            delete edges;
            edges = nullptr;
            int_graph = nullptr;
        });
    return result;
}
