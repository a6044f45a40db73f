// Sheets from faces, bodies made of faces, and the face and vertex lookups.
#include <cmath>
#include <numbers>

#include "constructors_fixture.hxx"
#include "solcore/copy.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/surface.hxx"
#include "solcore/topology.hxx"
#include "topology_counts.hxx"

namespace {

// Checks two ways of building bodies from faces, then the lookups that pick a face or vertex out
// of a body. A sheet is built on a copy, so source and sheet share no topology and are lost
// separately. A body made by faces takes the given faces themselves, so they must first be
// unhooked from the shell that held them. The lookups are tested for their choice among
// candidates, for ties and for finding nothing. The tests check results through counts, areas and
// volumes worked out by hand.
class Sheets : public ConstructorsTest {};

// Uses EXPECT because the fatal ASSERT macros cannot be used in a function that returns a value.
// After a failed lookup the test therefore runs on with whatever f holds, null unless the call
// wrote to it.
FACE* face_facing(BODY* body, const unit_vector& d) {
    FACE* f = nullptr;
    EXPECT_TRUE(api_find_face(body, d, f).ok());
    return f;
}

}  // namespace

TEST_F(Sheets, SheetOfABlockFaceIsANewCopy) {
    BODY* block = nullptr;
    ASSERT_TRUE(api_make_cuboid(2, 4, 6, block).ok());
    FACE* top = face_facing(block, unit_vector(0, 0, 1));
    ASSERT_NE(top, nullptr);
    BODY* sheet = nullptr;
    ASSERT_TRUE(api_sheet_from_ff(1, &top, sheet).ok());
    topology_counts n = count_topology(sheet);
    EXPECT_EQ(n.faces, 1);
    EXPECT_EQ(n.loops, 1);
    EXPECT_EQ(n.coedges, 4);
    EXPECT_EQ(n.edges, 4);
    EXPECT_EQ(n.vertices, 4);
    FACE* copy = faces_of(sheet)[0];
    EXPECT_NE(copy, top);
    EXPECT_NE(copy->loop()->start()->edge(), top->loop()->start()->edge());
    EXPECT_TRUE(copy->geometry()->equation() == top->geometry()->equation());
    EXPECT_EQ(copy->sense(), top->sense());
    EXPECT_EQ(copy->sides(), top->sides());
    EXPECT_EQ(copy->cont(), top->cont());
    // The face looking along z measures 2 by 4, hence 8.
    EXPECT_NEAR(entity_area(copy), 8.0, 1e-9);
    EXPECT_EQ(count_topology(block).faces, 6);  // the block is untouched
    sheet->lose();
    block->lose();
}

TEST_F(Sheets, SheetOfACylinderSideKeepsItsSeam) {
    BODY* cylinder = nullptr;
    ASSERT_TRUE(api_make_frustum(2, 1, 1, 1, cylinder).ok());
    FACE* side = nullptr;
    // A cylinder's side is stored as a cone surface, so this type test tells it from the flat
    // ends.
    for (FACE* f : faces_of(cylinder))
        if (f->geometry()->equation().type() == cone_type) side = f;
    ASSERT_NE(side, nullptr);
    BODY* sheet = sheet_from_face(side);
    FACE* copy = faces_of(sheet)[0];
    EXPECT_NEAR(entity_area(copy), entity_area(side), 1e-9);
    // Radius 1 and height 2 give 2 * pi * 1 * 2 = 4 * pi.
    EXPECT_NEAR(entity_area(copy), 4 * std::numbers::pi, 1e-6);
    // Every edge the side uses twice (the seam) is used twice by the copy, with opposite senses.
    int seams = 0;
    for (LOOP* l : loops_of(copy))
        for (COEDGE* c : coedges_of(l))
            if (c->partner() != nullptr && c->partner() != c) {
                EXPECT_NE(c->partner()->sense(), c->sense());
                EXPECT_EQ(c->partner()->loop()->face(), copy);
                ++seams;
            }
    // On the solid, the side's rim coedges are partnered with the end faces, so only partners on
    // the side itself count. Both loops meet a seam from each of its two coedges, which keeps the
    // totals comparable.
    int source_seams = 0;
    for (LOOP* l : loops_of(side))
        for (COEDGE* c : coedges_of(l))
            if (c->partner() != nullptr && c->partner()->loop()->face() == side) ++source_seams;
    EXPECT_EQ(seams, source_seams);
    sheet->lose();
    cylinder->lose();
}

TEST_F(Sheets, SheetOfATransformedBodyCarriesTheTransform) {
    BODY* block = nullptr;
    ASSERT_TRUE(api_make_cuboid(1, 1, 1, block).ok());
    transf move(matrix(), 1.0, vector(5, 0, 0));
    ASSERT_TRUE(api_apply_transf(block, move).ok());
    BODY* sheet = sheet_from_face(faces_of(block)[0]);
    ASSERT_NE(sheet->transform(), nullptr);
    // The sheet needs a transform of its own, since the two bodies are lost independently.
    EXPECT_NE(sheet->transform(), block->transform());
    EXPECT_LT(distance(position(0, 0, 0) * sheet->transform()->transform(), position(5, 0, 0)), 1e-15);
    sheet->lose();
    block->lose();
}

TEST_F(Sheets, SheetFromFfChecksEveryFaceCopiesTheFirstAndRefusesNone) {
    FACE *a = nullptr, *b = nullptr;
    ASSERT_TRUE(api_make_plface(position(0, 0, 0), position(1, 0, 0), position(0, 1, 0), a).ok());
    ASSERT_TRUE(api_make_plface(position(0, 0, 0), position(3, 0, 0), position(0, 1, 0), b).ok());
    FACE* both[2] = {a, b};
    BODY* sheet = nullptr;
    ASSERT_TRUE(api_sheet_from_ff(2, both, sheet).ok());
    // The triangle-defining points span areas 1 and 3, so a result of 1 shows that a was copied
    // and not b.
    EXPECT_NEAR(entity_area(sheet), 1.0, 1e-12);
    sheet->lose();
    // The null sits in the second place, which is never copied, so the refusal shows that the
    // whole array is checked.
    FACE* with_null[2] = {a, nullptr};
    // A marker address that is only compared, never dereferenced: it shows that a refused call
    // leaves the output argument alone.
    BODY* untouched = reinterpret_cast<BODY*>(0x10);
    EXPECT_STREQ(api_sheet_from_ff(2, with_null, untouched).error_ident(), "NULL_ENTITY");
    EXPECT_STREQ(api_sheet_from_ff(0, both, untouched).error_ident(), "OUT_OF_RANGE");
    EXPECT_STREQ(api_sheet_from_ff(1, nullptr, untouched).error_ident(), "NULL_ARRAY");
    EXPECT_EQ(untouched, reinterpret_cast<BODY*>(0x10));
    a->lose();
    b->lose();
}

TEST_F(Sheets, SixFacesOfACubeMakeAClosedBody) {
    BODY* block = nullptr;
    ASSERT_TRUE(api_make_cuboid(2, 2, 2, block).ok());
    std::vector<FACE*> faces = faces_of(block);
    ASSERT_EQ(faces.size(), 6u);
    // Free the faces from the block's shell: they keep their loops and shared edges.
    for (FACE* f : faces) {
        f->set_shell(nullptr);
        f->set_next(nullptr);
    }
    // With its shell emptied, the block no longer reaches the faces and can be lost separately
    // from the new body.
    block->lump()->shell()->set_face(nullptr);
    BODY* body = nullptr;
    ASSERT_TRUE(api_mk_by_faces(nullptr, 6, faces.data(), body).ok());
    int lumps = 0;
    for (LUMP* l = body->lump(); l != nullptr; l = l->next()) ++lumps;
    EXPECT_EQ(lumps, 6);
    EXPECT_EQ(body->lump()->shell()->first_face(), faces[5]);  // the last face given comes first
    // Gathered into one shell the faces close: the volume is the cube's and every edge has
    // two coedges.
    SHELL* shell = body->lump()->shell();
    for (LUMP* l = body->lump()->next(); l != nullptr; l = l->next()) {
        // Take the face before clearing its old shell, then link it to the current head before
        // making it the new head; otherwise the faces gathered so far would drop off the chain.
        FACE* f = l->shell()->first_face();
        l->shell()->set_face(nullptr);
        f->set_next(shell->face());
        f->set_shell(shell);
        shell->set_face(f);
    }
    while (body->lump()->next() != nullptr) {
        LUMP* extra = body->lump()->next();
        body->lump()->set_next(extra->next());
        // Cut the emptied lump's link to the rest of the chain before losing it, so that the lumps
        // still to be visited stay out of its reach.
        extra->set_next(nullptr);
        extra->lose();
    }
    EXPECT_NEAR(body_volume(body), 8.0, 1e-9);
    for (FACE* f : faces_of(body))
        for (COEDGE* c : coedges_of(f->loop())) EXPECT_EQ(c->partner()->partner(), c);
    body->lose();
    block->lose();
}

TEST_F(Sheets, FindFaceByDirection) {
    BODY* block = nullptr;
    ASSERT_TRUE(api_make_cuboid(2, 2, 2, block).ok());
    FACE* top = face_facing(block, unit_vector(0, 0, 1));
    ASSERT_NE(top, nullptr);
    // The cube is centred on the origin, so its top lies at z = 1.
    EXPECT_GT(top->loop()->start()->start_pos().z(), 0.99);
    EXPECT_NEAR(planar_face_normal(top).z(), 1.0, 1e-12);
    // Normalised, this is about (0.98, 0, 0.20), closer to +x than to +z, so the x face must win.
    FACE* leaning = face_facing(block, normalise(vector(1, 0, 0.2)));
    EXPECT_NEAR(planar_face_normal(leaning).x(), 1.0, 1e-12);
    EXPECT_EQ(number_faces(block), 6);
    block->lose();
    // A body with two faces facing +z at different heights: the higher one.
    BODY* two = nullptr;
    ASSERT_TRUE(api_make_cuboid(1, 1, 1, two).ok());
    FACE *low = nullptr, *high = nullptr;
    ASSERT_TRUE(api_make_plface(position(0, 0, 3), position(0, 1, 3), position(1, 0, 3), high).ok());
    ASSERT_TRUE(api_make_plface(position(0, 0, 2), position(0, 1, 2), position(1, 0, 2), low).ok());
    FACE* pair[2] = {high, low};
    // The same body is both extended and returned, so losing it at the end covers the added faces
    // too. Its own top, at z = 0.5, lies below both.
    ASSERT_TRUE(api_mk_by_faces(two, 2, pair, two).ok());
    EXPECT_EQ(face_facing(two, unit_vector(0, 0, 1)), high);
    two->lose();
    BODY* ball = nullptr;
    // A sphere has no planar face, and the lookup reports that as a failure.
    ASSERT_TRUE(api_make_sphere(1, ball).ok());
    FACE* none = reinterpret_cast<FACE*>(0x10);
    EXPECT_STREQ(api_find_face(ball, unit_vector(0, 0, 1), none).error_ident(), "API_FAILED");
    ball->lose();
}

TEST_F(Sheets, FindVertexNearestAndFirstOnATie) {
    BODY* block = nullptr;
    ASSERT_TRUE(api_make_cuboid(2, 2, 2, block).ok());
    VERTEX* v = nullptr;
    // Corner (1, 1, 1) is off by 0.1, 0.2 and 4 along the axes; the corner below it is off by 6 in
    // z.
    ASSERT_TRUE(api_find_vertex(block, position(0.9, 1.2, 5), v).ok());
    EXPECT_LT(distance(v->geometry()->coords(), position(1, 1, 1)), 1e-15);
    ENTITY_LIST* all = enlist_vertices(block, 1, 1);
    EXPECT_EQ(find_vertex(block, position(0, 0, 0)), (*all)[0]);  // every corner is as near
    // The caller owns the list, but its vertices still belong to the block.
    delete all;
    block->lose();
    BODY* empty = nullptr;
    ASSERT_TRUE(api_body(empty).ok());
    // With no vertices to search, the direct call returns null while the api form turns the same
    // case into a failed outcome.
    EXPECT_EQ(find_vertex(empty, position(0, 0, 0)), nullptr);
    EXPECT_FALSE(api_find_vertex(empty, position(0, 0, 0), v).ok());
    empty->lose();
}
