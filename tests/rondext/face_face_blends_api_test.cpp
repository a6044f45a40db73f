// Face-face constant-radius blends through the public functions: a blend the sheet cannot be
// made for yet fails with its reason and leaves the body as it was, an ill-defined pair fails
// with ABL_NO_GEOM_FF, and the geometry of the L-block's concave round.
#include "rondext_models.hxx"
#include "mass_checks.hxx"
#include "rondix/blending_api.hxx"
#include "rondix/blending_errors.hxx"
#include "setrix/boolean_driver.hxx"
#include "solcore/attrib.hxx"
#include "solcore/entity_list.hxx"

namespace {

void expect_unchanged(BODY* b, const body_state& before) {
    const body_state after(b);
    EXPECT_EQ(after.faces, before.faces);
    EXPECT_EQ(after.edges, before.edges);
    EXPECT_EQ(after.vertices, before.vertices);
    EXPECT_NEAR(after.volume, before.volume, 1e-9);
}

}  // namespace

// Parallel faces have no blend (ABL_NO_GEOM_FF), and a concave request between faces that meet
// convex leaves the blend off both faces (ABL_OFF_SUPPORT): either way the body keeps its six
// faces and its volume.
TEST(FaceFaceBlendsApi, FailuresLeaveTheBodyAsItWas) {
    struct {
        position second_face;
        bl_convexity convexity;
        err_mess_type error;
    } cases[] = {{position(5, 5, 0), bl_convexity_convex, abl_code(ABL_NO_GEOM_FF)},
                 {position(10, 5, 5), bl_convexity_concave, abl_code(ABL_OFF_SUPPORT)}};
    for (const auto& c : cases) {
        block cube;
        const body_state before(cube.body);
        FACE* top = cube.face_at(position(5, 5, 10));
        FACE* other = cube.face_at(c.second_face);
        ASSERT_TRUE(api_set_ee_cr_blend(cube.body, top, other, c.convexity, position(9, 5, 9), 2.0).ok());
        const outcome result = fix_blends_of(cube.body);
        EXPECT_EQ(result.error_number(), c.error) << result.error_ident();
        expect_unchanged(cube.body, before);
    }
}

// The L-block (the 10-cube united with (0, 0, 10)-(10, 5, 15)): the concave round of radius 2
// between z = 10 and y = 5 runs along x at y = 7, z = 12.
TEST(FaceFaceBlendsApi, LBlockConcaveRoundIsACylinderAlongX) {
    block cube;
    add_l_block_step(cube);
    ASSERT_TRUE(request_l_block_round(cube).ok());
    auto* att = static_cast<ATT_BL_CR*>(find_attrib(cube.body, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE));
    ASSERT_EQ(catch_error([&] { att->make_blend_geom(); }), 0);
    const auto& cyl = static_cast<const cone&>(*att->geometry()->blend_surface());
    ASSERT_EQ(cyl.type(), cone_type);
    EXPECT_NEAR(cyl.major_axis().len(), 2.0, 1e-12);
    EXPECT_NEAR(((position(0, 7, 12) - cyl.root_point()) * cyl.direction()).len(), 0.0, 1e-9);
    EXPECT_NEAR(std::fabs(cyl.direction().x()), 1.0, 1e-12);
    EXPECT_TRUE(att->support()->spring_point_curve()->crv()->test_point(position(3, 7, 10)));
    EXPECT_TRUE(att->support()->next()->spring_point_curve()->crv()->test_point(position(3, 5, 12)));
}
