// Boolean stage two: imprinting the intersection graph on both bodies. The tool receives a
// copy of every graph wire and the blank the graph wires themselves; body edges are split at
// the graph vertices on them, the graph's spokes are linked into the body loops, and every face
// or wire the new edges cut is split into its pieces (docs/booleans.md, "Stage two").
#pragma once

#include "setrix/export.hxx"

// imprint_split_list, the faces and wires relinking touched, is declared with the relinking;
// bool_stage_two points it at a list of its own for the length of the call.
#include "setrix/edge_relinking.hxx"

class BODY;
class EDGE;
class ENTITY;
class ENTITY_LIST;
class FACE;
class LOOP;
class VERTEX;
class WIRE;
struct loop_class_data;

// Imprints the graph (a wire body from stage one, in the blank's space; the tool already moved
// there) on both bodies. Returns null for a null graph or one without wires; otherwise a new
// list, owned by the caller, of the blank's intersection edges: the graph edges that lie in
// faces, in the order the copying meets them, then the blank edges that graph edges ran along,
// in relinking order. An error deletes the list and is raised again. A face that an
// intersection edge reaches without dividing it would take one inside/outside verdict for
// pieces on both sides, so it raises INCONS_FACE; an imprint takes no verdicts
// (`faces_take_verdicts` false) and keeps such an edge in the face it crosses.
SETRIX_API ENTITY_LIST* bool_stage_two(BODY* graph, bool faces_take_verdicts = true);

// Makes the tool-side copy of a graph wire: new vertices on the graph's points, new edges on
// the graph's curves carrying the mirror ATTRIB_INTEDGE and the tool-side coedge rings that
// stage one prepared. Graph vertices on blank edges or vertices go to the blank list (and
// their copies on tool edges or vertices to the tool list), with split records on the edges
// they lie on; a wire touching no body edge or vertex goes to its side's list whole. Graph
// edges that do not run along a body edge are appended to `result`. The copy belongs to no
// body.
SETRIX_API WIRE* copy_graph_wire(WIRE* graph_wire, ENTITY_LIST& blank_list, ENTITY_LIST& tool_list,
                                 ENTITY_LIST& result);

// Records that the body edge must be split at the graph vertex, at the edge parameter; the
// edge's records stay in ascending parameter.
SETRIX_API void add_edge_split(ENTITY* body_edge, VERTEX* graph_vertex, double param);

// Imprints one side: splits its body edges at the listed vertices, corrects the graph coedges'
// body pointers, and relinks the graph into the body. `result` is null for the tool side.
SETRIX_API void imprint_graph_side(ENTITY_LIST& side, ENTITY_LIST* result);

// After edge splitting, makes every graph coedge at a listed graph vertex name the body coedge
// (and body edge) of the piece that touches the body vertex the graph vertex now lies on.
// Raises LOST_ON_LOOP when a body loop or wire chain does not reach that vertex.
SETRIX_API void correct_coedge_pointers(ENTITY_LIST& side);

// Splits every body edge on which a listed graph vertex lies, at that vertex.
SETRIX_API void split_body_edges_at_vertices(ENTITY_LIST& side);

// Splits the body edge at the graph vertex (its ATTRIB_INTVERT names the edge and parameter):
// a new body vertex on the graph vertex's point, a new edge beyond it with a coedge beside
// every coedge of the ring, the curve and parameter curves cut in two. The graph vertex then
// names the new body vertex, and split records beyond it move to the new edge. Raises
// SPLIT_AT_END, before any change, for a split at an end of the edge.
SETRIX_API void split_edge_at_graph_vertex(EDGE* edge, VERTEX* graph_vertex);

// Splits the face into disjoint faces along the loops that intersection edges made or joined.
SETRIX_API void split_face(FACE* face);

// Moves every loop of the loop's face that touches it or lies outside it to a new face, which
// is returned (null when none moved). `data` is the loop's classification, filled here unless
// `data_filled`.
SETRIX_API FACE* split_at_loop(LOOP* loop, loop_class_data& data, int data_filled);

// Splits the wire into its connected pieces, each a wire of the same owner; a wire hanging on
// the body is first given a shell and lump of its own.
SETRIX_API void split_wire(WIRE* wire);
