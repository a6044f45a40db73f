// Amalgamating bodies and dividing a body into one body per lump and per body-level wire.

#include <gtest/gtest.h>

#include "euler_fixtures.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/options.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"
#include "toplix.hxx"

namespace {

// The order of the result is that of the next() chain, so tests can compare it with another list
// entry by entry. A body without lumps gives an empty vector; the body itself must not be null.
std::vector<LUMP*> lumps_of(BODY* body) {
    std::vector<LUMP*> out;
    for (LUMP* l = body->lump(); l != nullptr; l = l->next()) out.push_back(l);
    return out;
}

// Three cubes in one body (moved in without joining anything), the body given a transform.
BODY* three_lump_body() {
    BODY* body = build_cube(position(0, 0, 0), 1.0);
    // Lumps moved in go to the front of the list, so the final order is the cube at x = 6, then x
    // = 3, then x = 0, the reverse of the order of building.
    amalgamate_bodies(build_cube(position(3, 0, 0), 1.0), body);
    amalgamate_bodies(build_cube(position(6, 0, 0), 1.0), body);
    // Set only once all three lumps are in, so that one transform covers them all and each divided
    // body can be checked against the same translation (0, 0, 7).
    body->set_transform(new TRANSFORM(translate_transf(vector(0, 0, 7))));
    return body;
}

TEST(AmalgamateBodies, FromLumpsGoInFrontAndFromIsLost) {
    BODY* a = build_cube(position(0, 0, 0), 1.0);
    BODY* b = build_cube(position(3, 0, 0), 1.0);
    // Gives the receiving body two lumps of its own, so the test also shows that their order
    // survives behind the one that arrives.
    amalgamate_bodies(build_cube(position(6, 0, 0), 1.0), b);
    // Both lists are taken before the call, because afterwards a is lost and b's list is already
    // the merged one.
    std::vector<LUMP*> a_lumps = lumps_of(a);
    std::vector<LUMP*> b_lumps = lumps_of(b);
    amalgamate_bodies(a, b);
    EXPECT_TRUE(a->is_lost());
    std::vector<LUMP*> expected = a_lumps;
    expected.insert(expected.end(), b_lumps.begin(), b_lumps.end());
    EXPECT_EQ(lumps_of(b), expected);
    // The next() chain alone would not show that the moved lumps point back to their new owner.
    for (LUMP* l : lumps_of(b)) EXPECT_EQ(l->body(), b);
    // Three cubes of 6 faces each make 18.
    EXPECT_EQ(count_topology(b).faces, 18);
    discard(b);
}

TEST(AmalgamateBodies, GeometryStaysWhereItIsInSpace) {
    BODY* a = build_cube(position(0, 0, 0), 1.0);
    a->set_transform(new TRANSFORM(translate_transf(vector(10, 0, 0))));
    BODY* b = build_cube(position(3, 0, 0), 1.0);
    b->set_transform(new TRANSFORM(translate_transf(vector(0, 5, 0))));
    VERTEX* v = a->lump()->shell()->face()->loop()->start()->start();
    // Multiplying by the body's transform turns stored coordinates into a place in space. The
    // bodies differ in transform, (10, 0, 0) against (0, 5, 0), so a move of the lump alone would
    // shift it. If b keeps its transform, the stored coordinates must change by (10, -5, 0): p +
    // (10, 0, 0) = p + (10, -5, 0) + (0, 5, 0).
    const position world_before = v->geometry()->coords() * a->transform()->transform();
    amalgamate_bodies(a, b);
    const position world_after = v->geometry()->coords() * b->transform()->transform();
    EXPECT_NEAR((world_after - world_before).len(), 0.0, 1e-9);
    discard(b);
}

TEST(DivideBody, ThreeLumpsGiveThreeBodiesWithCopiedTransforms) {
    BODY* body = three_lump_body();
    std::vector<LUMP*> lumps = lumps_of(body);
    BODY** bodies = nullptr;
    const int n = divide_body(body, bodies);
    // Fatal on a mismatch, since the loops below index the array up to 2.
    ASSERT_EQ(n, 3);
    EXPECT_EQ(bodies[0], body);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(lumps_of(bodies[i]).size(), 1u);
        // The array follows the old lump order, and the original body stays in use as the owner of
        // the first lump.
        EXPECT_EQ(bodies[i]->lump(), lumps[i]);
        EXPECT_EQ(lumps[i]->body(), bodies[i]);
        ASSERT_NE(bodies[i]->transform(), nullptr);
        EXPECT_NEAR((bodies[i]->transform()->transform().translation() - vector(0, 0, 7)).len(), 0.0, 1e-12);
        // bodies[0] is the original body, so only the others can show that they hold a TRANSFORM
        // of their own and not a pointer to the same one.
        if (i > 0) {
            EXPECT_NE(bodies[i]->transform(), body->transform());
        }
    }
    // The original body is among the three, so it must not be discarded again afterwards. The
    // array belongs to the caller and is released apart from the bodies.
    for (int i = 0; i < 3; ++i) bodies[i]->lose();
    delete[] bodies;
    flush_lost_entities();
}

TEST(DivideBody, OneLumpOrNoneGivesTheBodyItself) {
    for (bool empty : {false, true}) {
        // The cast gives the null argument the type LUMP*, which settles the constructor that is
        // called.
        BODY* body = empty ? new BODY(static_cast<LUMP*>(nullptr)) : build_cube(position(0, 0, 0), 1.0);
        LUMP* lump = body->lump();
        BODY** bodies = nullptr;
        // Even a body with no lump counts as one result; only a null body gives 0.
        ASSERT_EQ(divide_body(body, bodies), 1);
        EXPECT_EQ(bodies[0], body);
        EXPECT_EQ(body->lump(), lump);
        delete[] bodies;
        discard(body);
    }
    // Starts from a value that is not null and is never dereferenced, so finding null afterwards
    // proves that the call wrote to the argument.
    BODY** none = reinterpret_cast<BODY**>(1);
    EXPECT_EQ(divide_body(nullptr, none), 0);
    EXPECT_EQ(none, nullptr);
}

TEST(DivideBody, LumpAndWireGoToTwoBodies) {
    option_header& dangling = dangling_wires_option();
    // With the option at 0, the edges left by the last face become a wire held by the body itself
    // and not by a new lump, which is what lets this test pick it up through sheet->wire().
    dangling.set(0);
    BODY* body = build_cube(position(0, 0, 0), 1.0);
    BODY* sheet = build_triangle(position(5, 0, 0), position(6, 0, 0), position(5, 1, 0));
    ENTITY_LIST faces;
    get_faces(sheet, faces);
    kf(static_cast<FACE*>(faces[0]), 0);
    kf(static_cast<FACE*>(faces[1]), 0);
    ASSERT_NE(sheet->wire(), nullptr);
    dangling.set(1);
    // Leave the emptied lump of the sheet behind: only its wire joins the cube's body.
    WIRE* wire = sheet->wire();
    // The wire is unhooked from the sheet before the sheet is discarded, and then linked both
    // ways: the owner in the wire and the wire in the body.
    sheet->set_wire(nullptr);
    wire->set_owner(body);
    body->set_wire(wire);
    discard(sheet);
    BODY** bodies = nullptr;
    // One lump plus one wire make two bodies. The lump stays with the original, and the wire
    // leaves for a body that has no lump at all.
    ASSERT_EQ(divide_body(body, bodies), 2);
    EXPECT_EQ(bodies[0], body);
    EXPECT_EQ(body->wire(), nullptr);
    EXPECT_NE(body->lump(), nullptr);
    EXPECT_EQ(bodies[1]->wire(), wire);
    EXPECT_EQ(bodies[1]->lump(), nullptr);
    EXPECT_EQ(wire->owner(), bodies[1]);
    bodies[1]->lose();
    delete[] bodies;
    discard(body);
}

TEST(DivideBody, SharedSurfaceIsCopiedForTheLeavingLumpOnly) {
    BODY* body = build_cube(position(0, 0, 0), 1.0);
    amalgamate_bodies(build_cube(position(3, 0, 0), 1.0), body);
    // Both lumps' top faces (first in each shell) and a second face of the first lump share
    // the last lump's top surface.
    LUMP* first = body->lump();
    // The cube moved in is in front, so first is the one at x = 3 and last is the one at the
    // origin.
    LUMP* last = first->next();
    SURFACE* shared = last->shell()->face()->geometry();
    FACE* first_top = first->shell()->face();
    FACE* first_other = first_top->next();
    first_top->set_geometry(shared);
    first_other->set_geometry(shared);
    BODY** bodies = nullptr;
    ASSERT_EQ(divide_body(body, bodies), 2);
    // The last lump keeps the original surface, while the two faces of the first lump end with one
    // copy between them. Copying once per face would break the sharing inside that lump.
    EXPECT_EQ(last->shell()->face()->geometry(), shared);
    EXPECT_NE(first_top->geometry(), shared);
    EXPECT_EQ(first_top->geometry(), first_other->geometry());
    // No vertex point is shared between the two bodies.
    ENTITY_LIST va, vb;
    get_vertices(bodies[0], va);
    get_vertices(bodies[1], vb);
    // Compares every vertex of one cube with every vertex of the other, 8 by 8. A shared point
    // would tie the two bodies together after the division.
    for (int i = 0; i < va.count(); ++i)
        for (int j = 0; j < vb.count(); ++j)
            EXPECT_NE(static_cast<VERTEX*>(va[i])->geometry(), static_cast<VERTEX*>(vb[j])->geometry());
    bodies[1]->lose();
    delete[] bodies;
    discard(body);
}

}  // namespace
