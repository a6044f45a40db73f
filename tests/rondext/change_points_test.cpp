// Change-point functions on a rolling-ball blend in the corner between a floor and a wall.
#include "rondext_models.hxx"
#include "rondext/change_points.hxx"
#include "solcore/blend_splines.hxx"
#include "solcore/plane.hxx"

#include <memory>

namespace {
// The ball of radius 1 rolling along x in the corner of the floor z = 0 and the wall y = 0:
// its centre runs along (t, 1, 1).
struct corner_blend {
    plane floor{position(0, 0, 0), unit_vector(0, 0, 1)};
    plane wall{position(0, 0, 0), unit_vector(0, 1, 0)};
    straight spine{position(0, 1, 1), unit_vector(1, 0, 0)};
    rb_blend_spl_sur def{floor, wall, nullptr, nullptr, spine, interval(0.0, 4.0), 1.0, 1.0, 0, 0};
};
}  // namespace

TEST(ChangePoints, VertexFunctionFallsWhereTheSpinePassesTheVertexPlane) {
    corner_blend blend;
    blend_models models;
    VERTEX* a = new VERTEX(new APOINT(3, 0, 0));
    VERTEX* b = new VERTEX(new APOINT(4, 0, 0));
    auto* coedge = models.keep(new COEDGE(new EDGE(a, b, make_curve(straight(position(3, 0, 0), unit_vector(1, 0, 0))))));
    VTX_CHANGE_POINT_FUNCTION fn(blend.def, position(3, 0, 0), coedge);
    std::unique_ptr<FVAL> low(fn.fval(0.0, 'U')->copy());
    std::unique_ptr<FVAL> high(fn.fval(4.0, 'U')->copy());
    EXPECT_NEAR(static_cast<CURVE_FVAL&>(*low).f(), 3.0, 1e-9);
    EXPECT_NEAR(static_cast<CURVE_FVAL&>(*low).fd(), -1.0, 1e-9);
    ASSERT_EQ(fn.seek(low.get(), high.get(), 0), 1);
    EXPECT_NEAR(static_cast<CURVE_FVAL*>(fn.first_root()->fval())->t(), 3.0, 1e-9);
    EXPECT_EQ(fn.first_root()->entry_type(), 0);
}

TEST(ChangePoints, FaceFunctionOnTheFloorAndOnATiltedPlane) {
    corner_blend blend;
    // On the floor the contact direction is against the floor's normal: a true change point
    // everywhere, with f = 0.
    CHANGE_POINT_FUNCTION on_floor(blend.def, blend.floor, 0);
    auto& value = static_cast<CHANGE_POINT_FVAL&>(*on_floor.fval(2.0, 'U'));
    EXPECT_NEAR(value.f(), 0.0, 1e-9);
    EXPECT_EQ(value.true_change_pt(), 1);
    EXPECT_EQ(value.stationary_pt(), 0);
    long evaluations = on_floor.evaluations();
    on_floor.fval(2.0, 'U');
    EXPECT_EQ(on_floor.evaluations(), evaluations);
    // A plane through the floor contact line tilted by 30 degrees about x: f = N . (D x P')
    // with D = -z and P' = x gives -sin 30.
    const double a = M_PI / 6;
    plane tilted(position(0, 1, 0), unit_vector(0, std::sin(a), std::cos(a)));
    CHANGE_POINT_FUNCTION on_tilted(blend.def, tilted, 0);
    auto& tilted_value = static_cast<CHANGE_POINT_FVAL&>(*on_tilted.fval(2.0, 'U'));
    EXPECT_NEAR(tilted_value.f(), -std::sin(a), 1e-6);
    EXPECT_NEAR(tilted_value.fd(), 0.0, 1e-4);
    EXPECT_EQ(tilted_value.true_change_pt(), 0);
}
