// The faceter's public functions around a run: counted start and stop, the built-in and default
// refinement tables, attachment to owners, vertex templates and the auto-clipping warning.
#include <gtest/gtest.h>

#include <algorithm>

#include "makrin.hxx"
#include "meshor.hxx"
#include "solcore/copy.hxx"
#include "solcore/errors.hxx"
#include "pipeline/working_edges.hxx"

namespace {

TEST(FaceterStart, CountedStartKeepsTheLibraryUntilTheLastStop) {
    // With nothing running a stop returns 0, and a stop that matches a start returns 1, as the
    // next test shows. This line also fails if an earlier test left a start without its stop.
    EXPECT_EQ(terminate_faceter(), 0);
    ASSERT_TRUE(api_initialize_faceter().ok());
    // The second start raises the count to 2, so the first stop below must leave the defaults
    // answering and the second one must end the library.
    ASSERT_TRUE(api_initialize_faceter().ok());
    MESH_MANAGER* current = nullptr;
    ASSERT_TRUE(api_get_mesh_manager(current).ok());
    // The manager is known by its base class alone, so the cast checks two things at once: a start
    // without an argument installed a manager, and it is of this kind.
    EXPECT_NE(dynamic_cast<PPM_ON_FACE_MESH_MANAGER*>(current), nullptr);
    ASSERT_TRUE(api_terminate_faceter().ok());
    REFINEMENT* spline_default = nullptr;
    ASSERT_TRUE(api_get_default_refinement(spline_default, YF_SURF_SPLINE).ok());
    ASSERT_NE(spline_default, nullptr);
    EXPECT_EQ(spline_default->get_grid_mode(), YF_GRID_INTERIOR);
    EXPECT_EQ(spline_default->get_triang_mode(), YF_TRIANG_ALL);
    EXPECT_EQ(spline_default->get_surf_mode(), YF_SURF_SPLINE);
    ASSERT_TRUE(api_terminate_faceter().ok());
    EXPECT_EQ(yf_faceter_started(), 0);
    // The query still succeeds once the library has stopped. The variable held the earlier manager
    // until now, so the null shows that the query overwrites it.
    ASSERT_TRUE(api_get_mesh_manager(current).ok());
    EXPECT_EQ(current, nullptr);
}

TEST(FaceterStart, LaterStartWithAManagerMakesItCurrent) {
    ASSERT_TRUE(api_initialize_faceter().ok());
    INDEXED_MESH_MANAGER mine;
    // The library is already running here, so this start has to both count and replace the manager
    // that the first start installed.
    ASSERT_TRUE(api_initialise_faceter(&mine).ok());
    MESH_MANAGER* current = nullptr;
    ASSERT_TRUE(api_get_mesh_manager(current).ok());
    EXPECT_EQ(current, &mine);
    // The manager is a local of this test. It is taken out first, so both stops run with no
    // current manager instead of one the test owns.
    ASSERT_TRUE(api_set_mesh_manager(nullptr).ok());
    EXPECT_EQ(terminate_faceter(), 1);
    EXPECT_EQ(terminate_faceter(), 1);
    EXPECT_EQ(yf_faceter_started(), 0);
}

class FaceterSettings : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(api_initialize_faceter().ok());
        ASSERT_TRUE(api_make_cuboid(1, 2, 3, block_).ok());
    }
    void TearDown() override {
        api_del_entity(block_);
        // This also covers a test that returned early at a failed ASSERT while its own refinement
        // was still the default.
        api_set_default_refinement(nullptr);
        EXPECT_TRUE(api_terminate_faceter().ok());
    }
    BODY* block_ = nullptr;
};

TEST_F(FaceterSettings, DefaultRefinementsFallBackByMode) {
    REFINEMENT* cone = nullptr;
    REFINEMENT* all = nullptr;
    ASSERT_TRUE(api_get_default_refinement(cone, YF_SURF_CONE).ok());
    ASSERT_TRUE(api_get_default_refinement(all, YF_SURF_ALL).ok());
    ASSERT_NE(all, nullptr);
    // There is no built-in entry for cones, so the query hands out the very object kept for all
    // surfaces and not an equal copy.
    EXPECT_EQ(cone, all);
    REFINEMENT* mine = nullptr;
    ASSERT_TRUE(api_create_refinement(mine).ok());
    ASSERT_TRUE(api_set_default_refinement(mine).ok());
    // Here the default is replaced by itself. The refinement must survive that exchange, which the
    // queries below rely on.
    ASSERT_TRUE(api_set_default_refinement(mine).ok());
    // The list includes splines, which have a built-in entry of their own: a default set for all
    // surfaces must win over that one too.
    for (YF_SURF_MODE m : {YF_SURF_ALL, YF_SURF_PLANE, YF_SURF_SPLINE, YF_SURF_TORUS}) {
        REFINEMENT* found = nullptr;
        ASSERT_TRUE(api_get_default_refinement(found, m).ok());
        EXPECT_EQ(found, mine);
    }
    ASSERT_TRUE(api_set_default_refinement(nullptr).ok());
    ASSERT_TRUE(api_get_default_refinement(cone, YF_SURF_CONE).ok());
    // Null brings the built-in table back, with the same object as before the change.
    EXPECT_EQ(cone, all);
    mine->remove(1);
}

TEST_F(FaceterSettings, ShellRefinementPropagatesToItsFacesOnlyWithTheFlag) {
    SHELL* shell = block_->lump()->shell();
    REFINEMENT* r = nullptr;
    ASSERT_TRUE(api_create_refinement(r).ok());
    ASSERT_TRUE(api_set_shell_refinement(shell, r, 0).ok());
    REFINEMENT* found = nullptr;
    ASSERT_TRUE(api_get_face_refinement(shell->first_face(), found).ok());
    // With flag 0 the shell alone gets the refinement, and a query on a face does not climb to the
    // shell for an answer.
    EXPECT_EQ(found, nullptr);
    ASSERT_TRUE(api_set_shell_refinement(shell, r, 1).ok());
    int faces = 0;
    for (FACE* f = shell->first_face(); f != nullptr; f = f->next_face(), ++faces) {
        ASSERT_TRUE(api_get_face_refinement(f, found).ok());
        EXPECT_EQ(found, r);
    }
    // A cuboid has six faces; the count keeps the loop from passing on an empty or cut face list.
    EXPECT_EQ(faces, 6);
    ASSERT_TRUE(api_get_shell_refinement(shell, found).ok());
    EXPECT_EQ(found, r);
    r->remove(1);
}

TEST_F(FaceterSettings, RefinementForOneModeIsFoundOnlyForThatMode) {
    REFINEMENT* r = nullptr;
    ASSERT_TRUE(api_create_refinement(r).ok());
    r->set_surf_mode(YF_SURF_PLANE);
    ASSERT_TRUE(api_set_body_refinement(block_, r, 0).ok());
    REFINEMENT* found = nullptr;
    ASSERT_TRUE(api_get_body_refinement(block_, found).ok());
    // The query without a mode does not report a refinement made for planes; the mode has to be
    // asked for by name.
    EXPECT_EQ(found, nullptr);
    ASSERT_TRUE(api_get_entity_refinement(block_, found, YF_SURF_PLANE).ok());
    EXPECT_EQ(found, r);
    r->remove(1);
}

TEST_F(FaceterSettings, VertexTemplatesNeedThePositionToken) {
    // The pointer's own address serves as a recognisable non-null value: a count of 0 is refused
    // with the output untouched, while the refused pair {1, 2} sets it to null.
    VERTEX_TEMPLATE* vt = reinterpret_cast<VERTEX_TEMPLATE*>(&vt);
    int none[] = {0};
    EXPECT_FALSE(api_create_vertex_template(0, none, vt).ok());
    EXPECT_EQ(vt, reinterpret_cast<VERTEX_TEMPLATE*>(&vt));
    int normal_and_colour[] = {1, 2};
    EXPECT_FALSE(api_create_vertex_template(2, normal_and_colour, vt).ok());
    EXPECT_EQ(vt, nullptr);
    int position_and_normal[] = {0, 1};
    ASSERT_TRUE(api_create_vertex_template(2, position_and_normal, vt).ok());
    ASSERT_NE(vt, nullptr);
    VERTEX_TEMPLATE* current = nullptr;
    ASSERT_TRUE(api_get_default_vertex_template(current).ok());
    EXPECT_EQ(current, nullptr);
    ASSERT_TRUE(api_set_default_vertex_template(vt).ok());
    ASSERT_TRUE(api_get_default_vertex_template(current).ok());
    EXPECT_EQ(current, vt);
    // The default lets go of the template before the test removes it.
    ASSERT_TRUE(api_set_default_vertex_template(nullptr).ok());
    vt->remove(1);
}

TEST_F(FaceterSettings, AutoClippingOnlyWarns) {
    init_warnings();
    EXPECT_TRUE(api_set_auto_clipping(box()).ok());
    const std::vector<err_mess_type> warnings = get_warnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], faceter_api_error(AUTO_CLIP_UNSUPPORTED));
    EXPECT_STREQ(find_err_mess(warnings[0]), "Auto Clipping no longer supported");
}

TEST(WorkingEdges, TightestPositiveToleranceWins) {
    // A value of zero or less counts as not set: 0.1 then 0.05 gives 0.05, 0 then 0.05 gives 0.05,
    // and 0.05 then -1 stays 0.05. Values are picked and not computed, so exact comparison works.
    struct tolerance_case {
        double first, second, expected;
    } cases[] = {{0.1, 0.05, 0.05}, {0.0, 0.05, 0.05}, {0.0, 0.0, 0.0}, {0.05, -1.0, 0.05}};
    for (const tolerance_case& c : cases) {
        YF_WORKING_EDGE w;
        w.apply_tolerances(c.first, c.first, c.first);
        w.apply_tolerances(c.second, c.second, c.second);
        EXPECT_EQ(w.get_surface_tol(), c.expected);
        EXPECT_EQ(w.get_max_edge_length(), c.expected);
        EXPECT_EQ(w.get_normal_tol(), c.expected);
    }
}

}  // namespace
