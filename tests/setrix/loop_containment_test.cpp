// Sorting out the loops of a planar face: separate outer loops become separate faces, holes
// stay with the loop round them, an island in a hole gets a face of its own, and every piece
// comes out with a positive area.
#include "setrix.hxx"

#include "makrin.hxx"
#include "setrix_test_support.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_edits.hxx"
#include "solcore/topology_queries.hxx"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The area is signed: a face whose sense disagrees with the run of its loop gives a negative
// value, which is what the orientation tests look for. A failed call is recorded but does not end
// the test, as the fatal ASSERT forms cannot be used in a function that returns a value.
double area_of(FACE* face) {
    double area = 0, accuracy = 0;
    EXPECT_TRUE(api_ent_area(face, 1e-6, area, accuracy).ok());
    return area;
}

int loop_count(FACE* face) {
    int n = 0;
    for (LOOP* l = face->loop(); l != nullptr; l = l->next()) ++n;
    return n;
}

class LoopContainment : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(initialize_booleans(), 1); }
    void TearDown() override {
        // The sheets go first, then the lost entities are flushed, and both happen before the
        // library is shut down. Donor sheets whose loop was moved away by add_loop are still
        // listed here and are deleted too.
        for (BODY* b : sheets) delete_body(b);
        flush_lost_entities();
        terminate_booleans();
    }
    // The top face (z = 1) of the square [low, high]^2, copied into a sheet of its own;
    // `clockwise` reverses its loop (and so its face) to run the other way about +z.
    FACE* square(double low, double high, bool clockwise = false) {
        BODY* block = nullptr;
        EXPECT_TRUE(create_block(position(low, low, 0), position(high, high, 1), nullptr, block).ok());
        BODY* sheet = sheet_from_face(find_face(block, unit_vector(0, 0, 1)));
        delete_body(block);
        // The sheet is recorded before the face is handed out, so TearDown owns it and callers
        // must not delete it.
        sheets.push_back(sheet);
        ENTITY_LIST faces;
        get_faces(sheet, faces);
        FACE* face = static_cast<FACE*>(faces[0]);
        if (clockwise) reverse_face(face);
        return face;
    }
    // Moves the loop of `from` to the end of the loop list of `to`.
    static LOOP* add_loop(FACE* to, FACE* from) {
        // The donor gives up its loop before the loop is linked elsewhere, so no loop hangs from
        // two faces. The donor should have exactly one loop, since only the first gets the new
        // face pointer, and the receiver needs at least one for the walk to the end to start from.
        LOOP* moved = from->loop();
        from->set_loop(nullptr);
        LOOP* last = to->loop();
        while (last->next() != nullptr) last = last->next();
        last->set_next(moved);
        moved->set_face(to);
        return moved;
    }
    std::vector<BODY*> sheets;
};

TEST_F(LoopContainment, TwoSeparateOuterLoopsBecomeTwoFacesWithPositiveAreas) {
    FACE* face = square(-1, 1);
    LOOP* first = face->loop();
    LOOP* second = add_loop(face, square(4, 6));
    ENTITY_LIST result;
    sort_out_ctmt(face, result);
    ASSERT_EQ(result.count(), 2);
    EXPECT_EQ(result[0], face);
    FACE* made = static_cast<FACE*>(result[1]);
    // The original face keeps the last loop of its list, while the first loop moves to the new
    // face, which shares the surface and shell and is linked in at the head of the shell's face
    // list.
    EXPECT_EQ(first->face(), made);
    EXPECT_EQ(second->face(), face);
    EXPECT_EQ(made->geometry(), face->geometry());
    EXPECT_EQ(made->shell(), face->shell());
    EXPECT_EQ(face->shell()->face(), made);
    for (FACE* f : {face, made}) {
        EXPECT_EQ(loop_count(f), 1);
        EXPECT_NEAR(area_of(f), 4.0, 1e-6);
    }
}

TEST_F(LoopContainment, OuterLoopWithAHoleStaysOneFaceInEitherOrder) {
    for (bool hole_first : {false, true}) {
        SCOPED_TRACE(hole_first ? "hole first" : "outer first");
        FACE* face = square(-1, 1);
        LOOP* outer = face->loop();
        LOOP* hole = add_loop(face, square(-0.5, 0.5, /*clockwise=*/true));
        if (hole_first) {
            // After add_loop the outer loop points to the hole, so that link must be cleared when
            // the order is swapped, or the two loops would point at each other and every walk of
            // the list would run forever.
            outer->set_next(nullptr);
            hole->set_next(outer);
            face->set_loop(hole);
        }
        ENTITY_LIST result;
        sort_out_ctmt(face, result);
        ASSERT_EQ(result.count(), 1);
        EXPECT_EQ(result[0], face);
        EXPECT_EQ(loop_count(face), 2);
        // The outer square covers 2 x 2 = 4 and the hole 1 x 1 = 1, which leaves 3.
        EXPECT_NEAR(area_of(face), 3.0, 1e-6);
    }
}

TEST_F(LoopContainment, IslandInAHoleGetsAFaceOfItsOwn) {
    FACE* face = square(-3, 3);
    add_loop(face, square(-2, 2, /*clockwise=*/true));
    LOOP* island = add_loop(face, square(-1, 1));
    ENTITY_LIST result;
    sort_out_ctmt(face, result);
    ASSERT_EQ(result.count(), 2);
    FACE* island_face = island->face();
    // The test does not fix which of the two faces receives the island, so the outer face is taken
    // as whichever one the island is not on.
    FACE* outer_face = island_face == result[0] ? static_cast<FACE*>(result[1]) : static_cast<FACE*>(result[0]);
    EXPECT_EQ(loop_count(island_face), 1);
    EXPECT_EQ(loop_count(outer_face), 2);
    EXPECT_NEAR(area_of(island_face), 4.0, 1e-6);
    // The outer face is 6 x 6 = 36 less the 4 x 4 = 16 hole, giving 20; the island is 2 x 2 = 4.
    EXPECT_NEAR(area_of(outer_face), 20.0, 1e-6);
}

TEST_F(LoopContainment, PieceWithANegativeAreaIsReversed) {
    FACE* face = square(-1, 1);
    LOOP* backwards = add_loop(face, square(4, 6, /*clockwise=*/true));
    const REVBIT sense = face->sense();
    ENTITY_LIST result;
    sort_out_ctmt(face, result);
    ASSERT_EQ(result.count(), 2);
    FACE* piece = backwards->face();
    // The sense is compared with the one the face had before the split, so the piece holding the
    // clockwise loop must have been flipped whether it is the old face or a new one.
    EXPECT_NE(piece->sense(), sense);
    for (int i = 0; i < result.count(); ++i) EXPECT_NEAR(area_of(static_cast<FACE*>(result[i])), 4.0, 1e-6);
}

TEST_F(LoopContainment, FacesAlreadyListedAreOrientedToo) {
    FACE* earlier = square(10, 11);
    earlier->set_sense(earlier->sense() == FORWARD ? REVERSED : FORWARD);  // now of negative area
    ENTITY_LIST result;
    result.add(earlier);
    FACE* face = square(-1, 1);
    add_loop(face, square(4, 6));
    sort_out_ctmt(face, result);
    ASSERT_EQ(result.count(), 3);
    // The list is added to, not restarted: the earlier face stays at index 0, then come the sorted
    // face and its new sibling.
    EXPECT_EQ(result[1], face);
    EXPECT_NEAR(area_of(earlier), 1.0, 1e-6);
}

TEST_F(LoopContainment, SmallPiecesOfPositiveAreaKeepTheirSense) {
    FACE* face = square(0, 0.01);
    add_loop(face, square(0.02, 0.03));
    const REVBIT sense = face->sense();
    ENTITY_LIST result;
    sort_out_ctmt(face, result);
    ASSERT_EQ(result.count(), 2);
    for (int i = 0; i < result.count(); ++i) {
        FACE* piece = static_cast<FACE*>(result[i]);
        EXPECT_EQ(piece->sense(), sense);
        // Each piece is 0.01 x 0.01 = 1e-4 in area, so the tolerance is tightened to 1e-9. The
        // point is that a tiny positive area must not be taken for a negative one.
        EXPECT_NEAR(area_of(piece), 1e-4, 1e-9);
    }
}

TEST_F(LoopContainment, OneLoopIsOnlyListedAndNoLoopIsLeftAlone) {
    FACE* face = square(-1, 1);
    face->set_sense(face->sense() == FORWARD ? REVERSED : FORWARD);  // now of negative area
    ENTITY_LIST result;
    sort_out_ctmt(face, result);
    ASSERT_EQ(result.count(), 1);
    // With a single loop there is nothing to separate, and the face is listed without being
    // oriented, so its area stays at -4.
    EXPECT_NEAR(area_of(face), -4.0, 1e-6);

    FACE* empty = square(2, 3);
    // The loop is lost while the face still leads to it, and only then is the pointer cleared. A
    // face without loops and a null face both leave the list empty.
    empty->loop()->lose();
    empty->set_loop(nullptr);
    ENTITY_LIST none;
    sort_out_ctmt(empty, none);
    EXPECT_EQ(none.count(), 0);
    sort_out_ctmt(nullptr, none);
    EXPECT_EQ(none.count(), 0);
}

}  // namespace
