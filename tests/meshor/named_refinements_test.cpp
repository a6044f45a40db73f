// The whole-value refinement functions: a copy takes exactly the ten settings it names, the
// library default lists itself for every surface mode, and refinements attach to an entity
// and come off it again (one it does not carry is left alone).
#include <gtest/gtest.h>

#include "makrin.hxx"
#include "meshor.hxx"
#include "meshor/named_refinements.hxx"
#include "solcore/copy.hxx"
#include "solcore/entity_list.hxx"

namespace {

class NamedRefinements : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(api_initialize_faceter().ok()); }
    void TearDown() override {
        api_set_default_refinement(nullptr);
        EXPECT_TRUE(api_terminate_faceter().ok());
    }
};

TEST_F(NamedRefinements, CopyTakesTheTenSettingsAndNoOthers) {
    REFINEMENT* model = create_REFINEMENT(nullptr, "model");
    set_REFINEMENT(model, 0.25, 12.0, 3.0, 7.5, 40, 1, YF_GRID_TO_EDGES, YF_TRIANG_ALL, YF_ADJUST_ALL,
                   YF_SURF_SPLINE);
    model->set_silhouette_tol(5.0);
    model->set_postcheck_mode(1);
    REFINEMENT* copy = create_REFINEMENT(model, "any name");
    EXPECT_DOUBLE_EQ(copy->get_surface_tol(), 0.25);
    EXPECT_DOUBLE_EQ(copy->get_normal_tol(), 12.0);
    EXPECT_DOUBLE_EQ(copy->get_grid_aspect_ratio(), 3.0);
    EXPECT_DOUBLE_EQ(copy->get_max_edge_length(), 7.5);
    EXPECT_EQ(copy->get_max_grid_lines(), 40);
    EXPECT_EQ(copy->get_grading_mode(), 1);
    EXPECT_EQ(copy->get_grid_mode(), YF_GRID_TO_EDGES);
    EXPECT_EQ(copy->get_triang_mode(), YF_TRIANG_ALL);
    EXPECT_EQ(copy->get_adjust_mode(), YF_ADJUST_ALL);
    EXPECT_EQ(copy->get_surf_mode(), YF_SURF_SPLINE);
    // Not copied: they stay at the defaults of a new refinement.
    EXPECT_DOUBLE_EQ(copy->get_silhouette_tol(), 0.0);
    EXPECT_EQ(copy->get_postcheck_mode(), 0);
    copy->remove(1);
    model->remove(1);
}

TEST_F(NamedRefinements, DefaultListsItselfForEveryModeWithoutItsOwn) {
    init_REFINEMENT();
    REFINEMENT* all = nullptr;
    ASSERT_TRUE(api_get_default_refinement(all, YF_SURF_ALL).ok());
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->get_surf_mode(), YF_SURF_ALL);
    ENTITY_LIST list;
    get_default_REFINEMENTS(list);
    EXPECT_GE(list.lookup(all), 0);
    // The library's own spline refinement is replaced by a default set for every mode.
    REFINEMENT* spline = nullptr;
    ASSERT_TRUE(api_get_default_refinement(spline, YF_SURF_SPLINE).ok());
    EXPECT_EQ(spline, all);
}

TEST_F(NamedRefinements, AttachAndRemoveOnABody) {
    BODY* block = nullptr;
    ASSERT_TRUE(api_make_cuboid(1, 2, 3, block).ok());
    REFINEMENT* mine = create_REFINEMENT(nullptr, "mine");
    REFINEMENT* other = create_REFINEMENT(nullptr, "other");
    attach_REFINEMENT(block, mine);
    ENTITY_LIST carried;
    get_REFINEMENTS(block, carried);
    EXPECT_GE(carried.lookup(mine), 0);
    EXPECT_LT(carried.lookup(other), 0);
    remove_REFINEMENT(block, other);  // not carried: nothing changes, nothing raised
    ENTITY_LIST still;
    get_REFINEMENTS(block, still);
    EXPECT_GE(still.lookup(mine), 0);
    remove_REFINEMENT(block, mine);
    ENTITY_LIST none;
    get_REFINEMENTS(block, none);
    EXPECT_LT(none.lookup(mine), 0);
    other->remove(1);
    mine->remove(1);
    api_del_entity(block);
}

}  // namespace
