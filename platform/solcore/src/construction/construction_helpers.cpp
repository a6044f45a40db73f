// Geometric helpers of the interactive construction layer.
#include "solcore/construction_helpers.hxx"

#include <cmath>
#include <vector>

#include "solcore/bounded_curves.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/wcs.hxx"

namespace {

// Points of a curve tested against a candidate plane: enough to tell a planar spline from
// one that leaves the plane between its ends.
constexpr int plane_samples_per_curve = 17;

}  // namespace

bool is_curve_edge(const ENTITY* entity) {
    // The type test must come first, since the cast below is valid only for an EDGE.
    if (!is_EDGE(entity)) return false;
    const CURVE* c = static_cast<const EDGE*>(entity)->geometry();
    return c != nullptr && c->has_equation();
}

bool is_linear_edge(const ENTITY* entity) {
    // is_curve_edge has already established that this is an edge with geometry, which makes the
    // cast and the type test valid.
    return is_curve_edge(entity) && is_STRAIGHT(static_cast<const EDGE*>(entity)->geometry());
}

bool is_elliptical_edge(const ENTITY* entity) {
    return is_curve_edge(entity) && is_ELLIPSE(static_cast<const EDGE*>(entity)->geometry());
}

bool is_planar_face(const ENTITY* entity) {
    return is_FACE(entity) && is_PLANE(static_cast<const FACE*>(entity)->geometry());
}

// Returns -1 when there are no candidates. Ties go to the earliest: distances 3, 1, 1 give index
// 1.
int find_best_pt(int count, const position* candidates, const pick_ray& ray) {
    int best = -1;
    double best_distance = 0.0;
    for (int i = 0; i < count; ++i) {
        const double d = ray.distance_to(candidates[i]);
        if (best < 0 || d < best_distance) {
            best = i;
            best_distance = d;
        }
    }
    return best;
}

// Samples all curves, takes a candidate normal from the first arc that has one or else from the
// samples, then tests every sample against that plane. root and normal are written only on
// success.
bool get_plane_from_curves(int count, bounded_curve* const* curves, position& root, unit_vector& normal) {
    std::vector<position> points;
    vector candidate;
    for (int i = 0; i < count; ++i) {
        if (curves[i] == nullptr) return false;
        for (int k = 0; k < plane_samples_per_curve; ++k)
            points.push_back(curves[i]->eval_position(static_cast<double>(k) / (plane_samples_per_curve - 1)));
        // A zero normal from an arc leaves the candidate unset, so a later arc can still supply
        // it.
        if (candidate.len_sq() == 0.0 && curves[i]->is_arc()) candidate = curves[i]->get_normal();
    }
    if (points.empty()) return false;
    const position base = points.front();
    if (candidate.len_sq() == 0.0) {
        // The widest triangle of the samples: the farthest point from the first, then the
        // point farthest from the line through both.
        position far = base;
        for (const position& p : points)
            if ((p - base).len() > (far - base).len()) far = p;
        const vector along = far - base;
        // The samples all coincide within resabs, so they fix no direction and no plane.
        if (along.len() <= resabs) return false;
        vector best;
        for (const position& p : points) {
            // The length of this cross product is the length of along times the distance of p from
            // the line: with along 10 long, a point 3 off the line gives 30. That is why the
            // collinear test below scales resabs by the same length.
            const vector w = along * (p - base);
            if (w.len() > best.len()) best = w;
        }
        if (best.len() <= resabs * along.len()) {
            // All on one line: the working plane's normal made perpendicular to it.
            const unit_vector d = normalise(along);
            const unit_vector z = wcs_z_axis();
            const vector n = z - (z % d) * d;
            candidate = n.len() > resnor ? vector(normalise(n)) : vector(perpendicular(d));
        } else {
            candidate = best;
        }
    }
    unit_vector n = normalise(candidate);
    // An arc's normal comes from one curve alone, so this is where curves lying off its plane are
    // rejected.
    for (const position& p : points)
        if (std::fabs((p - base) % n) > resabs) return false;
    // Turning the normal towards the working z axis makes its sign independent of the order of the
    // curves. A plane containing that axis keeps the sign it has.
    if ((n % wcs_z_axis()) < 0.0) n = -n;
    root = base;
    normal = n;
    return true;
}

// Returns false for parallel lines or a zero direction, but still fills in a pair of points. For
// the x axis and a line through (3,5,2) along y, w is (-3,-5,-2), which gives param1 = 3, param2 =
// -5 and the points (3,0,0) and (3,0,2).
bool closest_points(const position& root1, const unit_vector& dir1, const position& root2, const unit_vector& dir2,
                    double& param1, position& point1, double& param2, position& point2) {
    const vector w = root1 - root2;
    const double a = dir1 % dir1, b = dir1 % dir2, c = dir2 % dir2, d = dir1 % w, e = dir2 % w;
    const double denom = a * c - b * b;
    // denom is a * c times the squared sine of the angle between the lines, so the test does not
    // depend on the lengths of the directions. Parallel lines have no unique pair: root1 is kept
    // and dropped onto the second line.
    if (denom <= resnor * resnor * a * c || a == 0.0 || c == 0.0) {
        param1 = 0.0;
        point1 = root1;
        param2 = c > 0.0 ? e / c : 0.0;
        point2 = root2 + param2 * dir2;
        return false;
    }
    param1 = (b * e - c * d) / denom;
    param2 = (a * e - b * d) / denom;
    point1 = root1 + param1 * dir1;
    point2 = root2 + param2 * dir2;
    return true;
}

position proj_pt_to_plane(const position& p, const position& root, const unit_vector& normal) {
    // The normal enters the step twice, so one of length 2 would move the point four times too far
    // without this.
    const unit_vector n = normalise(normal);
    return p - ((p - root) % n) * n;
}
