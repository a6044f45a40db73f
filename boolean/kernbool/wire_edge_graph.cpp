// Graph edges of wire edges: each meeting of a wire edge with a face or another wire edge
// carries a curve record and both sides' point lists, which the graph edge walk turns into
// graph edges as it does for two faces.
#include "setrix/edge_intersections.hxx"
#include "setrix/shell_classification.hxx"
#include "setrix/wire_edge_intersections.hxx"
#include "setrix/graph_edge_walk.hxx"
#include "setrix/stage_one_settings.hxx"

#include "crossor/surf_surf.hxx"
#include "solcore/errors.hxx"
#include "solcore/topology.hxx"


namespace {

void print_banner(const char* first, ENTITY* a, const char* second, ENTITY* b) {
    vorn_printf("%s", first);
    debug_pointer(a);
    vorn_printf("%s", second);
    debug_pointer(b);
    vorn_printf(" of blank\n");
}

// Builds the graph edges of every meeting; the list is freed on every path.
void build_meetings(wire_meeting* meetings, ENTITY* tool, const transf& tool_tf, ENTITY* blank,
                    const transf& blank_tf, const box& region) {
    error_block(
        [&] {
            for (wire_meeting* m = meetings; m != nullptr; m = m->next) {
                face_face_int* tool_points = m->tool_points != nullptr ? m->tool_points->ff_list : nullptr;
                face_face_int* blank_points = m->blank_points != nullptr ? m->blank_points->ff_list : nullptr;
                if (m->tool_points != nullptr) m->tool_points->ff_list = nullptr;
                if (m->blank_points != nullptr) m->blank_points->ff_list = nullptr;
                build_edges(tool, tool_tf, blank, blank_tf, region, m->record, tool_points, blank_points);
            }
        },
        [&] { delete_wire_meetings(meetings); }, /*always_cleanup=*/true);
}

}  // namespace

void int_edge_face(EDGE* tool_edge, const transf& tool_tf, FACE* blank_face, const transf& blank_tf,
                   const box& region) {
    if (bool1_module_header.on(20)) print_banner("\n******** Intersect edge ", tool_edge, " of tool with face ", blank_face);
    wire_meeting* m = wire_edge_face_meetings(tool_edge, tool_tf, blank_face, blank_tf, /*edge_is_blank=*/0, region);
    build_meetings(m, tool_edge, tool_tf, blank_face, blank_tf, region);
}

void int_face_edge(FACE* tool_face, const transf& tool_tf, EDGE* blank_edge, const transf& blank_tf,
                   const box& region) {
    if (bool1_module_header.on(20)) print_banner("\n******** Intersect face ", tool_face, " of tool with edge ", blank_edge);
    wire_meeting* m = wire_edge_face_meetings(blank_edge, blank_tf, tool_face, tool_tf, /*edge_is_blank=*/1, region);
    build_meetings(m, tool_face, tool_tf, blank_edge, blank_tf, region);
}

void int_edge_edge(EDGE* tool_edge, const transf& tool_tf, EDGE* blank_edge, const transf& blank_tf,
                   const box& region) {
    if (bool1_module_header.on(20)) print_banner("\n******** Intersect edge ", tool_edge, " of tool with edge ", blank_edge);
    wire_meeting* m = wire_edge_edge_meetings(tool_edge, tool_tf, blank_edge, blank_tf, region);
    build_meetings(m, tool_edge, tool_tf, blank_edge, blank_tf, region);
}
