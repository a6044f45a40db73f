// The public function that hands a face to the intersectors' enclosure from a face.
#include "crossor/enclose_void.hxx"
#include "makrin/manifold.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/checks.hxx"
#include "solcore/topology.hxx"

outcome api_enclose_void(FACE* face, int separate, int voids_only) {
    return api_frame("api_enclose_void", [&] { check_face(face); }, [&] {
        // What the face encloses is a question the caller asks for its side effect only.
        (void)zq_enclose_from_face(face, separate, voids_only);
    });
}
