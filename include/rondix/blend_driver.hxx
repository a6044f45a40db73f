// The blending driver: a group of blend requests made into a sheet of blend faces (stage one),
// the sheet intersected with the blended body (stage two), and the sheet joined to the body
// through the Boolean stages (completion); the stages one by one for the public functions, and
// the debug switch "blend2" of stage two (docs/blending.md, "The blending driver").
#pragma once

#include "rondix/export.hxx"

#include "crossor/edge_convexity.hxx"
#include "crossor/intersections.hxx"
#include "solcore/values.hxx"

class ATTRIB;
class BODY;
class COEDGE;
class EDGE;
class ENTITY;
class ENTITY_LIST;
class FACE;
class WIRE;
class VERTEX;
class module_debug;

// The whole blend of one group: `ents` holds edges and vertices carrying blend attributes, or a
// body. Raises BL_EMPTY_SEQUENCE for an empty list and BL_NON_EDVERT when the first entity
// yields no blended body, before anything is made; a completion stopped by the stop hook
// raises kernel_api_errmod entry 0 (the caller's frame rolls the model back).
RONDIX_API void fix_blends(const ENTITY_LIST& ents);
// The number of the innermost fix_blends call under way (0 outside every fix): each call, the
// next stage's included, has its own for as long as it runs, so that what a blend keeps for the
// rest of its fix (rondext's split round's next stage) belongs to that fix alone.
RONDIX_API int current_blend_fix();
// Whether the fix of that number is still under way (0: never).
RONDIX_API bool blend_fix_running(int fix);
// Stage one alone over a list of blend attributes: the sheet.
RONDIX_API BODY* make_blend_sheet(ENTITY_LIST& blends);
// Stage two alone: the intersection graph of the sheet with the blank.
RONDIX_API BODY* make_blend_wire(BODY* sheet, BODY* blank);
// Completion: clears the sheet's markers, unites the sheet with the blank through Boolean
// stages two to four and merges round the new edges. 1 when done, 0 when the stop hook asked to
// stop (the model as the last finished step left it). A graph without a wire or coedge raises
// BL_EMPTY_INT_GRAPH before anything changes.
RONDIX_API int complete_blends(BODY* graph, BODY* sheet, BODY* blank);

// The application's stop hook for completion: asked with the question ("Stop after stage 2 ? ",
// "Stop after stage 3 ? ") while the "blending" debug level is 30 or more; nonzero stops.
// Null by default: completion never stops and never reads input.
using blend_stop_fn = int (*)(const char* question);
extern RONDIX_API blend_stop_fn blend_stop_hook;

// ---- Stage two --------------------------------------------------------------------------
// The debug switch "blend2" (stage two, containment fixing, edge-face records).
extern RONDIX_API module_debug blend2_module_header;

RONDIX_API BODY* blend_stage_two(BODY* sheet, BODY* blank);
RONDIX_API void attach_faceints(BODY* sheet, BODY* blank);
RONDIX_API void set_faceint(FACE* body_face, FACE* sheet_face, COEDGE* sheet_coedge, int tangent_cross,
                            int slope_continuous, bl_ed_convexity cvxty, ATTRIB* marker);
RONDIX_API void attach_cap_face_faceints(ENTITY_LIST& cap_faces, ENTITY_LIST& sheet_faces);
// A missing ATTRIB_INTGRAPH on the graph counts as an empty old classification.
RONDIX_API void rebuild_blend_intgraph(BODY* blank, BODY* graph);

// ---- Containments after stage two ---------------------------------------------------------
RONDIX_API void fix_blend_ctmnts(BODY* graph);
RONDIX_API int fix_containments_for_edges(ENTITY_LIST& edges);
RONDIX_API void delete_clean_wire(WIRE* wire);
RONDIX_API void delete_graph_edge(EDGE* edge);
RONDIX_API void delete_graph_vertex(VERTEX* vertex);

// ---- Edge-face records of a sheet --------------------------------------------------------
class ATTRIB_FFBLEND;
RONDIX_API void attach_efints(BODY* sheet, BODY* blank);
RONDIX_API void attach_efints_blv(FACE* sheet_face, ATTRIB* expblend, BODY* blank);
RONDIX_API void attach_efints_do_shf(BODY* sheet, BODY* blank, FACE* sheet_face, ATTRIB_FFBLEND* blend,
                                     int slope_continuous, int skip_missing_cross);
RONDIX_API void attach_cap_face_efints(FACE* cap_face, BODY* sheet, BODY* blank);
RONDIX_API void set_efint(FACE* face, EDGE* edge, BODY* edge_body, double t, par_pos* uv, curve_surf_rel rel);
