// Face output: a meshed working face's vertex-use graph turned into the call sequence of the
// mesh-manager protocol (node numbering, polygons, strips and fans).
#pragma once

#include "meshor/export.hxx"

class MESH_MANAGER;
class YF_VU_NODE;
class YF_WORKING_FACE;

// Pass modes: coordinate polygons, indexed polygons, indexed polygons with coedge pointers, and
// counting only.
enum yf_output_mode { YF_OUTPUT_COORDINATE = 0, YF_OUTPUT_INDEXED = 1, YF_OUTPUT_INDEXED_COEDGES = 2,
                      YF_OUTPUT_COUNT = 3 };

void yf_output_working_face_to_mesh_manager(YF_WORKING_FACE* face, MESH_MANAGER* manager);
void yf_output_face_nodes(YF_WORKING_FACE* face, MESH_MANAGER* manager, int& node_count, int mode);
void yf_label_vertex_loop(YF_VU_NODE* node, void* handle, int duplicate_on_seams);
void yf_output_face_polygons(YF_WORKING_FACE* face, MESH_MANAGER* manager, int& polygon_count,
                                        int& polygon_node_count, int mode);
