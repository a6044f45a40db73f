// The switches of the Boolean driver (its debug module and options) and the small steps that
// its functions share: banners, pauses and the loss of a graph body.
#include "boolean_driver_steps.hxx"

#include "setrix/boolean_driver.hxx"
#include "boolean_result_check.hxx"
#include "setrix/body_intersection.hxx"
#include "solcore/blend_splines.hxx"
#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/topology_queries.hxx"
#include "solcore/options.hxx"
#include "solcore/topology.hxx"

#include <cstdio>

// Holds the Boolean driver's debug module and options, and the helpers its stages call between
// them. Output is gated by the module's level: banners from 10, pauses from 30 and then only with
// boolean_pause on, which starts at 0. The body helpers accept null, as a body holding nothing or
// as nothing to do. The state they share is int_graph, which must not outlive the graph it points
// to.
module_debug boolean_module_header("boolean");
option_header boolean_merge_option("merge", 1);
option_header boolean_trim_faces_option("trim#_faces", 1);
option_header boolean_pause_option("boolean_pause", 0);

namespace boolean_driver {

bool has_lumps(const BODY* body) { return body != nullptr && body->lump() != nullptr; }

namespace {

bool subshells_hold_wires(const SUBSHELL* sub) {
    // Siblings are looped over and children recursed into, so the call depth follows the nesting,
    // not the number of subshells.
    for (; sub != nullptr; sub = sub->sibling())
        if (sub->wire() != nullptr || subshells_hold_wires(sub->child())) return true;
    return false;
}

}  // namespace

bool holds_wires(const BODY* body) {
    if (body == nullptr) return false;
    if (body->wire() != nullptr) return true;
    for (const LUMP* lump = body->lump(); lump != nullptr; lump = lump->next())
        for (const SHELL* shell = lump->shell(); shell != nullptr; shell = shell->next())
            if (shell->wire() != nullptr || subshells_hold_wires(shell->subshell())) return true;
    return false;
}

void take_open_sheet_as_two_sided(BODY* body) {
    // An empty fault text means closed; any fault at all counts as open.
    if (body == nullptr || solid_closure_fault(body).empty()) return;
    ENTITY_LIST faces;
    get_faces(body, faces);
    for (int i = 0; i < faces.count(); ++i) {
        auto* f = static_cast<FACE*>(faces[i]);
        if (f->sides() == DOUBLE_SIDED) continue;
        // Called before both setters, so that it sees the face unchanged.
        f->backup();
        f->set_sides(DOUBLE_SIDED);
        f->set_cont(BOTH_OUTSIDE);
    }
}

void banner(const char* text, bool timed) {
    if (!boolean_module_header.on(10)) return;
    if (timed) vorn_printf("time %.3f s\n", debug_time());
    vorn_printf("%s", text);
}

bool stop_here(const char* question) {
    if (!boolean_module_header.on(30) || !boolean_pause_option.on()) return false;
    vorn_printf("%s", question);
    // Kept as int so that EOF stays distinct from a character. For an empty line first is '\n':
    // the loop reads nothing more and the answer is no.
    int first = vorn_getchar();
    // Drop the rest of the answer line; the end of the input ends it too.
    for (int c = first; c != '\n' && c != EOF;) c = vorn_getchar();
    return first == 'y' || first == 'Y';
}

void lose_graph(BODY* graph) {
    if (graph == nullptr) return;
    if (int_graph == graph) int_graph = nullptr;
    graph->lose();
}

}  // namespace boolean_driver
