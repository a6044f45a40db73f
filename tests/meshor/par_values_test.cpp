// Parameter-plane values and parameter-frame transforms against closed forms and inverses.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "meshor.hxx"
#include "mesh_engine/par_values.hxx"
#include "pipeline/boundary_exchange.hxx"
#include "pipeline/face_boundary.hxx"

// Checks intervals, points, vectors, unit directions, boxes and frame transforms in the parameter
// plane, mostly by exact equality. The tests share no fixture. Later ones rely on behaviour that
// earlier ones pin down: a box reports its extent as intervals, and transforms take and return
// points. An empty interval or box reads back as low 1 and high 0, so callers have to ask empty()
// before they use the ends.
TEST(MeshIntervalTest, ConstructionAndEmptyReading) {
    // A start beyond the end makes the interval empty, and the given ends are not kept: 2 to 1
    // reads back as 1 to 0.
    INTERVAL reversed(2.0, 1.0);
    EXPECT_TRUE(reversed.empty());
    EXPECT_EQ(reversed.start_pt(), 1.0);
    EXPECT_EQ(reversed.end_pt(), 0.0);
    INTERVAL single(3.5);
    EXPECT_FALSE(single.empty());
    EXPECT_EQ(single.start_pt(), 3.5);
    EXPECT_EQ(single.end_pt(), 3.5);
    EXPECT_TRUE(INTERVAL().empty());
}

// An empty operand adds nothing to a union, on either side. Two disjoint intervals give the span
// that covers both and the gap between them: 3..4 with 1..2 becomes 1..4.
TEST(MeshIntervalTest, UnionTable) {
    struct Case {
        INTERVAL left, right;
        int empty;
        double start, end;
    };
    const Case cases[] = {
        {INTERVAL(), INTERVAL(3, 4), 0, 3, 4},
        {INTERVAL(3, 4), INTERVAL(), 0, 3, 4},
        {INTERVAL(), INTERVAL(), 1, 1, 0},
        {INTERVAL(3, 4), INTERVAL(1, 2), 0, 1, 4},
        {INTERVAL(3, 4), INTERVAL(3.5, 9), 0, 3, 9},
    };
    for (const Case& c : cases) {
        // The cases are const and |= changes its left operand, so each case works on a copy.
        INTERVAL got = c.left;
        got |= c.right;
        EXPECT_EQ(got.empty(), c.empty);
        EXPECT_EQ(got.start_pt(), c.start);
        EXPECT_EQ(got.end_pt(), c.end);
    }
}

TEST(MeshParPosTest, ArithmeticClosedForms) {
    PAR_POS a(1, 2), b(4, -2);
    // Point minus point is a vector: (4 - 1, -2 - 2) = (3, -4).
    PAR_VEC d = b - a;
    EXPECT_EQ(d.du, 3);
    EXPECT_EQ(d.dv, -4);
    PAR_POS c = a + d;
    EXPECT_EQ(c.u, 4);
    EXPECT_EQ(c.v, -2);
    c = b - d;
    EXPECT_EQ(c.u, 1);
    EXPECT_EQ(c.v, 2);
    PAR_POS m = a;
    // += changes m and also yields the new value, so one half is read from each: u = 1 + 1 from
    // the result, v = 2 + 1 from m.
    PAR_POS returned = (m += PAR_VEC(1, 1));
    EXPECT_EQ(returned.u, 2);
    EXPECT_EQ(m.v, 3);
    m -= PAR_VEC(2, 3);
    EXPECT_EQ(m.u, 0);
    EXPECT_EQ(m.v, 0);
    PAR_VEC s = 2.0 * d;
    EXPECT_EQ(s.du, 6);
    EXPECT_EQ((d * 0.5).dv, -2);
    EXPECT_EQ((d / 2.0).du, 1.5);
    // % is the dot product: 3 * 2 + (-4) * 1 = 2.
    EXPECT_EQ(d % PAR_VEC(2, 1), 2);
    // The sign gives the side of the third point relative to the line from the first to the
    // second: positive to the left, negative to the right, zero when the three are in line.
    EXPECT_EQ(cross(PAR_POS(0, 0), PAR_POS(1, 0), PAR_POS(1, 1)), 1);
    EXPECT_EQ(cross(PAR_POS(0, 0), PAR_POS(1, 0), PAR_POS(1, -1)), -1);
    EXPECT_EQ(cross(PAR_POS(0, 0), PAR_POS(1, 0), PAR_POS(2, 0)), 0);
}

// A zero vector has no direction and stays (0, 0) instead of being divided by its length. (3, 4)
// has length 5 and becomes (0.6, 0.8).
TEST(MeshParDirTest, NormalisationTable) {
    struct Case {
        PAR_DIR dir;
        double du, dv;
    };
    const Case cases[] = {
        {PAR_DIR(PAR_VEC(0, 0)), 0, 0}, {PAR_DIR(0, 0), 0, 0},
        {PAR_DIR(3, 4), 0.6, 0.8},      {PAR_DIR(PAR_VEC(0, -2)), 0, -1},
        {PAR_DIR(), 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(c.dir.du, c.du);
        EXPECT_DOUBLE_EQ(c.dir.dv, c.dv);
    }
}

TEST(MeshParBoxTest, EmptyBoxWidensToPointThenStrictly) {
    PAR_BOX box;
    EXPECT_TRUE(box.empty());
    EXPECT_TRUE(box.u_range().empty());
    EXPECT_TRUE(box.v_range().empty());
    // The first point added to an empty box sets both corners, so the box is a point and no longer
    // empty. The 1 and 0 of the empty reading must not take part in the widening.
    PAR_BOX returned = (box |= PAR_POS(5, 6));
    EXPECT_FALSE(box.empty());
    EXPECT_FALSE(returned.empty());
    EXPECT_EQ(box.low().u, 5);
    EXPECT_EQ(box.low().v, 6);
    EXPECT_EQ(box.high().u, 5);
    EXPECT_EQ(box.high().v, 6);
    // Each component widens separately: u grows to 5..7 and v to 2..6.
    box |= PAR_POS(7, 2);
    EXPECT_EQ(box.low().v, 2);
    EXPECT_EQ(box.high().u, 7);
    EXPECT_EQ(box.u_range().start_pt(), 5);
    EXPECT_EQ(box.v_range().end_pt(), 6);
}

// Corners are kept as given, without sorting. The box does not count as empty although u runs from
// 2 to 1, so an empty range has to be tested for each direction.
TEST(MeshParBoxTest, UnorderedCornersGiveEmptyRange) {
    PAR_BOX box(PAR_POS(2, 0), PAR_POS(1, 1));
    EXPECT_FALSE(box.empty());
    EXPECT_TRUE(box.u_range().empty());
    EXPECT_FALSE(box.v_range().empty());
    EXPECT_EQ(box.low().u, 2);
}

// An empty box leaves the other operand unchanged. Otherwise the low corner takes the smaller
// components and the high corner the larger: (1, 2)-(3, 4) with (0, 3)-(2, 9) gives (0, 2)-(3, 9).
TEST(MeshParBoxTest, BoxUnionTable) {
    struct Case {
        PAR_BOX a, b;
        int empty;
        double lu, lv, hu, hv;
    };
    const Case cases[] = {
        {PAR_BOX(), PAR_BOX(PAR_POS(1, 2), PAR_POS(3, 4)), 0, 1, 2, 3, 4},
        {PAR_BOX(PAR_POS(1, 2), PAR_POS(3, 4)), PAR_BOX(), 0, 1, 2, 3, 4},
        {PAR_BOX(PAR_POS(1, 2), PAR_POS(3, 4)), PAR_BOX(PAR_POS(0, 3), PAR_POS(2, 9)), 0, 0, 2, 3,
         9},
        {PAR_BOX(), PAR_BOX(), 1, 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        PAR_BOX u = c.a | c.b;
        // The in-place union must agree with the binary one, so both results go through the same
        // checks.
        PAR_BOX in_place = c.a;
        in_place |= c.b;
        for (const PAR_BOX& got : {u, in_place}) {
            EXPECT_EQ(got.empty(), c.empty);
            EXPECT_EQ(got.low().u, c.lu);
            EXPECT_EQ(got.low().v, c.lv);
            EXPECT_EQ(got.high().u, c.hu);
            EXPECT_EQ(got.high().v, c.hv);
        }
    }
}

TEST(MeshParTransTest, ClosedFormsAndExactInverses) {
    struct Case {
        std::shared_ptr<YF_PAR_TRANS> trans;
        double xu, xv;  // image of (3, 5)
        int identity;
        bool exact;  // rotations and flips invert bit for bit
    };
    // YF_PAR_TRANS_CLOCKWISE_90 takes (u, v) to (-v, u), so (3, 5) becomes (-5, 3). The scaled 45
    // degree turn takes it to (u - v, u + v) = (-2, 8). A scale by (1, 1) moves nothing but still
    // answers 0 to identity(), so that answer is no test of whether points move.
    const Case cases[] = {
        {std::make_shared<YF_PAR_TRANS>(), 3, 5, 1, true},
        {std::make_shared<YF_PAR_TRANS_FLIP_X>(), -3, 5, 0, true},
        {std::make_shared<YF_PAR_TRANS_CLOCKWISE_90>(), -5, 3, 0, true},
        {std::make_shared<YF_PAR_TRANS_CLOCKWISE_180>(), -3, -5, 0, true},
        {std::make_shared<YF_PAR_TRANS_COUNTERCLOCKWISE_90>(), 5, -3, 0, true},
        {std::make_shared<YF_PAR_TRANS_SCALED_CCW_45>(), -2, 8, 0, false},
        {std::make_shared<YF_PAR_TRANS_SCALE>(2, 0.5), 6, 2.5, 0, false},
        {std::make_shared<YF_PAR_TRANS_SCALE>(1, 1), 3, 5, 0, false},
    };
    const PAR_POS samples[] = {{0.1, -7.3}, {1e6, 3.25}, {-2.5, 0}};
    for (const Case& c : cases) {
        PAR_POS image = c.trans->xform(PAR_POS(3, 5));
        EXPECT_EQ(image.u, c.xu);
        EXPECT_EQ(image.v, c.xv);
        EXPECT_EQ(c.trans->identity(), c.identity);
        for (const PAR_POS& p : samples) {
            PAR_POS back = c.trans->invert(c.trans->xform(p));
            // Sign changes and swaps lose no bits, so their tolerance is 0. Scaled transforms may
            // round, in proportion to the size of the point: about 7.4e-15 for (0.1, -7.3).
            const double tol = c.exact ? 0.0 : 1e-15 * (std::fabs(p.u) + std::fabs(p.v));
            EXPECT_NEAR(back.u, p.u, tol);
            EXPECT_NEAR(back.v, p.v, tol);
        }
    }
    // (1, 0) goes to (1 - 0, 1 + 0) = (1, 1), longer by the square root of 2, and the inverse has
    // to take that factor out again.
    YF_PAR_TRANS_SCALED_CCW_45 ccw45;
    PAR_POS image = ccw45.xform(PAR_POS(1, 0));
    EXPECT_EQ(image.u, 1);
    EXPECT_EQ(image.v, 1);
    PAR_POS back = ccw45.invert(image);
    EXPECT_EQ(back.u, 1);
    EXPECT_EQ(back.v, 0);
}

TEST(MeshParTransTest, ScaleByZeroPassesComponentUnchanged) {
    YF_PAR_TRANS_SCALE scale(2, 0);
    PAR_POS image = scale.xform(PAR_POS(3, 5));
    EXPECT_EQ(image.u, 6);
    EXPECT_EQ(image.v, 0);
    // A zero factor cannot be divided out, so invert leaves v alone: (6, 5) becomes (6 / 2, 5).
    // The forward transform has already turned v into 0, so a round trip does not bring v back.
    PAR_POS back = scale.invert(PAR_POS(6, 5));
    EXPECT_EQ(back.u, 3);
    EXPECT_EQ(back.v, 5);
    YF_PAR_TRANS_SCALE copy = scale;
    EXPECT_EQ(copy.xform(PAR_POS(1, 1)).u, 2);
}

TEST(MeshParTransTest, SharedFrameTableOrder) {
    EXPECT_EQ(yf_identity_trans()->identity(), 1);
    const PAR_POS p(1, 2);
    // The order of the table is part of the contract: unchanged, half turn, (-v, u), (v, -u).
    const double expected[4][2] = {{1, 2}, {-1, -2}, {-2, 1}, {2, -1}};
    for (int i = 0; i < 4; ++i) {
        // The assertion ends the test on a null entry, before the next line dereferences it.
        ASSERT_NE(yf_frame_trans(i), nullptr);
        PAR_POS image = yf_frame_trans(i)->xform(p);
        EXPECT_EQ(image.u, expected[i][0]) << i;
        EXPECT_EQ(image.v, expected[i][1]) << i;
    }
    // Indices outside 0 to 3 give null rather than the nearest entry.
    EXPECT_EQ(yf_frame_trans(4), nullptr);
    EXPECT_EQ(yf_frame_trans(-1), nullptr);
}
