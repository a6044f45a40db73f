// Messages of the mesh engine ("faceter/mesh"). The limits are warnings: a meshing stage stopped
// at its bound before its tolerances or its work were done, recorded with sys_warning, and the
// face keeps the mesh it has. YF_MESH_SEAM_CORNERS_UNBUILT and YF_MESH_SEAM_CROSSINGS_INCONSISTENT
// are raised: a face whose seam cut is not built, or whose loops do not cross the seams as the
// boundary of one region does, would be meshed over the wrong region. YF_MESH_LOOP_INCONSISTENT
// is raised when a walk round a face or vertex loop of the mesh graph does not come back to its
// start: the graph is corrupt and no mesh of the face can be trusted. YF_MESH_TOLERANCE_UNMET is
// raised when a face's mesh still strays from its surface by more than the surface tolerance once
// its refinement has ended, and YF_MESH_DIAGONAL_SEARCH_LIMIT when the search for a diagonal that
// splits a mesh loop reaches its work bound: neither face is handed out.
#pragma once

#include "meshor/export.hxx"

#include "solcore/errors.hxx"

extern MESHOR_API message_module yf_mesh_errors;
enum yf_mesh_error_index {
    YF_MESH_SPLIT_LIMIT = 0,
    YF_MESH_BISECTION_LIMIT = 1,
    YF_MESH_LEVEL_LIMIT = 2,
    YF_MESH_SEAM_SPLIT_LIMIT = 3,
    YF_MESH_NODE_LIMIT = 4,
    YF_MESH_SEAM_CORNERS_UNBUILT = 5,
    YF_MESH_SEAM_CROSSINGS_INCONSISTENT = 6,
    YF_MESH_LOOP_INCONSISTENT = 7,
    YF_MESH_TOLERANCE_UNMET = 8,
    YF_MESH_DIAGONAL_SEARCH_LIMIT = 9
};
inline err_mess_type yf_mesh_error(yf_mesh_error_index i) { return yf_mesh_errors.message_code(i); }
