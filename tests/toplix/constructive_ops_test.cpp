// The constructive operators: minimal bodies, adev and aded grown into sheets and solids, the
// isolated-vertex and zero-length cases, joining loops of different lumps, and bad owners.

#include <gtest/gtest.h>

#include "euler_fixtures.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/plane.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "toplix.hxx"

namespace {

TEST(MinimalBody, HoldsOneOfEachOnOneVertex) {
    BODY* body = minob(position(1, 2, 3));
    const topology_counts n = count_topology(body);
    EXPECT_EQ(n.lumps, 1);
    EXPECT_EQ(n.shells, 1);
    EXPECT_EQ(n.faces, 1);
    EXPECT_EQ(n.loops, 1);
    EXPECT_EQ(n.coedges, 1);
    EXPECT_EQ(n.edges, 1);
    EXPECT_EQ(n.vertices, 1);
    COEDGE* c = isolated_coedge(body);
    EDGE* e = c->edge();
    // A null curve together with equal start and end marks the edge that stands for an isolated
    // vertex. It exists so that the vertex can be reached through a loop and a coedge like any
    // other.
    EXPECT_EQ(e->geometry(), nullptr);
    EXPECT_EQ(e->start(), e->end());
    // The ring has a single coedge, so both links lead back to itself; they are not null.
    EXPECT_EQ(c->next(), c);
    EXPECT_EQ(c->previous(), c);
    EXPECT_EQ(c->partner(), nullptr);
    EXPECT_EQ(body->lump()->shell()->face()->geometry(), nullptr);
    EXPECT_TRUE(same_point(e->start()->geometry()->coords(), position(1, 2, 3)));
    discard(body);
}

TEST(MinimalBody, MinlumpGoesFirstInTheBody) {
    BODY* body = minob(position(0, 0, 0));
    LUMP* old_first = body->lump();
    // Later tests rely on this place in front: after the call body->lump() is the new lump, and
    // the older one is reached through next().
    LUMP* added = minlump(position(5, 0, 0), body);
    EXPECT_EQ(body->lump(), added);
    EXPECT_EQ(added->next(), old_first);
    EXPECT_EQ(added->body(), body);
    EXPECT_EQ(count_topology(body).lumps, 2);
    discard(body);
}

struct solid_case {
    const char* name;
    // 0 selects the flat triangle; any other value is the number of sides of a prism.
    int sides;
    int vertices, edges, faces;
};

class BuiltByEulerOps : public ::testing::TestWithParam<solid_case> {};

TEST_P(BuiltByEulerOps, CountsObeyEulerAndEveryEdgeHasTwoCoedges) {
    const solid_case& k = GetParam();
    BODY* body = k.sides == 0 ? build_triangle(position(0, 0, 0), position(1, 0, 0), position(0, 1, 0))
                              : build_prism(k.sides, 1.0, 2.0);
    const topology_counts n = count_topology(body);
    EXPECT_EQ(n.vertices, k.vertices);
    EXPECT_EQ(n.edges, k.edges);
    EXPECT_EQ(n.faces, k.faces);
    // Holds for each row: 3 - 3 + 2, 8 - 12 + 6 and 12 - 18 + 8 are all 2. The triangle fits
    // because it has two faces back to back, sharing its three edges.
    EXPECT_EQ(n.vertices - n.edges + n.faces, 2);
    EXPECT_EQ(n.coedges, 2 * n.edges);
    // One loop for each face, so no face has a hole and none has been left without a boundary.
    EXPECT_EQ(n.loops, n.faces);
    EXPECT_EQ(n.lumps, 1);
    EXPECT_EQ(n.shells, 1);
    EXPECT_TRUE(every_edge_two_coedges(body));
    EXPECT_TRUE(loops_consistent(body));
    discard(body);
}

// A prism of n sides has 2n vertices, 3n edges and n + 2 faces, which gives 12, 18 and 8 for n =
// 6. The names become part of the test names and so must differ from each other.
INSTANTIATE_TEST_SUITE_P(Shapes, BuiltByEulerOps,
                         ::testing::Values(solid_case{"triangle", 0, 3, 3, 2},
                                           solid_case{"cube", 4, 8, 12, 6},
                                           solid_case{"hexagonal_prism", 6, 12, 18, 8}),
                         [](const auto& info) { return info.param.name; });

TEST(Aded, OnIsolatedVertexMakesClosedEdgeAndFaceOnPlane) {
    BODY* body = minob(position(1, 0, 0));
    COEDGE* c = isolated_coedge(body);
    FACE* old_face = c->loop()->face();
    // The circle passes through (1, 0, 0), the point of the only vertex, so it can start and end
    // there.
    CURVE* circle = make_curve(ellipse(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0));
    SURFACE* flat = make_surface(plane(position(0, 0, 0), unit_vector(0, 0, 1)));
    // Passing c as both neighbours asks for an edge from the vertex back to itself. The isolated
    // coedge is reused as the left one, so c stays valid and is what the call returns.
    COEDGE* left = aded(c, c, circle, flat, nullptr, nullptr, 0);
    EXPECT_EQ(left, c);
    EDGE* e = left->edge();
    EXPECT_EQ(e->geometry(), circle);
    EXPECT_EQ(e->start(), e->end());
    ASSERT_NE(left->partner(), nullptr);
    COEDGE* right = left->partner();
    EXPECT_EQ(right->sense(), REVERSED);
    // The closed edge separates two faces, and on each side its coedge is alone in the loop and
    // follows itself.
    EXPECT_EQ(right->next(), right);
    EXPECT_EQ(right->loop()->face(), old_face);
    EXPECT_EQ(old_face->geometry(), nullptr);
    FACE* new_face = left->loop()->face();
    EXPECT_NE(new_face, old_face);
    EXPECT_EQ(new_face->geometry(), flat);
    // The face on the left is the new one: it takes the given surface and goes to the front of the
    // shell's list, while the old face keeps its null surface.
    EXPECT_EQ(body->lump()->shell()->face(), new_face);
    EXPECT_EQ(count_topology(body).faces, 2);
    discard(body);
}

TEST(Aded, VerticesCloserThanResabsMergeWithoutAnEdge) {
    // A chain a -> b -> c, then a spur from c to a point within resabs of a.
    BODY* body = minob(position(0, 0, 0));
    COEDGE* c0 = isolated_coedge(body);
    COEDGE* ab = adev(c0, new APOINT(position(1, 0, 0)),
                      make_curve(straight(position(0, 0, 0), unit_vector(1, 0, 0))), nullptr, nullptr, nullptr, 1);
    COEDGE* bc = adev(ab, new APOINT(position(1, 1, 0)),
                      make_curve(straight(position(1, 0, 0), unit_vector(0, 1, 0))), nullptr, nullptr, nullptr, 1);
    // A tenth of resabs from a, so the two count as the same point. The spur still ends on a
    // vertex of its own, because adev compares its new point only with the end of the coedge it
    // starts from, here c.
    const position near_a(0.1 * resabs, 0, 0);
    COEDGE* ca = adev(bc, new APOINT(near_a), make_curve(straight(position(1, 1, 0), normalise(near_a - position(1, 1, 0)))),
                      nullptr, nullptr, nullptr, 1);
    const int edges_before = count_topology(body).edges;
    const int vertices_before = count_topology(body).vertices;
    // The vertex of a must survive the merge and the one at the end of the spur must go, so
    // ca->end() is compared with this pointer later.
    VERTEX* kept = ab->start();
    // The curve passed is not used (and not leaked: the sanitiser build checks that).
    CURVE* unused = make_curve(straight(near_a, unit_vector(1, 0, 0)));
    COEDGE* result = aded(ca, ab, unused, nullptr, nullptr, nullptr, 0);
    // With no edge made there is no new left coedge, so the call hands back the coedge that was
    // passed first.
    EXPECT_EQ(result, ca);
    EXPECT_TRUE(unused->is_lost());
    EXPECT_EQ(ca->next(), ab);
    EXPECT_EQ(ca->end(), kept);
    EXPECT_EQ(count_topology(body).edges, edges_before);
    // The chain has 4 vertices and 3 edges before the call, 3 and 3 after it. The loop has closed
    // all the same, so the face count goes from 1 to 2, and 3 - 3 + 2 is again 2.
    EXPECT_EQ(count_topology(body).vertices, vertices_before - 1);
    EXPECT_EQ(count_topology(body).faces, 2);
    EXPECT_TRUE(loops_consistent(body));
    discard(body);
}

TEST(Aded, JoiningLoopsOfTwoLumpsMergesFacesShellsAndLumps) {
    BODY* body = minob(position(0, 0, 0));
    COEDGE* first = isolated_coedge(body);
    LUMP* second_lump = minlump(position(2, 0, 0), body);
    COEDGE* second = second_lump->shell()->face()->loop()->start();
    // The ends lie in different loops, so the edge joins and does not split: a single loop runs
    // out along it and back. One lump, shell and face must remain, since a connected piece cannot
    // be owned by two.
    COEDGE* left = aded(first, second, make_curve(straight(position(0, 0, 0), unit_vector(1, 0, 0))),
                        nullptr, nullptr, nullptr, 0);
    const topology_counts n = count_topology(body);
    EXPECT_EQ(n.lumps, 1);
    EXPECT_EQ(n.shells, 1);
    EXPECT_EQ(n.faces, 1);
    EXPECT_EQ(n.loops, 1);
    EXPECT_EQ(n.vertices, 2);
    EXPECT_EQ(left->loop(), first->loop());
    // The coedge from the lump that disappeared stays usable and now belongs to the surviving
    // loop.
    EXPECT_EQ(second->loop(), first->loop());
    EXPECT_TRUE(loops_consistent(body));
    discard(body);
}

TEST(Aded, JoiningFacesOfTwoShellsMovesTheOtherFacesToTheEnd) {
    BODY* body = build_triangle(position(0, 0, 0), position(1, 0, 0), position(0, 1, 0));
    BODY* other = build_triangle(position(5, 0, 0), position(6, 0, 0), position(5, 1, 0));
    amalgamate_bodies(other, body);
    // body's lumps: the second triangle's first, then the first triangle's.
    LUMP* second_lump = body->lump();
    LUMP* first_lump = second_lump->next();
    FACE* first_face = first_lump->shell()->face();
    FACE* second_face = second_lump->shell()->face();
    // The face of the second triangle that takes no part in the join; it must be handed over to
    // the other shell and not die with its own.
    FACE* second_rest = second_face->next();
    ASSERT_NE(second_rest, nullptr);
    COEDGE* prev = first_face->loop()->start();
    COEDGE* next = second_face->loop()->start();
    // The curve has to run from the end of prev to the start of next, so both points are read from
    // the model.
    const position from = prev->end()->geometry()->coords();
    const position to = next->start()->geometry()->coords();
    aded(prev, next, make_curve(straight(from, normalise(to - from))), nullptr, nullptr, nullptr, 0);
    EXPECT_TRUE(second_face->is_lost());
    const topology_counts n = count_topology(body);
    EXPECT_EQ(n.lumps, 1);
    EXPECT_EQ(n.shells, 1);
    // Two faces on each side make 4, and the two being joined become one. The 4 loops become 3 in
    // the same way.
    EXPECT_EQ(n.faces, 3);
    EXPECT_EQ(n.loops, 3);
    // The lump of the first argument survives, although it was the second in the body's list.
    EXPECT_EQ(body->lump(), first_lump);
    FACE* last = first_lump->shell()->face();
    while (last->next() != nullptr) last = last->next();
    // Faces taken over are appended, unlike a newly made face, which goes to the front.
    EXPECT_EQ(last, second_rest);
    EXPECT_EQ(second_rest->shell(), first_lump->shell());
    EXPECT_EQ(prev->loop(), next->loop());
    EXPECT_TRUE(loops_consistent(body));
    discard(body);
}

TEST(Adev, PointOnPrevEndWithCurveClosesOnTheSameVertex) {
    struct row {
        bool with_curve;
        int vertices;
    };
    // The point given is the one prev already ends on. With a curve this means a closed edge on
    // the one vertex; without a curve it cannot, so a second vertex is made at the same place.
    for (row r : {row{true, 1}, row{false, 2}}) {
        BODY* body = minob(position(1, 0, 0));
        COEDGE* c = isolated_coedge(body);
        CURVE* circle = r.with_curve ? make_curve(ellipse(position(0, 0, 0), unit_vector(0, 0, 1),
                                                          vector(1, 0, 0), 1.0))
                                     : nullptr;
        COEDGE* left = adev(c, new APOINT(position(1, 0, 0)), circle, nullptr, nullptr, nullptr, 0);
        EXPECT_EQ(count_topology(body).vertices, r.vertices) << "with curve " << r.with_curve;
        EXPECT_EQ(left->start() == left->end(), r.with_curve);
        // Holds in both rows: adev adds the edge out and back in one loop, whereas aded would have
        // put the two coedges of the circle into different faces.
        EXPECT_EQ(left->next(), left->partner());
        discard(body);
    }
}

TEST(Adev, SpurGoesAfterPrevAndReturnsBeforeItsOldNext) {
    BODY* body = minob(position(0, 0, 0));
    COEDGE* c = isolated_coedge(body);
    COEDGE* ab = adev(c, new APOINT(position(1, 0, 0)), nullptr, nullptr, nullptr, nullptr, 0);
    COEDGE* old_next = ab->next();  // the way back to a
    // The ring ab, way back becomes ab, spur, partner of spur, way back. The new pair is inserted
    // together, so the rest of the loop keeps its order.
    COEDGE* spur = adev(ab, new APOINT(position(1, 1, 0)), nullptr, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(ab->next(), spur);
    EXPECT_EQ(spur->next(), spur->partner());
    EXPECT_EQ(spur->partner()->next(), old_next);
    EXPECT_EQ(spur->sense(), FORWARD);
    EXPECT_EQ(spur->partner()->sense(), REVERSED);
    EXPECT_EQ(spur->loop(), ab->loop());
    EXPECT_TRUE(same_point(spur->end()->geometry()->coords(), position(1, 1, 0)));
    discard(body);
}

TEST(Aded, CoedgeNotInALoopRaisesOwnerNotLoop) {
    BODY* body = minob(position(0, 0, 0));
    COEDGE* c = isolated_coedge(body);
    // Without an owner the coedge has no loop in which an edge could be added, which is the
    // condition under test.
    COEDGE* loose = new COEDGE(nullptr, FORWARD, nullptr, nullptr);
    // Tries the bad coedge in each position, as the check must cover both arguments.
    for (int order = 0; order < 2; ++order) {
        const int edges_before = count_topology(body).edges;
        err_mess_type code = catch_error([&] {
            if (order == 0) aded(loose, c, nullptr, nullptr, nullptr, nullptr, 0);
            else aded(c, loose, nullptr, nullptr, nullptr, nullptr, 0);
        });
        EXPECT_EQ(code, OWNER_NOT_LOOP_code());
        EXPECT_STREQ(find_err_mess(code), "owner of coedge must be of type LOOP");
        // The error has to come before the model is touched. The second pass uses the same body
        // and would otherwise start from a half-changed loop.
        EXPECT_EQ(count_topology(body).edges, edges_before);
        EXPECT_EQ(c->next(), c);
    }
    // It was never linked into the body, so discarding the body would not reach it.
    loose->lose();
    discard(body);
}

}  // namespace
