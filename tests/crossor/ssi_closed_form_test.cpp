// Closed-form surface intersections: the number and kind of curves against known answers,
// exact conics, points lying on both surfaces, tangency, coincidence, relations and boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <utility>

#include "crossor/surf_surf.hxx"
#include "solcore/cone.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/plane.hxx"
#include "solcore/sphere.hxx"
#include "solcore/straight.hxx"
#include "solcore/torus.hxx"
#include "ssi_test_support.hxx"

namespace {

using surface_ptr = std::shared_ptr<surface>;

surface_ptr make_plane(position root, vector n) { return std::make_shared<plane>(root, unit_vector(n)); }
surface_ptr make_cylinder(position root, vector axis, double r) {
    unit_vector a(axis);
    return std::make_shared<cone>(root, a, r * perpendicular(a), 1.0, 0.0, 1.0);
}
surface_ptr make_sphere(position c, double r) { return std::make_shared<sphere>(c, r); }
surface_ptr make_torus(position c, vector axis, double big, double small) {
    return std::make_shared<torus>(c, unit_vector(axis), big, small);
}
// A cone of half-angle 45 degrees about z through the circle of radius 1 at the root.
surface_ptr make_cone45(position root) {
    return std::make_shared<cone>(root, unit_vector(0, 0, 1), vector(1, 0, 0), 1.0, std::sqrt(0.5), std::sqrt(0.5));
}

const box unit_region(position(-3, -3, -3), position(3, 3, 3));

struct closed_case {
    std::string name;
    std::function<surface_ptr()> first, second;
    int records;      // records returned
    int curve_type;   // type of every curve (0 for no curve)
    bool tangent;     // every record is a tangent contact
};

class closed_form : public ::testing::TestWithParam<closed_case> {};

TEST_P(closed_form, CountsKindsAndLiesOnBoth) {
    const closed_case& c = GetParam();
    surface_ptr a = c.first(), b = c.second();
    ssi_list list(int_surf_surf(*a, nullptr, nullptr, *b, nullptr, nullptr, unit_region));
    ASSERT_EQ(list.count(), c.records);
    for (surf_surf_int* r : list.records()) {
        EXPECT_EQ(r->cur ? r->cur->type() : 0, c.curve_type);
        EXPECT_EQ(r->tangent, c.tangent);
        // A touch at a point is the curve-less kind 3; a record with a curve is kind 0.
        EXPECT_EQ(r->kind, r->cur ? 0 : ssi_kind_touch_point);
        if (!r->cur) {
            ASSERT_NE(r->start_term, nullptr);
            EXPECT_LE(distance_to(*a, r->start_term->int_point), resabs);
            EXPECT_LE(distance_to(*b, r->start_term->int_point), resabs);
        }
    }
    EXPECT_LE(worst_distance(list, *a, *b), resabs);
}

const closed_case closed_cases[] = {
    {"PlanesCrossing", [] { return make_plane({0, 0, 0}, {0, 0, 1}); },
     [] { return make_plane({0, 0, 0.5}, {1, 0, 1}); }, 1, straight_type, false},
    {"PlanesParallelApart", [] { return make_plane({0, 0, 0}, {0, 0, 1}); },
     [] { return make_plane({0, 0, 1}, {0, 0, 1}); }, 0, 0, false},
    {"PlaneCylinderOblique", [] { return make_plane({0, 0, 0.2}, {0.3, 0, 1}); },
     [] { return make_cylinder({0, 0, 0}, {0, 0, 1}, 1.0); }, 1, ellipse_type, false},
    {"PlaneAlongCylinderAxis", [] { return make_plane({0.5, 0, 0}, {1, 0, 0}); },
     [] { return make_cylinder({0, 0, 0}, {0, 0, 1}, 1.0); }, 2, straight_type, false},
    {"PlaneTangentToCylinder", [] { return make_plane({1, 0, 0}, {1, 0, 0}); },
     [] { return make_cylinder({0, 0, 0}, {0, 0, 1}, 1.0); }, 1, straight_type, true},
    {"PlaneMissesCylinder", [] { return make_plane({1.5, 0, 0}, {1, 0, 0}); },
     [] { return make_cylinder({0, 0, 0}, {0, 0, 1}, 1.0); }, 0, 0, false},
    {"PlaneSphere", [] { return make_plane({0, 0, 0.6}, {0, 0, 1}); },
     [] { return make_sphere({0, 0, 0}, 1.0); }, 1, ellipse_type, false},
    {"PlaneTouchesSphere", [] { return make_plane({0, 0, 1}, {0, 0, 1}); },
     [] { return make_sphere({0, 0, 0}, 1.0); }, 1, 0, true},
    {"PlaneTiltedSphere", [] { return make_plane({0.2, 0.1, 0.3}, {1, 2, 3}); },
     [] { return make_sphere({0, 0, 0}, 1.0); }, 1, ellipse_type, false},
    {"PlaneAcrossTorusAxis", [] { return make_plane({0, 0, 0}, {0, 0, 1}); },
     [] { return make_torus({0, 0, 0}, {0, 0, 1}, 2.0, 0.5); }, 2, ellipse_type, false},
    {"PlaneTopOfTorus", [] { return make_plane({0, 0, 0.5}, {0, 0, 1}); },
     [] { return make_torus({0, 0, 0}, {0, 0, 1}, 2.0, 0.5); }, 1, ellipse_type, true},
    {"PlaneConeAcrossAxis", [] { return make_plane({0, 0, 1}, {0, 0, 1}); },
     [] { return make_cone45({0, 0, 0}); }, 1, ellipse_type, false},
    {"PlaneObliqueCone", [] { return make_plane({0, 0, 1}, {0.3, 0.2, 1}); },
     [] { return make_cone45({0, 0, 0}); }, 1, ellipse_type, false},
    {"PlaneThroughConeApexAndAxis", [] { return make_plane({0, 0, -1}, {1, 0, 0}); },
     [] { return make_cone45({0, 0, 0}); }, 2, straight_type, false},
    {"PlaneAlongConeGeneratorTangent", [] { return make_plane({0, 0, -1}, {1, 0, -1}); },
     [] { return make_cone45({0, 0, 0}); }, 1, straight_type, true},
    // A plane flatter than the generators gives a hyperbola branch: marched and cut at the box.
    {"PlaneSteepThroughCone", [] { return make_plane({0.5, 0, 0}, {1, 0, 0}); },
     [] { return make_cone45({0, 0, 0}); }, 1, intcurve_type, false},
    {"PlaneThroughTorusAxis", [] { return make_plane({0, 0, 0}, {0, 1, 0}); },
     [] { return make_torus({0, 0, 0}, {0, 0, 1}, 2.0, 0.5); }, 2, ellipse_type, false},
    {"PlaneThroughHornTorusAxis", [] { return make_plane({0, 0, 0}, {0, 1, 0}); },
     [] { return make_torus({0, 0, 0}, {0, 0, 1}, 1.0, 1.0); }, 2, ellipse_type, false},
    {"PlaneThroughAppleTorusAxis", [] { return make_plane({0, 0, 0}, {1, 1, 0}); },
     [] { return make_torus({0, 0, 0}, {0, 0, 1}, 1.0, 1.5); }, 2, ellipse_type, false},
    {"PlaneThroughLemonTorusAxis", [] { return make_plane({0, 0, 0}, {1, 0, 0}); },
     [] { return make_torus({0, 0, 0}, {0, 0, 1}, -0.5, 1.5); }, 2, ellipse_type, false},
    // Planes normal to the axis: the latitude circles where the meridian leaves the axis.
    {"PlaneAcrossHornTorusAxis", [] { return make_plane({0, 0, 0.3}, {0, 0, 1}); },
     [] { return make_torus({0, 0, 0}, {0, 0, 1}, 1.0, 1.0); }, 2, ellipse_type, false},
    {"PlaneAcrossAppleTorusAxis", [] { return make_plane({0, 0, 0.5}, {0, 0, 1}); },
     [] { return make_torus({0, 0, 0}, {0, 0, 1}, 1.0, 1.5); }, 1, ellipse_type, false},
    {"SpheresCrossing", [] { return make_sphere({0, 0, 0}, 1.0); },
     [] { return make_sphere({1, 0.5, 0}, 0.8); }, 1, ellipse_type, false},
    {"SpheresTouchingOutside", [] { return make_sphere({0, 0, 0}, 1.0); },
     [] { return make_sphere({2, 0, 0}, 1.0); }, 1, 0, true},
    {"SpheresApart", [] { return make_sphere({0, 0, 0}, 1.0); },
     [] { return make_sphere({2.5, 0, 0}, 1.0); }, 0, 0, false},
    {"SphereOnCylinderAxis", [] { return make_sphere({0, 0, 0.3}, 1.0); },
     [] { return make_cylinder({0, 0, 0}, {0, 0, 1}, 0.6); }, 2, ellipse_type, false},
    {"SphereThroughTorusCentre", [] { return make_sphere({0, 0, 0}, 2.0); },
     [] { return make_torus({0, 0, 0}, {0, 0, 1}, 2.0, 0.5); }, 2, ellipse_type, false},
    {"SphereOnConeAxis", [] { return make_sphere({0, 0, 1}, 1.5); },
     [] { return make_cone45({0, 0, 0}); }, 2, ellipse_type, false},
    {"SphereOnConeAxisTouching", [] { return make_sphere({0, 0, 1}, std::sqrt(2.0)); },
     [] { return make_cone45({0, 0, 0}); }, 1, ellipse_type, true},
    {"CoaxialCylinderTorus", [] { return make_cylinder({0, 0, 0}, {0, 0, 1}, 2.2); },
     [] { return make_torus({0, 0, 0}, {0, 0, 1}, 2.0, 0.5); }, 2, ellipse_type, false},
    {"CylinderInsideTorusHole", [] { return make_cylinder({0, 0, 0}, {0, 0, 1}, 1.5); },
     [] { return make_torus({0, 0, 0}, {0, 0, 1}, 2.0, 0.5); }, 1, ellipse_type, true},
    {"ParallelCylinders", [] { return make_cylinder({0, 0, 0}, {0, 0, 1}, 1.0); },
     [] { return make_cylinder({1, 0.5, 0}, {0, 0, 1}, 0.7); }, 2, straight_type, false},
    {"ParallelCylindersTouching", [] { return make_cylinder({0, 0, 0}, {0, 0, 1}, 1.0); },
     [] { return make_cylinder({1.5, 0, 0}, {0, 0, -1}, 0.5); }, 1, straight_type, true},
    {"EqualCylindersCrossingAxes", [] { return make_cylinder({0, 0, 0}, {0, 0, 1}, 1.0); },
     [] { return make_cylinder({0, 0, 0}, {1, 0, 0}, 1.0); }, 2, ellipse_type, false},
    {"EqualCylindersOblique", [] { return make_cylinder({0, 0, 0}, {0, 0, 1}, 0.8); },
     [] { return make_cylinder({0.3, 0, 0.3}, {1, 0, 1}, 0.8); }, 2, ellipse_type, false},
};

INSTANTIATE_TEST_SUITE_P(pairs, closed_form, ::testing::ValuesIn(closed_cases),
                         [](const auto& info) { return info.param.name; });

const ellipse& as_ellipse(const surf_surf_int& r) { return static_cast<const ellipse&>(*r.cur); }

TEST(closed_form_conics, ObliquePlaneCylinderGivesExactEllipse) {
    // Cylinder radius 1 about z cut by a plane at 60 degrees to the axis: minor radius 1,
    // major radius 1 / cos(angle between the normals).
    surface_ptr p = make_plane({0, 0, 0}, {1, 0, 1});
    surface_ptr c = make_cylinder({0, 0, 0}, {0, 0, 1}, 1.0);
    ssi_list list(int_surf_surf(*p, nullptr, nullptr, *c, nullptr, nullptr, unit_region));
    ASSERT_EQ(list.count(), 1);
    const ellipse& e = as_ellipse(*list.head);
    EXPECT_NEAR(e.major_radius(), std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(e.minor_radius(), 1.0, 1e-12);
    EXPECT_LE((e.centre() - position(0, 0, 0)).len(), 1e-12);
}

TEST(closed_form_conics, CircleRadiiAgainstKnownAnswers) {
    struct radius_case {
        surface_ptr a, b;
        std::vector<double> radii;  // sorted
    };
    const radius_case cases[] = {
        {make_plane({0, 0, 0.6}, {0, 0, 1}), make_sphere({0, 0, 0}, 1.0), {0.8}},
        {make_plane({0, 0, 0.3}, {0, 0, 1}), make_torus({0, 0, 0}, {0, 0, 1}, 2.0, 0.5),
         {2.0 - 0.4, 2.0 + 0.4}},
        {make_sphere({0, 0, 0}, 1.0), make_sphere({1.2, 0, 0}, 1.0), {0.8}},
        {make_plane({0, 0, 2}, {0, 0, 1}), make_cone45({0, 0, 0}), {3.0}},
    };
    for (const radius_case& c : cases) {
        ssi_list list(int_surf_surf(*c.a, nullptr, nullptr, *c.b, nullptr, nullptr, box(position(-5, -5, -5), position(5, 5, 5))));
        std::vector<double> got;
        for (surf_surf_int* r : list.records()) {
            ASSERT_NE(r->cur, nullptr);
            ASSERT_EQ(r->cur->type(), ellipse_type);
            EXPECT_TRUE(as_ellipse(*r).is_circle());
            got.push_back(as_ellipse(*r).major_radius());
        }
        std::sort(got.begin(), got.end());
        ASSERT_EQ(got.size(), c.radii.size());
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.radii[i], 1e-12);
    }
}

TEST(closed_form_records, CurveRunsAlongNormalCrossProductAndRelationsFaceTheSolids) {
    // Plane z = 0.5 (normal up) through the unit sphere: the part of the plane inside the
    // circle is inside the sphere; the part of the sphere above the plane is outside the
    // plane's solid (which lies below it).
    surface_ptr p = make_plane({0, 0, 0.5}, {0, 0, 1});
    surface_ptr s = make_sphere({0, 0, 0}, 1.0);
    ssi_list list(int_surf_surf(*p, nullptr, nullptr, *s, nullptr, nullptr, unit_region));
    ASSERT_EQ(list.count(), 1);
    const surf_surf_int& r = *list.head;
    double mid = 0.5 * (r.start_param + r.end_param);
    position at;
    vector d;
    r.cur->eval(mid, at, &d);
    vector n1 = p->point_normal(at), n2 = s->point_normal(at);
    EXPECT_GT(d % (n1 * n2), 0.0);
    vector left_on_plane = n1 * d;
    bool left_towards_centre = left_on_plane % (position(0, 0, 0.5) - at) > 0.0;
    EXPECT_EQ(r.left_rel[0], left_towards_centre ? ssi_rel_inside : ssi_rel_outside);
    EXPECT_EQ(r.right_rel[0], left_towards_centre ? ssi_rel_outside : ssi_rel_inside);
    vector left_on_sphere = n2 * d;
    bool left_upwards = left_on_sphere.z() > 0.0;
    EXPECT_EQ(r.left_rel[1], left_upwards ? ssi_rel_outside : ssi_rel_inside);
    EXPECT_EQ(r.right_rel[1], left_upwards ? ssi_rel_inside : ssi_rel_outside);
    EXPECT_FALSE(r.tangent);
    EXPECT_EQ(r.start_term, nullptr);
    EXPECT_EQ(r.end_term, nullptr);
}

TEST(closed_form_records, GeneratorsThroughTheApexStartThereWithATerminator) {
    surface_ptr p = make_plane({0, 0, -1}, {1, 0, 0});
    surface_ptr c = make_cone45({0, 0, 0});
    ssi_list list(int_surf_surf(*p, nullptr, nullptr, *c, nullptr, nullptr, unit_region));
    ASSERT_EQ(list.count(), 2);
    for (surf_surf_int* r : list.records()) {
        // Exactly one end is the apex, held by a terminator; the other is cut by the box.
        ASSERT_NE((r->start_term != nullptr), (r->end_term != nullptr));
        const surf_surf_term* apex = r->start_term ? r->start_term : r->end_term;
        EXPECT_LE((apex->int_point - position(0, 0, -1)).len(), 1e-12);
        position at;
        r->cur->eval(r->start_term ? r->start_param : r->end_param, at);
        EXPECT_LE((at - apex->int_point).len(), 1e-12);
    }
}

TEST(closed_form_conics, ObliquePlaneConeGivesTheEllipseThroughTheGenerators) {
    // The 45 degree cone (apex at z = -1) cut by the plane z = 1 + 0.5 x: the generators in the
    // plane y = 0 meet it at x = 4 and x = -4/3, the ends of the major axis.
    surface_ptr p = make_plane({0, 0, 1}, {-0.5, 0, 1});
    surface_ptr c = make_cone45({0, 0, 0});
    ssi_list list(int_surf_surf(*p, nullptr, nullptr, *c, nullptr, nullptr, box(position(-9, -9, -9), position(9, 9, 9))));
    ASSERT_EQ(list.count(), 1);
    const ellipse& e = static_cast<const ellipse&>(*list.head->cur);
    double x1 = 4.0, x2 = -4.0 / 3.0;
    double half = 0.5 * std::hypot(x1 - x2, 0.5 * (x1 - x2));
    EXPECT_NEAR(e.major_radius(), half, 1e-12);
    EXPECT_NEAR(e.centre().x(), 0.5 * (x1 + x2), 1e-12);
    EXPECT_LE(worst_distance(list, *p, *c), 1e-9);
}

TEST(closed_form_records, TangentLineHasTheSameRelationOnBothSides) {
    surface_ptr p = make_plane({1, 0, 0}, {1, 0, 0});
    surface_ptr c = make_cylinder({0, 0, 0}, {0, 0, 1}, 1.0);
    ssi_list list(int_surf_surf(*p, nullptr, nullptr, *c, nullptr, nullptr, unit_region));
    ASSERT_EQ(list.count(), 1);
    const surf_surf_int& r = *list.head;
    EXPECT_TRUE(r.tangent);
    // The plane lies outside the cylinder on both sides; the cylinder below the plane.
    EXPECT_EQ(r.left_rel[0], ssi_rel_outside);
    EXPECT_EQ(r.right_rel[0], ssi_rel_outside);
    EXPECT_EQ(r.left_rel[1], ssi_rel_inside);
    EXPECT_EQ(r.right_rel[1], ssi_rel_inside);
}

// A cylinder dipping a little way into a plane cuts it along two lines close together; the
// sides of each line must be those of a crossing (the strip between the lines inside the
// cylinder), however close the lines, once the dip passes resabs. A dip below resabs is a touch.
TEST(closed_form_records, ShallowDipsCrossOnBothLinesAndTouchesBelowResabs) {
    struct dip { double radius, depth; bool crossing; };
    const dip dips[] = {{0.5, 1e-5, true}, {0.8, 2e-6, true}, {0.3, 1e-3, true}, {0.5, 1e-7, false}};
    for (const dip& d : dips) {
        SCOPED_TRACE(testing::Message() << "radius " << d.radius << " depth " << d.depth);
        surface_ptr p = make_plane({1, 0, 0}, {1, 0, 0});
        surface_ptr c = make_cylinder({1 + d.radius - d.depth, 0, 0}, {0, 0, 1}, d.radius);
        ssi_list list(int_surf_surf(*p, nullptr, nullptr, *c, nullptr, nullptr, unit_region));
        ASSERT_EQ(list.count(), d.crossing ? 2 : 1);
        for (surf_surf_int* r : list.records()) {
            EXPECT_EQ(r->tangent, !d.crossing);
            if (!d.crossing) continue;
            // On the plane the side towards the other line (towards y = 0) is inside the cylinder.
            position at;
            vector along;
            r->cur->eval(0.5 * (r->start_param + r->end_param), at, &along);
            const vector left_on_plane = p->point_normal(at) * along;
            const bool left_towards_middle = left_on_plane.y() * at.y() < 0.0;
            EXPECT_EQ(r->left_rel[0], left_towards_middle ? ssi_rel_inside : ssi_rel_outside);
            EXPECT_EQ(r->right_rel[0], left_towards_middle ? ssi_rel_outside : ssi_rel_inside);
            EXPECT_NE(r->left_rel[1], r->right_rel[1]);
        }
    }
}

TEST(closed_form_records, CoincidentSurfacesGiveTheCoincidentRecord) {
    struct coincidence { surface_ptr a, b; int kind; };
    const coincidence cases[] = {
        {make_plane({0, 0, 1}, {0, 0, 1}), make_plane({3, 2, 1}, {0, 0, 1}), 2},
        {make_plane({0, 0, 1}, {0, 0, 1}), make_plane({0, 0, 1}, {0, 0, -1}), 1},
        {make_sphere({1, 0, 0}, 1.0), make_sphere({1, 0, 0}, -1.0), 1},
        {make_cylinder({0, 0, 0}, {0, 0, 1}, 1.0), make_cylinder({0, 0, 2}, {0, 0, -1}, 1.0), 2},
    };
    for (const coincidence& c : cases) {
        ssi_list list(int_surf_surf(*c.a, nullptr, nullptr, *c.b, nullptr, nullptr, unit_region));
        ASSERT_EQ(list.count(), 1);
        EXPECT_EQ(list.head->cur, nullptr);
        EXPECT_EQ(list.head->kind, c.kind);
        EXPECT_EQ(list.head->left_rel[0], ssi_rel_coincident);
        EXPECT_EQ(list.head->right_rel[1], ssi_rel_coincident);
    }
}

TEST(closed_form_box, LinesAreCutAtTheBox) {
    surface_ptr a = make_plane({0, 0, 0}, {0, 0, 1});
    surface_ptr b = make_plane({0, 0, 0}, {0, 1, 0});
    box region(position(-1, -2, -3), position(2, 2, 3));
    ssi_list list(int_surf_surf(*a, nullptr, nullptr, *b, nullptr, nullptr, region));
    ASSERT_EQ(list.count(), 1);
    position s, e;
    list.head->cur->eval(list.head->start_param, s);
    list.head->cur->eval(list.head->end_param, e);
    EXPECT_NEAR(std::min(s.x(), e.x()), -1.0, 1e-12);
    EXPECT_NEAR(std::max(s.x(), e.x()), 2.0, 1e-12);
}

TEST(closed_form_box, CircleLeavingTheBoxIsCutIntoTheArcsInside) {
    // The circle of radius 0.8 at z = 0.6 against a box that keeps |x| <= 0.4: two arcs.
    surface_ptr p = make_plane({0, 0, 0.6}, {0, 0, 1});
    surface_ptr s = make_sphere({0, 0, 0}, 1.0);
    box region(position(-0.4, -2, -2), position(0.4, 2, 2));
    ssi_list list(int_surf_surf(*p, nullptr, nullptr, *s, nullptr, nullptr, region));
    ASSERT_EQ(list.count(), 2);
    for (surf_surf_int* r : list.records()) {
        position a, b;
        r->cur->eval(r->start_param, a);
        r->cur->eval(r->end_param, b);
        EXPECT_NEAR(std::fabs(a.x()), 0.4, 1e-9);
        EXPECT_NEAR(std::fabs(b.x()), 0.4, 1e-9);
        position mid;
        r->cur->eval(0.5 * (r->start_param + r->end_param), mid);
        EXPECT_TRUE(region.contains(mid));
        // Each arc is the part of the circle with |x| <= 0.4: angle 2 asin(0.4 / 0.8).
        EXPECT_NEAR(r->end_param - r->start_param, 2.0 * std::asin(0.5), 1e-9);
    }
    box away(position(2, 2, 2), position(3, 3, 3));
    ssi_list none(int_surf_surf(*p, nullptr, nullptr, *s, nullptr, nullptr, away));
    EXPECT_EQ(none.count(), 0);
}

// A plane through a torus's axis meets it in its two meridians: the whole tube circles of a
// ring torus, closed; on a spindle (apple or lemon) torus two arcs from one axis point to the
// other; on a horn torus two whole circles from the centre round to it, touching there. Every
// arc ends at the torus's axis points with a terminator (those of a horn torus both at its
// centre), turns through twice the singular angle about its tube circle's centre, and lies on
// both surfaces; in place and turned and moved. The marcher stopped where a horn torus's two
// circles touch.
TEST(closed_form_tori, PlaneThroughTheAxisGivesTheTwoMeridians) {
    struct torus_case {
        const char* name;
        double major, minor;
    };
    const torus_case cases[] = {{"ring", 2.0, 0.5},     {"horn", 1.0, 1.0},      {"apple", 1.0, 1.5},
                                {"lemon", -0.5, 1.5},   {"hollow horn", 1.0, -1.0}};
    const transf turned = rotate_transf(0.7, vector(1, 2, 0)) * translate_transf(vector(0.4, -0.3, 0.2));
    for (const torus_case& c : cases)
        for (const transf& moved : {transf(), turned}) {
            SCOPED_TRACE(std::string(c.name) + (moved.identity() ? " in place" : " turned and moved"));
            const torus t = static_cast<const torus&>(
                *std::unique_ptr<surface>(torus(position(0, 0, 0), unit_vector(0, 0, 1), c.major, c.minor).make_transformed_copy(&moved)));
            std::unique_ptr<surface> cut(plane(position(0, 0, 0), unit_vector(0.6, 0.8, 0)).make_transformed_copy(&moved));
            ssi_list list(int_surf_surf(t, nullptr, nullptr, *cut, nullptr, nullptr, box(position(-5, -5, -5), position(5, 5, 5))));
            ASSERT_EQ(list.count(), 2);
            EXPECT_LE(worst_distance(list, t, *cut), resabs);
            const bool ring = t.shape() == torus_ring;
            const double s = ring ? std::numbers::pi : t.singular_angle();
            const position axis_points[2] = {t.eval_position(par_pos(s, 0.0)), t.eval_position(par_pos(-s, 0.0))};
            position centres[2];
            for (int k = 0; k < 2; ++k) {
                const surf_surf_int& r = *list.records()[k];
                ASSERT_NE(r.cur, nullptr);
                ASSERT_EQ(r.cur->type(), ellipse_type);
                EXPECT_TRUE(as_ellipse(r).is_circle());
                EXPECT_NEAR(as_ellipse(r).major_radius(), std::fabs(c.minor), 1e-12);
                centres[k] = as_ellipse(r).centre();
                EXPECT_NEAR(r.end_param - r.start_param, 2.0 * s, 1e-12);
                EXPECT_FALSE(r.tangent);
                if (ring) {
                    EXPECT_EQ(r.start_term, nullptr);
                    EXPECT_EQ(r.end_term, nullptr);
                    continue;
                }
                ASSERT_NE(r.start_term, nullptr);
                ASSERT_NE(r.end_term, nullptr);
                for (const auto& [term, param] : {std::pair{r.start_term, r.start_param}, std::pair{r.end_term, r.end_param}}) {
                    const double to_axis_point = std::min((term->int_point - axis_points[0]).len(),
                                                          (term->int_point - axis_points[1]).len());
                    EXPECT_LE(to_axis_point, 1e-12);
                    EXPECT_LE((r.cur->eval_position(param) - term->int_point).len(), 1e-12);
                }
                // The two ends are the two axis points, or on a horn torus both its centre.
                EXPECT_NEAR((r.start_term->int_point - r.end_term->int_point).len(), (axis_points[0] - axis_points[1]).len(), 1e-12);
            }
            // The two meridians lie either side of the axis, their circles' centres R apart from it.
            EXPECT_NEAR((centres[0] - centres[1]).len(), 2.0 * std::fabs(c.major), 1e-12);
            EXPECT_LE((interpolate(0.5, centres[0], centres[1]) - t.centre()).len(), 1e-12);
        }
}

// A horn torus's meridian circles cut by a box that keeps z <= 0.5: each circle leaves two arcs,
// one from the centre (a terminator) to the box and one from the box back to the centre; an
// arc is not run through the centre.
TEST(closed_form_tori, HornTorusMeridiansCutByTheBoxEndAtItsCentreAndAtTheBox) {
    surface_ptr t = make_torus({0, 0, 0}, {0, 0, 1}, 1.0, 1.0);
    surface_ptr p = make_plane({0, 0, 0}, {0, 1, 0});
    const box region(position(-3, -3, -3), position(3, 3, 0.5));
    ssi_list list(int_surf_surf(*t, nullptr, nullptr, *p, nullptr, nullptr, region));
    ASSERT_EQ(list.count(), 4);
    EXPECT_LE(worst_distance(list, *t, *p), resabs);
    for (surf_surf_int* r : list.records()) {
        ASSERT_NE(r->cur, nullptr);
        // One end is the centre, held by a terminator; the other is cut by the box at z = 0.5.
        ASSERT_NE((r->start_term != nullptr), (r->end_term != nullptr));
        const surf_surf_term* centre = r->start_term ? r->start_term : r->end_term;
        EXPECT_LE((centre->int_point - position(0, 0, 0)).len(), 1e-12);
        const position cut = r->cur->eval_position(r->start_term ? r->end_param : r->start_param);
        EXPECT_NEAR(cut.z(), 0.5, 1e-9);
        for (int i = 1; i < 20; ++i)
            EXPECT_LE(r->cur->eval_position(r->start_param + (r->end_param - r->start_param) * i / 20).z(), 0.5 + 1e-9);
    }
}

TEST(closed_form_transforms, MovedSurfacesGiveTheMovedCurve) {
    surface_ptr p = make_plane({0, 0, 0.6}, {0, 0, 1});
    surface_ptr s = make_sphere({0, 0, 0}, 1.0);
    transf move = translate_transf(vector(0.5, 0, 0)) * rotate_transf(0.3, vector(0, 1, 0));
    ssi_list list(int_surf_surf(*p, nullptr, &move, *s, nullptr, &move, box(position(-5, -5, -5), position(5, 5, 5))));
    ASSERT_EQ(list.count(), 1);
    const ellipse& e = as_ellipse(*list.head);
    EXPECT_NEAR(e.major_radius(), 0.8, 1e-12);
    EXPECT_LE((e.centre() - position(0, 0, 0.6) * move).len(), 1e-12);
}

}  // namespace

namespace {

// Through the points where equal crossing cylinders touch, each ellipse passes from one
// cylinder's inside to its outside: the sides are kept for each piece between the split points
// and the record's own are unknown where they change.
TEST(closed_form_splits, SidesOfTouchingCylindersAreKeptPerPiece) {
    surface_ptr a = make_cylinder({0, 0, 0}, {0, 0, 1}, 1.0);
    surface_ptr b = make_cylinder({0, 0, 0}, {1, 0, 0}, 1.0);
    ssi_list list(int_surf_surf(*a, nullptr, nullptr, *b, nullptr, nullptr, unit_region));
    ASSERT_EQ(list.count(), 2);
    for (surf_surf_int* r : list.records()) {
        ASSERT_EQ(r->piece_rels.size(), 4u * (r->split_count + 1));
        bool changes = false;
        for (size_t i = 4; i < r->piece_rels.size(); ++i) changes |= r->piece_rels[i] != r->piece_rels[i - 4];
        EXPECT_TRUE(changes);
        for (int v : r->piece_rels) EXPECT_TRUE(v == ssi_rel_inside || v == ssi_rel_outside);
        // A side that changes over is unknown on the record.
        for (int k = 0; k < 2; ++k)
            for (size_t i = 4; i < r->piece_rels.size(); i += 4) {
                if (r->piece_rels[i + k] != r->piece_rels[k]) {
                    EXPECT_EQ(r->left_rel[k], ssi_rel_unknown);
                }
            }
        // Setting the split points again forgets the pieces.
        r->set_split_params(0, nullptr);
        EXPECT_TRUE(r->piece_rels.empty());
    }
}

// Equal cylinders with crossing axes touch where their two ellipses cross, at (0, +-1, 0):
// each ellipse is split there and nowhere else; a plane's ellipse on a cylinder has no split.
TEST(closed_form_splits, EqualCylindersAreSplitWhereTheyTouch) {
    surface_ptr a = make_cylinder({0, 0, 0}, {0, 0, 1}, 1.0);
    surface_ptr b = make_cylinder({0, 0, 0}, {1, 0, 0}, 1.0);
    ssi_list list(int_surf_surf(*a, nullptr, nullptr, *b, nullptr, nullptr, unit_region));
    ASSERT_EQ(list.count(), 2);
    for (surf_surf_int* r : list.records()) {
        ASSERT_EQ(r->split_count, 2);
        for (int k = 0; k < 2; ++k) {
            position p;
            r->cur->eval(r->split_params[k], p);
            EXPECT_NEAR(std::fabs(p.y()), 1.0, 1e-9);
            EXPECT_NEAR(p.x(), 0.0, 1e-9);
            EXPECT_NEAR(p.z(), 0.0, 1e-9);
        }
    }
    surface_ptr cut = make_plane({0, 0, 0.1}, {0.3, 0, 1});
    ssi_list ellipse_list(int_surf_surf(*cut, nullptr, nullptr, *a, nullptr, nullptr, unit_region));
    ASSERT_EQ(ellipse_list.count(), 1);
    EXPECT_EQ(ellipse_list.head->split_count, 0);
}

}  // namespace

// A plane and a cylinder facing its axis (the face of a round hole or notch, its solid outside
// the radius), crossing along two upright lines: the relations of all four sides, worked by hand.
// The plane y = -5 faces -y (its solid at y > -5); the cylinder of radius 1.5 about the upright
// line through (2, -5) faces inwards. On the line x = 0.5 the normals are -y and +x, so the
// curve runs up (+z); left of it on the plane is -x, outside the radius (inside the cylinder's
// solid), and left of it on the cylinder is -y, outside the plane's solid. On x = 3.5 the
// cylinder faces -x: the curve runs down, left on the plane is +x (inside the cylinder's solid
// again) and left on the cylinder is -y (outside the plane's solid).
TEST(closed_form_records, PlaneAcrossACylinderFacingItsAxisGivesTheSidesOfEachLine) {
    surface_ptr p = make_plane({0, -5, 0}, {0, -1, 0});
    surface_ptr c = make_cylinder({2, -5, 0}, {0, 0, 1}, 1.5);
    c->negate();
    struct line { double x, dz; };
    const line lines[] = {{0.5, 1.0}, {3.5, -1.0}};
    ssi_list list(int_surf_surf(*p, nullptr, nullptr, *c, nullptr, nullptr, box(position(-9, -9, 3), position(9, 9, 8))));
    ASSERT_EQ(list.count(), 2);
    for (const line& l : lines) {
        SCOPED_TRACE(testing::Message() << "line x = " << l.x);
        const surf_surf_int* found = nullptr;
        for (surf_surf_int* r : list.records()) {
            position at;
            r->cur->eval(0.5 * (r->start_param + r->end_param), at);
            if (std::fabs(at.x() - l.x) < 1e-9 && std::fabs(at.y() + 5.0) < 1e-9) found = r;
        }
        ASSERT_NE(found, nullptr);
        position at;
        vector along;
        found->cur->eval(0.5 * (found->start_param + found->end_param), at, &along);
        EXPECT_GT(along.z() * l.dz, 0.0);
        EXPECT_FALSE(found->tangent);
        EXPECT_EQ(found->left_rel[0], ssi_rel_inside);
        EXPECT_EQ(found->right_rel[0], ssi_rel_outside);
        EXPECT_EQ(found->left_rel[1], ssi_rel_outside);
        EXPECT_EQ(found->right_rel[1], ssi_rel_inside);
    }
}
