// Law curves and law surfaces: evaluation against the law, the law check and the curve maker's
// refusals, save and restore of laws the file can hold (and the fall-back for laws of code),
// refused law records, coedge samples and a body turned inside out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "geometry_test_support.hxx"
#include "save_round_trip.hxx"
#include "solcore/checks.hxx"
#include "solcore/coedge_sampling.hxx"
#include "solcore/copy.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/law.hxx"
#include "solcore/law_curves.hxx"
#include "solcore/options.hxx"
#include "solcore/save_restore.hxx"
#include "solcore/spline.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology_edits.hxx"
#include "topology_box_fixture.hxx"

namespace {

using geometry_test::distance;

// The signature is the one function_law takes: arguments in x, values written to out, and a data
// pointer that is ignored here. The same helix serves the evaluation, refusal and save tests, and
// at x = 1 it gives (cos 1, sin 1, 0.25).
void helix(const double* x, double* out, const void*) {
    out[0] = std::cos(x[0]);
    out[1] = std::sin(x[0]);
    out[2] = 0.25 * x[0];
}

// (u, v) -> (u, v, 2): a law built from the kernel's own kinds, which a file can hold.
const law* savable_plane_law() {
    // The parts must agree on their arguments, so the constant is also built to take two. Their
    // values are joined in order: two from the identity and one from the constant make the three a
    // point needs.
    auto* uv = new identity_law(2);
    auto* two = new constant_law(2.0, 2);
    auto* vec = new vector_law({uv, two});
    // The vector law holds references of its own to its parts, so the ones from new are given up
    // here. The caller owns the returned law and must call remove() on it.
    uv->remove();
    two->remove();
    return vec;  // (u, v, 2)
}

// Ends the life of every entity in the list, so neither the entities nor the geometry reached
// through them may be used afterwards.
void lose_all(const ENTITY_LIST& list) {
    for (int i = 0; i < list.count(); ++i) delete_entity(list[i]);
    flush_lost_entities();
}

}  // namespace

// Checks two routes to the same point: evaluating the curve, which must match the law to 1e-12,
// and evaluating its stored spline, which need only match within the fit tolerance.
TEST(LawCurves, CurveFollowsTheLawWithinItsTolerance) {
    const law* path = new function_law(1, 3, helix);
    curve* made = nullptr;
    ASSERT_TRUE(api_curve_law(path, 0.0, 6.0, &made).ok());
    ASSERT_NE(made, nullptr);
    // The evaluations below still need the law, so the curve must hold its own reference; this
    // gives up only the test's.
    path->remove();
    EXPECT_EQ(made->type(), intcurve_type);
    const auto& ic = static_cast<const intcurve&>(*made);
    EXPECT_STREQ(ic.get_int_cur().type_name(), "lawcur");
    for (double t : {0.0, 1.3, 3.0, 5.9}) {
        position expected(std::cos(t), std::sin(t), 0.25 * t);
        EXPECT_LT(distance(made->eval_position(t), expected), 1e-12) << t;
        // The spline stands for the law within the fit tolerance asked (10 resfit).
        EXPECT_LT(distance(bs3_curve_position(t, ic.cur()), expected), 10 * resfit) << t;
    }
    // A moved curve moves the law's points with it.
    *made *= transf(matrix(), 1.0, vector(0, 0, 5));
    // At t = 1 the helix is at height 0.25, and the move by 5 makes it 5.25.
    EXPECT_LT(distance(made->eval_position(1.0), position(std::cos(1.0), std::sin(1.0), 5.25)), 1e-12);
    delete made;
}

TEST(LawCurves, RefusalsOfTheCurveMaker) {
    // This law also returns two values instead of three, so the LAW_TAKES_TOO_MANY expected below
    // shows that the argument count is judged before the value count.
    const law* surface_law = new identity_law(2);
    const law* flat = new function_law(1, 2, [](const double* x, double* out, const void*) {
        out[0] = x[0];
        out[1] = 0;
    });
    const law* path = new function_law(1, 3, helix);
    struct {
        const char* name;
        const law* l;
        double start, end;
        const char* ident;
    } cases[] = {
        {"no law", nullptr, 0, 1, "NULL_LAW"},
        {"two arguments", surface_law, 0, 1, "LAW_TAKES_TOO_MANY"},
        {"two values", flat, 0, 1, "LAW_NOT_3D"},
        {"empty range", path, 1, 1, "API_FAILED"},
        {"NaN range", path, std::nan(""), 1, "API_FAILED"},
    };
    for (const auto& c : cases) {
        // The nonsense address is never read through or deleted; the loop compares only the error
        // identifier.
        curve* made = reinterpret_cast<curve*>(0x10);
        outcome result = api_curve_law(c.l, c.start, c.end, &made);
        EXPECT_STREQ(result.error_ident(), c.ident) << c.name;
    }
    EXPECT_STREQ(api_curve_law(path, 0, 1, nullptr).error_ident(), "NULL_ARRAY");
    curve* made = nullptr;
    // This call has no outcome to inspect here, so the refusal of the two-value law shows as the
    // pointer staying null.
    zq_curve_law(flat, 0, 1, 0.0, &made);
    EXPECT_EQ(made, nullptr);
    for (const law* l : {surface_law, flat, path}) l->remove();
}

// The parameter is the text flag: true saves and restores as text, false as binary. The flag must
// be the same on both sides of a round trip.
class LawSave : public ::testing::TestWithParam<bool> {};

TEST_P(LawSave, SavableLawsComeBackAsLaws) {
    bool text = GetParam();
    const law* plane_law = savable_plane_law();
    spline surface(new law_spl_sur(plane_law, interval(0, 1), interval(0, 1)));
    surface *= transf(matrix(), 2.0, vector(1, 0, 0));
    auto* t = new identity_law(1);
    auto* three = new constant_law(3.0);
    // One law may fill several places: this maps t to (t, 3, t), so t = 0.5 gives the (0.5, 3,
    // 0.5) checked after the restore.
    auto* line_law = new vector_law({t, three, t});
    t->remove();
    three->remove();
    curve* line = nullptr;
    ASSERT_TRUE(api_curve_law(line_law, -1, 1, &line).ok());
    ENTITY_LIST list;
    list.add(make_surface(surface));
    list.add(make_curve(*line));
    ENTITY_LIST back;
    outcome result = restore_list(save_list(list, text), text, back);
    // Stops the test here on failure, since the code below indexes the restored list and casts its
    // entities.
    ASSERT_TRUE(result.ok()) << result.error_ident() << " " << result.detail();
    ASSERT_EQ(back.count(), 2);
    const auto& s = static_cast<const spline&>(static_cast<SURFACE*>(back[0])->equation());
    EXPECT_STREQ(s.get_spl_sur().type_name(), "lawsur");
    for (double u : {0.0, 0.4, 1.0})
        for (double v : {0.1, 0.9}) {
            // The law's point (u, v, 2), scaled by 2 and moved by +x.
            EXPECT_LT(distance(s.eval_position(par_pos(u, v)), position(2 * u + 1, 2 * v, 4)), 1e-12);
        }
    const auto& c = static_cast<const intcurve&>(static_cast<CURVE*>(back[1])->equation());
    EXPECT_STREQ(c.get_int_cur().type_name(), "lawcur");
    EXPECT_LT(distance(c.eval_position(0.5), position(0.5, 3, 0.5)), 1e-12);
    delete line;
    line_law->remove();
    plane_law->remove();
    lose_all(list);
    lose_all(back);
}

// A law that wraps a C++ function has nothing a file could hold, so only the fitted spline
// survives the trip and the restored curve is an exactcur.
TEST_P(LawSave, LawCurveOfCodeComesBackAsItsSpline) {
    bool text = GetParam();
    const law* path = new function_law(1, 3, helix);
    curve* made = nullptr;
    ASSERT_TRUE(api_curve_law(path, 0, 3, &made).ok());
    path->remove();
    ENTITY_LIST list;
    list.add(make_curve(*made));
    ENTITY_LIST back;
    outcome result = restore_list(save_list(list, text), text, back);
    ASSERT_TRUE(result.ok()) << result.error_ident() << " " << result.detail();
    const auto& c = static_cast<const intcurve&>(static_cast<CURVE*>(back[0])->equation());
    EXPECT_STREQ(c.get_int_cur().type_name(), "exactcur");
    // The original still evaluates the law while the restored curve evaluates the spline, so they
    // differ by the fitting error and the bound is 10 * resfit, not 1e-12.
    EXPECT_LT(distance(c.eval_position(2.0), made->eval_position(2.0)), 10 * resfit);
    delete made;
    lose_all(list);
    lose_all(back);
}

INSTANTIATE_TEST_SUITE_P(TextAndBinary, LawSave, ::testing::Bool());

TEST(LawRecords, AnUnknownLawInAFileIsRefused) {
    const law* plane_law = savable_plane_law();
    spline surface(new law_spl_sur(plane_law, interval(0, 1), interval(0, 1)));
    plane_law->remove();
    ENTITY_LIST list;
    list.add(make_surface(surface));
    // Text form is used so that the law's name can be found and altered as plain characters.
    std::string bytes = save_list(list, /*text=*/true);
    std::size_t at = bytes.find("VEC");
    ASSERT_NE(at, std::string::npos);
    // The replacement has the same length, so nothing but the name changes in the record.
    bytes.replace(at, 3, "ZZZ");
    ENTITY_LIST back;
    EXPECT_FALSE(restore_list(bytes, true, back).ok());
    lose_all(list);
    lose_all(back);
}

TEST(CoedgeSamples, PointsAlongAndDirectionsOutOfTheFace) {
    hand_made_box box(1, 1, 1, /*with_geometry=*/true);
    FACE* bottom = box.faces[0];  // z = 0, normal -z
    COEDGE* c = bottom->loop()->start();
    position points[3];
    unit_vector out[3], in[3];
    // With both flags set, the points run from the coedge's start to its end and the directions
    // point out of the face. The call below clears both, which reverses the order and turns the
    // directions inward.
    ASSERT_TRUE(api_extract_coed_info(c, 1, 1, 3, points, out).ok());
    EXPECT_LT(distance(points[0], c->start_pos()), 1e-12);
    EXPECT_LT(distance(points[2], c->end_pos()), 1e-12);
    EXPECT_LT(distance(points[1], interpolate(0.5, c->start_pos(), c->end_pos())), 1e-12);
    position back[3];
    ASSERT_TRUE(api_extract_coed_info(c, 0, 0, 3, back, in).ok());
    EXPECT_LT(distance(back[0], points[2]), 1e-12);
    // Out of the face: away from the face's middle (0.5, 0.5, 0), in the plane z = 0.
    vector to_middle = position(0.5, 0.5, 0) - points[1];
    // A negative dot product with the vector towards the middle means the direction leaves the
    // face.
    EXPECT_LT(out[1] % to_middle, 0.0);
    EXPECT_NEAR(out[1].z(), 0.0, 1e-12);
    // Index 1 of 3 is the midpoint in either order, so the two directions belong to the same
    // point.
    EXPECT_LT(distance(in[1], -out[1]), 1e-12);
    // One sample is refused, as it cannot cover both ends.
    EXPECT_STREQ(api_extract_coed_info(c, 1, 1, 1, points, out).error_ident(), "OUT_OF_RANGE");
    EXPECT_STREQ(api_extract_coed_info(nullptr, 1, 1, 3, points, out).error_ident(), "NULL_ENTITY");
    box.body->lose();
    flush_lost_entities();
}

TEST(BodyReversal, ChangeBodyTransWithNegateTurnsEveryFace) {
    hand_made_box box(1, 1, 1, /*with_geometry=*/true);
    COEDGE* first = box.faces[1]->loop()->start();
    COEDGE* old_next = first->next();
    change_body_trans(box.body, nullptr, 1);
    for (FACE* f : box.faces) EXPECT_EQ(f->sense(), REVERSED);
    // Turning a face also reverses its loops, so the coedge that came next now comes before.
    EXPECT_EQ(first->previous(), old_next);
    // A zero flag with no transform leaves the body alone; if it toggled, the faces would be back
    // to their former sense.
    change_body_trans(box.body, nullptr, 0);
    for (FACE* f : box.faces) EXPECT_EQ(f->sense(), REVERSED);
    box.body->lose();
    flush_lost_entities();
}

TEST(FiniteChecks, NaNAndInfinityAreRefusedWithTheArgumentsName) {
    EXPECT_NO_THROW(check_finite(1.0, "x"));
    try {
        // One bad coordinate is enough to refuse the whole position, and the name passed in must
        // reach the error's detail.
        check_finite(position(0, std::nan(""), 0), "centre");
        FAIL() << "no error";
    } catch (const error_exception& e) {
        EXPECT_EQ(e.code(), kernel_api_errmod.message_code(20));
        EXPECT_NE(e.detail().find("centre"), std::string::npos);
    }
    EXPECT_THROW(check_finite(INFINITY, "x"), error_exception);
}
