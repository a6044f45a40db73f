// Bad arguments to the faceter's settings: each is refused with the kernel's argument error
// naming the argument, and the model (a block carrying the refinement) saves the same bytes
// before and after. Also the engine's line counts under a refinement without a line limit.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "save_bytes.hxx"
#include "makrin.hxx"
#include "meshor.hxx"
#include "mesh_engine/surface_prop.hxx"
#include "mesh_engine/vu_ladders.hxx"
#include "solcore.hxx"
#include "solcore/api_frame.hxx"
#include "mesh_engine/par_values.hxx"
#include "pipeline/face_boundary.hxx"
#include "pipeline/working_face.hxx"

namespace {

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
constexpr double inf_value = std::numeric_limits<double>::infinity();

class FaceterBadArguments : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(api_initialize_faceter().ok());
        ASSERT_TRUE(api_make_cuboid(1, 2, 3, block_).ok());
        ASSERT_TRUE(api_create_refinement(refinement_).ok());
        ASSERT_TRUE(api_set_body_refinement(block_, refinement_, 0).ok());
    }
    void TearDown() override {
        // The body goes first, and with it the use that its attribute has of the refinement; the
        // refinement is removed after that.
        api_del_entity(block_);
        refinement_->remove(1);
        EXPECT_TRUE(api_terminate_faceter().ok());
    }
    // The refinement is listed beside the block, so a change to a saved setting or to the
    // attachment shows up as different bytes.
    std::string model_bytes() {
        ENTITY_LIST list;
        list.add(block_);
        list.add(refinement_);
        return save_bytes(list, /*text=*/true);
    }

    BODY* block_ = nullptr;
    REFINEMENT* refinement_ = nullptr;
};

// One row of the table: the setter call to try, the error identifier it must give and the argument
// name that must appear in the detail text. The first field labels the row in a failure report.
struct bad_setting {
    const char* what;
    std::function<void(REFINEMENT*)> set;
    const char* error;
    const char* argument;
};

TEST_F(FaceterBadArguments, RefinementSettersRefuseValuesNoFacetingCanUse) {
    // The rows fall into three kinds: NaN and infinity give NOT_A_NUMBER, negative or tiny values
    // give BELOW_LIMIT, and values past an upper bound, such as 200 degrees where 180 is allowed,
    // give OUT_OF_RANGE.
    const bad_setting cases[] = {
        {"surface tolerance 1e-12", [](REFINEMENT* r) { r->set_surface_tol(1e-12); }, "BELOW_LIMIT", "surface_tol"},
        {"negative surface tolerance", [](REFINEMENT* r) { r->set_surface_tol(-0.1); }, "BELOW_LIMIT", "surface_tol"},
        {"NaN surface tolerance", [](REFINEMENT* r) { r->set_surface_tol(nan_value); }, "NOT_A_NUMBER", "surface_tol"},
        {"infinite surface tolerance", [](REFINEMENT* r) { r->set_surface_tol(inf_value); }, "NOT_A_NUMBER",
         "surface_tol"},
        {"normal tolerance of 200 degrees", [](REFINEMENT* r) { r->set_normal_tol(200.0); }, "OUT_OF_RANGE",
         "normal_tol"},
        {"negative normal tolerance", [](REFINEMENT* r) { r->set_normal_tol(-1.0); }, "BELOW_LIMIT", "normal_tol"},
        {"NaN normal tolerance", [](REFINEMENT* r) { r->set_normal_tol(nan_value); }, "NOT_A_NUMBER", "normal_tol"},
        {"tiny edge length", [](REFINEMENT* r) { r->set_max_edge_length(1e-9); }, "BELOW_LIMIT", "max_edge_length"},
        {"infinite edge length", [](REFINEMENT* r) { r->set_max_edge_length(inf_value); }, "NOT_A_NUMBER",
         "max_edge_length"},
        {"negative silhouette", [](REFINEMENT* r) { r->set_silhouette_tol(-1.0); }, "BELOW_LIMIT", "silhouette_tol"},
        {"NaN flatness", [](REFINEMENT* r) { r->set_flatness_tol(nan_value); }, "NOT_A_NUMBER", "flatness_tol"},
        {"negative pixel area", [](REFINEMENT* r) { r->set_pixel_area_tol(-2.0); }, "BELOW_LIMIT", "pixel_area_tol"},
        {"NaN grid aspect ratio", [](REFINEMENT* r) { r->set_grid_aspect_ratio(nan_value); }, "NOT_A_NUMBER",
         "grid_aspect_ratio"},
        {"negative aspect ratio", [](REFINEMENT* r) { r->set_aspect_ratio(-4.0f); }, "BELOW_LIMIT", "aspect_ratio"},
        {"grid lines beyond the limit",
         [](REFINEMENT* r) { r->set_max_grid_lines(refinement_grid_line_limit + 1); }, "OUT_OF_RANGE",
         "max_grid_lines"},
        {"maximum level beyond the limit", [](REFINEMENT* r) { r->set_maximum_level(1 << 30); }, "OUT_OF_RANGE",
         "maximum_level"},
        {"minimum level beyond the limit", [](REFINEMENT* r) { r->set_minimum_level(INT32_MAX); }, "OUT_OF_RANGE",
         "minimum_level"},
    };
    const std::string before = model_bytes();
    for (const bad_setting& c : cases) {
        SCOPED_TRACE(c.what);
        // The frame turns the setter's refusal into an outcome, from which the identifier and the
        // detail can be read.
        outcome result = api_frame("api_change_refinement", [&] { c.set(refinement_); });
        EXPECT_STREQ(result.error_ident(), c.error);
        EXPECT_NE(result.detail().find(c.argument), std::string::npos) << result.detail();
        // One refinement serves all rows. Comparing after each row shows which setter left a
        // change behind, and that the next one starts from the same state.
        EXPECT_EQ(model_bytes(), before);
    }
}

TEST_F(FaceterBadArguments, ModifyRefinementIsRefusedWholeAndChangesNothing) {
    const std::string before = model_bytes();
    // The flatness is set before the surface deviation: the refusal of the second must undo
    // the first.
    outcome result = api_modify_refinement(refinement_, 0.5, 4.0, 1e-12, 15.0, 0.0, 0.0, 0, 300, 0);
    EXPECT_STREQ(result.error_ident(), "BELOW_LIMIT");
    EXPECT_NE(result.detail().find("surface_tol"), std::string::npos);
    // The 0.5 from the refused call must be gone again.
    EXPECT_EQ(refinement_->get_flatness_tol(), 0.0);
    EXPECT_EQ(model_bytes(), before);
    // The tolerance is acceptable this time, and 1 << 20, which is 1048576, is refused as too
    // large.
    result = api_modify_refinement(refinement_, 0.0, 4.0, 0.01, 15.0, 0.0, 0.0, 0, 1 << 20, 0);
    EXPECT_STREQ(result.error_ident(), "OUT_OF_RANGE");
    EXPECT_EQ(model_bytes(), before);
}

TEST_F(FaceterBadArguments, ZeroStillSwitchesACriterionOffAndTheLimitIsAccepted) {
    outcome result = api_frame("api_change_refinement", [&] {
        // Zero lies below the smallest accepted tolerance but means that the criterion is off, so
        // it is let through where 1e-12 is refused.
        refinement_->set_surface_tol(0.0);
        // This and the next two calls pass the bounds themselves: resabs, 180 degrees and the line
        // limit all belong to the accepted range.
        refinement_->set_max_edge_length(resabs);
        refinement_->set_normal_tol(180.0);
        refinement_->set_max_grid_lines(refinement_grid_line_limit);
        // A negative line count is not refused like a negative tolerance but stored as 0, which
        // replaces the limit set just before.
        refinement_->set_max_grid_lines(-5);
    });
    EXPECT_TRUE(result.ok()) << result.detail();
    EXPECT_EQ(refinement_->get_max_grid_lines(), 0);
}

TEST_F(FaceterBadArguments, VertexTemplateWithoutTokensIsRefused) {
    const std::string before = model_bytes();
    VERTEX_TEMPLATE* vt = nullptr;
    // A count of 3 promises tokens that the null array doesn't have, so the call must refuse
    // before reading any.
    outcome result = api_create_vertex_template(3, nullptr, vt);
    EXPECT_STREQ(result.error_ident(), "NULL_ARRAY");
    EXPECT_NE(result.detail().find("tokens"), std::string::npos);
    EXPECT_EQ(vt, nullptr);
    int tokens[] = {0, 1};
    ASSERT_TRUE(api_create_vertex_template(2, tokens, vt).ok());
    result = api_modify_vertex_template(3, nullptr, vt);
    EXPECT_STREQ(result.error_ident(), "NULL_ARRAY");
    // The refused change leaves the old tokens in place: the template was made with 0 and 1, and
    // its normal is still defined.
    EXPECT_TRUE(vt->normal_defined());
    vt->lose();
    // The template was not attached to the block, so creating and losing it must not show in the
    // saved model.
    EXPECT_EQ(model_bytes(), before);
}

// A sphere's sagitta demand at a step far below the kernel's resolution exceeds the int range;
// the ruling saturates and keeps to the engine's line limit even with no limit set (0).
TEST(LadderCounts, RulingOfATinyToleranceKeepsToTheLineLimit) {
    // Radius and speed of 1 describe a unit sphere. A chord with sagitta s on it spans about
    // sqrt(8s), so 1e-6 gives about 0.0028 and some 3.5e8 steps over the range of 1e6, while 1e-12
    // gives some 3.5e11, more than an int holds.
    SURFACE_PROP prop;
    prop.u_scale = prop.v_scale = 1.0;
    prop.u_sag_radius = prop.v_sag_radius = 1.0;
    prop.u_speed = prop.v_speed = 1.0;
    prop.u_radius = prop.v_radius = 1.0;
    const PAR_BOX box(PAR_POS(0.0, 0.0), PAR_POS(1.0, 1e6));
    for (double stol : {1e-6, 1e-12, 1e-300}) {
        YF_LADDER* ladder = yf_setup_ruling(INTERVAL(0.0, 1e6), prop, stol, 0.0, 1e-9, 0.0, 1, /*max_lines=*/0,
                                            nullptr, 1, box);
        ASSERT_NE(ladder, nullptr);
        EXPECT_EQ(ladder->count(), static_cast<unsigned>(refinement_grid_line_limit));
        // The ruling is handed over to the caller, which deletes it.
        delete ladder;
    }
}

}  // namespace

namespace {

// A restored refinement or template that the restore does not hand to the caller is held only
// by the attributes that refer to it, and goes with the model (the sanitiser build checks that
// nothing leaks); one that the caller listed keeps the caller's use too.
TEST_F(FaceterBadArguments, RestoredSettingsAreHeldByTheirAttributesOnly) {
    int tokens[] = {0, 1};
    VERTEX_TEMPLATE* vt = nullptr;
    ASSERT_TRUE(api_create_vertex_template(2, tokens, vt).ok());
    ASSERT_TRUE(api_set_body_vertex_template(block_, vt, 0).ok());
    // The test gives up its own use once the template is attached, so the body's attribute alone
    // keeps it from here on.
    vt->lose();
    // The refinement is saved once through the body's attribute alone and once as a listed entity
    // of its own, to compare who holds it after the restore.
    for (bool listed : {false, true}) {
        SCOPED_TRACE(listed ? "listed" : "reached through attributes");
        ENTITY_LIST saved;
        saved.add(block_);
        if (listed) saved.add(refinement_);
        const std::string bytes = save_bytes(saved, /*text=*/true);
        ENTITY_LIST restored;
        ASSERT_TRUE(restore_bytes(bytes, /*text=*/true, restored).ok());
        // The block was added to the saved list first, so it is the first entity restored.
        auto* body = static_cast<BODY*>(restored[0]);
        REFINEMENT* r = nullptr;
        VERTEX_TEMPLATE* t = nullptr;
        ASSERT_TRUE(api_get_body_refinement(body, r).ok());
        ASSERT_TRUE(api_get_body_vertex_template(body, t).ok());
        ASSERT_NE(r, nullptr);
        ASSERT_NE(t, nullptr);
        // The attribute has one use; a listed refinement has a second one, which belongs to the
        // caller of the restore.
        EXPECT_EQ(r->use_count(), listed ? 2 : 1);
        EXPECT_EQ(t->use_count(), 1);
        EXPECT_EQ(save_bytes(restored, /*text=*/true), bytes);
        // When the refinement was not listed, this takes away its last holder, so the pointer
        // isn't used again in that round. When it was listed, the caller's use remains and has to
        // be given up with remove().
        api_del_entity(body);
        if (listed) {
            EXPECT_EQ(r->use_count(), 1);
            r->remove(1);
        }
        flush_lost_entities();
    }
}

}  // namespace

namespace {

// The faceter's records carry -0 and 17-digit values bit for bit.
TEST_F(FaceterBadArguments, SettingsWithAwkwardRealsSaveRestoreAndSaveTheSameBytes) {
    ASSERT_TRUE(api_frame("api_change_refinement", [&] {
                    refinement_->set_surface_tol(third);
                    refinement_->set_normal_tol(seventeen_digits * 100);
                    // Negative zero is not below zero, so the setter accepts it; its sign must
                    // then survive the save.
                    refinement_->set_silhouette_tol(minus_zero);
                    // This is the next double after 1, which needs 17 significant digits: written
                    // with fewer it would come back as 1.
                    refinement_->set_max_edge_length(1.0000000000000002);
                    refinement_->set_grid_aspect_ratio(seventeen_digits);
                }).ok());
    // Faceting first puts the faceter's own attributes on the model, so their records are part of
    // the bytes compared.
    ASSERT_TRUE(api_facet_body(block_).ok());
    // The block alone is listed; the refinement is reached through the block's attribute.
    ENTITY_LIST list;
    list.add(block_);
    expect_save_restore_save_identical(list, [](ENTITY_LIST& restored) {
        for (int i = 0; i < restored.count(); ++i) api_del_entity(restored[i]);
    });
}

}  // namespace
