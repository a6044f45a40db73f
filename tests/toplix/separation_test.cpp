// Separation of shells into connected pieces and of lumps by containment.

#include <gtest/gtest.h>

#include "euler_fixtures.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology_queries.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology.hxx"
#include "toplix.hxx"

namespace {

// Tests how shells are split into connected groups of faces and how lumps are regrouped by which
// shell encloses which. The input is made by building separate cubes or prisms and splicing their
// faces or shells into one body with the merge helpers, which also discard the emptied source. The
// separation functions then run on that body, and the tests walk the lump, shell and face chains
// to check the result. Later tests cover the error raised when no outer shell exists, its rollback
// inside a frame, and the test point placed outside a shell.
int shells_of(LUMP* lump) {
    int n = 0;
    for (SHELL* s = lump->shell(); s != nullptr; s = s->next()) ++n;
    return n;
}

int lumps_of(BODY* body) {
    int n = 0;
    for (LUMP* l = body->lump(); l != nullptr; l = l->next()) ++n;
    return n;
}

// Moves the faces of `from`'s only shell into `to`'s only shell (appended), then loses `from`.
void merge_faces_into(BODY* from, BODY* to) {
    // Only the shell pointers of the faces and the list links change; no edges or vertices are
    // joined, so the two groups remain unconnected inside one shell.
    SHELL* target = to->lump()->shell();
    SHELL* source = from->lump()->shell();
    FACE* last = target->face();
    while (last->next() != nullptr) last = last->next();
    FACE* moved = source->face();
    for (FACE* f = moved; f != nullptr; f = f->next()) f->set_shell(target);
    last->set_next(moved);
    // The source shell is emptied before `from` is discarded, so that losing it does not reach the
    // faces now owned by `target`.
    source->set_face(nullptr);
    discard(from);
}

// Moves the shells of `from`'s only lump after those of `to`'s first lump, then loses `from`.
void merge_shells_into(BODY* from, BODY* to) {
    LUMP* target = to->lump();
    SHELL* last = target->shell();
    while (last->next() != nullptr) last = last->next();
    SHELL* moved = from->lump()->shell();
    for (SHELL* s = moved; s != nullptr; s = s->next()) s->set_lump(target);
    last->set_next(moved);
    // Detaches the moved shells from the old lump first, so that discarding `from` leaves them
    // alone.
    from->lump()->set_shell(nullptr);
    discard(from);
}

TEST(SeparateBodyShells, DisjointFaceGroupsBecomeTwoShells) {
    BODY* body = build_cube(position(0, 0, 0), 1.0);
    merge_faces_into(build_cube(position(5, 0, 0), 1.0), body);
    SHELL* examined = body->lump()->shell();
    FACE* first = examined->face();
    separate_body_shells(body);
    ASSERT_EQ(shells_of(body->lump()), 2);
    // The examined shell keeps the group holding its first face, and the other group goes to a new
    // shell after it.
    EXPECT_EQ(body->lump()->shell(), examined);
    EXPECT_EQ(first->shell(), examined);
    int faces_first = 0, faces_second = 0;
    for (FACE* f = examined->face(); f != nullptr; f = f->next()) ++faces_first;
    for (FACE* f = examined->next()->face(); f != nullptr; f = f->next()) ++faces_second;
    EXPECT_EQ(faces_first, 6);
    EXPECT_EQ(faces_second, 6);
    EXPECT_EQ(examined->next()->lump(), body->lump());
    discard(body);
}

// Makes the corner of `from` at `at` the very vertex of `to` there: every edge of `from` ends on
// `to`'s vertex, which keeps a second edge link when `link` is set.
void share_corner(BODY* to, BODY* from, const position& at, bool link) {
    // Afterwards the two bodies share one vertex but no edge, so only that vertex can connect
    // their face groups.
    ENTITY_LIST to_vertices, from_edges;
    get_vertices(to, to_vertices);
    get_edges(from, from_edges);
    VERTEX* kept = nullptr;
    for (int i = 0; i < to_vertices.count(); ++i) {
        VERTEX* v = static_cast<VERTEX*>(to_vertices[i]);
        if (same_point(v->geometry()->coords(), at)) kept = v;
    }
    // A failed ASSERT returns from this helper only; the calling test carries on.
    ASSERT_NE(kept, nullptr);
    VERTEX* gone = nullptr;
    EDGE* linked = nullptr;
    for (int i = 0; i < from_edges.count(); ++i) {
        EDGE* e = static_cast<EDGE*>(from_edges[i]);
        // Both ends are tested because an edge may either start or finish at the corner.
        if (same_point(e->start_pos(), at)) {
            gone = e->start();
            e->set_start(kept);
            linked = e;
        }
        if (same_point(e->end_pos(), at)) {
            gone = e->end();
            e->set_end(kept);
            linked = e;
        }
    }
    ASSERT_NE(gone, nullptr);
    // The edges found at the corner now use `kept`, so the duplicate vertex is dropped.
    gone->lose();
    // One edge of the second fan is enough as a link. Without it, the edges of `from` point to the
    // vertex but the vertex does not lead back to them.
    if (link) kept->add_edge(linked);
}

TEST(SeparateBodyShells, GroupsTouchingAtAVertexStayOneShellOnlyThroughItsLinks) {
    struct row {
        bool second_link;
        int shells;
    };
    // The geometry is the same in both rows; only the link from the vertex back to the second fan
    // decides between one shell and two.
    for (row r : {row{true, 1}, row{false, 2}}) {
        BODY* body = build_cube(position(0, 0, 0), 1.0);
        BODY* other = build_cube(position(1, 1, 1), 1.0);  // its corner (0.5, 0.5, 1) is body's top corner
        share_corner(body, other, position(0.5, 0.5, 1.0), r.second_link);
        merge_faces_into(other, body);
        separate_body_shells(body);
        EXPECT_EQ(shells_of(body->lump()), r.shells) << "second link " << r.second_link;
        EXPECT_EQ(count_topology(body).faces, 12);
        discard(body);
    }
}

// An isolated-vertex loop at the vertex: a curveless edge on it, linked as a second fan.
LOOP* vertex_loop(VERTEX* v, LOOP* next) {
    EDGE* e = new EDGE(v, v, nullptr, FORWARD);
    v->add_edge(e);
    COEDGE* c = new COEDGE(e, FORWARD, nullptr, nullptr);
    // A lone coedge is its own next and previous, which makes a closed ring of one.
    c->set_next(c);
    c->set_previous(c);
    return new LOOP(c, next);
}

TEST(Kf, SingleSidedFaceOfTwoLoopsReseparatesTheBody) {
    struct row {
        FACE_SIDES sides;
        int shells, lumps;
    };
    // Removing the bridge leaves two unconnected cubes in either row. Only the single-sided case
    // is expected to separate them; the double-sided one stays a single shell in a single lump.
    for (row r : {row{SINGLE_SIDED, 2, 2}, row{DOUBLE_SIDED, 1, 1}}) {
        // Two cubes in one shell held together only by a face whose two loops sit on a
        // vertex of each.
        BODY* body = build_cube(position(0, 0, 0), 1.0);
        BODY* other = build_cube(position(5, 0, 0), 1.0);
        // The vertices are picked while each cube is still in its own body, because `other` is
        // gone after the merge.
        VERTEX* va = body->lump()->shell()->face()->loop()->start()->start();
        VERTEX* vb = other->lump()->shell()->face()->loop()->start()->start();
        merge_faces_into(other, body);
        SHELL* shell = body->lump()->shell();
        // The bridge is put at the head of the shell's face list, with the old first face as its
        // next.
        FACE* bridge = new FACE(vertex_loop(va, vertex_loop(vb, nullptr)), shell->face(), nullptr, FORWARD);
        bridge->set_sides(r.sides);
        bridge->set_shell(shell);
        shell->set_face(bridge);
        separate_body_shells(body);
        // Shows that the bridge really connects the cubes, so a later split can only come from kf.
        ASSERT_EQ(shells_of(body->lump()), 1);
        kf(bridge, 0);
        flush_lost_entities();
        // Counted over all lumps, since the split may put the shells in different lumps.
        int shells = 0;
        for (LUMP* l = body->lump(); l != nullptr; l = l->next()) shells += shells_of(l);
        EXPECT_EQ(shells, r.shells) << "sides " << r.sides;
        EXPECT_EQ(lumps_of(body), r.lumps) << "sides " << r.sides;
        EXPECT_EQ(count_topology(body).faces, 12);
        discard(body);
    }
}

TEST(SeparateBodyShells, ConnectedShellStaysWhole) {
    BODY* body = build_cube(position(0, 0, 0), 1.0);
    separate_body_shells(body);
    EXPECT_EQ(shells_of(body->lump()), 1);
    discard(body);
}

TEST(SeparateBodyShells, ShellWithSubshellsIsFlattenedBeforeSplitting) {
    BODY* body = build_prism(48, 10.0, 1.0, M_PI / 48.0);
    // The cube spans x from 49.5 to 50.5, well clear of the prism, which ends at x = 10. Together
    // they have 50 + 6 = 56 faces.
    merge_faces_into(build_cube(position(50, 0, 0), 1.0), body);
    expand_body(body);
    ASSERT_NE(body->lump()->shell()->subshell(), nullptr);
    separate_body_shells(body);
    ASSERT_EQ(shells_of(body->lump()), 2);
    int total = 0;
    // The total over both shells must equal the body's own count, so no face is lost or listed
    // twice by the flattening and the split.
    for (SHELL* s = body->lump()->shell(); s != nullptr; s = s->next())
        for (FACE* f = s->first_face(); f != nullptr; f = f->next_face()) ++total;
    EXPECT_EQ(total, 56);
    EXPECT_EQ(count_topology(body).faces, 56);
    discard(body);
}

TEST(SeparateBodyLumps, TwoDisjointOuterShellsBecomeTwoLumps) {
    BODY* body = build_cube(position(0, 0, 0), 1.0);
    merge_shells_into(build_cube(position(5, 0, 0), 1.0), body);
    ASSERT_EQ(shells_of(body->lump()), 2);
    separate_body_lumps(body);
    ASSERT_EQ(lumps_of(body), 2);
    for (LUMP* l = body->lump(); l != nullptr; l = l->next()) {
        EXPECT_EQ(shells_of(l), 1);
        EXPECT_EQ(l->body(), body);
    }
    discard(body);
}

TEST(SeparateBodyLumps, VoidInsideItsOuterShellStaysInOneLump) {
    BODY* body = build_cube(position(0, 0, 0), 10.0);
    // The cavity spans z from 4 to 6 and x and y from -1 to 1, wholly inside the outer cube, which
    // spans z from 0 to 10 and x and y from -5 to 5.
    BODY* cavity = build_cube(position(0, 0, 4), 2.0);
    reverse_body_faces(cavity);
    SHELL* void_shell = cavity->lump()->shell();
    merge_shells_into(cavity, body);
    separate_body_lumps(body);
    ASSERT_EQ(lumps_of(body), 1);
    EXPECT_EQ(shells_of(body->lump()), 2);
    EXPECT_EQ(body->lump()->shell()->next(), void_shell);
    discard(body);
}

TEST(SeparateBodyLumps, VoidJoinsTheInnermostEnclosingLump) {
    // An outer box with a cavity; inside the cavity a second solid with a cavity of its own.
    BODY* body = build_cube(position(0, 0, 0), 20.0);
    // The z ranges nest strictly: 0 to 20 for the outer box, 2 to 18 for its cavity, 4 to 16 for
    // the inner solid and 8 to 12 for the inner cavity. The x and y ranges nest likewise.
    BODY* outer_cavity = build_cube(position(0, 0, 2), 16.0);
    reverse_body_faces(outer_cavity);
    BODY* inner_solid = build_cube(position(0, 0, 4), 12.0);
    BODY* inner_cavity = build_cube(position(0, 0, 8), 4.0);
    reverse_body_faces(inner_cavity);
    SHELL* inner_void = inner_cavity->lump()->shell();
    SHELL* inner_outer = inner_solid->lump()->shell();
    merge_shells_into(outer_cavity, body);
    // The inner void is added before the solid that encloses it, so its lump cannot be found
    // simply by taking the preceding outer shell.
    merge_shells_into(inner_cavity, body);
    merge_shells_into(inner_solid, body);
    separate_body_lumps(body);
    ASSERT_EQ(lumps_of(body), 2);
    // The inner solid comes first (it lies inside the other) and holds the inner void.
    LUMP* inner = body->lump();
    EXPECT_EQ(inner->shell(), inner_outer);
    EXPECT_EQ(shells_of(inner), 2);
    EXPECT_EQ(inner->shell()->next(), inner_void);
    EXPECT_EQ(shells_of(inner->next()), 2);
    discard(body);
}

TEST(SeparateBodyLumps, LumpOfVoidsOnlyRaisesNoOutsideShell) {
    BODY* body = build_cube(position(0, 0, 0), 1.0);
    // With its faces reversed, the cube bounds the space outside it and counts as a void, so
    // neither shell here can serve as an outer one.
    reverse_body_faces(body);
    BODY* other = build_cube(position(5, 0, 0), 1.0);
    reverse_body_faces(other);
    merge_shells_into(other, body);
    const err_mess_type code = catch_error([&] { separate_body_lumps(body); });
    EXPECT_EQ(code, NO_OUTSIDE_SHELL_code());
    EXPECT_STREQ(find_err_mess(code), "infinite body - no bounding shell found");
    // Nothing is lost: the lump and both shells are still in the body.
    ASSERT_EQ(lumps_of(body), 1);
    EXPECT_EQ(shells_of(body->lump()), 2);
    discard(body);
}

TEST(SeparationInAFrame, ErrorRollsBackTheShellsAlreadySplit) {
    // One shell holding the faces of two voids: splitting it succeeds, regrouping into lumps
    // then finds no outer shell; the frame must put the single shell back.
    BODY* body = build_cube(position(0, 0, 0), 1.0);
    reverse_body_faces(body);
    BODY* other = build_cube(position(5, 0, 0), 1.0);
    reverse_body_faces(other);
    merge_faces_into(other, body);
    SHELL* shell = body->lump()->shell();
    // The frame turns the raised error into an outcome and undoes the changes made inside it,
    // including the split by the first call.
    const outcome result = api_frame("separate_voids", [&] {
        separate_body_shells(body);
        separate_body_lumps(body);
    });
    EXPECT_EQ(result.error_number(), NO_OUTSIDE_SHELL_code());
    ASSERT_EQ(lumps_of(body), 1);
    EXPECT_EQ(body->lump()->shell(), shell);
    EXPECT_EQ(shell->next(), nullptr);
    int faces = 0;
    for (FACE* f = shell->face(); f != nullptr; f = f->next()) {
        // The back pointers are checked too, because the split had moved some faces to another
        // shell.
        EXPECT_EQ(f->shell(), shell);
        ++faces;
    }
    EXPECT_EQ(faces, 12);
    discard(body);
}

TEST(ShellOutsideTestPoint, OffsetIsATenthOfSmallDiagonalsAndOneOtherwise) {
    struct row {
        double side;
        double expected_offset;
    };
    // Cubes whose box diagonals are about 5 and 20 (side * sqrt 3).
    for (row r : {row{5.0 / std::sqrt(3.0), 0.5}, row{20.0 / std::sqrt(3.0), 1.0}}) {
        BODY* body = build_cube(position(0, 0, 0), r.side);
        SHELL* shell = body->lump()->shell();
        const box b = get_shell_box(shell);
        const position p = shell_outside_test_point(shell);
        // Recomputed from the actual box, so that the strict comparisons below do not depend on
        // the box being exactly as large as the cube; the nominal offset is matched only to 0.05.
        const double expected = b.diagonal() < 10.0 ? 0.1 * b.diagonal() : 1.0;
        EXPECT_NEAR(expected, r.expected_offset, 0.05);
        // The point lies off the low corner by the full offset on each axis, not by that distance
        // along the diagonal.
        EXPECT_NEAR(b.low().x() - p.x(), expected, 1e-12);
        EXPECT_NEAR(b.low().y() - p.y(), expected, 1e-12);
        EXPECT_NEAR(b.low().z() - p.z(), expected, 1e-12);
        EXPECT_FALSE(b.contains(p));
        discard(body);
    }
}

}  // namespace
