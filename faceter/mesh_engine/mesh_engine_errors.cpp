// The warning module of the mesh engine.
#include "meshor/mesh_engine_errors.hxx"

namespace {
// Pairs each warning identifier of the mesh engine with its message text and hands the table to
// one message module. The closing pair of nulls is the end mark, so new entries go above it.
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
    {nullptr, nullptr}};
}  // namespace

// Objects at namespace scope in one file are initialised in order of definition, so the table has
// to stay above this module.
message_module yf_mesh_errors("faceter/mesh", mesh_messages);
