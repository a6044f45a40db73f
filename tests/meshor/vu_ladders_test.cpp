// Ladders: line altitudes and id ranges, counts from the ruling set-up, balancing, and grid
// lines laid across a face's boundary sections.
#include <gtest/gtest.h>

#include <cmath>

#include "meshor.hxx"
#include "vu_test_shapes.hxx"
#include "mesh_engine/containers.hxx"
#include "mesh_engine/par_values.hxx"
#include "mesh_engine/param_arrays.hxx"
#include "mesh_engine/surface_prop.hxx"
#include "mesh_engine/vu_array.hxx"
#include "mesh_engine/vu_flip.hxx"
#include "mesh_engine/vu_graph.hxx"
#include "mesh_engine/vu_ladders.hxx"
#include "mesh_engine/vu_sections.hxx"
#include "output/face_output.hxx"
#include "pipeline/boundary_exchange.hxx"
#include "pipeline/face_boundary.hxx"
#include "pipeline/working_face.hxx"

TEST(VuLadders, UniformLinesAndIdRanges) {
    YF_LADDER ladder(4, 2, nullptr, 0.0, 1.0);
    EXPECT_EQ(ladder.get_db(), 0.25);
    double y = 0;
    EXPECT_EQ(ladder.get_internal_altitude(0, y), 0);
    for (unsigned id = 1; id <= 3; ++id) {
        EXPECT_EQ(ladder.get_internal_altitude(id, y), 1);
        EXPECT_EQ(y, 0.25 * id);
    }
    EXPECT_EQ(ladder.get_internal_altitude(4, y), 0);
    int first = 0, last = 0;
    ladder.select_internal_id_range(0.3, 0.9, first, last);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 3);
    // A ladder is degenerate with no intervals or with no height (low equal to high). Both report
    // a spacing of 1.0 rather than 0 or infinity, so dividing by the spacing stays finite.
    EXPECT_EQ(YF_LADDER(0, 2, nullptr, 0.0, 1.0).degenerate(), 1);
    EXPECT_EQ(YF_LADDER(0, 2, nullptr, 0.0, 1.0).get_db(), 1.0);
    EXPECT_EQ(YF_LADDER(3, 2, nullptr, 2.0, 2.0).degenerate(), 1);
    EXPECT_EQ(YF_LADDER(3, 2, nullptr, 2.0, 2.0).get_db(), 1.0);
    struct Case {
        int n, max;
        unsigned count;
    };
    // A maximum of 0 means no limit, so 10 stays 10, while a maximum of 6 cuts it to 6. A
    // requested count of 0 leaves the ladder's own 4 in place, which is why each case starts from
    // a fresh ladder.
    for (const Case& c : {Case{10, 6, 6}, Case{10, 0, 10}, Case{0, 5, 4}}) {
        YF_LADDER l(4, 2, nullptr, 0.0, 1.0);
        l.reset_count(c.n, c.max);
        EXPECT_EQ(l.count(), c.count) << c.n << " " << c.max;
    }
    EXPECT_EQ(YF_LADDER(4, 1, nullptr, 0, 1).get_dir().dv, 1.0);
    EXPECT_EQ(YF_LADDER(4, 2, nullptr, 0, 1).get_dir().du, 1.0);
    // The u-direction ladder works in the clockwise-90 frame, whose v is the surface's u.
    const YF_PAR_TRANS_CLOCKWISE_90 quarter;
    // The box is 1 wide in u and 5 high in v, so bounds of 2 and 3 can only have come from u. The
    // direction is given back in the surface's parameters, where the quarter turn makes it run
    // towards negative v.
    const YF_LADDER across(4, 3, &quarter, PAR_BOX(PAR_POS(2, 0), PAR_POS(3, 5)));
    EXPECT_EQ(across.low(), 2.0);
    EXPECT_EQ(across.high(), 3.0);
    EXPECT_EQ(across.get_dir().du, 0.0);
    EXPECT_EQ(across.get_dir().dv, -1.0);
}

TEST(VuLadders, ListedLines) {
    const double lines[] = {0.0, 0.1, 0.4, 1.0};
    // Here the first argument counts lines, both ends included, so 4 listed lines make 3
    // intervals.
    YF_VAR_LADDER ladder(4, 2, nullptr, 0.0, 1.0, lines);
    EXPECT_EQ(ladder.count(), 3u);
    EXPECT_EQ(ladder.altitude(2), 0.4);
    // An id past the last line is held to the last altitude instead of reading beyond the list.
    EXPECT_EQ(ladder.altitude(9), 1.0);
    EXPECT_NEAR(ladder.min_step(), 0.1, 1e-12);
    int first = 0, last = 0;
    // Unlike the uniform case above, both ids found here lie inside the range: 0.1 and 0.4 are
    // between 0.05 and 0.5.
    ladder.select_internal_id_range(0.05, 0.5, first, last);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 2);
    // The repeated 0.5 is kept as a line, so the count is still 3, but its zero gap is left out of
    // min_step, which reports 0.5.
    const double more[] = {0, 0.5, 0.5, 1};
    ladder.reset_lines(more, 4);
    EXPECT_EQ(ladder.count(), 3u);
    EXPECT_EQ(ladder.min_step(), 0.5);
    YF_LADDER* owned = new YF_VAR_LADDER(4, 2, nullptr, 0.0, 1.0, lines);
    delete owned;  // through the virtual destructor
}

TEST(VuLadders, RulingCountsFromSurfaceProperties) {
    SURFACE_PROP plane;
    plane.u_scale = plane.v_scale = plane.u_speed = plane.v_speed = 1.0;
    const PAR_BOX box(PAR_POS(0, 0), PAR_POS(1, 1));
    struct Case {
        double stol, hmax, ntol, max_step;
        int min_lines, max_lines;
        unsigned count;
    };
    // A zero switches a condition off. With hmax 0.3, 1 / 0.3 = 3.3 rounds up to 4; a max_step of
    // 0.1 is stricter and gives 10; a minimum of 7 lifts the 4; hmax 0.01 asks for 100 and is held
    // to 50. In the last case the surface and normal tolerances ask for no subdivision of a plane.
    const Case plane_cases[] = {
        {0, 0.3, 0, 0, 0, 0, 4},   {0, 0, 0, 0, 0, 0, 1},    {0, 0.3, 0, 0.1, 0, 0, 10},
        {0, 0.3, 0, 0, 7, 0, 7},   {0, 0.01, 0, 0, 0, 50, 50}, {0.1, 0, 15, 0, 0, 0, 1},
    };
    for (const Case& c : plane_cases) {
        YF_LADDER* l = yf_setup_ruling(INTERVAL(0, 1), plane, c.stol, c.hmax, c.ntol, c.max_step, c.min_lines,
                                       c.max_lines, nullptr, 2, box);
        EXPECT_EQ(l->count(), c.count) << c.hmax << " " << c.max_step;
        delete l;
    }
    SURFACE_PROP sphere;
    // Speed equal to radius makes a parameter step equal to the angle turned, so the interval 0 to
    // pi is half a turn.
    for (double* f : {&sphere.v_radius, &sphere.u_radius, &sphere.u_speed, &sphere.v_speed, &sphere.u_scale,
                      &sphere.v_scale, &sphere.v_sag_radius, &sphere.u_sag_radius})
        *f = 2.0;
    // Normal tolerance 15 degrees over half a turn: 12 steps.
    YF_LADDER* angle = yf_setup_ruling(INTERVAL(0, M_PI), sphere, 0, 0, 15, 0, 0, 0, nullptr, 1, box);
    EXPECT_EQ(angle->count(), 12u);
    delete angle;
    // Sagitta 0.01 on radius 2: step 2 acos(0.995) = 0.2 rad, over pi: 16 steps.
    YF_LADDER* sag = yf_setup_ruling(INTERVAL(0, M_PI), sphere, 0.01, 0, 0, 0, 0, 0, nullptr, 1, box);
    // Adding 0.9 before truncation rounds up unless the excess is under a tenth of a step: pi /
    // 0.2 is about 15.7, and 16.6 truncates to 16.
    EXPECT_EQ(sag->count(), static_cast<unsigned>(M_PI / (2 * std::acos(0.995)) + 0.9));
    delete sag;
}

TEST(VuLadders, DualConditionsKeepCellsWithinTheAspectRatio) {
    YF_LADDER fine(10, 1, nullptr, 0.0, 1.0);
    YF_LADDER coarse(2, 2, nullptr, 0.0, 1.0);
    // The steps start at 0.1 and 0.5. A ratio of 0.5 lets the longer be twice the shorter, so the
    // coarse ladder goes to a step of 0.2, which is 5 intervals. The finer ladder is never thinned
    // to match.
    yf_dual_ruling_conditions(&fine, &coarse, 1.0, 1.0, 0.5, 0);
    EXPECT_EQ(fine.count(), 10u);
    EXPECT_EQ(coarse.count(), 5u);
    YF_LADDER a(2, 1, nullptr, 0.0, 1.0);
    YF_LADDER b(10, 2, nullptr, 0.0, 1.0);
    // The ratio alone would again ask for 5 intervals; the limit of 4 wins, even though the cells
    // then stay outside the ratio.
    yf_dual_ruling_conditions(&a, &b, 1.0, 1.0, 2.0, 4);
    EXPECT_EQ(a.count(), 4u);  // capped
    YF_LADDER c(2, 1, nullptr, 0.0, 1.0);
    YF_LADDER d(10, 2, nullptr, 0.0, 1.0);
    // A ratio of 0 turns balancing off, so 2 against 10 is left as it is.
    yf_dual_ruling_conditions(&c, &d, 1.0, 1.0, 0.0, 0);
    EXPECT_EQ(c.count(), 2u);
}

// A rectangle with a ladder of 4 intervals: its sides are split at the three lines and the
// lines become grid edges joining the left and right sides.
TEST(VuLadders, GridLinesJoinTheSidesOfARectangle) {
    YF_VU_SET set;
    use_test_splitter(set);
    vu_polygon rect = make_vu_polygon(set, {{0, 0}, {2, 0}, {2, 1}, {0, 1}}, true, false);
    YF_PTR_ARRAY loops(4);
    // One node stands for its whole loop.
    loops.add(rect.inside[0]);
    YF_LIST_HEADER sections;
    ASSERT_EQ(find_boundary_sections(&loops, nullptr, &sections), 1);
    ASSERT_EQ(sections.count(), 2);
    const YF_LADDER ladder(4, 2, nullptr, PAR_BOX(PAR_POS(0, 0), PAR_POS(2, 1)));
    // Splitting has to come before laying: the grid lines run between nodes that this step puts on
    // the two sides. Three internal lines on two sides make 6 splits.
    yf_split_edges_on_grid(&sections, &set, &ladder, 0, 1);
    EXPECT_EQ(splits, 6);
    yf_lay_grid_lines(&sections, &set, &ladder);
    YF_VU_ARRAY faces;
    yf_vu_collect_faces(&set, &faces, 1, 1, 0);
    ASSERT_EQ(faces.count(), 4);
    for (int i = 0; i < 4; ++i) {
        void* item = nullptr;
        faces.read(i, item);
        // Each strip is 2 wide and 0.25 high, hence area 0.5, and keeps just its 4 corners.
        EXPECT_NEAR(area(static_cast<YF_VU_NODE*>(item)), 0.5, 1e-12);
        EXPECT_EQ(yf_vu_face_loop_size(static_cast<YF_VU_NODE*>(item)), 4);
    }
    int grid_nodes = 0;
    for (YF_VU_NODE* n : live_nodes(set)) {
        // Each of the 3 lines is one edge with a node for either side, so 6 nodes carry the grid
        // mark. The mate check below covers all live nodes, since both splitting and laying rewire
        // edges.
        grid_nodes += n->get_grid();
        EXPECT_EQ(n->edge_mate()->edge_mate(), n);
    }
    EXPECT_EQ(grid_nodes, 6);
    find_boundary_sections(&loops, nullptr, &sections);  // frees the sections
    // With the loops emptied first, the next call has no boundary from which to build new
    // sections.
    loops.clear();
    find_boundary_sections(&loops, nullptr, &sections);
    yf_scrss_free_storage();
}

// An edge end within 0.01 of the spacing from a line is not split there.
TEST(VuLadders, EdgeEndsOnALineAreNotSplit) {
    YF_VU_SET set;
    use_test_splitter(set);
    vu_polygon shape = make_vu_polygon(set, {{0, 0}, {2, 0}, {2, 0.501}, {2, 1}, {0, 1}}, true, false);
    YF_PTR_ARRAY loops(4);
    loops.add(shape.inside[0]);
    YF_LIST_HEADER sections;
    find_boundary_sections(&loops, nullptr, &sections);
    // The only internal line is at 0.5 and the margin is 0.01 * 0.5 = 0.005. The node at 0.501 is
    // 0.001 away, so neither right-hand edge is split.
    const YF_LADDER ladder(2, 2, nullptr, 0.0, 1.0);
    yf_split_edges_on_grid(&sections, &set, &ladder, 0, 1);
    EXPECT_EQ(splits, 1);  // only the left side
    loops.clear();
    find_boundary_sections(&loops, nullptr, &sections);
}

namespace {
// Builds surface properties with u samples spread evenly over 0 to 1; parameters, curvatures and
// speeds match by index. Unit speed makes parameter length equal arc length. At least two
// curvatures are needed, because the spacing divides by n - 1.
SURFACE_PROP sampled_surface(std::initializer_list<double> curvatures) {
    SURFACE_PROP prop;
    const int n = static_cast<int>(curvatures.size());
    prop.u_params = PARAMARR(n, 1e-9, 1);
    int i = 0;
    for (double k : curvatures) {
        prop.u_params.addElement(static_cast<double>(i++) / (n - 1));
        prop.u_curvatures.append(k);
        prop.u_speeds.append(1.0);
    }
    return prop;
}
}  // namespace

TEST(VuLadders, VariableRulingFollowsTheCurvature) {
    const PAR_BOX box(PAR_POS(0, 0), PAR_POS(1, 1));
    const YF_PAR_TRANS_CLOCKWISE_90 quarter;
    {
        const SURFACE_PROP even = sampled_surface({1, 1, 1, 1, 1});
        YF_LADDER* l = yf_setup_var_ruling(INTERVAL(0, 1), even, 0, 0, 15, 0, 0, 300, &quarter, 1, box);
        // Even constant curvature yields a listed ladder, here with equal gaps; the cast tells the
        // two kinds apart.
        auto* listed = dynamic_cast<YF_VAR_LADDER*>(l);
        ASSERT_NE(listed, nullptr);
        EXPECT_EQ(l->count(), 5u);
        for (unsigned id = 0; id <= 5; ++id) EXPECT_NEAR(l->altitude(id), 0.2 * id, 1e-9);
        delete l;
    }
    {
        // The bending sits in the upper part, so the lines must crowd there. A line at exactly 0.5
        // counts as lower, which makes the comparison stricter.
        const SURFACE_PROP bent = sampled_surface({0, 0, 0, 4, 4});
        YF_LADDER* l = yf_setup_var_ruling(INTERVAL(0, 1), bent, 0, 0, 15, 0, 0, 300, &quarter, 1, box);
        ASSERT_NE(dynamic_cast<YF_VAR_LADDER*>(l), nullptr);
        int upper = 0, lower = 0;
        for (unsigned id = 1; id < l->count(); ++id) (l->altitude(id) > 0.5 ? upper : lower) += 1;
        EXPECT_GT(upper, lower);
        // The ends are compared exactly: they must be the interval's own bounds, not sums of
        // steps. The strict ordering below rules out repeated lines.
        EXPECT_EQ(l->altitude(0), 0.0);
        EXPECT_EQ(l->altitude(l->count()), 1.0);
        for (unsigned id = 0; id < l->count(); ++id) EXPECT_LT(l->altitude(id), l->altitude(id + 1));
        delete l;
    }
    // A uniform count that already reaches the limit gives a uniform ladder, held to the limit.
    const SURFACE_PROP even = sampled_surface({1, 1, 1});
    // An hmax of 0.001 over unit length asks for 1000 intervals, far beyond the limit of 50.
    YF_LADDER* capped = yf_setup_var_ruling(INTERVAL(0, 1), even, 0, 0.001, 15, 0, 0, 50, &quarter, 1, box);
    EXPECT_EQ(dynamic_cast<YF_VAR_LADDER*>(capped), nullptr);
    EXPECT_EQ(capped->count(), 50u);
    delete capped;
}

TEST(VuLadders, VariableLaddersAreBalancedAgainstEachOther) {
    std::vector<double> fine;
    for (int i = 0; i <= 10; ++i) fine.push_back(0.1 * i);
    YF_VAR_LADDER l1(11, 1, nullptr, 0.0, 1.0, fine.data());
    const double coarse[] = {0.0, 0.5, 1.0};
    YF_VAR_LADDER l2(3, 2, nullptr, 0.0, 1.0, coarse);
    // Gaps of 0.5 may be at most 2 * 0.1 = 0.2, so each is cut in 3 (0.5 / 0.2 = 2.5, rounded up),
    // giving 6 intervals of about 0.167. The original line at 0.5 survives as id 3.
    yf_dual_ruling_conditions(&l1, &l2, 1.0, 1.0, 2.0, 0);
    EXPECT_EQ(l1.count(), 10u);
    ASSERT_EQ(l2.count(), 6u);  // two more lines in each half
    for (unsigned id = 0; id < l2.count(); ++id) EXPECT_LT(l2.altitude(id), l2.altitude(id + 1));
    EXPECT_NEAR(l2.altitude(3), 0.5, 1e-12);
    EXPECT_LE(l2.altitude(3) - l2.altitude(2), 2 * 0.1 + 1e-12);  // within the aspect ratio
    YF_VAR_LADDER l3(3, 2, nullptr, 0.0, 1.0, coarse);
    // Reuses l1, which the first call left at 10 intervals. The limit of 3 leaves room for only
    // one new line, so the ratio is not reached.
    yf_dual_ruling_conditions(&l1, &l3, 1.0, 1.0, 2.0, 3);
    EXPECT_EQ(l3.count(), 3u);  // held to the limit
}
