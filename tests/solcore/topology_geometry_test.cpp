// Geometry entities: the kind chosen by make_curve and make_surface, copies through
// trans_curve and trans_surface, transforms, and edge parameter ranges found from the curve.
#include "solcore/cone.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/plane.hxx"
#include "solcore/sphere.hxx"
#include "solcore/straight.hxx"
#include "solcore/topology.hxx"
#include "solcore/torus.hxx"
#include "kept_entities_fixture.hxx"

#include <gtest/gtest.h>

#include <memory>
#include <numbers>

namespace {

class GeometryEntities : public kept_entities_test {};

TEST_F(GeometryEntities, MakersChooseTheEntityOfTheEquationsKind) {
    straight line(position(0, 0, 0), unit_vector(1, 0, 0));
    ellipse circle(position(0, 0, 0), unit_vector(0, 0, 1), vector(2, 0, 0), 1.0);
    EXPECT_TRUE(is_STRAIGHT(keep(make_curve(line))));
    EXPECT_TRUE(is_ELLIPSE(keep(make_curve(circle))));
    // The general test accepts an ellipse too, since an entity answers to its base kind as well as
    // its own.
    EXPECT_TRUE(is_CURVE(keep(make_curve(circle))));

    plane flat(position(0, 0, 1), unit_vector(0, 0, 1));
    sphere ball(position(1, 0, 0), 3.0);
    torus ring(position(0, 0, 0), unit_vector(0, 0, 1), 5.0, 1.0);
    // A cylinder has no entity kind of its own; it is a cone whose sides are parallel, so
    // CONE_TYPE is expected below.
    cone tube(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0, 0.0, 1.0);
    struct {
        // A reference, so the equations above must outlive the table; they are locals of the same
        // test.
        const surface& equation;
        int level_two_type;
    } cases[] = {{flat, PLANE_TYPE}, {ball, SPHERE_TYPE}, {ring, TORUS_TYPE}, {tube, CONE_TYPE}};
    for (const auto& c : cases) {
        SURFACE* s = keep(make_surface(c.equation));
        // Level 2 of the identity is the specific kind, level 1 the SURFACE they share.
        EXPECT_EQ(s->identity(2), c.level_two_type) << c.equation.type_name();
        EXPECT_EQ(s->identity(1), SURFACE_TYPE);
        EXPECT_TRUE(s->equation().equal(c.equation));
    }
    SPHERE* made_ball = keep(new SPHERE(position(1, 0, 0), 3.0));
    EXPECT_EQ(made_ball->radius(), 3.0);
    TORUS* made_ring = keep(new TORUS(position(0, 0, 0), unit_vector(0, 0, 1), 5.0, 1.0));
    EXPECT_EQ(made_ring->major_radius(), 5.0);
    EXPECT_EQ(made_ring->minor_radius(), 1.0);
    ELLIPSE* made_circle = keep(new ELLIPSE(position(0, 0, 0), unit_vector(0, 0, 1), vector(2, 0, 0), 0.5));
    EXPECT_EQ(made_circle->normal().z(), 1.0);
    EXPECT_EQ(made_circle->radius_ratio(), 0.5);
}

TEST_F(GeometryEntities, CopiesAreTransformedAndReversedOnRequest) {
    STRAIGHT* line = keep(new STRAIGHT(position(1, 0, 0), unit_vector(0, 1, 0)));
    transf shift = translate_transf(vector(0, 0, 2));
    // The caller owns the returned curve. It is a plain equation and not an entity, so a
    // unique_ptr holds it instead of keep().
    std::unique_ptr<curve> moved(line->trans_curve(shift, /*reversed=*/1));
    // Parameter 0 is the one that reversal leaves in place, so this point shows the shift alone:
    // (1, 0, 0) goes to (1, 0, 2). The direction checked next shows the reversal.
    position p = moved->eval_position(0.0);
    EXPECT_EQ(p.z(), 2.0);
    EXPECT_EQ(moved->eval_direction(0.0).y(), -1.0);
    EXPECT_EQ(line->equation().eval_position(0.0).z(), 0.0);   // the entity is unchanged

    PLANE* flat = keep(new PLANE(position(0, 0, 0), unit_vector(0, 0, 1)));
    // A null transform means no move, which leaves the reversal as the sole change: the normal
    // goes from +z to -z.
    std::unique_ptr<surface> flipped(flat->trans_surface(nullptr, /*reversed=*/1));
    EXPECT_EQ(flipped->eval_normal(par_pos(0, 0)).z(), -1.0);
    SPHERE* ball = keep(new SPHERE(position(0, 0, 0), 2.0));
    box b = ball->make_box();
    EXPECT_NEAR(b.high().x(), 2.0, 1e-9);
    EXPECT_NEAR(b.low().z(), -2.0, 1e-9);
}

TEST_F(GeometryEntities, ApplyTransformMovesTheEquationOnce) {
    ELLIPSE* circle = keep(new ELLIPSE(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0));
    // Remembers what a transform pass has already moved, so that geometry shared by several owners
    // is not moved once per owner.
    ENTITY_LIST done;
    circle->apply_transform(translate_transf(vector(3, 0, 0)), done);
    // The circle is already in the list, so this call leaves it alone: the centre stays at x = 3
    // instead of going on to 6. A fresh list would move it again.
    circle->apply_transform(translate_transf(vector(3, 0, 0)), done);
    EXPECT_EQ(circle->centre().x(), 3.0);
}

TEST_F(GeometryEntities, EdgeRangesComeFromTheCurve) {
    // A closed edge round a circle takes a whole period; a reversed one the negated range.
    VERTEX* v = new VERTEX(new APOINT(1, 0, 0));
    // Not passed to keep(), because the edges hold it through its use count and it is lost along
    // with them.
    ELLIPSE* circle = new ELLIPSE(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0);
    // Both ends are the same vertex at parameter 0, which alone could also mean an empty range; on
    // a closed curve it is taken as the full turn, 0 to 2 pi.
    EDGE* closed = keep(new EDGE(v, v, circle, FORWARD));
    EXPECT_NEAR(closed->param_range().length(), 2 * std::numbers::pi, 1e-12);
    EXPECT_NEAR(closed->start_param(), 0.0, 1e-12);
    // A quarter arc from (1, 0, 0) to (0, 1, 0), forward and reversed on the same circle.
    VERTEX* a = new VERTEX(new APOINT(1, 0, 0));
    VERTEX* b = new VERTEX(new APOINT(0, 1, 0));
    EDGE* forward = keep(new EDGE(a, b, circle, FORWARD));
    EXPECT_NEAR(forward->start_param(), 0.0, 1e-12);
    EXPECT_NEAR(forward->end_param(), std::numbers::pi / 2, 1e-12);
    // Reversal negates the parameter: b, at pi/2 on the circle, becomes -pi/2, and a stays at 0.
    // The range still ascends from start to end although the arc is run backwards.
    EDGE* reversed = keep(new EDGE(b, a, circle, REVERSED));
    EXPECT_NEAR(reversed->start_param(), -std::numbers::pi / 2, 1e-12);
    EXPECT_NEAR(reversed->end_param(), 0.0, 1e-12);
    // One use for each of the three edges built on it.
    EXPECT_EQ(circle->use_count(), 3);
    // Losing the edges drops the uses; the circle goes with the last.
    for (EDGE* e : {closed, forward, reversed}) e->lose();
    // Shows that the last of the three released the circle; no edge refers to it any more.
    EXPECT_TRUE(circle->is_lost());
}

}  // namespace
