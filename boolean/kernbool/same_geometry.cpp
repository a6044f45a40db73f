// Field-by-field comparison of analytic surfaces and curves within the kernel's tolerances,
// used to decide whether two faces or two edges can be merged (docs/booleans.md, "Sameness").
#include "setrix/same_geometry.hxx"

#include <cmath>
#include <memory>

#include "solcore/cone.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/plane.hxx"
#include "solcore/sphere.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/torus.hxx"

namespace {

// Sense counts here: opposed unit normals differ by a vector of length 2, so a plane and its
// reverse are not the same.
bool same_planes(const plane& a, const plane& b) {
    const vector normal_gap = a.normal() - b.normal();
    // The operator % is the dot product, so only the root points' offset along the normal counts:
    // with normal z, roots (0,0,0) and (5,3,0) give 0.
    return normal_gap.len() <= resnor &&
           std::fabs((a.root_point() - b.root_point()) % a.normal()) < resabs;
}

// The cone's half-angle pair scaled to unit length: the kernel keeps only its ratio and signs.
void unit_angle(const cone& c, double& sine, double& cosine) {
    // A pair (3, 4) becomes (0.6, 0.8). A pair of zeros becomes (0, 1), a cylinder, instead of
    // dividing by zero.
    const double length = std::hypot(c.sine_angle(), c.cosine_angle());
    sine = length > 0 ? c.sine_angle() / length : 0;
    cosine = length > 0 ? c.cosine_angle() / length : 1;
}

bool same_cones(const cone& a, const cone& b) {
    const unit_vector& na = a.direction();
    const unit_vector& nb = b.direction();
    // The operator * is the cross product, which vanishes for parallel and for opposed axes alike;
    // the sine test below allows for the opposed case.
    if ((na * nb).len() > resnor) return false;
    const vector centre_gap = a.root_point() - b.root_point();
    if ((centre_gap * na).len() > resnor) return false;
    if (std::fabs(a.radius_ratio() - b.radius_ratio()) > resnor) return false;
    // A circular base has no preferred major axis, so its direction is compared only when the base
    // is truly elliptical.
    if (a.radius_ratio() < 1 - resnor) {
        const vector ma = unit_vector(a.major_axis());
        const vector mb = unit_vector(b.major_axis());
        if ((ma * mb).len() > resnor) return false;
    }
    double sine_a, cosine_a, sine_b, cosine_b;
    unit_angle(a, sine_a, cosine_a);
    unit_angle(b, sine_b, cosine_b);
    if (std::fabs(cosine_a - cosine_b) > resnor) return false;
    // Turning the axis over turns widening into narrowing, so with opposed axes equal cones have
    // opposite sines: 0.6 and -0.6 sum to 0.
    const double sine_gap = (na % nb) > 0 ? sine_a - sine_b : sine_a + sine_b;
    if (std::fabs(sine_gap) > resnor) return false;
    // Base ellipses taken at different heights: their radii differ by the axial offset times
    // the slope of the generators. A flat cone (zero cosine) has no slope: it is a plane with
    // a hole, the same as another only when their bases lie in one plane.
    const double axial_offset = centre_gap % na;
    // Returning here also keeps a zero cosine out of the division below.
    if (cosine_a == 0) return std::fabs(axial_offset) <= resabs;
    const double radius_gap = a.major_axis().len() - b.major_axis().len();
    // With sine 0.6, cosine 0.8 and a's centre 4 further along its axis, a's radius must be larger
    // by 4 * 0.6 / 0.8 = 3, as with radii 8 and 5.
    return std::fabs(radius_gap - axial_offset * sine_a / cosine_a) <= resabs;
}

// Radii are compared with their signs, so 5 and -5 are different spheres.
bool same_spheres(const sphere& a, const sphere& b) {
    return (a.centre() - b.centre()).len() <= resabs && std::fabs(a.radius() - b.radius()) < resabs;
}

// The axis may point either way, but both radii are compared with their signs.
bool same_tori(const torus& a, const torus& b) {
    return (a.centre() - b.centre()).len() <= resabs && (a.normal() * b.normal()).len() <= resnor &&
           std::fabs(a.major_radius() - b.major_radius()) <= resabs &&
           std::fabs(a.minor_radius() - b.minor_radius()) < resabs;
}

// Compares unbounded lines: direction may be opposed, and crossing the root offset with the unit
// direction leaves only the distance between the lines.
bool same_straights(const straight& a, const straight& b) {
    return (a.direction() * b.direction()).len() <= resnor &&
           ((a.root_point() - b.root_point()) * a.direction()).len() < resabs;
}

bool same_ellipses(const ellipse& a, const ellipse& b) {
    if ((a.normal() * b.normal()).len() > resnor) return false;
    if ((a.centre() - b.centre()).len() > resabs) return false;
    if (std::fabs(a.radius_ratio() - b.radius_ratio()) > resnor) return false;
    if (std::fabs(a.major_radius() - b.major_radius()) > resabs) return false;
    if (a.radius_ratio() > 1 - resnor) return true;  // circles: any start direction
    // Opposed major axes describe the same ellipse, so only their cross product is tested; lengths
    // were compared above.
    return (unit_vector(a.major_axis()) * unit_vector(b.major_axis())).len() < resnor;
}

}  // namespace

// Returns 1 when both surfaces, each taken with its reversal flag, agree in shape and sense as
// their kind's test defines it, else 0.
int same_surfaces(SURFACE* first, int first_reversed, SURFACE* second, int second_reversed) {
    if (first == nullptr || second == nullptr) return 0;
    // One shared entity needs no geometry test, whatever its kind; only the flags can differ, and
    // any nonzero flag means reversed.
    if (first == second) return (first_reversed != 0) == (second_reversed != 0) ? 1 : 0;
    const int kind = first->identity();
    if (kind != second->identity()) return 0;
    if (kind != PLANE_TYPE && kind != CONE_TYPE && kind != SPHERE_TYPE && kind != TORUS_TYPE &&
        kind != SPLINE_TYPE)
        return 0;
    if (!first->has_equation() || !second->has_equation()) return 0;
    // Negation works on copies, because the equations belong to entities that must stay unchanged.
    std::unique_ptr<surface> a(first->equation().make_copy());
    std::unique_ptr<surface> b(second->equation().make_copy());
    if (first_reversed) a->negate();
    if (second_reversed) b->negate();
    if (kind == PLANE_TYPE)
        return same_planes(static_cast<const plane&>(*a), static_cast<const plane&>(*b));
    if (kind == CONE_TYPE)
        return same_cones(static_cast<const cone&>(*a), static_cast<const cone&>(*b));
    if (kind == SPHERE_TYPE)
        return same_spheres(static_cast<const sphere&>(*a), static_cast<const sphere&>(*b));
    if (kind == TORUS_TYPE)
        return same_tori(static_cast<const torus&>(*a), static_cast<const torus&>(*b));
    // Only splines get here, and they are left to the surface class's own comparison.
    return *a != *b ? 0 : 1;
}

// Takes no reversal flags, since both tests below ignore direction. Distinct entities of other
// curve kinds are never the same, even if their shapes agree.
int same_curves(CURVE* first, CURVE* second) {
    if (first == nullptr || second == nullptr) return 0;
    if (first == second) return 1;
    const int kind = first->identity();
    if (kind != second->identity()) return 0;
    if (kind != STRAIGHT_TYPE && kind != ELLIPSE_TYPE) return 0;
    if (!first->has_equation() || !second->has_equation()) return 0;
    if (kind == STRAIGHT_TYPE)
        return same_straights(static_cast<const straight&>(first->equation()),
                              static_cast<const straight&>(second->equation()));
    return same_ellipses(static_cast<const ellipse&>(first->equation()),
                         static_cast<const ellipse&>(second->equation()));
}
