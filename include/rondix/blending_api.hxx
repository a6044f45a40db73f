// The public functions of the blending library: start and stop, whole rounds and chamfers in
// one call, the setters of blend attributes, the blend-group searches and the stages of a blend
// one by one. Each `api_` function runs in the kernel's public-function frame: a failure comes
// back as the outcome and leaves the model as it was (docs/blending.md, "Public functions").
#pragma once

#include "rondix/export.hxx"

#include "rondix/blend_attrib.hxx"
#include "rondix/ffblend_attrib.hxx"
#include "solcore/outcome.hxx"

class BODY;
class EDGE;
class ENTITY;
class ENTITY_LIST;
class FACE;
class VERTEX;
class option_header;
class plane;

RONDIX_API outcome api_initialize_blending();
RONDIX_API outcome api_terminate_blending();

// Constant rounds of the radius on the edges, vertex blends (bulge 1.5) where at least two
// rounded edges meet with nothing else, then each connected group blended in turn.
RONDIX_API outcome api_blend_edges(ENTITY_LIST& edges, double radius);
// Equal-range chamfers on the edges, each connected group blended in turn; no vertex blends.
RONDIX_API outcome api_chamfer_edges(ENTITY_LIST& edges, double range);

RONDIX_API outcome api_set_const_rounds(const ENTITY_LIST& edges, double radius, double setback_at_start,
                                        double setback_at_end, double setback_diff_at_start, double setback_diff_at_end,
                                        int sbdiff_set_at_start, int sbdiff_set_at_end, blend_how how = bl_how_default);
RONDIX_API outcome api_set_const_chamfers(const ENTITY_LIST& edges, double left_range, double right_range,
                                          double setback_at_start, double setback_at_end, double setback_diff_at_start,
                                          double setback_diff_at_end, int sbdiff_set_at_start, int sbdiff_set_at_end);
RONDIX_API outcome api_set_exp_const_round(FACE* face, FACE* left, FACE* right, const double& radius, const int& convex,
                                           const plane& def_plane);
RONDIX_API outcome api_set_exp_const_chamfer(FACE* face, FACE* left, FACE* right, const double& left_range,
                                             const double& right_range, const int& convex, const plane& def_plane);
RONDIX_API outcome api_delete_blends(const ENTITY_LIST& entities);
RONDIX_API outcome api_blend_graph(ENTITY* start, ENTITY_LIST& graph);
RONDIX_API outcome api_blend_seq(EDGE* edge, ENTITY_LIST& sequence);
RONDIX_API outcome api_smooth_edge_seq(EDGE* edge, ENTITY_LIST& sequence);
// The blend of one group; with the option "timing" on, writes "time for api_fix_blends = " and
// the time taken to the debug file.
RONDIX_API outcome api_fix_blends(const ENTITY_LIST& entities);
RONDIX_API outcome api_make_blend_sheet(const ENTITY_LIST& entities, BODY*& sheet);
RONDIX_API outcome api_make_blend_wire(BODY* sheet, BODY* blank, BODY*& graph);
RONDIX_API outcome api_complete_blends(BODY* graph, BODY* sheet, BODY* blank);
RONDIX_API outcome api_init_blend_ss(ENTITY_LIST& blends, BODY*& sheet);
RONDIX_API outcome api_do_one_blend_ss(int index, BODY* sheet);
RONDIX_API outcome api_concl_blend_ss(BODY* sheet);

// Vertex blends of the bulge on every vertex of the list (automatic setbacks when `automatic`
// is nonzero), without a frame of its own: an empty list gives kernel_geomhusk_errmod entry 11
// and an entity that is not a vertex entry 8, with nothing set. A failed setter raises its error
// to the caller's error mark; with none armed, its outcome is returned.
RONDIX_API outcome vertex_blends(ENTITY_LIST& vertices, double setback, double bulge, int automatic);

// The option "blend_make_s#imple" (integer, 1): variable-radius blends of equal end radii are
// made as constant rounds.
extern RONDIX_API option_header blend_make_simple_option;
