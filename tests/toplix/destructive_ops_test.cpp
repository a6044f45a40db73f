// The killing operators: each undoes its making operator, spurs and free edges vanish with
// their vertices, bridges split loops, and faces die leaving wires or nothing.

#include <gtest/gtest.h>

#include "euler_fixtures.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/options.hxx"
#include "solcore/plane.hxx"
#include "solcore/straight.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"
#include "toplix.hxx"

namespace {

// The two points must differ, because a zero vector has no direction to normalise.
CURVE* line(const position& a, const position& b) { return make_curve(straight(a, normalise(b - a))); }

// A new straight spur from the end of `at` (lying at `from`) out to a new vertex at `to`.
COEDGE* straight_spur(COEDGE* at, const position& from, const position& to) {
    // The caller must pass as `from` the point where `at` ends; the line is laid through that
    // position and nothing here compares it with the vertex.
    return adev(at, new APOINT(to), line(from, to), nullptr, nullptr, nullptr, 0);
}

// The face of the body holding a surface (the triangle's planar face).
FACE* face_with_surface(BODY* body, bool with) {
    ENTITY_LIST faces;
    get_faces(body, faces);
    for (int i = 0; i < faces.count(); ++i) {
        FACE* f = static_cast<FACE*>(faces[i]);
        // The first match in the order of get_faces is returned, and null if there is none. The
        // triangle has one face with a surface and one without, so there the answer is unique.
        if ((f->geometry() != nullptr) == with) return f;
    }
    return nullptr;
}

TEST(Kefl, UndoesTheFaceSplitOfAded) {
    BODY* body = build_triangle(position(0, 0, 0), position(1, 0, 0), position(0, 1, 0));
    FACE* planar = face_with_surface(body, true);
    // The walk that follows has no other end than finding a coedge that its own edge points back
    // to, so the loop must hold one.
    COEDGE* closing = planar->loop()->start();  // the left coedge of the closing edge
    while (closing->edge()->coedge() != closing) closing = closing->next();
    kefl(closing);
    flush_lost_entities();
    const topology_counts n = count_topology(body);
    EXPECT_EQ(n.faces, 1);
    EXPECT_EQ(n.loops, 1);
    // Only the closing edge goes. Its two faces become one, the 6 coedges become 4, and all 3
    // vertices stay: an open chain, walked out and back in one loop.
    EXPECT_EQ(n.edges, 2);
    EXPECT_EQ(n.vertices, 3);
    EXPECT_EQ(n.coedges, 4);
    EXPECT_TRUE(loops_consistent(body));
    discard(body);
}

TEST(Kefl, BothSidesInOneFaceKeepsTheFaceAndItsLoops) {
    // A bridge edge (both coedges in one loop): the face must survive with its coedges.
    BODY* body = minob(position(0, 0, 0));
    COEDGE* spur = straight_spur(isolated_coedge(body), position(0, 0, 0), position(1, 0, 0));
    COEDGE* second = straight_spur(spur, position(1, 0, 0), position(1, 1, 0));
    FACE* face = spur->loop()->face();
    // Both sides of the edge lie in the same face. Merging the face on one side into the face on
    // the other would here kill the only face there is.
    kefl(second);
    flush_lost_entities();
    const topology_counts n = count_topology(body);
    EXPECT_EQ(n.faces, 1);
    EXPECT_FALSE(face->is_lost());
    // Only a lower bound: the test fixes that the face keeps a boundary, not how many loops it is
    // made of.
    EXPECT_GE(n.loops, 1);
    EXPECT_TRUE(loops_consistent(body));
    discard(body);
}

TEST(Kefl, CoedgesInTwoLoopsOfOneFaceKeepTheFace) {
    // A circle whose two coedges lie in two loops of one face.
    BODY* body = minob(position(1, 0, 0));
    COEDGE* c = isolated_coedge(body);
    CURVE* circle = make_curve(ellipse(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0));
    COEDGE* left = aded(c, c, circle, make_surface(plane(position(0, 0, 0), unit_vector(0, 0, 1))), nullptr,
                        nullptr, 0);
    FACE* kept = left->loop()->face();
    LOOP* right_loop = left->partner()->loop();
    FACE* emptied = right_loop->face();
    // Rebuilt by hand: aded puts the two loops into two faces, so the right one is taken out of
    // its face, chained behind the loop of the kept face and given that face as owner. Both
    // directions must agree before the emptied face is removed.
    emptied->set_loop(nullptr);
    kept->loop()->set_next(right_loop);
    right_loop->set_face(kept);
    remove_face(emptied);
    flush_lost_entities();
    ASSERT_EQ(count_topology(body).faces, 1);
    kefl(left);
    flush_lost_entities();
    EXPECT_FALSE(kept->is_lost());
    const topology_counts n = count_topology(body);
    EXPECT_EQ(n.faces, 1);
    // The circle was the only edge, so both loops lose their single coedge, yet the face has to
    // outlive them.
    EXPECT_EQ(n.edges, 0);
    EXPECT_EQ(n.coedges, 0);
    discard(body);
}

TEST(Kemkl, BridgeSplitsTheLoopAndNewLoopComesFirst) {
    BODY* body = minob(position(0, 0, 0));
    COEDGE* first = isolated_coedge(body);
    LUMP* other = minlump(position(2, 0, 0), body);
    COEDGE* second = other->shell()->face()->loop()->start();
    // Joins the two lumps into one face with one loop, which gives kemkl an edge with both coedges
    // in the same loop.
    COEDGE* bridge = aded(first, second, line(position(0, 0, 0), position(2, 0, 0)), nullptr, nullptr, nullptr, 0);
    FACE* face = bridge->loop()->face();
    LOOP* made = kemkl(bridge->edge());
    flush_lost_entities();
    ASSERT_NE(made, nullptr);
    // The caller gets the loop that was made, and it stands in front of the one that was there
    // before; the check on the second next() shows there are exactly two.
    EXPECT_EQ(face->loop(), made);
    ASSERT_NE(made->next(), nullptr);
    EXPECT_EQ(made->next()->next(), nullptr);
    const topology_counts n = count_topology(body);
    EXPECT_EQ(n.loops, 2);
    // The bridge itself is gone. Each end is now an isolated vertex, and such a vertex needs an
    // edge without a curve to stand on, so two vertices mean two edges.
    EXPECT_EQ(n.edges, 2);
    EXPECT_EQ(n.vertices, 2);
    EXPECT_TRUE(loops_consistent(body));
    discard(body);
}

TEST(Kev, UndoesAdevOfASpur) {
    BODY* body = minob(position(0, 0, 0));
    COEDGE* ab = straight_spur(isolated_coedge(body), position(0, 0, 0), position(1, 0, 0));
    COEDGE* bc = straight_spur(ab, position(1, 0, 0), position(1, 1, 0));
    const topology_counts before = count_topology(body);
    // Kills the end vertex of the coedge given, here (1, 1, 0), with its edge. The counts go from
    // 3 vertices, 2 edges and 4 coedges to 2, 1 and 2.
    kev(bc);
    flush_lost_entities();
    const topology_counts after = count_topology(body);
    EXPECT_EQ(after.vertices, before.vertices - 1);
    EXPECT_EQ(after.edges, before.edges - 1);
    EXPECT_EQ(after.coedges, before.coedges - 2);
    // With the spur gone, the loop turns straight back at the end of ab, as it did before the spur
    // was added.
    EXPECT_EQ(ab->next(), ab->partner());
    EXPECT_TRUE(loops_consistent(body));
    discard(body);
}

TEST(Ke, EdgeFreeAtBothEndsLeavesNothingOfIt) {
    BODY* body = minob(position(0, 0, 0));
    COEDGE* ab = straight_spur(isolated_coedge(body), position(0, 0, 0), position(1, 0, 0));
    // Neither end has another edge, so both vertices die with this one. Unlike after kemkl, no
    // isolated vertices are left, and the loop goes too; only the face remains, with nothing in
    // it.
    EXPECT_EQ(ke(ab->edge()), nullptr);
    flush_lost_entities();
    const topology_counts n = count_topology(body);
    EXPECT_EQ(n.vertices, 0);
    EXPECT_EQ(n.edges, 0);
    EXPECT_EQ(n.coedges, 0);
    EXPECT_EQ(n.loops, 0);
    EXPECT_EQ(n.faces, 1);
    discard(body);
}

TEST(Ke, SpurAtOneEndKillsOnlyThatVertex) {
    BODY* body = minob(position(0, 0, 0));
    COEDGE* ab = straight_spur(isolated_coedge(body), position(0, 0, 0), position(1, 0, 0));
    COEDGE* bc = straight_spur(ab, position(1, 0, 0), position(1, 1, 0));
    // The vertex shared with ab. It still carries an edge, so it must survive, while the far end
    // of bc has no other edge and dies: 3 vertices become 2.
    VERTEX* b = bc->start();
    EXPECT_EQ(ke(bc->edge()), nullptr);
    flush_lost_entities();
    EXPECT_FALSE(b->is_lost());
    EXPECT_EQ(count_topology(body).vertices, 2);
    EXPECT_EQ(count_topology(body).edges, 1);
    EXPECT_TRUE(loops_consistent(body));
    discard(body);
}

TEST(Kf, FaceOfACubeLeavesNoWiresAndFiveFaces) {
    BODY* body = build_cube(position(0, 0, 0), 2.0);
    FACE* top = body->lump()->shell()->face();
    kf(top, 0);
    flush_lost_entities();
    const topology_counts n = count_topology(body);
    EXPECT_EQ(n.faces, 5);
    EXPECT_EQ(n.wires, 0);
    // Every edge of the killed face also has a coedge in a neighbouring face, so none becomes
    // free. That is why all 12 edges stay and no wire is made.
    EXPECT_EQ(n.edges, 12);
    EXPECT_EQ(n.vertices, 8);
    EXPECT_EQ(n.lumps, 1);
    EXPECT_EQ(n.shells, 1);
    EXPECT_TRUE(loops_consistent(body));
    discard(body);
}

struct sheet_wire_case {
    const char* name;
    int option;  // value of "new_dangling_wires"; -1 deletes the free edges instead
    // `wires` counts those in the whole body, `body_wires` only those hanging directly on it, so
    // the two differ when the wire is put into a lump.
    int lumps, body_wires, wires, edges;
};

class KfOfLastSheetFace : public ::testing::TestWithParam<sheet_wire_case> {};

TEST_P(KfOfLastSheetFace, BoundaryBecomesOneWireOrGoes) {
    option_header& dangling = dangling_wires_option();
    const sheet_wire_case& k = GetParam();
    // The -1 row runs with the option at 1; what deletes its edges is the second argument of the
    // later kf call.
    dangling.set(k.option == 0 ? 0 : 1);
    BODY* body = build_triangle(position(0, 0, 0), position(1, 0, 0), position(0, 1, 0));
    // The first kill leaves each edge a coedge on the planar face, so nothing is free yet. Only
    // the second kill frees the three edges and makes the option matter.
    kf(face_with_surface(body, false), 0);
    flush_lost_entities();
    EXPECT_EQ(count_topology(body).faces, 1);
    EXPECT_EQ(count_topology(body).wires, 0);
    kf(face_with_surface(body, true), k.option < 0 ? 1 : 0);
    flush_lost_entities();
    const topology_counts n = count_topology(body);
    EXPECT_EQ(n.faces, 0);
    EXPECT_EQ(n.wires, k.wires);
    EXPECT_EQ(n.edges, k.edges);
    EXPECT_EQ(n.lumps, k.lumps);
    int body_wires = 0;
    // Follows the chain that starts at the body, which does not include a wire placed in a lump.
    for (WIRE* w = body->wire(); w != nullptr; w = w->next()) ++body_wires;
    EXPECT_EQ(body_wires, k.body_wires);
    // The row with deleted edges has no wire to look at, so the list may be indexed only here.
    // Three edges round a triangle must form a closed wire.
    if (k.wires == 1) {
        ENTITY_LIST wires;
        get_wires(body, wires);
        EXPECT_TRUE(closed_wire(static_cast<WIRE*>(wires[0])));
    }
    // The option outlives the test, so it is set back to 1 whichever row has run.
    dangling.set(1);
    discard(body);
}

// In the first row the lump emptied of faces stays and the wire gets another, which makes 2. In
// the other rows only the emptied lump is left.
INSTANTIATE_TEST_SUITE_P(Options, KfOfLastSheetFace,
                         ::testing::Values(sheet_wire_case{"wire_in_new_lump", 1, 2, 0, 1, 3},
                                           sheet_wire_case{"wire_of_the_body", 0, 1, 1, 1, 3},
                                           sheet_wire_case{"edges_deleted", -1, 1, 0, 0, 0}),
                         [](const auto& info) { return info.param.name; });

TEST(Shke, SingleCoedgeLoopIsRemovedWithoutNeighbours) {
    BODY* body = minob(position(1, 0, 0));
    COEDGE* c = isolated_coedge(body);
    CURVE* circle = make_curve(ellipse(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0));
    aded(c, c, circle, make_surface(plane(position(0, 0, 0), unit_vector(0, 0, 1))), nullptr, nullptr, 0);
    // Kill the surfaceless face: the circle is left with one coedge, alone in its loop.
    kf(face_with_surface(body, false), 0);
    flush_lost_entities();
    FACE* disc = face_with_surface(body, true);
    ASSERT_NE(disc, nullptr);
    ASSERT_NE(disc->loop(), nullptr);
    EDGE* circle_edge = disc->loop()->start()->edge();
    // The coedge follows itself, so there are no neighbours to link to each other. The loop must
    // go with it, or the face would be left with a loop that has no coedge.
    shke(circle_edge);
    flush_lost_entities();
    EXPECT_EQ(disc->loop(), nullptr);
    EXPECT_EQ(count_topology(body).edges, 0);
    discard(body);
}

TEST(Kv, KillsIsolatedVertexWithItsLoop) {
    BODY* body = minob(position(0, 0, 0));
    FACE* face = body->lump()->shell()->face();
    // The curveless edge, its coedge and the loop exist only to hold the vertex, so they die with
    // it. The face stays without a loop.
    kv(isolated_coedge(body)->start());
    flush_lost_entities();
    EXPECT_EQ(face->loop(), nullptr);
    const topology_counts n = count_topology(body);
    EXPECT_EQ(n.vertices, 0);
    EXPECT_EQ(n.edges, 0);
    EXPECT_EQ(n.loops, 0);
    discard(body);
}

}  // namespace
