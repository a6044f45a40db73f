// The radius objects of variable-radius blends: values and slopes along v, range setting,
// reversal, scaling, comparison, and the saved form that picks the class on restore.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "solcore/api_frame.hxx"
#include "solcore/file_interface.hxx"
#include "solcore/save_restore.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/var_radius.hxx"
#include "radius_functions.hxx"

namespace {

// Saves the radius in the text form and reads it back (null when the restore raised).
std::unique_ptr<var_radius> round_trip(const var_radius& r, bool text) {
    // One stream object serves both directions: the first scope writes through it, and after the
    // rewind a second scope reads the same bytes back.
    std::FILE* fp = std::tmpfile();
    std::unique_ptr<FileInterface> out;
    if (text) out = std::make_unique<TextFile>(fp);
    else out = std::make_unique<BinaryFile>(fp);
    {
        // The inner block closes the saving scope before the rewind, so the saving and restoring
        // scopes never overlap on the stream.
        save_stream_scope scope(*out, /*restoring=*/false, SAVE_VERSION_CURRENT);
        r.save();
    }
    std::rewind(fp);
    var_radius* back = nullptr;
    // A raise inside restore_radius skips the assignment, so back keeps its null and the failure
    // arrives in the outcome instead of escaping the test.
    outcome o = api_frame("restore_radius_test", [] {}, [&] {
        save_stream_scope scope(*out, /*restoring=*/true, SAVE_VERSION_CURRENT);
        back = restore_radius();
    });
    std::fclose(fp);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot stand in a
    // function that returns one. Callers therefore test the pointer themselves.
    EXPECT_TRUE(o.ok()) << o.error_ident();
    return std::unique_ptr<var_radius>(back);
}

TEST(VarRadius, TwoEndsIsLinearInVOverItsRange) {
    var_rad_two_ends r(2.0, 4.0);
    EXPECT_EQ(r.radius(7.0), 2.0);  // no range yet: the start radius
    // With the range 1 to 3 the slope is (4 - 2) / (3 - 1) = 1, so v = 2 gives 2 + 1 * (2 - 1) =
    // 3.
    r.set_param_range(1.0, 3.0);
    EXPECT_DOUBLE_EQ(r.radius(1.0), 2.0);
    EXPECT_DOUBLE_EQ(r.radius(2.0), 3.0);
    EXPECT_DOUBLE_EQ(r.radius(3.0), 4.0);
    EXPECT_DOUBLE_EQ(r.slope(2.5), 1.0);
    EXPECT_DOUBLE_EQ(r.start_rad(), 2.0);
    EXPECT_DOUBLE_EQ(r.end_rad(), 4.0);
    double c = 0;
    EXPECT_FALSE(r.is_constant(&c));
    EXPECT_TRUE(var_rad_two_ends(5, 5).is_constant(&c));
    EXPECT_EQ(c, 5.0);
}

// Past its function's range a functional radius runs on along the end tangent, as a two-ends
// radius runs on along its line (it used to stay at the end value, so that the slices beyond a
// blend's end made a crease in its springs at the end).
TEST(VarRadius, FunctionalRadiusRunsOnAlongItsEndTangentPastItsRange) {
    var_rad_functional fun(radius_curve({{0, 1}, {1, 3}, {2, 2}}));
    for (double end : {0.0, 2.0}) {
        // The value and slope at the end itself fix the expected line: at v = 2.5, past the end 2,
        // the radius must be r + 0.5 * s, and at v = -0.5 it must be r - 0.5 * s.
        const double r = fun.radius(end), s = fun.slope(end);
        for (double past : {0.1, 0.5}) {
            const double v = end == 0.0 ? -past : end + past;
            EXPECT_NEAR(fun.radius(v), r + s * (v - end), 1e-12) << v;
            EXPECT_NEAR(fun.slope(v), s, 1e-12) << v;
        }
    }
}

TEST(VarRadius, ReversedRadiusGivesAtMinusVTheOldValueAtV) {
    var_rad_two_ends two(2.0, 4.0);
    two.set_param_range(1.0, 3.0);
    bs2_curve f = radius_curve({{0, 1}, {1, 3}, {2, 2}, {4, 5}});
    var_rad_functional fun(f);
    // The casts give the list one element type, so both classes run through the same checks by way
    // of the base class.
    for (var_radius* r : {static_cast<var_radius*>(&two), static_cast<var_radius*>(&fun)}) {
        // The copy is taken before the reversal, as it supplies the expected values; the caller
        // owns what copy returns.
        std::unique_ptr<var_radius> old(r->copy());
        r->reverse();
        interval range = old->param_range();
        // The ends swap as well as change sign: the range 1 to 3 becomes -3 to -1, which keeps the
        // start below the end.
        EXPECT_DOUBLE_EQ(r->param_range().start_pt(), -range.end_pt());
        EXPECT_DOUBLE_EQ(r->param_range().end_pt(), -range.start_pt());
        for (double v : {range.start_pt(), range.mid_pt(), range.end_pt() - 0.1})
            EXPECT_NEAR(r->radius(-v), old->radius(v), 1e-12) << r->form_name() << " at " << v;
        // A second reversal must undo the first, range included.
        r->reverse();
        EXPECT_TRUE(*r == *old);
    }
}

TEST(VarRadius, TransformScalesRadiiByTheSizeOfTheScaling) {
    // The factor is negative, so this scaling also mirrors; radii take only its size, and 1 and 3
    // become 2 and 6 rather than -2 and -6.
    transf mirror_double = scale_transf(-2.0);
    var_rad_two_ends two(1.0, 3.0);
    two.transform(mirror_double);
    EXPECT_EQ(two.start_radius(), 2.0);
    EXPECT_EQ(two.end_radius(), 6.0);
    var_rad_functional fun(radius_curve({{0, 1}, {1, 2}, {2, 1.5}}));
    // This copy must keep its own values while fun is transformed, or the comparison below would
    // not show the doubling.
    var_rad_functional before(fun);
    fun.transform(mirror_double);
    for (double v : {0.0, 0.5, 1.3, 2.0}) EXPECT_NEAR(fun.radius(v), 2.0 * before.radius(v), 1e-12);
}

TEST(VarRadius, ZeroAndEquality) {
    EXPECT_TRUE(var_rad_two_ends(0, 0).is_zero(resabs));
    // Both ends have to be zero within the tolerance; one end at 1e-3 is enough to refuse.
    EXPECT_FALSE(var_rad_two_ends(0, 1e-3).is_zero(resabs));
    var_rad_functional zero(radius_curve({{0, 0}, {1, 0}, {2, 0}}));
    EXPECT_TRUE(zero.is_zero(resabs));
    // Equality is by tolerance: start radii half of resabs apart still count as equal.
    EXPECT_TRUE(var_rad_two_ends(1, 2) == var_rad_two_ends(1 + resabs / 2, 2));
    EXPECT_TRUE(var_rad_two_ends(1, 2) != var_rad_two_ends(1, 2.1));
    // Radii of different forms are unequal.
    EXPECT_TRUE(var_rad_two_ends(1, 2) != zero);
}

TEST(VarRadius, SavedFormPicksTheClassOnRestore) {
    var_rad_two_ends two(2.0, 4.0);
    two.calibrate(-1.0, 5.0);
    var_rad_functional fun(radius_curve({{0, 1}, {1, 3}, {3, 2}}));
    for (bool text : {true, false}) {
        std::unique_ptr<var_radius> a = round_trip(two, text);
        // Stops here on a failed restore, since the lines below dereference the pointer.
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->form(), VAR_RAD_TWO_ENDS);
        EXPECT_TRUE(*a == two);
        EXPECT_DOUBLE_EQ(a->radius(2.0), two.radius(2.0));
        std::unique_ptr<var_radius> b = round_trip(fun, text);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->form(), VAR_RAD_FUNCTIONAL);
        EXPECT_TRUE(*b == fun);
    }
}

// A form that only a library outside the kernel knows, registered as such a library would.
class var_rad_test_width : public var_rad_two_ends {
public:
    // The default constructor lets the registered maker build an object without arguments.
    var_rad_test_width() : var_rad_two_ends(1.5, 1.5) {}
    // Overridden so that a copy keeps the derived class instead of becoming a plain two-ends
    // radius.
    var_radius* copy() const override { return new var_rad_test_width(*this); }
    int form() const override { return VAR_RAD_FIRST_EXTERNAL; }
    const char* form_name() const override { return "test_width"; }
};

TEST(VarRadius, DerivedFormsRestoreThroughTheirRegisteredName) {
    var_rad_test_width w;
    std::FILE* fp = std::tmpfile();
    TextFile file(fp);
    {
        save_stream_scope scope(file, false, SAVE_VERSION_CURRENT);
        w.save();
    }
    // Each call rewinds and reads the bytes saved once above, so the two restores differ only in
    // whether the name is registered. The form -99 stands for no object.
    auto restore = [&] {
        std::rewind(fp);
        var_radius* back = nullptr;
        outcome o = api_frame("restore_radius_test", [] {}, [&] {
            save_stream_scope scope(file, true, SAVE_VERSION_CURRENT);
            back = restore_radius();
        });
        std::unique_ptr<var_radius> owned(back);
        return std::make_pair(o, owned ? owned->form() : -99);
    };
    // This has to run before the registration below, while the saved name still has no maker.
    auto [unknown_outcome, unknown_form] = restore();
    EXPECT_STREQ(unknown_outcome.error_ident(), "SAVE_BAD_IDENT");
    EXPECT_EQ(unknown_form, -99);
    register_var_radius_form("test_width", []() -> var_radius* { return new var_rad_test_width(); });
    auto [known_outcome, known_form] = restore();
    EXPECT_TRUE(known_outcome.ok());
    EXPECT_EQ(known_form, VAR_RAD_FIRST_EXTERNAL);
    std::fclose(fp);
}

}  // namespace
