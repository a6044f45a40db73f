// The face support's imprint asks its blend whether the face's shared edges' meetings are
// recorded beforehand: a constant round between the wiggle's spline top and its side x = 5
// (a spline blend surface over the intersection-curve edge they share) uses the optimisation,
// the cube's round (a cylinder) never does; either way no working edge-face record is left.
#include "rondext_models.hxx"
#include "owned_bodies.hxx"
#include "makrin/spline_bodies.hxx"
#include "rondext/interferences.hxx"
#include "setrix/edge_face_attrib.hxx"
#include "solcore/attrib.hxx"
#include "solcore/topology_boxes.hxx"

namespace {

int edges_with_records(BODY* b) {
    ENTITY_LIST edges;
    get_edges(b, edges);
    int n = 0;
    for (int i = 0; i < edges.count(); ++i)
        if (find_attrib(edges[i], ATTRIB_SYS_TYPE, ATTRIB_EFINT_TYPE)) ++n;
    return n;
}

// Imprints both supports; each support's interference count.
std::vector<int> imprint_all(ATT_BL_ENT_ENT* att) {
    std::vector<int> counts;
    for (support_entity* s = att->support(); s; s = s->next()) {
        EXPECT_EQ(catch_error([&] { s->imprint(); }), 0);
        int n = 0;
        for (blend_int* i = s->interferences(); i; i = i->next()) ++n;
        counts.push_back(n);
    }
    return counts;
}

}  // namespace

TEST(FaceImprintOptimisation, SplineRoundOverAnIntersectionCurveEdgeUsesIt) {
    block holder;  // starts the library
    owned_bodies kept;
    BODY* w = nullptr;
    ASSERT_TRUE(api_wiggle(10, 10, 2, 1, 1, 1, 1, 1, w).ok());
    kept.keep(w);
    FACE* top = nullptr;
    FACE* side = nullptr;
    ENTITY_LIST faces;
    get_faces(w, faces);
    for (int i = 0; i < faces.count(); ++i) {
        auto* f = static_cast<FACE*>(faces[i]);
        const box b = get_face_box(f);
        const int type = f->geometry()->equation().type();
        if (type == spline_type && b.high().z() > 0.5) top = f;
        if (type == plane_type && b.low().x() > 4.9) side = f;
    }
    ASSERT_TRUE(top && side);
    ASSERT_TRUE(api_set_ee_cr_blend(w, top, side, bl_convexity_convex, position(4.7, 0, 0.7), 0.3).ok());
    auto* att = static_cast<ATT_BL_ENT_ENT*>(find_attrib(w, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE));
    ASSERT_EQ(catch_error([&] { att->make_blend_geom(); }), 0);
    ASSERT_EQ(att->geometry()->blend_surface()->type(), spline_type);
    EXPECT_EQ(att->face_imprint_state(), -1);
    EXPECT_EQ(imprint_all(att), (std::vector<int>{2, 2}));
    EXPECT_EQ(att->face_imprint_state(), 1);
    EXPECT_EQ(edges_with_records(w), 0);
}

TEST(FaceImprintOptimisation, AnalyticRoundNeverUsesIt) {
    block cube;
    ASSERT_TRUE(api_set_ee_cr_blend(cube.body, cube.face_at(position(5, 5, 10)), cube.face_at(position(10, 5, 5)),
                                    bl_convexity_convex, position(9, 5, 9), 2.0)
                    .ok());
    auto* att = static_cast<ATT_BL_ENT_ENT*>(find_attrib(cube.body, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE));
    ASSERT_EQ(catch_error([&] { att->make_blend_geom(); }), 0);
    EXPECT_EQ(imprint_all(att), (std::vector<int>{2, 2}));
    EXPECT_EQ(att->face_imprint_state(), 0);
    EXPECT_EQ(edges_with_records(cube.body), 0);
}
