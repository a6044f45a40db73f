// Cutting a round into segments: a round of radius 1 on one top edge of a 10 x 10 x 10 block
// stays on both faces from one end of the edge to the other, so it is one segment whose ends
// meet the four edges leaving the blended edge's vertices, with quarter circles across it.
#include "blend_test_support.hxx"

#include <gtest/gtest.h>

#include "rondix/blend_one.hxx"
#include "rondix/edge_blend_segments.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/null_ref.hxx"

namespace {

constexpr double pi = 3.14159265358979323846;

struct block_round {
    block_model block;
    EDGE* edge = nullptr;
    ATTRIB_FFBLEND* att = nullptr;
    ffblend_geom* geom = nullptr;
    block_round() {
        edge = static_cast<EDGE*>(block.top_edges()[0]);
        EXPECT_TRUE(api_frame("round", [&] { set_const_round(edge, 1.0); }).ok());
        att = static_cast<ATTRIB_FFBLEND*>(find_blend(edge));
        outcome got = api_frame("geometry", [&] { geom = get_ffblend_geometry(att); });
        EXPECT_TRUE(got.ok()) << got.error_ident();
    }
    ~block_round() {
        if (geom != nullptr) geom->remove();
    }
};

// Whether the intercept lies on an edge leaving v other than the blended edge.
bool on_edge_leaving(const intercept& i, VERTEX* v, EDGE* blended) {
    if (i.si_ent == nullptr || !is_COEDGE(i.si_ent)) return false;
    EDGE* e = static_cast<COEDGE*>(i.si_ent)->edge();
    return e != blended && (e->start() == v || e->end() == v);
}

TEST(EdgeBlendSegments, BlockEdgeRoundIsOneSegment) {
    block_round m;
    ASSERT_NE(m.geom, nullptr);
    ffsegment* chain = nullptr;
    outcome got = api_frame("segments",
                            [&] { chain = edge_ffblend_segments(m.geom, m.att, nullptr, nullptr, 0, 0, 0, 0, 0, 0); });
    ASSERT_TRUE(got.ok()) << got.error_ident();
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->next, nullptr);
    EXPECT_EQ(chain->ffbl_geom, m.geom);
    ASSERT_NE(chain->start, nullptr);
    ASSERT_NE(chain->end, nullptr);
    VERTEX* v0 = m.edge->start();
    VERTEX* v1 = m.edge->end();
    EXPECT_EQ(chain->start->blend_vertex, v0);
    EXPECT_EQ(chain->end->blend_vertex, v1);
    for (const segend* s : {chain->start, chain->end}) {
        VERTEX* v = s == chain->start ? v0 : v1;
        EXPECT_TRUE(on_edge_leaving(s->left_intercept, v, m.edge)) << (s == chain->start ? "start" : "end");
        EXPECT_TRUE(on_edge_leaving(s->right_intercept, v, m.edge)) << (s == chain->start ? "start" : "end");
        EXPECT_NE(static_cast<COEDGE*>(s->left_intercept.si_ent)->edge(),
                  static_cast<COEDGE*>(s->right_intercept.si_ent)->edge());
        // The sides lie one radius from the spine, a quarter circle apart.
        EXPECT_NEAR((s->left_intercept.pos - s->spine_pos).len(), 1.0, 1e-6);
        EXPECT_NEAR((s->right_intercept.pos - s->spine_pos).len(), 1.0, 1e-6);
        EXPECT_NEAR((s->left_intercept.pos - s->right_intercept.pos).len(), std::sqrt(2.0), 1e-6);
        ASSERT_NE(s->cross_curve, nullptr);
        ASSERT_EQ(s->cross_curve->type(), ellipse_type);
        const auto& arc = static_cast<const ellipse&>(*s->cross_curve);
        EXPECT_NEAR(arc.major_axis().len(), 1.0, 1e-9);
        EXPECT_NEAR(arc.radius_ratio(), 1.0, 1e-12);
        double a = arc.param(s->left_intercept.pos);
        double b = arc.param(s->right_intercept.pos);
        double sweep = std::fabs(b - a);
        if (sweep > pi) sweep = 2 * pi - sweep;
        EXPECT_NEAR(sweep, pi / 2, 1e-6);
    }
    // The ends lie at the blended edge's vertices, one edge length apart.
    EXPECT_NEAR((chain->end->spine_pos - chain->start->spine_pos).len(), 10.0, 1e-6);
    delete chain;
}

TEST(EdgeBlendSegments, EmptyGeometryGivesNoSegment) {
    block_round m;
    auto* empty = new ffblend_geom();
    ffsegment* chain = reinterpret_cast<ffsegment*>(1);
    outcome got =
        api_frame("empty", [&] { chain = edge_ffblend_segments(empty, m.att, nullptr, nullptr, 0, 0, 0, 0, 0, 0); });
    ASSERT_TRUE(got.ok()) << got.error_ident();
    EXPECT_EQ(chain, nullptr);
    empty->remove();
}

} // namespace

namespace {

TEST(EdgeBlendSegments, SpringsEndingInsideTheirFacesGiveOneSegmentBetweenTheirEnds) {
    block_round m;
    ASSERT_NE(m.geom, nullptr);
    // The same round cut short of both ends of the edge: neither spring meets its face's
    // boundary; their ends are the crossings the trimming reports.
    interval spine_range = m.geom->spine.range();
    ASSERT_TRUE(spine_range.finite());
    double mid = spine_range.mid_pt();
    point_cur spine = m.geom->spine, left = m.geom->left_spring, right = m.geom->right_spring;
    spine.set_range(interval(mid - 1, mid + 1));
    right.set_range(interval(mid - 1, mid + 1));
    left.set_range(interval(-mid - 1, -mid + 1));
    auto* shortened = new ffblend_geom(left, right, spine, m.geom->blend_surf);
    ffsegment* chain = nullptr;
    outcome got = api_frame(
        "inside", [&] { chain = edge_ffblend_segments(shortened, m.att, nullptr, nullptr, 0, 0, 0, 0, 0, 0); });
    ASSERT_TRUE(got.ok()) << got.error_ident();
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->next, nullptr);
    EXPECT_NEAR(chain->start->spine_par, mid - 1, 1e-9);
    EXPECT_NEAR(chain->end->spine_par, mid + 1, 1e-9);
    // The ends lie at the springs' own ends, inside the faces.
    EXPECT_NEAR((chain->start->left_intercept.pos - left.cur()->eval_position(-(mid - 1))).len(), 0.0, 1e-6);
    EXPECT_NEAR((chain->end->right_intercept.pos - right.cur()->eval_position(mid + 1)).len(), 0.0, 1e-6);
    EXPECT_EQ(chain->left_segside, nullptr);
    EXPECT_EQ(chain->right_segside, nullptr);
    delete chain;
    shortened->remove();
}

TEST(EdgeBlendSegments, NoProjectionCurveRaises) {
    block_round m;
    // A blend on no edge whose springs and spine are points: nothing to project onto.
    FACE* top = m.block.face_towards(vector(0, 0, 1));
    FACE* side = m.block.face_towards(vector(1, 0, 0));
    auto* loose = new ATTRIB_FFBLEND(nullptr, 0, 0, top, side, 0, 0, 1, 1, bl_how_default, bl_stat_unset);
    loose->set_cvxty(bl_ed_convex);
    auto* points =
        new ffblend_geom(point_cur(position(4, 0, 5), 0.0, NULL_REF), point_cur(position(5, 0, 4), 0.0, NULL_REF),
                         point_cur(position(4, 0, 4), 0.0, NULL_REF), nullptr);
    outcome got =
        api_frame("no_projection", [&] { edge_ffblend_segments(points, loose, nullptr, nullptr, 0, 0, 0, 0, 0, 0); });
    EXPECT_STREQ(got.ok() ? "" : got.error_ident(), "BL_NO_PROJ_CUR");
    points->remove();
    loose->lose();
}

} // namespace
