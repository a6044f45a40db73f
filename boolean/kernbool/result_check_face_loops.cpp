// The result check's test of each face's loops against each other (crossor's face_loops_fault):
// loops that meet, a loop inside one of the face's holes, a loop off the face's side of its
// outer loop. The containment of points in finished plane faces (crossor's
// valid_plane_faces_scope) leaves out the loops whose boxes miss the point, which is right only
// while no two loops of the face cross in its plane; a face that kept a blend's rim as a second
// hole inside another hole bounds no region the volume checks can see.
#include "boolean_result_check.hxx"
#include "result_check_kept_faces.hxx"
#include "result_check_pointer_set.hxx"

#include <functional>
#include <string>
#include <vector>

#include "crossor/face_loops.hxx"
#include "setrix/boolean_errors.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/surface.hxx"
#include "solcore/topology.hxx"

namespace {

// What the Boolean says of the face's fault, empty when it has none: on a plane, loops that
// meet are said to meet in its plane.
std::string face_loops_failure(FACE* face, const std::function<bool(LOOP*)>& settled) {
    const face_loops_fault_kind fault = face_loops_fault(face, settled).fault;
    if (fault == face_loops_meet && face->geometry() != nullptr && face->geometry()->equation().type() == plane_type)
        return "a plane face whose loops meet in its plane";
    return face_loops_fault_text(fault);
}

}  // namespace

void check_face_loops(BODY* result, const boolean_input_copies* copies) {
    if (result == nullptr) return;
    const result_check::kept_faces* kept = copies != nullptr ? copies->faces() : nullptr;
    const transf* t = result->transform() != nullptr ? &result->transform()->transform() : nullptr;
    const std::vector<FACE*> faces = result_check::faces_of(result);
    std::vector<const result_check::input_face*> unchanged;
    unchanged.reserve(faces.size());
    for (FACE* face : faces)
        unchanged.push_back(kept != nullptr && kept->known() ? kept->unchanged_input_face(face, t) : nullptr);
    check_face_loops(result, copies, faces, unchanged);
}

void check_face_loops(BODY* result, const boolean_input_copies* copies, const std::vector<FACE*>& faces,
                      const std::vector<const result_check::input_face*>& unchanged,
                      const result_check::pointer_set* as_they_were) {
    if (result == nullptr) return;
    const result_check::kept_faces* kept = copies != nullptr ? copies->faces() : nullptr;
    const transf* t = result->transform() != nullptr ? &result->transform()->transform() : nullptr;
    // A loop every coedge of which is an input's as it was, apart from the other input, is a
    // loop of a sound face as it was: two such loops are not tested against each other.
    // A loop a face kept in place holds as it was is settled by that finding alone (each of its
    // coedges was found unchanged, bit for bit), without a look at its coedges.
    std::function<bool(LOOP*)> settled;
    if (kept != nullptr && kept->known())
        settled = [&](LOOP* loop) {
            if (as_they_were != nullptr && as_they_were->contains(loop)) return true;
            const std::vector<COEDGE*> coedges = result_check::loop_coedges(loop);
            for (COEDGE* c : coedges)
                if (!kept->coedge_kept_apart(c, t, 0.0)) return false;
            return !coedges.empty();
        };
    for (std::size_t i = 0; i < faces.size(); ++i) {
        // An input's face the result holds as it was (same face, same shape) is the input's.
        if (i < unchanged.size() && unchanged[i] != nullptr) continue;
        if (const std::string why = face_loops_failure(faces[i], settled); !why.empty())
            sys_error(boolean_error_code(INTERNAL_INCONS), "result of the Boolean: " + why);
    }
}
