// Sameness of surfaces and curves: every analytic kind against itself equal, reversed, shifted,
// scaled and turned, within and beyond the kernel's tolerances; splines against splines and
// planes; kinds that never match.
#include "setrix.hxx"

#include "curvix/bs3_surface.hxx"
#include "solcore/cone.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/plane.hxx"
#include "solcore/sphere.hxx"
#include "solcore/spline.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/torus.hxx"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Geometry entities made by a test, lost and freed at its end.
class geometry_pool {
public:
    // Every entity is marked lost before the single flush, so a SURFACE or CURVE handed out by the
    // pool is dead once the pool leaves its scope.
    ~geometry_pool() {
        for (ENTITY* e : made_) e->lose();
        flush_lost_entities();
    }
    // The method hides the class of the same name inside this class, so the parameter type needs
    // the leading :: to mean the global surface; curve below needs it for the same reason.
    SURFACE* surface(const ::surface& equation) { return keep(make_surface(equation)); }
    CURVE* curve(const ::curve& equation) { return keep(make_curve(equation)); }

private:
    // Stores the entity as an ENTITY* but returns it with its own type, so callers need no cast.
    // An entity must be kept once only, since each entry is lost separately in the destructor.
    template <class T>
    T* keep(T* e) {
        made_.push_back(e);
        return e;
    }
    std::vector<ENTITY*> made_;
};

const position origin(0, 0, 0);
const unit_vector z_axis(0, 0, 1);
const unit_vector x_axis(1, 0, 0);

// A cone about z with base radius `radius` at height `height` and half-angle (0.6, 0.8).
cone opening_cone(double height, double radius) {
    // The last two arguments act as sine and cosine of the half-angle (0.36 + 0.64 = 1), so the
    // radius grows by 0.6 / 0.8 = 0.75 for each unit of height.
    return cone(position(0, 0, height), z_axis, vector(radius, 0, 0), 1, 0.6, 0.8);
}

// A cylinder is the cone with sine 0 and cosine 1, whose radius stays constant along the axis. The
// major direction has to be a unit vector for the radius to come out right, and perpendicular to
// the axis; the default suits z_axis and -z_axis but not x_axis.
cone cylinder(const unit_vector& axis, double radius, double ratio = 1,
              const vector& major_direction = vector(1, 0, 0)) {
    return cone(origin, axis, radius * major_direction, ratio, 0, 1);
}

// Each call builds a separate bs3 surface, so the row of equal splines compares two surfaces made
// independently from the same arguments.
spline wavy_spline(int bump) { return spline(bs3_surface_wiggle(4, 6, 2, bump, 0, 0, 0)); }

// One row of the table. The surfaces are held as factories because the rows mix planes, cones,
// spheres, tori and splines, which only share the base class.
struct surface_case {
    const char* name;
    std::function<surface*()> first, second;
    // Nonzero takes that surface with its opposite sense, without changing its equation.
    int first_reversed, second_reversed;
    int expected;
};

// The equation is captured by value, so a row stays valid after the temporary it was made from is
// gone. Each call returns a new copy which the caller must delete.
template <class T>
std::function<surface*()> make(T equation) {
    return [equation] { return equation.make_copy(); };
}

std::vector<surface_case> surface_cases() {
    // Offsets are multiples of the kernel's own tolerance: 0.5 * tol must still match and 2 * tol
    // must not, whatever value get_resabs returns.
    const double tol = get_resabs();
    // Growth of the opening cone's radius per unit of height, 0.75. Its base at height 2 therefore
    // needs radius 1 + 2 * 0.75 = 2.5 to lie on the same cone; 2.501 does not.
    const double slope = 0.6 / 0.8;
    // Flipping the axis of a cylinder or torus gives the same surface, but flipping a cone's axis
    // also needs the sine negated: narrowing along -z is widening along z. The pair 1.2, 1.6 has
    // the same quotient 0.75 as 0.6, 0.8 and must match. An elliptic section maps to itself under
    // a half turn but not under a quarter turn. Where the equations agree, differing reversal
    // flags make the result 0.
    return {
        {"coplanar planes", make(plane(origin, z_axis)), make(plane(position(5, 3, 0), z_axis)), 0, 0, 1},
        {"opposite plane normals", make(plane(origin, z_axis)), make(plane(origin, -z_axis)), 0, 0, 0},
        {"opposite normals one reversed", make(plane(origin, z_axis)), make(plane(origin, -z_axis)), 1, 0, 1},
        {"both planes reversed", make(plane(origin, z_axis)), make(plane(origin, z_axis)), 1, 1, 1},
        {"plane shifted within resabs", make(plane(origin, z_axis)),
         make(plane(position(0, 0, 0.5 * tol), z_axis)), 0, 0, 1},
        {"plane shifted beyond resabs", make(plane(origin, z_axis)),
         make(plane(position(0, 0, 2 * tol), z_axis)), 0, 0, 0},
        {"plane tilted", make(plane(origin, z_axis)), make(plane(origin, unit_vector(0, 1e-6, 1))), 0, 0, 0},
        {"cylinder bases at two heights", make(cylinder(z_axis, 2)),
         make(cone(position(0, 0, 3), z_axis, vector(2, 0, 0), 1, 0, 1)), 0, 0, 1},
        {"cylinder with reversed axis", make(cylinder(z_axis, 2)), make(cylinder(-z_axis, 2)), 0, 0, 1},
        {"cylinder reversed", make(cylinder(z_axis, 2)), make(cylinder(z_axis, 2)), 0, 1, 0},
        {"cylinder scaled", make(cylinder(z_axis, 2)), make(cylinder(z_axis, 2 + 2 * tol)), 0, 0, 0},
        {"cylinder moved sideways", make(cylinder(z_axis, 2)),
         make(cone(position(1e-3, 0, 0), z_axis, vector(2, 0, 0), 1, 0, 1)), 0, 0, 0},
        {"cone bases matching the slope", make(opening_cone(0, 1)), make(opening_cone(2, 1 + 2 * slope)), 0, 0, 1},
        {"cone bases off the slope", make(opening_cone(0, 1)), make(opening_cone(2, 1 + 2 * slope + 1e-3)), 0, 0, 0},
        {"cone of another angle", make(opening_cone(0, 1)),
         make(cone(origin, z_axis, vector(1, 0, 0), 1, 0.8, 0.6)), 0, 0, 0},
        {"cone opening the other way", make(opening_cone(0, 1)),
         make(cone(origin, z_axis, vector(1, 0, 0), 1, -0.6, 0.8)), 0, 0, 0},
        {"cone about the reversed axis", make(opening_cone(0, 1)),
         make(cone(origin, -z_axis, vector(1, 0, 0), 1, -0.6, 0.8)), 0, 0, 1},
        {"cone angle given unnormalised", make(opening_cone(0, 1)),
         make(cone(origin, z_axis, vector(1, 0, 0), 1, 1.2, 1.6)), 0, 0, 1},
        {"elliptic cylinders turned", make(cylinder(z_axis, 2, 0.5)),
         make(cylinder(z_axis, 2, 0.5, vector(0, 1, 0))), 0, 0, 0},
        {"elliptic cylinders opposite majors", make(cylinder(z_axis, 2, 0.5)),
         make(cylinder(z_axis, 2, 0.5, vector(-1, 0, 0))), 0, 0, 1},
        {"equal spheres", make(sphere(origin, 3)), make(sphere(origin, 3)), 0, 0, 1},
        {"sphere reversed", make(sphere(origin, 3)), make(sphere(origin, 3)), 1, 0, 0},
        {"both spheres reversed", make(sphere(origin, 3)), make(sphere(origin, 3)), 1, 1, 1},
        {"sphere moved within resabs", make(sphere(origin, 3)), make(sphere(position(0.5 * tol, 0, 0), 3)), 0, 0, 1},
        {"sphere scaled beyond resabs", make(sphere(origin, 3)), make(sphere(origin, 3 + 2 * tol)), 0, 0, 0},
        {"equal tori", make(torus(origin, z_axis, 5, 1)), make(torus(origin, z_axis, 5, 1)), 0, 0, 1},
        {"torus with reversed axis", make(torus(origin, z_axis, 5, 1)), make(torus(origin, -z_axis, 5, 1)), 0, 0, 1},
        {"torus reversed", make(torus(origin, z_axis, 5, 1)), make(torus(origin, z_axis, 5, 1)), 0, 1, 0},
        {"torus of another tube", make(torus(origin, z_axis, 5, 1)), make(torus(origin, z_axis, 5, 1.5)), 0, 0, 0},
        {"torus turned", make(torus(origin, z_axis, 5, 1)), make(torus(origin, x_axis, 5, 1)), 0, 0, 0},
        {"equal splines", make(wavy_spline(1)), make(wavy_spline(1)), 0, 0, 1},
        {"different splines", make(wavy_spline(1)), make(wavy_spline(-1)), 0, 0, 0},
        {"spline against plane", make(wavy_spline(1)), make(plane(origin, z_axis)), 0, 0, 0},
        {"plane against sphere", make(plane(origin, z_axis)), make(sphere(origin, 1)), 0, 0, 0},
    };
}

TEST(SameSurfaces, TableOfPairs) {
    for (const surface_case& c : surface_cases()) {
        // All rows run through the same expectations, so the trace is what names the failing pair.
        SCOPED_TRACE(c.name);
        // Declared inside the loop, so each row's entities are freed before the next row starts.
        geometry_pool pool;
        // The factories return owning raw pointers; the unique_ptrs delete these copies at the end
        // of the row.
        std::unique_ptr<surface> a(c.first()), b(c.second());
        SURFACE* first = pool.surface(*a);
        SURFACE* second = pool.surface(*b);
        EXPECT_EQ(same_surfaces(first, c.first_reversed, second, c.second_reversed), c.expected);
        // Sameness is symmetric.
        EXPECT_EQ(same_surfaces(second, c.second_reversed, first, c.first_reversed), c.expected);
    }
}

// Passing one entity twice must not short-circuit to 1: the flags still decide, and the surface
// differs from itself when only one side is reversed.
TEST(SameSurfaces, OneSurfaceAgreesOnlyWithItsOwnSense) {
    geometry_pool pool;
    SURFACE* s = pool.surface(sphere(origin, 2));
    EXPECT_EQ(same_surfaces(s, 0, s, 0), 1);
    EXPECT_EQ(same_surfaces(s, 1, s, 1), 1);
    EXPECT_EQ(same_surfaces(s, 0, s, 1), 0);
    EXPECT_EQ(same_surfaces(s, 1, s, 0), 0);
}

// The first plane is compared reversed, which makes z and -z agree. If the comparison negated the
// stored equation in place, the first dot product below would come out as -1.
TEST(SameSurfaces, ComparingLeavesTheSurfacesAlone) {
    geometry_pool pool;
    SURFACE* a = pool.surface(plane(origin, z_axis));
    SURFACE* b = pool.surface(plane(origin, -z_axis));
    EXPECT_EQ(same_surfaces(a, 1, b, 0), 1);
    // The cast holds because the entity was made from a plane. Exact equality is fine here, as the
    // normals have only components 0, 1 and -1.
    EXPECT_EQ(static_cast<const plane&>(a->equation()).normal() % z_axis, 1.0);
    EXPECT_EQ(static_cast<const plane&>(b->equation()).normal() % z_axis, -1.0);
}

// Curves carry no reversal flags, since same_curves ignores direction: a line and its reverse
// count as the same curve.
struct curve_case {
    const char* name;
    std::function<curve*()> first, second;
    int expected;
};

// Needs a name other than make, because two templates that differ only in their return type would
// make every call ambiguous.
template <class T>
std::function<curve*()> make_c(T equation) {
    return [equation] { return equation.make_copy(); };
}

// With ratio 1 the major axis only sets where the circle starts, so (0, 2, 0) matches (2, 0, 0).
// With ratio 0.5 the same quarter turn gives another ellipse, while the half turn to (-2, 0, 0)
// gives the same one. Lines may differ in root point and direction as long as they cover the same
// points within the tolerance.
std::vector<curve_case> curve_cases() {
    const double tol = get_resabs();
    const ellipse circle(origin, z_axis, vector(2, 0, 0), 1);
    const ellipse oval(origin, z_axis, vector(2, 0, 0), 0.5);
    return {
        {"one line two roots", make_c(straight(origin, x_axis)), make_c(straight(position(7, 0, 0), x_axis)), 1},
        {"line reversed", make_c(straight(origin, x_axis)), make_c(straight(position(3, 0, 0), -x_axis)), 1},
        {"parallel line within resabs", make_c(straight(origin, x_axis)),
         make_c(straight(position(0, 0.5 * tol, 0), x_axis)), 1},
        {"parallel line beyond resabs", make_c(straight(origin, x_axis)),
         make_c(straight(position(0, 2 * tol, 0), x_axis)), 0},
        {"crossing lines", make_c(straight(origin, x_axis)), make_c(straight(origin, unit_vector(1, 1e-6, 0))), 0},
        {"circle with another start", make_c(circle), make_c(ellipse(origin, z_axis, vector(0, 2, 0), 1)), 1},
        {"circle with reversed normal", make_c(circle), make_c(ellipse(origin, -z_axis, vector(2, 0, 0), 1)), 1},
        {"circle scaled", make_c(circle), make_c(ellipse(origin, z_axis, vector(2 + 2 * tol, 0, 0), 1)), 0},
        {"circle moved", make_c(circle), make_c(ellipse(position(0, 0, 2 * tol), z_axis, vector(2, 0, 0), 1)), 0},
        {"circle tilted", make_c(circle), make_c(ellipse(origin, x_axis, vector(0, 2, 0), 1)), 0},
        {"ellipse with opposite major", make_c(oval), make_c(ellipse(origin, z_axis, vector(-2, 0, 0), 0.5)), 1},
        {"ellipse turned", make_c(oval), make_c(ellipse(origin, z_axis, vector(0, 2, 0), 0.5)), 0},
        {"ellipse of another ratio", make_c(oval), make_c(ellipse(origin, z_axis, vector(2, 0, 0), 0.6)), 0},
        {"line against circle", make_c(straight(origin, x_axis)), make_c(circle), 0},
    };
}

TEST(SameCurves, TableOfPairs) {
    for (const curve_case& c : curve_cases()) {
        SCOPED_TRACE(c.name);
        geometry_pool pool;
        std::unique_ptr<curve> a(c.first()), b(c.second());
        CURVE* first = pool.curve(*a);
        CURVE* second = pool.curve(*b);
        EXPECT_EQ(same_curves(first, second), c.expected);
        EXPECT_EQ(same_curves(second, first), c.expected);
        // A curve matches itself in every row, also in those whose expected value is 0.
        EXPECT_EQ(same_curves(first, first), 1);
    }
}

}  // namespace
