/*
 * Checks the numbers that size facets on a surface: radii, speeds and scales in u and v, the steps
 * they give, the singular ends of a u range, and the normal and area of a polygon. Analytic
 * surfaces go through yf_get_max_curvature, which fills a SURFACE_PROP and two steps that are
 * compared with values worked out by hand. For splines the sweep is first called directly with
 * hand-placed samples or none, then reached through yf_get_max_curvature on a spline entity. The
 * holder structs free what a test makes, also when an ASSERT returns early.
 */
#include "meshor_test_support.hxx"

#include "meshor.hxx"
#include "solcore/cone.hxx"
#include "solcore/errors.hxx"
#include "solcore/spline.hxx"
#include "solcore/spline_convert.hxx"

#include <cmath>
#include "mesh_engine/par_values.hxx"
#include "mesh_engine/surface_prop.hxx"
#include "pipeline/face_boundary.hxx"
#include "pipeline/surface_curvature.hxx"

namespace {

// The order of this list is the order of the expected lists below, so the two must change
// together. For the torus of radii 10 and 2 the entries around the axis are 10 + 2 = 12 and those
// around the tube are 2.
std::vector<double> ten_numbers(const SURFACE_PROP& p) {
    return {p.v_radius, p.u_radius, p.u_speed, p.v_speed, p.u_scale, p.v_scale,
            p.v_sag_radius, p.u_sag_radius, p.u_max_speed, p.v_max_speed};
}

// Owns one surface entity until the end of its scope. An entity is given up with lose() and not
// with delete, and the flush then clears the lost ones, so no pointer to an entity lost earlier
// may be used after a holder has gone.
struct surface_holder {
    SURFACE* s;
    explicit surface_holder(SURFACE* made) : s(made) {}
    ~surface_holder() {
        s->lose();
        flush_lost_entities();
    }
};

TEST(SurfaceCurvature, SphereTorusAndPlaneRecords) {
    struct record_case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing. The casts inside
        // them give each the return type SURFACE*, without which the conversion to this pointer
        // would not compile.
        SURFACE* (*make)();
        double u_step, v_step;
        std::vector<double> expected;
    };
    // The sphere is built with radius -2.5 and still expects 2.5 throughout, so the sign that
    // turns it inside out must not reach the record. The plane has radius 0 for no bend, speed and
    // scale 1, and steps of 0.
    const record_case cases[] = {
        {"sphere", [] { return static_cast<SURFACE*>(new SPHERE(position(1, 2, 3), -2.5)); }, 0.78539816339745,
         1.5707963267949, std::vector<double>(10, 2.5)},
        {"torus",
         [] { return static_cast<SURFACE*>(new TORUS(position(0, 0, 0), unit_vector(0, 0, 1), 10, 2)); },
         1.5707963267949, 1.5707963267949, {12, 2, 2, 12, 2, 12, 12, 2, 2, 12}},
        {"plane", [] { return static_cast<SURFACE*>(new PLANE(position(0, 0, 0), unit_vector(0, 0, 1))); }, 0, 0,
         {0, 0, 1, 1, 1, 1, 0, 0, 1, 1}},
    };
    const PAR_BOX box(PAR_POS(-1, 0), PAR_POS(1, 3));
    for (const record_case& c : cases) {
        surface_holder s(c.make());
        SURFACE_PROP prop;
        prop.v_radius = prop.u_sag_radius = 7;  // overwritten by every kind
        // Starting from -1, which no case expects, shows up a step that the call leaves unwritten.
        double du = -1, dv = -1;
        yf_get_max_curvature(s.s, box, nullptr, prop, du, dv, 0.01, 15);
        EXPECT_DOUBLE_EQ(du, c.u_step) << c.name;
        EXPECT_DOUBLE_EQ(dv, c.v_step) << c.name;
        EXPECT_EQ(ten_numbers(prop), c.expected) << c.name;
    }
}

// A cone of base radius 2 at u = 0 whose radius changes by 1 and whose generator runs 2 per unit
// of u: radius 1 at u = -1, 3 at u = 1, slant 4 over the u span 2; its apex is at u = -2.
CONE* widening_cone() {
    // With sine 0.5 the half angle is 30 degrees. A slant of 2 per unit of u changes the radius by
    // 2 * 0.5 = 1, so the radius is 2 + u and reaches 0 at u = -2.
    return new CONE(position(0, 0, 0), unit_vector(0, 0, 1), vector(2, 0, 0), 1.0, 0.5, std::sqrt(3.0) / 2);
}

TEST(SurfaceCurvature, ConeSpeedsFromItsEndCircles) {
    surface_holder cone(widening_cone());
    SURFACE_PROP prop;
    double du = -1, dv = -1;
    yf_get_max_curvature(cone.s, PAR_BOX(PAR_POS(-1, 0), PAR_POS(1, 6.2831853071796)), nullptr, prop, du, dv, 0.01, 15);
    EXPECT_EQ(du, 0.0);
    EXPECT_DOUBLE_EQ(dv, 1.5707963267949);
    // Both radii are taken as the larger of the two end circles', so the wide end governs.
    EXPECT_NEAR(prop.v_radius, 3, 1e-9);
    EXPECT_NEAR(prop.v_sag_radius, 3, 1e-9);
    // The generators are straight, so the radius along u is 0, and so is the u step above; the v
    // step is a quarter turn.
    EXPECT_EQ(prop.u_radius, 0.0);
    EXPECT_EQ(prop.u_sag_radius, 0.0);
    // The slant of 4 over a u span of 2 gives 2, while the speed around the axis is the radius of
    // the wide end, 3.
    for (double x : {prop.u_speed, prop.u_scale, prop.u_max_speed}) EXPECT_NEAR(x, 2, 1e-9);
    for (double x : {prop.v_speed, prop.v_scale, prop.v_max_speed}) EXPECT_NEAR(x, 3, 1e-9);
}

TEST(SurfaceCurvature, SingularEndsIncludingTheConeApex) {
    surface_holder cone(widening_cone());
    int lo = -1, hi = -1;
    yf_check_singular_u(cone.s, INTERVAL(-2, 1), lo, hi, 1);
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 0);
    // An end within 1e-8 of the apex still counts as singular, so the comparison has a tolerance.
    yf_check_singular_u(cone.s, INTERVAL(-2 + 1e-8, 1), lo, hi, 1);
    EXPECT_EQ(lo, 1);
    // Negated, the range is [-2, 1] on the surface: the apex at -2 is the range's high end, 2.
    yf_check_singular_u(cone.s, INTERVAL(-1, 2), lo, hi, -1);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 1);
    // The radius runs from 1 to 3 here, so neither end is singular. The call before left hi at 1,
    // so this also needs both flags to be written again.
    yf_check_singular_u(cone.s, INTERVAL(-1, 1), lo, hi, 1);
    EXPECT_EQ(lo + hi, 0);

    // A sphere's poles lie at u = -pi/2 and pi/2, so the full range is singular at both ends.
    surface_holder sphere(new SPHERE(position(0, 0, 0), 1));
    yf_check_singular_u(sphere.s, INTERVAL(-1.5707963267948966, 1.5707963267948966), lo, hi, 1);
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 1);
}

TEST(SurfaceCurvature, PseudoPolygonNormalAndArea) {
    position square[] = {position(0, 0, 1), position(2, 0, 1), position(2, 2, 1), position(0, 2, 1)};
    vector normal;
    EXPECT_EQ(yf_pseudo_polygon_normal(square, 4, normal), 1);
    // Only the size of z is checked, as either direction is accepted for the normal.
    EXPECT_NEAR(std::fabs(normal.z()), 1, 1e-12);
    // The area is signed by the normal passed in: the 2 by 2 square runs counterclockwise seen
    // from +z, giving 4, and -4 against the opposite normal.
    EXPECT_DOUBLE_EQ(yf_pseudo_polygon_area(square, 4, vector(0, 0, 1)), 4.0);
    EXPECT_DOUBLE_EQ(yf_pseudo_polygon_area(square, 4, vector(0, 0, -1)), -4.0);

    // Points on one line span no plane. The call returns 0 and still leaves a unit vector, the x
    // axis, in the output.
    position line[] = {position(0, 0, 0), position(1, 1, 1), position(2, 2, 2)};
    EXPECT_EQ(yf_pseudo_polygon_normal(line, 3, normal), 0);
    EXPECT_EQ(normal.x(), 1.0);
    EXPECT_EQ(normal.y(), 0.0);
    EXPECT_EQ(normal.z(), 0.0);
}

}  // namespace

namespace {

// A spline copy of a cylinder of radius 2 whose u runs 2 along the axis per unit; u in [0, 1]
// and v in [0, pi].
struct spline_cylinder {
    // Stays null when the conversion yields no surface, so a test must check it before use. The
    // struct deletes it, so an instance must not be copied.
    spline* eq = nullptr;
    spline_cylinder() {
        cone cylinder(position(0, 0, 0), unit_vector(0, 0, 1), vector(2, 0, 0), 1.0, 0.0, 1.0);
        bs3_surface net = bs3_surface_make_sur(cylinder, par_box(interval(0, 1), interval(0, 3.14159265358979)), 1e-7);
        if (net != nullptr) eq = new spline(net);
    }
    ~spline_cylinder() { delete eq; }
};

TEST(SurfaceCurvature, SplineSweepsMeasureSpeedsAndCurvaturesAtTheSamples) {
    spline_cylinder c;
    ASSERT_NE(c.eq, nullptr);
    YF_SPLINE_SAMPLES samples;
    samples.u_knot_high = 1;
    samples.v_knot_high = 3.14159265358979;
    // The u values 0.5, 0.25, 0.75 step back once. Dropping 0.25 leaves two samples, whose
    // parameters 0.5 and 0.75 are then replaced by the box ends 0 and 1.
    samples.along_u = {PAR_POS(0.5, 1.0), PAR_POS(0.25, 1.0), PAR_POS(0.75, 1.0)};
    samples.along_v = {PAR_POS(0.5, 0.5), PAR_POS(0.5, 2.0)};
    const PAR_BOX box(PAR_POS(0, 0), PAR_POS(1, 3.14159265358979));
    SURFACE_PROP prop;
    prop.u_sag_radius = 0.25;  // the samplers' turning angle stays
    yf_spline_curvature_from_samples(*c.eq, box, samples, prop);
    // The second u sample goes back and is not recorded; the ends become the box's.
    ASSERT_EQ(prop.u_params.size(), 2);
    EXPECT_EQ(*prop.u_params.element(0), 0.0);
    EXPECT_EQ(*prop.u_params.element(1), 1.0);
    ASSERT_EQ(prop.u_curvatures.size(), 2);
    ASSERT_EQ(prop.u_speeds.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(*prop.u_curvatures.element(i), 0.0, 1e-4);
        EXPECT_NEAR(*prop.u_speeds.element(i), 2.0, 1e-4);
        // Around the axis the curvature is 1 / radius = 0.5 and the speed per radian is the
        // radius, 2. Along the axis the surface is straight and runs 2 per unit of u.
        EXPECT_NEAR(*prop.v_curvatures.element(i), 0.5, 1e-3);
        EXPECT_NEAR(*prop.v_speeds.element(i), 2.0, 1e-3);
    }
    EXPECT_EQ(*prop.v_params.element(1), 3.14159265358979);
    EXPECT_NEAR(prop.u_max_speed, 2.0, 1e-4);
    EXPECT_NEAR(prop.v_max_speed, 2.0, 1e-3);
    EXPECT_EQ(prop.u_speed, prop.u_max_speed);
    EXPECT_EQ(prop.u_scale, prop.u_max_speed);
    EXPECT_EQ(prop.u_radius, 0.0);
    EXPECT_EQ(prop.u_sag_radius, 0.25);
}

TEST(SurfaceCurvature, SplineWithoutSamplesGetsBoxEndsAndAPositiveSpeed) {
    spline_cylinder c;
    ASSERT_NE(c.eq, nullptr);
    YF_SPLINE_SAMPLES samples;
    const PAR_BOX box(PAR_POS(0, 0), PAR_POS(0.5, 2));
    SURFACE_PROP prop;
    prop.face_size = 8;
    yf_spline_curvature_from_samples(*c.eq, box, samples, prop);
    ASSERT_EQ(prop.u_params.size(), 2);
    EXPECT_EQ(*prop.u_params.element(0), 0.0);
    EXPECT_EQ(*prop.u_params.element(1), 0.5);
    EXPECT_EQ(*prop.v_params.element(1), 2.0);
    EXPECT_EQ(prop.u_curvatures.size(), 2);
    EXPECT_EQ(*prop.u_curvatures.element(0), 0.0);
    // With nothing measured, the speed is estimated as the face size to the power 0.33 over the
    // box span: about 1.986 / 0.5 = 3.97 in u and 1.986 / 2 = 0.99 in v. It must stay above zero.
    EXPECT_NEAR(prop.u_max_speed, std::pow(8.0, 0.33) / 0.5, 1e-12);
    EXPECT_NEAR(prop.v_max_speed, std::pow(8.0, 0.33) / 2.0, 1e-12);
    EXPECT_EQ(prop.u_scale, prop.u_max_speed);
    ASSERT_EQ(prop.u_speeds.size(), 2);
    EXPECT_EQ(*prop.u_speeds.element(1), prop.u_max_speed);
}

TEST(SurfaceCurvature, EndSamplesMoveOffTheirKnot) {
    std::vector<PAR_POS> s = {PAR_POS(0, 1), PAR_POS(0.5, 1), PAR_POS(2, 1)};
    // An end sample is moved to just inside the opposite end, by a hundredth of the range 0 to 2:
    // the sample at 0 goes to 2 - 0.02 = 1.98, and in the next call the one at 2 goes to 0.02. The
    // interior sample stays. The last call, with 0 as its third argument, leaves v at 1 although
    // that is the end of its range.
    yf_adjust_spline_end_samples(s, 0, 1, 0, 2);
    EXPECT_DOUBLE_EQ(s[0].u, 1.98);
    EXPECT_EQ(s[1].u, 0.5);
    yf_adjust_spline_end_samples(s, 0, 2, 0, 2);
    EXPECT_DOUBLE_EQ(s[2].u, 0.02);
    yf_adjust_spline_end_samples(s, 1, 0, 0, 1);
    EXPECT_EQ(s[0].v, 1.0);
}

// A half cylinder of radius 2 as a spline: the control-net samples find the bend around the
// axis (curvature 1/2) and none along it.
TEST(SurfaceCurvature, SplineDispatchSamplesTheControlNet) {
    spline_cylinder c;
    ASSERT_NE(c.eq, nullptr);
    // Declared after the spline holder, so the entity is lost before the spline it was made from
    // is deleted.
    surface_holder entity(make_surface(*c.eq));
    const par_box range = c.eq->param_range();
    const PAR_BOX box(PAR_POS(range.u_range().start_pt(), range.v_range().start_pt()),
                      PAR_POS(range.u_range().end_pt(), range.v_range().end_pt()));
    SURFACE_PROP prop;
    prop.face_size = prop.body_size = 1.0;
    double du = -1, dv = -1;
    yf_get_max_curvature(entity.s, box, nullptr, prop, du, dv, 0.01, 15);
    EXPECT_EQ(du, 0.0);
    EXPECT_EQ(dv, 0.0);
    EXPECT_GT(prop.u_max_speed, 0.0);
    EXPECT_GT(prop.v_max_speed, 0.0);
    ASSERT_GE(prop.u_params.size(), 2);
    ASSERT_GE(prop.v_params.size(), 2);
    EXPECT_EQ(*prop.u_params.element(0), box.low().u);
    EXPECT_EQ(*prop.v_params.element(prop.v_params.size() - 1), box.high().v);
    // The larger bend of the two directions is tested against 1/2, so the test does not depend on
    // which parameter runs around the axis.
    double bend_u = 0.0, bend_v = 0.0;
    for (int i = 0; i < prop.u_curvatures.size(); ++i) bend_u = std::max(bend_u, *prop.u_curvatures.element(i));
    for (int i = 0; i < prop.v_curvatures.size(); ++i) bend_v = std::max(bend_v, *prop.v_curvatures.element(i));
    // One direction runs along the axis and the other around it.
    EXPECT_NEAR(std::max(bend_u, bend_v), 0.5, 0.05);
    EXPECT_LT(std::min(bend_u, bend_v), 1e-3);
}

}  // namespace
