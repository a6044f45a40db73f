// Ordering faces about an edge: a wire or a graph coedge leaving an edge of a block is inside
// or outside the block by which of the edge's faces it meets first turning about the edge.
#include "setrix_test_support.hxx"

#include "makrin/primitives.hxx"
#include "solcore/errors.hxx"
#include "solcore/cone.hxx"
#include "solcore/plane.hxx"
#include "solcore/straight.hxx"
#include "solcore/topology_queries.hxx"

#include <cmath>
#include <numbers>
#include "coincidence_records.hxx"

namespace {

// The block [-1, 1]^3 and its edge along z at x = y = 1, whose coedges name their faces.
class FacesAboutAnEdge : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(api_make_cuboid(2, 2, 2, block).ok());
        m.keep(block);
        ENTITY_LIST edges;
        get_edges(block, edges);
        for (int i = 0; i < edges.count(); ++i) {
            auto* e = static_cast<EDGE*>(edges[i]);
            position mid = e->mid_pos();
            if ((mid - position(1, 1, 0)).len() < 1e-9) edge = e;
            else if (other_edge == nullptr) other_edge = e;
        }
        ASSERT_NE(edge, nullptr);
        for (COEDGE* c = edge->coedge(); c != nullptr;) {
            new ATTRIB_INTCOED(c, c->loop()->face());
            c = c->partner() == edge->coedge() ? nullptr : c->partner();
        }
        mid = edge->param_range().mid_pt();
    }
    void TearDown() override { flush_lost_entities(); }
    // The face of the block that the coedge names.
    static FACE* face_of(const COEDGE* c) {
        return find_sys_attrib<ATTRIB_INTCOED>(c, ATTRIB_INTCOED_TYPE)->face();
    }
    // A graph coedge along the edge (upwards) on a planar tool face through the edge with the
    // given normal: the face lies on the side normal x up.
    COEDGE* graph_coedge(const unit_vector& normal) {
        auto* v0 = new VERTEX(new APOINT(1, 1, -1));
        auto* v1 = new VERTEX(new APOINT(1, 1, 1));
        auto* g = new EDGE(v0, v1, make_curve(straight(position(1, 1, -1), unit_vector(0, 0, 1))));
        auto* c = new COEDGE(g, FORWARD);
        m.keep(new WIRE(c));
        FACE* tool = m.keep(new FACE(nullptr, nullptr, make_surface(plane(position(1, 1, 0), normal))));
        new ATTRIB_INTCOED(c, tool);
        return c;
    }
    attrib_models m;
    BODY* block = nullptr;
    EDGE* edge = nullptr;
    EDGE* other_edge = nullptr;
    double mid = 0;
    transf identity;
};

TEST_F(FacesAboutAnEdge, WireDirectionsIntoTheBlockAreInside) {
    struct row {
        vector dir;
        face_body_rel expected;
    } rows[] = {
        {vector(-1, -1, 0), face_inside},   {vector(1, 1, 0), face_outside},
        {vector(-1, -0.2, 0), face_inside}, {vector(-0.2, -1, 0), face_inside},
        {vector(-1, 0.2, 0), face_outside}, {vector(0.2, -1, 0), face_outside},
        {vector(1, -1, 0), face_outside},   {vector(-1, 1, 0), face_outside},
    };
    for (const row& r : rows)
        EXPECT_EQ(test_wire_containment(normalise(r.dir), vector(), mid, edge->coedge(), identity), r.expected)
            << r.dir.x() << " " << r.dir.y();
}

TEST_F(FacesAboutAnEdge, AMovedRingIsJudgedInTheWorkingSpace) {
    // The block turned a quarter about z, scaled and moved: directions turn with it. The ring
    // is a graph edge's, lying in the working space along the moved body edge, its coedges
    // naming the block's faces (which stay in the block's space).
    const transf moved = rotate_transf(std::numbers::pi / 2, vector(0, 0, 1)) * scale_transf(2) *
                         translate_transf(vector(3, -1, 0.5));
    const position a = moved.transform(edge->start_pos()), b = moved.transform(edge->end_pos());
    auto* g = new EDGE(new VERTEX(new APOINT(a)), new VERTEX(new APOINT(b)), make_curve(straight(a, normalise(b - a))));
    COEDGE* ring = nullptr;
    for (COEDGE* c = edge->coedge(); c != nullptr;) {
        auto* x = new COEDGE(g, c->sense());
        new ATTRIB_INTCOED(x, c->loop()->face());
        if (ring == nullptr) ring = x;
        c = c->partner() == edge->coedge() ? nullptr : c->partner();
    }
    m.keep(new WIRE(ring));
    const double graph_mid = g->param_range().mid_pt();
    struct row {
        vector dir;
        face_body_rel expected;
    } rows[] = {
        {vector(-1, -1, 0), face_inside},   {vector(1, 1, 0), face_outside},
        {vector(-1, 0.2, 0), face_outside}, {vector(-0.2, -1, 0), face_inside},
    };
    for (const row& r : rows)
        EXPECT_EQ(test_wire_containment(normalise(moved.transform(r.dir)), vector(), graph_mid, ring, moved),
                  r.expected)
            << r.dir.x() << " " << r.dir.y();
}

TEST_F(FacesAboutAnEdge, GraphCoedgeOnAToolFaceThroughTheEdge) {
    // normal x up points into the block for (1, -1, 0) and out of it for (-1, 1, 0).
    COEDGE* in = graph_coedge(unit_vector(1, -1, 0));
    EXPECT_EQ(test_coedge_containment(in, identity, edge->coedge(), identity), face_inside);
    COEDGE* out = graph_coedge(unit_vector(-1, 1, 0));
    EXPECT_EQ(test_coedge_containment(out, identity, edge->coedge(), identity), face_outside);
    // Turning from the tool face: anticlockwise about its coedge it meets one face, clockwise
    // the other.
    COEDGE* a = get_adjacent_coedge(in, identity, edge->coedge(), identity, 1);
    COEDGE* b = get_adjacent_coedge(in, identity, edge->coedge(), identity, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(face_of(a), face_of(b));
}

TEST_F(FacesAboutAnEdge, AFaceFoldingBackOntoTheDatumIsNearestBothWays) {
    // The datum runs along the face x = 1 into it: that face lies at half a turn, which with
    // equal curvatures counts as the nearest whichever way the search turns.
    for (int anticlockwise : {0, 1}) {
        COEDGE* c = nearest_coedge_about_edge(unit_vector(0, -1, 0), vector(), mid, edge->coedge(), identity,
                                              anticlockwise);
        ASSERT_NE(c, nullptr);
        const surface& s = face_of(c)->geometry()->equation();
        EXPECT_NEAR(std::fabs(s.point_normal(position(1, 0, 0)).x()), 1.0, 1e-12) << anticlockwise;
    }
}

TEST_F(FacesAboutAnEdge, RingWithoutNamedFacesCannotBeJudged) {
    EXPECT_EQ(nearest_coedge_about_edge(unit_vector(1, 0, 0), vector(), 0, other_edge->coedge(), identity, 1),
              nullptr);
    EXPECT_EQ(raised([&] { test_wire_containment(unit_vector(1, 0, 0), vector(), 0, other_edge->coedge(), identity); }),
              boolean_error_code(NO_ATTRIB_INTCOED));
    COEDGE* bare = m.coedge();
    EXPECT_EQ(get_adjacent_coedge(bare, identity, edge->coedge(), identity, 1), nullptr);
    EXPECT_EQ(raised([&] { test_coedge_containment(bare, identity, edge->coedge(), identity); }),
              boolean_error_code(NO_ATTRIB_INTCOED));
}

// A plane and a cylinder leaving one edge (along z at (1, 0, 0)) in the same direction, -y:
// the cylinder bends back towards the datum direction -x, so it is met first turning
// anticlockwise, and the plane first turning clockwise, in either order of the ring.
TEST(FacesAtOneAngle, AreOrderedByTheirCrossCurvature) {
    attrib_models m;
    FACE* flat = m.keep(new FACE(nullptr, nullptr, make_surface(plane(position(1, 0, 0), unit_vector(1, 0, 0)))));
    FACE* round = m.keep(new FACE(nullptr, nullptr, make_surface(cone())));
    transf identity;
    for (bool flat_first : {true, false}) {
        // Lost with its last coedge at the end of the round.
        auto* e = new EDGE(new VERTEX(new APOINT(1, 0, -1)), new VERTEX(new APOINT(1, 0, 1)),
                           make_curve(straight(position(1, 0, -1), unit_vector(0, 0, 1))));
        auto* first = new COEDGE(e, FORWARD);
        auto* second = new COEDGE(e, FORWARD);
        new ATTRIB_INTCOED(first, flat_first ? flat : round);
        new ATTRIB_INTCOED(second, flat_first ? round : flat);
        double mid = e->param_range().mid_pt();
        COEDGE* anti = nearest_coedge_about_edge(unit_vector(1, 0, 0), vector(), mid, first, identity, 1);
        COEDGE* clock = nearest_coedge_about_edge(unit_vector(1, 0, 0), vector(), mid, first, identity, 0);
        ASSERT_NE(anti, nullptr);
        ASSERT_NE(clock, nullptr);
        EXPECT_EQ(find_sys_attrib<ATTRIB_INTCOED>(anti, ATTRIB_INTCOED_TYPE)->face(), round) << flat_first;
        EXPECT_EQ(find_sys_attrib<ATTRIB_INTCOED>(clock, ATTRIB_INTCOED_TYPE)->face(), flat) << flat_first;
        second->lose();
        first->lose();
        EXPECT_TRUE(e->is_lost());
    }
    flush_lost_entities();
}

}  // namespace
