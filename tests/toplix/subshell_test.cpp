// Subshell expansion by box midplanes and flattening back into the shell's own face list.

#include <gtest/gtest.h>

#include <cmath>

#include "euler_fixtures.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "toplix.hxx"

namespace {

int list_length(const FACE* f) {
    int n = 0;
    for (; f != nullptr; f = f->next()) ++n;
    return n;
}

int count_subshells(const SUBSHELL* s) {
    int n = 0;
    for (; s != nullptr; s = s->sibling()) n += 1 + count_subshells(s->child());
    return n;
}

// A prism over a 48-gon turned by half a step, so that no vertex lies on the midplanes x = 0
// and y = 0 (x and y extents tie): the two caps and the two sides crossing the split plane
// straddle it, and 23 sides lie on either side.
BODY* fifty_face_prism() { return build_prism(48, 10.0, 1.0, M_PI / 48.0); }

TEST(ExpandShell, FiftyFacesSplitAtTheLongestAxisMidplane) {
    BODY* body = fifty_face_prism();
    SHELL* shell = body->lump()->shell();
    ASSERT_EQ(list_length(shell->face()), 50);
    expand_shell(shell);
    EXPECT_EQ(list_length(shell->face()), 4);
    SUBSHELL* below = shell->subshell();
    ASSERT_NE(below, nullptr);
    SUBSHELL* above = below->sibling();
    ASSERT_NE(above, nullptr);
    EXPECT_EQ(above->sibling(), nullptr);
    EXPECT_EQ(list_length(below->face()), 23);
    EXPECT_EQ(list_length(above->face()), 23);
    EXPECT_EQ(below->child(), nullptr);  // 23 faces are too few to split again
    EXPECT_EQ(below->parent(), nullptr);
    for (FACE* f = below->face(); f != nullptr; f = f->next()) EXPECT_EQ(f->subshell(), below);
    // On the split axis (x or y: their extents tie) the first subshell lies wholly below the
    // midplane through the box centre and its sibling wholly above.
    const position mid = get_shell_box(shell).mid();
    bool split_found = false;
    for (int axis = 0; axis < 2; ++axis) {
        const double c = axis == 0 ? mid.x() : mid.y();
        bool below_ok = true, above_ok = true;
        for (FACE* f = below->face(); f != nullptr; f = f->next())
            below_ok = below_ok && get_face_box(f).range(axis).high() <= c;
        for (FACE* f = above->face(); f != nullptr; f = f->next())
            above_ok = above_ok && get_face_box(f).range(axis).low() >= c;
        split_found = split_found || (below_ok && above_ok);
    }
    EXPECT_TRUE(split_found);
    for (FACE* f = above->face(); f != nullptr; f = f->next()) EXPECT_EQ(f->subshell(), above);
    EXPECT_EQ(count_topology(body).faces, 50);
    discard(body);
}

TEST(ExpandShell, FortyNineFacesGetNoSubshell) {
    BODY* body = build_prism(47, 10.0, 1.0, M_PI / 47.0);
    SHELL* shell = body->lump()->shell();
    expand_shell(shell);
    EXPECT_EQ(shell->subshell(), nullptr);
    EXPECT_EQ(list_length(shell->face()), 49);
    discard(body);
}

TEST(ExpandShell, FacesStraddlingEveryMidplaneStayAndEndInTheLastTrysOrder) {
    // 25 triangles through the centre, two faces each: every face box spans all three
    // midplanes. Each try pushes the faces on the front of the straddling group, so three
    // rejected tries leave the list reversed.
    BODY* body = build_triangle(position(-1, -1, -1), position(1, 1, 1), position(1, -1, 0));
    SHELL* shell = body->lump()->shell();
    for (int i = 1; i < 25; ++i) {
        const double k = -0.9 + 0.07 * i;
        BODY* other = build_triangle(position(-1, -1, -1), position(1, 1, 1), position(-1, 1, k));
        FACE* last = shell->face();
        while (last->next() != nullptr) last = last->next();
        FACE* moved = other->lump()->shell()->face();
        for (FACE* f = moved; f != nullptr; f = f->next()) f->set_shell(shell);
        last->set_next(moved);
        other->lump()->shell()->set_face(nullptr);
        discard(other);
    }
    shell->set_bound(nullptr);
    std::vector<FACE*> before;
    for (FACE* f = shell->face(); f != nullptr; f = f->next()) before.push_back(f);
    ASSERT_EQ(before.size(), 50u);
    expand_shell(shell);
    EXPECT_EQ(shell->subshell(), nullptr);
    std::vector<FACE*> after;
    for (FACE* f = shell->face(); f != nullptr; f = f->next()) after.push_back(f);
    EXPECT_EQ(after, std::vector<FACE*>(before.rbegin(), before.rend()));
    discard(body);
}

TEST(FlattenBody, RestoresEveryFaceToTheShellAfterExpansion) {
    BODY* body = fifty_face_prism();
    SHELL* shell = body->lump()->shell();
    expand_body(body);
    ASSERT_EQ(count_subshells(shell->subshell()), 2);
    flatten_body(body);
    EXPECT_EQ(shell->subshell(), nullptr);
    EXPECT_EQ(list_length(shell->face()), 50);
    for (FACE* f = shell->face(); f != nullptr; f = f->next()) {
        EXPECT_EQ(f->subshell(), nullptr);
        EXPECT_EQ(f->shell(), shell);
    }
    EXPECT_EQ(count_topology(body).subshells, 0);
    discard(body);
}

TEST(FlattenShell, ShellWithoutSubshellsIsUnchanged) {
    BODY* body = build_cube(position(0, 0, 0), 1.0);
    SHELL* shell = body->lump()->shell();
    FACE* first = shell->face();
    FACE* second = first->next();
    flatten_shell(shell);
    EXPECT_EQ(shell->face(), first);
    EXPECT_EQ(first->next(), second);
    EXPECT_EQ(list_length(shell->face()), 6);
    discard(body);
}

TEST(FlattenShell, FaceOrderIsOwnThenEachSubshellInSiblingOrder) {
    BODY* body = fifty_face_prism();
    SHELL* shell = body->lump()->shell();
    expand_shell(shell);
    std::vector<FACE*> expected;
    for (FACE* f = shell->face(); f != nullptr; f = f->next()) expected.push_back(f);
    for (SUBSHELL* s = shell->subshell(); s != nullptr; s = s->sibling())
        for (FACE* f = s->face(); f != nullptr; f = f->next()) expected.push_back(f);
    flatten_shell(shell);
    std::vector<FACE*> got;
    for (FACE* f = shell->face(); f != nullptr; f = f->next()) got.push_back(f);
    EXPECT_EQ(got, expected);
    discard(body);
}

}  // namespace
