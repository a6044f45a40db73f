// Links between a face's vertex-use graph and the model. A face-side use of a boundary edge
// carries the edge's COEDGE of this face and mesh-frame (u, v); the exterior use at the same
// point carries the YF_POINT of the edge's chain there and the parameters (0, t), t the curve
// parameter. Also the resolution of a use's surface parameters, position and normal.
// See docs/faceting.md, "Model links and boundary geometry".
#pragma once

#include "meshor/export.hxx"

#include "mesh_engine/par_values.hxx"
#include "mesh_engine/vu_graph.hxx"
#include "solcore/values.hxx"

class COEDGE;
class SURFACE;
class YF_POINT;

// Set (or, with null, clear) the model pointer of a use.
void yf_install_model_ptr(YF_VU_NODE* node, COEDGE* coedge);
void yf_install_model_ptr(YF_VU_NODE* node, YF_POINT* point);
COEDGE* yf_model_coedge(const YF_VU_NODE* node);
YF_POINT* yf_model_point(const YF_VU_NODE* node);

// Walks the node's vertex loop once round (from its vertex successor to the node) and gives
// the last exterior use met and the first interior use met, null where the loop has none.
// 0 when the loop does not close within the walk's bound (a malformed graph); the uses found
// on the way are still given.
int yf_search_vertex_loop_pointers(YF_VU_NODE* node, YF_VU_NODE*& exterior, YF_VU_NODE*& interior);

// The surface parameters, position and normal of a use: a cached position (or the edge
// point's) when there is one, else the surface's; the normal turned over when sense < 0. The
// result is cached on the node and its interior partner. 0 (nothing changed) without a set,
// surface equation or node.
int yf_resolve_coordinates(YF_VU_SET* set, SURFACE* surface, int sense, YF_VU_NODE* node,
                                      PAR_POS& surface_params, position& pos, unit_vector& normal);

// Node ids need no conversion in this graph.
void yf_convert_ids(YF_VU_SET* set, int);
