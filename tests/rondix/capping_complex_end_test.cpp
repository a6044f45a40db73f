// A concave round whose end runs over the planar end face and on into a cylindrical face: the
// L-shape with a vertical cylindrical notch cut into its end face beside the concave corner.
#include <gtest/gtest.h>

#include <cmath>

#include "mass_checks.hxx"
#include "blend_test_support.hxx"
#include "makrin/construction_faces.hxx"
#include "rondix/blending_api.hxx"
#include "rondix/blending_startup.hxx"
#include "rondix/sheet_face_from_segment.hxx"
#include "solcore/options.hxx"

namespace {

class capping_complex_end : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(initialize_blending(), 1); }
    void TearDown() override { terminate_blending(); }
};

// The L-shape less a vertical cylinder of radius 1.5 about (2, -5): the notch takes the end
// face and the base's top beside the concave corner, so the round's lower spring ends on the
// notch's cylinder and its upper one on the planar end face.
BODY* notched_l_shape() {
    BODY* b = l_shaped_block();
    BODY* tool = nullptr;
    EXPECT_TRUE(api_solid_cylinder_cone(position(2, -5, -6), position(2, -5, 6), 1.5, 1.5, 1.5, nullptr, tool).ok());
    EXPECT_TRUE(api_subtract(tool, b).ok());
    return b;
}

// Rounds the notched L's concave edge with the capping search on or off; the body is returned
// for the caller to check and delete.
outcome round_concave_edge(BODY* b, int new_capping) {
    ENTITY_LIST one;
    one.add(concave_edge_of(b));
    bl_new_capping.push(new_capping);
    outcome got = api_blend_edges(one, 1.0);
    bl_new_capping.pop();
    return got;
}

}  // namespace

TEST_F(capping_complex_end, concave_round_ending_over_a_plane_and_a_cylinder) {
    // With the capping search the end is refused with its reason and the body is left as it
    // was: the round's end starts on the end plane and ends on the notch's cylinder, so its cap
    // would span faces of different surfaces, which the search does not build.
    {
        BODY* b = notched_l_shape();
        ASSERT_TRUE(count_body(b) == (body_counts{10, 24, 16}));
        double volume = body_volume(b);
        outcome got = round_concave_edge(b, 1);
        EXPECT_FALSE(got.ok());
        EXPECT_STREQ(got.error_ident(), "BL_CAP_COMPLEX");
        EXPECT_TRUE(count_body(b) == (body_counts{10, 24, 16}));
        EXPECT_NEAR(body_volume(b), volume, 1e-9);
        delete_body(b);
    }
    // The builder's own end processing finishes it: the round adds a face, three edges and two
    // vertices, and material in the corner.
    {
        BODY* b = notched_l_shape();
        double volume = body_volume(b);
        outcome got = round_concave_edge(b, 0);
        ASSERT_TRUE(got.ok()) << got.error_ident();
        EXPECT_TRUE(count_body(b) == (body_counts{11, 27, 18}));
        double added = body_volume(b) - volume;
        // Less than the whole length's 10 (1 - pi/4): the lower spring stops short on the notch.
        EXPECT_GT(added, 0.0);
        EXPECT_LT(added, 10.0 * (1.0 - M_PI / 4.0));
        delete_body(b);
    }
}
