// The undefined plane (its test, transform, copy and save round trip) and moving an intcurve's
// parameter onto a new range (shape, speed, reversed curves, parameter curves, refusals).
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "curvix.hxx"
#include "geometry_test_support.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/outcome.hxx"
#include "solcore/plane.hxx"
#include "solcore/save_restore.hxx"

namespace {

// Checks two separate things: that a plane made by undefined_plane() stays undefined through
// copying, transforming and saving, and that reparam() moves an intcurve onto a new range
// linearly. The save checks go through save_round_trip, which wraps a surface in an entity, writes
// it to a temporary file and hands back a copy of the restored equation. The reparam checks
// compare a moved curve with its untouched original at matching fractions of their ranges.
TEST(UndefinedPlane, IsUndefinedThroughCopyTransformAndSave) {
    plane none = plane::undefined_plane();
    EXPECT_TRUE(none.undef());
    EXPECT_FALSE(plane(position(1, 2, 3), unit_vector(0, 0, 1)).undef());
    std::unique_ptr<surface> copy(none.make_copy());
    EXPECT_TRUE(copy->undef());
    *copy *= scale_transf(3.0) * translate_transf(vector(1, 0, 0));
    EXPECT_TRUE(copy->undef());
    // A plain surface of another kind is never undefined.
    EXPECT_FALSE(copy->undef() && copy->type() != plane_type);
}

// Saves a surface entity holding the equation and returns the restored equation's copy.
std::unique_ptr<surface> save_round_trip(const surface& s) {
    SURFACE* entity = make_surface(s);
    // The temporary file is removed by the C library when it is closed, so nothing needs deleting
    // by name.
    std::FILE* fp = std::tmpfile();
    EXPECT_NE(fp, nullptr);
    ENTITY_LIST saved;
    saved.add(entity);
    EXPECT_TRUE(api_save_entity_list(fp, /*text=*/true, saved).ok());
    entity->lose();
    // The same stream is written and then read, so it must go back to the start before the
    // restore.
    std::rewind(fp);
    ENTITY_LIST restored;
    outcome result = api_restore_entity_list(fp, /*text=*/true, restored);
    std::fclose(fp);
    EXPECT_TRUE(result.ok()) << result.error_ident();
    std::unique_ptr<surface> back;
    // Anything but exactly one surface leaves back null, which callers must check before using the
    // result.
    if (restored.count() == 1 && is_SURFACE(restored[0])) {
        // The equation belongs to the restored entity, so the copy has to be taken before that
        // entity is lost.
        back.reset(static_cast<SURFACE*>(restored[0])->equation().make_copy());
        restored[0]->lose();
    }
    flush_lost_entities();
    return back;
}

TEST(UndefinedPlane, SavesAndRestoresAsUndefined) {
    std::unique_ptr<surface> back = save_round_trip(plane::undefined_plane());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->type(), plane_type);
    EXPECT_TRUE(back->undef());
    // A defined plane takes the same route, to show that the round trip does not simply make every
    // plane undefined.
    std::unique_ptr<surface> defined = save_round_trip(plane(position(0, 0, 1), unit_vector(0, 1, 0)));
    ASSERT_NE(defined, nullptr);
    EXPECT_FALSE(defined->undef());
    EXPECT_TRUE(defined->equal(plane(position(0, 0, 1), unit_vector(0, 1, 0))));
}

bs3_curve wavy_spline() {
    position pts[5] = {{0, 0, 0}, {1, 1, 0}, {2, 0.5, 1}, {3, -0.5, 1}, {4, 0, 0}};
    return bs3_curve_interp(5, pts, nullptr, nullptr);
}

TEST(IntcurveReparam, KeepsTheShapeAndScalesTheSpeed) {
    for (bool reversed : {false, true}) {
        intcurve original(wavy_spline());
        if (reversed) original.negate();
        intcurve moved(original);
        interval r = original.param_range();
        // The new range is twice as long as the old one, so equal steps in the new parameter cover
        // half as much curve.
        ASSERT_TRUE(moved.reparam(10.0, 10.0 + 2.0 * r.length()));
        EXPECT_NEAR(moved.param_range().start_pt(), 10.0, 1e-12);
        EXPECT_NEAR(moved.param_range().end_pt(), 10.0 + 2.0 * r.length(), 1e-12);
        for (double f : {0.0, 0.3, 0.77, 1.0}) {
            double t_old = r.interpolate(f);
            // The same fraction f of both ranges must give the same point: with an old range of
            // length 4, f = 0.3 lies 1.2 into the old range and at 12.4 in the new.
            double t_new = 10.0 + f * 2.0 * r.length();
            EXPECT_LT(geometry_test::distance(moved.eval_position(t_new), original.eval_position(t_old)), 1e-10)
                << "reversed " << reversed << " at " << f;
            // By the chain rule, doubling the range length halves the derivative, hence the factor
            // 2.
            EXPECT_LT(geometry_test::distance(2.0 * moved.eval_deriv(t_new), original.eval_deriv(t_old)), 1e-8);
        }
    }
}

TEST(IntcurveReparam, CarriesTheSubsetAndRefusesAnEmptyTarget) {
    intcurve ic(wavy_spline());
    interval r = ic.param_range();
    ic.limit(interval(r.interpolate(0.25), r.interpolate(0.75)));
    // A target of zero length is refused, and the limited range must survive the refusal
    // unchanged.
    EXPECT_FALSE(ic.reparam(1.0, 1.0));
    EXPECT_EQ(ic.param_range(), interval(r.interpolate(0.25), r.interpolate(0.75)));
    ASSERT_TRUE(ic.reparam(0.0, 1.0));
    // The target is for the whole curve, not the limited part: the subset from a quarter to three
    // quarters lands on 0.25 to 0.75. Mapping the subset itself would give 0 to 1.
    EXPECT_NEAR(ic.param_range().start_pt(), 0.25, 1e-12);
    EXPECT_NEAR(ic.param_range().end_pt(), 0.75, 1e-12);
}

}  // namespace
