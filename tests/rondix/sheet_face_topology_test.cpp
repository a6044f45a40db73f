// Sheet faces grown from face descriptions: a four-sided patch of a cylinder from free corner
// positions, descriptions that collapse onto a curve, and the join of two patches along their
// coincident cross edges.
#include "blend_test_support.hxx"

#include <gtest/gtest.h>

#include "rondix/sheet_face_topology.hxx"
#include "crossor/surf_surf.hxx"
#include "curvix/bs2_curve.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/cone.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/straight.hxx"
#include "toplix.hxx"

namespace {

constexpr double pi = 3.14159265358979323846;

// A missing coedge or one without a loop yields nullptr, so a comparison with a face fails as an
// ordinary expectation instead of dereferencing null.
FACE* face_of_coedge(const COEDGE* c) { return c != nullptr && c->loop() != nullptr ? c->loop()->face() : nullptr; }

// A quarter of the unit cylinder about z between heights 0 and 1, from angle a to a + pi/2:
// bottom arc, rising line, top arc back, falling line.
struct cylinder_patch {
    // Corner i is where side i starts, and side i ends at corner i + 1, with side 3 closing back
    // on corner 0.
    position corners[4];
    ellipse bottom, top;
    straight up, down;
    // These point at the curve members of this same object, so a copied patch would still refer to
    // the curves of its source.
    const curve* sides[4];
    int untrimmed[4] = {0, 0, 0, 0};
    PCURVE* pcurves[4] = {nullptr, nullptr, nullptr, nullptr};
    PCURVE* others[4] = {nullptr, nullptr, nullptr, nullptr};
    // build_new_face fills these two arrays. The tests use them afterwards to reach the topology
    // of each side by its index.
    COEDGE* corner_coedges[4] = {nullptr, nullptr, nullptr, nullptr};
    COEDGE* side_coedges[4] = {nullptr, nullptr, nullptr, nullptr};

    // For a = 0 the corners are (1,0,0), (0,1,0), (0,1,1) and (1,0,1), counter-clockwise as seen
    // from outside the cylinder.
    explicit cylinder_patch(double a) {
        auto at = [](double angle, double z) { return position(std::cos(angle), std::sin(angle), z); };
        corners[0] = at(a, 0);
        corners[1] = at(a + pi / 2, 0);
        corners[2] = at(a + pi / 2, 1);
        corners[3] = at(a, 1);
        bottom = ellipse(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0);
        // The normal is reversed so that the circle runs from corner 2 back to corner 3. With a =
        // 0 that is from parameter -pi/2 to 0, because a point at parameter t lies at angle -t.
        top = ellipse(position(0, 0, 1), unit_vector(0, 0, -1), vector(1, 0, 0), 1.0);
        up = straight(corners[1], unit_vector(0, 0, 1));
        down = straight(corners[3], unit_vector(0, 0, -1));
        sides[0] = &bottom;
        sides[1] = &up;
        sides[2] = &top;
        sides[3] = &down;
    }
    FACE* build(BODY* sheet, ENTITY_LIST& deleted) {
        // A cylinder is expressed as a cone here, which is why the face's surface is later
        // expected to have cone_type.
        cone cylinder;
        return build_new_face(4, untrimmed, corners, sides, pcurves, others, &cylinder, sheet, corner_coedges,
                              side_coedges, deleted);
    }
};

// Counts the coedges around the first loop of the face. A null next ends the walk on an open
// chain, and the limit of 100 ends it on a ring that never comes back to its start.
int loop_length(FACE* f) {
    int n = 0;
    COEDGE* first = f->loop()->start();
    COEDGE* c = first;
    do {
        ++n;
        c = c->next();
    } while (c != nullptr && c != first && n < 100);
    return n;
}

TEST(SheetFaceTopology, FourSidedCylinderFaceFromFreeCorners) {
    ENTITY_LIST deleted;
    FACE* face = nullptr;
    BODY* sheet = nullptr;
    cylinder_patch patch(0.0);
    // Results leave the frame through captured variables, and the fatal assertions wait until
    // after it, since an ASSERT inside the lambda would return from the lambda only.
    outcome got = api_frame("build_face", [&] {
        sheet = new BODY();
        face = patch.build(sheet, deleted);
    });
    ASSERT_TRUE(got.ok()) << got.error_ident();
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(loop_length(face), 4);
    ASSERT_NE(face->geometry(), nullptr);
    EXPECT_EQ(face->geometry()->equation().type(), cone_type);
    EXPECT_EQ(face->sense(), FORWARD);
    // The first face made (by minlump, without surface) is noted for deletion.
    ASSERT_EQ(deleted.iteration_count(), 1);
    auto* first = static_cast<FACE*>(deleted[0]);
    EXPECT_NE(first, face);
    EXPECT_EQ(first->geometry(), nullptr);
    // Every side was built and reported, each starting at its corner.
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(patch.side_coedges[i], nullptr) << i;
        EXPECT_LT((patch.side_coedges[i]->start_pos() - patch.corners[i]).len(), 1e-9) << i;
        EXPECT_EQ(patch.corner_coedges[i], patch.side_coedges[i]) << i;
        EXPECT_EQ(face_of_coedge(patch.side_coedges[i]), face) << i;
    }
    // The bottom arc is a quarter circle.
    EDGE* arc = patch.side_coedges[0]->edge();
    // The full circle was passed in as the side, so a range of pi/2 shows that the edge was cut to
    // the two corners.
    EXPECT_NEAR(arc->param_range().length(), pi / 2, 1e-9);
    sheet->lose();
    flush_lost_entities();
}

TEST(SheetFaceTopology, DescriptionsCollapsingOntoACurveMakeNoFace) {
    // Both sides are the same circle of radius 2, run in opposite directions from the same point,
    // so together they enclose no area.
    ellipse circle(position(0, 0, 0), unit_vector(0, 0, 1), vector(2, 0, 0), 1.0);
    ellipse backwards(position(0, 0, 0), unit_vector(0, 0, -1), vector(2, 0, 0), 1.0);
    position corners[2] = {position(2, 0, 0), position(2, 0, 0)};
    const curve* sides[2] = {&circle, &backwards};
    int untrimmed[2] = {0, 0};
    PCURVE* pcurves[2] = {nullptr, nullptr};
    PCURVE* others[2] = {nullptr, nullptr};
    COEDGE* corner_coedges[2] = {nullptr, nullptr};
    COEDGE* side_coedges[2] = {nullptr, nullptr};
    ENTITY_LIST deleted;
    BODY* sheet = new BODY();
    // A non-null starting value makes the later null check prove that the call itself returned
    // null.
    FACE* face = reinterpret_cast<FACE*>(1);
    outcome got = api_frame("degenerate", [&] {
        face = build_new_face(2, untrimmed, corners, sides, pcurves, others, nullptr, sheet, corner_coedges,
                              side_coedges, deleted);
    });
    ASSERT_TRUE(got.ok()) << got.error_ident();
    EXPECT_EQ(face, nullptr);
    EXPECT_EQ(sheet->lump(), nullptr); // nothing was built
    EXPECT_EQ(deleted.iteration_count(), 0);
    // A description with no sides gives no face either.
    EXPECT_EQ(build_new_face(0, untrimmed, corners, sides, pcurves, others, nullptr, sheet, corner_coedges,
                             side_coedges, deleted),
              nullptr);
    sheet->lose();
    flush_lost_entities();
}

TEST(SheetFaceTopology, JoinedPatchesShareTheirCrossEdge) {
    ENTITY_LIST deleted;
    BODY* sheet = nullptr;
    // The patches cover angles 0 to pi/2 and pi/2 to pi, so they meet on the vertical line through
    // (0,1,0).
    cylinder_patch first(0.0), second(pi / 2);
    int joined = 0;
    COEDGE* a = nullptr;
    COEDGE* b = nullptr;
    outcome got = api_frame("join", [&] {
        sheet = new BODY();
        first.build(sheet, deleted);
        second.build(sheet, deleted);
        a = first.side_coedges[1];  // up at angle pi/2
        b = second.side_coedges[3]; // down at angle pi/2
        // Coincidence holds although the two coedges run in opposite directions, one up and one
        // down. The first patch's own side 3 stands at angle 0, through (1,0,0), and so does not
        // match.
        EXPECT_TRUE(coedges_coincident(a, b));
        EXPECT_FALSE(coedges_coincident(a, first.side_coedges[3]));
        joined = join_sheet_faces_w_coeds(a, b, deleted);
        // The faces made on the way go, as the end of a construction kills them.
        for (int i = 0; i < deleted.count(); ++i)
            if (deleted[i] != LIST_ENTRY_DELETED) kf(static_cast<FACE*>(deleted[i]), 0);
    });
    ASSERT_TRUE(got.ok()) << got.error_ident();
    EXPECT_EQ(joined, 1);
    ASSERT_NE(a->partner(), nullptr);
    // One common edge is required here, not two edges lying on top of each other.
    EXPECT_EQ(a->partner()->edge(), a->edge());
    EXPECT_EQ(a->partner()->partner(), a); // two faces on the joined edge
    // The second face is looked up through its bottom arc, which takes no part in the join.
    EXPECT_EQ(face_of_coedge(a->partner()), face_of_coedge(second.side_coedges[0]));
    ENTITY_LIST faces, edges;
    get_faces(sheet, faces);
    get_edges(sheet, edges);
    EXPECT_EQ(faces.iteration_count(), 2);
    EXPECT_EQ(edges.iteration_count(), 7); // 4 + 4 less the shared one
    sheet->lose();
    flush_lost_entities();
}

} // namespace

namespace {

TEST(SheetFaceTopology, InRangeOfAClosedBranchEndsForAnyParameter) {
    // A full circle without end terms is a closed branch, so no parameter is out of range, and
    // far_off shows that the position does not matter.
    auto* circle = new ellipse(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0);
    surf_surf_int branch(circle);
    position far_off(5, 5, 5);
    struct row {
        // The rows step whole periods up and down from 0.5. At 1e300 adding or subtracting 2 pi
        // leaves a double unchanged, so a reduction by repeated steps would never finish.
        double t;
        bool expected;
    } rows[] = {{0.5, true}, {0.5 + 2 * pi, true}, {0.5 - 40 * pi, true}, {1e300, true}, {-1e300, true}};
    for (const row& x : rows) EXPECT_EQ(in_range(&branch, far_off, x.t) != 0, x.expected) << x.t;
    // A branch with both ends bounds the parameter.
    branch.start_term = new surf_surf_term(position(1, 0, 0), par_pos(), par_pos());
    branch.start_term->add();
    branch.start_param = 0.0;
    branch.end_term = new surf_surf_term(position(0, 1, 0), par_pos(), par_pos());
    branch.end_term->add();
    branch.end_param = pi / 2;
    // The range is 0 to pi/2, about 1.571. So 1.0 is inside, 1.0 + 2 pi is inside after taking off
    // one period, and 2.0 is outside.
    EXPECT_TRUE(in_range(&branch, far_off, 1.0));
    EXPECT_TRUE(in_range(&branch, far_off, 1.0 + 2 * pi));
    EXPECT_FALSE(in_range(&branch, far_off, 2.0));
    // The same parameter 2.0 is accepted once the position coincides with an end term.
    EXPECT_TRUE(in_range(&branch, position(0, 1, 0), 2.0)); // at the end term
}

TEST(SheetFaceTopology, SplittingAnEdgeSharesItsParameterCurves) {
    ENTITY_LIST deleted;
    BODY* sheet = nullptr;
    cylinder_patch patch(0.0);
    outcome got = api_frame("split", [&] {
        sheet = new BODY();
        patch.build(sheet, deleted);
        EDGE* arc = patch.side_coedges[0]->edge();
        // The parameter line from (0,0) to (pi/2,0) is put on the bottom arc's coedge before the
        // split, so that there is a parameter curve to share.
        auto* shared = new PCURVE(pcurve(bs2_curve_make_line(par_pos(0, 0), par_pos(pi / 2, 0)), 0.0, cone()));
        patch.side_coedges[0]->set_geometry(shared);
        ENTITY_LIST before;
        get_edges(sheet, before);
        // Without the start branch's end term there is no split point.
        surf_surf_int open_branch(new ellipse(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0));
        surf_surf_int other_branch(new ellipse(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0));
        // A result of 0 must also leave the topology alone, which the edge count checks next.
        EXPECT_EQ(bl_split_edge(arc, &open_branch, &other_branch), 0);
        ENTITY_LIST unchanged;
        get_edges(sheet, unchanged);
        EXPECT_EQ(unchanged.iteration_count(), before.iteration_count());
        position middle(std::cos(pi / 4), std::sin(pi / 4), 0);
        // The split is at 45 degrees, about (0.707, 0.707, 0), halfway along the quarter arc.
        bl_split_edge(arc, middle);
        ENTITY_LIST after;
        get_edges(sheet, after);
        EXPECT_EQ(after.iteration_count(), before.iteration_count() + 1);
        // The original edge keeps the first half and now ends at the split point. The new coedge
        // follows it in the loop and starts there.
        EXPECT_LT((arc->end_pos() - middle).len(), 1e-9);
        COEDGE* follower = patch.side_coedges[0]->next();
        EXPECT_LT((follower->start_pos() - middle).len(), 1e-9);
        EXPECT_EQ(follower->geometry(), shared);
        // Both halves hold the same PCURVE object, one use for each coedge, so neither may be
        // treated as its sole owner.
        EXPECT_EQ(shared->use_count(), 2);
    });
    ASSERT_TRUE(got.ok()) << got.error_ident();
    sheet->lose();
    flush_lost_entities();
}

} // namespace
