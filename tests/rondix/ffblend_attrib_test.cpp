// The face-face blend attribute: values derived from the owning edge, the convexity test,
// saving across the versions that change its record (with the warning for what an old record
// cannot hold), copies, transforms and the base geometry stages.
#include "blend_test_support.hxx"

#include "solcore/api_frame.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/straight.hxx"

#include <memory>
#include "solcore/tolerance.hxx"

namespace {

EDGE* first_top_edge(const block_model& block) { return static_cast<EDGE*>(block.top_edges()[0]); }

// Goes from coedge to loop to face, so the coedge must belong to a face's loop; a coedge of a wire
// would have no face to give.
FACE* coedge_face(COEDGE* c) { return c->loop()->face(); }

TEST(FfblendAttrib, DerivesFacesConvexityAndPlaneFromItsEdge) {
    block_model block;
    EDGE* edge = first_top_edge(block);
    auto* blend = new ATTRIB_FFBLEND(edge);
    // A block edge has two coedges of opposite sense. The one whose sense is FORWARD runs along
    // the edge and lies on the left face, and its partner lies on the right face. The edge may
    // hand out either coedge first, so the sense has to be tested.
    COEDGE* forward = edge->coedge()->sense() == FORWARD ? edge->coedge() : edge->coedge()->partner();
    // The const reference selects the const overloads, which work the values out without storing
    // them. These checks must come before the calls through the non-const pointer, because those
    // fill the stored fields and the checks for empty fields would then fail.
    const ATTRIB_FFBLEND& as_const = *blend;
    EXPECT_EQ(as_const.left_face(), coedge_face(forward));
    EXPECT_EQ(as_const.right_face(), coedge_face(forward->partner()));
    EXPECT_EQ(as_const.cvxty(), bl_ed_convex);
    // The const forms store nothing.
    EXPECT_EQ(blend->stored_left_face(), nullptr);
    EXPECT_EQ(blend->stored_cvxty(), bl_ed_undefined_cvxty);
    EXPECT_FALSE(blend->has_def_plane());
    EXPECT_EQ(blend->convex(), 1);
    // The others store what they derive.
    EXPECT_EQ(blend->left_face(), coedge_face(forward));
    EXPECT_EQ(blend->right_face(), coedge_face(forward->partner()));
    EXPECT_EQ(blend->cvxty(), bl_ed_convex);
    EXPECT_EQ(blend->stored_left_face(), coedge_face(forward));
    EXPECT_EQ(blend->stored_cvxty(), bl_ed_convex);
    // The plane is derived from the edge on request and kept from then on, which is why
    // has_def_plane is false before this call and true after it.
    plane p = blend->def_plane();
    EXPECT_TRUE(blend->has_def_plane());
    EXPECT_LT((p.root_point() - edge->mid_pos()).len(), 1e-12);
    // The dot product divided by the edge length is the cosine between the normal and the edge.
    // For this edge of length 10 a perpendicular plane gives 10 or -10, so 1 after fabs, and the
    // normal may point towards either end.
    EXPECT_NEAR(std::fabs(p.normal() % (edge->end_pos() - edge->start_pos())) / (edge->end_pos() - edge->start_pos()).len(),
                1.0, 1e-12);
    ENTITY** supports = nullptr;
    // The array comes back through the reference argument, left face first and right face second.
    // It is the caller's to free with delete[], while the faces in it still belong to the block.
    ASSERT_EQ(blend->supports(supports), 2);
    EXPECT_EQ(supports[0], blend->left_face());
    EXPECT_EQ(supports[1], blend->right_face());
    delete[] supports;
}

TEST(FfblendAttrib, UndefinedConvexityOnAFaceRaisesUnknownConvexity) {
    blend_models m;
    // A blend on a face has no edge from which to work out a convexity or a cross plane, so both
    // stay undefined until they are set.
    auto* blend = new ATTRIB_FFBLEND(m.face());
    EXPECT_EQ(blend->cvxty(), bl_ed_undefined_cvxty);
    EXPECT_TRUE(blend->def_plane().undef());
    // The error is raised inside the frame, which turns it into an outcome. The test can then read
    // its identifier and its message text.
    outcome result = api_frame("api_test_convex", [&] { (void)blend->convex(); });
    EXPECT_EQ(result.error_ident(), std::string("BL_UNKNOWN_CVXTY"));
    EXPECT_STREQ(find_err_mess(result.error_number()), "unknown convexity");
    // The smooth and cusp variants of convex and concave answer like the plain kinds. Plain smooth
    // and plain cusp have no convex or concave side, so convex() has no answer for them and
    // raises.
    struct row {
        bl_ed_convexity c;
        int convex;  // -1: raises
    } rows[] = {{bl_ed_convex, 1},        {bl_ed_convex_smooth, 1}, {bl_ed_convex_cusp, 1},
                {bl_ed_concave, 0},       {bl_ed_concave_smooth, 0}, {bl_ed_concave_cusp, 0},
                {bl_ed_smooth, -1},       {bl_ed_cusp, -1}};
    for (const row& r : rows) {
        blend->set_cvxty(r.c);
        // The value -2 is neither an answer of convex() nor the table's mark for raising. If a row
        // that should answer raises instead, got stays at -2 and the comparison fails.
        int got = -2;
        outcome o = api_frame("api_test_convex", [&] { got = blend->convex(); });
        if (r.convex < 0) EXPECT_FALSE(o.ok()) << r.c;
        else EXPECT_EQ(got, r.convex) << r.c;
    }
}

// A version 106 record has no room for the setback differences, their set flags or the bl_how
// value. On restore they become 0, 1 and bl_how_default. The warning appears when a difference or
// a flag would change, as with a difference of 0.1 or a flag of 0.
TEST(FfblendAttrib, Version106SaveWarnsAndRestoresSetDifferences) {
    blend_models m;
    struct row {
        double diff_start, diff_end;
        int set_start, set_end;
        bool warns;
    } rows[] = {{0.1, 0.0, 1, 1, true},
                {0.0, 0.0, 0, 1, true},   // a free end would come back fixed
                {0.0, 0.0, 1, 1, false}};
    for (const row& r : rows) {
        EDGE* owner = m.edge();
        // The constructor attaches the blend to its owner, so the pointer can be dropped; saving
        // the owner writes the blend too. The cap setting is lost in each row, yet the third row
        // expects no warning, so that loss alone does not cause one.
        new ATTRIB_FFBLEND(owner, 0.5, 0.25, nullptr, nullptr, r.diff_start, r.diff_end, r.set_start, r.set_end,
                           bl_how_cap);
        std::vector<std::string> warnings;
        ENTITY* back = m.keep(save_and_restore_noting_warnings(owner, /*text=*/true, 106, warnings));
        // The emptiness test must come first, since warnings[0] does not exist when nothing was
        // reported.
        EXPECT_EQ(!warnings.empty() && warnings[0] == "BL_OBLIQUECRVS_NOT_SAVED", r.warns) << r.diff_start;
        auto* restored = find_ffblend(back);
        ASSERT_NE(restored, nullptr);
        EXPECT_EQ(restored->setback_at_start(), 0.5);
        EXPECT_EQ(restored->setback_at_end(), 0.25);
        EXPECT_EQ(restored->setback_diff_at_start(), 0.0);
        EXPECT_EQ(restored->setback_diff_at_end(), 0.0);
        EXPECT_EQ(restored->sbdiff_set_at_start(), 1);
        EXPECT_EQ(restored->sbdiff_set_at_end(), 1);
        EXPECT_EQ(restored->bl_how(), bl_how_default);
    }
}

TEST(FfblendAttrib, CurrentAndOldRecordsKeepWhatTheyHold) {
    blend_models m;
    // The versions lie on both sides of the change at 108, the first one here that keeps bl_how.
    // Version 107 already holds the differences and flags, so it restores everything else and
    // gives bl_how_default.
    for (int version : {202, 199, 108, 107}) {
        for (bool text : {true, false}) {
            EDGE* owner = m.edge();
            // The two ends get different setbacks, differences and flags, so a record read in the
            // wrong order or with its ends exchanged would show up.
            auto* blend = new ATTRIB_FFBLEND(owner, 1.0, 2.0, nullptr, nullptr, 0.1, -0.2, 0, 1, bl_how_roll_on);
            blend->set_cvxty(bl_ed_concave_smooth);
            blend->set_def_plane(plane(position(0.5, 0, 0), unit_vector(1, 0, 0)));
            std::vector<std::string> warnings;
            auto* restored = find_ffblend(m.keep(save_and_restore_noting_warnings(owner, text, version, warnings)));
            ASSERT_NE(restored, nullptr) << version;
            EXPECT_TRUE(warnings.empty());
            EXPECT_EQ(restored->stored_cvxty(), bl_ed_concave_smooth) << version;
            EXPECT_EQ(restored->setback_diff_at_start(), 0.1);
            EXPECT_EQ(restored->setback_diff_at_end(), -0.2);
            EXPECT_EQ(restored->sbdiff_set_at_start(), 0);
            EXPECT_EQ(restored->sbdiff_set_at_end(), 1);
            EXPECT_EQ(restored->bl_how(), version >= 108 ? bl_how_roll_on : bl_how_default) << version;
            ASSERT_TRUE(restored->has_def_plane());
            EXPECT_LT((restored->def_plane().root_point() - position(0.5, 0, 0)).len(), 1e-12);
        }
    }
    // Without a stored plane the record holds an undefined one, which restores as none.
    EDGE* bare = m.edge();
    new ATTRIB_FFBLEND(bare);
    auto* restored = find_ffblend(m.keep(save_and_restore(bare, true, 202)));
    ASSERT_NE(restored, nullptr);
    EXPECT_FALSE(restored->has_def_plane());
}

TEST(FfblendAttrib, TransformsMirrorConvexityByReflectionAndDropTheCache) {
    blend_models m;
    // Scaling by -1 turns all three axes round and so counts as a reflection, like the mirror in
    // z. Scaling by 2 and the rotation keep handedness and leave the convexity alone. A smooth
    // blend has no side to exchange and stays smooth even when reflected.
    struct row {
        transf t;
        bl_ed_convexity before, after;
    } rows[] = {{scale_transf(-1.0), bl_ed_convex, bl_ed_concave},
                {scale_transf(-1.0), bl_ed_concave_cusp, bl_ed_convex_cusp},
                {scale_transf(-1.0), bl_ed_smooth, bl_ed_smooth},
                {scale_transf(-1.0), bl_ed_concave_smooth, bl_ed_convex_smooth},
                {reflect_transf(vector(0, 0, 1)), bl_ed_convex, bl_ed_concave},
                {scale_transf(2.0), bl_ed_convex, bl_ed_convex},
                {rotate_transf(1.0, vector(0, 0, 1)), bl_ed_concave, bl_ed_concave}};
    for (const row& r : rows) {
        // An edge that bounds no face: nothing turns its faces round, so the blend swaps.
        auto* blend = new ATTRIB_FFBLEND(m.edge(), 1.0, 2.0);
        blend->set_cvxty(r.before);
        blend->set_def_plane(plane(position(1, 0, 0), unit_vector(1, 0, 0)));
        // The transform is applied to the attribute directly. The setbacks are not scaled: they
        // stay 1 and 2 even under a scale of 2, while the root of the plane moves from (1, 0, 0)
        // to (2, 0, 0).
        blend->trans_owner(r.t);
        EXPECT_EQ(blend->stored_cvxty(), r.after) << r.before;
        EXPECT_EQ(blend->cached_geometry(), nullptr);
        EXPECT_EQ(blend->setback_at_start(), 1.0);
        EXPECT_EQ(blend->setback_at_end(), 2.0);
        EXPECT_LT((blend->def_plane().root_point() - position(1, 0, 0) * r.t).len(), 1e-12);
    }
    // On a face, whose loops the kernel turns round with a reflection, the solid stays solid
    // and the blend keeps its convexity.
    auto* explicit_blend = new ATTRIB_FFBLEND(m.face());
    explicit_blend->set_cvxty(bl_ed_convex);
    explicit_blend->trans_owner(reflect_transf(vector(0, 0, 1)));
    EXPECT_EQ(explicit_blend->stored_cvxty(), bl_ed_convex);
}

TEST(FfblendAttrib, GroupCopyIsAFreshRequestHistoryCopyKeepsEverything) {
    block_model block;
    EDGE* edge = first_top_edge(block);
    auto* blend = new ATTRIB_FFBLEND(edge, 1.0, 2.0, nullptr, nullptr, 0.5, 0.0, 1, 0, bl_how_cap);
    blend->set_cvxty(bl_ed_convex);
    // Stores the left face explicitly, so that the two kinds of copy can be told apart: the group
    // copy comes back without it and the history copy holds the same pointer.
    blend->set_left_face(blend->left_face());
    ENTITY_LIST scan;
    auto* group = static_cast<ATTRIB_FFBLEND*>(blend->copy_data(scan));
    EXPECT_EQ(group->stored_cvxty(), bl_ed_convex);
    EXPECT_EQ(group->stored_left_face(), nullptr);  // an edge's blend lists no faces
    EXPECT_EQ(group->setback_diff_at_start(), 0.5);
    EXPECT_EQ(group->sbdiff_set_at_end(), 0);
    // A plane derived from the edge stays derived, so the copy saves as the source does.
    EXPECT_FALSE(group->has_def_plane());
    EXPECT_EQ(group->nfaces(), 0);
    // Each copy is disposed of by its own lose call, as the block's edge still carries only the
    // source blend.
    group->lose();
    auto* history = static_cast<ATTRIB_FFBLEND*>(blend->make_copy());
    EXPECT_EQ(history->stored_left_face(), blend->stored_left_face());
    EXPECT_EQ(history->bl_how(), bl_how_cap);
    EXPECT_FALSE(history->has_def_plane());
    history->lose();
}

TEST(FfblendAttrib, BaseStagesGiveNoGeometryAndCompareByConvexity) {
    block_model block;
    EDGE* edge = first_top_edge(block);
    auto* blend = new ATTRIB_FFBLEND(edge);
    // The base class supplies no spine, so there is nothing to build the later stages on. The
    // result is null and nothing is cached.
    EXPECT_EQ(blend->find_ffblend_geometry(0, 0, nullptr, nullptr, NULL_REF), nullptr);
    EXPECT_EQ(blend->cached_geometry(), nullptr);
    EXPECT_EQ(blend->blend_size(1), 0.0);
    EXPECT_EQ(blend->is_zero(), 0);
    auto* other = new ATTRIB_FFBLEND(static_cast<ENTITY*>(nullptr));
    other->set_cvxty(bl_ed_convex);
    // The other blend has no owner and no faces, and this one was never given a convexity here:
    // its value comes from the convex block edge. They still compare equal, since only the
    // convexity counts.
    EXPECT_TRUE(*blend == *other);
    other->set_cvxty(bl_ed_concave);
    EXPECT_FALSE(*blend == *other);
    other->lose();
    // Both ends open: the union of the widened face boxes and the points beyond the ends.
    box region = blend->find_ffblend_region(1, 1, nullptr, nullptr);
    // The block is centred on the origin, so these are two opposite corners. A box that contains
    // both contains the whole block.
    EXPECT_TRUE(region.contains(position(5, 5, 5), 1e-9));
    EXPECT_TRUE(region.contains(position(-5, -5, -5), 1e-9));
}

TEST(FfblendAttrib, AdjacentGivesTheSharedEdge) {
    block_model block;
    FACE* top = block.face_towards(vector(0, 0, 1));
    FACE* side = block.face_towards(vector(1, 0, 0));
    FACE* bottom = block.face_towards(vector(0, 0, -1));
    ENTITY* shared = adjacent(top, side);
    ASSERT_TRUE(is_EDGE(shared));
    // The top lies at z = 5 and the side at x = 5, so the middle of their common edge is (5, 0,
    // 5).
    EXPECT_NEAR(static_cast<EDGE*>(shared)->mid_pos().x(), 5.0, 1e-9);
    EXPECT_NEAR(static_cast<EDGE*>(shared)->mid_pos().z(), 5.0, 1e-9);
    // A face is adjacent to itself and comes back as the answer instead of an edge. Opposite faces
    // share nothing and give null, as does a missing face.
    EXPECT_EQ(adjacent(top, top), top);
    EXPECT_EQ(adjacent(top, bottom), nullptr);
    EXPECT_EQ(adjacent(top, nullptr), nullptr);
}

}  // namespace

namespace {

// A face-face blend whose stages give a point spine, a point left spring, a straight right
// spring and a plane surface, counting the spine computations.
class StagedBlend : public ATTRIB_FFBLEND {
public:
    using ATTRIB_FFBLEND::ATTRIB_FFBLEND;
    // Counts runs of the first stage, which shows whether a request was answered from the cache or
    // computed again.
    int spines = 0;
    ffblend_geom* find_ffblend_spine(int, int, segend*, segend*, const box&) override {
        ++spines;
        return new ffblend_geom(point_cur(), point_cur(), point_cur(position(0, 0, 0), 0.0, NULL_REF), nullptr);
    }
    // Each stage returns a new geometry and carries over what the stage before it found, here the
    // spine. The surface stays null until the last stage.
    ffblend_geom* find_ffblend_spring_curves(ffblend_geom* spine, int, int, segend*, segend*, const box&) override {
        return new ffblend_geom(point_cur(position(1, 0, 0), 0.0, NULL_REF),
                                point_cur(straight(position(0, 1, 0), unit_vector(1, 0, 0)), interval(0, 1),
                                          NULL_REF, NULL_REF, NULL_REF, NULL_REF),
                                spine->spine, nullptr);
    }
    ffblend_geom* find_ffblend_surface(ffblend_geom* springs) override {
        plane surface(position(0, 0, 0), unit_vector(0, 0, 1));
        // The plane is a local variable, so the geometry needs its own copy of it and must not
        // keep the address after the return.
        return new ffblend_geom(springs->left_spring, springs->right_spring, springs->spine, &surface);
    }
};

TEST(FfblendAttrib, GeometryIsCachedAndRecomputedForAnExplicitBlend) {
    block_model block;
    FACE* side = block.face_towards(vector(1, 0, 0));
    FACE* top = block.face_towards(vector(0, 0, 1));
    FACE* front = block.face_towards(vector(0, 1, 0));
    // The blend sits on the side face and runs between top, its left face, and front, its right
    // face. Its springs are therefore expected on the edges the side shares with those two.
    auto* blend = new StagedBlend(side, 0.0, 0.0, top, front);
    ffblend_geom* geom = blend->find_ffblend_geometry(0, 0, nullptr, nullptr, NULL_REF);
    ASSERT_NE(geom, nullptr);
    EXPECT_EQ(blend->cached_geometry(), geom);
    EXPECT_EQ(geom->use_count(), 2);  // the caller's and the cache's
    // Gives back only the caller's use. The count falls from 2 to 1 and the cache keeps the
    // geometry alive, so the next request returns the same pointer without another spine
    // computation.
    geom->remove();
    ffblend_geom* again = blend->find_ffblend_geometry(0, 0, nullptr, nullptr, NULL_REF);
    EXPECT_EQ(again, geom);
    EXPECT_EQ(blend->spines, 1);
    again->remove();

    std::unique_ptr<blend_info> info(blend->recompute_blend_geom(0, nullptr));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(blend->spines, 2);  // the cache was dropped first
    ASSERT_NE(info->blend_surface(), nullptr);
    EXPECT_EQ(info->blend_surface()->type(), plane_type);
    // The springs form a linked list, left first and then right. A spring that is a point has no
    // curve and gives its position through spring_point instead.
    spring_curve_info* left = info->springs();
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->spring_curve(), nullptr);
    EXPECT_LT((left->spring_point() - position(1, 0, 0)).len(), 1e-12);
    ASSERT_TRUE(is_EDGE(left->entity()));
    EXPECT_EQ(left->entity(), adjacent(side, top));
    spring_curve_info* right = left->next();
    ASSERT_NE(right, nullptr);
    ASSERT_NE(right->spring_curve(), nullptr);
    EXPECT_EQ(right->spring_curve()->type(), straight_type);
    EXPECT_EQ(right->entity(), adjacent(side, front));
    EXPECT_EQ(right->next(), nullptr);
    // The springs are deleted here by hand, apart from the info that the unique_ptr frees. The
    // right one was fetched through left->next() beforehand, so no link is followed after a
    // deletion.
    delete right;
    delete left;
    // The blend's transform drops the cache.
    blend->trans_owner(scale_transf(2.0));
    EXPECT_EQ(blend->cached_geometry(), nullptr);
}

}  // namespace
