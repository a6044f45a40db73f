// The intersection graph of two faces: each face is copied into a sheet of its own and the
// second sheet is sliced against the first, without ordering the section.
#include "makrin/sheets.hxx"
#include "setrix/boolean_driver.hxx"
#include "setrix/slicing.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/checks.hxx"
#include "solcore/copy.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/topology.hxx"

namespace {

// The graph of the two faces, or null; the outcomes of the inner public functions show only
// as a null graph, and both sheets are deleted whatever happens.
BODY* face_face_graph(FACE* first, FACE* second) {
    BODY* first_sheet = nullptr;
    BODY* second_sheet = nullptr;
    BODY* graph = nullptr;
    api_sheet_from_ff(1, &first, first_sheet);
    api_sheet_from_ff(1, &second, second_sheet);
    if (first_sheet != nullptr && second_sheet != nullptr)
        api_slice(second_sheet, first_sheet, NULL_REF, graph);
    if (first_sheet != nullptr) api_del_entity(first_sheet);
    if (second_sheet != nullptr) api_del_entity(second_sheet);
    return graph;
}

}  // namespace

outcome api_fafa_int(FACE* first, FACE* second, BODY*& graph) {
    graph = nullptr;
    return api_frame("api_fafa_int", [&] {
        // Both faces are tested whether or not argument checking is on: the sheets need them.
        check_face(first, "first face");
        check_face(second, "second face");
        return graph = face_face_graph(first, second);
    });
}
