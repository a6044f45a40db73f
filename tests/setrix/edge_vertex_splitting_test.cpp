// Splitting an edge at a vertex: the coedges of faces and of wires get new coedges on the new
// piece next to them, the new coedges form one partner ring, vertex edge lists follow, the two
// pieces share the curve and divide its range, and a pole of a face's surface inside one of its
// edges gets a vertex.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "makrin.hxx"
#include "setrix.hxx"
#include "setrix_test_support.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/null_ref.hxx"
#include "split_model_checks.hxx"

namespace {

using EdgeVertexSplitting = split_fixture;

VERTEX* vertex_at(const position& p) { return new VERTEX(new APOINT(p)); }

position point_of(VERTEX* v) { return v->geometry()->coords(); }

// The piece after a forward coedge, before a reversed one.
COEDGE* piece_beside(COEDGE* c) { return c->sense() == FORWARD ? c->next() : c->previous(); }

TEST_F(EdgeVertexSplitting, EdgeBetweenTwoFacesGetsPartneredPieces) {
    BODY* block = keep(make_parallelepiped(2.0, 2.0, 2.0));
    ENTITY_LIST edges;
    get_edges(block, edges);
    EDGE* edge = static_cast<EDGE*>(edges[0]);
    const position mid = edge->mid_pos();
    const position far_end = point_of(edge->end());
    COEDGE* a = edge->coedge();
    COEDGE* b = a->partner();
    ENTITY_LIST made;
    VERTEX* v = vertex_at(mid);
    zq_split_edge_at_vertex(edge, v, made);

    ASSERT_EQ(made.count(), 2);
    COEDGE* new_a = piece_beside(a);
    COEDGE* new_b = piece_beside(b);
    EXPECT_EQ(made[0], new_a);
    EXPECT_EQ(made[1], new_b);
    EXPECT_EQ(new_a->partner(), new_b);
    EXPECT_EQ(new_b->partner(), new_a);
    EXPECT_EQ(new_a->loop(), a->loop());
    EXPECT_EQ(new_b->loop(), b->loop());
    EXPECT_NE(new_a->loop(), new_b->loop());
    EXPECT_EQ(new_a->sense(), a->sense());
    EDGE* piece = new_a->edge();
    EXPECT_EQ(piece->geometry(), edge->geometry());
    EXPECT_EQ(edge->end(), v);
    EXPECT_EQ(piece->start(), v);
    EXPECT_NEAR((point_of(piece->end()) - far_end).len(), 0.0, 1e-12);
    EXPECT_NEAR(edge->end_param(), piece->start_param(), 1e-12);
    EXPECT_NEAR((edge->end_pos() - mid).len(), 0.0, 1e-9);
    EXPECT_EQ(v->edge(), piece);
    EXPECT_FALSE(piece->end()->edge_linked(edge));
    const body_counts counts = count_body(block);
    EXPECT_EQ(counts.faces, 6);
    EXPECT_EQ(counts.edges, 13);
    EXPECT_EQ(counts.vertices, 9);
    EXPECT_EQ(closure_fault(block), "");
}

TEST_F(EdgeVertexSplitting, OpenWireEndPieceBecomesTheFreeEnd) {
    position points[] = {position(0, 0, 0), position(2, 0, 0), position(2, 2, 0)};
    BODY* wire = keep(make_poly_wire(nullptr, 3, points));
    ENTITY_LIST edges;
    get_edges(wire, edges);
    // The edge that ends the wire at (2, 2, 0).
    EDGE* last = nullptr;
    for (int i = 0; i < edges.count(); ++i) {
        EDGE* e = static_cast<EDGE*>(edges[i]);
        if ((e->end_pos() - points[2]).len() < 1e-9 || (e->start_pos() - points[2]).len() < 1e-9) last = e;
    }
    ASSERT_NE(last, nullptr);
    COEDGE* c = last->coedge();
    ASSERT_EQ(c->sense() == FORWARD ? c->next() : c->previous(), c) << "the wire end coedge links to itself";
    zq_split_edge_at_vertex(last, vertex_at(last->mid_pos()));
    COEDGE* piece = piece_beside(c);
    ASSERT_NE(piece, c);
    EXPECT_EQ(piece->sense() == FORWARD ? piece->next() : piece->previous(), piece);
    EXPECT_EQ(piece->wire(), c->wire());
    EXPECT_EQ(piece->partner(), nullptr);
    EXPECT_EQ(count_body(wire).edges, 3);
}

TEST_F(EdgeVertexSplitting, ClosedOneEdgeWireBecomesTwoLinkedCoedges) {
    EDGE* circle = make_edge_ellipse(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0, 0.0, 2 * M_PI);
    ASSERT_EQ(circle->start(), circle->end());
    COEDGE* c = new COEDGE(circle, FORWARD, nullptr, nullptr);
    c->set_next(c);
    c->set_previous(c);
    BODY* wire = keep(new BODY(new WIRE(c, nullptr)));
    VERTEX* v = vertex_at(position(-1, 0, 0));
    zq_split_edge_at_vertex(circle, v);
    COEDGE* piece = c->next();
    ASSERT_NE(piece, c);
    EXPECT_EQ(piece->next(), c);
    EXPECT_EQ(c->previous(), piece);
    EXPECT_EQ(piece->previous(), c);
    EXPECT_EQ(circle->end(), v);
    EXPECT_EQ(piece->edge()->end(), circle->start());
    EXPECT_NEAR(circle->param_range().length(), M_PI, 1e-9);
    EXPECT_NEAR(piece->edge()->param_range().length(), M_PI, 1e-9);
    EXPECT_EQ(count_body(wire).edges, 2);
}

TEST_F(EdgeVertexSplitting, NonManifoldRingKeepsItsOrder) {
    EDGE* line = make_edge_line(position(0, 0, 0), position(3, 0, 0));
    std::vector<COEDGE*> ring;
    for (REVBIT s : {FORWARD, REVERSED, FORWARD}) {
        COEDGE* c = new COEDGE(line, s, nullptr, nullptr);
        c->set_next(c);
        c->set_previous(c);
        ring.push_back(c);
    }
    BODY* wire = keep(new BODY(new WIRE(ring[0], nullptr)));
    ENTITY_LIST made;
    zq_split_edge_at_vertex(line, vertex_at(position(1, 0, 0)), made);
    ASSERT_EQ(made.count(), 3);
    // The old ring's order from the edge's coedge, and the new ring in the same order.
    std::vector<COEDGE*> old_order{line->coedge()};
    for (COEDGE* c = line->coedge()->partner(); c != line->coedge(); c = c->partner()) old_order.push_back(c);
    ASSERT_EQ(old_order.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        COEDGE* piece = static_cast<COEDGE*>(made[i]);
        EXPECT_EQ(piece, piece_beside(old_order[i]));
        EXPECT_EQ(piece->partner(), made[(i + 1) % 3]);
        EXPECT_EQ(piece->sense(), old_order[i]->sense());
    }
    (void)wire;
}

TEST_F(EdgeVertexSplitting, PolesInsideBoundaryEdgesGetVertices) {
    // A lune between longitudes 0 and 180 whose two meridians pass through both poles: after
    // cutting the whole sphere at its seam, each half is bounded by one great circle that
    // passes through both poles inside its edges.
    BODY* ball = keep(make_sphere(2.0));
    ENTITY_LIST faces;
    get_faces(ball, faces);
    zq_split_analytic_face_at_p(0, 0.0, static_cast<FACE*>(faces[0]));
    get_faces(ball, faces);
    ASSERT_EQ(count_body(ball).edges, 1);
    FACE* half = static_cast<FACE*>(faces[0]);
    const surface& s = half->geometry()->equation();
    EXPECT_EQ(zq_add_poles_to_boundary(s, half, NULL_REF), 1);
    EXPECT_EQ(count_body(ball).edges, 3);
    EXPECT_EQ(count_body(ball).vertices, 3);
    EXPECT_EQ(closure_fault(ball), "");
    ENTITY_LIST vertices;
    get_vertices(ball, vertices);
    int at_poles = 0;
    for (int i = 0; i < vertices.count(); ++i) {
        const position p = point_of(static_cast<VERTEX*>(vertices[i]));
        at_poles += (p - position(0, 0, 2)).len() < 1e-9 || (p - position(0, 0, -2)).len() < 1e-9;
    }
    EXPECT_EQ(at_poles, 2);
    // The poles are vertices now: asking again adds nothing.
    EXPECT_EQ(zq_add_poles_to_boundary(s, half, NULL_REF), 0);
    // A transform maps the poles: the sphere's surface moved up by 5 reports poles at z = 3
    // and 7, which the inverse brings back onto the face's own poles.
    std::unique_ptr<surface> moved(s.make_copy());
    *moved *= translate_transf(vector(0, 0, 5));
    EXPECT_EQ(zq_add_poles_to_boundary(*moved, half, translate_transf(vector(0, 0, 5))), 0);
    EXPECT_EQ(count_body(ball).edges, 3);
}

TEST_F(EdgeVertexSplitting, SurfaceWithoutPolesLeavesTheFaceAlone) {
    BODY* drum = keep(make_cylinder(2.0, 1.0, 1.0));
    ENTITY_LIST faces;
    get_faces(drum, faces);
    for (int i = 0; i < faces.count(); ++i) {
        FACE* f = static_cast<FACE*>(faces[i]);
        EXPECT_EQ(zq_add_poles_to_boundary(f->geometry()->equation(), f, NULL_REF), 0);
    }
    EXPECT_EQ(count_body(drum).edges, 2);
}

}  // namespace
