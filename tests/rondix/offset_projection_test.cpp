// Projection of spine elements onto supports: points on an axis or at a centre give a circle
// or the whole surface of feet, other points their foot, lines and ellipses their closed
// forms; and the period-aware overlap of parameter intervals.
#include "blend_test_support.hxx"

#include <numbers>

#include "curvix.hxx"
#include "solcore/cone.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/plane.hxx"
#include "solcore/sphere.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/torus.hxx"

namespace {

constexpr double tol = 1e-9;
const unit_vector z_axis(0, 0, 1);

point_cur_surf project_point(const position& p, const surface& target) {
    const plane section(position(3, 0, 1), unit_vector(0, 1, 0));
    return project_pc(point_cur(p, 0.0, NULL_REF), target, NULL_REF, 0.0, section, NULL_REF, resfit);
}

TEST(ProjectPc, PointOnACylinderAxisGivesTheCircleOfFeet) {
    const cone cylinder(position(0, 0, 0), z_axis, vector(2, 0, 0), 1.0, 0.0, 1.0);
    point_cur_surf feet = project_point(position(0, 0, 3), cylinder);
    ASSERT_TRUE(feet.is_curve());
    ASSERT_TRUE(feet.pc().is_circle());
    const auto& circle = static_cast<const ellipse&>(*feet.pc().cur());
    EXPECT_NEAR(circle.major_radius(), 2.0, tol);
    EXPECT_NEAR((circle.centre() - position(0, 0, 3)).len(), 0.0, tol);
    // Oriented by the defining plane; its auxiliary plane passes through the centre.
    vector w = position(3, 0, 1) - circle.centre();
    EXPECT_GE((w * unit_vector(0, 1, 0)) % circle.normal(), 0.0);
    ASSERT_NE(feet.pc().aux_surf(), nullptr);
    EXPECT_TRUE(feet.pc().aux_surf()->test_point_tol(circle.centre(), tol));
}

TEST(ProjectPc, CentresApexesAndOrdinaryPoints) {
    const sphere ball(position(1, 1, 1), 3.0);
    EXPECT_TRUE(project_point(position(1, 1, 1), ball).is_surface());
    const sphere hollow(position(1, 1, 1), -3.0);
    EXPECT_EQ(project_point(position(1, 1, 5), hollow).type(), pcs_unset);
    point_cur_surf foot = project_point(position(1, 1, 5), ball);
    ASSERT_TRUE(foot.is_point());
    EXPECT_NEAR((foot.pc().pos() - position(1, 1, 4)).len(), 0.0, tol);
    // A cone's apex projects to itself.
    const cone pointed(position(0, 0, 0), z_axis, vector(1, 0, 0), 1.0, 1.0, 1.0);
    point_cur_surf apex = project_point(pointed.apex(), pointed);
    ASSERT_TRUE(apex.is_point());
    EXPECT_NEAR((apex.pc().pos() - pointed.apex()).len(), 0.0, 1e-9);
    // The centre of a torus projects to its inner circle.
    const torus ring(position(0, 0, 0), z_axis, 4.0, 1.0);
    point_cur_surf inner = project_point(position(0, 0, 0), ring);
    ASSERT_TRUE(inner.is_curve());
    EXPECT_NEAR(static_cast<const ellipse*>(inner.pc().cur())->major_radius(), 3.0, tol);
}

TEST(ProjectPc, LinesGoThroughTheirClosedFormOverTheRegion) {
    const plane floor(position(0, 0, 0), z_axis);
    const straight line(position(0, 0, 2), unit_vector(1, 0, 0));
    const box region(position(-1, -1, -1), position(4, 1, 3));
    point_cur_surf projected = project_pc(point_cur(line), floor, NULL_REF, 0.0, NULL_REF, region, resfit);
    ASSERT_TRUE(projected.is_curve());
    EXPECT_TRUE(projected.pc().is_straight());
    EXPECT_NEAR(projected.pc().range().start_pt(), -1.0, tol);
    EXPECT_NEAR(projected.pc().range().end_pt(), 4.0, tol);
    EXPECT_EQ(project_pc(point_cur(), floor, NULL_REF, 0.0, NULL_REF, region, resfit).type(), pcs_unset);
}

// A plane that finds the feet of whole-numbered x only and raises an interrupt for any other
// point: a spline along x from 0 to 4 is sampled at whole x, and its refit asks for the points
// between, where an evaluation error or a user's interrupt would be raised.
class plane_refusing_between_samples : public plane {
public:
    using plane::plane;
    using surface::point_perp;
    void point_perp(const position& p, position& foot, unit_vector& normal, surf_princurv& curvature,
                    const par_pos* guess, par_pos* actual) const override {
        if (std::fabs(p.x() - std::round(p.x())) > 1e-9) sys_error(kernel_errors_errmod.message_code(0));
        plane::point_perp(p, foot, normal, curvature, guess, actual);
    }
};

TEST(ProjectIntcurve, AnErrorDuringTheRefitReachesTheCaller) {
    const intcurve line(bs3_curve_make_line(position(0, 0, 0), position(4, 0, 0), 0.0, 1.0));
    const plane floor(position(0, 0, 0), z_axis);
    const plane_refusing_between_samples target(position(0, 0, 0), z_axis);
    err_mess_type raised = 0;
    try {
        project_curve_to_surface(line, target, &floor, 0.0, nullptr, resfit);
    } catch (const error_exception& error) {
        raised = error.code();
    }
    EXPECT_EQ(raised, kernel_errors_errmod.message_code(0));
    // The same projection onto a plane that answers everywhere is made.
    EXPECT_TRUE(project_curve_to_surface(line, floor, &floor, 0.0, nullptr, resfit).is_curve());
}

TEST(IntervalOverlap, WrapsOnPeriodicCurvesAndKeepsEmptiness) {
    const ellipse circle(position(0, 0, 0), z_axis, vector(1, 0, 0), 1.0);
    const double pi = std::numbers::pi;
    interval common = interval_overlap(interval(2.5, 3.5), interval(3.0, 4.0), circle);
    EXPECT_NEAR(common.start_pt(), 3.0, 1e-9);
    EXPECT_NEAR(common.end_pt(), 3.5, 1e-9);
    // Across the seam the result runs forward from its start.
    interval across = interval_overlap(interval(pi - 0.5, pi + 0.5), interval(pi - 0.25, pi + 0.75), circle);
    EXPECT_GT(across.end_pt(), across.start_pt());
    EXPECT_NEAR(across.length(), 0.75, 1e-9);
    const straight line(position(0, 0, 0), unit_vector(1, 0, 0));
    EXPECT_TRUE(interval_overlap(interval(), interval(0, 1), line).empty());
    EXPECT_NEAR(interval_overlap(interval(0, 2), interval(1, 3), line).start_pt(), 1.0, tol);
}

}  // namespace
