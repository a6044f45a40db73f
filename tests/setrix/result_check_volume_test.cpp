// The result check's volume test: a difference whose tool is larger than the blank is bounded by
// the part of the blank the tool's box can reach, not by [blank - tool, blank], which admits 0;
// and the result is measured about two planes, whose volumes agree only where every face is read
// over its own region, so a face the measurement reads as zero is refused even where the volume
// it leaves lies within the bounds. Right differences with a larger tool still pass.
#include "setrix.hxx"

#include "boolean_families.hxx"
#include "boolean_pair_fixture.hxx"
#include "body_models.hxx"
#include "body_volume.hxx"
#include "boolean_result_check.hxx"
#include "crossor/mass_props.hxx"
#include "makrin.hxx"
#include "result_check_kept_faces.hxx"
#include "setrix_test_support.hxx"
#include "solcore/copy.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_edits.hxx"
#include "solcore/topology_queries.hxx"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace {

BODY* block(double x, double y, double z, const vector& offset = vector()) { return moved_block(x, y, z, offset); }

BODY* sphere(double radius) {
    BODY* b = nullptr;
    EXPECT_TRUE(api_make_sphere(radius, b).ok());
    return b;
}

class ResultVolume : public boolean_pair_fixture {};

// A 2-cube less a 4-cube over its top three quarters (the tool's volume is eight times the
// blank's): the bounds are [2, 8] from the meet of the boxes (6), so a slab of 0.4 in the right
// place, which [8 - 64, 8] admitted, is refused; the right slab of 2 passes, and so does the
// Boolean itself.
TEST_F(ResultVolume, ALargerToolBoundsTheDifferenceByTheMeetOfTheBoxes) {
    blank = block(2, 2, 2);
    tool = block(4, 4, 4, vector(0, 0, 1.5));
    const boolean_input_volumes inputs = measure_boolean_inputs(tool, blank, bool_subtract);
    ASSERT_TRUE(inputs.measured);
    EXPECT_NEAR(inputs.boxes_overlap, 6, 1e-4);  // the boxes hold their bodies with the margin resabs
    double low = 0, high = 0;
    result_volume_bounds(bool_subtract, inputs, low, high);
    EXPECT_NEAR(low, 2, 1e-4);
    EXPECT_NEAR(high, 8, 1e-9);
    BODY* right = block(2, 2, 0.5, vector(0, 0, -0.75));
    BODY* thin = block(2, 2, 0.1, vector(0, 0, -0.95));
    EXPECT_EQ(detail_of([&] { check_boolean_result(right, bool_subtract, inputs); }), "no error");
    EXPECT_NE(detail_of([&] { check_boolean_result(thin, bool_subtract, inputs); }).find("volume 0.4"), std::string::npos);
    // An empty result cannot be right where a part of the blank lies outside the tool's box.
    BODY* empty = empty_body();
    EXPECT_EQ(detail_of([&] { check_boolean_result(empty, bool_subtract, inputs); }),
              "result of the Boolean: no lump left where some volume must be");
    // The intersection holds no more than the meet of the boxes, the union no less than the sum
    // less that.
    result_volume_bounds(bool_intersect, inputs, low, high);
    EXPECT_NEAR(high, 6, 1e-4);
    result_volume_bounds(bool_unite, inputs, low, high);
    EXPECT_NEAR(low, 66, 1e-4);
    for (BODY* b : {right, thin, empty}) delete_body(b);
    ASSERT_TRUE(run(bool_subtract).ok());
    double accuracy = 0;
    EXPECT_NEAR(body_volume_to(blank, 1e-6, accuracy), 2, 1e-6);
}

// A unit sphere less a 4-cube above z = 0.3: the Boolean passes. Its result measured with the
// plane cap read as zero leaves 3.03, within the bounds [1.39, 4.19], but the two planes' volumes
// then differ by the cap's projected area times their distance: refused. Read without its sphere
// face it is refused too.
TEST_F(ResultVolume, AFaceReadAsZeroIsRefusedAndTheRightCutPasses) {
    blank = sphere(1);
    tool = block(4, 4, 4, vector(0, 0, 2.3));
    BODY* blank_before = copy_body_from_body(blank);
    BODY* tool_before = copy_body_from_body(tool);
    const boolean_input_volumes inputs = measure_boolean_inputs(tool_before, blank_before, bool_subtract);
    ASSERT_TRUE(inputs.measured);
    ASSERT_TRUE(run(bool_subtract).ok());
    const double cap = std::numbers::pi * (2.0 / 3.0 - 0.3 + 0.3 * 0.3 * 0.3 / 3.0);
    double accuracy = 0;
    EXPECT_NEAR(body_volume_to(blank, 1e-6, accuracy), 4.0 / 3.0 * std::numbers::pi - cap, 1e-5);

    const result_volume_measure right = measure_result_volume(blank, inputs, 1e-6);
    ASSERT_TRUE(right.ok);
    EXPECT_EQ(result_volume_fault(bool_subtract, inputs, right), "");
    EXPECT_NE(right.shifted_root.z(), inputs.root.z());

    ENTITY_LIST faces;
    get_faces(blank, faces);
    ASSERT_EQ(faces.count(), 2);
    for (int i = 0; i < faces.count(); ++i) {
        FACE* face = static_cast<FACE*>(faces[i]);
        const bool plane_cap = is_PLANE(face->geometry());
        // The measurement with this face read as zero: its terms about both planes taken away.
        result_volume_measure wrong = right;
        wrong.volume -= result_check::volume_by_faces({face}, nullptr, inputs.root, 1e-6).volume;
        wrong.shifted_volume -= result_check::volume_by_faces({face}, nullptr, right.shifted_root, 1e-6).volume;
        const std::string why = result_volume_fault(bool_subtract, inputs, wrong);
        EXPECT_FALSE(why.empty()) << (plane_cap ? "plane cap" : "sphere face");
        if (plane_cap) {
            double low = 0, high = 0;
            result_volume_bounds(bool_subtract, inputs, low, high);
            EXPECT_GT(wrong.volume, low);
            EXPECT_LT(wrong.volume, high);
            EXPECT_NE(why.find("faces that do not close"), std::string::npos) << why;
        }
    }
    for (BODY* b : {blank_before, tool_before}) delete_body(b);
}

// Right differences, unions and intersections with a tool larger than the blank pass through the
// whole Boolean, the check on: a block cut by a larger sphere, a small block united with and
// intersected by a large one.
TEST_F(ResultVolume, RightResultsWithALargerToolPass) {
    struct one_case {
        const char* name;
        BOOL_TYPE type;
        double expected;
    };
    const one_case cases[] = {{"block less a larger sphere", bool_subtract, -1},
                              {"block united with a larger block", bool_unite, 64 + 8 - 4},
                              {"block intersected by a larger block", bool_intersect, 4}};
    for (const one_case& c : cases) {
        SCOPED_TRACE(c.name);
        blank = block(2, 2, 2);
        if (c.expected < 0) {
            tool = sphere(3);
            ASSERT_TRUE(api_apply_transf(tool, translate_transf(vector(0, 0, 3.5))).ok());
        } else {
            tool = block(4, 4, 4, vector(0, 0, 2));
        }
        ASSERT_TRUE(run(c.type).ok());
        double accuracy = 0;
        const double volume = body_volume_to(blank, 1e-6, accuracy);
        if (c.expected < 0) {
            // The sphere reaches 0.5 below the block's top: it takes no more than its cap of
            // depth 0.5 (the cap's disc, of radius sqrt(2.75), reaches past the block's sides).
            EXPECT_GT(volume, 8 - std::numbers::pi * 0.25 * (9 - 0.5) / 3.0 * 1.01);
            EXPECT_LT(volume, 8);
        } else {
            EXPECT_NEAR(volume, c.expected, 1e-6);
        }
        delete_body(blank);
        blank = nullptr;
    }
}

// Inputs measured coarsely whose copies cannot be measured finely: the result, measured finely,
// is judged against the coarse volumes as far as their errors allow. Outside the bounds widened
// by the errors it is wrong, inside them narrowed by the errors it is right whatever the fine
// volumes are, and in between it is refused: never reported right without a verdict.
TEST(ResultVolumeJudgement, CoarseInputsJudgeWhatTheirErrorsAllowAndRefuseTheRest) {
    boolean_input_volumes inputs;
    inputs.measured = true;
    inputs.accuracy = coarse_input_volume_accuracy;
    inputs.blank = 1000;
    inputs.tool = 100;
    inputs.error = 1;
    inputs.tolerance = 1 + 1e-6 * 1100;
    // A difference: within [900, 1000].
    auto measured = [](double volume) {
        result_volume_measure m;
        m.ok = true;
        m.volume = m.shifted_volume = volume;
        m.error = m.shifted_error = 1e-6;
        m.shifted_measured = true;
        return m;
    };
    EXPECT_EQ(coarse_inputs_volume_fault(bool_subtract, inputs, measured(950)), "");
    EXPECT_EQ(coarse_inputs_volume_fault(bool_subtract, inputs, measured(900.999)), "");  // the size tolerance
    EXPECT_EQ(coarse_inputs_volume_fault(bool_subtract, inputs, measured(900.5)),
              "volume 900.5 that the inputs' measurements cannot place within [900, 1000]");
    EXPECT_EQ(coarse_inputs_volume_fault(bool_subtract, inputs, measured(999.5)),
              "volume 999.5 that the inputs' measurements cannot place within [900, 1000]");
    EXPECT_EQ(coarse_inputs_volume_fault(bool_subtract, inputs, measured(898)), "volume 898 outside [900, 1000]");
    EXPECT_EQ(coarse_inputs_volume_fault(bool_subtract, inputs, measured(1002)), "volume 1002 outside [900, 1000]");
    // A union: within [1000, 1100].
    EXPECT_EQ(coarse_inputs_volume_fault(bool_unite, inputs, measured(1050)), "");
    EXPECT_NE(coarse_inputs_volume_fault(bool_unite, inputs, measured(1000.5)).find("cannot place"), std::string::npos);
}

// The same through the whole check: a block 20 drilled through by a cylinder of radius 5, checked
// against its inputs measured coarsely with their errors taken as 500 (so that the coarse
// measurement cannot settle the result's volume of 8000 - 25 pi 20 within [6000, 8000]). The
// copies measured finely settle it; with the tool's copy turned inside out they cannot be, and
// the result lies where the coarse errors cannot place it: refused with the volume's reason.
TEST_F(ResultVolume, ResultsTheCopiesCannotJudgeAreRefused) {
    blank = block(20, 20, 20);
    ASSERT_TRUE(api_make_frustum(40, 5, 5, 5, tool).ok());
    const boolean_input_volumes inputs =
        measure_boolean_inputs(tool, blank, bool_subtract, /*open_inputs_are_sheets=*/true, coarse_input_volume_accuracy);
    ASSERT_TRUE(inputs.measured);
    const boolean_input_copies copies(tool, blank, inputs, bool_subtract);
    ASSERT_TRUE(copies.kept());
    ASSERT_TRUE(run(bool_subtract).ok());
    EXPECT_EQ(detail_of([&] { check_whole_result(blank, bool_subtract, inputs, copies); }), "no error");
    boolean_input_volumes loose = inputs;
    loose.error += 500;
    loose.tolerance += 500;
    EXPECT_EQ(detail_of([&] { check_whole_result(blank, bool_subtract, loose, copies); }), "no error");
    reverse_body_faces(copies.tool());
    const std::string why = detail_of([&] { check_whole_result(blank, bool_subtract, loose, copies); });
    EXPECT_EQ(why.rfind("result of the Boolean: volume 6429.2", 0), 0u) << why;
    EXPECT_NE(why.find("that the inputs' measurements cannot place within ["), std::string::npos) << why;
}

// The crossing cylinders r5/r4 united: the check measures their result coarsely (its saddle loops
// by equal pieces across their spline's knots), well inside the union's bounds [4512, 5152].
// The coarse measurement holds the exact volume within its error, and a finer one takes again
// only the faces' terms that met the finer accuracy: the result measured to 1e-6 after the
// check's 1e-3 meets 1e-6 and holds the exact volume within its error.
TEST_F(ResultVolume, CoarseTermsStandForFineOnesOnlyWhereTheyMetTheFinerAccuracy) {
    ASSERT_TRUE(api_make_frustum(40, 5, 5, 5, blank).ok());
    ASSERT_TRUE(api_make_frustum(40, 4, 4, 4, tool).ok());
    ASSERT_TRUE(api_apply_transf(tool, rotate_transf(std::numbers::pi / 2, vector(1, 0, 0))).ok());
    ASSERT_TRUE(run(bool_unite).ok());  // the check measures the result to 1e-3
    // 1640 pi less 8 times the integral of sqrt(16 - x^2) sqrt(25 - x^2) over [0, 4].
    const double exact = 4693.91031627414626;
    const position root(0, 0, 0);
    const result_check::volume_sum coarse = result_check::volume_by_faces(blank, root, 1e-3);
    ASSERT_TRUE(coarse.ok);
    EXPECT_LE(coarse.error, 1e-3 * exact);
    EXPECT_LE(std::fabs(coarse.volume - exact), coarse.error);
    const result_check::volume_sum fine = result_check::volume_by_faces(blank, root, 1e-6);
    ASSERT_TRUE(fine.ok);
    EXPECT_LE(fine.error, 1e-6 * exact);
    EXPECT_LE(std::fabs(fine.volume - exact), fine.error);
}

// The faces of two results of the mixed family whose intersection edges' paths kink at their
// splines' knots, measured to 1e-3 about the root the check takes: each term lies within its
// error of the term measured to 1e-10. Across the kinks the embedded rules can err alike: case
// 27's equal pieces lay 4.3e-7 off reporting 3.6e-7 until each was halved once with the move in
// its estimate, and case 175's torus face, whose saddle loop crosses 302 knots, took the whole
// loop's periodic rule at level 4, 1.8e-6 off reporting 1.6e-6, until a kinked path's whole rule
// was checked with its pieces halved.
TEST(ResultVolumeTerms, CoarseTermsAcrossKinkedPathsHoldTheirFineValuesWithinTheirErrors) {
    ASSERT_EQ(initialize_booleans(), 1);
    for (int index : {27, 175}) {
        SCOPED_TRACE(index);
        const boolean_case c = family_case(boolean_family::mixed, index);
        ASSERT_EQ(c.steps.size(), 1u);
        BODY* blank = c.blank.make();
        BODY* tool = c.steps.front().tool.make();
        const boolean_input_volumes inputs = measure_boolean_inputs(tool, blank, c.steps.front().type);
        ASSERT_TRUE(api_boolean(tool, blank, c.steps.front().type).ok());
        const transf* t = blank->transform() != nullptr ? &blank->transform()->transform() : nullptr;
        const plane about(inputs.root, unit_vector(0, 0, 1));
        ENTITY_LIST faces;
        get_faces(blank, faces);
        for (int i = 0; i < faces.count(); ++i) {
            FACE* face = static_cast<FACE*>(faces[i]);
            const face_volume_term coarse = face_volume_pr(face, t, about, 1e-3);
            const face_volume_term fine = face_volume_pr(face, t, about, 1e-10);
            EXPECT_LE(std::fabs(coarse.volume - fine.volume), coarse.error + fine.error) << "face " << i;
        }
        delete_body(blank);
    }
    flush_lost_entities();
    terminate_booleans();
}

}  // namespace
