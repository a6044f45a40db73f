// Helpers shared by the kernel's geometry equations (not exported).
#pragma once

#include <cmath>

#include "solcore/values.hxx"

namespace geometry_detail {

constexpr double pi = 3.14159265358979323846;
constexpr double two_pi = 2.0 * pi;
constexpr double half_pi = 0.5 * pi;

// The orthogonal part and the positive scale of a transform that an analytic kind accepts:
// shears raise CANNOT_SHEAR, a zero scaling SINGULAR_TRANSFORM. A negative scaling is folded
// into the orthogonal part as a point reflection.
struct rigid_transform {
    matrix rotation;  // orthogonal, determinant +-1
    double scale = 1.0;
    bool reflect = false;
};
rigid_transform rigid_part(const transf& t, const char* kind);

// Records the geometry warning NO_CONVERGENCE: an iteration reached its bound and its best
// result is used.
void report_no_convergence();

// Applies the rigid part to a direction (keeps unit length).
inline unit_vector turn(const rigid_transform& r, const vector& v) {
    return unit_vector(r.rotation * v);
}

// Components of v in an orthonormal frame.
inline double along(const vector& v, const vector& axis) { return v % axis; }

// Brings an angle into [-pi, pi).
inline double principal_angle(double a) {
    double r = std::remainder(a, two_pi);  // in [-pi, pi]
    if (r >= pi) r -= two_pi;
    return r;
}

// Directions equal within resnor-sized tolerance on their difference.
inline bool same_direction(const vector& a, const vector& b, double tol) {
    return (a - b).len() <= tol;
}

}  // namespace geometry_detail

#include <vector>

class surface;
class box;
class par_box;

namespace geometry_detail {

// The box of a bounded patch of s: the union of the boxes of its four boundary parameter
// lines and of the interior points (where a coordinate can have an extreme) that lie in the
// patch. Periodic candidates are moved by whole periods into the patch first.
box patch_box(const surface& s, const par_box& region, const std::vector<par_pos>& interior);

}  // namespace geometry_detail
