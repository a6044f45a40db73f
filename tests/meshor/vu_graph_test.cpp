// The vertex-use graph: its edits keep every loop closed, mates consistent and counts even.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "meshor.hxx"
#include "vu_test_shapes.hxx"
#include "mesh_engine/par_values.hxx"
#include "mesh_engine/vu_array.hxx"
#include "mesh_engine/vu_graph.hxx"
#include "meshor/mesh_engine_errors.hxx"
#include "output/face_output.hxx"
#include "pipeline/boundary_exchange.hxx"

namespace {

int face_loop_size(YF_VU_NODE* start) {
    int n = 0;
    YF_VU_NODE* p = start;
    do {
        ++n;
        p = p->fsucc();
    } while (p != start && n < 100000);
    return n;
}

// Asserts the graph's invariants over all live nodes: successors live, both rings closed,
// predecessors and mates consistent, and live nodes made in pairs.
void expect_valid_graph(const YF_VU_SET& set) {
    std::vector<YF_VU_NODE*> live = live_nodes(set);
    EXPECT_EQ(live.size() % 2, 0u);
    const int bound = static_cast<int>(live.size()) + 1;
    for (YF_VU_NODE* n : live) {
        ASSERT_FALSE(n->fsucc()->get_delete_mark());
        ASSERT_FALSE(n->vsucc()->get_delete_mark());
        EXPECT_EQ(n->edge_mate()->edge_mate(), n);
        EXPECT_EQ(n->fsucc()->fpred(), n);
        EXPECT_EQ(n->vsucc()->vpred(), n);
        EXPECT_EQ(n->fpred()->fsucc(), n);
        int steps = 0;
        YF_VU_NODE* p = n;
        do {
            p = p->fsucc();
        } while (p != n && ++steps < bound);
        EXPECT_EQ(p, n) << "face loop does not close";
        steps = 0;
        p = n;
        do {
            p = p->vsucc();
            EXPECT_EQ(p->u(), n->u());  // every use of a vertex stands at the vertex
            EXPECT_EQ(p->v(), n->v());
        } while (p != n && ++steps < bound);
        EXPECT_EQ(p, n) << "vertex loop does not close";
    }
}

// A polygon whose nodes all cache their positions (the exterior flag is left clear).
vu_polygon make_polygon(YF_VU_SET& set, const std::vector<PAR_POS>& corners) {
    return make_vu_polygon(set, corners, /*mark_exterior=*/false, /*cache_geometry=*/true);
}

}  // namespace

TEST(MeshVuGraphTest, IsolatedEdgeAndVortexLinks) {
    YF_VU_SET set;
    YF_VU_NODE *p = nullptr, *q = nullptr;
    set.make_edge(p, q);
    EXPECT_EQ(p->edge_mate(), q);
    EXPECT_EQ(q->edge_mate(), p);
    EXPECT_EQ(p->fpred(), q);
    EXPECT_EQ(p->vpred(), p);
    EXPECT_EQ(p->get_id(), 0);
    EXPECT_EQ(q->get_id(), 1);
    EXPECT_EQ(p->uv_changed(), 1);
    EXPECT_EQ(p->normal_evaluated(), 0);
    YF_VU_NODE *a = nullptr, *b = nullptr;
    set.make_vortex(a, b);
    EXPECT_EQ(a->fsucc(), a);
    EXPECT_EQ(a->vsucc(), b);
    EXPECT_EQ(b->vsucc(), a);
    YF_VU_NODE *s = nullptr, *t = nullptr, *u = nullptr, *w = nullptr;
    set.make_edge(s, t, 2);
    set.make_edge(u, w, 1);
    EXPECT_TRUE(s->get_null() && t->get_null() && !s->get_seam());
    EXPECT_TRUE(u->get_seam() && w->get_seam() && !u->get_null());
    EXPECT_EQ(set.node_count(), 8);
    EXPECT_EQ(live_nodes(set).size(), 8u);
    expect_valid_graph(set);
}

TEST(MeshVuGraphTest, SplitAtFractionPlacesBothSides) {
    YF_VU_SET set;
    YF_VU_NODE *p = nullptr, *m = nullptr;
    set.make_edge(p, m);
    p->set_par_pos(0, 0);
    m->set_par_pos(2, 0);
    p->set_seam(1);
    m->set_back(1);
    YF_VU_NODE* old_next = p->fsucc();
    YF_VU_NODE *q = nullptr, *r = nullptr;
    set.split_edge(p, q, r, 0.5);
    EXPECT_EQ(q->u(), 1);
    EXPECT_EQ(q->v(), 0);
    EXPECT_EQ(r->u(), 1);
    EXPECT_EQ(q->fsucc(), old_next);
    EXPECT_EQ(q->vsucc(), r);
    EXPECT_TRUE(q->get_seam() && !q->get_back());  // flags follow the side they split
    EXPECT_TRUE(r->get_back() && !r->get_seam());
    EXPECT_EQ(face_loop_size(p), 4);
    expect_valid_graph(set);
}

TEST(MeshVuGraphTest, SplitIntoEqualPiecesCarriesModelPointer) {
    YF_VU_SET set;
    YF_VU_NODE *p = nullptr, *m = nullptr;
    set.make_edge(p, m);
    p->set_par_pos(0, 0);
    m->set_par_pos(4, 0);
    p->set_model_ptr(0xBEEF);
    set.split_edge(p, 4);
    std::vector<double> us;
    for (YF_VU_NODE* n = p->fsucc(); n != m; n = n->fsucc()) {
        us.push_back(n->u());
        EXPECT_EQ(n->get_model_ptr(), 0xBEEFu);
    }
    EXPECT_EQ(us, (std::vector<double>{1, 2, 3}));
    set.split_edge(p, 1);  // nothing for fewer than two pieces
    EXPECT_EQ(set.node_count(), 8);
    expect_valid_graph(set);
}

TEST(MeshVuGraphTest, SplitOfNullNodeMakesFreePoint) {
    YF_VU_SET set;
    YF_VU_NODE *p = nullptr, *q = nullptr, *r = nullptr;
    set.split_edge(p, q, r, 0.5);
    EXPECT_EQ(p, q);
    EXPECT_EQ(q->get_exterior(), 0);
    EXPECT_EQ(r->get_exterior(), 1);
    EXPECT_EQ(q->vsucc(), r);
    EXPECT_EQ(q->fsucc(), q);
    expect_valid_graph(set);
}

TEST(MeshVuGraphTest, JoinSplitsSquareAndDeleteMergesBack) {
    YF_VU_SET set;
    vu_polygon square = make_polygon(set, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    expect_valid_graph(set);
    EXPECT_EQ(face_loop_size(square.inside[0]), 4);
    EXPECT_EQ(face_loop_size(square.outside[0]), 4);
    EXPECT_GT(square.inside[0]->cross(), 0);  // interior loop turns left
    // An arc through the exterior between the diagonal's corners keeps three uses at each.
    YF_VU_NODE *ea = nullptr, *ec = nullptr;
    set.join(square.outside[0], square.outside[2], ea, ec);
    expect_valid_graph(set);
    YF_VU_NODE *p = nullptr, *q = nullptr;
    set.join(square.inside[0], square.inside[2], p, q);
    expect_valid_graph(set);
    EXPECT_EQ(face_loop_size(p), 3);
    EXPECT_EQ(face_loop_size(q), 3);
    EXPECT_EQ(p->u(), 0);
    EXPECT_EQ(q->u(), 1);
    EXPECT_EQ(p->edge_mate(), q);
    set.delete_edge(p);
    expect_valid_graph(set);
    EXPECT_TRUE(p->get_delete_mark() && q->get_delete_mark());
    EXPECT_EQ(face_loop_size(square.inside[1]), 4);
    EXPECT_EQ(live_nodes(set).size(), 10u);
}

// A node whose successors lead into a loop that never comes back to it (a copy of a square's
// corner, which no node succeeds): every walk from it round its face or vertex loop ends with
// YF_MESH_LOOP_INCONSISTENT instead of running for ever.
TEST(MeshVuGraphTest, WalkRoundALoopThatDoesNotCloseRaisesLoopInconsistent) {
    YF_VU_SET set;
    vu_polygon square = make_polygon(set, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    YF_VU_NODE stray(*square.inside[0]);
    const auto raises_loop_error = [](auto walk) {
        try {
            walk();
        } catch (const error_exception& e) {
            return e.code() == yf_mesh_error(YF_MESH_LOOP_INCONSISTENT);
        }
        return false;
    };
    EXPECT_TRUE(raises_loop_error([&] { yf_vu_face_loop_size(&stray); }));
    EXPECT_TRUE(raises_loop_error([&] { yf_vu_face_loop_nodes(&stray); }));
    EXPECT_TRUE(raises_loop_error([&] { area(&stray); }));
    EXPECT_TRUE(raises_loop_error([&] { stray.mark_face(1); }));
    EXPECT_TRUE(raises_loop_error([&] { yf_vu_for_each_in_vertex_loop(&stray, [](YF_VU_NODE*) {}); }));
    // The square itself closes.
    EXPECT_EQ(yf_vu_face_loop_size(square.inside[0]), 4);
}

TEST(MeshVuGraphTest, DeleteHealsCornersLeftWithTwoUses) {
    YF_VU_SET set;
    vu_polygon square = make_polygon(set, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    YF_VU_NODE *p = nullptr, *q = nullptr;
    set.join(square.inside[0], square.inside[2], p, q);
    set.delete_edge(p);
    expect_valid_graph(set);
    // Both ends of the diagonal had two uses left, so each was healed away.
    EXPECT_TRUE(square.inside[0]->get_delete_mark());
    EXPECT_TRUE(square.inside[2]->get_delete_mark());
    EXPECT_EQ(face_loop_size(square.inside[1]), 2);
    EXPECT_EQ(square.inside[1]->fsucc(), square.inside[3]);
    EXPECT_EQ(live_nodes(set).size(), 4u);
}

TEST(MeshVuGraphTest, HealRemovesOnlyVerticesOfTwoUses) {
    YF_VU_SET set;
    vu_polygon square = make_polygon(set, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    YF_VU_NODE *p = nullptr, *q = nullptr;
    set.join(square.inside[0], square.inside[2], p, q);
    set.heal_edge(square.inside[0]);  // three uses: unchanged
    EXPECT_FALSE(square.inside[0]->get_delete_mark());
    EXPECT_EQ(live_nodes(set).size(), 10u);
    set.heal_edge(square.inside[1]);  // two uses: the corner goes
    expect_valid_graph(set);
    EXPECT_TRUE(square.inside[1]->get_delete_mark());
    EXPECT_TRUE(square.outside[1]->get_delete_mark());
    EXPECT_EQ(live_nodes(set).size(), 8u);
    // A free end of an edge is a single use and is not healed.
    YF_VU_NODE *a = nullptr, *b = nullptr;
    set.make_edge(a, b);
    set.heal_edge(a);
    EXPECT_FALSE(a->get_delete_mark());
    expect_valid_graph(set);
}

TEST(MeshVuGraphTest, DeleteComponentMarksEveryReachableNode) {
    YF_VU_SET set;
    vu_polygon square = make_polygon(set, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    YF_VU_NODE *a = nullptr, *b = nullptr;
    set.make_edge(a, b);
    set.delete_cc(square.inside[1]);
    std::vector<YF_VU_NODE*> live = live_nodes(set);
    ASSERT_EQ(live.size(), 2u);
    EXPECT_EQ(std::set<YF_VU_NODE*>(live.begin(), live.end()),
              (std::set<YF_VU_NODE*>{a, b}));
    EXPECT_EQ(set.node_count(), 10);
}

TEST(MeshVuGraphTest, VertexLoopLookupsCopyValidData) {
    YF_VU_SET set;
    vu_polygon square = make_polygon(set, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    YF_VU_NODE* n = square.inside[1];
    n->set_par_pos(1, 0);  // stale again
    EXPECT_EQ(n->uv_changed(), 1);
    EXPECT_EQ(n->normal_evaluated(), 0);
    EXPECT_EQ(n->get_pos_nor_from_vertex_loop(), 1);
    EXPECT_EQ(n->get_pos().x(), 1);
    EXPECT_EQ(n->uv_changed(), 0);
    EXPECT_EQ(n->normal_evaluated(), 1);
    n->set_par_pos(1, 0);
    square.outside[1]->set_par_pos(1, 0);
    EXPECT_EQ(n->get_pos_from_vertex_loop(), 0);  // the whole loop is stale
    EXPECT_EQ(n->get_nor_from_vertex_loop(), 0);
    square.outside[1]->set_pos_and_normal(position(5, 6, 7), unit_vector(1, 0, 0));
    EXPECT_EQ(n->get_nor_from_vertex_loop(), 1);
    EXPECT_EQ(n->get_normal().x(), 1);
    EXPECT_EQ(n->uv_changed(), 1);
    EXPECT_EQ(n->get_pos_from_vertex_loop(), 1);
    EXPECT_EQ(n->get_pos().z(), 7);
}

TEST(MeshVuGraphTest, FlagsStoreLowestBitAndFixedFollowsFourFlags) {
    YF_VU_SET set;
    YF_VU_NODE *p = nullptr, *q = nullptr;
    set.make_edge(p, q);
    p->set_grid(2);  // lowest bit 0
    EXPECT_EQ(p->get_grid(), 0);
    p->set_grid(3);
    EXPECT_EQ(p->get_grid(), 1);
    EXPECT_EQ(p->get_id(), 0);  // flag writes leave the id alone
    using setter = void (YF_VU_NODE::*)(unsigned);
    const setter fixing[] = {&YF_VU_NODE::set_exterior, &YF_VU_NODE::set_seam,
                             &YF_VU_NODE::set_silh, &YF_VU_NODE::set_back};
    const setter free_flags[] = {&YF_VU_NODE::set_vert, &YF_VU_NODE::set_null,
                                 &YF_VU_NODE::set_grid, &YF_VU_NODE::set_pmark};
    for (setter s : free_flags) {
        (q->*s)(1);
        EXPECT_EQ(q->get_fixed(), 0);
    }
    for (setter s : fixing) {
        (p->*s)(1);
        EXPECT_EQ(p->get_fixed(), 1);
        (p->*s)(0);
        EXPECT_EQ(p->get_fixed(), 0);
    }
    p->set_pmark(1);
    p->set_amark(1);
    p->set_mark(1);
    set.clear_pmark();
    EXPECT_EQ(p->get_pmark(), 0);
    EXPECT_EQ(p->get_amark(), 1);
    set.clear_amark();
    set.clear_markers();
    EXPECT_EQ(p->get_amark() + p->marked(), 0);
    p->mark_face(1);
    EXPECT_EQ(p->marked() + q->marked(), 2);
    // Marks are the set's own: clearing another set's leaves them.
    YF_VU_SET other;
    YF_VU_NODE *a = nullptr, *b = nullptr;
    other.make_edge(a, b);
    a->set_mark(1);
    other.clear_markers();
    EXPECT_EQ(a->marked(), 0);
    EXPECT_EQ(p->marked() + q->marked(), 2);
    p->mark_face(0);
    EXPECT_EQ(p->marked() + q->marked(), 0);
}

TEST(MeshVuGraphTest, NodeMeasuresAgainstClosedForms) {
    YF_VU_SET set;
    vu_polygon tri = make_polygon(set, {{0, 0}, {3, 0}, {3, 4}});
    YF_VU_NODE* n = tri.inside[0];
    EXPECT_EQ(n->lensq(), 9);
    EXPECT_EQ(tri.inside[1]->lensq(), 16);
    EXPECT_EQ(n->cross(), 12);
    EXPECT_EQ(tri.outside[0]->cross(), -12);
    EXPECT_EQ(tri.inside[2]->eval(PAR_VEC(2, 1)), 10);
    EXPECT_EQ(tri.inside[2]->eval(-10, PAR_VEC(2, 1), 1e-9), 0);
    EXPECT_EQ(tri.inside[2]->eval(-9, PAR_VEC(2, 1), 1e-9), 1);
    YF_VU_NODE *p = nullptr, *q = nullptr;
    set.make_edge(p, q);
    p->set_model_ptr(7);
    q->copy_data(tri.outside[2]);
    EXPECT_EQ(q->u(), 3);
    EXPECT_EQ(q->v(), 4);
    EXPECT_EQ(q->get_exterior(), 1);
    EXPECT_EQ(q->uv_changed(), 1);  // a copied node's cache is invalid until evaluated
    p->copy_data(q);                // a source without a model pointer keeps ours
    EXPECT_EQ(p->get_model_ptr(), 7u);
    YF_VU_NODE copy(*p);
    EXPECT_EQ(copy.fsucc(), q);
    EXPECT_EQ(copy.get_model_ptr(), 7u);
}

TEST(MeshVuSetTest, IdsLocksAndTransformSlots) {
    YF_VU_SET first;
    YF_VU_SET second;
    EXPECT_EQ(second.get_id(), first.get_id() + 1);
    EXPECT_EQ(first.grab_lock(1), 1);
    EXPECT_EQ(first.grab_lock(1), 0);
    EXPECT_EQ(first.grab_lock(2), 1);
    EXPECT_EQ(first.grab_lock(3), 0);
    first.free_lock(1);
    EXPECT_EQ(first.grab_lock(1), 1);

    PAR_POS p(3, 5);
    EXPECT_EQ(first.external_par_pos(p).u, 3);
    first.set_transform(new YF_PAR_TRANS_FLIP_X, 0);
    first.set_transform(new YF_PAR_TRANS_SCALE(2, 4), 1);
    YF_PAR_TRANS_CLOCKWISE_90 not_taken;
    first.set_transform(&not_taken, 3);  // invalid slot: ignored, the caller keeps it
    EXPECT_EQ(first.get_transform(3), nullptr);
    EXPECT_EQ(first.get_transform(0)->xform(p).v, 5);
    EXPECT_EQ(first.mesh_par_pos(p).u, -3);
    EXPECT_EQ(first.external_par_pos(PAR_POS(-3, 5)).u, 3);
    EXPECT_EQ(first.mesh_par_pos(p, 1).v, 20);
    EXPECT_EQ(first.external_par_pos(PAR_POS(6, 20), 1).u, 3);
    EXPECT_EQ(first.mesh_par_pos(p, 2).u, 3);   // empty slot
    EXPECT_EQ(first.mesh_par_pos(p, -1).u, 3);  // invalid slot
    first.set_transform(new YF_PAR_TRANS_CLOCKWISE_180, 0);  // replaces and deletes the flip
    EXPECT_EQ(first.mesh_par_pos(p).v, -5);
    EXPECT_EQ(YF_VU_SET::valid_transform_id(2), 1);
    EXPECT_EQ(YF_VU_SET::valid_transform_id(3), 0);
}

TEST(MeshVuGraphTest, DeletionTestTable) {
    // A thin kite whose diagonal A-C is tested: both merged corners run along u.
    const std::vector<PAR_POS> kite = {{0, 0}, {1, -0.2}, {2, 0}, {1, 0.2}};
    // The unit square: the merged corners turn from v-dominant to u-dominant.
    const std::vector<PAR_POS> square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    struct Case {
        const std::vector<PAR_POS>* shape;
        EDGE_ERROR_CACHE cache;
        int expected;
    };
    // In the kite, both corner heights squared are 1, both chords squared 0.16, and each
    // corner's quality is 2 (1 - 6.25)^2 / 7.25^2 - 1, about 0.0488.
    const Case cases[] = {
        {&kite, {0, 0, 0, 0}, 1},
        {&kite, {1.01, 0, 0, 0}, 1},
        {&kite, {1.0, 0, 0, 0}, 0},  // strict comparison
        {&kite, {0, 0, 0.17, 0}, 1},
        {&kite, {0, 0, 0.15, 0}, 0},
        {&kite, {0, 0, 0, 0.04}, 1},
        {&kite, {0, 0, 0, 0.05}, 0},
        {&square, {0, 0, 0, 0}, 0},
        {&square, {100, 0, 100, 0}, 0},
    };
    for (const Case& c : cases) {
        YF_VU_SET set;
        vu_polygon shape = make_polygon(set, *c.shape);
        YF_VU_NODE *p = nullptr, *q = nullptr;
        set.join(shape.inside[0], shape.inside[2], p, q);
        p->set_pos_and_normal(position(p->u(), p->v(), 0), unit_vector(0, 0, 1));
        q->set_pos_and_normal(position(q->u(), q->v(), 0), unit_vector(0, 0, 1));
        EXPECT_EQ(set.test_edge_for_deletion(p, &c.cache), c.expected)
            << c.cache.surface_tol_sq << " " << c.cache.max_length_sq << " "
            << c.cache.normal_cos;
        EXPECT_EQ(set.test_edge_for_deletion(q, &c.cache), c.expected);
    }
}
