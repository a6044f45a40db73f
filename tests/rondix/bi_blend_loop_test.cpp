// Rounds that run on through bi-blend vertices on a real body, with the public functions only:
// the top loop of a block whose upright edges are rounded (four lines and four quarter arcs,
// each joint a tangent edge) rounds as one, also with its top tilted so that the joints slope,
// and with its top split by an oblique edge from a joint (a bi-blend vertex that is not simple,
// where one round is run round the vertex, or across the joint's section); unequal radii
// across the joints step in the planes across them (chamfers beside rounds, concave loops and
// variable rounds there: tangent_joint_steps_test.cpp).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>

#include "blended_body_checks.hxx"
#include "faceting_checks.hxx"
#include "pcurve_checks.hxx"
#include "mass_checks.hxx"
#include "blend_test_support.hxx"
#include "rounded_upright_block.hxx"
#include "restored_bodies.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/plane.hxx"
#include "solcore/surface.hxx"
#include "setrix/boolean_driver.hxx"


TEST(bi_blend_loop, the_top_loop_of_a_block_with_rounded_uprights_rounds_through_its_tangent_joints) {
    started_blending started;
    rounded_upright_block m;
    ASSERT_EQ(m.lines.count(), 4);
    ASSERT_EQ(m.arcs.count(), 4);
    ENTITY_LIST loop = m.loop();
    outcome rounded = api_blend_edges(loop, 1.0);
    ASSERT_TRUE(rounded.ok()) << rounded.error_ident() << " " << rounded.detail();
    // Ten faces of the rounded block and eight rounds (four cylinders, four tori); each joint's
    // bi-blend vertex went, the rounds' sheets meeting in one section there.
    EXPECT_EQ(count_body(m.block.body), (body_counts{18, 40, 24}));
    EXPECT_NEAR(body_volume(m.block.body), rounded_loop_volume(upright_radius, 1.0), 1e-6);
    EXPECT_EQ(body_fault(m.block.body), "");
}


TEST(bi_blend_loop, unequal_radii_across_the_tangent_joints_step_in_the_planes_across_the_joints) {
    // Each round ends in the plane across the joint (the line's spring on the top face stopped
    // at the spine there, not where it next meets the arc's edge), and one flat face in that
    // plane runs between the two sections, one side along the joint's tangent edge: eight step
    // faces of (1 - pi/4) |1 - r^2| each. Mended: refused with BL_INCONS_SHEET, the round made
    // second taking the first's section as its end.
    started_blending started;
    for (double arc_radius : {0.5, 1.5}) {
        for (bool arcs_first : {false, true}) {
            rounded_upright_block m;
            ASSERT_TRUE(api_set_const_rounds(m.lines, 1.0, 0, 0, 0, 0, 1, 1).ok());
            ASSERT_TRUE(api_set_const_rounds(m.arcs, arc_radius, 0, 0, 0, 0, 1, 1).ok());
            ENTITY_LIST loop;
            const ENTITY_LIST* parts[2] = {&m.lines, &m.arcs};
            if (arcs_first) std::swap(parts[0], parts[1]);
            for (const ENTITY_LIST* part : parts)
                for (int i = 0; i < part->count(); ++i) loop.add((*part)[i]);
            outcome fixed = api_fix_blends(loop);
            ASSERT_TRUE(fixed.ok()) << arc_radius << " " << arcs_first << ": " << fixed.error_ident() << " " << fixed.detail();
            // The ten faces of the block, eight rounds and eight steps.
            EXPECT_EQ(count_body(m.block.body), (body_counts{26, 64, 40})) << arc_radius << " " << arcs_first;
            double area = 0.0;
            EXPECT_EQ(joint_step_faces(m.block.body, area), 8) << arc_radius << " " << arcs_first;
            EXPECT_NEAR(area, 8 * (1 - M_PI / 4) * std::fabs(1 - arc_radius * arc_radius), 1e-6);
            expect_blended(m.block.body, rounded_loop_volume(upright_radius, 1.0, arc_radius), "unequal loop", 1e-9);
        }
    }
}

namespace {

// The loss of section of a round of radius r on a straight edge whose faces meet at the
// interior angle theta: the wedge between the two springs and the edge less the ball's sector.
double round_section(double theta, double r) { return r * r * (1.0 / std::tan(theta / 2.0) - (M_PI - theta) / 2.0); }

}  // namespace

namespace {

constexpr double tilt = 0.2;

// The rounded block cut by a plane tilted 0.2 about y, and its top loop: two level lines (faces
// at pi/2 + 0.2 and pi/2 - 0.2), two lines sloping at 0.2 (faces square) and four elliptic
// arcs; each joint's tangent edge meets the top at a slope.
void tilt_the_top(rounded_upright_block& m, ENTITY_LIST& loop, ENTITY_LIST& arcs) {
    BODY* cutter = nullptr;
    ASSERT_TRUE(api_solid_block(position(-20, -20, 0), position(20, 20, 20), cutter).ok());
    ASSERT_TRUE(api_apply_transf(cutter, rotate_transf(tilt, vector(0, 1, 0)) * translate_transf(vector(0, 0, 3))).ok());
    ASSERT_TRUE(api_subtract(cutter, m.block.body).ok());
    ENTITY_LIST edges;
    get_edges(m.block.body, edges);
    for (int i = 0; i < edges.count(); ++i) {
        auto* e = static_cast<EDGE*>(edges[i]);
        const bool high = e->start_pos().z() > 0 && e->end_pos().z() > 0;
        const bool upright = std::fabs(e->start_pos().z() - e->end_pos().z()) > 5.0;
        if (!high || upright) continue;
        loop.add(e);
        if (e->geometry()->equation().type() == ellipse_type) arcs.add(e);
    }
}

}  // namespace

TEST(bi_blend_loop, a_tilted_top_loop_rounds_through_sloping_tangent_joints) {
    started_blending started;
    rounded_upright_block m;
    ENTITY_LIST loop, arcs;
    tilt_the_top(m, loop, arcs);
    ASSERT_EQ(loop.count(), 8);
    ASSERT_EQ(arcs.count(), 4);
    const double before = body_volume(m.block.body);
    outcome rounded = api_blend_edges(loop, 1.0);
    ASSERT_TRUE(rounded.ok()) << rounded.error_ident() << " " << rounded.detail();
    const body_counts counts{18, 40, 24};
    EXPECT_EQ(count_body(m.block.body), counts);
    EXPECT_EQ(body_fault(m.block.body), "");
    // The arcs' springs on the uprights bound the marched rounds' fitted sheets, which lie up
    // to 6.2e-4 off them: tolerant edges that say so.
    int tolerant = 0;
    EXPECT_EQ(tolerance_fault(m.block.body, &tolerant), "");
    EXPECT_GT(tolerant, 0);
    // The four lines (10 - 2R long across, that over cos(tilt) along the slope) lose their
    // sections at least; the arcs add no more than the largest section along their length
    // (each under a quarter turn of radius R, stretched by at most 1 / cos(tilt)).
    const double across = 10.0 - 2.0 * upright_radius;
    const double lines = across * (round_section(M_PI / 2 + tilt, 1.0) + round_section(M_PI / 2 - tilt, 1.0)) +
                         2.0 * across / std::cos(tilt) * round_section(M_PI / 2, 1.0);
    const double arcs_at_most = 4.0 * (M_PI / 2.0) * upright_radius / std::cos(tilt) * round_section(M_PI / 2 - tilt, 1.0);
    // To a relative 1e-5 (a hundredth; the bounds stand more than a unit off): the marched
    // rounds of the elliptic arcs take seconds at full accuracy.
    double reached = 0.0;
    const double after = body_volume_to(m.block.body, 1e-5, reached);
    EXPECT_LT(reached, 1e-5);
    EXPECT_LT(after, before - lines);
    EXPECT_GT(after, before - lines - arcs_at_most);
    // The copy saves to the same bytes as the body, so its geometry is the body's.
    expect_restored_alike(m.block.body, [&](BODY* copy) {
        EXPECT_EQ(count_body(copy), counts);
        EXPECT_EQ(body_fault(copy), "");
    });
}

namespace {

// The rounded-upright block with its top and bottom faces imprinted by the vertical plane
// through the joint (5, 3) at x = 5, y = 3 turned by `angle` about z from the plane y = 3: the
// joint's vertex gains a second smooth edge, the imprint line across the top (the other is the
// tangent edge down the side), so its bi-blend vertex is not a simple one (the rounds' end there
// is not checked for one, and the vertex blend stays in the list). Turned, the plane also cuts
// the far line edge of the loop into two pieces, at a vertex with two smooth edges of its own.
struct imprinted_upright_block : rounded_upright_block {
    ENTITY_LIST loop_edges;
    explicit imprinted_upright_block(double angle) {
        owned_body cutter;
        EXPECT_TRUE(api_solid_block(position(-20, 0, -20), position(20, 20, 20), cutter.body).ok());
        EXPECT_TRUE(
            api_apply_transf(cutter.body, rotate_transf(angle, vector(0, 0, 1)) * translate_transf(vector(5, 3, 0))).ok());
        EXPECT_TRUE(api_imprint(cutter.body, block.body).ok());
        // The top loop's edges: those at the top whose two faces are not both the top's.
        ENTITY_LIST top = block.top_edges();
        for (int i = 0; i < top.count(); ++i) {
            auto* e = static_cast<EDGE*>(top[i]);
            const surface& a = e->coedge()->loop()->face()->geometry()->equation();
            const surface& b = e->coedge()->partner()->loop()->face()->geometry()->equation();
            auto level = [](const surface& s) {
                return s.type() == plane_type && std::fabs(static_cast<const plane&>(s).normal().z()) > 0.9;
            };
            if (!(level(a) && level(b))) loop_edges.add(e);
        }
    }
};

}  // namespace

TEST(bi_blend_loop, a_joint_whose_top_is_split_by_an_imprint_line_rounds_through_its_bi_blend_vertex) {
    // Turned, the imprint leaves each of its two vertices on the loop obliquely: the two rounds
    // there end on their own and one blend is run round the vertex between the two ends (one
    // segment, one face each). Not turned, the line runs across both joints at y = 3 along the
    // rounds' sections: the round made second finds the first's section beyond the vertex
    // (`look_ahead_for_mate`), which joins the two sheets and takes the bi-blend vertex off the
    // list (mended: it stayed, a blend was run round it, and its face's cross edge without a
    // partner refused the sheet with BL_UNFIN_SHEET). The imprint lines take nothing away: the
    // body is the rounded loop's, measured against the closed form.
    struct imprint_case {
        double angle;
        int loop_edges;
        body_counts before, after;
        int blends_run_round;
    } cases[] = {
        {0.3, 9, {13, 29, 18}, {24, 53, 31}, 2},
        {-0.3, 9, {13, 29, 18}, {24, 53, 31}, 2},
        {0.0, 8, {12, 26, 16}, {20, 42, 24}, 0},
    };
    started_blending started;
    for (const imprint_case& k : cases) {
        imprinted_upright_block m(k.angle);
        ASSERT_EQ(m.loop_edges.count(), k.loop_edges) << k.angle;
        ASSERT_EQ(count_body(m.block.body), k.before) << k.angle;
        outcome rounded;
        const std::string trace =
            captured_trace("blend1", 20, [&] { rounded = api_blend_edges(m.loop_edges, 1.0); });
        ASSERT_TRUE(rounded.ok()) << k.angle << ": " << rounded.error_ident() << " " << rounded.detail();
        int run_round = 0;
        for (size_t at = trace.find("do_rollon_or_bi_blend_vertex returning with 1 faces"); at != std::string::npos;
             at = trace.find("do_rollon_or_bi_blend_vertex returning with 1 faces", at + 1))
            ++run_round;
        EXPECT_EQ(run_round, k.blends_run_round) << k.angle;
        EXPECT_EQ(count_body(m.block.body), k.after) << k.angle;
        EXPECT_EQ(body_fault(m.block.body), "") << k.angle;
        EXPECT_NEAR(body_volume(m.block.body), rounded_loop_volume(upright_radius, 1.0), 1e-6) << k.angle;
        expect_restored_alike(m.block.body, [&](BODY* copy) {
            EXPECT_EQ(count_body(copy), k.after);
            EXPECT_EQ(body_fault(copy), "");
            EXPECT_NEAR(body_volume(copy), rounded_loop_volume(upright_radius, 1.0), 1e-6);
        });
    }
}

// A user rounds the tilted top loop (marched, fitted sheets beside the rounded uprights, whose
// springs on the uprights lie up to 6.2e-4 off them: tolerant edges) and then drills the
// block and cuts it, across those springs: a hole down through the corner at (4.2, 4.2), and a
// block beyond the plane x = 4. Each tool is subtracted from one copy and intersected with
// another: both are made, checked (body and tolerance checks), and their volumes add up to the
// rounded block's. Before, each of these was refused.
TEST(bi_blend_loop, a_rounded_tilted_top_is_drilled_and_cut_across_its_tolerant_springs) {
    started_blending started;
    ASSERT_TRUE(api_initialize_faceter().ok());
    rounded_upright_block m;
    ENTITY_LIST loop, arcs;
    tilt_the_top(m, loop, arcs);
    ASSERT_EQ(loop.count(), 8);
    const outcome rounded = api_blend_edges(loop, 1.0);
    ASSERT_TRUE(rounded.ok()) << rounded.error_ident() << " " << rounded.detail();
    int tolerant = 0;
    EXPECT_EQ(tolerance_fault(m.block.body, &tolerant), "");
    ASSERT_GT(tolerant, 0);
    double accuracy = 0.0;
    const double whole = body_volume_to(m.block.body, 1e-7, accuracy);
    struct tool_case {
        const char* what;
        std::function<BODY*()> make;
    } cases[] = {
        {"drilled", [] {
             BODY* b = nullptr;
             EXPECT_TRUE(api_solid_cylinder_cone(position(4.2, 4.2, -10), position(4.2, 4.2, 10), 0.5, 0.5, 0.5, nullptr, b).ok());
             return b;
         }},
        {"cut", [] {
             BODY* b = nullptr;
             EXPECT_TRUE(api_solid_block(position(4, -10, -10), position(10, 10, 10), b).ok());
             return b;
         }},
    };
    for (const tool_case& k : cases) {
        double pieces = 0.0, pieces_accuracy = accuracy;
        for (bool subtract : {true, false}) {
            const std::string what = std::string(k.what) + (subtract ? ", subtracted" : ", intersected");
            owned_body piece;
            ASSERT_TRUE(api_copy_body(m.block.body, piece.body).ok());
            BODY* tool = k.make();
            ASSERT_NE(tool, nullptr);
            const outcome got = subtract ? api_subtract(tool, piece.body) : api_intersect(tool, piece.body);
            if (!got.ok()) delete_body(tool);
            ASSERT_TRUE(got.ok()) << what << ": " << got.error_ident() << " " << got.detail();
            EXPECT_EQ(body_fault(piece.body), "") << what;
            EXPECT_EQ(tolerance_fault(piece.body), "") << what;
            const pcurve_coverage_report pcurves = check_pcurve_coverage(piece.body);
            EXPECT_TRUE(pcurves.sound()) << what << ": " << pcurves.why;
            double reached = 0.0;
            const double volume = body_volume_to(piece.body, 1e-7, reached);
            pieces += volume;
            pieces_accuracy += reached;
            EXPECT_EQ(watertight_mesh_fault(piece.body, 1e-2, volume, 1e-2), "") << what;
        }
        EXPECT_NEAR(pieces, whole, 1e-6 * whole + pieces_accuracy) << k.what;
    }
    EXPECT_TRUE(api_terminate_faceter().ok());
}
