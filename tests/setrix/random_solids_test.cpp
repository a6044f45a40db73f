// The random-case harness checked against what is known without it: the primitives' own
// volumes in closed form, as the kernel measures them and as the Monte Carlo count estimates
// them, their closure, and a broken body that the closure check must refuse.
#include "random_solids.hxx"

#include "crossor/containment.hxx"
#include "makrin.hxx"
#include "setrix.hxx"
#include "solcore/copy.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"
#include "toplix.hxx"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

double uniform(std::mt19937_64& random, const interval& range) {
    return range.start_pt() + range.length() * std::uniform_real_distribution<double>(0.0, 1.0)(random);
}

class RandomSolids : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(initialize_booleans(), 1); }
    void TearDown() override {
        flush_lost_entities();
        terminate_booleans();
    }
};

TEST_F(RandomSolids, PrimitivesHaveTheirClosedFormVolumesAndAreClosed) {
    std::mt19937_64 random(20261227);
    for (solid_kind kind : all_solid_kinds) {
        for (int i = 0; i < 6; ++i) {
            const random_solid s = random_solid_of(kind, random, 2.0);
            SCOPED_TRACE(s.describe());
            BODY* body = s.make();
            ASSERT_NE(body, nullptr);
            const measured_volume m = measure_volume(body);
            ASSERT_TRUE(m.ok);
            EXPECT_NEAR(m.value, s.volume(), 1e-6 * s.volume() + m.accuracy);
            const closure_report c = check_closure(body);
            EXPECT_TRUE(c.closed()) << c.why;
            EXPECT_EQ(c.genus, kind == solid_kind::torus ? 1 : 0);
            const box b = s.bounds();
            const position centre = s.placement.transform(position(0, 0, 0));
            EXPECT_TRUE(b >> centre);
            // A solid meets itself in its own volume.
            const volume_estimate e = common_volume(s, s, 200000, random);
            EXPECT_NEAR(e.value, s.volume(), e.bound + 1e-12);
            // The inside test agrees with the body itself (a placed solid in the right place
            // and the right way up: a cone's volume alone would not show an upturned cone).
            int disagreements = 0;
            for (int k = 0; k < 200; ++k) {
                const position p(uniform(random, b.x_range()), uniform(random, b.y_range()), uniform(random, b.z_range()));
                const point_containment pc = point_in_body(p, body);
                if (pc == point_boundary) continue;
                disagreements += (pc == point_inside) != s.contains(p);
            }
            EXPECT_EQ(disagreements, 0);
            delete_body(body);
        }
    }
}

TEST_F(RandomSolids, MonteCarloBoundHoldsForASphereInsideARotatedBlock) {
    std::mt19937_64 random(7);
    random_solid block;
    block.kind = solid_kind::cuboid;
    block.a = block.b = block.c = 4;
    block.place(rotate_transf(0.7, vector(1, 2, 3)) * translate_transf(vector(0.5, -0.25, 1)));
    random_solid sphere;
    sphere.kind = solid_kind::sphere;
    sphere.a = 1.2;
    sphere.place(translate_transf(vector(0.5, -0.25, 1)));
    const volume_estimate e = common_volume(block, sphere, 100000, random);
    EXPECT_FALSE(e.exact);
    EXPECT_GT(e.bound, 0);
    EXPECT_LT(e.bound, 0.05 * sphere.volume());
    EXPECT_NEAR(e.value, sphere.volume(), e.bound);
}

TEST_F(RandomSolids, ClosedFormsForSpheresAndAxisAlignedBlocks) {
    std::mt19937_64 random(1);
    random_solid a, b;
    a.kind = b.kind = solid_kind::sphere;
    a.a = 1, b.a = 1;
    b.place(translate_transf(vector(1, 0, 0)));
    // Two unit spheres one radius apart meet in a lens of 5 pi / 12.
    volume_estimate e = common_volume(a, b, 1000, random);
    EXPECT_TRUE(e.exact);
    EXPECT_NEAR(e.value, 5 * std::numbers::pi / 12, 1e-12);
    a.kind = b.kind = solid_kind::cuboid;
    a.a = a.b = a.c = 2;
    b.a = b.b = b.c = 2;
    b.place(translate_transf(vector(1, 1, 1)));
    e = common_volume(a, b, 1000, random);
    EXPECT_TRUE(e.exact);
    EXPECT_NEAR(e.value, 1, 1e-12);
    b.place(translate_transf(vector(3, 0, 0)));
    EXPECT_EQ(common_volume(a, b, 1000, random).value, 0);
}

TEST_F(RandomSolids, ClosureCheckRefusesABlockWithAFaceRemoved) {
    BODY* body = make_parallelepiped(1, 2, 3);
    ASSERT_TRUE(check_closure(body).closed());
    kf(body->lump()->shell()->face(), 0);
    const closure_report c = check_closure(body);
    EXPECT_FALSE(c.closed());
    EXPECT_EQ(c.faces, 5);
    delete_body(body);
}

TEST_F(RandomSolids, TorusClosesWithGenusOne) {
    BODY* body = make_torus(2, 0.5);
    const closure_report c = check_closure(body);
    EXPECT_TRUE(c.closed()) << c.why;
    EXPECT_EQ(c.shells, 1);
    EXPECT_EQ(c.genus, 1);
    delete_body(body);
}

}  // namespace
