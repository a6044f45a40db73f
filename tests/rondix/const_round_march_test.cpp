// Marched constant rounds: the ball-centre solver, the spine interpolator's point correction,
// the step counts, the fit tolerance, and the march along straight and spline edges with the
// pipe it fits; a failing march raises its error and keeps nothing.
#include "blend_test_support.hxx"

#include <cstdio>
#include <memory>
#include <string>

#include "rondix/ball_centre.hxx"
#include "rondix/const_round_march.hxx"
#include "rondix/spine_interp.hxx"
#include "solcore/blend_splines.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/debug.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/options.hxx"
#include "solcore/plane.hxx"
#include "solcore/sphere.hxx"
#include "solcore/spline.hxx"
#include "solcore/straight.hxx"
#include "solcore/topology_differentials.hxx"
#include "solcore/tolerance.hxx"

namespace {

// The floor z = 0 (normal +z) and the wall y = 0 (normal +y) meeting along the x axis.
struct two_planes {
    plane floor{position(0, 0, 0), unit_vector(0, 0, 1)};
    plane wall{position(0, 0, 0), unit_vector(0, 1, 0)};
};

TEST(BallCentre, CrossPlaneSolveLandsOneFromBothPlanes) {
    two_planes s;
    straight guide(position(0, 0, 0), unit_vector(1, 0, 0));
    for (const position start : {position(2, 3, 4), position(2, 0.2, 0.1), position(2, -1, 5)}) {
        off_sfsf_pos p(&s.floor, &s.wall, 1.0, 1.0, &guide, nullptr);
        p.pos = start;
        p.off_dir = unit_vector(1, 0, 0);
        ASSERT_EQ(p.find_offset(0.0), 1);
        EXPECT_NEAR(p.pos.x(), 2.0, 1e-9);
        EXPECT_NEAR(p.pos.y(), 1.0, 1e-9);
        EXPECT_NEAR(p.pos.z(), 1.0, 1e-9);
        EXPECT_NEAR(std::fabs(p.off_dir.x()), 1.0, 1e-12);
        EXPECT_NEAR(p.param, 2.0, 1e-9);
        EXPECT_STREQ(p.source, "normal plane");
    }
}

TEST(BallCentre, ParallelSupportsFailWithoutACrossingPlaneNormal) {
    // Tangent supports: two planes with one normal.
    plane low(position(0, 0, 0), unit_vector(0, 0, 1));
    plane high(position(0, 0, 2), unit_vector(0, 0, 1));
    off_sfsf_pos p(&low, &high, 1.0, 1.0, nullptr, nullptr);
    p.pos = position(0, 0, 1.5);
    p.off_dir = unit_vector(0, 0, 1);  // along the common normal: no part across it
    EXPECT_EQ(p.find_offset(0.0), 0);
}

TEST(BallCentre, CopyOfANullPointRaisesBlendTooBig) {
    outcome result = api_frame("copy_null_point", [] { off_sfsf_pos copy(static_cast<const off_sfsf_pos*>(nullptr)); });
    EXPECT_EQ(result.error_number(), blending_error_code(BL_BLEND_TOO_BIG));
}

TEST(SpineInterp, TruePointLandsOnTheLineOfCentresWithFeetOnThePlanes) {
    two_planes s;
    const position pts[2] = {position(0, 1, 1), position(1, 1, 1)};
    const vector dirs[2] = {vector(1, 0, 0), vector(1, 0, 0)};
    const position lf[2] = {position(0, 1, 0), position(1, 1, 0)};
    const position rf[2] = {position(0, 0, 1), position(1, 0, 1)};
    spine_int_interp interp(s.floor, s.wall, 1.0, 0, 2, pts, dirs, lf, dirs, nullptr, nullptr, rf, dirs, nullptr,
                            nullptr, 1e-6);
    curve_interp::point_data pt;
    pt.pos = {position(0.5, 1.7, 0.4), position(), position()};
    pt.tan = {unit_vector(1, 0, 0), unit_vector(1, 0, 0), unit_vector(1, 0, 0)};
    pt.mag = {1.0, 1.0, 1.0};
    pt.uv = {par_pos(), par_pos()};
    pt.duv = {par_vec(), par_vec()};
    interp.true_point(1e-9, pt);
    EXPECT_NEAR((pt.pos[0] - position(0.5, 1, 1)).len(), 0.0, 1e-9);
    EXPECT_NEAR((pt.pos[1] - position(0.5, 1, 0)).len(), 0.0, 1e-9);
    EXPECT_NEAR((pt.pos[2] - position(0.5, 0, 1)).len(), 0.0, 1e-9);
    EXPECT_NEAR(std::fabs(pt.tan[1].x()), 1.0, 1e-9);
    EXPECT_NEAR(std::fabs(pt.tan[2].x()), 1.0, 1e-9);
    // The spine tangent keeps the sense of the given one whether or not the spine is reversed.
    EXPECT_GT(pt.tan[0].x(), 0.0);
}

TEST(MarchSteps, ComplexityGivesAThirdButNeverFewerThanEight) {
    const struct {
        int complexity;
        int steps;
    } cases[] = {{1, 8}, {24, 8}, {26, 8}, {27, 9}, {30, 10}};
    for (const auto& c : cases) EXPECT_EQ(march_steps_for_complexity(c.complexity), c.steps) << c.complexity;
}

TEST(MarchFitTolerance, SmallRadiusCapsTheToleranceButNeverBelowResabs) {
    std::vector<position> pts;
    for (int i = 0; i < 9; ++i) pts.emplace_back(i * 0.5, std::sin(i * 0.5), 0.0);
    const double tol = marched_round_fit_tolerance(9, pts.data(), 2e-3);
    EXPECT_LE(tol, 2e-6);
    EXPECT_GE(tol, resabs);
    EXPECT_LE(marched_round_fit_tolerance(9, pts.data(), 100.0), resfit);
    EXPECT_GE(marched_round_fit_tolerance(-9, pts.data(), 1e-6), resabs);
}

TEST(MarchHelpers, AlignPeriodicUvMovesByWholePeriods) {
    // The analytic kinds are not parametric: nothing moves on them.
    plane pl(position(0, 0, 0), unit_vector(0, 0, 1));
    par_pos uv(10.0, 0.0);
    align_periodic_uv(uv, par_pos(0.0, 0.0), &pl);
    EXPECT_EQ(uv.u, 10.0);
}

TEST(MarchHelpers, AddToListRefusesADuplicateAndKeepsOrder) {
    two_planes s;
    auto make = [&](double x) {
        auto* p = new off_sfsf_pos(&s.floor, &s.wall, 1.0, 1.0, nullptr, nullptr);
        p->pos = position(x, 1, 1);
        p->off_dir = unit_vector(1, 0, 0);
        return p;
    };
    off_sfsf_pos* list = nullptr;
    for (double x : {0.0, 1.0, 2.0}) ASSERT_EQ(add_to_list(make(x), list, 1, 1, 0, 0), 1);
    std::unique_ptr<off_sfsf_pos> twin(make(1.0 + 0.1 * resabs));
    EXPECT_EQ(add_to_list(twin.get(), list, 1, 1, 0, 0), 0);
    int count = 0;
    double last = -1.0;
    bool ascending = true;
    for (off_sfsf_pos* p = list; p; p = p->next, ++count) {
        ascending = ascending && p->pos.x() > last;
        last = p->pos.x();
    }
    EXPECT_EQ(count, 3);
    EXPECT_TRUE(ascending);
    while (list) {
        off_sfsf_pos* next = list->next;
        delete list;
        list = next;
    }
}

TEST(FitCurve, EndsThatMeetGiveNoneAndOpposedTangentsGiveAnArc) {
    EXPECT_EQ(fit_curve(position(0, 0, 0), vector(1, 0, 0), 0.0, position(0, 0, 0), vector(0, 1, 0), 1.0), nullptr);
    // A quarter circle of radius 1 about the origin from (1, 0, 0) to (0, 1, 0).
    std::unique_ptr<curve> arc(
        fit_curve(position(1, 0, 0), vector(0, 1, 0), 0.0, position(0, 1, 0), vector(-1, 0, 0), 1.0));
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(arc->type(), ellipse_type);
    position mid;
    arc->eval(arc->param_range().mid_pt(), mid);
    EXPECT_NEAR((mid - position(0, 0, 0)).len(), 1.0, 1e-9);
}

double distance_to(const surface& s, const position& p) {
    position foot;
    s.point_perp(p, foot);
    return (p - foot).len();
}

// The round of radius r on an edge of a body, marched directly.
struct marched_round {
    ATTRIB_CONST_ROUND* att = nullptr;
    ffblend_geom* geom = nullptr;
    marched_round(EDGE* edge, double r) { att = new ATTRIB_CONST_ROUND(edge, r); }
    ~marched_round() {
        if (geom) geom->remove();
    }
    marched_round(const marched_round&) = delete;
    marched_round& operator=(const marched_round&) = delete;
};

// Counts the inner points the march solves, from its level-30 trace.
int count_in(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

std::string traced_march(marched_round& round) {
    outcome made;
    const std::string text = captured_trace("blending", 30, [&] {
        made = api_frame("march", [&] { round.geom = round.att->march_ffround_geometry(0, 0, nullptr, nullptr, nullptr); });
    });
    EXPECT_TRUE(made.ok()) << made.error_ident() << " " << made.detail();
    return text;
}

TEST(MarchedRound, StraightEdgeOfABlockTakesEightStepsAndGivesAPipeOfTheRadius) {
    block_model block;
    EDGE* edge = static_cast<EDGE*>(block.top_edges()[0]);
    marched_round round(edge, 1.0);
    const std::string trace = traced_march(round);
    EXPECT_EQ(count_in(trace, "\nfor point "), 9);
    ASSERT_NE(round.geom, nullptr);
    ASSERT_NE(round.geom->blend_surf, nullptr);
    EXPECT_STREQ(static_cast<const spline*>(round.geom->blend_surf)->get_spl_sur().type_name(), "pipesur");
    // The spine runs 1 inside both faces, along the whole edge.
    const curve& spine = *round.geom->spine.cur();
    const interval r = spine.param_range();
    EXPECT_NEAR(r.length(), edge->param_range().length(), 1e-6);
    for (double s : {0.0, 0.3, 0.7, 1.0}) {
        position p;
        spine.eval(r.interpolate(s), p);
        EXPECT_NEAR(distance_to(*round.geom->left_spring.other_surf(), p), 1.0, 1e-6);
        EXPECT_NEAR(distance_to(*round.geom->right_spring.other_surf(), p), 1.0, 1e-6);
    }
    // The pipe's middle line lies between the spine and the edge.
    position mid_spine, mid_surface, mid_edge;
    spine.eval(r.mid_pt(), mid_spine);
    round.geom->blend_surf->eval(par_pos(0.5, r.mid_pt()), mid_surface);
    mid_edge = edge_mid_pos(edge);
    EXPECT_NEAR((mid_surface - mid_spine).len(), 1.0, 1e-3);
    EXPECT_LT((mid_surface - mid_edge).len(), (mid_spine - mid_edge).len());
    // A convex round's surface faces out of the block, away from the spine.
    EXPECT_GT(round.geom->blend_surf->eval_normal(par_pos(0.5, r.mid_pt())) % (mid_surface - mid_spine), 0.0);
}


TEST(MarchedRound, SplineEdgeGivesAPipeWithTheSpineOneFromBothSupports) {
    wiggle_model w;
    ASSERT_NE(w.edge, nullptr);
    marched_round round(w.edge, 1.0);
    outcome made = api_frame("march", [&] { round.geom = round.att->march_ffround_geometry(0, 0, nullptr, nullptr, nullptr); });
    ASSERT_TRUE(made.ok()) << made.error_ident();
    ASSERT_NE(round.geom, nullptr);
    ASSERT_NE(round.geom->blend_surf, nullptr);
    const auto& pipe = static_cast<const spline&>(*round.geom->blend_surf);
    EXPECT_STREQ(pipe.get_spl_sur().type_name(), "pipesur");
    const surface& left = *round.geom->left_spring.other_surf();
    const surface& right = *round.geom->right_spring.other_surf();
    const curve& spine = *round.geom->spine.cur();
    const interval r = spine.param_range();
    const double fit = static_cast<const intcurve&>(*round.geom->left_spring.cur()).fitol();
    for (int i = 0; i <= 10; ++i) {
        position p;
        spine.eval(r.interpolate(0.1 * i), p);
        EXPECT_NEAR(distance_to(left, p), 1.0, 1e-3) << i;
        EXPECT_NEAR(distance_to(right, p), 1.0, 1e-3) << i;
        position l, q;
        round.geom->left_spring.cur()->eval(round.geom->left_spring.cur()->param_range().interpolate(0.1 * i), l);
        round.geom->right_spring.cur()->eval(round.geom->right_spring.cur()->param_range().interpolate(0.1 * i), q);
        EXPECT_LE(distance_to(left, l), fit + 1e-6) << i;
        EXPECT_LE(distance_to(right, q), fit + 1e-6) << i;
    }
    // The pipe's offset by minus its radius is its spine.
    point_cur_surf off = offset_surface(pipe, -1.0, NULL_REF);
    EXPECT_TRUE(off.is_curve());
}

// A cylinder of height 4 and the given radius with one of its circular rims, lost at the end.
struct cylinder_rim {
    BODY* body = nullptr;
    EDGE* rim = nullptr;
    explicit cylinder_rim(double radius) {
        EXPECT_TRUE(api_make_frustum(4.0, radius, radius, radius, body).ok());
        ENTITY_LIST edges;
        get_edges(body, edges);
        for (int i = 0; i < edges.count() && !rim; ++i) {
            auto* e = static_cast<EDGE*>(edges[i]);
            if (e->geometry() && e->geometry()->equation().type() == ellipse_type) rim = e;
        }
    }
    ~cylinder_rim() {
        if (body && !body->is_lost()) body->lose();
        flush_lost_entities();
    }
    cylinder_rim(const cylinder_rim&) = delete;
    cylinder_rim& operator=(const cylinder_rim&) = delete;
};

TEST(MarchedRound, BallWiderThanACylinderFindsNoCentreAndGivesNothing) {
    cylinder_rim cylinder(1.0);
    ASSERT_NE(cylinder.rim, nullptr);
    marched_round round(cylinder.rim, 2.0);
    outcome made = api_frame("march", [&] { round.geom = round.att->march_ffround_geometry(0, 0, nullptr, nullptr, nullptr); });
    EXPECT_TRUE(made.ok()) << made.error_ident();
    EXPECT_EQ(round.geom, nullptr);
}


// An end record whose cross edge has no curve: the march raises BL_NO_X_CURVE when it reads
// the end and frees the points, surfaces and curves it had made (the leak check of the
// sanitiser build watches this path).
TEST(MarchedRound, EndRecordWithoutACrossCurveRaisesAndFreesTheMarch) {
    block_model block;
    EDGE* edge = static_cast<EDGE*>(block.top_edges()[0]);
    marched_round round(edge, 1.0);
    auto* bare = new EDGE(new VERTEX(new APOINT(position(0, 0, 0))), new VERTEX(new APOINT(position(1, 0, 0))), nullptr);
    auto* cross = new COEDGE(bare, FORWARD);
    segend start;
    start.cross_sh_coed = cross;
    outcome made = api_frame("march", [&] { round.geom = round.att->march_ffround_geometry(0, 0, &start, nullptr, nullptr); });
    EXPECT_EQ(made.error_number(), blending_error_code(BL_NO_X_CURVE));
    EXPECT_EQ(round.geom, nullptr);
    start.cross_sh_coed = nullptr;
    cross->lose();
    flush_lost_entities();
}


TEST(BallCentre, GuideParameterOutsideItsRangeStopsAtTheEndThenTakesTheOutsideValue) {
    two_planes s;
    straight guide(position(0, 0, 0), unit_vector(1, 0, 0));
    const interval range(0.0, 1.0);
    off_sfsf_pos p(&s.floor, &s.wall, 1.0, 1.0, &guide, &range);
    p.pos = position(-0.2, 1, 1);
    p.off_dir = unit_vector(1, 0, 0);
    p.param = 0.5;
    ASSERT_EQ(p.set_param(), 1);
    EXPECT_NEAR(p.param, -0.2, 1e-12);
}

TEST(ProjectedTangent, AFootAtAFocalPointDividesByATenthNotByZero) {
    sphere ball(position(0, 0, 0), 1.0);
    // The centre seen from the foot (0, 0, 1): h = -1 and 1 + κh = 0 for both curvatures.
    const position foot(0, 0, 1);
    const vector t = projected_tangent(position(0, 0, 0), vector(1, 0, 0), ball, foot, unit_vector(0, 0, 1), nullptr);
    EXPECT_NEAR(t.len(), 10.0, 1e-9);
}


// How far apart the two ends of a spine lie.
double spine_end_distance(const curve& spine) {
    const interval r = spine.param_range();
    position a, b;
    spine.eval(r.start_pt(), a);
    spine.eval(r.end_pt(), b);
    return (b - a).len();
}

TEST(MarchedRound, ClosedPeriodicEdgeTakesEightPointsAndClosesThePipe) {
    cylinder_rim cylinder(2.0);
    ASSERT_NE(cylinder.rim, nullptr);
    {
        marched_round round(cylinder.rim, 0.5);
        const std::string trace = traced_march(round);
        EXPECT_EQ(count_in(trace, "\nfor point "), 8);
        ASSERT_NE(round.geom, nullptr);
        const curve& spine = *round.geom->spine.cur();
        const interval r = spine.param_range();
        EXPECT_LT(spine_end_distance(spine), 1e-6);
        // The ball centres lie on the circle of radius 1.5 half a unit under the rim.
        for (double s : {0.1, 0.4, 0.8}) {
            position p;
            spine.eval(r.interpolate(s), p);
            EXPECT_NEAR(std::hypot(p.x(), p.y()), 1.5, 1e-3);
        }
    }
}


// At a block's open ends the intercepts fall on the last marched points (and are refused as
// duplicates), so the round keeps the whole edge and no more.
TEST(MarchedRound, OpenEndsOfABlockEdgeKeepTheWholeEdge) {
    block_model block;
    EDGE* edge = static_cast<EDGE*>(block.top_edges()[0]);
    marched_round round(edge, 1.0);
    outcome made = api_frame("march", [&] { round.geom = round.att->march_ffround_geometry(1, 1, nullptr, nullptr, nullptr); });
    ASSERT_TRUE(made.ok()) << made.error_ident() << " " << made.detail();
    ASSERT_NE(round.geom, nullptr);
    const curve& spine = *round.geom->spine.cur();
    const interval r = spine.param_range();
    EXPECT_NEAR(spine_end_distance(spine), 10.0, 1e-6);
    for (double s : {0.0, 0.5, 1.0}) {
        position p;
        spine.eval(r.interpolate(s), p);
        EXPECT_NEAR(distance_to(*round.geom->left_spring.other_surf(), p), 1.0, 1e-6);
    }
}

}  // namespace
