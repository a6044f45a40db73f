// Working coordinate systems: making them, the active system and its axes, conversions both
// ways, refusals, lost systems and the saved form; and the construction helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "kept_entities_fixture.hxx"
#include "solcore/bounded_curves.hxx"
#include "solcore/construction_helpers.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/save_restore.hxx"
#include "solcore/wcs.hxx"

namespace {

void expect_near(const vector& got, const vector& want, double tol = 1e-9) {
    EXPECT_NEAR(got.x(), want.x(), tol);
    EXPECT_NEAR(got.y(), want.y(), tol);
    EXPECT_NEAR(got.z(), want.z(), tol);
}
void expect_near(const position& got, const position& want, double tol = 1e-9) {
    // Subtracting the global origin turns both positions into vectors, so the comparison by
    // components above serves for them too.
    expect_near(got - position(0, 0, 0), want - position(0, 0, 0), tol);
}

class WorkingCoordinates : public kept_entities_test {
protected:
    WorkingCoordinates() : kept_entities_test(false) {}
    // Clears the active system before the base class tears down, so that no test leaves its own
    // system active for the next one.
    void TearDown() override {
        api_wcs_set_active(nullptr);
        kept_entities_test::TearDown();
    }
    // The system at (1, 2, 3) turned 45 degrees about z.
    WCS* turned() {
        WCS* w = nullptr;
        const position origin(1, 2, 3);
        // The second and third arguments are points, not directions, hence the added origin. The
        // offsets (2, 2, 0) and (-1, 1, 0) are perpendicular, as -2 + 2 = 0, and their differing
        // lengths must not matter because the axes come out as unit vectors.
        EXPECT_TRUE(api_wcs_create(origin, origin + vector(2, 2, 0), origin + vector(-1, 1, 0), w).ok());
        return keep(w);
    }
};

}  // namespace

TEST_F(WorkingCoordinates, WithoutAnActiveSystemTheGlobalFrameIsUsed) {
    EXPECT_EQ(wcs_get_active(), nullptr);
    expect_near(wcs_x_axis(), vector(1, 0, 0));
    expect_near(wcs_y_axis(), vector(0, 1, 0));
    expect_near(wcs_z_axis(), vector(0, 0, 1));
    // With no active system the conversion leaves a point unchanged.
    expect_near(to_wcs(position(4, 5, 6)), position(4, 5, 6));
}

TEST_F(WorkingCoordinates, ATurnedSystemConvertsBothWaysAndGivesItsAxesWhenActive) {
    WCS* w = turned();
    // The cosine and sine of 45 degrees, about 0.7071.
    const double h = std::sqrt(0.5);
    expect_near(w->x_axis(), vector(h, h, 0));
    expect_near(w->y_axis(), vector(-h, h, 0));
    expect_near(w->z_axis(), vector(0, 0, 1));
    // Two units from the system's origin along its own x axis must read as (2, 0, 0) in the
    // system.
    expect_near(w->to_wcs(position(1, 2, 3) + 2.0 * vector(h, h, 0)), position(2, 0, 0));
    const position p(-3, 7, 0.5);
    expect_near(w->to_model(w->to_wcs(p)), p);
    ASSERT_TRUE(api_wcs_set_active(w).ok());
    EXPECT_EQ(wcs_get_active(), w);
    expect_near(wcs_x_axis(), vector(h, h, 0));
    expect_near(wcs_origin(), position(1, 2, 3));
    // The point one unit along the system's y axis lands at the origin plus that axis: (1, 2, 3) +
    // (-h, h, 0) = (1 - h, 2 + h, 3).
    expect_near(position(0, 1, 0) * wcs_active_to_model(), position(1 - h, 2 + h, 3));
    // The free functions convert through the active system, where the earlier round trip called
    // the system's own methods.
    expect_near(to_model(to_wcs(p)), p);
    ASSERT_TRUE(api_wcs_set_active(nullptr).ok());
    EXPECT_EQ(wcs_get_active(), nullptr);
}

TEST_F(WorkingCoordinates, DegenerateAxesAreRefusedAndNothingIsMade) {
    WCS* w = nullptr;
    // The x-axis point coincides with the origin, so it gives no direction.
    outcome at_origin = api_wcs_create(position(1, 1, 1), position(1, 1, 1), position(0, 1, 0), w);
    EXPECT_EQ(at_origin.error_number(), kernel_api_errmod.message_code(3));
    // The third point (5, 0, 0) lies on the x axis itself, so the three points span no plane and
    // the y axis is undetermined.
    outcome on_x_axis = api_wcs_create(position(0, 0, 0), position(1, 0, 0), position(5, 0, 0), w);
    EXPECT_EQ(on_x_axis.error_number(), kernel_api_errmod.message_code(3));
    // Both refused calls were given the same pointer, so its null shows that neither of them set
    // it.
    EXPECT_EQ(w, nullptr);
}

TEST_F(WorkingCoordinates, ALostSystemIsNoLongerActive) {
    WCS* w = turned();
    ASSERT_TRUE(api_wcs_set_active(w).ok());
    // Losing the active system must also clear the active pointer, without a call to
    // api_wcs_set_active; the axes then fall back to the global ones.
    w->lose();
    EXPECT_EQ(wcs_get_active(), nullptr);
    expect_near(wcs_x_axis(), vector(1, 0, 0));
}

TEST_F(WorkingCoordinates, MovingTheOriginAndTheSavedFormKeepTheFrame) {
    WCS* w = turned();
    // Only the origin moves; the axes stay turned, which makes the restored frame differ from the
    // global one in both origin and directions.
    ASSERT_TRUE(wcs_set_origin(w, position(5, 5, 5)).ok());
    expect_near(w->origin(), position(5, 5, 5));
    std::FILE* fp = std::tmpfile();
    ASSERT_NE(fp, nullptr);
    ENTITY_LIST saved;
    saved.add(w);
    ASSERT_TRUE(api_save_entity_list(fp, true, saved).ok());
    std::rewind(fp);
    ENTITY_LIST restored;
    ASSERT_TRUE(api_restore_entity_list(fp, true, restored).ok());
    std::fclose(fp);
    // The count and the type are asserted first, because the index and the cast below rely on
    // them.
    ASSERT_EQ(restored.count(), 1);
    ASSERT_TRUE(is_WCS(restored[0]));
    auto* back = keep(static_cast<WCS*>(restored[0]));
    expect_near(back->origin(), position(5, 5, 5));
    expect_near(back->x_axis(), w->x_axis());
    expect_near(back->y_axis(), w->y_axis());
}

TEST(ConstructionHelpers, TheBestPointIsNearestTheRayAndTiesKeepTheFirst) {
    // The ray runs down the z axis, so the candidates lie 3, 1 and 1 away from it. Indices 1 and 2
    // tie, and the earlier one wins.
    const position candidates[] = {position(0, 3, 0), position(1, 0, 0), position(-1, 0, 0)};
    const pick_ray ray(position(0, 0, 10), unit_vector(0, 0, -1));
    EXPECT_EQ(find_best_pt(3, candidates, ray), 1);
    // Without candidates the result is -1, which is not a valid index.
    EXPECT_EQ(find_best_pt(0, candidates, ray), -1);
}

TEST(ConstructionHelpers, ThePlaneOfCurvesHoldsThemAllOrThereIsNone) {
    bounded_line a(position(0, 0, 1), position(2, 0, 1));
    // Both lines lie at z = 1 with directions (2, 0, 0) and (1, 2, 0), whose cross product (0, 0,
    // 4) gives the z normal.
    bounded_line b(position(0, 1, 1), position(1, 3, 1));
    // This arc lies in the plane x = 0, while the line a runs along x and leaves that plane, so no
    // plane holds both.
    bounded_arc tilted(position(0, 0, 0), 1.0, unit_vector(1, 0, 0));
    position root;
    unit_vector normal;
    bounded_curve* flat[] = {&a, &b};
    ASSERT_TRUE(get_plane_from_curves(2, flat, root, normal));
    expect_near(normal, vector(0, 0, 1));
    EXPECT_NEAR(root.z(), 1.0, 1e-12);
    bounded_curve* apart[] = {&a, &tilted};
    EXPECT_FALSE(get_plane_from_curves(2, apart, root, normal));
    // Collinear with a, so infinitely many planes hold the two and the curves alone cannot settle
    // the normal.
    bounded_line c(position(5, 0, 1), position(7, 0, 1));
    bounded_curve* in_line[] = {&a, &c};
    ASSERT_TRUE(get_plane_from_curves(2, in_line, root, normal));
    expect_near(normal, vector(0, 0, 1));  // the working z axis, perpendicular to the line
}

TEST(ConstructionHelpers, ClosestPointsOfSkewLinesAndTheFootOnAPlane) {
    double t1 = 0, t2 = 0;
    position p1, p2;
    // The second line passes over the first at x = 2, where its y is zero: 5 + t2 = 0 gives t2 =
    // -5, and the points are 3 apart in z.
    ASSERT_TRUE(closest_points(position(0, 0, 0), unit_vector(1, 0, 0), position(2, 5, 3), unit_vector(0, 1, 0), t1,
                               p1, t2, p2));
    expect_near(p1, position(2, 0, 0));
    expect_near(p2, position(2, 0, 3));
    EXPECT_NEAR(t2, -5.0, 1e-12);
    // Parallel lines have no single closest pair, so the call reports false.
    EXPECT_FALSE(closest_points(position(0, 0, 0), unit_vector(1, 0, 0), position(0, 1, 0), unit_vector(1, 0, 0), t1,
                                p1, t2, p2));
    // The foot keeps x and y and takes the plane's height 3, although the normal is written with
    // length 2.
    expect_near(proj_pt_to_plane(position(1, 2, 7), position(0, 0, 3), unit_vector(0, 0, 2)), position(1, 2, 3));
}
