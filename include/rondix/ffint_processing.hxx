// The lists of crossings of a spring curve with its face's boundary (the intersectors'
// face_face_int records, ordered by the spring's parameter): freeing, cutting down to the part
// of the boundary that belongs to the blended edge, completing at simple and mixed ends,
// dropping remote stretches and turning periodic lists; and the end tests `simple` and
// `reflex`. Field names are mapped in docs/blending.md ("Crossing lists").
#pragma once

#include "rondix/export.hxx"

#include "rondix/curve_interval.hxx"
#include "solcore/values.hxx"

class ATTRIB_FFBLEND;
class COEDGE;
class EDGE;
class ENTITY_LIST;
class FACE;
class curve;
class face_face_int;
class segend;
class surface;

// Frees every record of the list with the edge-face records it holds.
RONDIX_API void del_ffi(face_face_int* list);
// The number of records of a list; walks over it are bounded by it.
RONDIX_API int ffi_list_length(const face_face_int* list);
// A new record at parameter t and point p of a spring, on no coedge, on before and after,
// crossing tangency.
RONDIX_API face_face_int* make_spring_ffi(double t, const position& p);

// Cleans and completes both sides' lists for the segment builder.
RONDIX_API void process_ffints(EDGE* edge, COEDGE* forward, COEDGE* reversed, FACE* left_face, FACE* right_face,
                               ATTRIB_FFBLEND* att, segend* start, segend* end, int open_at_start, int open_at_end,
                               int univex_at_start, int univex_at_end, int simple_at_start, int simple_at_end,
                               int var_blend, interval v_range, const curve* left_spring, const curve* right_spring,
                               face_face_int*& left, face_face_int*& right);
RONDIX_API void revise_mixed_ffints(ATTRIB_FFBLEND* att, int open_at_start, int open_at_end, int univex_at_start,
                                    int univex_at_end, const curve* left_spring, const curve* right_spring,
                                    face_face_int*& left, face_face_int*& right);
RONDIX_API int do_mixed_ffints(const curve* spring, const surface* lateral, COEDGE* bl_coedge, COEDGE* winged_coedge,
                               int convex, face_face_int*& list);
// Cuts the list down to the records between the start and end records of the blend coedge's
// stretch of boundary (none given: only the periodic normalisation); returns the new head.
RONDIX_API face_face_int* standardise_ffi_list(face_face_int*& list, const curve* spring, COEDGE* bl_coedge);
// `v_range`, given for a variable blend, is its v range along the edge: its springs' parameter
// at the edge's ends is v there, not the edge's parameter.
RONDIX_API void do_simple_end_ffints(const curve* spring, COEDGE* bl_coedge, int right, segend* this_segend,
                                     face_face_int*& list, const interval* v_range = nullptr);
RONDIX_API void discard_remote_intervals(const curve* spring, EDGE* edge, int remote, int right, int var_blend,
                                         interval v_range, face_face_int*& list);
RONDIX_API int get_spring_interval(const curve* spring, EDGE* edge, int remote, int forward, int var_blend,
                                   interval v_range, curve_interval& result);
RONDIX_API int loop_contains_bl_edge(face_face_int* first, face_face_int* last, EDGE* edge);
RONDIX_API void rotate_periodic_ffi_list(face_face_int*& list, const curve* spring);
RONDIX_API int same_surface_edge(EDGE* edge);
// A copy of s extended towards the box about p; null when neither parameter range grew.
RONDIX_API surface* extend_lateral_surface(const surface* s, const position& p, const box& b);
// Whether the blend end at the start vertex of the blend coedge is simple.
RONDIX_API int simple(COEDGE* bl_coedge, ENTITY_LIST& blends);
// Whether the corner from a's end to b's start turns against the face.
RONDIX_API int reflex(COEDGE* a, COEDGE* b, int at_end_of_a);
