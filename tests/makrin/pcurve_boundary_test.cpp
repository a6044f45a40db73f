// Parameter-space curves on a spline face: a pcurve already there is kept, an intersection
// curve's own parameter curve is reused, and a straight edge along a whole side of the surface
// gets the exact parameter line, found side included.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "curvix/bs3_surface.hxx"
#include "curvix/bs_arrays.hxx"
#include "face_shape.hxx"
#include "makrin/pcurves.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/spline.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"

namespace {

// The distance from the pcurve's image at its start to the coedge's start vertex.
double start_gap_of(COEDGE* c) {
    const pcurve& pc = c->geometry()->equation();
    return (pc.eval_model(pc.param_range().start_pt()) - vertex_at(c->start())).len();
}

// The degree-1 patch over [0, 1] x [0, 1] with corners (0,0,0), (0,1,0), (1,0,0), (1,1,0.5):
// u runs along x and v along y, so its four sides are straight.
bs3_surface open_patch() {
    const position net[4] = {position(0, 0, 0), position(0, 1, 0), position(1, 0, 0), position(1, 1, 0.5)};
    const double knots[2] = {0, 1};
    int u_pole = 0, v_pole = 0;
    return bs3_surface_from_ctrlpts(1, 0, 0, u_pole, 2, 1, 0, 0, v_pole, 2, net, nullptr, resabs, 2, knots, 2, knots,
                                    resabs);
}

class SplinePcurves : public FaceMakers {
protected:
    void SetUp() override {
        FaceMakers::SetUp();
        body_ = make_spline(spline(open_patch()));
        ASSERT_NE(body_, nullptr);
        face_ = faces_of(body_).front();
    }
    void TearDown() override {
        body_->lose();
        FaceMakers::TearDown();
    }
    BODY* body_ = nullptr;
    FACE* face_ = nullptr;
};

TEST_F(SplinePcurves, APcurveAlreadyThereIsKept) {
    COEDGE* c = face_->loop()->start();
    PCURVE* before = c->geometry();
    ASSERT_NE(before, nullptr);
    zq_add_pcurves_to_entity(face_);
    EXPECT_EQ(c->geometry(), before);
}

TEST_F(SplinePcurves, TheIntersectionCurvesOwnParameterCurveIsReused) {
    for (COEDGE* c : coedges_of(face_->loop())) {
        c->set_geometry(nullptr);
        zq_add_pcurve_to_coedge(c, 0, bndy_find);
        ASSERT_NE(c->geometry(), nullptr);
        EXPECT_EQ(std::abs(c->geometry()->index()), 1);
        EXPECT_LT(start_gap_of(c), 10 * resfit);
    }
}

TEST_F(SplinePcurves, AReusedParameterCurveIsShiftedOntoTheNamedSide) {
    // The side at v = 0, named as lying at v high: the reused curve moves by the v range.
    for (COEDGE* c : coedges_of(face_->loop())) {
        if (std::fabs(c->edge()->mid_pos().y()) > 1e-9) continue;
        c->set_geometry(nullptr);
        zq_add_pcurve_to_coedge(c, 1, bndy_v_high);
        ASSERT_NE(c->geometry(), nullptr);
        const pcurve& pc = c->geometry()->equation();
        EXPECT_NEAR(pc.eval_position(pc.param_range().mid_pt()).v, 1, 1e-9);
        // Named as the side it lies on, it is not moved.
        c->set_geometry(nullptr);
        zq_add_pcurve_to_coedge(c, 1, bndy_v_low);
        const pcurve& kept = c->geometry()->equation();
        EXPECT_NEAR(kept.eval_position(kept.param_range().mid_pt()).v, 0, 1e-9);
        return;
    }
    FAIL() << "no side at v = 0";
}

TEST_F(SplinePcurves, AGivenParameterCurveIsInstalled) {
    // On an intersection-curve edge: a new curve on the surface carrying it as parameter curve 1.
    COEDGE* c = face_->loop()->start();
    CURVE* old_curve = c->edge()->geometry();
    const pcurve& before = c->geometry()->equation();
    bs2_curve given = bs2_curve_copy(before.cur());
    zq_set_coedge_pcurve(c, face_->geometry()->equation(), given, 0);
    EXPECT_NE(c->edge()->geometry(), old_curve);
    EXPECT_EQ(c->edge()->geometry()->identity(), INTCURVE_TYPE);
    EXPECT_EQ(c->geometry()->index(), 1);
    EXPECT_LT(start_gap_of(c), 1e-9);
}

TEST_F(FaceMakers, AGivenParameterCurveOnAStraightEdgeIsNegatedWhenReversed) {
    FACE* face = make_plface(position(0, 0, 0), position(0, 1, 0), position(1, 0, 0));
    COEDGE* c = face->loop()->start();  // from (0, 0, 0) to (1, 0, 0)
    const surface& ground = face->geometry()->equation();
    par_pos a = ground.param(position(0, 0, 0)), b = ground.param(position(1, 0, 0));
    for (int reversed : {0, 1}) {
        zq_set_coedge_pcurve(c, ground, bs2_curve_make_line(a, b), reversed);
        ASSERT_NE(c->geometry(), nullptr);
        const pcurve& pc = c->geometry()->equation();
        position start = pc.eval_model(pc.param_range().start_pt());
        EXPECT_NEAR((start - position(reversed ? 1 : 0, 0, 0)).len(), 0, 1e-9) << reversed;
    }
    face->lose();
}

// The four sides, each replaced by a straight edge, with the side each lies on.
struct side_case {
    position from, to;
    bndy_type side;
};

TEST_F(SplinePcurves, StraightSidesGetExactParameterLines) {
    const side_case sides[] = {
        {position(0, 0, 0), position(0, 1, 0), bndy_u_low},
        {position(1, 0, 0), position(1, 1, 0.5), bndy_u_high},
        {position(0, 0, 0), position(1, 0, 0), bndy_v_low},
        {position(0, 1, 0), position(1, 1, 0.5), bndy_v_high},
    };
    for (COEDGE* c : coedges_of(face_->loop())) {
        EDGE* e = c->edge();
        position a = e->start_pos(), b = e->end_pos();
        const side_case* match = nullptr;
        for (const side_case& s : sides)
            if (((a - s.from).len() < 1e-9 && (b - s.to).len() < 1e-9) ||
                ((a - s.to).len() < 1e-9 && (b - s.from).len() < 1e-9))
                match = &s;
        ASSERT_NE(match, nullptr);
        e->set_geometry(new STRAIGHT(straight(a, normalise(b - a))));
        c->set_geometry(nullptr);
        zq_add_pcurve_to_coedge(c, 1, bndy_find);
        ASSERT_NE(c->geometry(), nullptr);
        EXPECT_EQ(c->geometry()->index(), 0);
        const bs_curve_arrays line = bs2_curve_arrays(c->geometry()->equation().cur());
        const position* ctrl = line.points.get();
        EXPECT_EQ(line.degree, 1);
        ASSERT_EQ(line.count, 2);
        // Both control points on the named side, and the line runs with the coedge.
        bool along_u = match->side == bndy_u_low || match->side == bndy_u_high;
        double fixed = match->side == bndy_u_low || match->side == bndy_v_low ? 0 : 1;
        for (int i = 0; i < 2; ++i) EXPECT_NEAR(along_u ? ctrl[i].x() : ctrl[i].y(), fixed, 1e-12);
        EXPECT_LT(start_gap_of(c), 1e-9);
    }
}

// A square tube closed in u: corners (±1, ±1) at heights 0 and 2, u over [0, 4], v over [0, 1].
bs3_surface square_tube() {
    const position ring[5] = {position(1, 1, 0), position(-1, 1, 0), position(-1, -1, 0), position(1, -1, 0),
                              position(1, 1, 0)};
    std::vector<position> net;
    for (const position& p : ring) {
        net.push_back(p);
        net.push_back(p + vector(0, 0, 2));
    }
    const double u_knots[5] = {0, 1, 2, 3, 4};
    const double v_knots[2] = {0, 1};
    int u_pole = 0, v_pole = 0;
    return bs3_surface_from_ctrlpts(1, 0, 1, u_pole, 5, 1, 0, 0, v_pole, 2, net.data(), nullptr, resabs, 5, u_knots,
                                    2, v_knots, resabs);
}

TEST_F(FaceMakers, SeamSidesOfASurfaceClosedInUAreFoundByOrientation) {
    BODY* body = make_spline(spline(square_tube()));
    ASSERT_NE(body, nullptr);
    FACE* face = faces_of(body).front();
    ASSERT_TRUE(face->geometry()->equation().closed_u());
    EDGE* seam = nullptr;
    for (COEDGE* c : coedges_of(face->loop()))
        if (c->partner() && c->partner()->loop() == c->loop()) seam = c->edge();
    ASSERT_NE(seam, nullptr);
    position a = seam->start_pos(), b = seam->end_pos();
    seam->set_geometry(new STRAIGHT(straight(a, normalise(b - a))));
    std::vector<double> seam_u;
    COEDGE* first = seam->coedge();
    for (COEDGE* c : {first, first->partner()}) {
        c->set_geometry(nullptr);
        zq_add_pcurve_to_coedge(c, 1, bndy_find);
        ASSERT_NE(c->geometry(), nullptr);
        const pcurve& pc = c->geometry()->equation();
        seam_u.push_back(pc.eval_position(pc.param_range().mid_pt()).u);
        EXPECT_LT(start_gap_of(c), 1e-9);
    }
    // One coedge on each side of the seam: u at the start and at the end of the range.
    EXPECT_NEAR(std::min(seam_u[0], seam_u[1]), 0, 1e-9);
    EXPECT_NEAR(std::max(seam_u[0], seam_u[1]), 4, 1e-9);
    body->lose();
}

}  // namespace
