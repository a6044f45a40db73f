// The completions of the staged Boolean: as a Boolean of a given kind (whole or in its two
// halves about the imprint), as an imprint of the intersection on both bodies, as a slice, or
// as an imprint followed by stitching along the imprinted edges (whole or in its two halves)
// (docs/booleans.md, "Staged Booleans").
#include "boolean_driver_steps.hxx"
#include "staged_boolean_state.hxx"
#include "stitch_state.hxx"

#include "setrix/boolean_driver.hxx"
#include "boolean_result_check.hxx"
#include "result_check_kept_faces.hxx"
#include "setrix/face_trimming.hxx"
#include "setrix/intersection_graph_attrib.hxx"
#include "setrix/intersection_sewing.hxx"
#include "setrix/body_intersection.hxx"
#include "setrix/face_verdicts.hxx"
#include "setrix/imprinting.hxx"
#include "setrix/staged_booleans.hxx"
#include "solcore/attrib.hxx"
#include "solcore/copy.hxx"
#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/options.hxx"
#include "solcore/topology.hxx"

#include <optional>

namespace {

using namespace staged_boolean;

// An option looked up by its full name; one that is not registered counts as on.
bool option_on(const char* name) {
    option_header* option = find_option(name);
    return option == nullptr || option->on();
}

const transf* transform_of(BODY* body) {
    return body->transform() != nullptr ? &body->transform()->transform() : nullptr;
}

shell_lump* shell_classification_of(BODY* graph) {
    if (graph == nullptr) return nullptr;
    auto* a = static_cast<ATTRIB_INTGRAPH*>(find_attrib(graph, ATTRIB_SYS_TYPE, ATTRIB_INTGRAPH_TYPE, -1, -1));
    return a != nullptr ? a->sl_list() : nullptr;
}

// The pause after stage four: true when answered "y" or "Y".
bool stop_after_stage_four() {
    if (!zq_boolean_module_header.on(30)) return false;
    vorn_printf("Stop after stage 4 ? ");
    const int first = vorn_getchar();
    if (first != '\n')
        for (int c = first; c != '\n' && c != EOF; c = vorn_getchar()) {
        }
    return first == 'y' || first == 'Y';
}

// Closes stage one over the open graph and runs stage two; the tool goes into the blank's space.
// Only a completion that goes on to take inside/outside verdicts needs every face the graph
// reaches divided by it.
void close_stage_one_and_imprint(BODY* tool, BODY* blank, BODY*& graph, ENTITY_LIST*& edges, bool timed,
                                 bool faces_take_verdicts = true) {
    graph = zq_bool1_end(tool, blank);
    zq_banner(timed ? "\nTransform\n" : "Transform\n", timed);
    change_body_trans(tool, transform_of(blank), 0);
    zq_banner(timed ? "\nStage 2\n" : "Stage 2\n", timed);
    boolean_driver::run_step("stage two", [&] { edges = bool_stage_two(graph, faces_take_verdicts); });
}

}  // namespace

int zq_boolean_complete_upto_imprint(BODY*& graph, ENTITY_LIST*& edges) {
    require(stage::open);
    graph = nullptr;
    edges = nullptr;
    BODY* tool = state.tool;
    BODY* blank = state.blank;
    // Whatever happens below, the staged Boolean is spent: a failure leaves nothing to finish.
    close();
    close_stage_one_and_imprint(tool, blank, graph, edges, /*timed=*/true);
    state.step = stage::imprinted;
    state.tool = tool;
    state.blank = blank;
    return 1;
}

int zq_boolean_complete_post_imprint(BOOL_TYPE type, BODY*& graph, ENTITY_LIST*& edges) {
    require(stage::imprinted);
    boolean_driver::check_bool_type(type);
    BODY* tool = state.tool;
    BODY* blank = state.blank;
    close();
    const bool merge = option_on("merge");
    const bool trim = option_on("trim_faces");
    // Imprinting changes no volume: what the inputs measure now bounds the result.
    // The inputs' faces are fingerprinted once for their measurement and their copies.
    std::optional<result_check::fingerprint_scope> inputs_unchanged(std::in_place);
    const boolean_input_volumes inputs = measure_boolean_inputs(tool, blank, type, /*open_inputs_are_sheets=*/false,
                                                                coarse_input_volume_accuracy);
    // The imprinted inputs bound the same regions as the inputs: the result is checked against
    // them as the one-call Boolean checks its own.
    const boolean_input_copies copies(tool, blank, inputs);
    inputs_unchanged.reset();
    zq_banner("\nStage 3\n");
    const ENTITY_LIST none;
    const ENTITY_LIST& int_edges = edges != nullptr ? *edges : none;
    BODY* result = nullptr;
    boolean_driver::run_step("stage three", [&] {
        result = bool_stage_three(tool, blank, int_edges, shell_classification_of(graph), type);
    });
    boolean_driver::lose_graph(graph);
    graph = nullptr;
    zq_banner("\nStage 4\n");
    boolean_driver::run_step("stage four", [&] { result = bool_stage_four(int_edges, result); });
    if (stop_after_stage_four()) return 0;
    if (result != nullptr && result != blank) {
        boolean_driver::lumps_into_blank(result, blank);
        result->lose();
    }
    merge_attrib(blank, tool);
    tool->lose();
    if (regularised(type) && merge && edges != nullptr)
        boolean_driver::run_step("merging", [&] { boolean_driver::merge_round_intersection(*edges); });
    if (trim) {
        zq_banner("\nTrim faces\n");
        boolean_driver::run_step("trimming", [&] { trim_body_faces(blank); });
    }
    if (edges != nullptr) {
        boolean_driver::lose_unjoined_edges(*edges);
        delete edges;
        edges = nullptr;
    }
    check_whole_result(blank, type, inputs, copies);
    return 1;
}

int zq_boolean_complete(BOOL_TYPE type) {
    // Refused while the staged Boolean is still open, so that a right type can complete it.
    boolean_driver::check_bool_type(type);
    BODY* graph = nullptr;
    ENTITY_LIST* edges = nullptr;
    try {
        zq_boolean_complete_upto_imprint(graph, edges);
        zq_boolean_complete_post_imprint(type, graph, edges);
    } catch (...) {
        delete edges;
        throw;
    }
    // Stopped at the pause: the list is the caller's, and this caller has no use for it.
    delete edges;
    return 1;
}

int zq_imprint_complete(BODY* tool, BODY* blank) {
    require_bodies(tool, blank);
    close();
    BODY* graph = nullptr;
    ENTITY_LIST* edges = nullptr;
    int result = 0;
    error_block(
        [&] {
            // Pairs chosen one by one leave faces that an imprinted edge crosses without
            // dividing (its ends lie on edges of faces that were not intersected); the imprint
            // keeps the edge inside such a face.
            close_stage_one_and_imprint(tool, blank, graph, edges, /*timed=*/false, /*faces_take_verdicts=*/false);
            result = imprint_cleanup(graph, edges);
        },
        [&] {
            delete edges;
            edges = nullptr;
        });
    return result;
}

BODY* zq_slice_complete(BODY* tool, BODY* blank, const unit_vector& normal) {
    require_bodies(tool, blank);
    close();
    BODY* graph = zq_bool1_end(tool, blank);
    if (!is_null_ref(normal)) normalise_section(graph, normal);
    if (zq_boolean_module_header.on(30)) return graph;
    if (graph == nullptr) return nullptr;
    cleanup_attribs(graph);
    if (graph->wire() == nullptr) {
        boolean_driver::lose_graph(graph);
        return nullptr;
    }
    if (int_graph == graph) int_graph = nullptr;
    return graph;
}

int zq_impstitch_complete_upto_imprint(BODY* tool, BODY* blank, BODY*& graph, ENTITY_LIST*& edges) {
    require_bodies(tool, blank);
    graph = nullptr;
    edges = nullptr;
    // Whatever happens below, the staged Boolean is spent; only the second half may follow.
    close();
    close_stage_one_and_imprint(tool, blank, graph, edges, /*timed=*/false);
    state.step = stage::imprinted_for_stitch;
    state.tool = tool;
    state.blank = blank;
    return 1;
}

int zq_impstitch_complete_post_imprint(BODY* tool, BODY* blank, BODY*& graph, ENTITY_LIST*& edges) {
    require(stage::imprinted_for_stitch);
    if (tool != state.tool || blank != state.blank)
        sys_error(boolean_staged_errmod.message_code(STAGED_BODY_MISMATCH));
    close();
    boolean_driver::lose_graph(graph);
    graph = nullptr;
    int joined = 0;
    error_block([&] { joined = stitch_imprinted_edges(tool, blank, edges); },
                [&] {
                    delete edges;
                    edges = nullptr;
                });
    delete edges;
    edges = nullptr;
    // Nothing joined leaves two bodies where one was asked for: refused, as the one-call
    // imprint and stitch refuses it, so the caller's frame puts both bodies back.
    if (joined == 0) sys_error(stitch_error_code(NO_STITCHABLE_GEOM));
    return 1;
}

int zq_imprint_stitch_complete(BODY* tool, BODY* blank) {
    BODY* graph = nullptr;
    ENTITY_LIST* edges = nullptr;
    try {
        zq_impstitch_complete_upto_imprint(tool, blank, graph, edges);
    } catch (...) {
        delete edges;
        throw;
    }
    return zq_impstitch_complete_post_imprint(tool, blank, graph, edges);
}
