// Mates and bi-blends at blended vertices: a vertex blend in the list answers for its corner
// (its edge blends' sections there while it is unbuilt), a round running on smoothly past a
// rounded edge makes a bi-blend vertex, a bi-blend that the end shows to be simple goes, and
// the cuspate intercept refuses an edge that is blended itself.
#include "blend_test_support.hxx"

#include <gtest/gtest.h>

#include "rondix/blend_one.hxx"
#include "rondix/vblend_attrib.hxx"
#include "rondix/vertex_mates.hxx"
#include "rondix/vertex_edge_geometry.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/options.hxx"

namespace {

// Two rounds of radius 1 meeting at a corner of the 10-block, with a vertex blend there.
struct corner_with_vertex_blend {
    block_model block;
    VERTEX* corner = nullptr;
    EDGE* first = nullptr;
    ENTITY_LIST list;
    ATTRIB_VBLEND* vertex_blend = nullptr;
    corner_with_vertex_blend() {
        first = static_cast<EDGE*>(block.top_edges()[0]);
        corner = first->start();
        EDGE* neighbour = from_corner(first)->previous()->edge();
        EXPECT_TRUE(api_frame("mark", [&] {
            for (EDGE* e : {first, neighbour}) {
                set_const_round(e, 1.0);
                list.add(find_blend(e));
            }
            vertex_blend = new ATTRIB_VBLEND(corner);
        }).ok());
    }
    COEDGE* from_corner(EDGE* e) const {
        COEDGE* c = e->coedge();
        return c->start() == corner ? c : c->partner();
    }
};

// The section one radius along the edge from the corner, its sides a quarter circle apart.
void expect_corner_section(const segend* s, const corner_with_vertex_blend& m) {
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->blend_vertex, m.corner);
    EXPECT_EQ(s->blend_edge, m.first);
    EXPECT_NEAR((s->spine_pos - m.corner->geometry()->coords()).len(), std::sqrt(3.0), 1e-6);
    EXPECT_NEAR((s->left_intercept.pos - s->right_intercept.pos).len(), std::sqrt(2.0), 1e-6);
}

TEST(VertexBlendMates, UnbuiltVertexBlendInTheListGivesItsEdgeSection) {
    corner_with_vertex_blend m;
    COEDGE* c = m.from_corner(m.first);
    segend* by_vertex = nullptr;
    segend* by_edge = nullptr;
    segend* not_listed = nullptr;
    outcome got = api_frame("mates", [&] {
        m.list.add(m.vertex_blend);
        by_edge = find_edge_mate(c, m.list, 0);
        by_vertex = find_vertex_mate(m.vertex_blend, m.list, c);
        // Out of the list the vertex is walked round, and no neighbour is built yet.
        m.list.remove(m.vertex_blend);
        not_listed = find_edge_mate(c, m.list, 0);
    });
    ASSERT_TRUE(got.ok()) << got.error_ident();
    expect_corner_section(by_edge, m);
    expect_corner_section(by_vertex, m);
    EXPECT_EQ(not_listed, nullptr);
    delete by_edge;
    delete by_vertex;
}

TEST(VertexBlendMates, CuspateInterceptRefusesABlendedEdge) {
    corner_with_vertex_blend m;
    intercept out;
    FACE* other = nullptr;
    outcome got = api_frame("cusp", [&] { find_cuspate_incpt(m.vertex_blend, m.list, m.from_corner(m.first), 1, out, other); });
    EXPECT_STREQ(got.ok() ? "" : got.error_ident(), "BL_CUSP_GEOM_TOO_CMPLX");
}

// A block whose vertical edge at x = 5, y = -5 is rounded with radius 2: the top front edge
// now ends at (3, -5, 5), where the round's top arc carries it on smoothly.
struct rounded_corner_block {
    block_model block;
    EDGE* front_top = nullptr;
    EDGE* arc = nullptr;
    VERTEX* joint = nullptr;
    rounded_corner_block() {
        ENTITY_LIST all;
        get_edges(block.body, all);
        ENTITY_LIST vertical;
        for (int i = 0; i < all.count(); ++i) {
            auto* e = static_cast<EDGE*>(all[i]);
            if (near(e->start_pos(), 5, -5) && near(e->end_pos(), 5, -5)) vertical.add(e);
        }
        EXPECT_EQ(vertical.count(), 1);
        EXPECT_TRUE(api_blend_edges(vertical, 2.0).ok());
        all.clear();
        get_edges(block.body, all);
        for (int i = 0; i < all.count(); ++i) {
            auto* e = static_cast<EDGE*>(all[i]);
            bool top = std::fabs(e->start_pos().z() - 5) < 1e-9 && std::fabs(e->end_pos().z() - 5) < 1e-9;
            if (!top) continue;
            if (e->geometry()->equation().type() == ellipse_type) arc = e;
            else if (std::fabs(e->start_pos().y() + 5) < 1e-9 && std::fabs(e->end_pos().y() + 5) < 1e-9) front_top = e;
        }
        EXPECT_NE(front_top, nullptr);
        EXPECT_NE(arc, nullptr);
        if (front_top != nullptr) joint = front_top->start_pos().x() > 0 ? front_top->start() : front_top->end();
    }
    static bool near(const position& p, double x, double y) {
        return std::fabs(p.x() - x) < 1e-9 && std::fabs(p.y() - y) < 1e-9;
    }
    COEDGE* from_joint(EDGE* e) const {
        COEDGE* c = e->coedge();
        return c->start() == joint ? c : c->partner();
    }
};

TEST(VertexBlendMates, RoundRunningOnPastARoundedEdgeMakesABiBlendVertex) {
    rounded_corner_block m;
    ASSERT_NE(m.joint, nullptr);
    EXPECT_NEAR(m.joint->geometry()->coords().x(), 3.0, 1e-9);
    COEDGE* c = m.from_joint(m.front_top);
    COEDGE* result = nullptr;
    int n_smooth = -1;
    int listed_before = 0, listed_after = 0;
    ATTRIB_VBLEND* made = nullptr;
    bool removed = false;
    bool bi = false;
    outcome got = api_frame("bi_blend", [&] {
        ENTITY_LIST list;
        for (EDGE* e : {m.front_top, m.arc}) {
            set_const_round(e, 1.0);
            list.add(find_blend(e));
        }
        listed_before = list.count();
        EDGE* smooth_edge = nullptr;
        ENTITY_LIST suspended;
        result = find_bi_blend(c, list, n_smooth, smooth_edge, suspended);
        listed_after = list.count();
        made = find_vblend_attrib(m.joint);
        bi = made != nullptr && made->is_bi_blend();
        // An end whose left side lies on the edge next to the following blended edge n (on its
        // coedge beside n's partner face) and whose right side lies in n's face needs no
        // vertex blend: it goes again.
        if (made != nullptr && result != nullptr) {
            COEDGE* n = find_blend(c->previous()->edge()) != nullptr ? c->previous() : c->partner()->next();
            segend end;
            end.left_intercept.si_rel = si_on_edge;
            end.left_intercept.si_ent = n;
            end.right_intercept.si_rel = si_in_face;
            end.right_intercept.si_ent = n->loop()->face();
            check_simple_bi_blend(made, m.front_top, &end, list);
            removed = find_vblend_attrib(m.joint) == nullptr && list.lookup(made) < 0;
        }
    });
    ASSERT_TRUE(got.ok()) << got.error_ident();
    EXPECT_EQ(n_smooth, 1);
    EXPECT_EQ(result, c);
    EXPECT_EQ(listed_after, listed_before + 1);
    EXPECT_NE(made, nullptr);
    EXPECT_TRUE(bi);
    EXPECT_TRUE(removed);
}

// Three rounds at a top corner of a triangular prism, a top edge's twice the others: the odd
// one of a rolling-ball corner, whose springs cross the neighbours' at different places along
// it (the corner's angles are 60 and 90 degrees). With "v_blend_rb" on, its end there runs obliquely between the two spring crossings
// (no spine section); off, it is the plane section at the farther crossing.
TEST(VertexBlendMates, OddRoundAtARollingBallCornerEndsObliquely) {
    // The option belongs to the vertex blends; made here only while nobody registers it.
    option_header* rb = find_option("v_blend_rb");
    static option_header* local = nullptr;
    if (rb == nullptr) {
        if (local == nullptr) local = new option_header("v_blend_rb", 0);
        rb = local;
    }
    BODY* prism = nullptr;
    ASSERT_TRUE(api_make_prism(10, 5, 5, 3, prism).ok());
    ENTITY_LIST all;
    get_edges(prism, all);
    EDGE* first = nullptr;
    for (int k = 0; k < all.count() && first == nullptr; ++k) {
        auto* e = static_cast<EDGE*>(all[k]);
        if (e->start_pos().z() > 4 && e->end_pos().z() > 4) first = e;
    }
    ASSERT_NE(first, nullptr);
    VERTEX* corner = first->start();
    ENTITY_LIST at_corner;
    get_edges(corner, at_corner);
    ASSERT_EQ(at_corner.count(), 3);
    ENTITY_LIST list;
    ATTRIB_VBLEND* vb = nullptr;
    ASSERT_TRUE(api_frame("mark", [&] {
        for (int k = 0; k < 3; ++k) {
            auto* e = static_cast<EDGE*>(at_corner[k]);
            set_const_round(e, e == first ? 2.0 : 1.0);
            list.add(find_blend(e));
        }
        vb = new ATTRIB_VBLEND(corner);
        list.add(vb);
    }).ok());
    COEDGE* c = first->coedge()->start() == corner ? first->coedge() : first->coedge()->partner();
    auto section = [&](int on) {
        rb->push(on);
        segend* s = nullptr;
        outcome got = api_frame("geometry", [&] { s = bl_vertedge_geom(vb, list, c); });
        rb->pop();
        EXPECT_TRUE(got.ok()) << got.error_ident();
        return s;
    };
    segend* off = section(0);
    segend* on = section(1);
    ASSERT_NE(off, nullptr);
    ASSERT_NE(on, nullptr);
    EXPECT_GT(off->spine_dir.len(), 0.5);
    EXPECT_LT(on->spine_dir.len(), 0.5);
    EXPECT_GT((on->left_intercept.pos - on->right_intercept.pos).len(), resabs);
    delete off;
    delete on;
    prism->lose();
}

} // namespace
