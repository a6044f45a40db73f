// The blend-one driver: turns a list of blend attributes into one sheet body of blend faces,
// walking the list with deferral, and the services the sheet builders use to decide how a
// blend ends, to get its geometry between two ends and to defer it. One construction is open
// at a time (see docs/blending.md, "The blend-one driver").
#pragma once

#include "rondix/export.hxx"

class ATTRIB;
class ATTRIB_BLEND;
class ATTRIB_FFBLEND;
class BODY;
class COEDGE;
class EDGE;
class ENTITY;
class ENTITY_LIST;
class VERTEX;
class ffblend_geom;
class ffsegment;
class option_header;
class segend;

// The option "add_bl_atts" (integer, default 0), read by the edge-blend sheet builder.
extern RONDIX_API option_header add_bl_atts;

// initialise_blend_one, then do_one_blended_ent for 0, 1, 2, ... until it answers 0, then
// conclude_blend_one. Null, with the construction closed, when the faces cannot be oriented.
RONDIX_API BODY* make_sheet_from_blend_list(ENTITY_LIST& list);
// Opens a construction on the list (converting old-format attributes in place) and returns
// the new empty sheet body, with a copy of the blended body's transform; null, and the
// construction closed, when the blended body's double-sided faces cannot be oriented. Raises
// BL_EMPTY_SEQUENCE or BL_NON_EDVERT. Any error closes the construction.
RONDIX_API BODY* initialise_blend_one(ENTITY_LIST& list);
// Builds list item i unless it is removed, built or suspended; 0 past the end of the list.
// Raises BL_NO_INIT outside a construction; any error closes the construction.
RONDIX_API int do_one_blended_ent(int i, BODY* sheet);
// Kills the faces noted for deletion, trims the sheet and closes the construction. Raises
// BL_NO_INIT outside a construction and BL_EMPTY_SHEET for a sheet without faces.
RONDIX_API BODY* conclude_blend_one(BODY* sheet);

// Whether a construction is open, and its counts: the list's slots on entry (N0) and after
// old-format attributes were converted (N1); 0 when none is open.
RONDIX_API int blend_one_open();
RONDIX_API int blend_one_initial_count();
RONDIX_API int blend_one_converted_count();

// The attribute's geometry with no ends given; the caller holds one use.
RONDIX_API ffblend_geom* get_ffblend_geometry(ATTRIB_FFBLEND* att);
// The attribute's geometry between the given ends, with the cross pcurves of ends that lie
// on the blend's own faces; null for a blend not on an edge. The caller holds one use.
RONDIX_API ffblend_geom* make_ffblend_geometry(ATTRIB_FFBLEND* att, int open_at_start, int open_at_end, segend* start,
                                               segend* end);

// The ends of a blended edge.
enum extremity { start_extremity = 0, end_extremity = 1 };

// Whether the blend of e is open at its start or end vertex. A vertex blended in the list on
// a sheet boundary raises BL_ON_SH_BNDRY.
RONDIX_API int open_extrem(EDGE* e, double size, extremity which, const ENTITY_LIST& list);
// Whether the blend must be mitred at the start vertex of c. A third blended edge there raises
// BL_MITRE_TOO_CMPLX.
RONDIX_API int coedge_start_mitred(COEDGE* c, ENTITY_LIST& list, double size);
// Whether the faces round v all have parallel normals at v.
RONDIX_API int vertex_normals_parallel(VERTEX* v);
// Defers a blend: moves it to the end of the list (and to new_owner when given) and clears a
// face-face blend's defining plane. A new index above 3 x N0 raises BL_UNFIN_SHEET.
RONDIX_API void move_bl_attrib_to_list_end(ATTRIB_BLEND* att, ENTITY_LIST& list, ENTITY* new_owner);

// The sheet faces of one face-face blend (the blend list's item i of n, into the sheet, noting
// faces to be killed on `deletions`).
RONDIX_API int make_sheet_faces_for_ff(ENTITY_LIST& list, int i, int n, BODY* sheet, ENTITY_LIST& deletions);
// Removes the bi-blend vertex blend vbl from the list and the model when the end segend s of
// this_edge's blend shows the end needs none: one side on the edge beside the next blended
// edge, the other in that edge's face.
RONDIX_API void check_simple_bi_blend(ATTRIB* vbl, EDGE* this_edge, segend* s, ENTITY_LIST& list);
// Stretches a spline blend over the blended edges from v to a mate with the same two faces as
// `mate` (at the spread's start when fwd is set, at its end otherwise): the mate found, with
// the spread's segments and geometry in chain and geom; null when there is none.
RONDIX_API segend* spread_seq(ffsegment*& chain, ffblend_geom*& geom, EDGE* e, VERTEX* v, segend* mate, int fwd,
                              ATTRIB_FFBLEND* att, ENTITY_LIST& list);
