// The shared blend helpers on small cases: periodic parameters, directions with curvature,
// edges and sheet boundaries round the corners of a block and of an open box, and the arc of a
// circle inside a box.
#include "blend_test_support.hxx"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "solcore/api_frame.hxx"
#include "crossor/surf_surf.hxx"
#include "solcore/cone.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/plane.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"
#include "toplix.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/spline.hxx"
#include "curvix/bs2_curve.hxx"
#include "curvix/bs3_surface.hxx"

namespace {

constexpr double pi = 3.14159265358979323846;

TEST(BlendUtilities, PrimaryValue) {
    interval r(0.0, 2 * pi);
    struct row {
        double t;
        interval range;
        double expected;
    } rows[] = {
        {2 * pi, r, 0.0},         // the range end maps to the start
        {-0.5e-12, r, -0.5e-12},  // a hair below the start is kept (resnor is larger)
        {-pi, r, pi},
        {7 * pi, r, pi},
        {-3 * pi, r, pi},
        {1.0, r, 1.0},
        {5.0, interval(2.0), 5.0},  // zero-length range
        {-2 * pi, r, 0.0},          // whole periods below the start land on the start
        {-4 * pi, r, 0.0},
    };
    for (const row& x : rows) EXPECT_NEAR(primary_value(x.t, x.range), x.expected, 1e-12) << x.t;
    // A huge t stays finite and in range; a non-finite t comes back unchanged.
    double huge = primary_value(1e300, r);
    EXPECT_TRUE(std::isfinite(huge));
    EXPECT_GE(huge, 0.0);
    EXPECT_LT(huge, 2 * pi);
    EXPECT_TRUE(std::isinf(primary_value(INFINITY, r)));
    EXPECT_TRUE(std::isnan(primary_value(NAN, r)));
}

TEST(BlendUtilities, BringToRange) {
    straight line(position(0, 0, 0), unit_vector(1, 0, 0));
    int one = 1, zero = 0;
    EXPECT_DOUBLE_EQ(bring_to_range(17.0, &line, &one), 17.0);
    ellipse circle;  // range [-pi, pi], unit speed
    interval r = circle.param_range();
    EXPECT_NEAR(bring_to_range(r.start_pt() + 2 * pi + 1.0, &circle), r.start_pt() + 1.0, 1e-12);
    double near_end = r.end_pt() - 0.5 * resabs;
    EXPECT_DOUBLE_EQ(bring_to_range(near_end, &circle, &one), r.start_pt());
    EXPECT_DOUBLE_EQ(bring_to_range(near_end, &circle, &zero), r.end_pt());
    EXPECT_DOUBLE_EQ(bring_to_range(near_end, &circle), near_end);
}

TEST(BlendUtilities, SameDirWithCurvature) {
    unit_vector x(1, 0, 0);
    double a = 1e-4;
    unit_vector tilted(std::cos(a), std::sin(a), 0);
    struct row {
        const char* what;
        unit_vector b;
        double k;
        bool expected;
    } rows[] = {
        {"equal", x, 0.0, true},
        {"antiparallel, curved", unit_vector(-1, 0, 0), 1e6, false},
        {"perpendicular", unit_vector(0, 1, 0), 1e6, false},
        {"1e-4 apart, straight", tilted, 0.0, false},
        {"1e-4 apart, curvature 1", tilted, 1.0, true},   // sqrt(2e-6) ~ 1.4e-3
        {"1e-4 apart, curvature 1e-3", tilted, 1e-3, false},  // sqrt(2e-9) ~ 4.5e-5
    };
    for (const row& r : rows) EXPECT_EQ(same_dir(x, r.b, r.k) != 0, r.expected) << r.what;
}

// The corners of a block, then of the block with its top face killed (an open box).
TEST(BlendUtilities, EdgesRoundVertices) {
    block_model block;
    ENTITY_LIST vertices;
    get_vertices(block.body, vertices);
    ASSERT_EQ(vertices.count(), 8);
    for (int i = 0; i < vertices.count(); ++i) {
        auto* v = static_cast<VERTEX*>(vertices[i]);
        EXPECT_EQ(num_edges_at_vertex(v), 3);
        EXPECT_FALSE(sheet_v(v));
        EXPECT_FALSE(cuspate(v));
    }
    // Consecutive edges of one face at a box corner meet at a right angle.
    EDGE* e = static_cast<EDGE*>(block.top_edges()[0]);
    COEDGE* c = e->coedge();
    EXPECT_FALSE(same_dir(c, c->next()));

    kf(block.face_towards(vector(0, 0, 1)), 0);
    for (int i = 0; i < vertices.count(); ++i) {
        auto* v = static_cast<VERTEX*>(vertices[i]);
        bool top = v->geometry()->coords().z() > 0;
        // Two boundary edges and one inner edge, whichever the vertex names first.
        EXPECT_EQ(num_edges_at_vertex(v), 3) << "z " << v->geometry()->coords().z();
        EXPECT_EQ(sheet_v(v) != 0, top);
        EXPECT_FALSE(cuspate(v));
    }
    EXPECT_EQ(num_edges_at_vertex(nullptr), 0);
    EXPECT_EQ(sheet_v(nullptr), 0);
}

TEST(BlendUtilities, GatherEdgesAndUniformConvexity) {
    block_model block;
    ENTITY_LIST vertices;
    get_vertices(block.body, vertices);
    auto* corner = static_cast<VERTEX*>(vertices[0]);
    ENTITY_LIST edges;
    int non_manifold = -1, sheet_edge = -1;
    EXPECT_EQ(gather_edges_at_vertex(corner, edges, non_manifold, sheet_edge), 3);
    EXPECT_EQ(edges.count(), 3);
    EXPECT_EQ(non_manifold, 0);
    EXPECT_EQ(sheet_edge, 0);
    EXPECT_TRUE(vertex_univex(corner));

    // Open the box: the top corners have boundary edges, which take no part in convexity.
    kf(block.face_towards(vector(0, 0, 1)), 0);
    for (int i = 0; i < vertices.count(); ++i) {
        auto* v = static_cast<VERTEX*>(vertices[i]);
        if (v->geometry()->coords().z() < 0) continue;
        ENTITY_LIST round;
        EXPECT_EQ(gather_edges_at_vertex(v, round, non_manifold, sheet_edge), 3);
        EXPECT_EQ(sheet_edge, 1);
        EXPECT_TRUE(vertex_univex(v));  // the one vertical edge is convex
    }

    auto* bare = new VERTEX(new APOINT(position(0, 0, 0)));
    outcome got = api_frame("gather_bare_vertex", [&] {
        ENTITY_LIST none;
        int a = 0, b = 0;
        gather_edges_at_vertex(bare, none, a, b);
    });
    EXPECT_STREQ(got.ok() ? "" : got.error_ident(), "BL_NON_MAN_EDVERT");
    bare->lose();
}

TEST(BlendUtilities, SmoothnessAtAParameter) {
    block_model block;
    EDGE* e = static_cast<EDGE*>(block.top_edges()[0]);
    bl_ed_convexity cvx = bl_ed_undefined_cvxty;
    EXPECT_FALSE(bl_edge_param_smooth(e, e->param_range().mid_pt(), &cvx));
    EXPECT_EQ(cvx, bl_ed_convex);
    cvx = bl_ed_undefined_cvxty;
    EXPECT_FALSE(bl_edge_param_smooth_opp(e, e->param_range().mid_pt(), 0, cvx));
    EXPECT_EQ(cvx, bl_ed_convex);
}

TEST(BlendUtilities, CircleInABox) {
    // Unit circle in the xy plane about the origin.
    ellipse circle;
    interval whole = circle.param_range();
    position near(1, 0, 0);
    struct row {
        const char* what;
        box region;
        bool empty;
        bool whole_range;
    } rows[] = {
        {"inside", box(position(-2, -2, -1), position(2, 2, 1)), false, true},
        {"outside", box(position(3, 3, -1), position(4, 4, 1)), true, false},
        {"touching one face at one point", box(position(-2, -2, -1), position(1, 2, 1)), false, true},
        {"cut by x = 0.5", box(position(-2, -2, -1), position(0.5, 2, 1)), false, false},
    };
    for (const row& r : rows) {
        interval got = box_ellipse(circle, r.region, near);
        EXPECT_EQ(got.empty(), r.empty) << r.what;
        if (r.whole_range) {
            EXPECT_NEAR(got.start_pt(), whole.start_pt(), 1e-9) << r.what;
            EXPECT_NEAR(got.end_pt(), whole.end_pt(), 1e-9) << r.what;
        }
    }
    // Cut by x = 0.5: the arc inside runs from angle pi/3 round through pi to -pi/3; its middle
    // is the point (-1, 0, 0), inside the box.
    interval arc = box_ellipse(circle, box(position(-2, -2, -1), position(0.5, 2, 1)), near);
    ASSERT_FALSE(arc.empty());
    EXPECT_NEAR(arc.length(), 2 * pi - 2 * pi / 3, 1e-6);
    position mid = circle.eval_position(arc.mid_pt());
    EXPECT_NEAR(mid.x(), -1.0, 1e-6);
    // Two arcs inside a slab |y| <= 0.5: the one whose middle is nearer to `near` wins.
    box slab(position(-2, -0.5, -1), position(2, 0.5, 1));
    for (double side : {1.0, -1.0}) {
        interval got = box_ellipse(circle, slab, position(side * 5, 0, 0));
        ASSERT_FALSE(got.empty());
        EXPECT_NEAR(got.length(), pi / 3, 1e-6);
        EXPECT_NEAR(circle.eval_position(got.mid_pt()).x(), side, 1e-6) << side;
    }
    // A box with open sides cuts only where it has faces.
    box half(interval(interval_finite_above, 0.5), interval::infinite(), interval::infinite());
    EXPECT_NEAR(box_ellipse(circle, half, near).length(), 2 * pi - 2 * pi / 3, 1e-6);
}

TEST(BlendUtilities, CrossCurveOfTwoSurfaces) {
    box region(position(-5, -5, -5), position(5, 5, 5));
    // Two planes: one line, through both points.
    plane wall(position(0, 0, 0), unit_vector(1, 0, 0));
    plane floor(position(0, 0, 0), unit_vector(0, 0, 1));
    surf_surf_int* one = find_cross_curve(wall, floor, position(0, -1, 0), position(0, 1, 0), position(1, 0, 1), region);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(one->cur, nullptr);
    EXPECT_EQ(one->next, nullptr);
    EXPECT_TRUE(one->cur->test_point(position(0, 3, 0)));
    zq_delete_ss_list(one);

    // The unit cylinder cut by the plane y = 0: two lines x = 1 and x = -1; the one through the
    // points is chosen.
    cone cylinder;
    plane cut(position(0, 0, 0), unit_vector(0, 1, 0));
    for (double x : {1.0, -1.0}) {
        surf_surf_int* got =
            find_cross_curve(cylinder, cut, position(x, 0, -1), position(x, 0, 1), position(0, 0, 0), region);
        ASSERT_NE(got, nullptr);
        ASSERT_NE(got->cur, nullptr);
        EXPECT_EQ(got->next, nullptr);
        EXPECT_TRUE(got->cur->test_point(position(x, 0, 2))) << x;
        zq_delete_ss_list(got);
    }

    // Parallel planes, and points on no common curve: BL_NO_X_CURVE.
    plane above(position(0, 0, 1), unit_vector(0, 0, 1));
    struct row {
        const char* what;
        const surface& s1;
        const surface& s2;
        position p0;
    } rows[] = {{"parallel", floor, above, position(0, 0, 0)},
                {"off the curves", cylinder, cut, position(0.5, 0, 0)}};
    for (const row& r : rows) {
        outcome got = api_frame("cross_curve_test", [&] {
            surf_surf_int* x = find_cross_curve(r.s1, r.s2, r.p0, position(1, 0, 1), position(0, 0, 0), region);
            zq_delete_ss_list(x);
        });
        EXPECT_STREQ(got.ok() ? "" : got.error_ident(), "BL_NO_X_CURVE") << r.what;
    }
}

TEST(BlendUtilities, LateralPoint) {
    straight line(position(0, 0, 0), unit_vector(1, 0, 0));
    EXPECT_NEAR(find_lateral_point(1, line, 2.0).x(), -2.0, 1e-12);
    EXPECT_NEAR(find_lateral_point(0, line, 2.0).x(), 2.0, 1e-12);
}

}  // namespace

namespace {

TEST(BlendUtilities, BlendedInListAnswersOnlyForBlendsOfTheList) {
    block_model block;
    auto* e = static_cast<EDGE*>(block.top_edges()[0]);
    auto* other = static_cast<EDGE*>(block.top_edges()[1]);
    outcome placed = api_frame("place_round", [&] { set_const_round(e, 1.0); });
    ASSERT_TRUE(placed.ok()) << placed.error_ident();
    ATTRIB_BLEND* att = find_blend(e);
    ASSERT_NE(att, nullptr);
    ENTITY_LIST list, empty;
    list.add(att);
    EXPECT_EQ(blended_in_list(e, list), att);
    EXPECT_EQ(blended_in_list(e, empty), nullptr);
    EXPECT_EQ(blended_in_list(other, list), nullptr);
    EXPECT_EQ(blended_in_list(e->start(), list), nullptr);
    EXPECT_EQ(blended_in_list(nullptr, list), nullptr);
}

// A flat spline S(u, v) = (u, v, 0) over [0, 1] x [0, 10], spine along y above it.
ffblend_geom* flat_spline_geometry() {
    int pole_u = 0, pole_v = 0;
    position net[4] = {{0, 0, 0}, {0, 10, 0}, {1, 0, 0}, {1, 10, 0}};
    double knots_u[2] = {0, 1}, knots_v[2] = {0, 10};
    spline flat(bs3_surface_from_ctrlpts(1, 0, 0, pole_u, 2, 1, 0, 0, pole_v, 2, net, nullptr, 0, 2, knots_u, 2,
                                         knots_v, 0),
                1e-6);
    straight spine_line(position(0.5, 0, 1), unit_vector(0, 1, 0));
    return new ffblend_geom(point_cur(), point_cur(), point_cur(spine_line), &flat);
}

TEST(BlendUtilities, CrossPcurveIsAStraightLineInTheSurfacesParameters) {
    ffblend_geom* geom = flat_spline_geometry();
    straight across(position(0, 4, 0), unit_vector(1, 0, 0));
    auto* end = new segend(4.0, position(0.5, 4, 1), unit_vector(0, 1, 0),
                           intercept(position(0, 4, 0), nullptr, unit_vector(0, 0, 0), NULL_REF),
                           intercept(position(1, 4, 0), nullptr, unit_vector(0, 0, 0), NULL_REF), &across, nullptr,
                           nullptr);
    for (int rev : {0, 1}) {
        make_cross_pcurve(end, geom, rev);
        EXPECT_EQ(end->cross_ffbl_geom, geom);
        ASSERT_NE(end->cross_pcurve, nullptr) << rev;
        interval r = end->cross_pcurve->param_range();
        EXPECT_NEAR(r.start_pt(), 0.0, 1e-9);
        EXPECT_NEAR(r.end_pt(), 1.0, 1e-9);
        // The cross curve's parameter maps onto the side points either way round.
        par_pos at_left = end->cross_pcurve->eval_position(0.0);
        par_pos at_right = end->cross_pcurve->eval_position(1.0);
        EXPECT_NEAR(at_left.u, 0.0, 1e-9);
        EXPECT_NEAR(at_right.u, 1.0, 1e-9);
        EXPECT_NEAR(at_left.v, 4.0, 1e-9);
        EXPECT_NEAR(end->cross_pcurve->eval_position(0.5).u, 0.5, 1e-9);
    }
    EXPECT_EQ(geom->use_count(), 2);
    delete end;
    EXPECT_EQ(geom->use_count(), 1);
    geom->remove();
}

TEST(BlendUtilities, CrossPcurveAtAPointedEndReplacesTheGeometryOnly) {
    ffblend_geom* geom = flat_spline_geometry();
    ffblend_geom* old = flat_spline_geometry();
    block_model block;
    COEDGE* shared = static_cast<EDGE*>(block.top_edges()[0])->coedge();
    auto* end = new segend();
    end->left_intercept.si_rel = si_at_vertex;
    end->right_intercept.si_rel = si_at_vertex;
    end->left_intercept.sheet_vtx = shared;
    end->right_intercept.sheet_vtx = shared;
    end->cross_ffbl_geom = old;  // one use handed to the segend
    end->cross_pcurve = new pcurve(bs2_curve_make_line(par_pos(0, 0), par_pos(1, 0)), 0.0, *geom->blend_surf);
    make_cross_pcurve(end, geom, 0);
    EXPECT_EQ(end->cross_pcurve, nullptr);
    EXPECT_EQ(end->cross_ffbl_geom, geom);
    delete end;
    geom->remove();
}

TEST(BlendUtilities, CrossPcurveWithNothingToLayItOnRaises) {
    ffblend_geom* geom = flat_spline_geometry();
    auto* end = new segend(4.0, position(0.5, 4, 1), unit_vector(0, 1, 0),
                           intercept(position(0, 4, 0), nullptr, unit_vector(0, 0, 0), NULL_REF),
                           intercept(position(1, 4, 0), nullptr, unit_vector(0, 0, 0), NULL_REF), nullptr, nullptr,
                           nullptr);
    outcome got = api_frame("cross_pcurve_none", [&] { make_cross_pcurve(end, geom, 0); });
    EXPECT_STREQ(got.ok() ? "" : got.error_ident(), "BL_NO_X_CURVE");
    delete end;
    geom->remove();
}

}  // namespace

namespace {

TEST(BlendUtilities, CapExtendSurfaceReachesTheRegion) {
    ffblend_geom* geom = flat_spline_geometry();
    std::unique_ptr<surface> s(geom->blend_surf->make_copy());
    box region(position(-2, -2, -1), position(3, 12, 1));
    EXPECT_EQ(cap_extend_surface(*s, position(0.5, 5, 0), region), 1);
    par_box r = s->param_range();
    EXPECT_LT(r.u_range().start_pt(), -1.9);
    EXPECT_GT(r.u_range().end_pt(), 2.9);
    EXPECT_LT(r.v_range().start_pt(), -1.9);
    EXPECT_GT(r.v_range().end_pt(), 11.9);
    // A region inside the surface grows nothing.
    std::unique_ptr<surface> t(geom->blend_surf->make_copy());
    EXPECT_EQ(cap_extend_surface(*t, position(0.5, 5, 0), box(position(0.2, 4, -1), position(0.8, 6, 1))), 0);
    geom->remove();
}

}  // namespace
