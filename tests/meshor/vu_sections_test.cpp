// Node triples and the division of boundary loops into monotone sections.
#include <gtest/gtest.h>

#include <vector>

#include "meshor.hxx"
#include "mesh_engine/containers.hxx"
#include "mesh_engine/par_values.hxx"
#include "mesh_engine/vu_array.hxx"
#include "mesh_engine/vu_crossings.hxx"
#include "mesh_engine/vu_flip.hxx"
#include "mesh_engine/vu_graph.hxx"
#include "mesh_engine/vu_sections.hxx"
#include "output/face_output.hxx"
#include "pipeline/boundary_exchange.hxx"
#include "pipeline/face_boundary.hxx"

namespace {

// A closed polygon grown from a free point; returns its counterclockwise side, one node per
// corner in corner order.
std::vector<YF_VU_NODE*> make_ccw_loop(YF_VU_SET& set, const std::vector<PAR_POS>& corners) {
    // Both sides of the polygon are collected in step, because which one runs counterclockwise is
    // known only once the loop is complete.
    std::vector<YF_VU_NODE*> inside, outside;
    YF_VU_NODE *p = nullptr, *q = nullptr, *r = nullptr;
    // With p null there is no edge to split yet, so this call yields the first q and r, and both
    // are placed on the first corner.
    set.split_edge(p, q, r);
    q->set_par_pos(corners[0]);
    r->set_par_pos(corners[0]);
    inside.push_back(q);
    outside.push_back(r);
    YF_VU_NODE* current = q;
    for (std::size_t i = 1; i < corners.size(); ++i) {
        // Each split starts from the q of the previous one, which keeps both vectors in corner
        // order; the corner is passed twice, once for each side.
        set.split_edge(current, q, r, corners[i], corners[i]);
        inside.push_back(q);
        outside.push_back(r);
        current = q;
    }
    // The sign of the area picks the side, so corners may be listed in either winding and index i
    // still means corner i.
    return area(inside[0]) > 0 ? inside : outside;
}

// The pointers refer to sections held through the list, and the tests finish with them before
// passing the same list to find_boundary_sections again.
std::vector<YF_EDGE_SECTION*> listed(YF_LIST_HEADER& list) {
    std::vector<YF_EDGE_SECTION*> out;
    void* p = nullptr;
    list.reset_traversal();
    while (list.read_traversal(p)) out.push_back(static_cast<YF_EDGE_SECTION*>(p));
    return out;
}

// Exact comparison works because the corners are literals stored without arithmetic. A missing
// corner gives nullptr, which then fails the caller's comparison with a section's node.
YF_VU_NODE* at(const std::vector<YF_VU_NODE*>& loop, double u, double v) {
    for (YF_VU_NODE* n : loop)
        if (n->u() == u && n->v() == v) return n;
    return nullptr;
}

}  // namespace

TEST(MeshVuSectionsTest, TripleWalksTheLoopWithMappedPositions) {
    YF_VU_SET set;
    std::vector<YF_VU_NODE*> loop = make_ccw_loop(set, {{0, 0}, {2, 0}, {2, 1}, {0, 1}});
    YF_PAR_TRANS_CLOCKWISE_90 frame;
    YF_VU_NODE *n0, *n1, *n2;
    PAR_POS p0, p1, p2;
    yf_initialize_node_triple(loop[0], n0, p0, n1, p1, n2, p2, &frame);
    EXPECT_EQ(n0, loop[0]);
    EXPECT_EQ(n1, loop[0]->fsucc());
    EXPECT_EQ(n2, n1->fsucc());
    // The frame maps (u, v) to (-v, u), so a node at (2, 1) is seen at (-1, 2).
    EXPECT_EQ(p1.u, -n1->v());
    EXPECT_EQ(p1.v, n1->u());
    YF_VU_NODE* old2 = n2;
    // Advancing shifts the window by one node: the old n2 becomes n1, and the new n2 is its
    // successor, mapped through the same frame.
    yf_advance_node_triple(n0, p0, n1, p1, n2, p2, &frame);
    EXPECT_EQ(n1, old2);
    EXPECT_EQ(n2, old2->fsucc());
    EXPECT_EQ(p2.v, n2->u());

    yf_initialize_node_triple(loop[0], n0, p0, n1, p1, n2, p2);
    EXPECT_EQ(p2.u, n2->u());
    EXPECT_EQ(p2.v, n2->v());
    // This overload moves only the nodes; four corners need four steps to come round.
    for (std::size_t i = 0; i < loop.size(); ++i) yf_advance_node_triple(n0, n1, n2);
    EXPECT_EQ(n0, loop[0]);  // a full turn returns to the start
}

TEST(MeshVuSectionsTest, RectangleGivesOneRisingAndOneFallingSection) {
    YF_VU_SET set;
    std::vector<YF_VU_NODE*> loop = make_ccw_loop(set, {{0, 0}, {2, 0}, {2, 1}, {0, 1}});
    YF_PTR_ARRAY loops;
    loops.add(loop[0]);
    YF_LIST_HEADER sections;
    YF_PAR_TRANS identity;
    YF_PAR_TRANS_CLOCKWISE_90 turned;
    struct row {
        YF_PAR_TRANS* frame;
        PAR_POS rise_start, rise_end, fall_start, fall_end;
    };
    // A section's altitude is the mapped v. Under the identity the sides u = 2 and u = 0 rise and
    // fall while the bottom and top are level; in the turned frame altitude is the old u, so the
    // bottom rises from 0 to 2 and the top falls back.
    for (const row& r : {row{&identity, {2, 0}, {2, 1}, {0, 1}, {0, 0}},
                         row{&turned, {0, 0}, {2, 0}, {2, 1}, {0, 1}}}) {
        // The same list serves both rows, so a count of two in the second row also shows that
        // earlier sections are replaced, not added to.
        EXPECT_EQ(find_boundary_sections(&loops, r.frame, &sections), 1);
        std::vector<YF_EDGE_SECTION*> got = listed(sections);
        ASSERT_EQ(got.size(), 2u);
        int rises = 0, falls = 0;
        for (YF_EDGE_SECTION* s : got) {
            const bool up = s->goes_up();
            rises += up ? 1 : 0;
            falls += s->goes_down() ? 1 : 0;
            // The direction selects the expected ends, so the test does not depend on the order of
            // the sections in the list.
            EXPECT_EQ(s->start_node, at(loop, up ? r.rise_start.u : r.fall_start.u,
                                        up ? r.rise_start.v : r.fall_start.v));
            EXPECT_EQ(s->end_node, at(loop, up ? r.rise_end.u : r.fall_end.u,
                                      up ? r.rise_end.v : r.fall_end.v));
            EXPECT_EQ(s->start_reflex, 0);  // convex corners
            EXPECT_EQ(s->end_reflex, 0);
            EXPECT_EQ(s->start_altitude, r.frame->xform(s->start_node->get_par_pos()).v);
            EXPECT_EQ(s->end_altitude, r.frame->xform(s->end_node->get_par_pos()).v);
        }
        EXPECT_EQ(rises, 1);
        EXPECT_EQ(falls, 1);
    }
    YF_PTR_ARRAY none;
    // No loops still counts as success, and the two sections left from the last row are cleared.
    EXPECT_EQ(find_boundary_sections(&none, &identity, &sections), 1);
    EXPECT_EQ(sections.count(), 0);
}

TEST(MeshVuSectionsTest, ReflexMinimumAndNegativeAreaAndLevelLoop) {
    YF_VU_SET set;
    // A notch in the top: the corner at (1, 0.5) is a reflex minimum.
    std::vector<YF_VU_NODE*> loop =
        make_ccw_loop(set, {{0, 0}, {2, 0}, {2, 2}, {1, 0.5}, {0, 2}});
    YF_PTR_ARRAY loops;
    loops.add(loop[0]);
    YF_LIST_HEADER sections;
    YF_PAR_TRANS identity;
    EXPECT_EQ(find_boundary_sections(&loops, &identity, &sections), 1);
    std::vector<YF_EDGE_SECTION*> got = listed(sections);
    // The four sections are (2, 0) up to (2, 2), down to (1, 0.5), up to (0, 2) and down to (0,
    // 0); only the third starts at the notch.
    ASSERT_EQ(got.size(), 4u);
    int reflex_starts = 0;
    for (YF_EDGE_SECTION* s : got) {
        reflex_starts += s->start_reflex;
        if (s->start_reflex) {
            EXPECT_EQ(s->start_node, at(loop, 1, 0.5));
            EXPECT_TRUE(s->goes_up());
        }
    }
    EXPECT_EQ(reflex_starts, 1);

    // The clockwise side of the same polygon has negative area.
    YF_PTR_ARRAY back;
    // The edge mate lies on the other side of the same edge, so its loop runs clockwise and the
    // call returns 0.
    back.add(loop[0]->edge_mate());
    EXPECT_EQ(find_boundary_sections(&back, &identity, &sections), 0);

    // A loop whose steps are all level yields nothing.
    YF_VU_NODE *p = nullptr, *q = nullptr;
    set.make_edge(p, q);
    p->set_par_pos(0, 0);
    // The rise of 5e-7 is not zero but still counts as level. The call returns 1 here, unlike for
    // the clockwise loop.
    q->set_par_pos(1, 5e-7);
    YF_PTR_ARRAY flat;
    flat.add(p);
    EXPECT_EQ(find_boundary_sections(&flat, &identity, &sections), 1);
    EXPECT_EQ(sections.count(), 0);
}

TEST(MeshVuSectionsTest, TorusBoxIsOneSeamLoopAroundTheBox) {
    struct row {
        int nu, nv, size;
    };
    // The loop passes each side of the box twice, so its size is 2 * (nu + nv): 2 * (3 + 2) = 10
    // and 2 * (1 + 1) = 4.
    for (const row& r : {row{3, 2, 10}, row{1, 1, 4}}) {
        YF_VU_SET set;
        yf_vu_build_torus(&set, PAR_BOX(PAR_POS(0, 0), PAR_POS(4, 2)), r.nu, r.nv);
        YF_VU_ARRAY loops;
        YF_VU_NODE* last = set.last_in_set();
        ASSERT_NE(last, nullptr);
        YF_VU_NODE* start = last->next();
        EXPECT_EQ(yf_vu_face_loop_size(start), r.size) << r.nu << r.nv;
        EXPECT_EQ(set.node_count(), r.size);  // every node lies on the one face loop
        loops.add(start);
        // The box measures 4 by 2, hence 8; a clockwise loop would give -8.
        EXPECT_NEAR(area(&loops), 8.0, 1e-12);  // counterclockwise around the whole box
        int seams = 0;
        YF_VU_NODE* k = start;
        do {
            seams += k->get_seam();
            k = k->fsucc();
        } while (k != start);
        EXPECT_EQ(seams, r.size);
        PAR_BOX box = yf_uv_bounds(&loops);
        EXPECT_EQ(box.high().u, 4.0);
        EXPECT_EQ(box.high().v, 2.0);
    }
}
