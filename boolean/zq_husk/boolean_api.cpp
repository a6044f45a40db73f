// The public functions of the Boolean driver: argument checks, then the driver's operation, in
// the public-function frame, whose bulletin board rolls both bodies back when it fails.
#include "setrix/boolean_driver.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/checks.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/topology.hxx"

namespace {

// The names handed to the checks tell the two bodies apart, since both arguments have the same
// type.
void check_tool_and_blank(BODY* tool, BODY* blank) {
    check_body(tool, "tool");
    check_body(blank, "blank");
}

}  // namespace

outcome api_slice(BODY* tool, BODY* blank, const unit_vector& normal, BODY*& graph) {
    // Set before the frame runs, so that the caller finds null whenever slice does not return.
    graph = nullptr;
    return api_frame(
        "api_slice",
        [&] {
            check_tool_and_blank(tool, blank);
            // The normal is optional and arrives as a null reference when left out, so that test
            // must come before len() reads it. slice gets the reference unchanged either way.
            if (!is_null_ref(normal)) check_pos_length(normal.len(), "normal");
        },
        [&] { return graph = slice(tool, blank, normal); });
}

outcome api_boolean(BODY* tool, BODY* blank, BOOL_TYPE type) {
    return api_frame(
        "api_boolean", [&] { check_tool_and_blank(tool, blank); }, [&] { return do_boolean(tool, blank, type); });
}

// This and the next two functions fix the operation type and call do_boolean themselves instead of
// going through api_boolean, so each runs in a single frame under its own name.
outcome api_unite(BODY* tool, BODY* blank) {
    return api_frame(
        "api_unite", [&] { check_tool_and_blank(tool, blank); }, [&] { return do_boolean(tool, blank, bool_unite); });
}

outcome api_intersect(BODY* tool, BODY* blank) {
    return api_frame(
        "api_intersect", [&] { check_tool_and_blank(tool, blank); },
        [&] { return do_boolean(tool, blank, bool_intersect); });
}

outcome api_subtract(BODY* tool, BODY* blank) {
    return api_frame(
        "api_subtract", [&] { check_tool_and_blank(tool, blank); },
        [&] { return do_boolean(tool, blank, bool_subtract); });
}

outcome api_imprint(BODY* tool, BODY* blank) {
    return api_frame(
        "api_imprint", [&] { check_tool_and_blank(tool, blank); }, [&] { return imprint(tool, blank); });
}
