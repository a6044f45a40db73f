// Face-face constant-radius blends carried through to the body with the public functions only:
// the 10-cube's convex round between its top and its face x = 10, and the L-block's concave
// round between its ledge and its step, with counts, volumes, the blend surface, no blend
// attribute left behind and a body that saves.
#include "rondext_models.hxx"
#include "mass_checks.hxx"
#include "rondix/blending_api.hxx"
#include "setrix/boolean_driver.hxx"
#include "solcore/attrib.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/save_restore.hxx"

namespace {

// The faces of the body on a cylinder of radius r.
std::vector<const cone*> cylinders_of_radius(BODY* b, double r) {
    std::vector<const cone*> found;
    ENTITY_LIST faces;
    get_faces(b, faces);
    for (int i = 0; i < faces.count(); ++i) {
        const surface& s = static_cast<FACE*>(faces[i])->geometry()->equation();
        if (s.type() != cone_type) continue;
        const auto& c = static_cast<const cone&>(s);
        if (c.cylinder() && std::fabs(c.major_axis().len() - r) < 1e-9) found.push_back(&c);
    }
    return found;
}

bool has_blend_attribute(ENTITY* e) { return find_attrib(e, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE) != nullptr; }

void expect_no_blend_attributes(BODY* b) {
    EXPECT_FALSE(has_blend_attribute(b));
    for (auto* list_of : {&get_faces, &get_edges}) {
        ENTITY_LIST l;
        list_of(b, l);
        for (int i = 0; i < l.count(); ++i) EXPECT_FALSE(has_blend_attribute(l[i]));
    }
}

}  // namespace

TEST(FaceFaceBlendedBodies, CubeTopAndSideConvexRound) {
    block cube;
    FACE* top = cube.face_at(position(5, 5, 10));
    FACE* side = cube.face_at(position(10, 5, 5));
    ASSERT_TRUE(api_set_ee_cr_blend(cube.body, top, side, bl_convexity_convex, position(9, 5, 9), 2.0).ok());
    const outcome result = fix_blends_of(cube.body);
    ASSERT_TRUE(result.ok()) << result.error_ident();
    const body_state n(cube.body);
    EXPECT_EQ(n.faces, 7);
    EXPECT_EQ(n.edges, 15);
    EXPECT_EQ(n.vertices, 10);
    EXPECT_NEAR(n.volume, 1000.0 - (1.0 - M_PI / 4.0) * 4.0 * 10.0, 1e-6);
    const auto cylinders = cylinders_of_radius(cube.body, 2.0);
    ASSERT_EQ(cylinders.size(), 1u);
    const cone& c = *cylinders.front();
    EXPECT_NEAR(std::fabs(c.direction().y()), 1.0, 1e-12);
    EXPECT_NEAR(c.root_point().x(), 8.0, 1e-9);
    EXPECT_NEAR(c.root_point().z(), 8.0, 1e-9);
    expect_no_blend_attributes(cube.body);
    ENTITY_LIST to_save;
    to_save.add(cube.body);
    std::FILE* fp = std::tmpfile();
    ASSERT_NE(fp, nullptr);
    const outcome saved = api_save_entity_list(fp, 1, to_save);
    std::fclose(fp);
    EXPECT_TRUE(saved.ok()) << saved.error_ident();
}

// With the default capping and with the capping search ("bl_new_capping" on) alike.
TEST(FaceFaceBlendedBodies, LBlockConcaveRound) {
    for (int with_option : {0, 1}) {
        option_setting new_capping(*find_option("bl_new_capping"), with_option);
        block cube;
        add_l_block_step(cube);
        ASSERT_TRUE(request_l_block_round(cube).ok());
        const outcome result = fix_blends_of(cube.body);
        ASSERT_TRUE(result.ok()) << result.error_ident() << " " << with_option;
        const body_state n(cube.body);
        EXPECT_EQ(n.faces, 9);
        EXPECT_EQ(n.edges, 21);
        EXPECT_EQ(n.vertices, 14);
        EXPECT_NEAR(n.volume, 1250.0 + (1.0 - M_PI / 4.0) * 4.0 * 10.0, 1e-6);
        EXPECT_EQ(cylinders_of_radius(cube.body, 2.0).size(), 1u);
        expect_no_blend_attributes(cube.body);
    }
}
