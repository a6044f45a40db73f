// Boolean stage one: intersects a tool body with a blank body into the intersection graph, a
// wire body in the blank's space whose edges, coedges and vertices carry the intersection
// attributes; then pairs coincident faces, cleans the graph, loses the edge-face records and
// classifies the shells no intersection touches (docs/booleans.md, "Stage one").
#pragma once

#include "setrix/export.hxx"

#include "setrix/boolean_enums.hxx"

class BODY;
class COEDGE;
class EDGE;
class VERTEX;
class transf;
struct face_face_coincidence;

// The graph being built (and the last one returned); coincident face pairs of the running
// stage one, newest first.
extern SETRIX_API BODY* int_graph;
extern SETRIX_API face_face_coincidence* ffc_list;

// The intersection graph of the two bodies (also left in int_graph). The caller empties (or
// seeds) the library-wide edge-face list first; every edge-face record is lost before return.
// Null and lost bodies, a tool that is the blank, and bodies without faces or wires raise the
// kernel's argument errors before anything is made.
SETRIX_API BODY* bool_stage_one(BODY* tool, BODY* blank);
// The transform from the tool's coordinates to the blank's (a module value), or null when the
// bodies share one coordinate system.
SETRIX_API const transf* tool_to_blank_transf(BODY* tool, BODY* blank);
// Frees every coincident face pair record and empties ffc_list; run when the kernel stops.
SETRIX_API void free_ffc_list();
SETRIX_API void link_in_bool_stage_one();

// ---- Clean-up of the graph -------------------------------------------------------------------
// Gathers every graph wire's connected coedges into it, closes open wire ends, deletes wires
// that lie outside the entity they run on, and removes emptied wires.
SETRIX_API void clean_up_graph_wires(BODY* graph, const transf* tool_to_blank);
// Links a graph coedge without previous or next to a partner of the other sense; 1 when the ends
// of the edge are consistent.
SETRIX_API int close_graph_coedge_ends(COEDGE* coedge);
// 0 when the start of the coedge's edge lies outside the face its ATTRIB_INTCOED names.
SETRIX_API int graph_coedge_in_face(COEDGE* coedge, const transf* t);
SETRIX_API void delete_graph_edge(EDGE* graph_edge);
SETRIX_API void delete_graph_vertex(VERTEX* graph_vertex);
// Resets the relations of coedges whose face no span has seen, and tidies isolated vertices.
SETRIX_API void check_faces_seen(BODY* graph);
// Relations and coedge links around an isolated touching point (a closed graph edge without
// curve).
SETRIX_API void cleanup_isolated_vertex(EDGE* graph_edge);
