// Enclosure from a face: a closed set of faces that encloses a void or material, an open set,
// and the separation of a void into a shell of its own (and nothing changed otherwise).
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "crossor/enclose_void.hxx"
#include "solcore/entity.hxx"
#include "test_models.hxx"

namespace {

// The cube [lo, hi]^3; inward turns every face so that its normal points into the cube.
FACE* cube(double lo, double hi, bool inward) {
    std::vector<std::vector<int>> faces = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                           {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    if (inward)
        for (auto& f : faces) std::reverse(f.begin(), f.end());
    return test_models::polyhedron_faces({{lo, lo, lo}, {hi, lo, lo}, {hi, hi, lo}, {lo, hi, lo},
                                          {lo, lo, hi}, {hi, lo, hi}, {hi, hi, hi}, {lo, hi, hi}},
                                         faces);
}

int shells_of(LUMP* lump) {
    int n = 0;
    for (SHELL* s = lump->shell(); s != nullptr; s = s->next()) ++n;
    return n;
}

int faces_in(SHELL* shell) {
    int n = 0;
    for (FACE* f = shell->face(); f != nullptr; f = f->next()) ++n;
    return n;
}

// One shell holding a unit cube's faces and then a small inward cube's: a solid with a void
// that is not yet a shell of its own.
struct cube_with_void {
    FACE* outer = cube(0, 1, false);
    FACE* inner = cube(0.25, 0.75, true);
    BODY* body = nullptr;
    cube_with_void() {
        FACE* last = outer;
        while (last->next() != nullptr) last = last->next();
        last->set_next(inner);
        body = test_models::body_of(outer);
    }
    ~cube_with_void() {
        body->lose();
        flush_lost_entities();
    }
};

}  // namespace

TEST(EncloseVoid, AVoidIsSeparatedIntoItsOwnShell) {
    cube_with_void model;
    LUMP* lump = model.body->lump();
    EXPECT_EQ(zq_enclose_from_face(model.inner, /*separate=*/0, 1), enclosure_void);
    EXPECT_EQ(shells_of(lump), 1);  // asked only, nothing changes
    EXPECT_EQ(zq_enclose_from_face(model.inner, /*separate=*/1, 1), enclosure_void);
    ASSERT_EQ(shells_of(lump), 2);
    EXPECT_EQ(faces_in(lump->shell()), 6);
    EXPECT_EQ(faces_in(lump->shell()->next()), 6);
    EXPECT_EQ(model.inner->shell(), lump->shell()->next());
    EXPECT_EQ(lump->shell()->next()->lump(), lump);
}

TEST(EncloseVoid, MaterialIsReportedButNotMovedWhenOnlyVoidsAreAsked) {
    cube_with_void model;
    LUMP* lump = model.body->lump();
    EXPECT_EQ(zq_enclose_from_face(model.outer, 1, /*voids_only=*/1), enclosure_solid);
    EXPECT_EQ(shells_of(lump), 1);
    EXPECT_EQ(zq_enclose_from_face(model.outer, 1, /*voids_only=*/0), enclosure_solid);
    EXPECT_EQ(shells_of(lump), 2);
    EXPECT_EQ(model.outer->shell(), lump->shell()->next());
}

TEST(EncloseVoid, OpenFacesAndWholeShellsChangeNothing) {
    // A cube without its top: not closed.
    FACE* faces = cube(0, 1, false);
    FACE* top = faces->next();
    faces->set_next(top->next());
    top->set_next(nullptr);
    BODY* open = test_models::body_of(faces);
    EXPECT_EQ(zq_enclose_from_face(faces, 1, 0), enclosure_open);
    EXPECT_EQ(shells_of(open->lump()), 1);
    open->lose();
    top->lose();
    // A closed cube that is its whole shell: reported, nothing to separate.
    BODY* solid = test_models::body_of(cube(0, 1, false));
    EXPECT_EQ(zq_enclose_from_face(solid->lump()->shell()->face(), 1, 0), enclosure_solid);
    EXPECT_EQ(shells_of(solid->lump()), 1);
    solid->lose();
    EXPECT_EQ(zq_enclose_from_face(nullptr, 1, 0), enclosure_open);
    flush_lost_entities();
}
