// The result check's test of each face's loops against each other (crossor's face_loops_fault):
// loops that meet, a loop inside one of the face's holes, a loop off the face's side of its
// outer loop. The containment of points in finished plane faces (crossor's
// valid_plane_faces_scope) leaves out the loops whose boxes miss the point, which is right only
// while no two loops of the face cross in its plane; a face that kept a blend's rim as a second
// hole inside another hole bounds no region the volume checks can see.
#include "boolean_result_check.hxx"
#include "result_check_kept_faces.hxx"

#include <string>

#include "crossor/face_loops.hxx"
#include "setrix/boolean_errors.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/surface.hxx"
#include "solcore/topology.hxx"

namespace {

// What the Boolean says of the face's fault, empty when it has none: on a plane, loops that
// meet are said to meet in its plane.
std::string face_loops_failure(FACE* face) {
    const face_loops_fault_kind fault = face_loops_fault(face).fault;
    if (fault == face_loops_meet && face->geometry() != nullptr && face->geometry()->equation().type() == plane_type)
        return "a plane face whose loops meet in its plane";
    return face_loops_fault_text(fault);
}

}  // namespace

void check_face_loops(BODY* result) {
    if (result == nullptr) return;
    for (FACE* face : result_check::faces_of(result))
        if (const std::string why = face_loops_failure(face); !why.empty())
            sys_error(boolean_error_code(INTERNAL_INCONS), "result of the Boolean: " + why);
}
