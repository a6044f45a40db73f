// Tolerant edges and vertices: an edge whose face's surface lies off it is measured and given the
// tolerance it needs, its vertices too; the records are saved, copied, scaled with the geometry,
// kept by a piece split off and by the survivor of a merge, and rolled back with the frame that
// made them.
#include <gtest/gtest.h>

#include "save_box_fixture.hxx"
#include "save_round_trip.hxx"

#include "solcore/api_frame.hxx"
#include "solcore/copy.hxx"
#include "solcore/errors.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology_tolerance.hxx"

#include <cmath>

namespace {

constexpr double lift = 3e-4;

// The box's face whose plane's normal is `n`.
FACE* face_facing(geometric_box& box, const unit_vector& n) {
    for (FACE* f : box.faces)
        if ((static_cast<const plane&>(f->geometry()->equation()).normal() - n).len() < 1e-9) return f;
    return nullptr;
}

// Lifts the face's plane by `by` along its normal: its four edges then lie `by` off it.
void lift_face(FACE* face, double by) {
    const auto& p = static_cast<const plane&>(face->geometry()->equation());
    face->set_geometry(make_surface(plane(p.root_point() + by * p.normal(), p.normal())));
}

std::vector<EDGE*> edges_of(FACE* face) {
    std::vector<EDGE*> out;
    COEDGE* c = face->loop()->start();
    do {
        out.push_back(c->edge());
        c = c->next();
    } while (c != face->loop()->start());
    return out;
}

// Measures every edge of the body; the number of edges made tolerant.
int update_all(BODY* body) {
    ENTITY_LIST edges;
    get_edges(body, edges);
    int tolerant = 0;
    for (int i = 0; i < edges.count(); ++i) {
        update_edge_tolerance(static_cast<EDGE*>(edges[i]));
        tolerant += is_tolerant(edges[i]);
    }
    return tolerant;
}

int tolerant_vertices(BODY* body) {
    ENTITY_LIST vertices;
    get_vertices(body, vertices);
    int n = 0;
    for (int i = 0; i < vertices.count(); ++i) n += is_tolerant(vertices[i]);
    return n;
}

}  // namespace

TEST(TopologyTolerance, ExactEdgesStayExactAndAnEdgeOffItsFaceGetsItsGap) {
    geometric_box box;
    EXPECT_EQ(update_all(box.body), 0);
    EXPECT_EQ(tolerant_vertices(box.body), 0);
    for (auto& [key, edge] : box.edges) EXPECT_DOUBLE_EQ(edge_tolerance(edge), resabs);

    FACE* top = face_facing(box, unit_vector(0, 0, 1));
    ASSERT_NE(top, nullptr);
    lift_face(top, lift);
    EXPECT_EQ(update_all(box.body), 4);
    for (EDGE* e : edges_of(top)) {
        EXPECT_NEAR(edge_gap_from_faces(e), lift, 1e-12);
        EXPECT_NEAR(edge_tolerance(e), lift, 1e-12);
        // A vertex is never tighter than its edges.
        EXPECT_GE(vertex_tolerance(e->start()), edge_tolerance(e));
        EXPECT_GE(vertex_tolerance(e->end()), edge_tolerance(e));
    }
    EXPECT_EQ(tolerant_vertices(box.body), 4);
    // Put back, the edges are measured exact again and lose their records.
    lift_face(top, -lift);
    EXPECT_EQ(update_all(box.body), 0);
}

// A vertex moved off its edges' ends: the edges measure exact on their faces, the vertex takes
// the gap.
TEST(TopologyTolerance, VertexOffItsEdgesEndsGetsTheGap) {
    geometric_box box;
    VERTEX* v = box.vertices[7];
    const position at = v->geometry()->coords();
    v->set_geometry(new APOINT(at + vector(0, 0, 2e-4)));
    update_all(box.body);
    EXPECT_NEAR(vertex_tolerance(v), 2e-4, 1e-12);
    EXPECT_EQ(tolerant_vertices(box.body), 1);
}

TEST(TopologyTolerance, RecordsAreSavedCopiedScaledSplitMergedAndRolledBack) {
    geometric_box box;
    FACE* top = face_facing(box, unit_vector(0, 0, 1));
    lift_face(top, lift);
    update_all(box.body);

    for (bool text : {true, false}) {
        SCOPED_TRACE(text ? "text" : "binary");
        ENTITY_LIST list, restored;
        list.add(box.body);
        ASSERT_TRUE(restore_list(save_list(list, text), text, restored).ok());
        ASSERT_EQ(restored.count(), 1);
        auto* body = static_cast<BODY*>(restored[0]);
        ENTITY_LIST edges;
        get_edges(body, edges);
        int tolerant = 0;
        for (int i = 0; i < edges.count(); ++i)
            if (is_tolerant(edges[i])) {
                ++tolerant;
                EXPECT_NEAR(edge_tolerance(static_cast<EDGE*>(edges[i])), lift, 1e-12);
            }
        EXPECT_EQ(tolerant, 4);
        EXPECT_EQ(tolerant_vertices(body), 4);
        delete_body(body);
    }

    BODY* copy = nullptr;
    ASSERT_TRUE(api_copy_body(box.body, copy).ok());
    ENTITY_LIST copied_edges;
    get_edges(copy, copied_edges);
    int tolerant = 0;
    for (int i = 0; i < copied_edges.count(); ++i) tolerant += is_tolerant(copied_edges[i]);
    EXPECT_EQ(tolerant, 4);
    // Scaled with the geometry.
    ASSERT_TRUE(api_transform_entity(copy, scale_transf(2.0)).ok());
    for (int i = 0; i < copied_edges.count(); ++i) {
        if (is_tolerant(copied_edges[i])) {
            EXPECT_NEAR(edge_tolerance(static_cast<EDGE*>(copied_edges[i])), 2 * lift, 1e-12);
        }
    }
    delete_body(copy);

    // A piece split off keeps the tolerance; the survivor of a merge takes the larger.
    EDGE* lifted = edges_of(top)[0];
    EDGE* exact = box.edges.begin()->second;
    ASSERT_FALSE(is_tolerant(exact));
    EDGE* piece = new EDGE();
    split_attrib(lifted, piece);
    EXPECT_NEAR(edge_tolerance(piece), lift, 1e-12);
    piece->lose();
    set_tolerance(lifted, lift / 2);
    EDGE* other = new EDGE();
    set_tolerance(other, lift);
    merge_attrib(lifted, other);
    EXPECT_DOUBLE_EQ(edge_tolerance(lifted), lift);
    other->lose();

    // Recorded in a frame that fails: rolled back with it.
    const outcome failed = api_frame("tolerance then failure", [&] {
        set_tolerance(exact, 1e-3);
        sys_error(kernel_api_errmod.message_code(0));
    });
    EXPECT_FALSE(failed.ok());
    EXPECT_FALSE(is_tolerant(exact));
    EXPECT_DOUBLE_EQ(edge_tolerance(exact), resabs);
}
