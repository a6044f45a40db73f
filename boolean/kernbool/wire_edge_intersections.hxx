// Intersections of wire edges in stage one: a tool wire edge against a blank face, a tool face
// against a blank wire edge and two wire edges, each meeting described as surface-surface
// style records with one face_face_int list per side, from which the graph edges are built.
#pragma once

#include "setrix/export.hxx"

#include "solcore/values.hxx"

class EDGE;
class FACE;
class ff_header;
class surf_surf_int;

// One meeting of a wire edge: the record and the point lists of the tool and the blank side.
// Owns all three.
struct wire_meeting {
    wire_meeting* next = nullptr;
    surf_surf_int* record = nullptr;
    ff_header* tool_points = nullptr;
    ff_header* blank_points = nullptr;
    wire_meeting() = default;
    wire_meeting(const wire_meeting&) = delete;
    wire_meeting& operator=(const wire_meeting&) = delete;
    ~wire_meeting();
};
// Frees the list from `head`.
void delete_wire_meetings(wire_meeting* head);

// The meetings of the wire edge with the face (edge_is_blank 0: the edge is the tool's),
// in edge order: coincident runs and points, their edge-side lists filled. Warns
// FACE_NO_GEOMETRY and returns null for a face without surface or an edge without curve;
// raises EDGE_FACE_COIN for a coincident run without an end.
wire_meeting* wire_edge_face_meetings(EDGE* edge, const transf& edge_tf, FACE* face, const transf& face_tf,
                                                 int edge_is_blank, const box& region);
// The meetings of two wire edges, both sides' lists filled. Warns FACE_NO_GEOMETRY for an edge
// without curve; raises EDGE_FACE_COIN for a coincident run without an end.
wire_meeting* wire_edge_edge_meetings(EDGE* tool_edge, const transf& tool_tf, EDGE* blank_edge,
                                                 const transf& blank_tf, const box& region);

// The extra point meetings of a wire edge lying in a face where its coincident runs reach a
// free edge of the face: for every point of a run's face-side list where the run leaves or
// enters the face across a boundary edge that has no partner (found at a vertex among the
// edges around it, or the record's own edge). The face side has the wire value `w` in both
// relations; the edge side gets the face's containment on the side the run lies off the face.
// The edge-side points have no records yet (attach_change_point_records gives them theirs).
wire_meeting* find_free_edge_change_points(const wire_meeting* meetings, FACE* face, int edge_is_blank,
                                                      int w);
// Gives every edge-side point of the extra meetings the first record of the edge's list for
// the face that lies within resabs of it. Raises EDGE_FACE_COIN when the edge has no list for
// the face or a point has no record.
void attach_change_point_records(EDGE* edge, FACE* face, wire_meeting* extra, int edge_is_blank);

// Stage one's traversal calls these for wire edges; each turns the meetings above into graph
// edges with build_edges and so is defined with the graph-edge builder.
void int_edge_face(EDGE* tool_edge, const transf& tool_tf, FACE* blank_face, const transf& blank_tf,
                              const box& region);
void int_face_edge(FACE* tool_face, const transf& tool_tf, EDGE* blank_edge, const transf& blank_tf,
                              const box& region);
void int_edge_edge(EDGE* tool_edge, const transf& tool_tf, EDGE* blank_edge, const transf& blank_tf,
                              const box& region);
