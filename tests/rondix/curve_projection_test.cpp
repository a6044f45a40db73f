// Closed-form projections of lines and ellipses: each curve result lies on its target where
// the source's feet lie, carries the given range and a cross surface, and the degenerate
// cases give the documented points, lines and surfaces.
#include "blend_test_support.hxx"

#include <cstdio>

#include "curvix/bs3_surface.hxx"
#include "solcore/cone.hxx"
#include "solcore/debug.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/plane.hxx"
#include "solcore/sphere.hxx"
#include "solcore/spline.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/torus.hxx"

namespace {

const unit_vector z_axis(0, 0, 1);
const interval given_range(0.25, 1.5);

double distance(const position& a, const position& b) { return (a - b).len(); }

const cone cylinder2(position(0, 0, 0), z_axis, vector(2, 0, 0), 1.0, 0.0, 1.0);

// The curve result's checks common to every case: the range, a cross surface, and every
// sample of the result lying on the target.
void expect_curve_on(const point_cur_surf& result, const surface& target) {
    ASSERT_TRUE(result.is_curve());
    EXPECT_EQ(result.pc().range(), given_range);
    EXPECT_NE(result.pc().aux_surf(), nullptr);
    for (double t : {0.0, 0.7, 2.0}) {
        const position p = result.pc().cur()->eval_position(t);
        EXPECT_TRUE(target.test_point_tol(p, 1e-9)) << t;
    }
}

TEST(ProjectStraight, OntoPlanes) {
    const plane ground(position(0, 0, 1), z_axis);
    point_cur_surf normal_line = project_straight_to_surface(straight(position(3, 4, 7), z_axis), ground, given_range);
    ASSERT_TRUE(normal_line.is_point());
    EXPECT_NEAR(distance(normal_line.pc().pos(), position(3, 4, 1)), 0.0, 1e-12);

    const straight oblique(position(1, 0, 5), unit_vector(3, 0, 4), 2.0);
    point_cur_surf projected = project_straight_to_surface(oblique, ground, given_range);
    expect_curve_on(projected, ground);
    // The projection keeps the parameterisation: the point at t is the foot of the source's.
    for (double t : {-1.0, 0.5, 3.0}) {
        position source = oblique.eval_position(t);
        position foot(source.x(), source.y(), 1.0);
        EXPECT_NEAR(distance(projected.pc().cur()->eval_position(t), foot), 0.0, 1e-12);
    }
}

TEST(ProjectStraight, OntoCones) {
    point_cur_surf axis = project_straight_to_surface(straight(position(0, 0, 3), z_axis), cylinder2, given_range);
    ASSERT_TRUE(axis.is_surface());
    EXPECT_TRUE(*axis.surf() == cylinder2);

    // In an axial plane, oblique: the generator through the foot, running with the line.
    point_cur_surf generator =
        project_straight_to_surface(straight(position(1, 0, 0), unit_vector(1, 0, 1)), cylinder2, given_range);
    expect_curve_on(generator, cylinder2);
    EXPECT_NEAR(distance(generator.pc().cur()->eval_position(0.0), position(2, 0, 0)), 0.0, 1e-12);
    EXPECT_GT(generator.pc().cur()->eval_direction(0.0) % z_axis, 1.0 - 1e-12);

    // In an axial plane and normal to the generators: one point.
    point_cur_surf across =
        project_straight_to_surface(straight(position(1, 0, 0), unit_vector(1, 0, 0)), cylinder2, given_range);
    ASSERT_TRUE(across.is_point());
    EXPECT_NEAR(distance(across.pc().pos(), position(2, 0, 0)), 0.0, 1e-12);

    // A true cone of half-angle 30 degrees: the generator through the foot, hollow or not.
    for (double sign : {1.0, -1.0}) {
        const cone sloped(position(0, 0, 0), z_axis, vector(2, 0, 0), 1.0, sign * 0.5, sign * std::sqrt(0.75));
        point_cur_surf line =
            project_straight_to_surface(straight(position(3, 0, 0), unit_vector(0, 0, 1)), sloped, given_range);
        expect_curve_on(line, sloped);
    }
    // Skew to the axis: no closed form.
    EXPECT_EQ(project_straight_to_surface(straight(position(5, 0, 0), unit_vector(0, 1, 1)), cylinder2, given_range)
                  .type(),
              pcs_unset);
}

TEST(ProjectStraight, OntoSpheres) {
    const sphere ball(position(1, 1, 1), 3.0);
    point_cur_surf arc = project_straight_to_surface(straight(position(1, 3, 1), unit_vector(1, 0, 0)), ball, given_range);
    expect_curve_on(arc, ball);
    ASSERT_TRUE(arc.pc().is_circle());
    // The arc lies in the plane of the line and the centre: z stays 1.
    EXPECT_NEAR(arc.pc().cur()->eval_position(1.0).z(), 1.0, 1e-12);
    point_cur_surf through =
        project_straight_to_surface(straight(position(0, 1, 1), unit_vector(1, 0, 0)), ball, given_range);
    ASSERT_TRUE(through.is_point());
    EXPECT_NEAR(distance(through.pc().pos(), position(4, 1, 1)), 0.0, 1e-12);
}

TEST(ProjectEllipse, OntoPlanes) {
    const plane ground(position(0, 0, 0), z_axis);
    const ellipse level(position(1, 2, 5), z_axis, vector(2, 0, 0), 1.0);
    point_cur_surf same = project_ellipse_to_surface(level, ground, given_range);
    expect_curve_on(same, ground);
    const auto& circle = static_cast<const ellipse&>(*same.pc().cur());
    EXPECT_NEAR(distance(circle.centre(), position(1, 2, 0)), 0.0, 1e-12);
    EXPECT_NEAR(circle.major_axis().len(), 2.0, 1e-12);
    EXPECT_DOUBLE_EQ(circle.radius_ratio(), 1.0);

    // A tilted circle: an ellipse through the feet of its points, ratio at most 1.
    const ellipse tilted(position(0, 0, 3), unit_vector(1, 0, 1), vector(0, 2, 0), 1.0);
    point_cur_surf flat = project_ellipse_to_surface(tilted, ground, given_range);
    expect_curve_on(flat, ground);
    const auto& squashed = static_cast<const ellipse&>(*flat.pc().cur());
    EXPECT_LE(squashed.radius_ratio(), 1.0);
    EXPECT_NEAR(squashed.radius_ratio(), std::sqrt(0.5), 1e-9);
    for (double t : {0.3, 1.9, 4.0}) {
        position p = tilted.eval_position(t);
        EXPECT_TRUE(squashed.test_point_tol(position(p.x(), p.y(), 0.0), 1e-9)) << t;
    }

    // Edge-on: the line through the foot of the centre.
    const ellipse upright(position(1, 1, 4), unit_vector(1, 0, 0), vector(0, 0, 1), 1.0);
    point_cur_surf line = project_ellipse_to_surface(upright, ground, given_range);
    expect_curve_on(line, ground);
    ASSERT_TRUE(line.pc().is_straight());
    EXPECT_TRUE(line.pc().cur()->test_point_tol(position(1, 1, 0), 1e-12));
}

TEST(ProjectEllipse, OntoConesSpheresAndTori) {
    // Coaxial with a cylinder: the circle of the cylinder's radius in the circle's plane.
    const ellipse ring(position(0, 0, 3), z_axis, vector(1, 0, 0), 1.0);
    point_cur_surf on_cylinder = project_ellipse_to_surface(ring, cylinder2, given_range);
    expect_curve_on(on_cylinder, cylinder2);
    EXPECT_NEAR(static_cast<const ellipse&>(*on_cylinder.pc().cur()).major_axis().len(), 2.0, 1e-12);

    // Coaxial with a true cone: the three-feet circle lies on the cone.
    const cone sloped(position(0, 0, 0), z_axis, vector(2, 0, 0), 1.0, 0.5, std::sqrt(0.75));
    expect_curve_on(project_ellipse_to_surface(ring, sloped, given_range), sloped);

    // Through a sphere's centre: the great circle.
    const sphere ball(position(0, 0, 3), 4.0);
    point_cur_surf great = project_ellipse_to_surface(ring, ball, given_range);
    expect_curve_on(great, ball);
    EXPECT_NEAR(static_cast<const ellipse&>(*great.pc().cur()).major_axis().len(), 4.0, 1e-12);
    // On the sphere's axis off the centre: the circle of the cone from the centre.
    const ellipse above(position(0, 0, 5), z_axis, vector(1, 0, 0), 1.0);
    expect_curve_on(project_ellipse_to_surface(above, ball, given_range), ball);

    // Coaxial with a torus.
    const torus ring_torus(position(0, 0, 0), z_axis, 4.0, 1.0);
    const ellipse wide(position(0, 0, 0.5), z_axis, vector(5, 0, 0), 1.0);
    expect_curve_on(project_ellipse_to_surface(wide, ring_torus, given_range), ring_torus);
    // Skew to a sphere's axis and off its centre: no closed form.
    const ellipse skew(position(2, 1, 5), unit_vector(1, 0, 1), vector(0, 1, 0), 1.0);
    EXPECT_EQ(project_ellipse_to_surface(skew, ball, given_range).type(), pcs_unset);
}

TEST(ProjectEllipse, PlaneProjectionOfAnEllipseIsAnEllipse) {
    const plane slanted(position(0, 0, 0), unit_vector(0, 1, 2));
    const ellipse source(position(1, 2, 3), unit_vector(1, 1, 0), vector(0, 0, 3), 0.4);
    const ellipse result = project_ellipse_to_plane(source, slanted);
    EXPECT_LE(result.radius_ratio(), 1.0);
    EXPECT_GT(result.normal() % slanted.normal(), 1.0 - 1e-12);
    for (double t : {0.1, 1.2, 2.5, 4.4}) {
        const position p = source.eval_position(t);
        position foot;
        slanted.point_perp(p, foot);
        EXPECT_TRUE(result.test_point_tol(foot, 1e-9)) << t;
    }
}

}  // namespace

namespace {

std::string projection_trace(int level, const surface& target) {
    const ellipse ring(position(0, 0, 3), z_axis, vector(1, 0, 0), 1.0);
    return traced_at("blending", level, [&] {
        EXPECT_EQ(project_ellipse_to_surface(ring, target, given_range).type(), pcs_unset);
    });
}

TEST(ProjectEllipse, OtherSurfaceKindsAreUnsetAndTracedFromLevel30) {
    const spline wiggle(bs3_surface_wiggle(4, 4, 1, 1, 1, 1, 1));
    EXPECT_EQ(projection_trace(20, wiggle), "");
    EXPECT_NE(projection_trace(30, wiggle).find("falling thru default"), std::string::npos);
    // No closed-form offset of a spline either.
    EXPECT_EQ(offset_surface(wiggle, 1.0, NULL_REF).type(), pcs_unset);
}

}  // namespace
