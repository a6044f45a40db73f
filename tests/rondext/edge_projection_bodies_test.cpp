// The projected edge carried through to the body: a block's top edge projected along the
// normal of a face beside it, offset into that face and imprinted there, with the divided face,
// the new edge's place, the closure and volume of the block and a save and restore.
#include "rondext_models.hxx"
#include "whole_body_checks.hxx"
#include "solcore/topology_differentials.hxx"

#include <algorithm>
#include <vector>

namespace {

// The body's edges that lie in the plane coord = value (coord 1 for y, 2 for z) at both ends and
// in the middle, and run the whole width of the block.
std::vector<EDGE*> edges_along_x(BODY* b, double y, double z) {
    std::vector<EDGE*> found;
    ENTITY_LIST edges;
    get_edges(b, edges);
    for (int i = 0; i < edges.count(); ++i) {
        auto* e = static_cast<EDGE*>(edges[i]);
        bool on = true;
        for (const position& p : {e->start_pos(), e->mid_pos(), e->end_pos()})
            on = on && std::fabs(p.y() - y) < 1e-6 && std::fabs(p.z() - z) < 1e-6;
        if (on && std::fabs(std::fabs(e->end_pos().x() - e->start_pos().x()) - 10.0) < 1e-6) found.push_back(e);
    }
    return found;
}

// The areas of the faces in the plane of the given outward normal, smaller first.
std::vector<double> areas_facing(BODY* b, const unit_vector& n) {
    std::vector<double> areas;
    ENTITY_LIST faces;
    get_faces(b, faces);
    for (int i = 0; i < faces.count(); ++i) {
        auto* f = static_cast<FACE*>(faces[i]);
        if ((zq_get_face_normal(f, get_face_box(f).mid()) - n).len() < 1e-9) areas.push_back(entity_area(f));
    }
    std::sort(areas.begin(), areas.end());
    return areas;
}

}  // namespace

// The edge y = 0, z = 10 of the block (0, 0, 0)-(10, 10, 10) has the top (side 1, the forward
// coedge's face) and the front y = 0 (side 0) beside it. Projected along that face's normal and
// offset 2 into it, the imprint divides the face along the line 2 from the edge; with smooth
// set the sequence is the edge alone (its neighbours turn sharply) and gives the same line.
TEST(EdgeProjectionBodies, BlockEdgeOffsetIntoTheFaceBesideIt) {
    struct {
        int side, smooth;
        unit_vector normal;
        double y, z;  // the imprinted line
    } cases[] = {{1, 0, unit_vector(0, 0, 1), 2.0, 10.0},
                 {1, 1, unit_vector(0, 0, 1), 2.0, 10.0},
                 {0, 0, unit_vector(0, -1, 0), 0.0, 8.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "side " << c.side << " smooth " << c.smooth);
        block b;
        EDGE* edge = b.edge_at(position(5, 0, 10));
        ASSERT_NE(edge, nullptr);
        const outcome made = api_qel_edge_project(b.body, edge, c.smooth, 2.0, c.side, vector(c.normal));
        ASSERT_TRUE(made.ok()) << made.error_ident();
        // One face more, the new edge and the two pieces of the edges it ends on.
        EXPECT_EQ(count_body(b.body), (body_counts{7, 15, 10}));
        EXPECT_EQ(genus_zero_closure_fault(b.body), "");
        const double volume = checked_volume(b.body);
        EXPECT_NEAR(volume, 1000.0, 1e-6);
        const std::vector<EDGE*> line = edges_along_x(b.body, c.y, c.z);
        ASSERT_EQ(line.size(), 1u);
        // The face beside the edge is in two: 10 x 2 next to the edge and 10 x 8 beyond.
        const std::vector<double> areas = areas_facing(b.body, c.normal);
        ASSERT_EQ(areas.size(), 2u);
        EXPECT_NEAR(areas[0], 20.0, 1e-4);
        EXPECT_NEAR(areas[1], 80.0, 1e-4);
        // No sheet and no graph is left in the model: the body saves and restores whole.
        expect_body_saves_and_restores(b.body, volume);
    }
}

// A body moved by its transform: the sheet is made in the body's own space, so it takes the
// body's transform and the imprint lands 2 from the edge wherever the body stands.
TEST(EdgeProjectionBodies, MovedBodyImprintsInItsOwnSpace) {
    block b;
    ASSERT_TRUE(api_apply_transf(b.body, translate_transf(vector(100, 0, 0))).ok());
    ASSERT_NE(b.body->transform(), nullptr);
    EDGE* edge = b.edge_at(position(5, 0, 10));
    ASSERT_NE(edge, nullptr);
    const outcome made = api_qel_edge_project(b.body, edge, 0, 2.0, 1, vector(0, 0, 1));
    ASSERT_TRUE(made.ok()) << made.error_ident();
    EXPECT_EQ(count_body(b.body), (body_counts{7, 15, 10}));
    change_body_trans(b.body, nullptr);
    ENTITY_LIST edges;
    get_edges(b.body, edges);
    int on_line = 0;
    for (int i = 0; i < edges.count(); ++i) {
        auto* e = static_cast<EDGE*>(edges[i]);
        const position m = e->mid_pos();
        on_line += std::fabs(m.x() - 105) < 1e-6 && std::fabs(m.y() - 2) < 1e-6 && std::fabs(m.z() - 10) < 1e-6;
    }
    EXPECT_EQ(on_line, 1);
    EXPECT_NEAR(checked_volume(b.body), 1000.0, 1e-6);
}
