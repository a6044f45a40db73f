// The cross-section of a round at a block corner where a second edge is rounded too, before any
// sheet face exists there: the spring's crossing with the neighbour's spring on their shared
// face is found once per blend end, and the section is the quarter circle one radius along the
// edge from the corner, its sides on the blend's own faces.
#include "blend_test_support.hxx"

#include <gtest/gtest.h>

#include "rondix/blend_one.hxx"
#include "rondix/vertex_edge_geometry.hxx"
#include "solcore/ellipse.hxx"

namespace {

// The vertex's blend stands in as a plain blend attribute on the corner (vertex blends are not
// built): the geometry reads only its owner.
struct corner_rounds {
    block_model block;
    VERTEX* corner = nullptr;
    ENTITY_LIST list;
    ATTRIB_BLEND* vertex_blend = nullptr;
    std::vector<EDGE*> edges;
    std::vector<EDGE*> rounded;
    corner_rounds() {
        EDGE* first = static_cast<EDGE*>(block.top_edges()[0]);
        corner = first->start();
        ENTITY_LIST all;
        get_edges(block.body, all);
        for (int i = 0; i < all.count(); ++i) {
            auto* e = static_cast<EDGE*>(all[i]);
            if (e->start() == corner || e->end() == corner) edges.push_back(e);
        }
        // The first edge and the one before it round the corner in its coedge's face.
        EDGE* neighbour = coedge_from_corner(first)->previous()->edge();
        rounded = {first, neighbour};
        EXPECT_TRUE(api_frame("mark", [&] {
            for (EDGE* e : rounded) {
                set_const_round(e, 1.0);
                list.add(find_blend(e));
            }
            vertex_blend = new ATTRIB_BLEND(corner);
        }).ok());
    }
    COEDGE* coedge_from_corner(EDGE* e) const {
        COEDGE* c = e->coedge();
        return c->start() == corner ? c : c->partner();
    }
};

TEST(VertexEdgeGeometry, CornerOfTwoRoundsGivesAQuarterCircleOneRadiusAlong) {
    corner_rounds m;
    ASSERT_EQ(m.edges.size(), 3u);
    {
        EDGE* e = m.rounded[0];
        COEDGE* c = m.coedge_from_corner(e);
        segend* s = nullptr;
        outcome got = api_frame("geometry", [&] { s = bl_vertedge_geom(m.vertex_blend, m.list, c); });
        ASSERT_TRUE(got.ok()) << got.error_ident();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->blend_vertex, m.corner);
        EXPECT_EQ(s->blend_edge, e);
        // One radius along the edge from the corner: the spine (one radius in from both faces)
        // lies sqrt(1 + 1 + 1) from the corner.
        EXPECT_NEAR((s->spine_pos - m.corner->geometry()->coords()).len(), std::sqrt(3.0), 1e-6);
        ASSERT_NE(s->cross_curve, nullptr);
        ASSERT_EQ(s->cross_curve->type(), ellipse_type);
        EXPECT_NEAR(static_cast<const ellipse&>(*s->cross_curve).major_axis().len(), 1.0, 1e-6);
        // The left side lies on the blend's left face whichever way the coedge runs.
        EXPECT_EQ(s->left_intercept.si_ent, find_ffblend(e)->left_face());
        EXPECT_EQ(s->right_intercept.si_ent, find_ffblend(e)->right_face());
        EXPECT_NEAR((s->left_intercept.pos - s->right_intercept.pos).len(), std::sqrt(2.0), 1e-6);
        delete s;
    }
}

TEST(VertexEdgeGeometry, CrossingIsSearchedOncePerBlendEnd) {
    corner_rounds m;
    COEDGE* c = m.coedge_from_corner(m.rounded[0]);
    ffblend_geom* first = nullptr;
    ffblend_geom* second = nullptr;
    outcome got = api_frame("crossing", [&] {
        first = find_cc_spring_cur_int(c, m.list);
        second = find_cc_spring_cur_int(c, m.list);
    });
    ASSERT_TRUE(got.ok()) << got.error_ident();
    ASSERT_NE(first, nullptr);
    // The attribute's cached geometry carries the record: the second call finds it stored.
    EXPECT_EQ(first, second);
    const cc_x_info& record = c->sense() == FORWARD ? first->start : first->end;
    EXPECT_TRUE(record.found());
    // The crossing lies on c's face one radius in from both edges of that face at the corner.
    position p = record.cc_x_pos();
    position v = m.corner->geometry()->coords();
    int at_one = 0;
    for (int k = 0; k < 3; ++k)
        if (std::fabs(std::fabs(p.coordinate(k) - v.coordinate(k)) - 1.0) < 1e-6) ++at_one;
    EXPECT_EQ(at_one, 2);
    first->remove();
    second->remove();
}

}  // namespace
