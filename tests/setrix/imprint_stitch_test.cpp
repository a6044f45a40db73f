// Imprint and stitch: bodies that meet along curves become one body joined along the imprinted
// edges; bodies that give nothing to join are refused and left as they were.
#include "body_models.hxx"
#include "setrix_test_support.hxx"
#include "stitch_test_support.hxx"

#include "solcore/copy.hxx"

namespace {

using ImprintStitch = stitch_fixture;

TEST_F(ImprintStitch, BlocksSharingPartOfAFaceBecomeOneBody) {
    BODY* below = keep(cuboid_at(2.0, vector(0, 0, 0)));
    BODY* above = keep(cuboid_at(2.0, vector(1, 1, 2)));
    outcome r = api_imprint_stitch(above, below);
    ASSERT_TRUE(r.ok()) << r.error_ident();
    EXPECT_TRUE(below->is_lost());
    EXPECT_EQ(count_of(above, get_lumps), 1);
    EXPECT_EQ(count_of(above, get_shells), 1);
    // Each touching face is cut by the other's boundary into the shared square and the rest;
    // the edges round the shared square are joined.
    EXPECT_EQ(count_of(above, get_faces), 14);
    // 12 + 4 edges on each block (two edges split, two drawn across the face), 4 pairs joined.
    EXPECT_EQ(count_of(above, get_edges), 28);
    EXPECT_EQ(count_of(above, get_vertices), 18);
    ENTITY_LIST edges;
    get_edges(above, edges);
    int joined = 0;
    for (int i = 0; i < edges.count(); ++i)
        if (static_cast<EDGE*>(edges[i])->coedge_count() == 4) ++joined;
    EXPECT_EQ(joined, 4);
}

TEST_F(ImprintStitch, BodiesApartHaveNothingToStitch) {
    BODY* a = keep(cuboid_at(1.0, vector(0, 0, 0)));
    BODY* b = keep(cuboid_at(1.0, vector(5, 0, 0)));
    EXPECT_EQ(api_imprint_stitch(a, b).error_number(), stitch_error_code(NO_STITCHABLE_GEOM));
    EXPECT_FALSE(b->is_lost());
    EXPECT_EQ(count_of(a, get_faces), 6);
    EXPECT_EQ(count_of(b, get_faces), 6);
    EXPECT_EQ(count_of(a, get_lumps), 1);
}

TEST_F(ImprintStitch, BodyWithItselfOrAWireBodyIsRefused) {
    BODY* a = keep(cuboid_at(1.0, vector(0, 0, 0)));
    EXPECT_EQ(api_imprint_stitch(a, a).error_number(), stitch_error_code(NO_STITCHABLE_GEOM));
    position points[2] = {position(0, 0, 0), position(2, 0, 0)};
    BODY* wire = nullptr;
    ASSERT_TRUE(api_make_wire(nullptr, 2, points, wire).ok());
    keep(wire);
    EXPECT_EQ(api_imprint_stitch(a, wire).error_number(), stitch_error_code(NO_STITCHABLE_GEOM));
    EXPECT_EQ(count_of(a, get_edges), 12);
}

}  // namespace
