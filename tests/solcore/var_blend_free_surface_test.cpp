// The free-ended variable-radius blend: the ball rolls on both surfaces whatever the bounding
// curve, the curve is kept, moved with the surface and saved behind its logical.
#include <gtest/gtest.h>

#include "var_block_edge.hxx"

#include <memory>

#include "save_round_trip.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/plane.hxx"
#include "solcore/spline.hxx"
#include "solcore/straight.hxx"
#include "solcore/var_blend_free_surface.hxx"

namespace {

// The 10-cube's edge at x = z = 5 along y, radius 1 to 2 over y in [-5, 5], bounded on the left
// (the top) by the line x = 3 on it.
struct free_edge : var_block_edge_supports {
    straight bound{position(3, 0, 5), unit_vector(0, 1, 0)};
    std::unique_ptr<sfcv_free_bl_spl_sur> surf;
    free_edge() {
        surf = std::make_unique<sfcv_free_bl_spl_sur>(top, &bound, side, nullptr, /*convex=*/1, edge,
                                                      interval(-5.0, 5.0), radius_one_to_two());
    }
};

class FreeBlendSave : public ::testing::TestWithParam<bool> {};

TEST_P(FreeBlendSave, BallRollsOnBothSurfacesAndTheBoundIsKept) {
    free_edge b;
    std::unique_ptr<v_bl_contacts> s(b.surf->eval_springs(0.0, 1, nullptr));
    ASSERT_NE(s, nullptr);
    EXPECT_NEAR(s->centre.x(), 3.5, 1e-9);
    EXPECT_NEAR(s->centre.z(), 3.5, 1e-9);
    ASSERT_NE(b.surf->bound_curve(1), nullptr);
    EXPECT_EQ(b.surf->bound_curve(0), nullptr);
    EXPECT_TRUE(b.surf->bound_curve(1)->test_point(position(3, 2, 5)));

    ASSERT_TRUE(b.surf->make_approximating_surface(-5.0, 5.0, 4));
    spline sp(b.surf->copy());
    ENTITY_LIST list;
    list.add(make_surface(sp));
    ENTITY_LIST back;
    outcome result = restore_list(save_list(list, GetParam()), GetParam(), back);
    ASSERT_TRUE(result.ok()) << result.error_ident() << " " << result.detail();
    ASSERT_EQ(back.count(), 1);
    const auto& def = static_cast<const sfcv_free_bl_spl_sur&>(
        static_cast<const spline&>(static_cast<SURFACE*>(back[0])->equation()).get_spl_sur());
    EXPECT_STREQ(def.type_name(), "sfcvfreevblsur");
    ASSERT_NE(def.bound_curve(1), nullptr);
    EXPECT_EQ(def.bound_curve(0), nullptr);
    EXPECT_TRUE(def.bound_curve(1)->test_point(position(3, -4, 5)));
    for (const ENTITY_LIST* l : {&list, &back})
        for (int i = 0; i < l->count(); ++i) delete_entity((*l)[i]);
    flush_lost_entities();

    // Moved with the surface.
    std::unique_ptr<spl_sur> moved(b.surf->copy());
    moved->transform(translate_transf(vector(0, 0, 1)));
    EXPECT_TRUE(static_cast<sfcv_free_bl_spl_sur&>(*moved).bound_curve(1)->test_point(position(3, 0, 6)));
}

INSTANTIATE_TEST_SUITE_P(TextAndBinary, FreeBlendSave, ::testing::Bool());

}  // namespace
