// The sheet faces of a vertex blend: the vertex segment (the ring of segends where the blended
// edges' sheets run into the vertex, with the vertex blend's geometry), the face built from it
// with the markers the later stages read, and the joins of two edge blends through a bi-blend
// or roll-on vertex. See docs/blending.md, "Vertex-blend sheet faces".
#pragma once

#include <optional>

#include "rondix/export.hxx"
#include "solcore/values.hxx"

class ATTRIB_BLEND;
class ATTRIB_FFBLEND;
class ATTRIB_VBLEND;
class BODY;
class COEDGE;
class ENTITY_LIST;
class FACE;
class VERTEX;
class ffsegment;
class segend;
class surface;
class unit_vector;
class vsegend;
class vsegment;

// The vertex segment of vbl_att's vertex: a new vsegment (the caller's), or null when the
// vertex has nothing to blend.
RONDIX_API vsegment* vertex_blend_vsegment(const ENTITY_LIST& list, ATTRIB_VBLEND* vbl_att);
RONDIX_API int corners_coincide(segend* prev, segend* seg, COEDGE* prev_coed, COEDGE* this_coed);
RONDIX_API int degen_torus(COEDGE* unbl_coed);
RONDIX_API vsegend* make_vseg_chain_from_seg_chain(segend* first);
RONDIX_API unit_vector dir_from_ffbl_segend(ATTRIB_FFBLEND* ffbl, segend* seg, int right_side);
// Copies the boundary geometry of each record into its segend and deletes the records.
RONDIX_API void transfer_vseg_chain(segend* first, vsegend* chain);

// The body of ATTRIB_VBLEND::make_sheet_faces.
RONDIX_API void make_sheet_faces_for_vertex(ENTITY_LIST& list, int index, int count, BODY* sheet, ENTITY_LIST& deleted);
RONDIX_API int rb_vertex_blend_defer(VERTEX* v, const ENTITY_LIST& list);
RONDIX_API int make_vertex_blend_sheet_faces(ENTITY_LIST& list, ATTRIB_BLEND* vbl_att, BODY* sheet,
                                             ENTITY_LIST& deleted, FACE*** faces);
RONDIX_API FACE** build_sheet_faces_from_v_segment(vsegment* vseg, BODY* sheet, int* n_out, ENTITY_LIST& deleted);
// The face parameters an ATTRIB_XVERTED records at sheet vertex w, where a zero-radius blend
// leaves the cross side of segend s a point: the middle of s's vertex-blend cross pcurve, else
// the vertex surface's parameters at w; none without either.
RONDIX_API std::optional<par_pos> zero_radius_face_params(const segend* s, const surface* vertex_surface,
                                                          const VERTEX* w);

// The joins through a bi-blend or roll-on vertex: 0 when joined, deferred or left alone (the
// face array through faces stays null); else the faces of the edge blend run round a bi-blend
// vertex (include/rondix/bi_blend_chain.hxx).
RONDIX_API int do_rollon_or_bi_blend_vertex(ENTITY_LIST& list, ATTRIB_BLEND* vbl_att, BODY* sheet, ENTITY_LIST& deleted,
                                            FACE*** faces);
// Deletes the segments of a chain, open or closed.
RONDIX_API void free_ffseg_chain(ffsegment* chain);
