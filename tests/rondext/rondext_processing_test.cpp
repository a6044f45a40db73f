// The processing hook at a face-face round's end that rolls onto other entities: smooth ends
// and chamfers add nothing, an end at a vertex against a sharp edge is too complex, and a round
// ending on a sharp edge appends a seeded constant-radius blend to the driver's list.
#include "rondext_models.hxx"
#include "rondix/const_chamfer.hxx"
#include "rondix/const_round.hxx"
#include "rondix/rondext_hooks.hxx"
#include "rondix/segment_records.hxx"
#include "solcore/entity_list.hxx"

namespace {

// The 10-cube with a round on its edge x = 10, z = 10 and the end of that round at y = 0: the
// left side on the top face, the right side given per case.
struct rolling_end {
    block cube;
    EDGE* blended = nullptr;
    FACE* top = nullptr;
    FACE* front = nullptr;
    rolling_end() {
        blended = cube.edge_at(position(10, 5, 10));
        top = cube.face_at(position(5, 5, 10));
        front = cube.face_at(position(5, 0, 5));
    }
    // A coedge of the top's front edge (y = 0, z = 10), sharp.
    COEDGE* sharp_coedge() const {
        EDGE* e = cube.edge_at(position(5, 0, 10));
        return e->coedge();
    }
    static intercept in_face(FACE* f, const position& p) {
        return intercept(p, f, unit_vector(0, 1, 0), f->geometry()->equation().param(p));
    }
};

}  // namespace

TEST(RondextProcessing, TheHookIsInstalledWhenTheLibraryLoads) {
    EXPECT_EQ(do_rondext_processing_function, &do_rondext_processing);
}

TEST(RondextProcessing, SmoothSidesOrAChamferAddNothing) {
    rolling_end m;
    auto* round = new ATTRIB_CONST_ROUND(m.blended, 2.0);
    auto* chamfer = new ATTRIB_CONST_CHAMFER(m.cube.edge_at(position(0, 5, 10)), 1.0, 1.0);
    ENTITY_LIST blends;
    blends.add(round);
    // Both sides inside faces: smooth.
    segend smooth(0.0, position(8, 0, 8), unit_vector(0, -1, 0), rolling_end::in_face(m.top, position(8, 0, 10)),
                  rolling_end::in_face(m.front, position(10, 0, 8)), nullptr, nullptr, nullptr);
    EXPECT_EQ(catch_error([&] { do_rondext_processing(round, blends, &smooth, 0); }), 0);
    EXPECT_EQ(blends.count(), 1);
    // A sharp edge on one side, but the blend is a chamfer.
    COEDGE* sharp = m.sharp_coedge();
    const double t = sharp->edge()->geometry()->equation().param(position(8, 0, 10));
    segend on_edge(0.0, position(8, 0, 8), unit_vector(0, -1, 0),
                   intercept(sharp, position(8, 0, 10), t, unit_vector(0, -1, 0)),
                   rolling_end::in_face(m.front, position(10, 0, 8)), nullptr, nullptr, nullptr);
    EXPECT_EQ(catch_error([&] { do_rondext_processing(chamfer, blends, &on_edge, 0); }), 0);
    EXPECT_EQ(blends.count(), 1);
}

TEST(RondextProcessing, VertexInterceptAgainstASharpEdgeIsTooComplex) {
    rolling_end m;
    auto* round = new ATTRIB_CONST_ROUND(m.blended, 2.0);
    ENTITY_LIST blends;
    blends.add(round);
    COEDGE* sharp = m.sharp_coedge();
    const double t = sharp->edge()->geometry()->equation().param(position(8, 0, 10));
    // An intercept at the coedge's start parameter lies at its vertex.
    const double at_vertex = sharp->sense() == FORWARD ? sharp->edge()->start_param() : sharp->edge()->end_param();
    segend seg(0.0, position(8, 0, 8), unit_vector(0, -1, 0),
               intercept(sharp, position(8, 0, 10), t, unit_vector(0, -1, 0)),
               intercept(sharp, sharp->start_pos(), at_vertex, unit_vector(0, -1, 0)), nullptr, nullptr, nullptr);
    ASSERT_EQ(seg.right_intercept.si_rel, si_at_vertex);
    EXPECT_EQ(catch_error([&] { do_rondext_processing(round, blends, &seg, 1); }), abl_code(ABL_TRANS_COMPLEX));
    EXPECT_EQ(blends.count(), 1);
}

TEST(RondextProcessing, RoundEndingOnASharpEdgeAppendsASeededBlend) {
    for (int at_start : {0, 1}) {
        rolling_end m;
        auto* round = new ATTRIB_CONST_ROUND(m.blended, 2.0);
        ENTITY_LIST blends;
        blends.add(round);
        COEDGE* sharp = m.sharp_coedge();
        const double t = sharp->edge()->geometry()->equation().param(position(8, 0, 10));
        const unit_vector dir(0, -1, 0);
        segend seg(0.0, position(8, 0, 8), dir, intercept(sharp, position(8, 0, 10), t, dir),
                   rolling_end::in_face(m.front, position(10, 0, 8)), nullptr, nullptr, nullptr);
        ASSERT_EQ(catch_error([&] { do_rondext_processing(round, blends, &seg, at_start); }), 0);
        ASSERT_EQ(blends.count(), 2);
        ASSERT_TRUE(is_ATT_BL_CR(blends[1]));
        auto* made = static_cast<ATT_BL_CR*>(blends[1]);
        EXPECT_EQ(made->owner(), m.cube.body);
        EXPECT_EQ(made->radius(), 2.0);
        EXPECT_EQ(made->convexity(), bl_convexity_convex);
        EXPECT_EQ(made->help_pos_set(), 0);
        ASSERT_NE(made->support(), nullptr);
        EXPECT_EQ(made->support()->entity(), sharp->edge());
        EXPECT_EQ(made->support()->next()->entity(), m.front);
        const bl_earmark* seed = made->earmark();
        ASSERT_NE(seed, nullptr);
        EXPECT_NEAR(seed->par1.t(), t, 1e-12);
        EXPECT_TRUE(seed->par2.pp());
        EXPECT_NEAR((seed->ref_point - position(8, 0, 8)).len(), 0.0, 1e-12);
        // The seed points away from the round: against the spine direction at its start.
        EXPECT_NEAR(seed->dir.y(), at_start ? 1.0 : -1.0, 1e-12);
        EXPECT_NEAR(seg.spine_dir.y(), -1.0, 1e-12);
    }
}
