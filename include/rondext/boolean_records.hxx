// What an entity-entity blend tells the Boolean before its sheet is joined to the body: the
// edge-face and face-face intersection records it already knows, written through four shared
// routines, and the driver that walks one sheet face's coedges asking the interferences and
// supports for their records (see docs/blending.md, "Boolean records of entity-entity blends").
#pragma once

#include "rondext/export.hxx"

#include "crossor/intersections.hxx"
#include "solcore/values.hxx"

class ATT_BL_ENT;
class BODY;
class COEDGE;
class EDGE;
class FACE;
class surf_surf_int;

// Records that edge E meets face F at P (edge parameter t, face parameters uv), with the
// curve's relation to F before (low) and after (high) the point. An entry already recorded
// within resabs along the edge is kept and only its relations still 0 are filled.
RONDEXT_API void record_edge_face_int(const position& p, FACE* f, EDGE* e, double t, const par_pos& uv,
                                      curve_surf_rel low, curve_surf_rel high);
// A face-face record of F against G, the curve (taken over; may be null) appended to an
// existing record.
RONDEXT_API void record_face_face_int(FACE* f, FACE* g, surf_surf_int* curve);
// F and G meet in nothing beyond what is recorded: every edge of each without a record for
// the other gets an empty one, and the pair gets a face-face record.
RONDEXT_API void record_no_face_ints(FACE* f, FACE* g);
// The parameters on the surface of c's face of the point at edge parameter t on c (p, when
// given, is the point inverted instead), guessed from c's parameter curve.
RONDEXT_API par_pos coedge_surface_param(COEDGE* c, double t, const position* p);

// Seeds the Boolean's records of one sheet face of the blend against the blank (null in cap
// mode). Cap mode records only what the first pass records.
RONDEXT_API void attach_sheet_face_ints(FACE* face, ATT_BL_ENT* att, BODY* blank, int cap_mode);
