// The intersector's function values in the blend builders' form: seeded by both parameters or
// by the base alone, relaxed onto the meeting of two offset planes, and the records of the
// intersection returned by intersect.
#include <gtest/gtest.h>

#include <memory>

#include "crossor/ssi_function_values.hxx"
#include "solcore/curve.hxx"
#include "solcore/null_real.hxx"
#include "solcore/plane.hxx"
#include "solcore/tolerance.hxx"

namespace {

struct offset_planes {
    plane floor{position(0, 0, 0), unit_vector(0, 0, 1)};
    plane wall{position(0, 0, 0), unit_vector(0, 1, 0)};
    box region{interval(-5, 5), interval(-5, 5), interval(-5, 5)};
    std::unique_ptr<BOUNDED_SURFACE> b1{BSF_make_bounded_surface(&floor, floor.param_range(&region))};
    std::unique_ptr<BOUNDED_SURFACE> b2{BSF_make_bounded_surface(&wall, wall.param_range(&region))};
};

TEST(SsiFunctionValues, SeededByBothOrByTheBaseAloneRelaxOntoTheOffsetLine) {
    for (bool base_only : {false, true}) {
        offset_planes m;
        SSI ssi(m.b1.get(), m.b2.get(), m.region, -1.0, resabs, 1, 0, 0, 1.0, 1.0);
        SSI_FVAL* f = ssi.ssi_fval();
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(f->incomplete());
        EXPECT_EQ(ssi.nearpoint(*f, nullptr), nullptr);
        f->base()->overwrite(m.floor.param(position(2, 3, 0)), 99, 99);
        if (base_only) {
            f->complete_other();
        } else {
            f->other()->overwrite(m.wall.param(position(2, 0, 3)), 99, 99);
            f->overwrite_svecs(f->base()->base_uv(), f->other()->base_uv(), NULL_REF);
        }
        ASSERT_FALSE(f->incomplete()) << base_only;
        ASSERT_EQ(ssi.nearpoint(*f, nullptr), f) << base_only;
        EXPECT_NEAR(f->P().y(), 1.0, 1e-6);
        EXPECT_NEAR(f->P().z(), 1.0, 1e-6);
        // The base vector moved to the foot of the relaxed point on the floor.
        EXPECT_NEAR((f->base()->P() - position(f->P().x(), 1, 0)).len(), 0.0, 1e-6);
        EXPECT_NEAR((f->other()->P() - position(f->P().x(), 0, 1)).len(), 0.0, 1e-6);
    }
}

TEST(SsiFunctionValues, IntersectReturnsTheRecordsUntilTheyAreRemoved) {
    offset_planes m;
    SSI ssi(m.b1.get(), m.b2.get(), m.region, -1.0, resabs, 1, 0, 0, 1.0, 1.0);
    SSI_FVAL* f = ssi.ssi_fval();
    f->overwrite_svecs(m.floor.param(position(0, 1, 0)), m.wall.param(position(0, 0, 1)), NULL_REF);
    ASSERT_NE(ssi.nearpoint(*f, nullptr), nullptr);
    ssi.add_help_point(*f, null_real);
    ssi.subdivide();
    surf_surf_int* records = ssi.intersect();
    ASSERT_NE(records, nullptr);
    ASSERT_NE(records->cur, nullptr);
    EXPECT_EQ(records->next, nullptr);
    EXPECT_TRUE(records->cur->test_point(position(3, 1, 1)));
    surf_surf_int* taken = ssi.remove_results();
    EXPECT_EQ(taken, records);
    EXPECT_EQ(ssi.remove_results(), nullptr);
    zq_delete_ss_list(taken);
}

// The surface form has no function value.
TEST(SsiFunctionValues, SurfaceFormHasNone) {
    offset_planes m;
    SSI ssi(m.floor, m.wall, m.region, 1.0, 1.0);
    EXPECT_EQ(ssi.ssi_fval(), nullptr);
}

}  // namespace
