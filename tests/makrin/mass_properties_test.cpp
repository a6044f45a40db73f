// Mass properties of every primitive against closed forms, the selector, and the conversion
// of the intersectors' moments into the published results.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "zq_husk/mass_results.hxx"
#include "makrin.hxx"
#include "solcore/entity.hxx"
#include "solcore/tolerance.hxx"
#include "topology_counts.hxx"
#include "constructors_fixture.hxx"

namespace {

// Builds solids with the fixture's makers, runs them through the api calls and compares the
// volumes, centroids, inertia, areas and axes that come back with numbers worked out by hand. The
// table of cases drives one parameterised test through the whole path from body to results, while
// the single tests take up the selector, a sheet, faces and refusals. The last group skips bodies
// altogether and feeds invented moments straight into the conversion, so an error there can be
// told from one in the integration. The state shared between tests is an option that some of them
// set and the fixture puts back.
constexpr double pi = std::numbers::pi;

class MassProperties : public ConstructorsTest {
protected:
    // Runs even after a failed ASSERT, so a value of the option set by one test can't reach the
    // next. The option goes back first, then the base fixture tears down.
    void TearDown() override {
        makrin_props_option.reset();
        ConstructorsTest::TearDown();
    }
};

// Closed forms: volume, centroid and the moments ∫x², ∫y², ∫z² about the model origin.
struct mass_case {
    // Not unique: a shape listed for both settings of the option has the same name twice, and only
    // props tells the two apart.
    const char* name;
    std::function<BODY*()> make;
    bool props;
    double volume;
    position centroid;
    // Taken about the model origin, not the centroid, so a solid off the origin carries the shift:
    // for the cone, 3·9/80 about its centroid plus 0.75² = 0.5625, times the volume. A zero vector
    // means that no closed form is given, and the inertia checks are then skipped.
    vector second;  // (∫x², ∫y², ∫z²)
};

// GoogleTest finds this by argument-dependent lookup and prints it for a failing case; without it
// the parameter would appear as raw bytes.
void PrintTo(const mass_case& c, std::ostream* os) { *os << c.name << (c.props ? " props" : ""); }

// Solid torus, major R, minor r, from its moments of inertia I_z = V (R² + 3r²/4) and
// I_x = V (R²/2 + 5r²/8).
vector torus_second(double R, double r) {
    // Pappus: the disc's area π r² times the path 2π R of its centre. For R = 3, r = 1 this is
    // 6π², and the moments below give I_z = 9.75 V, I_x = 5.125 V and so ∫z² = 5.125 V − 4.875 V =
    // V/4.
    double v = 2 * pi * pi * R * r * r;
    double iz = v * (R * R + 0.75 * r * r), ix = v * (0.5 * R * R + 0.625 * r * r);
    double zz = ix - iz / 2;  // ∫z² = I_x − ∫y², ∫x² = ∫y² = I_z / 2
    return {iz / 2, iz / 2, zz};
}

// The solid swept by the part x ≥ 0 of the disc of radius r centred at distance R < r from
// the axis (a torus reaching its axis): volume by Pappus over the disc less its segment.
double apple_volume(double R, double r) {
    // Area of the cap of the disc that lies beyond the axis, at x < 0. The acos and the root need
    // 0 ≤ R ≤ r; for R = 1, r = 2 the cap is 4π/3 − √3 ≈ 2.457.
    double segment = r * r * std::acos(R / r) - R * std::sqrt(r * r - R * R);
    // First moment about the axis of what is left. The cap's own moment is segment·R − (2/3)(r² −
    // R²)^1.5, a negative number, so taking it away from the disc's π r² R raises the sum: 12.566
    // − 2.457 + 3.464 ≈ 13.574 for R = 1, r = 2.
    double moment = pi * r * r * R - segment * R + (2.0 / 3.0) * std::pow(r * r - R * R, 1.5);
    return 2 * pi * moment;
}

// The part x ≥ 0 of the disc centred at distance |R| < r behind the axis (R < 0, a lemon).
double lemon_volume(double R, double r) {
    // With the centre behind the axis only the cap at x ≥ 0 sweeps the solid. Its moment about the
    // disc's centre is (2/3)(r² − d²)^1.5, and moving to the axis takes off d times its area:
    // 3.464 − 2.457 ≈ 1.007 for d = 1, r = 2.
    double d = std::fabs(R);
    double segment = r * r * std::acos(d / r) - d * std::sqrt(r * r - d * d);
    return 2 * pi * ((2.0 / 3.0) * std::pow(r * r - d * d, 1.5) - d * segment);
}

// Circular ends only. The frustum in the table, h = 2 with radii 2 and 1, gives 2π/3 · (4 + 2 + 1)
// = 14π/3.
double frustum_volume(double h, double r1, double r2) { return pi * h / 3 * (r1 * r1 + r1 * r2 + r2 * r2); }

// The solids are centred at half height, so a centroid measured from the base has h/2 taken off:
// the frustum's 11/14 becomes 11/14 − 1 = −3/14, the cone's 3/4 becomes 3/4 − 3/2 = −0.75. Rows
// that differ only in the flag must reach the same closed forms with the option on and off. The
// pyramid's radii √2 give a square base of side 2, hence a volume of 4 · 3 / 3 = 4.
const mass_case mass_cases[] = {
    {"box", [] { return make_parallelepiped(2, 4, 6); }, false, 48, position(0, 0, 0),
     vector(48 * 4 / 12.0, 48 * 16 / 12.0, 48 * 36 / 12.0)},
    {"hexagonal prism", [] { return make_prism(2, 1, 1, 6); }, false, 2 * 1.5 * std::sqrt(3.0), position(0, 0, 0),
     vector(2 * 5 * std::sqrt(3.0) / 16, 2 * 5 * std::sqrt(3.0) / 16, 1.5 * std::sqrt(3.0) * 8 / 12)},
    {"square pyramid", [] { return make_pyramid(3, std::sqrt(2.0), std::sqrt(2.0), 0, 4); }, false, 4.0,
     position(0, 0, -0.75), vector(4.0 / 5 * 2 / 4 * 2, 4.0 / 5 * 2 / 4 * 2, 4 * (3 * 9 / 80.0 + 0.5625))},
    {"cylinder", [] { return make_cylinder(2, 1, 1); }, false, 2 * pi, position(0, 0, 0),
     vector(pi / 2, pi / 2, 2 * pi / 3)},
    {"cylinder", [] { return make_cylinder(2, 1, 1); }, true, 2 * pi, position(0, 0, 0),
     vector(pi / 2, pi / 2, 2 * pi / 3)},
    {"elliptic cylinder", [] { return make_cylinder(2, 2, 1); }, false, 4 * pi, position(0, 0, 0),
     vector(4 * pi, pi, 4 * pi / 3)},
    {"cone", [] { return make_frustum(3, 1, 1, 0); }, false, pi, position(0, 0, -0.75),
     vector(pi * 3 / 20, pi * 3 / 20, pi * (3 * 9 / 80.0 + 0.5625))},
    {"cone", [] { return make_frustum(3, 1, 1, 0); }, true, pi, position(0, 0, -0.75),
     vector(pi * 3 / 20, pi * 3 / 20, pi * (3 * 9 / 80.0 + 0.5625))},
    // Centroid height above the base h (r1² + 2 r1 r2 + 3 r2²) / (4 (r1² + r1 r2 + r2²)) = 11/14.
    {"frustum", [] { return make_frustum(2, 2, 2, 1); }, false, frustum_volume(2, 2, 1), position(0, 0, -3.0 / 14),
     vector(0, 0, 0)},
    {"sphere", [] { return make_sphere(2); }, false, 32 * pi / 3, position(0, 0, 0),
     vector(32 * pi / 3 * 4 / 5, 32 * pi / 3 * 4 / 5, 32 * pi / 3 * 4 / 5)},
    {"sphere", [] { return make_sphere(2); }, true, 32 * pi / 3, position(0, 0, 0),
     vector(32 * pi / 3 * 4 / 5, 32 * pi / 3 * 4 / 5, 32 * pi / 3 * 4 / 5)},
    {"ring torus", [] { return make_torus(3, 1); }, false, 6 * pi * pi, position(0, 0, 0), torus_second(3, 1)},
    {"ring torus", [] { return make_torus(3, 1); }, true, 6 * pi * pi, position(0, 0, 0), torus_second(3, 1)},
    {"apple torus", [] { return make_torus(1, 2); }, false, apple_volume(1, 2), position(0, 0, 0), vector(0, 0, 0)},
    {"apple torus", [] { return make_torus(1, 2); }, true, apple_volume(1, 2), position(0, 0, 0), vector(0, 0, 0)},
    {"lemon torus", [] { return make_torus(-1, 2); }, false, lemon_volume(-1, 2), position(0, 0, 0), vector(0, 0, 0)},
    {"lemon torus", [] { return make_torus(-1, 2); }, true, lemon_volume(-1, 2), position(0, 0, 0), vector(0, 0, 0)},
    {"vortex torus", [] { return make_torus(1, 1); }, false, 2 * pi * pi, position(0, 0, 0), torus_second(1, 1)},
};

// Inherits the fixture's TearDown, so the option set from each parameter is put back after each
// case.
class PrimitiveMass : public MassProperties, public ::testing::WithParamInterface<mass_case> {};

TEST_P(PrimitiveMass, MatchesClosedForms) {
    const mass_case& c = GetParam();
    // Set before the body is made, so that both the construction and the measurement run under the
    // case's setting.
    makrin_props_option.set(c.props ? 1 : 0);
    BODY* body = c.make();
    ASSERT_NE(body, nullptr);
    // The starting values are wrong for each case, so an output left unwritten shows up as a
    // failure.
    double volume = 0, accuracy = -1, moments[3];
    position centroid(9, 9, 9);
    tensor inertia;
    unit_vector axes[3];
    // The base point lies off the origin and off the centroids on purpose: centroid and inertia
    // are expected in model coordinates whatever point the moments were taken about.
    outcome result = api_body_mass_pr(body, position(0.5, -1, 2), unit_vector(0, 0, 1), 0, 0.0, volume, centroid,
                                      inertia, moments, axes, accuracy);
    ASSERT_TRUE(result.ok()) << result.error_ident();
    EXPECT_NEAR(volume, c.volume, 1e-9 * c.volume);
    EXPECT_NEAR((centroid - c.centroid).len(), 0.0, 1e-9);
    // Compared by size, since the reported accuracy carries the sign of the volume.
    EXPECT_LT(std::fabs(accuracy), 1e-9);
    // Rows with a zero vector stop here, having checked volume and centroid only.
    if (c.second.len() > 0) {
        // T[0][0] = ∫y² + ∫z² and so on; off-diagonals vanish for these symmetric solids.
        EXPECT_NEAR(inertia[0][0], c.second.y() + c.second.z(), 1e-9 * c.volume);
        EXPECT_NEAR(inertia[1][1], c.second.z() + c.second.x(), 1e-9 * c.volume);
        EXPECT_NEAR(inertia[2][2], c.second.x() + c.second.y(), 1e-9 * c.volume);
        EXPECT_NEAR(inertia[0][1], 0.0, 1e-9 * c.volume);
        EXPECT_NEAR(inertia[1][2], 0.0, 1e-9 * c.volume);
    }
    // Holds also for solids such as the sphere, whose principal directions are not unique, so just
    // the length can be tested.
    for (const unit_vector& a : axes) EXPECT_NEAR(a.len(), 1.0, 1e-12);
    body->lose();
}

INSTANTIATE_TEST_SUITE_P(EveryPrimitive, PrimitiveMass, ::testing::ValuesIn(mass_cases));

TEST_F(MassProperties, BoxPrincipalMomentsAndAxes) {
    BODY* body = make_parallelepiped(2, 4, 6);
    double volume, accuracy, moments[3];
    position centroid;
    tensor inertia;
    unit_vector axes[3];
    ASSERT_TRUE(api_body_mass_pr(body, position(), unit_vector(0, 0, 1), 0, 1e-6, volume, centroid, inertia, moments,
                                 axes, accuracy)
                    .ok());
    // Second moments about the centroid: V w²/12 = 16, 64, 144 along x, y, z (increasing), so
    // the principal moments of inertia are 208, 160 and 80 about x, y and z.
    EXPECT_NEAR(moments[0], 208, 1e-9);
    EXPECT_NEAR(moments[1], 160, 1e-9);
    EXPECT_NEAR(moments[2], 80, 1e-9);
    // An axis may point either way along its line, hence the absolute values.
    EXPECT_NEAR(std::fabs(axes[0].x()), 1, 1e-12);
    EXPECT_NEAR(std::fabs(axes[1].y()), 1, 1e-12);
    EXPECT_NEAR(std::fabs(axes[2].z()), 1, 1e-12);
    body->lose();
}

TEST_F(MassProperties, SelectorLimitsTheResults) {
    BODY* body = make_frustum(3, 1, 1, 0);  // centroid (0, 0, −0.75)
    // Selector 1 asks for volume and centroid, 2 for the volume alone. In both cases the inertia,
    // principal moments and axes must come back as zeros and the x axis, not as the caller left
    // them, which is why they start at 5, 7 and the z axis.
    for (int selector : {1, 2}) {
        double volume = 0, accuracy, moments[3] = {7, 7, 7};
        position centroid;
        tensor inertia;
        inertia[0][0] = 5;
        unit_vector axes[3] = {unit_vector(0, 0, 1), unit_vector(0, 0, 1), unit_vector(0, 0, 1)};
        ASSERT_TRUE(api_body_mass_pr(body, position(), unit_vector(0, 0, 1), selector, 0, volume, centroid, inertia,
                                     moments, axes, accuracy)
                        .ok());
        EXPECT_NEAR(volume, pi, 1e-9);
        EXPECT_NEAR(centroid.z(), selector == 1 ? -0.75 : 0.0, 1e-9);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(moments[i], 0.0);
            EXPECT_EQ(axes[i].x(), 1.0);
            for (int j = 0; j < 3; ++j) EXPECT_EQ(inertia[i][j], 0.0);
        }
    }
    body->lose();
}

TEST_F(MassProperties, FlatSheetHasNoVolume) {
    // A height of zero gives a sheet in the plane z = 0. Its volume, accuracy and centroid must be
    // exactly zero and the origin, with no division by the missing volume.
    BODY* body = make_parallelepiped(2, 4, 0);
    double volume = 1, accuracy = 1, moments[3];
    position centroid(1, 1, 1);
    tensor inertia;
    unit_vector axes[3];
    ASSERT_TRUE(api_body_mass_pr(body, position(), unit_vector(0, 0, 1), 1, 0, volume, centroid, inertia, moments,
                                 axes, accuracy)
                    .ok());
    EXPECT_EQ(volume, 0.0);
    EXPECT_EQ(accuracy, 0.0);
    EXPECT_TRUE(same_point(centroid, position(0, 0, 0)));
    double area = 0;
    ASSERT_TRUE(api_ent_area(body, 0, area, accuracy).ok());
    // One side of the sheet, 2 · 4, not both.
    EXPECT_NEAR(area, 8, 1e-12);
    body->lose();
}

TEST_F(MassProperties, AreasOfPrimitives) {
    struct area_case {
        std::function<BODY*()> make;
        double area;
    } cases[] = {
        {[] { return make_parallelepiped(2, 4, 6); }, 2 * (8 + 12 + 24)},
        {[] { return make_cylinder(2, 1, 1); }, 6 * pi},
        {[] { return make_sphere(2); }, 16 * pi},
        {[] { return make_torus(3, 1); }, 12 * pi * pi},
    };
    // The accuracy returned is relative and never negative here, unlike the signed one for a
    // volume.
    for (const area_case& c : cases) {
        BODY* body = c.make();
        double area = 0, accuracy = -1;
        ASSERT_TRUE(api_ent_area(body, 1e-9, area, accuracy).ok());
        EXPECT_NEAR(area, c.area, 1e-9 * c.area);
        EXPECT_GE(accuracy, 0.0);
        EXPECT_LT(accuracy, 1e-9);
        body->lose();
    }
}

TEST_F(MassProperties, PlanarFaceProperties) {
    BODY* body = make_parallelepiped(2, 4, 6);
    // Relies on the maker placing the top face first in the shell; the centroid at z = 3, half the
    // height of 6, confirms it.
    FACE* top = body->lump()->shell()->first_face();
    double area, small, large, accuracy;
    position centroid;
    unit_vector small_axis, large_axis;
    ASSERT_TRUE(api_planar_face_pr(top, 0, area, centroid, small, large, small_axis, large_axis, accuracy).ok());
    EXPECT_NEAR(area, 8, 1e-12);
    EXPECT_TRUE(same_point(centroid, position(0, 0, 3)));
    // About the long (y) axis through the centroid: A w²/12 with w = 2; about the x axis A d²/12.
    EXPECT_NEAR(small, 8 * 4 / 12.0, 1e-12);
    EXPECT_NEAR(large, 8 * 16 / 12.0, 1e-12);
    EXPECT_NEAR(std::fabs(small_axis.y()), 1, 1e-12);
    EXPECT_NEAR(std::fabs(large_axis.x()), 1, 1e-12);

    // With the option at 0 the sphere's face is asked for as if planar, and the call must refuse
    // it with an error, not return numbers. TearDown puts the option back.
    makrin_props_option.set(0);
    BODY* ball = make_sphere(1);
    outcome refused = api_planar_face_pr(ball->lump()->shell()->first_face(), 0, area, centroid, small, large,
                                         small_axis, large_axis, accuracy);
    EXPECT_STREQ(refused.error_ident(), "WRONG_ENTITY_TYPE");
    ball->lose();
    body->lose();
}

TEST_F(MassProperties, RefusedArguments) {
    BODY* body = make_parallelepiped(1, 1, 1);
    double volume = -5, accuracy, moments[3];
    position centroid;
    tensor inertia;
    unit_vector axes[3];
    // One bad argument to a row, the others valid. The error detail has to contain the argument's
    // name, and the volume must keep its −5, showing that a refused call writes no result there.
    struct refusal {
        unit_vector normal;
        int selector;
        double accuracy;
        const char* argument;
    } cases[] = {
        {unit_vector(0, 0, 0), 0, 0, "normal"},
        {unit_vector(0, 0, 1), 0, -0.1, "accuracy"},
        {unit_vector(0, 0, 1), 3, 0, "selector"},
        {unit_vector(0, 0, 1), -1, 0, "selector"},
    };
    for (const refusal& c : cases) {
        outcome result = api_body_mass_pr(body, position(), c.normal, c.selector, c.accuracy, volume, centroid,
                                          inertia, moments, axes, accuracy);
        EXPECT_FALSE(result.ok());
        EXPECT_NE(result.detail().find(c.argument), std::string::npos) << result.detail();
        EXPECT_EQ(volume, -5);
    }
    outcome not_a_body = api_body_mass_pr(nullptr, position(), unit_vector(0, 0, 1), 0, 0, volume, centroid, inertia,
                                          moments, axes, accuracy);
    EXPECT_FALSE(not_a_body.ok());
    double area = -5;
    EXPECT_FALSE(api_ent_area(nullptr, 0, area, accuracy).ok());
    EXPECT_FALSE(api_ent_area(body, -1, area, accuracy).ok());
    EXPECT_EQ(area, -5);
    body->lose();
}

// The conversion alone, on moments made up for the purpose.
mass_property made_up(double volume, double error, const position& origin, const vector& first,
                      const symtensor& second, const matrix& axes = matrix::identity()) {
    return mass_property(moments(volume, error, first, second), origin, vector(1, 2, 3), axes);
}

// A mass of 2 with no first moment sits at (1, 0, 0), so the shift adds 2 · 1² to ∫x². That enters
// the y and z entries, each 2, and leaves the x entry at 0.
TEST(MassResults, MomentsAboutAnotherOriginMoveToTheModelOrigin) {
    mass_property m = made_up(2, 0, position(1, 0, 0), vector(), symtensor());
    makrin_detail::body_mass_results r = makrin_detail::mass_results(m, 0, 1);
    EXPECT_DOUBLE_EQ(r.inertia[0][0], 0.0);
    EXPECT_DOUBLE_EQ(r.inertia[1][1], 2.0);
    EXPECT_DOUBLE_EQ(r.inertia[2][2], 2.0);
    EXPECT_TRUE(same_point(r.centroid, position(1, 0, 0)));
    // Principal moments (b + c, c + a, a + b) from inertias (1, 2, 3).
    EXPECT_DOUBLE_EQ(r.principal_moments[0], 5.0);
    EXPECT_DOUBLE_EQ(r.principal_moments[1], 4.0);
    EXPECT_DOUBLE_EQ(r.principal_moments[2], 3.0);
}

TEST(MassResults, OffDiagonalEntriesKeepTheirSign) {
    symtensor second(vector(1, 2, 3), vector(0.25, -0.5, 0.75));  // yz, zx, xy
    makrin_detail::body_mass_results r = makrin_detail::mass_results(made_up(1, 0, position(), vector(), second), 0, 1);
    // Products go in as they are, without the minus sign that the usual inertia matrix gives them,
    // and on both sides of the diagonal. The diagonal still sums the other two moments: 2 + 3 = 5.
    EXPECT_DOUBLE_EQ(r.inertia[1][2], 0.25);
    EXPECT_DOUBLE_EQ(r.inertia[2][1], 0.25);
    EXPECT_DOUBLE_EQ(r.inertia[0][2], -0.5);
    EXPECT_DOUBLE_EQ(r.inertia[0][1], 0.75);
    EXPECT_DOUBLE_EQ(r.inertia[0][0], 5.0);
}

TEST(MassResults, AccuracyFollowsTheSignedVolumeAndTheCount) {
    struct accuracy_case {
        double volume, error;
        int count;
        double expected;
    } cases[] = {
        {2, 0.02, 1, 0.01},
        {2, 0.02, 4, 0.005},     // a count of 4 halves it
        {-2, 0.02, 1, -0.01},    // an inside-out body
        {1e-20, 0.5, 1, 0.0},    // no volume
    };
    for (const accuracy_case& c : cases) {
        makrin_detail::body_mass_results r =
            makrin_detail::mass_results(made_up(c.volume, c.error, position(), vector(1, 1, 1), symtensor()), 1, c.count);
        EXPECT_DOUBLE_EQ(r.achieved_accuracy, c.expected);
    }
    // A volume this small counts as none, so the centroid falls back to the model origin, neither
    // the moments' origin (3, 3, 3) nor first moment over volume, which would be 1e20.
    makrin_detail::body_mass_results none =
        makrin_detail::mass_results(made_up(1e-20, 0, position(3, 3, 3), vector(1, 1, 1), symtensor()), 0, 1);
    EXPECT_TRUE(same_point(none.centroid, position(0, 0, 0)));
}

TEST(MassResults, ShortAxisRowGivesTheXAxis) {
    // Normalising the first row would give the y direction and double the second axis, so a row
    // this short is replaced by x. The row of length 2 is only scaled to unit length.
    matrix axes(vector(0, 1e-12, 0), vector(0, 2, 0), vector(0, 0, 1));
    makrin_detail::body_mass_results r =
        makrin_detail::mass_results(made_up(1, 0, position(), vector(), symtensor(), axes), 0, 1);
    EXPECT_EQ(r.principal_axes[0].x(), 1.0);
    EXPECT_DOUBLE_EQ(r.principal_axes[1].y(), 1.0);  // normalised
    EXPECT_DOUBLE_EQ(r.principal_axes[2].z(), 1.0);
}

}  // namespace
