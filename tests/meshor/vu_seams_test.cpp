// Seams and poles: the seam frame's measures, and the cutting of boundary loops of faces on
// cylinders (closed in one direction) and tori (closed in both).
#include <gtest/gtest.h>

#include <cmath>

#include "meshor.hxx"
#include "vu_test_shapes.hxx"
#include "mesh_engine/par_values.hxx"
#include "mesh_engine/vu_array.hxx"
#include "mesh_engine/vu_flip.hxx"
#include "mesh_engine/vu_graph.hxx"
#include "mesh_engine/vu_seams.hxx"
#include "output/face_output.hxx"
#include "pipeline/boundary_exchange.hxx"
#include "pipeline/face_boundary.hxx"

namespace {

constexpr double two_pi = 2 * M_PI;

// The interior loops of the set after cutting.
void collect_interior(YF_VU_SET& set, YF_VU_ARRAY& loops) { yf_vu_collect_faces(&set, &loops, 1, 1, 0); }

YF_VU_NODE* loop_at(YF_VU_ARRAY& loops, int i) {
    void* item = nullptr;
    loops.read(i, item);
    return static_cast<YF_VU_NODE*>(item);
}

void add_loop(YF_VU_ARRAY& loops, YF_VU_SET& set, const std::vector<PAR_POS>& corners) {
    vu_polygon polygon = make_vu_polygon(set, corners, /*mark_exterior=*/true, /*cache_geometry=*/false);
    loops.add(polygon.inside[1]);
}

// Two boundary circles of a band, in a seam's frame: the lower one runs with increasing a,
// the upper one against it, each passing the seam once.
void add_band_circles(YF_VU_ARRAY& loops, YF_VU_SET& set, const YF_SEAM& seam) {
    const double a0 = seam.a_lo();
    const double third = seam.period() / 3;
    add_loop(loops, set, {seam.pos(a0, seam.b_lo()), seam.pos(a0 + third, seam.b_lo()), seam.pos(a0 + 2 * third, seam.b_lo())});
    add_loop(loops, set, {seam.pos(a0, seam.b_hi()), seam.pos(a0 + 2 * third, seam.b_hi()), seam.pos(a0 + third, seam.b_hi())});
}

}  // namespace

TEST(VuSeams, FrameMeasures) {
    const PAR_BOX box(PAR_POS(0, 0), PAR_POS(1, 2));
    const YF_SEAM along_v(nullptr, box, 1e-6, 1, /*singular_low=*/1, /*singular_high=*/0);
    EXPECT_EQ(along_v.is_singular(-1), 0);
    EXPECT_EQ(along_v.is_singular(1), 1);
    EXPECT_EQ(along_v.pos(0.5, -0.25).u, 0.25);
    EXPECT_EQ(along_v.pos(0.5, -0.25).v, 0.5);
    EXPECT_EQ(along_v.b_lo(), -1.0);
    EXPECT_EQ(along_v.transverse_vector().du, -1.0);
    const PAR_BOX back = along_v.get_par_box();
    EXPECT_EQ(back.low().u, 0.0);
    EXPECT_EQ(back.high().v, 2.0);
    const YF_SEAM tiny(nullptr, PAR_BOX(PAR_POS(0, 0), PAR_POS(1e-7, 1)), 1e-6, 0, 0, 0);
    EXPECT_EQ(tiny.seam_id(PAR_POS(5e-8, 0.5)), -1);
    const YF_SEAM unit(nullptr, PAR_BOX(PAR_POS(0, 0), PAR_POS(1, 1)), 1e-6, 0, 0, 1);
    EXPECT_DOUBLE_EQ(unit.regularize_step(0.7), -0.3);
    EXPECT_EQ(unit.nearest_seam_id(PAR_POS(0.5, 0)), 1);
    EXPECT_EQ(unit.pole_id(PAR_POS(0.3, 1)), 1);
    EXPECT_EQ(unit.pole_id(PAR_POS(0.3, 0)), 0);
    EXPECT_EQ(unit.edge_id(0), -1);
    double t = 0;
    PAR_POS x;
    ASSERT_EQ(unit.simple_crossing(PAR_POS(0.9, 0), PAR_POS(0.1, 1), t, x), 1);
    EXPECT_NEAR(t, 0.5, 1e-12);
    EXPECT_EQ(x.u, 0.0);
    EXPECT_NEAR(x.v, 0.5, 1e-12);
    ASSERT_EQ(unit.simple_crossing(PAR_POS(0.1, 0), PAR_POS(0.9, 0), t, x), 1);
    EXPECT_NEAR(t, 0.5, 1e-12);
    EXPECT_EQ(x.u, 1.0);
    EXPECT_EQ(unit.simple_crossing(PAR_POS(0.2, 0), PAR_POS(0.6, 0), t, x), 0);
    EXPECT_EQ(unit.simple_crossing(PAR_POS(0.0, 0), PAR_POS(0.9, 0), t, x), 0);  // starts on the seam
}

// A band round a cylinder bounded by two circles becomes one rectangle between the two copies
// of the seam, whichever parameter the surface is closed in.
TEST(VuSeams, CylinderBandIsCutIntoOneLoop) {
    for (int along_v : {0, 1}) {
        YF_VU_SET set;
        use_test_splitter(set);
        const PAR_BOX box = along_v ? PAR_BOX(PAR_POS(0, 0), PAR_POS(1, two_pi)) : PAR_BOX(PAR_POS(0, 0), PAR_POS(two_pi, 1));
        const YF_SEAM seam(nullptr, box, 1e-6, along_v, 0, 0);
        YF_VU_ARRAY loops;
        add_band_circles(loops, set, seam);
        EXPECT_NEAR(area(&loops), 0.0, 1e-12);
        split_single_seam(&set, &loops, seam);
        YF_VU_ARRAY cut;
    collect_interior(set, cut);
        ASSERT_EQ(cut.count(), 1) << along_v;
        YF_VU_NODE* loop = loop_at(cut, 0);
        EXPECT_EQ(yf_vu_face_loop_size(loop), 8);
        EXPECT_NEAR(area(loop), two_pi, 1e-9) << along_v;
        int on_low = 0, on_high = 0;
        YF_VU_NODE* n = loop;
        do {
            on_low += seam.seam_id(n) < 0;
            on_high += seam.seam_id(n) > 0;
            n = n->fsucc();
        } while (n != loop);
        EXPECT_EQ(on_low, 2);
        EXPECT_EQ(on_high, 2);
        EXPECT_EQ(splits, 0);
    }
}

// A patch straddling the seam: its two crossing edges are split at the seam and the patch
// becomes two loops, one against each copy.
TEST(VuSeams, PatchAcrossTheSeamIsSplitInTwo) {
    YF_VU_SET set;
    use_test_splitter(set);
    const YF_SEAM seam(nullptr, PAR_BOX(PAR_POS(0, 0), PAR_POS(1, 1)), 1e-6, 0, 0, 0);
    YF_VU_ARRAY loops;
    add_loop(loops, set, {{0.9, 0.25}, {0.1, 0.25}, {0.1, 0.75}, {0.9, 0.75}});
    split_single_seam(&set, &loops, seam);
    EXPECT_EQ(splits, 2);
    YF_VU_ARRAY cut;
    collect_interior(set, cut);
    ASSERT_EQ(cut.count(), 2);
    double total = 0;
    for (int i = 0; i < 2; ++i) {
        YF_VU_NODE* loop = loop_at(cut, i);
        EXPECT_NEAR(area(loop), 0.05, 1e-12);
        total += area(loop);
        YF_VU_NODE* n = loop;
        do {
            EXPECT_GE(n->u(), 0.0);
            EXPECT_LE(n->u(), 1.0);
            n = n->fsucc();
        } while (n != loop);
    }
    EXPECT_NEAR(total, 0.1, 1e-12);
    for (YF_VU_NODE* n : live_nodes(set)) EXPECT_EQ(n->edge_mate()->edge_mate(), n);
}

// A face whose loops are only holes covers the whole cylinder: the outer band is added.
TEST(VuSeams, HolesOnlyCylinderGetsItsOuterBoundary) {
    YF_VU_SET set;
    const YF_SEAM seam(nullptr, PAR_BOX(PAR_POS(0, 0), PAR_POS(two_pi, 2)), 1e-6, 0, 0, 0);
    YF_VU_ARRAY loops;
    add_loop(loops, set, {{1, 0.5}, {1, 1.5}, {2, 1.5}, {2, 0.5}});  // clockwise: a hole
    ASSERT_LT(area(&loops), 0);
    split_single_seam(&set, &loops, seam);
    YF_VU_ARRAY cut;
    collect_interior(set, cut);
    ASSERT_EQ(cut.count(), 2);
    EXPECT_NEAR(area(&cut), 2 * two_pi - 1, 1e-9);
    int band_loops = 0;
    for (int i = 0; i < 2; ++i)
        if (yf_vu_face_loop_size(loop_at(cut, i)) == 8) {
            ++band_loops;
            EXPECT_NEAR(area(loop_at(cut, i)), 2 * two_pi, 1e-9);
        }
    EXPECT_EQ(band_loops, 1);
}

TEST(VuSeams, HolesOnlyTorusGetsTheSixBySixBoundary) {
    YF_VU_SET set;
    const PAR_BOX box(PAR_POS(0, 0), PAR_POS(two_pi, two_pi));
    const YF_SEAM seam_u(nullptr, box, 1e-6, 0, 0, 0);
    const YF_SEAM seam_v(nullptr, box, 1e-6, 1, 0, 0);
    YF_VU_ARRAY loops;
    add_loop(loops, set, {{2, 2}, {2, 3}, {3, 3}, {3, 2}});
    split_double_seam(&set, &loops, seam_u, seam_v);
    YF_VU_ARRAY cut;
    collect_interior(set, cut);
    ASSERT_EQ(cut.count(), 2);
    EXPECT_NEAR(area(&cut), two_pi * two_pi - 1, 1e-9);
    bool torus_loop = false;
    for (int i = 0; i < 2; ++i) torus_loop |= yf_vu_face_loop_size(loop_at(cut, i)) == 24;
    EXPECT_TRUE(torus_loop);
    yf_wrap_free_storage();
}

// A band round a torus crosses only the u seam; it is cut like the cylinder's.
TEST(VuSeams, TorusBandIsCutAlongItsOneSeam) {
    YF_VU_SET set;
    use_test_splitter(set);
    const PAR_BOX box(PAR_POS(0, 0), PAR_POS(two_pi, two_pi));
    const YF_SEAM seam_u(nullptr, box, 1e-6, 0, 0, 0);
    const YF_SEAM seam_v(nullptr, box, 1e-6, 1, 0, 0);
    const YF_SEAM band(nullptr, PAR_BOX(PAR_POS(0, 1), PAR_POS(two_pi, 2)), 1e-6, 0, 0, 0);
    YF_VU_ARRAY loops;
    add_band_circles(loops, set, band);
    split_double_seam(&set, &loops, seam_u, seam_v);
    YF_VU_ARRAY cut;
    collect_interior(set, cut);
    ASSERT_EQ(cut.count(), 1);
    EXPECT_NEAR(area(loop_at(cut, 0)), two_pi, 1e-9);
}

namespace {

// Every interior loop after a double seam cut lies in the box and never jumps across it, and
// the loops together cover `expected` of it.
void expect_cut_cleanly(YF_VU_SET& set, const PAR_BOX& box, double expected) {
    YF_VU_ARRAY cut;
    collect_interior(set, cut);
    ASSERT_GT(cut.count(), 0);
    double total = 0;
    for (int i = 0; i < cut.count(); ++i) {
        YF_VU_NODE* loop = loop_at(cut, i);
        total += area(loop);
        YF_VU_NODE* n = loop;
        int steps = 0;
        do {
            EXPECT_GE(n->u(), box.low().u - 1e-9);
            EXPECT_LE(n->u(), box.high().u + 1e-9);
            EXPECT_GE(n->v(), box.low().v - 1e-9);
            EXPECT_LE(n->v(), box.high().v + 1e-9);
            EXPECT_LT(std::fabs(n->fsucc()->u() - n->u()), M_PI) << "jump in u at " << n->u() << " " << n->v();
            EXPECT_LT(std::fabs(n->fsucc()->v() - n->v()), M_PI) << "jump in v at " << n->u() << " " << n->v();
            n = n->fsucc();
        } while (n != loop && ++steps < 10000);
    }
    EXPECT_NEAR(total, expected, 1e-9);
    for (YF_VU_NODE* n : live_nodes(set)) EXPECT_EQ(n->edge_mate()->edge_mate(), n);
}

// The loop of a face cut from a whole torus by one circle round the tube (v = v0) and one round
// the axis (u = u0): the square of side 2 pi from (u0, v0), its sides a third of a turn apart,
// each point taken into the box.
std::vector<PAR_POS> torus_square_loop(double u0, double v0) {
    auto wrap = [](double x) { return x >= two_pi ? x - two_pi : x; };
    std::vector<PAR_POS> loop;
    const double third = two_pi / 3;
    for (int side = 0; side < 4; ++side)
        for (int k = 0; k < 3; ++k) {
            const double t = k * third;
            switch (side) {
            case 0: loop.push_back({wrap(u0 + t), v0}); break;                  // round the tube
            case 1: loop.push_back({u0, wrap(v0 + t)}); break;                  // round the axis
            case 2: loop.push_back({wrap(u0 + two_pi - t), v0}); break;         // back round the tube
            default: loop.push_back({u0, wrap(v0 + two_pi - t)}); break;        // back round the axis
            }
        }
    return loop;
}

}  // namespace

// A face covering the whole torus but for one circle round the tube and one round the axis:
// its one loop crosses both seams, the corner where the seams meet lies inside it and becomes
// one vertex with a use at each corner of the box.
TEST(VuSeams, TorusCutByTwoCirclesCoversTheBox) {
    const PAR_BOX box(PAR_POS(0, 0), PAR_POS(two_pi, two_pi));
    const YF_SEAM seam_u(nullptr, box, 1e-6, 0, 0, 0);
    const YF_SEAM seam_v(nullptr, box, 1e-6, 1, 0, 0);
    for (const PAR_POS& at : {PAR_POS(1, 2), PAR_POS(4, 0.5), PAR_POS(0.3, 5)}) {
        SCOPED_TRACE(testing::Message() << at.u << " " << at.v);
        YF_VU_SET set;
        use_test_splitter(set);
        YF_VU_ARRAY loops;
        add_loop(loops, set, torus_square_loop(at.u, at.v));
        split_double_seam(&set, &loops, seam_u, seam_v);
        EXPECT_EQ(splits, 4);
        expect_cut_cleanly(set, box, two_pi * two_pi);
        // The corner: one vertex whose four uses stand at the four corners of the box.
        int corner_uses = 0;
        for (YF_VU_NODE* n : live_nodes(set)) {
            if (seam_u.seam_id(n) == 0 || seam_v.seam_id(n) == 0) continue;
            ++corner_uses;
            int around = 0;
            YF_VU_NODE* k = n;
            do {
                ++around;
                k = k->vsucc();
            } while (k != n && around < 10);
            EXPECT_EQ(around, 4);
        }
        EXPECT_EQ(corner_uses, 4);
    }
    yf_wrap_free_storage();
}

// Bands round the axis whose loops cross one seam only: one that holds the other seam runs
// through the corner (the records' first crossing goes from low to high), one that does not
// is cut along its seam alone.
TEST(VuSeams, TorusBandsAcrossOneSeamCloseTheCornersTheyHold) {
    const PAR_BOX box(PAR_POS(0, 0), PAR_POS(two_pi, two_pi));
    const YF_SEAM seam_u(nullptr, box, 1e-6, 0, 0, 0);
    const YF_SEAM seam_v(nullptr, box, 1e-6, 1, 0, 0);
    const double third = two_pi / 3;
    struct band {
        double u_low, u_high;  // the band runs from u_low up to u_high, through u = 0 when u_high < u_low
        double area;
    };
    for (const band& b : {band{5, 1, (two_pi - 4) * two_pi}, band{1, 5, 4 * two_pi}, band{2, 0.5, (two_pi - 1.5) * two_pi}}) {
        SCOPED_TRACE(testing::Message() << b.u_low << " " << b.u_high);
        YF_VU_SET set;
        use_test_splitter(set);
        YF_VU_ARRAY loops;
        // The circle at u_high runs up in v (the band on its left, below in u), the one at
        // u_low runs down.
        add_loop(loops, set, {{b.u_high, 0.5}, {b.u_high, 0.5 + third}, {b.u_high, 0.5 + 2 * third}});
        add_loop(loops, set, {{b.u_low, 1.5}, {b.u_low, 1.5 - third + two_pi}, {b.u_low, 1.5 - 2 * third + two_pi}});
        split_double_seam(&set, &loops, seam_u, seam_v);
        expect_cut_cleanly(set, box, b.area);
    }
    yf_wrap_free_storage();
}

// At a pole a loop that turns back the short way keeps one undivided null edge; one that goes
// the long way round is routed through the seam.
TEST(VuSeams, PolePointsBecomeNullEdges) {
    const YF_SEAM seam(nullptr, PAR_BOX(PAR_POS(0, 0), PAR_POS(1, 1)), 1e-6, 0, 0, /*singular_high=*/1);
    {
        YF_VU_SET set;
        vu_polygon p = make_vu_polygon(set, {{0.2, 0.5}, {0.8, 0.5}, {0.8, 0.9}, {0.5, 1.0}, {0.2, 0.9}}, true, false);
        YF_VU_ARRAY loops;
        loops.add(p.inside[0]);
        split_single_seam(&set, &loops, seam);
        YF_VU_NODE* r = p.inside[2]->fsucc();
        ASSERT_EQ(r->fsucc(), p.inside[3]);
        EXPECT_EQ(yf_vu_face_loop_size(p.inside[0]), 6);
        EXPECT_EQ(r->get_null(), 1);
        EXPECT_EQ(r->edge_mate()->get_null(), 1);
        EXPECT_NEAR(r->u(), 0.8, 1e-12);
        EXPECT_NEAR(r->v(), 1.0, 1e-12);
        EXPECT_NEAR(p.inside[3]->u(), 0.2, 1e-12);
        EXPECT_NEAR(p.inside[3]->v(), 1.0, 1e-12);
    }
    {
        YF_VU_SET set;
        vu_polygon p = make_vu_polygon(set, {{0.2, 0.9}, {0.5, 1.0}, {0.8, 0.9}, {0.8, 0.5}, {0.2, 0.5}}, true, false);
        YF_VU_ARRAY loops;
        loops.add(p.inside[3]);
        split_single_seam(&set, &loops, seam);
        YF_VU_NODE* r = p.inside[0]->fsucc();
        YF_VU_NODE* through = r->fsucc();
        ASSERT_EQ(through->fsucc(), p.inside[1]);
        EXPECT_NEAR(r->u(), 0.2, 1e-12);
        EXPECT_EQ(seam.seam_id(through), 1);
        EXPECT_EQ(through->get_null(), 1);
        EXPECT_NEAR(p.inside[1]->u(), 0.8, 1e-12);
        EXPECT_NEAR(through->v(), 1.0, 1e-12);
    }
    yf_wrap_free_storage();
}

TEST(VuSeams, CylinderEdgeBuilderMakesTwoRingsAndASeam) {
    YF_VU_SET set;
    yf_vu_build_cylinder_edge(&set, PAR_BOX(PAR_POS(0, 0), PAR_POS(1, two_pi)), 3, 2, 0, 1);
    YF_VU_ARRAY loops;
    collect_interior(set, loops);
    ASSERT_EQ(loops.count(), 1);
    YF_VU_NODE* loop = loop_at(loops, 0);
    EXPECT_EQ(yf_vu_face_loop_size(loop), 3 + 2 + 3 + 2);
    EXPECT_NEAR(area(loop), two_pi, 1e-9);
    int null_nodes = 0;
    YF_VU_NODE* n = loop;
    do {
        if (n->get_null()) {
            ++null_nodes;
            EXPECT_EQ(n->u(), 1.0);  // the ring at u_hi is the singular one
        }
        n = n->fsucc();
    } while (n != loop);
    EXPECT_EQ(null_nodes, 3);
}
