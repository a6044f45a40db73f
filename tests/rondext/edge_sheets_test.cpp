// The offset sheet of an edge chain and the projected edge: the tube faces and their shared
// boundaries, the straight extensions out to the box, and the direction test of the projection.
#include "rondext_models.hxx"
#include "makrin/construction_faces.hxx"
#include "solcore/debug.hxx"
#include "solcore/topology_differentials.hxx"

#include <string>

namespace {

int faces_of(BODY* b) {
    ENTITY_LIST faces;
    get_faces(b, faces);
    return faces.count();
}

// The number of the sheet's edges whose coedge has a partner, and of those without.
std::pair<int, int> shared_and_open(BODY* sheet) {
    ENTITY_LIST edges;
    get_edges(sheet, edges);
    int shared = 0, open = 0;
    for (int i = 0; i < edges.count(); ++i) {
        COEDGE* c = static_cast<EDGE*>(edges[i])->coedge();
        (c && c->partner() ? shared : open) += 1;
    }
    return {shared, open};
}

}  // namespace

TEST(EdgeOffset, OneStraightEdgeGivesThreeCylinderFaces) {
    block b;
    EDGE* edge = b.edge_at(position(5, 0, 10));
    ASSERT_NE(edge, nullptr);
    // Two perpendicular edges at each end: the chain is the one edge.
    ENTITY_LIST edges;
    edges.add(edge);
    BODY* sheet = nullptr;
    ASSERT_TRUE(api_qel_edge_offset(b.body, 1.0, edges, sheet).ok());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(edges.lookup(edge), -1);
    EXPECT_EQ(faces_of(sheet), 3);
    for (FACE* f = sheet->lump()->shell()->face(); f; f = f->next()) {
        const surface& s = f->geometry()->equation();
        ASSERT_EQ(s.type(), cone_type);
        // Every tube is a cylinder of radius 1 about the edge's line.
        EXPECT_NEAR(static_cast<const cone&>(s).major_axis().len(), 1.0, 1e-9);
        EXPECT_NEAR(((position(0, 0, 10) - static_cast<const cone&>(s).root_point()) *
                     static_cast<const cone&>(s).direction())
                        .len(),
                    0.0, 1e-9);
    }
    // The two circles at the edge's ends are shared; the outer ends, at the box grown by 1,
    // are not.
    const auto counts = shared_and_open(sheet);
    EXPECT_EQ(counts.first, 2);
    EXPECT_EQ(counts.second, 2);
    ENTITY_LIST edges_of_sheet;
    get_edges(sheet, edges_of_sheet);
    double far = 0.0;
    for (int i = 0; i < edges_of_sheet.count(); ++i)
        far = std::max(far, std::fabs(static_cast<EDGE*>(edges_of_sheet[i])->start()->geometry()->coords().x() - 5.0));
    EXPECT_NEAR(far, 6.0, 1e-5);
    sheet->lose();
}

TEST(EdgeOffset, ClosedCircleGivesOneTorusClosingOnItself) {
    block b;
    FACE* disc = nullptr;
    ASSERT_TRUE(api_face_cylinder_cone(position(0, 0, 0), vector(0, 0, 4), 3.0, 3.0, 0.0, 360.0, 1.0, nullptr, disc).ok());
    LOOP* loop = disc->loop();
    ASSERT_NE(loop, nullptr);
    EDGE* circle = nullptr;
    for (LOOP* l = loop; l && !circle; l = l->next())
        if (l->start()->edge()->geometry()->equation().type() == ellipse_type) circle = l->start()->edge();
    ASSERT_NE(circle, nullptr);
    ENTITY_LIST edges;
    edges.add(circle);
    BODY* sheet = qel_edge_offset(b.body, 0.5, edges);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(faces_of(sheet), 1);
    EXPECT_EQ(sheet->lump()->shell()->face()->geometry()->equation().type(), torus_type);
    // The face's start and end boundaries are one edge.
    EXPECT_EQ(shared_and_open(sheet).first, 1);
    EXPECT_EQ(shared_and_open(sheet).second, 0);
    sheet->lose();
    disc->lose();
}

TEST(EdgeOffset, AListWithoutAnEdgeMakesNothing) {
    block b;
    ENTITY_LIST edges;
    edges.add(b.face_at(position(5, 5, 10)));
    BODY* sheet = reinterpret_cast<BODY*>(1);
    outcome made = api_qel_edge_offset(b.body, 1.0, edges, sheet);
    EXPECT_EQ(made.error_number(), kernel_api_errmod.message_code(0));
    EXPECT_EQ(sheet, nullptr);
    ENTITY_LIST none;
    EXPECT_FALSE(api_qel_edge_offset(b.body, 1.0, none, sheet).ok());
}

TEST(EdgeProjection, DirectionMustLeaveTheFaceByAtLeastATenth) {
    struct {
        double length;
        bool refused_direction;
    } cases[] = {{0.05, true}, {1.0, false}};
    for (const auto& c : cases) {
        block b;
        EDGE* edge = b.edge_at(position(5, 0, 10));
        COEDGE* forward = edge->coedge()->sense() == FORWARD ? edge->coedge() : edge->coedge()->partner();
        FACE* beside = forward->loop()->face();
        const unit_vector n = zq_get_face_normal(beside, edge->mid_pos());
        EXPECT_NEAR(n.z(), 1.0, 1e-12);  // the top face
        FILE* saved = debug_file_ptr;
        std::string text = printed([&](FILE* fp) {
            debug_file_ptr = fp;
            outcome made = api_qel_edge_project(b.body, edge, 0, 2.0, 1, c.length * vector(n));
            EXPECT_EQ(made.ok(), !c.refused_direction) << made.error_ident();
            if (c.refused_direction) {
                EXPECT_EQ(made.error_number(), kernel_api_errmod.message_code(0));
            }
        });
        debug_file_ptr = saved;
        EXPECT_EQ(text.find(" Bad outward pointing vector \n") != std::string::npos, c.refused_direction) << c.length;
        // Refused, the body keeps its faces; accepted, the top is divided 2 from the edge.
        EXPECT_EQ(faces_of(b.body), c.refused_direction ? 6 : 7) << c.length;
    }
}
