// Mitring two blend sheets where their blended edges meet at a body vertex without a vertex
// blend: each sheet's end is cut along the mitre and rebuilt with the Euler operators, and the
// small topology and record helpers of that rebuild (see docs/blending.md, "Mitres").
#pragma once

#include "rondix/export.hxx"

#include "solcore/values.hxx"

class COEDGE;
class EDGE;
class FACE;
class segend;

// Finishes this end against the other: 1 when done (or a pointed end needing nothing), 0 when
// no mitre could be made without an error; raises BL_NO_MITRE_MIXED, BL_FOUR_ED_MXD,
// BL_MITRE_AWRY and BL_MITRE_TOO_CMPLX.
RONDIX_API int mitre_sheet_end(segend* this_segend, segend* other_segend);

// Moves the left (pair 1) or right (pair 0) corner of the sheet end to pos, recording it in the
// left (seg 1) or right (seg 0) intercept; the corner vertex loses its ATTRIB_ADJEDGE markers.
RONDIX_API void move_sheet_corner(segend* end, int pair, int seg, position pos);
// Splits the sheet edge of coedge at the start of the other sheet's coedge; the two pieces take
// the other sheet's parameter curves.
RONDIX_API void bl_split_edge(COEDGE* coedge, COEDGE* other_coedge);
RONDIX_API int is_spring_edge(EDGE* edge);
// Records that the sheet face meets the body face along the curve of sh_coedge's edge.
RONDIX_API void attach_faceint(FACE* sheet_face, FACE* bl_face, COEDGE* sh_coedge, int convex);
// Records that the two faces do not meet.
RONDIX_API void attach_null_faceint(FACE* sheet_face, FACE* bl_face);
