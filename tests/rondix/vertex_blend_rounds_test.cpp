// Rounds that meet at block corners through vertex blends, with the public functions only:
// three rounds at one corner, all twelve edges, the body's faces by kind, volume and area
// against closed forms, and the rounded block through save and restore.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "mass_checks.hxx"
#include "restored_bodies.hxx"
#include "blend_test_support.hxx"
#include "solcore/options.hxx"
#include "solcore/sphere.hxx"
#include "solcore/surface.hxx"

namespace {

struct surface_census {
    int planes = 0, cylinders = 0, spheres = 0, others = 0;
    double sphere_radius = 0.0;
};

surface_census census(BODY* b) {
    surface_census c;
    ENTITY_LIST faces;
    get_faces(b, faces);
    for (int i = 0; i < faces.count(); ++i) {
        const surface& s = static_cast<FACE*>(faces[i])->geometry()->equation();
        switch (s.type()) {
            case plane_type: ++c.planes; break;
            case cone_type: ++c.cylinders; break;
            case sphere_type:
                ++c.spheres;
                c.sphere_radius = static_cast<const sphere&>(s).radius();
                break;
            default: ++c.others; break;
        }
    }
    return c;
}

// The body's counts and its faces by kind.
void expect_body(BODY* b, const body_counts& counts, int planes, int cylinders, int spheres) {
    EXPECT_TRUE(count_body(b) == counts) << count_body(b).faces << " " << count_body(b).edges << " "
                                         << count_body(b).vertices;
    const surface_census kinds = census(b);
    EXPECT_EQ(kinds.planes, planes);
    EXPECT_EQ(kinds.cylinders, cylinders);
    EXPECT_EQ(kinds.spheres, spheres);
}

}  // namespace

class vertex_blend_rounds : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(initialize_blending(), 1); }
    void TearDown() override { terminate_blending(); }
};

TEST_F(vertex_blend_rounds, three_rounds_at_a_block_corner_meet_on_a_sphere) {
    block_model block;
    ENTITY_LIST three = edges_at_corner(block.body, position(5, 5, 5));
    ASSERT_EQ(three.iteration_count(), 3);
    outcome rounded = api_blend_edges(three, 1.0);
    ASSERT_TRUE(rounded.ok()) << rounded.error_ident() << " " << rounded.detail();
    expect_body(block.body, {10, 21, 13}, 6, 3, 1);
    const surface_census kinds = census(block.body);
    EXPECT_EQ(kinds.others, 0);
    EXPECT_NEAR(kinds.sphere_radius, 1.0, 1e-9);
    // Each cylinder runs 9 from its setback of 1; the corner loses the unit cube less the
    // ball's octant.
    const double expected = 1000.0 - 3.0 * (1.0 - M_PI / 4.0) * 9.0 - (1.0 - M_PI / 6.0);
    EXPECT_NEAR(body_volume(block.body), expected, 1e-6);
}

TEST_F(vertex_blend_rounds, all_twelve_edges_of_a_block_round_through_eight_corner_spheres) {
    block_model block;
    ENTITY_LIST edges;
    get_edges(block.body, edges);
    ASSERT_EQ(edges.iteration_count(), 12);
    outcome rounded = api_blend_edges(edges, 1.0);
    ASSERT_TRUE(rounded.ok()) << rounded.error_ident() << " " << rounded.detail();
    const body_counts counts{26, 48, 24};
    expect_body(block.body, counts, 6, 12, 8);
    const double volume = 512.0 + 6.0 * 64.0 + 12.0 * 8.0 * M_PI / 4.0 + 4.0 / 3.0 * M_PI;
    const double area = 6.0 * 64.0 + 12.0 * 8.0 * M_PI / 2.0 + 4.0 * M_PI;
    EXPECT_NEAR(body_volume(block.body), volume, 1e-6);
    EXPECT_NEAR(entity_area(block.body), area, 1e-6);

    // Through save and restore, text and binary: the same counts, volume and area, and the
    // restored body saves to the same bytes.
    expect_restored_alike(block.body, [&](BODY* copy) {
        EXPECT_TRUE(count_body(copy) == counts);
        EXPECT_NEAR(body_volume(copy), volume, 1e-6);
        EXPECT_NEAR(entity_area(copy), area, 1e-6);
    });
}

namespace {

// Rounds of the given radii on the three edges at the block's corner (5, 5, 5), in the
// body's edge order, a vertex blend there, and the blends fixed.
outcome round_corner(BODY* body, const double radii[3]) {
    ENTITY_LIST three = edges_at_corner(body, position(5, 5, 5));
    VERTEX* corner = nullptr;
    for (VERTEX* v : {static_cast<EDGE*>(three[0])->start(), static_cast<EDGE*>(three[0])->end()})
        if ((v->geometry()->coords() - position(5, 5, 5)).len() < 1e-9) corner = v;
    for (int i = 0; i < 3; ++i) {
        ENTITY_LIST one;
        one.add(three[i]);
        outcome set = api_set_const_rounds(one, radii[i], 0, 0, 0, 0, 1, 1);
        if (!set.ok()) return set;
    }
    outcome v = api_set_vblend(corner, 1.0, 0.0, slope_continuous, bl_v_unset);
    if (!v.ok()) return v;
    ENTITY_LIST graph;
    outcome g = api_blend_graph(three[0], graph);
    if (!g.ok()) return g;
    return api_fix_blends(graph);
}

}  // namespace

TEST_F(vertex_blend_rounds, unequal_rounds_at_a_corner_meet_on_a_torus_or_an_n_sided_patch) {
    struct corner_case {
        double radii[3];
        int corner_kind;
        int edges, vertices;
    } cases[] = {
        {{1.0, 1.0, 2.0}, torus_type, 22, 14},
        {{1.0, 1.5, 2.0}, spline_type, 23, 15},
    };
    for (const corner_case& c : cases) {
        block_model block;
        outcome rounded = round_corner(block.body, c.radii);
        ASSERT_TRUE(rounded.ok()) << rounded.error_ident() << " " << rounded.detail();
        expect_body(block.body, {10, c.edges, c.vertices}, 6, 3, 0);
        ENTITY_LIST faces;
        get_faces(block.body, faces);
        int corner_faces = 0;
        for (int i = 0; i < faces.count(); ++i)
            corner_faces += static_cast<FACE*>(faces[i])->geometry()->equation().type() == c.corner_kind;
        EXPECT_EQ(corner_faces, 1);
        // Each round removes (1 - pi/4) r^2 per unit length over at most the edge's length and
        // at least the edge less the largest setback, 2 r_max; the corner removes at most the
        // r_max cube.
        double full = 0.0, shortened = 0.0;
        for (double r : c.radii) {
            full += (1.0 - M_PI / 4.0) * r * r * 10.0;
            shortened += (1.0 - M_PI / 4.0) * r * r * (10.0 - 2.0 * 2.0);
        }
        const double volume = body_volume(block.body);
        EXPECT_LT(volume, 1000.0 - shortened);
        EXPECT_GT(volume, 1000.0 - full - 8.0);
        // Measured to a coarser accuracy, the volume over the patch's dense B-spline stays
        // within that accuracy of the finest, and within the error it reports.
        for (double asked : {1e-4, 1e-6, 1e-9}) {
            double coarse = 0, accuracy = 0;
            position centroid;
            tensor inertia;
            ASSERT_TRUE(api_body_mass_pr(block.body, position(0, 0, 0), unit_vector(0, 0, 1), 2, asked, coarse, centroid,
                                         inertia, nullptr, nullptr, accuracy)
                            .ok());
            EXPECT_NEAR(coarse, volume, asked * volume) << asked;
            EXPECT_LE(std::fabs(coarse - volume), accuracy * volume + 1e-12 * volume) << asked;
        }
    }
}

TEST_F(vertex_blend_rounds, a_corner_left_without_a_surface_is_refused_and_changes_nothing) {
    // With "v_blend_nsurf" off a corner that no simple surface fits gets a face without
    // geometry; the sheet cannot be united with the body, the call fails naming the missing
    // vertex geometry and the block is as it was.
    block_model block;
    const body_counts before = count_body(block.body);
    const double volume = body_volume(block.body);
    find_option("v_blend_nsurf")->push(0);
    const double radii[3] = {1.0, 1.5, 2.0};
    outcome rounded = round_corner(block.body, radii);
    find_option("v_blend_nsurf")->pop();
    EXPECT_STREQ(rounded.error_ident(), "BL_NO_VTX_GEOM");
    EXPECT_TRUE(count_body(block.body) == before);
    EXPECT_NEAR(body_volume(block.body), volume, 1e-9);
}
