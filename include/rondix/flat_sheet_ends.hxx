// The flat end of a round that stops at a vertex inside a straight run of its edge: the edge
// goes on, unblended, between the same two faces, so no face of the body ends the round there.
// The sheet's cross coedge takes the round's section in the plane across the edge at the
// vertex, and a flat face in that plane closes the section down to the vertex
// (docs/blending.md, "Flat sheet ends"). Where the next piece carries a round of another radius
// both rounds end so, and their flat faces become one face between the two sections.
#pragma once

#include "rondix/export.hxx"

class COEDGE;
class EDGE;
class VERTEX;
class segend;

// The edge that runs on from the blended edge at v, tangent and between the same two faces,
// when v has those two edges only; null otherwise.
RONDIX_API EDGE* tangent_continuation(EDGE* blended, VERTEX* v);
// The edge that runs on from the blended edge at v, tangent, in one of its two faces, where v
// has three edges and the third (given in `tangent_edge`) is smooth, between the blended
// edge's other face and the next piece's (a line meeting an arc at a rounded upright); null
// otherwise.
RONDIX_API EDGE* continuation_across_tangent_edge(EDGE* blended, VERTEX* v, EDGE** tangent_edge);
// 1 when the blend on the edge steps at v to another section on its tangent continuation, or
// on its continuation across a tangent edge, of the same convexity: a round (constant, a
// variable round alone on its edge, or one over a sequence, its radius read along the
// sequence) beside a round of another radius there, a constant chamfer beside a round, or two
// constant chamfers whose setbacks differ on a face, matched face by face across the joint.
// Both end flat there, and the two flat faces become one between the two sections.
RONDIX_API int steps_to_other_round(EDGE* blended, VERTEX* v);
// 1 when the end is such an end and was made flat; 0, with nothing changed, otherwise.
RONDIX_API int make_flat_sheet_end(COEDGE* cross_coedge, segend* end);
// Forgets the stepped ends of an earlier sheet; run when a sheet is started.
RONDIX_API void start_flat_sheet_ends();
// Joins each pair of stepped ends at one vertex (the larger, whose flat face holds the other's
// section, takes the smaller's section as its inner edge; where the two sections share a corner
// the sheets' vertices there become one and the straight side there goes; the smaller's flat
// face goes); an end left without its pair, or a pair whose sections cross, raises
// BL_INCONS_SHEET.
RONDIX_API void join_stepped_flat_ends();
