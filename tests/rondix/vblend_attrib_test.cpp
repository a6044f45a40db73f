// The vertex blend attribute and the functions that set vertex blends: the record, supports,
// owner notifications, given and automatic setbacks, and the refusals.
#include <gtest/gtest.h>

#include <cmath>

#include "blend_test_support.hxx"
#include "solcore/tolerance.hxx"
#include "toplix.hxx"

namespace {

// The block's corner at (5, 5, 5), with its three edges.
VERTEX* top_corner(const block_model& block) {
    ENTITY_LIST vertices;
    get_vertices(block.body, vertices);
    for (int i = 0; i < vertices.count(); ++i) {
        auto* v = static_cast<VERTEX*>(vertices[i]);
        if ((v->geometry()->coords() - position(5, 5, 5)).len() < 1e-9) return v;
    }
    return nullptr;
}

// The order is whatever get_edges gives, so tests may not assume which edge comes first or which
// one is its neighbour.
std::vector<EDGE*> edges_at(VERTEX* v) {
    ENTITY_LIST list;
    get_edges(v, list);
    std::vector<EDGE*> out;
    for (int i = 0; i < list.count(); ++i) out.push_back(static_cast<EDGE*>(list[i]));
    return out;
}

// A missing blend gives -1.0, so it cannot be mistaken for a blend whose setback is 0.
double setback_at(EDGE* e, VERTEX* v) {
    ATTRIB_FFBLEND* a = find_ffblend(e);
    if (a == nullptr) return -1.0;
    return e->start() == v ? a->setback_at_start() : a->setback_at_end();
}

void round_edges(const std::vector<EDGE*>& edges, double r) {
    for (EDGE* e : edges) set_const_round(e, r);
}

TEST(VblendAttrib, IdentityDefaultsAndRecord) {
    blend_models m;
    VERTEX* v = m.vertex();
    // Every value differs from the default, so the checks on the restored copy cannot pass by
    // accident.
    auto* a = new ATTRIB_VBLEND(v, 1.5, curvature_continuous, bl_v_cusp);
    EXPECT_STREQ(a->type_name(), "vblend");
    EXPECT_EQ(ATTRIB_VBLEND_LEVEL, 4);
    EXPECT_TRUE(is_ATTRIB_VBLEND(a));
    EXPECT_TRUE(a->is_cuspate());
    EXPECT_EQ(find_vblend_attrib(v), a);
    ATTRIB_VBLEND plain;
    EXPECT_EQ(plain.bulge(), 1.0);
    EXPECT_EQ(plain.continuity(), slope_continuous);
    EXPECT_EQ(plain.bl_v_prop(), bl_v_unset);
    // Two save versions, each in text and in binary, must all bring back the bulge and the
    // continuity.
    for (int version : {202, 199}) {
        for (bool text : {true, false}) {
            ENTITY* back = m.keep(save_and_restore(v, text, version));
            ATTRIB_VBLEND* b = find_vblend_attrib(static_cast<VERTEX*>(back));
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->bulge(), 1.5);
            EXPECT_EQ(b->continuity(), curvature_continuous);
            EXPECT_EQ(b->bl_v_prop(), bl_v_unset);  // the property is never saved
        }
    }
}

// Half of resnor apart still counts as equal, twice resnor does not.
TEST(VblendAttrib, EqualityAllowsBulgesWithinResnor) {
    blend_models m;
    auto* a = new ATTRIB_VBLEND(m.vertex(), 1.0);
    auto* b = new ATTRIB_VBLEND(m.vertex(), 1.0 + resnor / 2);
    auto* c = new ATTRIB_VBLEND(m.vertex(), 1.0 + 2 * resnor);
    EXPECT_TRUE(*a == *b);
    EXPECT_FALSE(*a == *c);
    auto* copy = static_cast<ATTRIB_VBLEND*>(a->copy());
    EXPECT_TRUE(*copy == *a);
    // The copy belongs to no vertex, so nothing else would dispose of it and the test loses it
    // itself.
    EXPECT_EQ(copy->owner(), nullptr);
    copy->lose();
}

TEST(VblendAttrib, SupportsAreTheFacesRoundTheVertex) {
    block_model block;
    VERTEX* corner = top_corner(block);
    ASSERT_NE(corner, nullptr);
    auto* a = new ATTRIB_VBLEND(corner);
    ENTITY** faces = nullptr;
    // The function allocates the array and the caller frees it with delete[].
    ASSERT_EQ(a->supports(faces), 3);
    ASSERT_NE(faces, nullptr);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(is_FACE(faces[i]));
        for (int j = 0; j < i; ++j) EXPECT_NE(faces[i], faces[j]);
    }
    delete[] faces;
    // A bi-blend reports no supports, even at a corner with three faces.
    a->set_bi_blend(bl_v_bi_blend);
    faces = reinterpret_cast<ENTITY**>(&a);  // must be cleared
    EXPECT_EQ(a->supports(faces), 0);
    EXPECT_EQ(faces, nullptr);
    // Without an owner there is no vertex to take faces from, so the count is 0 and the pointer is
    // cleared here too.
    ATTRIB_VBLEND loose;
    faces = reinterpret_cast<ENTITY**>(&a);
    EXPECT_EQ(loose.supports(faces), 0);
    EXPECT_EQ(faces, nullptr);
}

// The piece made by a split keeps the bulge and the vertex property, but its continuity goes back
// to slope_continuous. On a merge the attribute moves only if its owner is being deleted and the
// other vertex has no vertex blend yet.
TEST(VblendAttrib, SplitGivesAFreshAttributeAndMergeMovesToAVertexWithout) {
    blend_models m;
    VERTEX* v = m.vertex();
    VERTEX* w = m.vertex(2);
    // The continuity is deliberately not the default, so that the reset on the split piece can be
    // seen.
    auto* a = new ATTRIB_VBLEND(v, 0.7, curvature_continuous, bl_v_bi_blend);
    a->split_owner(w);
    ATTRIB_VBLEND* piece = find_vblend_attrib(w);
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->bulge(), 0.7);
    EXPECT_EQ(piece->continuity(), slope_continuous);
    EXPECT_TRUE(piece->is_bi_blend());
    VERTEX* x = m.vertex(3);
    a->merge_owner(x, /*deleting=*/0);
    EXPECT_EQ(a->owner(), v);
    a->merge_owner(w, /*deleting=*/1);  // w has one already
    EXPECT_EQ(a->owner(), v);
    a->merge_owner(x, /*deleting=*/1);
    EXPECT_EQ(a->owner(), x);
}

TEST(VblendAttrib, BoxCornerWithThreeEqualRoundsGetsSetbackTwiceTheRadius) {
    for (double r : {1.0, 2.0}) {
        block_model block;
        VERTEX* corner = top_corner(block);
        std::vector<EDGE*> edges = edges_at(corner);
        ASSERT_EQ(edges.size(), 3u);
        round_edges(edges, r);
        // raised gives the name of the error, or an empty string if the call went through.
        ASSERT_EQ(raised([&] { set_vblend_auto(corner, 1.0, slope_continuous, bl_v_unset); }), "");
        // Radius 1 gives a setback of 2, and radius 2 gives 4.
        for (EDGE* e : edges) EXPECT_NEAR(setback_at(e, corner), 2 * r, 1e-9);
        EXPECT_NE(find_vblend_attrib(corner), nullptr);
    }
}

TEST(VblendAttrib, GivenSetbackGoesToEveryEdgeBlendAndANegativeOneToNone) {
    block_model block;
    VERTEX* corner = top_corner(block);
    std::vector<EDGE*> edges = edges_at(corner);
    round_edges(edges, 1.0);
    ASSERT_EQ(raised([&] { set_vblend(corner, 1.0, 3.0, slope_continuous, bl_v_unset); }), "");
    for (EDGE* e : edges) EXPECT_EQ(setback_at(e, corner), 3.0);
    // A negative setback means that the edge blends keep theirs: the 3.0 stays while the bulge
    // still changes to 1.2.
    ASSERT_EQ(raised([&] { set_vblend(corner, 1.2, -1.0, slope_continuous, bl_v_unset); }), "");
    for (EDGE* e : edges) EXPECT_EQ(setback_at(e, corner), 3.0);
    EXPECT_EQ(find_vblend_attrib(corner)->bulge(), 1.2);
    EXPECT_EQ(raised([&] { set_vblend(corner, 1.0, 10.5, slope_continuous, bl_v_unset); }), "BL_SETBACK_TOO_LARGE");
    // The refused 10.5 must not have reached any of the edges, not even the first one handled.
    for (EDGE* e : edges) EXPECT_EQ(setback_at(e, corner), 3.0);
}

// Splitting a straight edge leaves a vertex with two edges that continue each other. A given
// setback is refused there, while the automatic form accepts the vertex although neither edge is
// blended.
TEST(VblendAttrib, SmoothTwoEdgeVertexIsRefusedBySetVblendOnly) {
    block_model block;
    auto* e = static_cast<EDGE*>(block.top_edges()[0]);
    EDGE* piece = split_edge_at_middle(e);
    VERTEX* middle = piece->start();
    EXPECT_EQ(raised([&] { set_vblend(middle, 1.0, 0.0, slope_continuous, bl_v_unset); }), "BL_UNBL_VERTEX");
    EXPECT_EQ(find_vblend_attrib(middle), nullptr);
    EXPECT_EQ(raised([&] { set_vblend_auto(middle, 1.0, slope_continuous, bl_v_unset); }), "");
    EXPECT_NE(find_vblend_attrib(middle), nullptr);
}

TEST(VblendAttrib, SheetBoundaryVertexIsRefused) {
    block_model block;
    VERTEX* v = top_corner(block);
    kf(block.face_towards(vector(0, 0, 1)), 0);  // an open box: its rim is a sheet boundary
    // Here the automatic form refuses as well, unlike at the smooth vertex in the test before.
    EXPECT_EQ(raised([&] { set_vblend(v, 1.0, 0.0, slope_continuous, bl_v_unset); }), "BL_ON_SH_BNDRY");
    EXPECT_EQ(raised([&] { set_vblend_auto(v, 1.0, slope_continuous, bl_v_unset); }), "BL_ON_SH_BNDRY");
}

TEST(VblendAttrib, FindSetbackForNeighboursWithoutSizeOrAtNoAngle) {
    block_model block;
    VERTEX* corner = top_corner(block);
    std::vector<EDGE*> edges = edges_at(corner);
    round_edges(edges, 2.0);
    COEDGE* k = edges[0]->coedge();
    // The coedge has to leave the corner. If this one arrives there, its partner runs along the
    // same edge the other way and so starts at the corner.
    if (k->start() != corner) k = k->partner();
    // The previous coedge in the loop ends at the corner, so its partner starts there too, on the
    // next face round. That makes it the counterclockwise neighbour of k.
    COEDGE* ccw = k->previous()->partner();
    ATTRIB_FFBLEND* mine = find_ffblend(k->edge());
    // With no blend on the edge itself there is nothing to set back, whatever the neighbour's
    // size.
    EXPECT_EQ(find_setback(k, ccw, 1, nullptr, 2.0), 0.0);
    // At this right angle the average part is 2 / tan(45 degrees) = 2, and the spread of the two
    // rounds brings the other 2.
    EXPECT_NEAR(find_setback(k, ccw, 1, mine, 2.0), 4.0, 1e-9);
    // Seen clockwise the same neighbour lies at a negative angle: no setback for it.
    EXPECT_EQ(find_setback(k, ccw, 0, mine, 2.0), 0.0);
    // A neighbour of size 0 gives none; a blend of size 0 keeps the setback it has.
    static_cast<ATTRIB_CONST_ROUND*>(find_ffblend(ccw->edge()))->set_radius(0.0);
    EXPECT_EQ(find_setback(k, ccw, 1, mine, 2.0), 0.0);
    static_cast<ATTRIB_CONST_ROUND*>(mine)->set_radius(0.0);
    // Both ends get the same value, so the result does not depend on which end of the edge lies at
    // the corner.
    mine->set_setback_at_start(1.25);
    mine->set_setback_at_end(1.25);
    // The neighbour still has size 0, which gave 0 just above. Getting 1.25 shows that the blend's
    // own zero size decides first.
    EXPECT_EQ(find_setback(k, ccw, 1, mine, 2.0), 1.25);
}

// Mend: blends too small to measure (their spring offsets summing below resabs) add no spread
// of their own; the setback is the average part alone.
TEST(VblendAttrib, TinyBlendsGiveTheAveragePartOnly) {
    block_model block;
    VERTEX* corner = top_corner(block);
    std::vector<EDGE*> edges = edges_at(corner);
    round_edges(edges, 1e-7);
    COEDGE* k = edges[0]->coedge();
    if (k->start() != corner) k = k->partner();
    // The average size is passed in as 0.5 and does not come from the rounds. At a right angle the
    // result is 0.5 / tan(45 degrees) = 0.5, with nothing added for the tiny radii.
    double s = find_setback(k, k->previous()->partner(), 1, find_ffblend(k->edge()), 0.5);
    EXPECT_NEAR(s, 0.5 / std::tan(M_PI / 4), 1e-9);
}

TEST(VblendAttrib, AutoblendMarksTheVertexBlend) {
    block_model block;
    VERTEX* corner = top_corner(block);
    round_edges(edges_at(corner), 1.0);
    ASSERT_EQ(raised([&] { set_vblend_autoblend(corner, 1.0, slope_continuous, bl_v_unset); }), "");
    ATTRIB_VBLEND* vb = find_vblend_attrib(corner);
    ASSERT_NE(vb, nullptr);
    // The search starts at the vertex blend, because the mark is owned by that attribute and not
    // by the vertex.
    ATTRIB* mark = find_attrib(vb, ATTRIB_SYS_TYPE, -1, -1, -1);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->owner(), vb);
    EXPECT_EQ(mark->identity(), ATTRIB_SYS_TYPE);
}

TEST(VblendAttrib, BlendedInListAnswersForVertexBlends) {
    blend_models m;
    VERTEX* v = m.vertex();
    auto* a = new ATTRIB_VBLEND(v);
    ENTITY_LIST list;
    // The vertex already has its blend here, but the answer is null until the attribute itself is
    // in the list.
    EXPECT_EQ(blended_in_list(v, list), nullptr);
    list.add(a);
    EXPECT_EQ(blended_in_list(v, list), a);
}

}  // namespace

namespace {

// Mend: a setback that comes out not finite (an edge blend of unbounded size here) is refused
// and never stored.
TEST(VblendAttrib, SetbackThatIsNotFiniteIsRefusedAndNotStored) {
    block_model block;
    VERTEX* corner = top_corner(block);
    std::vector<EDGE*> edges = edges_at(corner);
    for (EDGE* e : edges) {
        // The attributes are built directly on the edges, which puts the unbounded radii in place
        // without going through api_set_var_blends.
        auto* a = new ATTRIB_VAR_BLEND(e);
        a->set_radius(two_ends, HUGE_VAL, HUGE_VAL);
    }
    EXPECT_EQ(raised([&] { set_vblend_auto(corner, 1.0, slope_continuous, bl_v_unset); }), "BL_SETBACK_TOO_LARGE");
    // A result of 0.0 and not -1.0 shows that the edge blends are still there with their setbacks
    // untouched.
    for (EDGE* e : edges) EXPECT_EQ(setback_at(e, corner), 0.0);
    EXPECT_EQ(find_vblend_attrib(corner), nullptr);
}

}  // namespace
