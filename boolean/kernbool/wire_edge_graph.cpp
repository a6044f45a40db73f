// Graph edges of wire edges: each meeting of a wire edge with a face or another wire edge
// carries a curve record and both sides' point lists, which the graph edge walk turns into
// graph edges as it does for two faces.
#include "setrix/edge_intersections.hxx"
#include "shell_classification.hxx"
#include "wire_edge_intersections.hxx"
#include "setrix/face_face_intersection.hxx"
#include "graph_edge_walk.hxx"
#include "body_intersection_settings.hxx"

#include "crossor/surf_surf.hxx"
#include "solcore/errors.hxx"
#include "solcore/topology.hxx"

#include <vector>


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

// The wire value of an edge: 1 when its wire lies inside material, else 2.
int wire_value(EDGE* edge) {
    COEDGE* c = edge->coedge();
    WIRE* w = c != nullptr ? c->wire() : nullptr;
    return w != nullptr && w->cont() == 1 ? 1 : 2;
}

// The face-side point lists of the meetings of a wire edge with a face: the face's boundary
// crossings of each meeting's curve (or point) and its terminators. The records and the
// face-side headers are chained for the list builder and unchained after.
void fill_face_side(wire_meeting* meetings, FACE* face, const transf& face_tf, EDGE* edge, int edge_is_blank,
                    const box& region) {
    std::vector<wire_meeting*> all;
    for (wire_meeting* m = meetings; m != nullptr; m = m->next) all.push_back(m);
    if (all.empty()) return;
    auto face_header = [edge_is_blank](wire_meeting* m) { return edge_is_blank ? m->tool_points : m->blank_points; };
    for (size_t i = 0; i + 1 < all.size(); ++i) {
        all[i]->record->next = all[i + 1]->record;
        face_header(all[i])->next = face_header(all[i + 1]);
    }
    error_block(
        [&] {
            make_ff_int_list(face, face_tf, edge, all.front()->record, face_header(all.front()),
                             static_cast<unsigned>(edge_is_blank ? 0 : 1), region);
        },
        [&] {
            for (wire_meeting* m : all) {
                m->record->next = nullptr;
                face_header(m)->next = nullptr;
            }
        },
        /*always_cleanup=*/true);
}

// A wire edge against a face: the meetings, their face-side lists, the graph edges of every
// meeting, then those of the points where a coincident run crosses a free edge of the face.
void wire_edge_face_graph(EDGE* edge, const transf& edge_tf, FACE* face, const transf& face_tf, int edge_is_blank,
                          const box& region) {
    wire_meeting* meetings = wire_edge_face_meetings(edge, edge_tf, face, face_tf, edge_is_blank, region);
    if (meetings == nullptr) return;
    ENTITY* tool = edge_is_blank ? static_cast<ENTITY*>(face) : edge;
    ENTITY* blank = edge_is_blank ? static_cast<ENTITY*>(edge) : face;
    const transf& tool_tf = edge_is_blank ? face_tf : edge_tf;
    const transf& blank_tf = edge_is_blank ? edge_tf : face_tf;
    wire_meeting* extra = nullptr;
    error_block(
        [&] {
            fill_face_side(meetings, face, face_tf, edge, edge_is_blank, region);
            bool coincident_run = false;
            for (wire_meeting* m = meetings; m != nullptr; m = m->next) coincident_run |= m->record->kind == 1;
            if (coincident_run) extra = find_free_edge_change_points(meetings, face, edge_is_blank, wire_value(edge));
        },
        [&] {
            delete_wire_meetings(meetings);
            meetings = nullptr;
        });
    build_meetings(meetings, tool, tool_tf, blank, blank_tf, region);
    if (extra == nullptr) return;
    error_block([&] { attach_change_point_records(edge, face, extra, edge_is_blank); },
                [&] { delete_wire_meetings(extra); });
    build_meetings(extra, tool, tool_tf, blank, blank_tf, region);
}

}  // namespace

void int_edge_face(EDGE* tool_edge, const transf& tool_tf, FACE* blank_face, const transf& blank_tf,
                   const box& region) {
    if (bool1_module_header.on(20)) print_banner("\n******** Intersect edge ", tool_edge, " of tool with face ", blank_face);
    wire_edge_face_graph(tool_edge, tool_tf, blank_face, blank_tf, /*edge_is_blank=*/0, region);
}

void int_face_edge(FACE* tool_face, const transf& tool_tf, EDGE* blank_edge, const transf& blank_tf,
                   const box& region) {
    if (bool1_module_header.on(20)) print_banner("\n******** Intersect face ", tool_face, " of tool with edge ", blank_edge);
    wire_edge_face_graph(blank_edge, blank_tf, tool_face, tool_tf, /*edge_is_blank=*/1, region);
}

void int_edge_edge(EDGE* tool_edge, const transf& tool_tf, EDGE* blank_edge, const transf& blank_tf,
                   const box& region) {
    if (bool1_module_header.on(20)) print_banner("\n******** Intersect edge ", tool_edge, " of tool with edge ", blank_edge);
    wire_meeting* m = wire_edge_edge_meetings(tool_edge, tool_tf, blank_edge, blank_tf, region);
    build_meetings(m, tool_edge, tool_tf, blank_edge, blank_tf, region);
}
