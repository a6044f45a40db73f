// The accuracy that the mass properties report against the true error, on the primitive solids
// and on an elliptic frustum whose ellipses have ratio 1/5000 and whose side runs almost flat.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "constructors_fixture.hxx"
#include "crossor/mass_props.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/plane.hxx"
#include "solcore/surface.hxx"
#include "solcore/topology.hxx"

namespace {

using MassAccuracy = ConstructorsTest;

constexpr double pi = std::numbers::pi;

// h/3 (A1 + A2 + sqrt(A1 A2)) for similar elliptic ends, the top scaled by top/rad1.
double frustum_volume(double h, double rad1, double rad2, double top) {
    const double a1 = pi * rad1 * rad2, k = top / rad1, a2 = a1 * k * k;
    return h / 3 * (a1 + a2 + std::sqrt(a1 * a2));
}

struct volume_case {
    const char* name;
    std::function<BODY*()> make;
    double volume;
};

TEST_F(MassAccuracy, ReportedErrorHoldsTheTrueError) {
    const volume_case cases[] = {
        {"eccentric_flat_frustum", [] { return make_frustum(7.8276, 0.00083029, 4.14456, 4.50078); },
         frustum_volume(7.8276, 0.00083029, 4.14456, 4.50078)},
        {"elliptic_cylinder", [] { return make_frustum(2, 3, 1, 3); }, frustum_volume(2, 3, 1, 3)},
        {"eccentric_cylinder", [] { return make_frustum(1, 5, 0.001, 5); }, frustum_volume(1, 5, 0.001, 5)},
        {"cone", [] { return make_frustum(3, 1, 2, 0); }, frustum_volume(3, 1, 2, 0)},
        {"sphere", [] { return make_sphere(2); }, 4.0 / 3 * pi * 8},
        {"ring_torus", [] { return make_torus(3, 1); }, 2 * pi * pi * 3},
        {"thin_torus", [] { return make_torus(10, 0.1); }, 2 * pi * pi * 10 * 0.01},
    };
    const plane base(position(0.5, -0.25, 1), unit_vector(0, 0, 1));
    for (const volume_case& c : cases) {
        BODY* body = c.make();
        ASSERT_NE(body, nullptr) << c.name;
        for (double requested : {1e-3, 1e-6, 0.0}) {
            int count = 0;
            const mass_property m = body_mass_pr(body, base, 2, requested, count);
            const double true_error = std::fabs(m.zeroth_moment() - c.volume);
            EXPECT_GE(m.zeroth_error(), true_error) << c.name << " at " << requested;
            if (requested > 0.0) {
                EXPECT_LE(true_error, requested * c.volume) << c.name << " at " << requested;
            }
        }
        body->lose();
    }
}

TEST_F(MassAccuracy, EccentricEllipseGetsPiecesWhereItTurns) {
    // The side of an elliptic cylinder of radii 5 and 0.001: the speed round the rim turns
    // sharply at the ends of the major axis, where a fixed number of pieces per period falls
    // short by 1e-4; the adaptive pieces reach the accuracy asked for.
    BODY* body = make_frustum(1, 5, 0.001, 5);
    FACE* side = nullptr;
    for (FACE* f = body->lump()->shell()->first_face(); f != nullptr; f = f->next_face())
        if (f->geometry()->equation().type() == cone_type) side = f;
    ASSERT_NE(side, nullptr);
    // The rim's length by the periodic rule on enough nodes to be exact to rounding.
    constexpr int nodes = 400000;
    double perimeter = 0.0;
    for (int i = 0; i < nodes; ++i) {
        const double t = 2 * pi * i / nodes;
        perimeter += std::hypot(5 * std::sin(t), 0.001 * std::cos(t));
    }
    perimeter *= 2 * pi / nodes;
    double achieved = 0.0;
    const double area = ent_area(side, 1e-6, achieved);
    const double true_error = std::fabs(area - perimeter) / perimeter;
    EXPECT_LE(true_error, 1e-6);
    EXPECT_GE(achieved, true_error);
    body->lose();
}

TEST_F(MassAccuracy, RulesOnTheSameNodesSettleSmoothFacesAtOnce) {
    // A whole torus is one face over both periods: the periodic rule is exact for its
    // integrands, so the estimate from every other node is at the rounding level.
    BODY* torus = make_torus(3, 1);
    int count = 0;
    const mass_property m = body_mass_pr(torus, plane(position(), unit_vector(0, 0, 1)), 0, 1e-6, count);
    EXPECT_EQ(count, 1);
    const double volume = 2 * pi * pi * 3;
    EXPECT_NEAR(m.zeroth_moment(), volume, 1e-12 * volume);
    EXPECT_LT(m.zeroth_error(), 1e-10 * volume);
    torus->lose();
}

TEST_F(MassAccuracy, OnlyTheMomentsAskedForAreMeasured) {
    BODY* box = make_parallelepiped(2, 3, 4);
    const plane base(position(1, 1, 1), unit_vector(0, 0, 1));
    int count = 0;
    const mass_property volume_only = body_mass_pr(box, base, 2, 1e-6, count);
    const mass_property with_first = body_mass_pr(box, base, 1, 1e-6, count);
    const mass_property all = body_mass_pr(box, base, 0, 1e-6, count);
    for (const mass_property* m : {&volume_only, &with_first, &all}) EXPECT_NEAR(m->zeroth_moment(), 24, 1e-12);
    EXPECT_EQ(volume_only.first_moment().len(), 0.0);
    // About the root (1, 1, 1) the centroid lies at (-1, -1, -1): first moment -24 each way.
    EXPECT_NEAR((with_first.first_moment() - vector(-24, -24, -24)).len(), 0.0, 1e-10);
    EXPECT_EQ(with_first.second_moment().diagonal().len(), 0.0);
    // ∫(x - 1)² over the box [-1, 1] x [-1.5, 1.5] x [-2, 2]: 24 (1/3 + 1).
    EXPECT_NEAR(all.second_moment().diagonal().x(), 24 * (1.0 / 3 + 1), 1e-10);
    box->lose();
}

}  // namespace
