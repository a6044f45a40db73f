// Booleans of crossing cylinders through the public function: the union's volume against its
// closed form or its integral, and point containment in the result on both sides of every kind
// of face it has (the arms' cylinders, the end discs, the saddle curves where they meet).
#include "setrix.hxx"

#include "crossor/containment.hxx"
#include "makrin.hxx"
#include "body_volume.hxx"
#include "split_model_checks.hxx"
#include "face_lookup.hxx"
#include "solcore/copy.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/topology.hxx"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;

class CurvedBoolean : public ::testing::Test {
protected:
    void SetUp() override { initialize_booleans(); }
    void TearDown() override { terminate_booleans(); }
};

// A cylinder of the radius and height 40 along z, centred on the origin, turned to run along y
// and moved by `offset` when asked.
BODY* cylinder(double radius, bool along_y = false, const vector& offset = vector()) {
    BODY* b = nullptr;
    EXPECT_TRUE(api_make_frustum(40, radius, radius, radius, b).ok());
    if (along_y) {
        EXPECT_TRUE(api_apply_transf(b, rotate_transf(pi / 2, vector(1, 0, 0))).ok());
    }
    if (offset.len() > 0) {
        EXPECT_TRUE(api_apply_transf(b, translate_transf(offset)).ok());
    }
    return b;
}

double volume_of(BODY* body) { return spline_body_volume(body, 1e-9); }

// The volume common to x^2 + y^2 <= a^2 and (x - d)^2 + z^2 <= b^2 (both long enough):
// the integral over x of the rectangle 2 sqrt(a^2 - x^2) by 2 sqrt(b^2 - (x - d)^2), by
// Gauss-Legendre on x = mid + half sin(s), which takes away the square roots' end behaviour.
double crossing_common_volume(double a, double b, double d) {
    const double low = std::max(-a, d - b), high = std::min(a, d + b);
    const double mid = 0.5 * (low + high), half = 0.5 * (high - low);
    // 10-point Gauss-Legendre nodes and weights on [-1, 1], over 64 pieces of [-pi/2, pi/2].
    const double nodes[5] = {0.1488743389816312, 0.4333953941292472, 0.6794095682990244, 0.8650633666889845,
                             0.9739065285171717};
    const double weights[5] = {0.2955242247147529, 0.2692667193099963, 0.2190863625159820, 0.1494513491505806,
                               0.0666713443086881};
    constexpr int pieces = 64;
    double sum = 0;
    for (int p = 0; p < pieces; ++p) {
        const double s0 = -pi / 2 + pi * p / pieces, s1 = s0 + pi / pieces;
        const double sm = 0.5 * (s0 + s1), sh = 0.5 * (s1 - s0);
        for (int k = 0; k < 5; ++k)
            for (double sign : {-1.0, 1.0}) {
                const double s = sm + sign * sh * nodes[k];
                const double x = mid + half * std::sin(s);
                const double area = 4 * std::sqrt(std::max(0.0, a * a - x * x)) *
                                    std::sqrt(std::max(0.0, b * b - (x - d) * (x - d)));
                sum += weights[k] * sh * area * half * std::cos(s);
            }
    }
    return sum;
}

TEST_F(CurvedBoolean, CrossingCylindersUniteToTheirVolumeAndClassifyPointsOnEverySide) {
    BODY* blank = cylinder(5);
    BODY* tool = cylinder(4, /*along_y=*/true);
    ASSERT_TRUE(api_boolean(tool, blank, bool_unite).ok());
    EXPECT_NEAR(volume_of(blank), 4693.910316, 1e-5);
    EXPECT_NEAR(crossing_common_volume(5, 4, 0), pi * 25 * 40 + pi * 16 * 40 - 4693.910316, 1e-5);
    struct probe {
        position point;
        point_containment expected;
    };
    const probe probes[] = {
        {position(0, 0, 0), point_inside},        {position(0, 0, 19.5), point_inside},
        {position(0, 19.5, 0), point_inside},     {position(4.9, 0, 10), point_inside},
        {position(0, 10, 3.9), point_inside},     {position(4.5, 4.5, 0), point_outside},
        {position(0, 10, 4.1), point_outside},    {position(0, 0, 20.5), point_outside},
        {position(0, 20.5, 0), point_outside},    {position(3.6, 3.6, 3.6), point_outside},
        {position(5, 0, 10), point_boundary},     {position(0, 10, 4), point_boundary},
        {position(0, 0, 20), point_boundary},     {position(0, 20, 1), point_boundary},
        // On the saddle curve where the arms meet: x^2 + y^2 = 25, x^2 + z^2 = 16.
        {position(0, 5, 4), point_boundary},      {position(4, 3, 0), point_boundary},
    };
    for (const probe& p : probes)
        EXPECT_EQ(point_in_body(p.point, blank), p.expected)
            << p.point.x() << " " << p.point.y() << " " << p.point.z();
    api_del_entity(blank);
}

TEST_F(CurvedBoolean, EqualCylindersOffsetUniteToTheIntegratedVolume) {
    // Equal cylinders of radius 5 whose axes cross at right angles 0.5 apart: the saddle
    // curves pass close to the touching points of the symmetric case.
    BODY* blank = cylinder(5);
    BODY* tool = cylinder(5, /*along_y=*/true, vector(0.5, 0, 0));
    ASSERT_TRUE(api_boolean(tool, blank, bool_unite).ok());
    const double expected = 2 * pi * 25 * 40 - crossing_common_volume(5, 5, 0.5);
    EXPECT_NEAR(volume_of(blank), expected, 1e-5 * expected);
    EXPECT_EQ(point_in_body(position(0.25, 0, 0), blank), point_inside);
    EXPECT_EQ(point_in_body(position(4.8, 4.8, 4.8), blank), point_outside);
    EXPECT_EQ(point_in_body(position(0, 5, 0), blank), point_inside);
    EXPECT_EQ(point_in_body(position(0, 10, 4.5), blank), point_inside);
    EXPECT_EQ(point_in_body(position(5.5, 10, 0), blank), point_boundary);
    api_del_entity(blank);
}

// The unions above measured at each accuracy asked: the volume lies within the accuracy the
// measurement reports, which meets the one asked. Their intersection curves are fitted splines
// whose boundary paths run span by span between the knots (their rates kink there), each span
// by the 7-point rule where the accuracy allows, and by equal pieces across the knots at the
// coarse accuracies the Boolean's result check asks (1e-3): a rule that fell short would show
// here as a volume outside what it reports.
TEST_F(CurvedBoolean, CrossingUnionsMeasureWithinTheAccuracyTheyReport) {
    struct union_case {
        const char* name;
        double radius, offset;
        double exact;
    };
    const union_case cases[] = {
        // 1640 pi less 8 times the integral of sqrt(16 - x^2) sqrt(25 - x^2) over [0, 4].
        {"crossing r5/r4", 4, 0, 4693.91031627414626},
        {"equal offset 0.5", 5, 0.5, 2 * pi * 25 * 40 - crossing_common_volume(5, 5, 0.5)},
    };
    for (const union_case& u : cases)
        for (double asked : {1e-3, 1e-4, 1e-6, 1e-9}) {
            BODY* blank = cylinder(5);
            BODY* tool = cylinder(u.radius, /*along_y=*/true, vector(u.offset, 0, 0));
            ASSERT_TRUE(api_boolean(tool, blank, bool_unite).ok()) << u.name;
            double volume = 0, accuracy = 0;
            ASSERT_TRUE(measure_body_volume(blank, asked, volume, accuracy).ok()) << u.name;
            EXPECT_LE(accuracy, asked) << u.name << " asked " << asked;
            EXPECT_LE(std::fabs(volume - u.exact), accuracy * u.exact) << u.name << " asked " << asked;
            api_del_entity(blank);
        }
}


// A ball of radius 30 less a cap cut off by a plane, the cap's axis turned about x so that its
// rim passes the pole near by (0.003, 1e-4 of a turn in angle), through it, and farther off.
// Past the pole the rim's longitude sweeps half a turn within a few thousandths: the result's
// volume and its sphere face's area against their closed forms, within the accuracy reported.
TEST_F(CurvedBoolean, BallLessACapWhoseRimPassesNearThePoleMeasuresItsClosedForm) {
    constexpr double radius = 30.0, cap_angle = 0.1935;
    for (double turn : {0.1934, 0.1935, 0.19, 0.2}) {
        SCOPED_TRACE(turn);
        BODY* ball = nullptr;
        BODY* block = nullptr;
        ASSERT_TRUE(api_make_sphere(radius, ball).ok());
        const double distance = radius * std::cos(cap_angle);
        ASSERT_TRUE(api_solid_block(position(-100, -100, distance), position(100, 100, 200), block).ok());
        ASSERT_TRUE(api_apply_transf(block, rotate_transf(turn, vector(1, 0, 0))).ok());
        ASSERT_TRUE(api_boolean(block, ball, bool_subtract).ok());
        const double h = radius - distance;
        const double exact = 4 * pi * radius * radius * radius / 3 - pi * h * h * (3 * radius - h) / 3;
        double volume = 0, accuracy = -1;
        ASSERT_TRUE(measure_body_volume(ball, 1e-9, volume, accuracy).ok());
        EXPECT_NEAR(volume, exact, 1e-9 * exact);
        EXPECT_LE(std::fabs(volume - exact), accuracy * exact);
        const unit_vector axis(0, -std::sin(turn), std::cos(turn));
        FACE* round = face_through(ball, sphere_type, position(0, 0, 0) - radius * axis);
        ASSERT_NE(round, nullptr);
        double area = 0, area_accuracy = -1;
        ASSERT_TRUE(api_ent_area(round, 1e-9, area, area_accuracy).ok());
        const double exact_area = 4 * pi * radius * radius - 2 * pi * radius * h;
        EXPECT_NEAR(area, exact_area, 1e-9 * exact_area);
        EXPECT_LE(std::fabs(area - exact_area), area_accuracy * exact_area);
        api_del_entity(ball);
    }
}


// A cone of height 10 and radius 5 less the tip cut off by a plane steep enough (its slope m
// with k m = 0.99, k = r / h) that its ellipse reaches near the apex at one end, a fraction of
// the slant height from it, and 200 times as far at the other: past the apex the ellipse's
// angle about the axis sweeps half a turn within that distance. The tip is the oblique cone
// over the ellipse, of volume pi k^2 z0^3 / (3 (1 - k^2 m^2)^(3/2)) for the plane at depth
// z0 + m y below the apex.
TEST_F(CurvedBoolean, ConeLessATipWhoseEllipsePassesNearTheApexMeasuresItsClosedForm) {
    constexpr double height = 10.0, radius = 5.0, k = radius / height, m = 0.99 / k;
    const double slant = std::sqrt(height * height + radius * radius);
    for (double fraction : {1e-3, 1e-4, 1e-5}) {
        SCOPED_TRACE(fraction);
        const double z0 = fraction * slant * (1 + k * m) / std::sqrt(1 + k * k);
        BODY* cone = nullptr;
        BODY* block = nullptr;
        ASSERT_TRUE(api_make_frustum(height, radius, radius, 0.0, cone).ok());
        ASSERT_TRUE(api_solid_block(position(-100, -100, 0), position(100, 100, 100), block).ok());
        ASSERT_TRUE(api_apply_transf(block, rotate_transf(-std::atan(m), vector(1, 0, 0))).ok());
        ASSERT_TRUE(api_apply_transf(block, translate_transf(vector(0, 0, height / 2 - z0))).ok());
        ASSERT_TRUE(api_boolean(block, cone, bool_subtract).ok());
        const double tip = pi * k * k * z0 * z0 * z0 / (3 * std::pow(1 - k * k * m * m, 1.5));
        const double exact = pi * radius * radius * height / 3 - tip;
        double volume = 0, accuracy = -1;
        ASSERT_TRUE(measure_body_volume(cone, 1e-9, volume, accuracy).ok());
        EXPECT_NEAR(volume, exact, 1e-9 * exact);
        EXPECT_LE(std::fabs(volume - exact), accuracy * exact);
        api_del_entity(cone);
    }
}

}  // namespace
