// Global mesh output: the mesh of a whole faceting run with one node per model point (a vertex
// is one node, an edge point one node shared by the faces on both sides).
#pragma once

#include "meshor/export.hxx"

class EDGE;
class MESH_MANAGER;
class VERTEX;
class YF_WORKING_EDGE_SET;
class YF_WORKING_FACE;
class YF_WORKING_FACE_SET;
class position;

void yf_output_global_mesh(YF_WORKING_FACE_SET* faces, YF_WORKING_EDGE_SET* edges, MESH_MANAGER* manager);
void yf_output_global_mesh_pass(YF_WORKING_FACE_SET* faces, YF_WORKING_EDGE_SET* edges,
                                           MESH_MANAGER* manager, int& node_count, int& polygon_count,
                                           int& polygon_node_count);
void yf_label_edges_and_vertices(YF_WORKING_EDGE_SET* edges, MESH_MANAGER* manager, int& node_count);
void yf_reset_vertex_point(VERTEX* vertex, void* null_handle);
void* yf_global_vertex_node(VERTEX* vertex, MESH_MANAGER* manager, void* null_handle, int& node_count,
                                       position& out);
void yf_label_nodes_on_face(YF_WORKING_FACE* face, MESH_MANAGER* manager, int& node_count);
