// Blend geometries and the small value types: cross-sections, contacts and spine direction of
// analytic blends, and the parameter, containment and spring values.
#include "rondext_models.hxx"
#include "curvix/bs3_curve.hxx"
#include "solcore/blend_splines.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/plane.hxx"
#include "solcore/spline.hxx"
#include "solcore/torus.hxx"

#include <memory>

// Checks the value types and blend geometries directly, without running a whole blend. The value
// tests build parameter, containment, spring and earmark objects and read back what they answer
// when data is absent. The geometry tests hand a surface to a blend geometry, then ask it for
// contacts, cross-section, range, period and nearest spine parameter. Most pass a null owner, so
// the answers come from the surface and spine alone.
TEST(BlendValues, DefaultsAnswerNothingAndUndetermined) {
    bl_par_info none;
    EXPECT_TRUE(none.none());
    EXPECT_EQ(none.t(), 0.0);
    EXPECT_TRUE(none.uv() == par_pos(0, 0));
    EXPECT_TRUE(bl_par_info(2.5).param());
    EXPECT_TRUE(bl_par_info(par_pos(1, 2)).pp());
    // A fresh containment is unknown, and unknown does not count as in or on, so `in_on()` is
    // false both here and for an outside point.
    bl_containment c;
    EXPECT_TRUE(c.unk());
    EXPECT_FALSE(c.in_on());
    EXPECT_TRUE(bl_containment(bl_containment::on_cont).in_on());
    EXPECT_TRUE(bl_containment(bl_containment::in_cont).in_on());
    EXPECT_FALSE(bl_containment(bl_containment::out_cont).in_on());
}

TEST(BlendValues, DegenerateSpringPeriodAndTangent) {
    // The last argument is the periodic flag. Over the range 0 to 4 the period is 4 - 0 = 4 when
    // it is set, and 0 when it is not.
    bl_point_curve open(position(1, 2, 3), interval(0, 4), 0);
    bl_point_curve closed(position(1, 2, 3), interval(0, 4), 1);
    EXPECT_EQ(open.param_period(), 0.0);
    EXPECT_EQ(closed.param_period(), 4.0);
    EXPECT_EQ(open.eval_tangent(1.0).len(), 0.0);
    EXPECT_EQ((open.eval_position(3.0) - position(1, 2, 3)).len(), 0.0);
    std::unique_ptr<bl_point_curve> copy(closed.copy());
    EXPECT_EQ(copy->crv(), nullptr);
    EXPECT_EQ(copy->pcur(), nullptr);
    EXPECT_EQ(copy->periodic(), 1);
}

TEST(BlendValues, ParameterCurveWithoutSurfaceGivesNoPcurve) {
    bs2_curve line = bs2_curve_make_line(par_pos(0, 0), par_pos(1, 1));
    bl_pp_pcur no_surface(line, nullptr);
    EXPECT_EQ(no_surface.pcur(), nullptr);
    EXPECT_NE(no_surface.bs2(), nullptr);
    // Built from one point instead of a curve, it answers (3, 4) at any parameter tried, here 0.5.
    bl_pp_pcur point(par_pos(3, 4), nullptr);
    EXPECT_EQ(point.pcur(), nullptr);
    EXPECT_TRUE(point.eval_position(0.5) == par_pos(3, 4));
}

TEST(BlendValues, EarmarkCopyKeepsEntitiesNotTheEndPoints) {
    bl_earmark mark(nullptr, position(1, 0, 0), bl_par_info(1.0), nullptr, position(0, 1, 0), bl_par_info(2.0),
                    position(5, 5, 5), position(6, 6, 6), unit_vector(1, 0, 0), 7.0);
    bl_earmark copy(mark);
    EXPECT_EQ((copy.pos1 - position(1, 0, 0)).len(), 0.0);
    EXPECT_EQ(copy.param, 7.0);
    // The copy's reference point is a default position, matching neither (5, 5, 5) nor (6, 6, 6)
    // given to the original.
    EXPECT_EQ((copy.ref_point - position()).len(), 0.0);
    EXPECT_EQ(copy.flag, 0);
}

TEST(ParameterBlendGeometry, CylinderContactsOnTheAxisAndNormalAlongIt) {
    blend_geom_par g(nullptr, cylinder_along_y(8, 8, 2), 0, resabs);
    position first;
    position second;
    unit_vector normal;
    // The cylinder's u advances one radius (2) along the axis per unit.
    g.eval_ent_ent(1.5, first, second, normal);
    // u = 1.5 moves 1.5 * 2 = 3 along y from the axis point (8, 0, 8). With no supports, both
    // contacts fall on the axis itself.
    EXPECT_NEAR((first - position(8, 3, 8)).len(), 0.0, 1e-9);
    EXPECT_NEAR((second - position(8, 3, 8)).len(), 0.0, 1e-9);
    EXPECT_NEAR(normal.y(), 1.0, 1e-12);
    // Nothing asked: nothing written, nothing raised.
    g.eval_ent_ent(1.5, NULL_REF, NULL_REF, NULL_REF);
    EXPECT_TRUE(g.range().infinite_interval());
    EXPECT_EQ(g.period(), 0.0);
    // The inverse question: y = 4 lies 4 / 2 = 2 along u, and the offset of 1 in x does not
    // matter. A guess of 1.5 leaves the answer the same on this open spine.
    EXPECT_NEAR(g.ref_param(position(9, 4, 8), NULL_REF), 2.0, 1e-9);
    double guess = 1.5;
    EXPECT_NEAR(g.ref_param(position(9, 4, 8), guess), 2.0, 1e-9);
}

TEST(ParameterBlendGeometry, TorusRangeAndCrossSectionCircle) {
    // The flag is 1 here because the spine runs along v, where the cylinder's ran along u with 0.
    blend_geom_par g(nullptr, new torus(position(0, 0, 0), unit_vector(0, 0, 1), 5, 1), 1, resabs);
    EXPECT_NEAR(g.period(), 6.283185307179586, 1e-12);
    // The block and its attribute serve only to give the interference a support; the geometry
    // under test has no owner.
    block b;
    auto* att = new ATT_BL_ENT(b.body);
    ENTITY* v[] = {b.face_at(position(5, 5, 10))};
    ASSERT_EQ(att->set_entities(1, v), 1);
    auto* i = new blend_int_vertex(att->support(), bl_containment(), bl_containment(), 0.5, nullptr);
    std::unique_ptr<bl_point_curve> section(g.cross_curve(i));
    ASSERT_NE(section, nullptr);
    ASSERT_NE(section->crv(), nullptr);
    EXPECT_EQ(section->crv()->type(), ellipse_type);
    // Every point of the tube circle at v = 0.5 lies 1 from the spine circle's point there.
    position centre = position(0, 0, 0) + 5.0 * vector(std::cos(0.5), -std::sin(0.5), 0);
    // The sine is negated because v runs clockwise seen from +z, which puts the centre near (4.39,
    // -2.40, 0).
    for (double t : {0.0, 1.0, 2.0}) EXPECT_NEAR((section->eval_position(t) - centre).len(), 1.0, 1e-9);
    delete i;
}

TEST(SplineBlendGeometry, ExtendWithoutSidesIsAnInternalError) {
    blend_geom_spl g(nullptr, new plane(position(0, 0, 0), unit_vector(0, 0, 1)), nullptr, resabs);
    // With no spline definition there is no side to report as first, hence -1, and `extend` has
    // nothing to work from.
    EXPECT_EQ(g.first_at_u0(), -1);
    err_mess_type raised = catch_error([&] { g.extend(interval(0, 1)); });
    EXPECT_EQ(raised, abl_code(ABL_INTERNAL_ERROR));
}

TEST(ParameterBlendGeometry, AnalyticBlendIsNotExtended) {
    blend_geom_par g(nullptr, cylinder_along_y(8, 8, 2), 0, resabs);
    err_mess_type raised = catch_error([&] { g.extend(interval(0, 1)); });
    EXPECT_EQ(raised, abl_code(ABL_INTERNAL_ERROR));
}

TEST(SplineBlendGeometry, PeriodicReferenceParameterComesBackIntoTheRange) {
    // A closed spine of period 10 about the z axis; the supports do not matter for the spine
    // parameter.
    std::vector<position> ring;
    // Twelve points 30 degrees apart stop at 330 degrees; the start is not repeated, since the
    // periodic interpolation closes the ring.
    for (int i = 0; i < 12; ++i) ring.push_back(position(5 * std::cos(i * M_PI / 6), 5 * std::sin(i * M_PI / 6), 0));
    intcurve spine(bs3_curve_interp_periodic(static_cast<int>(ring.size()), ring.data()));
    ASSERT_TRUE(spine.reparam(0.0, 10.0));
    ASSERT_TRUE(spine.periodic());
    plane floor(position(0, 0, -1), unit_vector(0, 0, 1));
    plane roof(position(0, 0, 1), unit_vector(0, 0, -1));
    auto* def = new rb_blend_spl_sur(floor, roof, nullptr, nullptr, spine, interval(0.0, 10.0), 1.0, 1.0, 0, 2);
    blend_geom_spl g(nullptr, new spline(def), def, resabs);
    EXPECT_DOUBLE_EQ(g.period(), 10.0);
    // 13 is 3 plus one period of 10, so an answer that merely stayed near the guess would be 13
    // and fail.
    double guess = 13.0;
    EXPECT_NEAR(g.ref_param(spine.eval_position(3.0), guess), 3.0, 1e-6);
    EXPECT_NEAR(g.ref_param(spine.eval_position(7.0), NULL_REF), 7.0, 1e-6);
}
