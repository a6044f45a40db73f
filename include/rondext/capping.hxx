// Capping of entity-entity blends: the region a cap may use around the blend's cross
// sections between two interferences.
#pragma once

#include "rondext/export.hxx"

#include <functional>

#include "solcore/values.hxx"

class blend_int;

// Grows region by the box about the cross section from interference a to b: about both
// points, 2r along the spine direction at a and r across the section and along its normal,
// r = w f with w the section's width and f the option "bl_cap_box_factor" (2 when absent,
// at least 1); flip turns the normal round. A section narrower than resabs adds its two
// points only.
RONDEXT_API void cap_box_of_cross_section(blend_int* a, blend_int* b, int flip, box& region);
// Grows region by the cross sections at a, at b and half-way between them (unless b lies at
// a's parameter), each from one support to the other.
RONDEXT_API void cap_box_between(blend_int* a, blend_int* b, int flip, box& region);

class ATT_BL_ENT;
class BODY;
class COEDGE;

// Caps the open sheet coedge c of the blend through the blending library's open-end
// processing; first and last get the ends of what fills the gap. Raises ABL_CAP_COMPLEX,
// ABL_SIDECAP_COMPLEX, ABL_INSUFF_GEOM, ABL_EXT_FAIL, ABL_SIDECAP_FAIL or ABL_ENDCAP_FAIL.
RONDEXT_API int cap_open_blend_edge(ATT_BL_ENT* att, COEDGE* c, COEDGE*& first, COEDGE*& last);

// Caps one open sheet coedge, giving the ends of what fills its gap.
using sheet_edge_capper = std::function<int(ATT_BL_ENT*, COEDGE*, COEDGE*&, COEDGE*&)>;
// Scans the blend's faces of the sheet loop by loop and caps every coedge whose edge has no
// curve, until a scan finds none; a coedge found open again after its cap raises
// ABL_CAP_COMPLEX.
RONDEXT_API void cap_sheet_open_edges(ATT_BL_ENT* att, BODY* sheet, const sheet_edge_capper& cap);

class ENTITY_LIST;
class FACE;
class surface;

// The capping search of the blending library from the open sheet coedge c at its start
// (at_start) or end: nonzero when a cap was built, out then holding its coedges in order; 0
// when the capping coedge at that end is missing or no cap was found.
RONDEXT_API int cap_with_search(ATT_BL_ENT* att, COEDGE* c, int at_start, ENTITY_LIST& out);
// Empties the Boolean's edge-face list and records what the sheet face's first pass knows.
RONDEXT_API void seed_cap_face_records(FACE* face, ATT_BL_ENT* att);
// Caps from the cursors p and q (interferences of the two supports at one parameter) along the
// supports in the direction given, stepping them level; 1 when a side's capping is complete or
// a cross edge is met, 0 when a cursor runs out or comes back to where it began.
RONDEXT_API int cap_around_reference(blend_int*& p, blend_int*& q, int forward);
// The sheet coedge of i's blend to be capped at i (at its start vertex, or end vertex); null
// when there is none or the coedge there is a spring.
RONDEXT_API COEDGE* find_open_cap_coedge(blend_int* i, int at_start);
// Caps c once for this side and decides from the cap's far end whether the capping of this
// side is finished (see docs/blending.md, "Capping of entity-entity blends").
RONDEXT_API int cap_decision(blend_int*& p, blend_int*& q, int forward, COEDGE* c, int at_start);
// The blend surface's v (the spine parameter) where the run of coedges ends, continuous from t.
RONDEXT_API double cap_chain_spine_param(double t, surface* s, ENTITY_LIST& run, int at_start, ATT_BL_ENT* att);
