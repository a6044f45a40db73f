// The faceter's error and warning modules, each registered under its module path
// (docs/layout.md). An entry's place in its list is its code: entries are never reordered or
// removed.
#include "meshor/faceter_api.hxx"
#include "meshor/mesh_engine_errors.hxx"
#include "pipeline/edge_discretise.hxx"
#include "pipeline/surface_curvature.hxx"
#include "pipeline/working_face.hxx"

namespace {
// Errors of the public functions.
const err_mess_list api_messages[] = {
    {"AUTO_CLIP_UNSUPPORTED", "Auto Clipping no longer supported"},
    {"FACETER_NOT_STARTED", "the faceter is not started: call api_initialize_faceter first"},
    {nullptr, nullptr}};

// Warnings of the mesh engine.
const err_mess_list mesh_messages[] = {
    {"YF_MESH_SPLIT_LIMIT", "mesh subdivision stopped at its split limit with edges still failing"},
    {"YF_MESH_BISECTION_LIMIT", "mesh edge bisection stopped at its depth limit"},
    {"YF_MESH_LEVEL_LIMIT", "view refinement stopped at its level limit with edges still failing its tolerances"},
    {"YF_MESH_SEAM_SPLIT_LIMIT", "seam splitting stopped at its round limit"},
    {"YF_MESH_NODE_LIMIT", "mesh refinement stopped at its node limit"},
    {"YF_MESH_SEAM_CORNERS_UNBUILT",
     "face not meshed: on a surface closed both ways, the seam cut is not built where a side is a pole or one "
     "chord of a boundary edge crosses both seams"},
    {"YF_MESH_SEAM_CROSSINGS_INCONSISTENT",
     "face not meshed: its loops do not cross the seams of its surface as the boundary of one region does"},
    {"YF_MESH_LOOP_INCONSISTENT", "face not meshed: inconsistent mesh loop (a loop of its mesh graph does not close)"},
    {"YF_MESH_TOLERANCE_UNMET",
     "face not meshed within its tolerance: a facet strays from the surface by more than the surface tolerance"},
    {"YF_MESH_DIAGONAL_SEARCH_LIMIT",
     "face not meshed: the search for a diagonal splitting a mesh loop reached its work bound"},
    {nullptr, nullptr}};

// Warnings of edge discretisation.
const err_mess_list edge_messages[] = {
    {"YF_EDGE_DEPTH_LIMIT", "edge subdivision reached its depth limit before meeting the tolerances"},
    {"YF_EDGE_COUNT_LIMIT", "edge segment count capped at its limit"},
    {"YF_EDGE_GRADE_LIMIT", "edge grading stopped at its point limit"},
    {nullptr, nullptr}};

// Warnings of the faceting pipeline.
const err_mess_list pipeline_messages[] = {
    {"YF_WALK_LIMIT", "a walk round a loop, ring or chain of the faceter stopped at its bound"},
    {nullptr, nullptr}};

// Warnings of curvature estimation.
const err_mess_list curvature_messages[] = {
    {"YF_CURVATURE_NO_SPLINE_SAMPLING", "curvature sampling of spline surfaces is not available"},
    {nullptr, nullptr}};
}  // namespace

// Registers five message modules, one for each list above, pairing a module path with a table of
// identifiers and texts. Each table ends in a pair of nulls and is passed without a length, so
// that pair has to stay last and a new message goes just before it, which leaves the codes of the
// earlier ones as they were. The lists sit in an unnamed namespace, so other files reach the
// messages through these module objects.
message_module faceter_facet_errmod("faceter/api", api_messages);
// The list holds two kinds of warning: the first five say that refinement stopped at a limit, the
// last five that a face was not meshed, or not within its tolerance. A new one goes at the end
// whichever kind it is, because position is the code.
message_module yf_mesh_errors("faceter/mesh", mesh_messages);
// Depth, count and grading stops are separate messages, so they can be told apart by code.
message_module yf_edge_errors("faceter/edge", edge_messages);
// One entry serves loops, rings and chains alike, so the message does not tell which walk stopped.
message_module yf_pipeline_errors("faceter/pipeline", pipeline_messages);
message_module yf_curvature_errors("faceter/curvature", curvature_messages);
