// The undefined plane: a plane value that stands for "no plane", so that code holding a plane
// by value (a blend's defining plane, say) can say that none is known.
#include "solcore/plane.hxx"

plane plane::undefined_plane() {
    return plane(position(0, 0, 0), unit_vector::unit_vector_raw(0, 0, 0), vector(0, 0, 0));
}

bool plane::undef() const { return normal_.len_sq() == 0.0; }
