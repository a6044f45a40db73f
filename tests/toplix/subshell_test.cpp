// Subshell expansion by box midplanes and flattening back into the shell's own face list.

#include <gtest/gtest.h>

#include <cmath>

#include "euler_fixtures.hxx"
#include "solcore/topology.hxx"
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
