// Curves across sheet-face surfaces: the exact forms on planes, spheres, cones and tori, the
// parameter-space curve of the general case, and the refusals (ends within resabs, a sphere
// whose end directions leave the plane of the chord).
#include "blend_test_support.hxx"

#include <gtest/gtest.h>

#include <memory>

#include "rondix/curve_on_surface.hxx"
#include "solcore/cone.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/plane.hxx"
#include "solcore/sphere.hxx"
#include "solcore/straight.hxx"
#include "solcore/torus.hxx"

namespace {

constexpr double pi = 3.14159265358979323846;

struct made {
    std::unique_ptr<curve> c;
    std::unique_ptr<surface> aux;
    std::unique_ptr<pcurve> pc;
};

made on(const surface& s, const position& a, const position& b, const vector* da = nullptr,
        const vector* db = nullptr) {
    surface* aux = nullptr;
    pcurve* pc = nullptr;
    curve* c = da != nullptr ? make_curve_on_surface(a, b, &s, *da, *db, NULL_REF, NULL_REF, aux, pc)
                             : make_curve_on_surface(a, b, &s, NULL_REF, NULL_REF, NULL_REF, NULL_REF, aux, pc);
    return {std::unique_ptr<curve>(c), std::unique_ptr<surface>(aux), std::unique_ptr<pcurve>(pc)};
}

TEST(CurveOnSurface, EndsWithinResabsGiveNothing) {
    plane p(position(0, 0, 0), unit_vector(0, 0, 1));
    made m = on(p, position(1, 1, 0), position(1, 1 + 0.5 * resabs, 0));
    EXPECT_EQ(m.c, nullptr);
    EXPECT_EQ(m.aux, nullptr);
}

TEST(CurveOnSurface, PlaneWithoutDirectionsGivesTheUnboundedChord) {
    plane p(position(0, 0, 0), unit_vector(0, 0, 1));
    made m = on(p, position(0, 0, 0), position(4, 0, 0));
    ASSERT_NE(m.c, nullptr);
    ASSERT_EQ(m.c->type(), straight_type);
    EXPECT_FALSE(m.c->param_range().finite());
    EXPECT_TRUE(m.c->test_point(position(2, 0, 0)));
    ASSERT_NE(m.aux, nullptr);
    EXPECT_EQ(m.aux->type(), plane_type);
}

TEST(CurveOnSurface, PlaneArcAndTheCornerBehindTheStart) {
    plane p(position(0, 0, 0), unit_vector(0, 0, 1));
    // Tangents of a quarter circle about the origin: an exact arc of length pi/2 r.
    vector da(0, 1, 0), db(-1, 0, 0);
    made arc = on(p, position(2, 0, 0), position(0, 2, 0), &da, &db);
    ASSERT_NE(arc.c, nullptr);
    ASSERT_EQ(arc.c->type(), ellipse_type);
    interval r = arc.c->param_range();
    EXPECT_NEAR(arc.c->length(r.start_pt(), r.end_pt()), pi, 1e-9);
    // Tangents whose lines meet behind the start: the interpolating cubic, not the conic.
    vector back_a(-1, 0.2, 0), back_b(-1, -0.2, 0);
    made cubic = on(p, position(0, 0, 0), position(4, 1, 0), &back_a, &back_b);
    ASSERT_NE(cubic.c, nullptr);
    EXPECT_EQ(cubic.c->type(), intcurve_type);
    EXPECT_TRUE(cubic.c->test_point(position(0, 0, 0)));
    EXPECT_TRUE(cubic.c->test_point(position(4, 1, 0)));
}

TEST(CurveOnSurface, SphereCirclesAndTheDirectionsOffThePlane) {
    sphere s(position(0, 0, 0), 3.0);
    made great = on(s, position(3, 0, 0), position(0, 3, 0));
    ASSERT_NE(great.c, nullptr);
    ASSERT_EQ(great.c->type(), ellipse_type);
    EXPECT_NEAR(static_cast<const ellipse&>(*great.c).major_axis().len(), 3.0, 1e-12);
    // Directions that are not coplanar with the chord and on no great circle: no curve.
    vector da(0, 0.3, 1), db(0.2, 0, 1);
    made off = on(s, position(3, 0, 0), position(0, 3, 0), &da, &db);
    EXPECT_EQ(off.c, nullptr);
}

TEST(CurveOnSurface, TorusLongitudinalCircleAndGeneralCaseOnACylinderSeam) {
    torus t(position(0, 0, 0), unit_vector(0, 0, 1), 5.0, 1.0);
    made ring = on(t, position(6, 0, 0), position(0, 6, 0));
    ASSERT_NE(ring.c, nullptr);
    ASSERT_EQ(ring.c->type(), ellipse_type);
    EXPECT_NEAR(static_cast<const ellipse&>(*ring.c).major_axis().len(), 6.0, 1e-9);
    // A helix-like curve on a cylinder goes to the parameter-space case and hands out its
    // pcurve; the curve lies on the cylinder.
    cone cyl(position(0, 0, 0), unit_vector(0, 0, 1), vector(2, 0, 0), 1.0, 0.0, 1.0);
    made general = on(cyl, position(2, 0, 0), position(0, 2, 3));
    ASSERT_NE(general.c, nullptr);
    EXPECT_EQ(general.c->type(), intcurve_type);
    ASSERT_NE(general.pc, nullptr);
    interval r = general.c->param_range();
    for (int i = 0; i <= 10; ++i) {
        position p = general.c->eval_position(r.start_pt() + (r.end_pt() - r.start_pt()) * i / 10.0);
        EXPECT_NEAR(std::hypot(p.x(), p.y()), 2.0, 1e-5);
    }
}

TEST(CurveOnSurface, GeneralCaseWithoutAPcurveOutputMakesAndDropsItsOwn) {
    cone cyl(position(0, 0, 0), unit_vector(0, 0, 1), vector(2, 0, 0), 1.0, 0.0, 1.0);
    std::unique_ptr<curve> c(make_par_int_curve(position(2, 0, 0), position(0, 2, 3), &cyl, NULL_REF, NULL_REF,
                                                NULL_REF, NULL_REF, NULL_REF, NULL_REF));
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->test_point(position(0, 2, 3)));
}

}  // namespace
