// Helpers shared by the kernel's geometry equations (not exported).
#pragma once

#include <cmath>

#include "solcore/values.hxx"

namespace geometry_detail {

// Constructors take directions from callers, from transforms and from restored files; the
// last two are unit and perpendicular only to rounding. Such values are kept exactly as they
// are given, so that a kind built from its own stored values (a restore) changes no bit and a
// restored model saves again to the same bytes.
constexpr double rounding_slack = 8.0 * 2.220446049250313e-16;

// The part of v perpendicular to the unit axis; v itself when it is perpendicular to rounding.
inline vector without_component(const vector& v, const unit_vector& axis) {
    double along = v % axis;
    if (std::fabs(along) <= rounding_slack * v.len()) return v;
    return v - along * axis;
}

// v as a unit vector; v itself when its length is one to rounding.
inline unit_vector unit_direction(const vector& v) {
    if (std::fabs(v.len_sq() - 1.0) <= rounding_slack) return unit_vector::unit_vector_raw(v.x(), v.y(), v.z());
    return unit_vector(v);
}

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
