// The Boolean driver: runs stage one to four over a tool and a blank body, puts the result into
// the blank, consumes the tool, merges edges and vertices around the intersection and trims the
// blank's faces (docs/booleans.md, "The Boolean driver").
#include "boolean_driver_steps.hxx"
#include "setrix/boolean_driver.hxx"
#include "solcore/wire_conversion.hxx"
#include "boolean_result_check.hxx"
#include "result_check_kept_faces.hxx"
#include "setrix/edge_face_attrib.hxx"
#include "setrix/face_trimming.hxx"
#include "setrix/intersection_graph_attrib.hxx"
#include "setrix/merging_lists.hxx"
#include "setrix/intersection_sewing.hxx"
#include "setrix/body_intersection.hxx"
#include "setrix/face_verdicts.hxx"
#include "setrix/imprinting.hxx"
#include "setrix/tidy_errors.hxx"
#include "solcore/attrib.hxx"
#include "solcore/checks.hxx"
#include "solcore/copy.hxx"
#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/errors.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/options.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"
#include "solcore/topology_tolerance.hxx"

#include <memory>
#include <optional>

namespace {

// The vertices round the intersection edges: their ends and the ends of the coedges reached
// from them through partners, and through neighbours at the edges' ends.
void vertices_round_intersection(const ENTITY_LIST& edges, ENTITY_LIST& vertices) {
    edges.init();
    for (ENTITY* e = edges.next(); e != nullptr; e = edges.next()) {
        EDGE* edge = static_cast<EDGE*>(e);
        if (edge->coedge() == nullptr) continue;
        vertices.add(edge->start());
        vertices.add(edge->end());
        auto at_edge_end = [edge](VERTEX* v) { return v == edge->start() || v == edge->end(); };
        ENTITY_LIST walk;
        walk.add(edge->coedge());
        walk.init();
        for (ENTITY* w = walk.next(); w != nullptr; w = walk.next()) {
            COEDGE* c = static_cast<COEDGE*>(w);
            vertices.add(c->end());
            vertices.add(c->start());
            walk.add(c->partner());
            if (at_edge_end(c->start())) walk.add(c->next());
            if (at_edge_end(c->end())) walk.add(c->previous());
        }
    }
}

}  // namespace

namespace boolean_driver {

// Removes the intersection edges and vertices that merging can take away; the list never names
// an edge that merging lost.
void merge_round_intersection(ENTITY_LIST& edges) {
    banner("\nMerge edges\n");
    error_block(
        [&] {
            ENTITY_LIST vertices, lost;
            vertices_round_intersection(edges, vertices);
            merge_edge_list(edges, vertices, nullptr);
            merge_vertex_list(vertices, nullptr, lost);
            lost.init();
            for (ENTITY* e = lost.next(); e != nullptr; e = lost.next()) edges.remove(e);
        },
        [] {});
}

// Loses the listed intersection edges that were not joined into the model.
void lose_unjoined_edges(const ENTITY_LIST& edges) {
    edges.init();
    for (ENTITY* e = edges.next(); e != nullptr; e = edges.next()) {
        EDGE* edge = static_cast<EDGE*>(e);
        if (!edge->is_lost() && edge->coedge() == nullptr) edge->lose();
    }
}

// Moves the result's lumps to the front of the blank's lump list.
void lumps_into_blank(BODY* result, BODY* blank) {
    LUMP* first = result->lump();
    if (first == nullptr) return;
    LUMP* last = first;
    for (LUMP* lump = first; lump != nullptr; lump = lump->next()) {
        lump->set_body(blank);
        last = lump;
    }
    last->set_next(blank->lump());
    blank->set_lump(first);
    result->set_lump(nullptr);
    blank->set_bound(nullptr);
}

// kernel_geomhusk_errmod's WRONG_ENTITY_KIND, which stage one raises for a tool that is the blank.
constexpr int wrong_entity_kind_entry = 8;

void check_bool_type(BOOL_TYPE type) {
    check_range(static_cast<int>(bool_unite), static_cast<int>(bool_nonreg_subtract), static_cast<int>(type),
                "Boolean type");
}

void check_distinct_bodies(BODY* tool, BODY* blank) {
    if (tool != nullptr && tool == blank)
        sys_error(kernel_geomhusk_errmod.message_code(wrong_entity_kind_entry), "tool and blank are the same body");
}

}  // namespace boolean_driver

namespace {

using namespace boolean_driver;

const transf* transform_of(BODY* body) {
    return body->transform() != nullptr ? &body->transform()->transform() : nullptr;
}

// The Boolean when either body has no lumps.
void empty_body_boolean(BODY* tool, BODY* blank, BOOL_TYPE type) {
    if (!has_lumps(tool)) {
        if (boolean_module_header.on(30)) vorn_printf("Null tool body\n");
        if (type == bool_intersect || type == bool_nonreg_intersect) {
            for (LUMP* lump = blank->lump(); lump != nullptr;) {
                LUMP* next = lump->next();
                delete_lump(lump);
                lump = next;
            }
            blank->set_lump(nullptr);
            blank->set_bound(nullptr);
        }
    } else {
        if (boolean_module_header.on(30)) vorn_printf("Null blank body\n");
        if (type == bool_unite || type == bool_nonreg_unite) {
            for (LUMP* lump = tool->lump(); lump != nullptr; lump = lump->next()) lump->set_body(blank);
            blank->set_lump(tool->lump());
            tool->set_lump(nullptr);
            blank->set_transform(tool->transform());
            tool->set_transform(nullptr);
            blank->set_bound(nullptr);
            tool->set_bound(nullptr);
        }
    }
    delete_body(tool);
}

// Stages two to four and the tidying of the result; false when stopped at a pause.
bool complete_boolean(BODY* tool, BODY* blank, BODY* graph, BOOL_TYPE type, const boolean_input_volumes& inputs,
                      const boolean_input_copies& copies, bool tolerant_inputs) {
    std::unique_ptr<ENTITY_LIST> edges;
    bool finished = false;
    error_block(
        [&] {
            run_step("stage two", [&] { edges.reset(bool_stage_two(graph)); });
            if (stop_here("Stop after stage 2 ? ")) return;
            banner("\nStage 3\n");
            ATTRIB_INTGRAPH* classification =
                graph != nullptr ? static_cast<ATTRIB_INTGRAPH*>(find_attrib(graph, ATTRIB_SYS_TYPE, ATTRIB_INTGRAPH_TYPE, -1, -1))
                                 : nullptr;
            shell_lump* shells = classification != nullptr ? classification->sl_list() : nullptr;
            const ENTITY_LIST none;
            const ENTITY_LIST& int_edges = edges ? *edges : none;
            BODY* result = nullptr;
            run_step("stage three", [&] { result = bool_stage_three(tool, blank, int_edges, shells, type); });
            lose_graph(graph);
            if (stop_here("Stop after stage 3 ? ")) return;
            banner("\nStage 4\n");
            run_step("stage four", [&] { result = bool_stage_four(int_edges, result); });
            if (stop_here("Stop after stage 4 ? ")) return;
            if (result != nullptr && result != blank) {
                lumps_into_blank(result, blank);
                result->lose();
            }
            tool->lose();
            if (regularised(type) && boolean_merge_option.on() && edges)
                run_step("merging", [&] { merge_round_intersection(*edges); });
            if (boolean_trim_faces_option.on()) {
                banner("\nTrim faces\n");
                run_step("trimming", [&] { trim_body_faces(blank); });
            }
            if (edges) lose_unjoined_edges(*edges);
            // Edges cut off tolerant edges end where the intersections found them, as far off
            // the new edges' curves as the tolerant edges lie off their faces: measured and
            // recorded before the result is checked (docs/booleans.md, "Tolerant edges").
            if (tolerant_inputs) run_step("tolerances", [&] { update_tolerances_beside_tolerant(blank); });
            check_whole_result(blank, type, inputs, copies);
            finished = true;
        },
        [&] { int_graph = nullptr; });
    return finished;
}

}  // namespace

int do_boolean(BODY* tool, BODY* blank, BOOL_TYPE type) {
    check_body(blank, "blank");
    if (tool != nullptr) check_body(tool, "tool");
    check_bool_type(type);
    check_distinct_bodies(tool, blank);
    forward_convert_body_wires(tool);
    forward_convert_body_wires(blank);
    if (regularised(type)) {
        take_open_sheet_as_two_sided(tool);
        take_open_sheet_as_two_sided(blank);
    }
    if (tool != nullptr) merge_attrib(blank, tool);
    if (!has_lumps(tool) || !has_lumps(blank)) {
        empty_body_boolean(tool, blank, type);
        convert_new_entity_wires(blank);
        return 1;
    }
    // The inputs' faces are fingerprinted once for their measurement and their copies.
    std::optional<result_check::fingerprint_scope> inputs_unchanged(std::in_place);
    const boolean_input_volumes inputs =
        measure_boolean_inputs(tool, blank, type, /*open_inputs_are_sheets=*/true, coarse_input_volume_accuracy);
    // The inputs as they were, to test the result's faces against (the blank's faces the Boolean
    // must leave as they were kept in place); lost on every way out.
    const boolean_input_copies copies(tool, blank, inputs, type);
    inputs_unchanged.reset();
    const bool tolerant_inputs = has_tolerant_topology(tool) || has_tolerant_topology(blank);
    init_attrib_efint_list(1);
    banner("\nStage 1\n");
    BODY* graph = nullptr;
    run_step("stage one", [&] { graph = bool_stage_one(tool, blank); });
    if (stop_here("Stop after stage 1 ? ")) return 0;
    banner("\nTransform\n");
    change_body_trans(tool, transform_of(blank), 0);
    if (stop_here("Stop after transform ? ")) return 0;
    banner("\nStage 2\n");
    if (!complete_boolean(tool, blank, graph, type, inputs, copies, tolerant_inputs)) return 0;
    convert_new_entity_wires(blank);
    return 1;
}
