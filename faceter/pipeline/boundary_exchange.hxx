// Boundary edge splitting against the model and the exchange of boundary points between a
// face's vertex-use graph and its edges' point chains.
#pragma once

#include "meshor/export.hxx"

#include "mesh_engine/par_values.hxx"

class YF_PAR_TRANS;
class YF_VU_NODE;
class YF_WORKING_EDGE_SET;
class YF_WORKING_FACE;

enum YF_MERGE_CODE { YF_MERGE_TO_MODEL = 0, YF_MERGE_FROM_MODEL = 1 };

// 1 when the node starts a boundary edge; t0 and t1 are the edge-curve parameters at the two
// ends of its vertex-use edge.
int yf_get_edge_parameter_interval(YF_VU_NODE* node, double& t0, double& t1);
// Copies new boundary nodes of the face into its edges' chains (to model), or inserts chain
// points the face's boundary lacks (from model).
void yf_vu_model_merge(YF_WORKING_FACE* face, YF_WORKING_EDGE_SET* edges, int& next_point_id,
                                  YF_MERGE_CODE code);
// Subdivides the face's boundary edges longer than the ladder spacing (in the ladder's frame),
// in both the graph and the chains.
void yf_vu_subdivide_edges_to_ruling(YF_WORKING_FACE* face, double spacing, YF_PAR_TRANS* ladder_frame);
