// Face-face intersection of stage one: the intersection curves of a tool face and a blank face
// (known from an ATTRIB_FACEINT or from the surface intersector), the ordered lists of points
// where each curve meets each face's boundary, and the hand-over of every curve to the graph
// edge walk. Coincident faces are recorded and their free edges intersected instead.
#pragma once

#include "setrix/export.hxx"

#include "crossor/surf_surf.hxx"
#include "crossor/intersections.hxx"

class ATTRIB_EFINT;
class ATTRIB_FACEINT;
class COEDGE;
class EDGE;
class ENTITY;
class FACE;

// The Boolean's data on a surface-intersection terminator: one edge-face record at the
// terminator's point per body (0 tool, 1 blank), owned, so that a terminator met from several
// edges and faces is one graph vertex.
class SETRIX_API bool1_ss_term_data : public surf_surf_term_data {
public:
    explicit bool1_ss_term_data(const position& p);
    // Copies share the records; only the terminator's own data frees them.
    bool1_ss_term_data(const bool1_ss_term_data&) = default;
    bool1_ss_term_data& operator=(const bool1_ss_term_data&) = default;
    ~bool1_ss_term_data() override;
    edge_face_int* ef_ints[2] = {nullptr, nullptr};
};

SETRIX_API void int_face_face(FACE* tool_face, const transf& tool_transf, FACE* blank_face, const transf& blank_transf,
                              const box& region);
SETRIX_API void make_ff_int_list(FACE* face, const transf& face_transf, ENTITY* other, surf_surf_int* curves,
                                 ff_header* headers, unsigned index, const box& region);
SETRIX_API void make_ff_int_lists(ENTITY* tool_face, const transf& tool_transf, ENTITY* blank_face,
                                  const transf& blank_transf, surf_surf_int* curves, ff_header* tool_headers,
                                  ff_header* blank_headers, const box& region);
SETRIX_API ATTRIB_FACEINT* find_faceint(FACE* face, FACE* other);
SETRIX_API void int_free_coedge(COEDGE* coedge, const surface& tool_surface, FACE* tool_face, const transf& tool_transf,
                                const surface& blank_surface, FACE* blank_face, const transf& blank_transf, int index,
                                int sense_flag, const box& region);
SETRIX_API void collect_ff_ints(FACE* face, const transf& face_transf, ENTITY* other, surf_surf_int* curves,
                                ff_header* headers, int index, const box& region);

// ---- Tangent intersection points -------------------------------------------------------------
// Records, on an edge lying in the other face's surface, the terminators of the curves that lie
// on it, and keeps the graph's vertices and edges along the edge consistent.
SETRIX_API void add_tangents(EDGE* edge, ATTRIB_EFINT* efint, const transf& edge_transf, unsigned index,
                             surf_surf_int* curves, const box& region);
// 1 when a record of the list stands for t (next is it), 0 when t lies inside a coincident
// stretch between prev and next; raises ADDTANG_PROBLEM otherwise.
SETRIX_API int find_ef_int_span(double t, edge_face_int* list, edge_face_int*& prev, edge_face_int*& next);
