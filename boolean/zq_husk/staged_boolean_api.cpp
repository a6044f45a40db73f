// The public functions of the staged Boolean and of the recorded intersections: argument
// checks, then the operation, in the public-function frame, which rolls the model back when
// the operation fails.
#include "staged_boolean_state.hxx"

#include "setrix/edge_face_attrib.hxx"
#include "setrix/recorded_intersections.hxx"
#include "setrix/body_intersection.hxx"
#include "setrix/staged_booleans.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/checks.hxx"
#include "solcore/copy.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/topology.hxx"

#include <utility>

namespace {

void check_tool_and_blank(BODY* tool, BODY* blank) {
    check_body(tool, "tool");
    check_body(blank, "blank");
}

// Runs a completion in the frame. A completion that fails has already closed the staged Boolean,
// and the roll-back restores the graph its start opened and the edge-face records its staged
// intersections left on the bodies' edges and vertices, which nothing names any more: they are
// deleted, so that the failed completion leaves the model as it was before the start.
template <class Checks, class Body>
outcome completion_frame(const char* name, Checks&& checks, Body&& body) {
    BODY* open_graph = staged_boolean::state.graph;
    const bool was_open = staged_boolean_open();
    outcome result = api_frame(name, std::forward<Checks>(checks), std::forward<Body>(body));
    if (result.ok() || staged_boolean_open()) return result;
    if (open_graph != nullptr && !open_graph->is_lost()) {
        if (int_graph == open_graph) int_graph = nullptr;
        staged_boolean::state.graph = nullptr;
        api_del_entity(open_graph);
    }
    if (was_open) api_frame(name, [] {}, [] {
        init_attrib_efint_list(1);
        return 1;
    });
    return result;
}

}  // namespace

outcome api_boolean_start(BODY* tool, BODY* blank) {
    return api_frame(
        "api_boolean_start", [&] { check_tool_and_blank(tool, blank); },
        [&] { return zq_boolean_start(tool, blank); });
}

outcome api_selectively_intersect(int n, FACE** tool_faces, FACE** blank_faces) {
    return api_frame(
        "api_selectively_intersect",
        [&] {
            check_array_exists(tool_faces, "tool faces");
            check_array_exists(blank_faces, "blank faces");
            for (int i = 0; i < n; ++i) {
                check_face(tool_faces[i], "tool face");
                check_face(blank_faces[i], "blank face");
            }
        },
        [&] { return zq_selectively_intersect(n, tool_faces, blank_faces); });
}

outcome api_boolean_complete(BOOL_TYPE type) {
    return completion_frame("api_boolean_complete", [] {}, [&] { return zq_boolean_complete(type); });
}

outcome api_imprint_complete(BODY* tool, BODY* blank) {
    return completion_frame(
        "api_imprint_complete", [&] { check_tool_and_blank(tool, blank); },
        [&] { return zq_imprint_complete(tool, blank); });
}

outcome api_slice_complete(BODY* tool, BODY* blank, const unit_vector& normal, BODY*& graph) {
    graph = nullptr;
    return completion_frame(
        "api_slice_complete",
        [&] {
            check_tool_and_blank(tool, blank);
            if (!is_null_ref(normal)) check_pos_length(normal.len(), "normal");
        },
        [&] { return graph = zq_slice_complete(tool, blank, normal); });
}

outcome api_update_intersection(FACE* tool_face, const transf& tool_transf, FACE* blank_face,
                                const transf& blank_transf, int n, EDGE** edges, int test) {
    return api_frame(
        "api_update_intersection",
        [&] {
            check_face(tool_face, "tool face");
            check_face(blank_face, "blank face");
            check_array_exists(edges, "edges");
            for (int i = 0; i < n; ++i) check_edge(edges[i], "edge");
        },
        [&] { return zq_update_intersection(tool_face, tool_transf, blank_face, blank_transf, n, edges, test); });
}
