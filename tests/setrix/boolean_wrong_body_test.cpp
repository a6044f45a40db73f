// Booleans of curved solids that once gave a wrong body reported as success: each is now built
// right, or refused with an error that leaves both bodies as they were. Volumes against closed
// forms (or a Monte Carlo estimate with a five-sigma bound); the one-call and the staged forms.
#include "boolean_families.hxx"
#include "boolean_pair_fixture.hxx"
#include "random_solids.hxx"
#include "setrix_test_support.hxx"
#include "staged_face_pairs.hxx"
#include "save_bytes.hxx"

#include "makrin.hxx"
#include "setrix.hxx"
#include "boolean_result_check.hxx"
#include "solcore/copy.hxx"
#include "solcore/errors.hxx"
#include "solcore/history.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_queries.hxx"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <numbers>
#include <string>

namespace {

constexpr double pi = std::numbers::pi;

random_solid solid(solid_kind kind, double a, double b, double c, const transf& placement = transf()) {
    random_solid s;
    s.kind = kind, s.a = a, s.b = b, s.c = c;
    s.place(placement);
    return s;
}

const transf about_y = rotate_transf(pi / 2, vector(0, 1, 0));
const transf about_x = rotate_transf(pi / 2, vector(1, 0, 0));

// A cylinder of radius r and length 4r about the z axis, turned by `turn`.
random_solid rod(double r, const transf& turn = transf()) { return solid(solid_kind::cylinder, r, 4 * r, 0, turn); }

class WrongBodies : public boolean_pair_fixture {
protected:
    // The Boolean in one call, or staged with every face pair intersected.
    outcome run_one_call_or_staged(bool staged, BOOL_TYPE type) {
        if (!staged) return run(type);
        outcome started = api_boolean_start(tool, blank);
        if (!started.ok()) return started;
        outcome intersected = intersect_every_pair(tool, blank);
        if (!intersected.ok()) return intersected;
        outcome r = api_boolean_complete(type);
        if (r.ok()) tool = nullptr;
        return r;
    }
    void expect_body(double volume, int lumps, double tolerance) {
        const closure_report c = check_closure(blank);
        EXPECT_TRUE(c.closed()) << c.why;
        EXPECT_EQ(c.lumps, lumps);
        EXPECT_NEAR(measure_volume(blank).value, volume, tolerance);
    }
};

struct right_case {
    const char* name;
    random_solid blank, tool;
    BOOL_TYPE type;
    double volume;
    int lumps;
};

class RightBodies : public WrongBodies, public ::testing::WithParamInterface<right_case> {};

TEST_P(RightBodies, VolumeLumpsAndClosure) {
    const right_case& k = GetParam();
    blank = k.blank.make();
    tool = k.tool.make();
    const outcome r = run(k.type);
    ASSERT_TRUE(r.ok()) << r.error_ident() << " " << r.detail();
    expect_body(k.volume, k.lumps, 1e-6 * k.volume);
}

const double bicylinder = 16.0 / 3.0;  // common volume of equal unit cylinders crossing at right angles
const double unit_rod = 4 * pi;        // a rod of radius 1
const double big_torus = 2 * pi * pi * 3 * 0.25, unit_ball = 4 * pi / 3;

INSTANTIATE_TEST_SUITE_P(
    Cases, RightBodies,
    ::testing::Values(
        // Two ellipses crossing where the cylinders touch: the graph passes through those points.
        right_case{"equal_crossing_cylinders_intersected", rod(1), rod(1, about_y), bool_intersect, bicylinder, 1},
        right_case{"equal_crossing_cylinders_united", rod(1), rod(1, about_y), bool_unite, 2 * unit_rod - bicylinder, 1},
        right_case{"equal_crossing_cylinders_subtracted", rod(1), rod(1, about_y), bool_subtract, unit_rod - bicylinder, 1},
        right_case{"equal_crossing_cylinders_at_a_thousandth", rod(1e-3), rod(1e-3, about_y), bool_intersect,
                   bicylinder * 1e-9, 1},
        // A lump the graph does not meet is classified by a point on it.
        right_case{"sphere_through_a_torus_hole", solid(solid_kind::torus, 3, 0.5, 0), solid(solid_kind::sphere, 1, 0, 0),
                   bool_unite, big_torus + unit_ball, 2},
        right_case{"torus_round_a_sphere", solid(solid_kind::sphere, 1, 0, 0), solid(solid_kind::torus, 3, 0.5, 0),
                   bool_unite, big_torus + unit_ball, 2},
        right_case{"sphere_inside_a_torus_hole_intersected", solid(solid_kind::sphere, 1, 0, 0),
                   solid(solid_kind::torus, 3, 0.5, 0), bool_intersect, 0, 0},
        // Coincident curved faces take the relation of the coincident pair, not a containment
        // answer at a point that lies on both bodies.
        right_case{"cylinder_united_with_its_copy", rod(1), rod(1), bool_unite, unit_rod, 1},
        right_case{"cylinder_intersected_with_its_copy", rod(1), rod(1), bool_intersect, unit_rod, 1},
        right_case{"cylinder_less_its_copy", rod(1), rod(1), bool_subtract, 0, 0},
        right_case{"cone_united_with_its_copy", solid(solid_kind::cone, 1, 0.5, 2), solid(solid_kind::cone, 1, 0.5, 2),
                   bool_unite, 7 * pi / 6, 1},
        right_case{"coaxial_cylinders_shifted_along_their_axis", rod(1),
                   rod(1, translate_transf(vector(0, 0, 1))), bool_unite, 5 * pi, 1},
        right_case{"cylinder_standing_on_a_block", solid(solid_kind::cuboid, 4, 4, 2),
                   solid(solid_kind::cylinder, 1, 2, 0, translate_transf(vector(0, 0, 2))), bool_unite, 32 + 2 * pi, 1},
        right_case{"cylinder_standing_on_a_block_subtracted", solid(solid_kind::cuboid, 4, 4, 2),
                   solid(solid_kind::cylinder, 1, 2, 0, translate_transf(vector(0, 0, 2))), bool_subtract, 32, 1},
        // The cut runs through both poles.
        right_case{"hemisphere_cut_through_its_poles", solid(solid_kind::sphere, 1, 0, 0),
                   solid(solid_kind::cuboid, 4, 4, 4, translate_transf(vector(2, 0, 0))), bool_subtract, unit_ball / 2,
                   1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WrongBodies, ThreeCrossingCylindersUnitedOneByOne) {
    blank = rod(1).make();
    tool = rod(1, about_y).make();
    ASSERT_TRUE(run(bool_unite).ok());
    tool = rod(1, about_x).make();
    ASSERT_TRUE(run(bool_unite).ok());
    // Three rods less the three bicylinders plus the common part of all three.
    expect_body(3 * unit_rod - 3 * bicylinder + 8 * (2 - std::sqrt(2.0)), 1, 1e-5);
}

// The bicylinder meets the third rod along four ellipses that cross at the middle of each of
// its faces, where the rods touch: each face is cut into four by a branch vertex that the
// relinking meets first on its walk into the graph (refused with INCONSISTENT_LOOPS while the
// walk followed the link it read before the vertex was sequenced).
TEST_F(WrongBodies, ThreeCrossingCylindersIntersectedThenIntersectedOrSubtracted) {
    struct expected {
        BOOL_TYPE type;
        double volume;
        int faces, edges, vertices;
    };
    // The tricylinder; and the bicylinder less it, four pieces touching at the four points
    // where the third rod touches the first two (one shell: V - E + F = 4).
    const double tricylinder = 8 * (2 - std::sqrt(2.0));
    for (const expected& k : {expected{bool_intersect, tricylinder, 12, 24, 14},
                              expected{bool_subtract, bicylinder - tricylinder, 12, 20, 12}}) {
        SCOPED_TRACE(k.type);
        blank = rod(1).make();
        tool = rod(1, about_y).make();
        ASSERT_TRUE(run(bool_intersect).ok());
        tool = rod(1, about_x).make();
        const outcome r = run(k.type);
        ASSERT_TRUE(r.ok()) << r.error_ident() << " " << r.detail();
        EXPECT_EQ(solid_closure_fault(blank), "");
        const closure_report c = check_closure(blank);
        EXPECT_EQ(c.faces, k.faces);
        EXPECT_EQ(c.edges, k.edges);
        EXPECT_EQ(c.vertices, k.vertices);
        EXPECT_EQ(c.lumps, 1);
        EXPECT_NEAR(measure_volume(blank).value, k.volume, 1e-6);
        delete_body(blank);
        blank = nullptr;
    }
}

// A torus (1.5, 0.5) in the cube [-1, 1]^3: the cube's sides touch the torus's inner equator.
// The intersect came out empty and the staged unite gave the plain sum of the volumes. (Each
// case takes seconds, the staged unite some fifteen: the intersector marches through the
// tangent points. Labelled slow.)
class SlowTorusInACube : public WrongBodies, public ::testing::WithParamInterface<std::pair<bool, BOOL_TYPE>> {};

TEST_P(SlowTorusInACube, IsRightOrRefused) {
    const auto [staged, type] = GetParam();
    const random_solid cube = solid(solid_kind::cuboid, 2, 2, 2), ring = solid(solid_kind::torus, 1.5, 0.5, 0);
    std::mt19937_64 random(31);
    const volume_estimate common = common_volume(cube, ring, 400000, random);
    ASSERT_GT(common.value, 0.45);
    blank = cube.make();
    tool = ring.make();
    const outcome r = run_one_call_or_staged(staged, type);
    if (r.ok()) {
        const double want = type == bool_intersect ? common.value
                            : type == bool_unite   ? cube.volume() + ring.volume() - common.value
                                                   : cube.volume() - common.value;
        expect_body(want, 1, common.bound + 1e-6);
    } else {
        EXPECT_STREQ(r.error_ident(), "INTERNAL_INCONS") << r.detail();
        EXPECT_NEAR(measure_volume(blank).value, 8, 1e-9);
        EXPECT_NEAR(measure_volume(tool).value, ring.volume(), 1e-6);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SlowTorusInACube,
                         ::testing::Values(std::pair{false, bool_intersect}, std::pair{true, bool_unite}),
                         [](const auto& info) {
                             return std::string(info.param.first ? "staged_" : "") +
                                    (info.param.second == bool_intersect ? "intersect" : "unite");
                         });

// A sphere touching a cube at one corner: the staged unite must not lose the sphere where the
// one-call unite does not.
TEST_F(WrongBodies, SphereTouchingACubeCornerStagedIsAsTheOneCall) {
    const random_solid cube = solid(solid_kind::cuboid, 2, 2, 2);
    const double d = 1 + 0.5 / std::sqrt(3.0);
    const random_solid ball = solid(solid_kind::sphere, 0.5, 0, 0, translate_transf(vector(d, d, d)));
    for (int staged = 0; staged < 2; ++staged) {
        SCOPED_TRACE(staged);
        blank = cube.make();
        tool = ball.make();
        const outcome r = run_one_call_or_staged(staged != 0, bool_unite);
        if (r.ok()) {
            EXPECT_NEAR(measure_volume(blank).value, 8 + ball.volume(), 1e-6);
        } else {
            EXPECT_NEAR(measure_volume(blank).value, 8, 1e-9) << r.error_ident();
            EXPECT_NEAR(measure_volume(tool).value, ball.volume(), 1e-6);
            delete_body(tool);
            tool = nullptr;
        }
        delete_body(blank);
        blank = nullptr;
    }
}

// Only the six Boolean types are taken; any other integer is refused before anything changes,
// and a refused completion leaves the staged Boolean open for a right one.
TEST_F(WrongBodies, IntegersThatAreNoBooleanTypeAreRefused) {
    blank = solid(solid_kind::cuboid, 2, 2, 2).make();
    tool = solid(solid_kind::cuboid, 2, 2, 2, translate_transf(vector(1, 1, 1))).make();
    for (int bad : {99, -1, 6}) {
        const outcome r = api_boolean(tool, blank, static_cast<BOOL_TYPE>(bad));
        EXPECT_FALSE(r.ok()) << bad;
        EXPECT_NEAR(measure_volume(blank).value, 8, 1e-9);
        EXPECT_NEAR(measure_volume(tool).value, 8, 1e-9);
    }
    ASSERT_TRUE(api_boolean_start(tool, blank).ok());
    ASSERT_TRUE(intersect_every_pair(tool, blank).ok());
    EXPECT_FALSE(api_boolean_complete(static_cast<BOOL_TYPE>(99)).ok());
    EXPECT_TRUE(staged_boolean_open());
    ASSERT_TRUE(api_boolean_complete(bool_unite).ok());
    tool = nullptr;
    std::fprintf(stderr, "blank %p\n", (void*)blank);
    expect_body(15, 1, 1e-6);
}

TEST_F(WrongBodies, StagedBooleanOfABodyWithItselfIsRefusedAsTheOneCallIs) {
    blank = solid(solid_kind::cuboid, 2, 2, 2).make();
    const outcome one_call = api_unite(blank, blank);
    const outcome staged = api_boolean_start(blank, blank);
    EXPECT_FALSE(one_call.ok());
    EXPECT_FALSE(staged.ok());
    EXPECT_EQ(staged.error_number(), one_call.error_number());
    EXPECT_FALSE(staged_boolean_open());
    expect_body(8, 1, 1e-9);
}

// The result check's own criteria on bodies made to break them.
class ResultCriteria : public WrongBodies {};

TEST_F(ResultCriteria, AResultMissingALumpOrEmptyWhereTheInputsOverlapIsRefused) {
    BODY* a = solid(solid_kind::cuboid, 2, 2, 2).make();
    BODY* b = solid(solid_kind::sphere, 1, 0, 0, translate_transf(vector(3, 0, 0))).make();
    const boolean_input_volumes volumes = measure_boolean_inputs(b, a, bool_unite);
    ASSERT_TRUE(volumes.measured);
    const boolean_input_copies copies(b, a, volumes);
    // The union of disjoint bodies given as the blank alone: the sphere is lost.
    EXPECT_NE(raised([&] { check_boolean_covers_inputs(a, bool_unite, copies); }), -1);
    // The intersection of disjoint bodies is rightly empty.
    BODY* empty = empty_body();
    EXPECT_EQ(raised([&] { check_boolean_covers_inputs(empty, bool_intersect, copies); }), -1);
    // Overlapping inputs intersected to nothing.
    BODY* c = solid(solid_kind::sphere, 1, 0, 0, translate_transf(vector(1, 0, 0))).make();
    const boolean_input_copies overlapping(c, a, measure_boolean_inputs(c, a, bool_intersect));
    EXPECT_NE(raised([&] { check_boolean_covers_inputs(empty, bool_intersect, overlapping); }), -1);
    for (BODY* x : {a, b, c, empty}) delete_body(x);
}

TEST_F(ResultCriteria, OverlappingLumpsAreRefusedAndLumpsApartPass) {
    for (double shift : {1.0, 3.0}) {
        BODY* a = solid(solid_kind::cuboid, 2, 2, 2).make();
        BODY* b = solid(solid_kind::cylinder, 0.5, 1, 0, translate_transf(vector(shift, 0, 0))).make();
        change_body_trans(a, nullptr);
        change_body_trans(b, nullptr);
        // The cylinder's lump moved into the block's body, without any Boolean.
        LUMP* moved = b->lump();
        b->set_lump(nullptr);
        moved->set_body(a);
        moved->set_next(a->lump());
        a->set_lump(moved);
        const err_mess_type code = raised([&] { check_lumps_apart(a); });
        if (shift < 2) {
            EXPECT_NE(code, -1);
        } else {
            EXPECT_EQ(code, -1);
        }
        delete_body(a);
        delete_body(b);
    }
}

}  // namespace

namespace {

// A Boolean's result saves and restores to the same volume: its geometry is finite and bounded.
TEST_F(WrongBodies, ResultsOfOverlappingCubesSaveAndRestore) {
    for (BOOL_TYPE type : {bool_unite, bool_intersect, bool_subtract}) {
        SCOPED_TRACE(type);
        blank = solid(solid_kind::cuboid, 2, 2, 2).make();
        tool = solid(solid_kind::cuboid, 2, 2, 2, translate_transf(vector(1, 1, 1))).make();
        ASSERT_TRUE(run(type).ok());
        const double volume = measure_volume(blank).value;
        ENTITY_LIST saved;
        saved.add(blank);
        for (bool text : {true, false}) {
            ENTITY_LIST restored;
            ASSERT_TRUE(restore_bytes(save_bytes(saved, text), text, restored).ok());
            ASSERT_EQ(restored.count(), 1);
            BODY* copy = static_cast<BODY*>(restored[0]);
            EXPECT_NEAR(measure_volume(copy).value, volume, 1e-9);
            delete_body(copy);
        }
        delete_body(blank);
        blank = nullptr;
    }
}

}  // namespace

namespace {

// A staged Boolean whose completion fails leaves both bodies as they were before its start: the
// attributes its staged intersections added go with it.
TEST_F(WrongBodies, FailedStagedCompletionLeavesTheBodiesAsBeforeTheStart) {
    const std::pair<random_solid, random_solid> pairs[] = {
        {solid(solid_kind::sphere, 1, 0, 0), solid(solid_kind::sphere, 1, 0, 0, translate_transf(vector(2 - 1e-5, 0, 0)))},
        {solid(solid_kind::cuboid, 2, 2, 2), solid(solid_kind::sphere, 0.5, 0, 0, translate_transf(vector(1, 1, 1)))},
    };
    int failed = 0;
    for (const auto& [a, b] : pairs) {
        blank = a.make();
        tool = b.make();
        ENTITY_LIST both;
        both.add(blank);
        both.add(tool);
        const std::string before = save_bytes(both, true);
        ASSERT_TRUE(api_boolean_start(tool, blank).ok());
        ASSERT_TRUE(intersect_every_pair(tool, blank).ok());
        const outcome r = api_boolean_complete(bool_unite);
        if (r.ok()) {
            tool = nullptr;
        } else {
            ++failed;
            EXPECT_FALSE(staged_boolean_open());
            const std::string after = save_bytes(both, true);
            EXPECT_EQ(after.size(), before.size()) << r.error_ident();
            EXPECT_EQ(after, before);
        }
        for (BODY** body : {&tool, &blank})
            if (*body != nullptr) delete_body(*body), *body = nullptr;
    }
    EXPECT_GT(failed, 0);
}

}  // namespace

namespace {

// Rolling the history back while a staged Boolean is open closes it: the completion is refused
// and leaves the bodies as the roll left them, never a Boolean of bodies the intersections were
// not made on.
TEST_F(WrongBodies, RollBackWhileStagedClosesTheStagedBoolean) {
    blank = solid(solid_kind::cuboid, 2, 2, 2).make();
    tool = solid(solid_kind::cuboid, 2, 2, 2, translate_transf(vector(1, 1, 1))).make();
    ASSERT_TRUE(api_boolean_start(tool, blank).ok());
    ASSERT_TRUE(intersect_every_pair(tool, blank).ok());
    int rolled = 0;
    ASSERT_TRUE(api_roll_n_states(nullptr, -1, rolled).ok());
    ASSERT_EQ(rolled, -1);
    EXPECT_FALSE(staged_boolean_open());
    const outcome r = api_boolean_complete(bool_unite);
    EXPECT_EQ(r.error_number(), boolean_staged_errmod.message_code(NO_STAGED_BOOLEAN));
    EXPECT_NEAR(measure_volume(blank).value, 8, 1e-9);
    EXPECT_NEAR(measure_volume(tool).value, 8, 1e-9);
    // A Boolean started afresh on what the roll left is right (the roll may have taken the
    // tool's move away too: the union is found from the blocks' boxes).
    const box a = get_body_box(blank), b = get_body_box(tool);
    const double overlap = std::max(0.0, 2 - std::fabs(a.x_range().mid_pt() - b.x_range().mid_pt())) *
                           std::max(0.0, 2 - std::fabs(a.y_range().mid_pt() - b.y_range().mid_pt())) *
                           std::max(0.0, 2 - std::fabs(a.z_range().mid_pt() - b.z_range().mid_pt()));
    ASSERT_TRUE(api_boolean_start(tool, blank).ok());
    ASSERT_TRUE(intersect_every_pair(tool, blank).ok());
    ASSERT_TRUE(api_boolean_complete(bool_unite).ok());
    tool = nullptr;
    expect_body(16 - overlap, 1, 1e-6);
}

}  // namespace

// A torus and a cone at the 1e4 scale whose disc face meets the torus along a traced curve: the
// curve's spline strayed 0.03 from the surfaces between its points, so a boundary point of the
// disc matched no curve, stage one dropped the whole graph and the intersection came out empty.
// The graph is now found, and the intersection is built.
TEST_F(WrongBodies, torus_and_cone_at_ten_thousand_meet) {
    const boolean_case c = family_case(boolean_family::scale, 219);
    BODY* torus = c.blank.make();
    BODY* cone = c.steps[0].tool.make();
    BODY* graph = nullptr;
    ASSERT_TRUE(api_slice(cone, torus, NULL_REF, graph).ok());
    ENTITY_LIST edges;
    get_edges(graph, edges);
    EXPECT_GE(edges.count(), 2);
    delete_body(graph);
    delete_body(cone);
    delete_body(torus);
    const case_result r = run_boolean_case(c);
    EXPECT_EQ(r.verdict, case_verdict::right) << r.why;
}
