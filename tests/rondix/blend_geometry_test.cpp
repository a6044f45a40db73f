// The blend geometry values: wrong-kind access, copies and self-assignment, negation within
// the base period (and its end on an unbounded range), the line and circle tests and the use
// count of the shared face-face geometry.
#include "blend_test_support.hxx"

#include <numbers>

#include "solcore/api_frame.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/plane.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"

namespace {

constexpr double two_pi = 2.0 * std::numbers::pi;

// The ratio 1.0 makes the ellipse a circle, with the length of the reference direction as its
// radius. The defaults put it at the origin, about the z axis.
ellipse unit_circle(const position& centre = position(0, 0, 0), const unit_vector& normal = unit_vector(0, 0, 1)) {
    return ellipse(centre, normal, reference_direction(normal), 1.0);
}

TEST(PointCur, WrongKindAccessRaises) {
    point_cur unset;
    // An unset element refuses all these calls, including the setter set_cur(). By contrast,
    // set_range() and set_pos_uv() below are accepted without an error.
    for (auto access : std::vector<std::function<void()>>{
             [&] { (void)unset.cur(); }, [&] { (void)unset.aux_surf(); }, [&] { (void)unset.range(); },
             [&] { (void)unset.pos(); }, [&] { (void)unset.other_pcur(); }, [&] { unset.set_cur(unit_circle()); }})
        EXPECT_EQ(raised(access), "BL_POINT_CUR");
    unset.set_range(interval(0, 1));
    unset.set_pos_uv(par_pos(1, 2));
    point_cur_surf none;
    EXPECT_EQ(raised([&] { (void)none.pc(); }), "BL_POINT_CUR_SURF");
    EXPECT_EQ(raised([&] { (void)none.surf(); }), "BL_POINT_CUR_SURF");
    point_cur_surf flat{plane()};
    EXPECT_TRUE(flat.is_surface());
    EXPECT_EQ(raised([&] { (void)flat.pc(); }), "BL_POINT_CUR_SURF");
}

TEST(PointCur, PointsKeepTheirOwnParametersAndCopiesSurviveTheOriginal) {
    point_cur without(position(1, 2, 3), 0.5, NULL_REF);
    EXPECT_TRUE(is_null_ref(without.pos_uv()));
    point_cur copy_without(without);
    EXPECT_TRUE(is_null_ref(copy_without.pos_uv()));
    auto* with = new point_cur(position(1, 2, 3), 0.5, par_pos(0.25, 0.75));
    point_cur copy(*with);
    // The original goes first, so the reads below succeed only if the copy holds its own surface
    // parameters.
    delete with;
    EXPECT_EQ(copy.pos_uv(), par_pos(0.25, 0.75));
    // A point has a range too, the single parameter value 0.5.
    EXPECT_EQ(copy.range(), interval(0.5));
    // Assignment to itself keeps the curve; from NULL_REF leaves it unset.
    point_cur curve_element(unit_circle(), interval(0, 1), plane(), NULL_REF, NULL_REF, NULL_REF);
    // Assigning through the reference makes source and target the same object. An assignment that
    // freed the old curve before copying would lose it here.
    point_cur& alias = curve_element;
    curve_element = alias;
    ASSERT_TRUE(curve_element.is_curve());
    ASSERT_NE(curve_element.cur(), nullptr);
    EXPECT_TRUE(curve_element.is_circle());
    EXPECT_NE(curve_element.aux_surf(), nullptr);
    point_cur_surf wrapped(curve_element);
    point_cur_surf& same = wrapped;
    wrapped = same;
    EXPECT_TRUE(wrapped.is_curve());
    // The cast turns the null reference into a point_cur source, which the assignment has to
    // recognise before reading from it.
    curve_element = static_cast<const point_cur&>(NULL_REF);
    EXPECT_EQ(curve_element.type(), pc_unset);
}

TEST(PointCur, NegationStaysInTheBasePeriod) {
    // A circle limited to one period [-2pi, 0]: negated, its base range is [0, 2pi].
    ellipse circle = unit_circle();
    circle.limit(interval(-two_pi, 0.0));
    ASSERT_TRUE(circle.periodic());
    point_cur element(circle, interval(0.5, 1.0), NULL_REF, NULL_REF, NULL_REF, NULL_REF);
    element.negate();
    // Negating [0.5, 1.0] gives [-1.0, -0.5], which lies outside the new base range, so one period
    // is added: [2pi - 1.0, 2pi - 0.5], about [5.283, 5.783].
    EXPECT_NEAR(element.range().start_pt(), two_pi - 1.0, 1e-12);
    EXPECT_NEAR(element.range().end_pt(), two_pi - 0.5, 1e-12);
    // An unbounded range has no place in a period: negation ends and leaves it unbounded.
    point_cur unbounded(unit_circle());
    unbounded.negate();
    EXPECT_TRUE(unbounded.range().infinite_interval());
    point_cur point(position(1, 0, 0), 0.5, NULL_REF);
    point.negate();
    // A point keeps its parameter when negated: 0.5 does not become -0.5.
    EXPECT_EQ(point.range(), interval(0.5));
}

TEST(PointCur, ParallelCoaxialAndOnSphere) {
    point_cur x_axis(straight(position(0, 0, 0), unit_vector(1, 0, 0)));
    point_cur same_line(straight(position(3, 0, 0), unit_vector(1, 0, 0)));
    point_cur shifted(straight(position(0, 1, 0), unit_vector(1, 0, 0)));
    point_cur point(position(0, 0, 0), 0.0, NULL_REF);
    // Two straights on the same line do not count as parallel; the one moved by 1 in y does. A
    // point is parallel to nothing here.
    EXPECT_FALSE(x_axis.parallel(same_line));
    EXPECT_TRUE(x_axis.parallel(shifted));
    EXPECT_FALSE(x_axis.parallel(point));
    point_cur circle(unit_circle());
    point_cur tilted(unit_circle(position(0, 0, 2), unit_vector(1, 0, 0)));
    EXPECT_TRUE(circle.coaxial(point));
    EXPECT_FALSE(point.coaxial(point));
    // The second circle is turned to face along x, yet it passes, its centre (0, 0, 2) being on
    // the z axis of the first. The point below lies 0.5 off that axis and fails.
    EXPECT_TRUE(circle.coaxial(tilted));
    point_cur off_axis(position(0.5, 0, 1), 0.0, NULL_REF);
    EXPECT_FALSE(circle.coaxial(off_axis));
}

TEST(FfblendGeom, UseCountDeletesAtZero) {
    // The creator holds the first use, so the count starts at 1 and each add() needs its own
    // remove().
    auto* geom = new ffblend_geom(point_cur(), point_cur(), point_cur(position(0, 0, 0), 0.0, NULL_REF), nullptr);
    EXPECT_EQ(geom->use_count(), 1);
    EXPECT_EQ(geom->add(), geom);
    EXPECT_EQ(geom->use_count(), 2);
    // Going from 2 to 1 leaves the object alive, so its members can still be read below.
    geom->remove();
    EXPECT_EQ(geom->use_count(), 1);
    EXPECT_TRUE(geom->spine.is_point());
    EXPECT_FALSE(geom->start.known());
    // Known and found are separate answers: after this call the end counts as known although no
    // intersection was found.
    geom->end.set_cc_x_info();
    EXPECT_TRUE(geom->end.known());
    EXPECT_FALSE(geom->end.found());
    geom->remove();  // deleted; the address sanitiser build catches any use after this
}

}  // namespace
