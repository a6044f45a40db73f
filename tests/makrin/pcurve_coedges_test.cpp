// Parameter-space curves on coedges: which coedges get one, that each one's image runs along
// its coedge, refusals, and the fitting of a curve's image across a periodic seam.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "face_shape.hxx"
#include "makrin/pcurves.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/debug.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/plane.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"

namespace {

// The largest distance, over samples of the coedge's pcurve, between its image on the face's
// surface and the edge's curve.
double pcurve_gap(COEDGE* c) {
    const pcurve& pc = c->geometry()->equation();
    const curve& crv = c->edge()->geometry()->equation();
    interval r = pc.param_range();
    double worst = 0;
    // Seventeen samples, i from 0 to 16, so both ends of the range are measured as well as the
    // inside.
    for (int i = 0; i <= 16; ++i) {
        position p = pc.eval_model(r.start_pt() + i * r.length() / 16);
        position foot;
        // The foot may fall anywhere on the edge's curve, so a pcurve that ran backwards along it
        // would still measure zero here; start_gap is what catches the direction.
        crv.point_perp(p, foot);
        worst = std::max(worst, (p - foot).len());
    }
    return worst;
}

// The pcurve starts where the coedge starts.
double start_gap(COEDGE* c) {
    const pcurve& pc = c->geometry()->equation();
    return (pc.eval_model(pc.param_range().start_pt()) - vertex_at(c->start())).len();
}

TEST_F(FaceMakers, EveryCoedgeOfAFaceGetsAPcurveAlongIt) {
    // A plane, a part cylinder and a sphere patch, so that both flat and angular parameter spaces
    // are tried.
    FACE* faces[] = {
        make_plface(position(0, 0, 0), position(0, 2, 0), position(3, 0, 1)),
        make_cnface(position(0, 0, 0), unit_vector(0, 0, 1), vector(2, 0, 0), 1, 0, 1, 0, 1.5, 3),
        make_spface(position(0, 0, 0), 2, unit_vector(1, 0, 0), unit_vector(0, 0, 1), -0.5, 0.5, 0.5, 2),
    };
    for (FACE* face : faces) {
        zq_add_pcurves_to_entity(face);
        for (COEDGE* c : coedges_of(face->loop())) {
            ASSERT_NE(c->geometry(), nullptr);
            EXPECT_LT(pcurve_gap(c), 10 * resfit);
            EXPECT_LT(start_gap(c), 10 * resfit);
        }
        face->lose();
    }
}

TEST_F(FaceMakers, APcurveOnAPlaneIsReplaced) {
    FACE* face = make_plface(position(0, 0, 0), position(0, 1, 0), position(1, 0, 0));
    COEDGE* c = face->loop()->start();
    zq_add_pcurve_to_coedge(c, 0, bndy_find);
    PCURVE* first = c->geometry();
    ASSERT_NE(first, nullptr);
    // The coedge now has a pcurve, and on a plane the same call must still build another. On a
    // spline face, zq_add_pcurves_to_entity is expected to keep the one it finds.
    zq_add_pcurve_to_coedge(c, 0, bndy_find);
    EXPECT_NE(c->geometry(), nullptr);
    EXPECT_NE(c->geometry(), first);
    face->lose();
}

TEST_F(FaceMakers, AnEdgeGivesEveryCoedgeOfItsRingAPcurve) {
    BODY* block = make_parallelepiped(2, 2, 2);
    EDGE* edge = faces_of(block).front()->loop()->start()->edge();
    ASSERT_EQ(edge->coedge_count(), 2);
    // Given only the edge, the call must also reach the coedge in the neighbouring face, not just
    // the one through which the edge was found.
    zq_add_pcurves_to_entity(edge);
    COEDGE* c = edge->coedge();
    EXPECT_NE(c->geometry(), nullptr);
    EXPECT_NE(c->partner()->geometry(), nullptr);
    EXPECT_LT(pcurve_gap(c->partner()), 10 * resfit);
    zq_add_pcurves_to_entity(block);
    for (FACE* f : faces_of(block))
        for (COEDGE* co : coedges_of(f->loop())) EXPECT_NE(co->geometry(), nullptr);
    block->lose();
}

TEST_F(FaceMakers, WireCoedgesAndOtherEntitiesAreLeftOrRefused) {
    EDGE* edge = make_edge_line(position(0, 0, 0), position(1, 0, 0));
    BODY* wire = nullptr;
    make_ewire(1, &edge, wire);
    zq_add_pcurves_to_entity(edge);
    // A wire's coedge lies on no face, so there is no surface to hold a curve; it is passed over
    // without an error.
    EXPECT_EQ(edge->coedge()->geometry(), nullptr);
    VERTEX* vertex = edge->start();
    // A vertex is refused with an error instead. api_frame turns that error into an outcome whose
    // number can be compared.
    outcome refused = api_frame("zq_add_pcurves_to_entity", [] {}, [&] { zq_add_pcurves_to_entity(vertex); });
    EXPECT_EQ(refused.error_number(), makrin_pcurve_errmod.message_code(ILLEGAL_PCURVE_ENT));
    EXPECT_STREQ(find_err_mess(refused.error_number()), "cannot add a pcurve to this entity");
    wire->lose();
}

TEST_F(FaceMakers, FittedCircleIsClosedAndEmptyRangesGiveNothing) {
    ellipse circle(position(1, 1, 0), unit_vector(0, 0, 1), vector(2, 0, 0), 1);
    plane ground(position(0, 0, 0), unit_vector(0, 0, 1));
    // The caller owns the returned pcurve. The range is one full turn, so its two ends meet at (3,
    // 1, 0) and the result has to be periodic.
    std::unique_ptr<pcurve> pc(zq_make_pcurve(&circle, interval(0, 2 * M_PI), &ground, 9, resfit));
    ASSERT_NE(pc, nullptr);
    EXPECT_TRUE(pc->periodic());
    EXPECT_NEAR(pc->param_range().start_pt(), 0, 1e-12);
    EXPECT_NEAR(pc->param_range().end_pt(), 2 * M_PI, 1e-12);
    // Both curves are evaluated at the same t, which checks that the fit keeps the circle's
    // parameter and not merely its shape.
    for (double t : {0.0, 1.0, 2.5, 4.0, 6.0}) {
        position on = circle.eval_position(t);
        EXPECT_LT((pc->eval_model(t) - on).len(), 10 * resfit) << t;
    }
    straight line(position(0, 0, 0), unit_vector(1, 0, 0));
    // A range of zero length yields null, so there is nothing to release.
    EXPECT_EQ(zq_make_pcurve(&line, interval(1, 1), &ground, 5, resfit), nullptr);
}

TEST_F(FaceMakers, FittedArcAcrossACylinderSeamStaysInOneBand) {
    FACE* face = make_cnface(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1, 0, 1, 0, 2 * M_PI, 2);
    const surface& cylinder = face->geometry()->equation();
    ASSERT_GT(cylinder.param_period_v(), 0);
    // An arc at height 1 from angle -1 to 1 crosses the seam at angle 0.
    ellipse arc(position(0, 0, 1), unit_vector(0, 0, 1), vector(1, 0, 0), 1);
    std::unique_ptr<pcurve> pc(zq_make_pcurve(&arc, interval(-1, 1), &cylinder, 7, resfit));
    ASSERT_NE(pc, nullptr);
    par_pos a = pc->eval_position(-1), b = pc->eval_position(1);
    // With v held to one period from 0, the ends would be about 5.28 and 1, a difference of 4.28.
    // A continuous run gives 2, the angle swept; fabs allows v to run either way.
    EXPECT_NEAR(std::fabs(b.v - a.v), 2, 1e-6);
    // The middle of the arc lies right on the seam, where a jump between bands would pull the
    // fitted curve off the cylinder.
    EXPECT_LT((pc->eval_model(0) - position(1, 0, 1)).len(), 10 * resfit);
    face->lose();
}

TEST_F(FaceMakers, PcurveTracesFollowTheirSwitch) {
    module_debug* pcurve_switch = find_module_debug("zq_pcurve");
    ASSERT_NE(pcurve_switch, nullptr);
    ASSERT_NE(find_module_debug("pcurve_interp"), nullptr);
    FACE* face = make_plface(position(0, 0, 0), position(0, 1, 0), position(1, 0, 0));
    struct level_case {
        // Each level adds to the one below: nothing at 10, the call line at 20, and the
        // construction messages as well at 30.
        int level;
        bool called, constructing;
    } cases[] = {{10, false, false}, {20, true, false}, {30, true, true}};
    for (const level_case& c : cases) {
        // The buffer is zeroed and the stream is given one byte less than its size, so the text
        // read back is always terminated.
        char buffer[4096] = {};
        FILE* trace = fmemopen(buffer, sizeof buffer - 1, "w");
        set_debug_file(trace);
        pcurve_switch->set_level(c.level);
        // The face is planar, so each pass builds a new pcurve although the last pass left one;
        // otherwise level 30 would have no construction to report.
        zq_add_pcurve_to_coedge(face->loop()->start(), 0, bndy_find);
        // Tracing is switched off and detached before the stream is closed, so nothing can write
        // to a closed file. Closing also flushes the text into the buffer, so it must come before
        // the buffer is read.
        pcurve_switch->set_level(0);
        set_debug_file(nullptr);
        std::fclose(trace);
        std::string text(buffer);
        EXPECT_EQ(text.find("zq_add_pcurve_to_coedge called(0)\n") != std::string::npos, c.called) << text;
        EXPECT_EQ(text.find("Constructing a new pcurve from ...\n") != std::string::npos, c.constructing) << text;
        EXPECT_EQ(text.find("New pcurve constructed is: \n") != std::string::npos, c.constructing) << text;
    }
    face->lose();
}

}  // namespace
