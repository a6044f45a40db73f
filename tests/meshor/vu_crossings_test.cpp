// Crossing records, their ordering along a grid line, and boundary section directions.
#include <gtest/gtest.h>

#include <vector>

#include "meshor.hxx"
#include "mesh_engine/vu_crossings.hxx"
#include "mesh_engine/vu_graph.hxx"
#include "output/face_output.hxx"
#include "pipeline/boundary_exchange.hxx"

namespace {
// The comparison is tested on position and direction alone, so the pointers and the y values stay
// empty.
YF_VU_CROSSING at(double s, int direction) {
    return YF_VU_CROSSING{nullptr, nullptr, s, 0, 0, direction};
}
}  // namespace

TEST(MeshVuCrossingTest, CompareOrdersByPositionThenLeavingFirst) {
    struct row {
        YF_VU_CROSSING a, b;
        int expected;
    };
    // The size of the result tells what decided: 2 for position, 1 for direction at equal
    // positions. At s = 2 direction 1 sorts before -1, while direction 0 ties with -1.
    for (const row& r : {row{at(1, 1), at(2, -1), -2}, row{at(3, -1), at(2, 1), 2},
                         row{at(2, -1), at(2, 1), 1}, row{at(2, 1), at(2, -1), -1},
                         row{at(2, 1), at(2, 1), 0}, row{at(2, 0), at(2, -1), 0}}) {
        EXPECT_EQ(yf_crossing_compare_s(&r.a, &r.b), r.expected) << r.a.s << " " << r.a.direction;
    }
}

TEST(MeshVuCrossingTest, SortInOutPairsEnteringWithLeaving) {
    YF_VU_CROSSING_ARRAY arr;
    EXPECT_EQ(arr.record_bytes(), 104);
    YF_EDGE_SECTION sec(nullptr, 0, 0.0, nullptr, 0, 1.0);
    YF_VU_SET set;
    YF_VU_NODE *p = nullptr, *q = nullptr;
    set.make_edge(p, q);
    // The constructor leaves cursor_node null and the records take their node from it, so it is
    // set before the first add.
    sec.cursor_node = p;
    arr.add(&sec, 2, 1);
    arr.add(&sec, 1, -1);
    arr.add(&sec, 2, -1);
    arr.add(&sec, 3, 1);
    // Sorted, the directions read -1, 1, -1, 1. Each consecutive pair starts with -1 and ends with
    // 1, which is what a result of 1 requires.
    EXPECT_EQ(arr.sort_in_out(), 1);
    const std::vector<std::pair<double, int>> order{{1, -1}, {2, 1}, {2, -1}, {3, 1}};
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(arr.read(i), nullptr);
        EXPECT_EQ(arr.read(i)->s, order[i].first);
        EXPECT_EQ(arr.read(i)->direction, order[i].second);
        EXPECT_EQ(arr.read(i)->node, p);
        EXPECT_EQ(arr.read(i)->section, &sec);
    }
    EXPECT_EQ(arr.read(4), nullptr);
    EXPECT_EQ(arr.read(-1), nullptr);

    // A record added from a node has no section and direction 0. As the fifth one it has no
    // partner, so the sort reports 0 but the record can still be read.
    arr.add(q, 0.25, 0.75);  // odd count
    EXPECT_EQ(arr.sort_in_out(), 0);
    const YF_VU_CROSSING* from_node = arr.read(4);
    ASSERT_NE(from_node, nullptr);
    EXPECT_EQ(from_node->node, q);
    EXPECT_EQ(from_node->section, nullptr);
    EXPECT_EQ(from_node->y0, 0.25);
    EXPECT_EQ(from_node->y1, 0.75);
    EXPECT_EQ(from_node->direction, 0);

    // The count is even here, but the pair runs 1, -1, the reverse of the accepted order.
    YF_VU_CROSSING_ARRAY wrong;
    wrong.add(&sec, 1, 1);
    wrong.add(&sec, 2, -1);
    EXPECT_EQ(wrong.sort_in_out(), 0);
}

TEST(MeshVuCrossingTest, SmallRecordSizeStillHoldsACrossing) {
    // The requested 4 bytes are too few for a crossing, so the record size is raised. Twenty
    // records with distinct values would show any overlap between neighbours.
    YF_VU_CROSSING_ARRAY arr(4);
    EXPECT_GE(arr.record_bytes(), static_cast<int>(sizeof(YF_VU_CROSSING)));
    YF_VU_SET set;
    YF_VU_NODE *p = nullptr, *q = nullptr;
    set.make_edge(p, q);
    for (int i = 0; i < 20; ++i) arr.add(p, static_cast<double>(i), static_cast<double>(-i));
    EXPECT_EQ(arr.read(19)->y0, 19.0);
    EXPECT_EQ(arr.read(18)->y1, -18.0);
    EXPECT_EQ(arr.read(0)->node, p);
}

TEST(MeshVuCrossingTest, SectionDirectionFollowsAltitudes) {
    struct row {
        double start, end;
        int direction, up, down;
    };
    // Direction is the sign of end minus start; equal altitudes give 0, which is neither up nor
    // down.
    for (const row& r : {row{0, 1, 1, 1, 0}, row{1, 0, -1, 0, 1}, row{2, 2, 0, 0, 0}}) {
        YF_EDGE_SECTION sec(nullptr, 1, r.start, nullptr, 0, r.end);
        EXPECT_EQ(sec.direction, r.direction);
        EXPECT_EQ(sec.goes_up(), r.up);
        EXPECT_EQ(sec.goes_down(), r.down);
        EXPECT_EQ(sec.start_reflex, 1);
        EXPECT_EQ(sec.cursor_node, nullptr);
    }
}
