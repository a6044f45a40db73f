// The result check's cheaper sampling proves what the full sampling proved: the closed-form
// terms of whole spheres and tori are their measured volumes, a result moved off its inputs is
// refused by the coverage test although the result's faces are the inputs' own faces cut, a
// curved result judged as another Boolean is refused, and faces wrong only inside (away from
// their edges: a face the tool passes through uncut, a cap round a sphere's pole) are refused,
// as is an open result, for its closure.
#include "setrix.hxx"

#include "boolean_pair_fixture.hxx"
#include "setrix_test_support.hxx"
#include "boolean_result_check.hxx"
#include "crossor/mass_props.hxx"
#include "makrin.hxx"
#include "result_check_kept_faces.hxx"
#include "solcore/copy.hxx"
#include "solcore/errors.hxx"
#include "solcore/plane.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_queries.hxx"
#include "test_models.hxx"
#include "random_solids.hxx"
#include "toplix.hxx"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

struct closed_surface_case {
    const char* name;
    std::function<BODY*()> make;
    double scale;     // applied as a transform
    bool reversed;    // the face turned inside out
    double enclosed;  // the closed form, before the scale
};

class ClosedSurfaceTerms : public boolean_pair_fixture, public ::testing::WithParamInterface<closed_surface_case> {};

// The term kept for a whole sphere or torus face is the volume it encloses, as the quadrature
// measures it about a plane far from the solid, under a scaling transform and turned inside out.
TEST_P(ClosedSurfaceTerms, AreTheVolumesTheyEnclose) {
    const closed_surface_case& c = GetParam();
    blank = c.make();
    ASSERT_NE(blank, nullptr);
    if (c.scale != 1.0) api_apply_transf(blank, scale_transf(c.scale));
    const std::vector<FACE*> faces = result_check::faces_of(blank);
    ASSERT_EQ(faces.size(), 1u);
    if (c.reversed) faces[0]->set_sense(REVERSED);
    const transf* t = blank->transform() != nullptr ? &blank->transform()->transform() : nullptr;
    const position root(3, -2, 7);
    const face_volume_term measured = face_volume_pr(faces[0], t, plane(root, unit_vector(0, 0, 1)), 1e-9);
    const result_check::volume_sum kept = result_check::volume_by_faces(blank, root, 1e-6);
    ASSERT_TRUE(kept.ok);
    const double expected = (c.reversed ? -1 : 1) * c.enclosed * c.scale * c.scale * c.scale;
    EXPECT_NEAR(measured.volume, expected, 1e-7 * std::fabs(expected));
    EXPECT_NEAR(kept.volume, expected, 1e-9 * std::fabs(expected));
    EXPECT_EQ(kept.error, 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Faces, ClosedSurfaceTerms,
    ::testing::Values(closed_surface_case{"sphere", [] { return made_sphere(3); }, 1.0, false, 36 * M_PI},
                      closed_surface_case{"scaled_sphere", [] { return made_sphere(3); }, 2.0, false, 36 * M_PI},
                      closed_surface_case{"inside_out_sphere", [] { return made_sphere(3); }, 1.0, true, 36 * M_PI},
                      closed_surface_case{"torus", [] { return made_torus(5, 2); }, 1.0, false, 40 * M_PI * M_PI},
                      closed_surface_case{"scaled_inside_out_torus", [] { return made_torus(5, 2); }, 0.5, true,
                                          40 * M_PI * M_PI}),
    [](const ::testing::TestParamInfo<closed_surface_case>& info) { return std::string(info.param.name); });

// Faces whose normals are level everywhere (a block's sides, a cylinder about z) add nothing
// to the volume about a plane normal to z and are not measured: the sums are the closed forms
// whichever way the solids are turned, and a solid turned off level is measured as before.
struct level_case {
    const char* name;
    bool cylinder;
    double angle;  // about x
    double expected;
};

class LevelFaceTerms : public boolean_pair_fixture, public ::testing::WithParamInterface<level_case> {};

TEST_P(LevelFaceTerms, AddNothingAndTheSumsStayRight) {
    const level_case& c = GetParam();
    if (c.cylinder) ASSERT_TRUE(api_make_frustum(6, 2, 2, 2, blank).ok());
    else ASSERT_TRUE(api_make_cuboid(4, 3, 2, blank).ok());
    api_apply_transf(blank, translate_transf(vector(1, 2, 3)));
    if (c.angle != 0) api_apply_transf(blank, rotate_transf(c.angle, vector(1, 0, 0)));
    const result_check::volume_sum sum = result_check::volume_by_faces(blank, position(0, 0, 0), 1e-6);
    ASSERT_TRUE(sum.ok);
    EXPECT_NEAR(sum.volume, c.expected, 1e-6 * c.expected);
    EXPECT_LE(sum.error, 1e-6 * c.expected);
}

INSTANTIATE_TEST_SUITE_P(Solids, LevelFaceTerms,
                         ::testing::Values(level_case{"block", false, 0.0, 24},
                                           level_case{"block_on_its_side", false, M_PI / 2, 24},
                                           level_case{"block_turned_a_little", false, 1e-3, 24},
                                           level_case{"cylinder_about_z", true, 0.0, 24 * M_PI},
                                           level_case{"cylinder_about_y", true, M_PI / 2, 24 * M_PI},
                                           level_case{"cylinder_turned_a_little", true, 1e-3, 24 * M_PI}),
                         [](const ::testing::TestParamInfo<level_case>& info) { return std::string(info.param.name); });

// A round cylinder's band between two circles about its axis takes its term in closed form
// however the cylinder is turned: a cylinder, a tube (its inner band faces the axis) and a
// scaled cylinder on its side sum to their volumes up to rounding, about a root off the origin
// (a band measured by quadrature would leave an error of a part in a million).
struct cylinder_band_case {
    const char* name;
    double radius, hole, scale;
    double expected;
};

class CylinderBandTerms : public boolean_pair_fixture, public ::testing::WithParamInterface<cylinder_band_case> {};

TEST_P(CylinderBandTerms, AreExactWhereverTheAxisPoints) {
    const cylinder_band_case& c = GetParam();
    ASSERT_TRUE(api_make_frustum(6, c.radius, c.radius, c.radius, blank).ok());
    if (c.hole > 0) {
        ASSERT_TRUE(api_make_frustum(10, c.hole, c.hole, c.hole, tool).ok());
        ASSERT_TRUE(run(bool_subtract).ok());
    }
    if (c.scale != 1.0) api_apply_transf(blank, scale_transf(c.scale));
    api_apply_transf(blank, rotate_transf(0.7, vector(1, 2, 3)));
    api_apply_transf(blank, translate_transf(vector(0.5, -1, 2)));
    const result_check::volume_sum sum = result_check::volume_by_faces(blank, position(1, 2, -3), 1e-6);
    ASSERT_TRUE(sum.ok);
    EXPECT_NEAR(sum.volume, c.expected, 1e-12 * c.expected);
    EXPECT_LE(sum.error, 1e-10 * c.expected);
    EXPECT_NEAR(sum.projected, 0.0, 1e-12 * c.expected);
}

INSTANTIATE_TEST_SUITE_P(Solids, CylinderBandTerms,
                         ::testing::Values(cylinder_band_case{"cylinder", 2, 0, 1.0, 24 * M_PI},
                                           cylinder_band_case{"tube", 3, 1.5, 1.0, 40.5 * M_PI},
                                           cylinder_band_case{"scaled_cylinder", 2, 0, 1.5, 24 * M_PI * 3.375}),
                         [](const ::testing::TestParamInfo<cylinder_band_case>& info) {
                             return std::string(info.param.name);
                         });

// A cylinder face between two circles whose sides point away from each other runs from each to
// an end of the cylinder: it is no band. The closed form takes a band only when the lower
// circle's side points up the axis and the upper one's down it, so such a face is left to the
// quadrature, which reads its boundary as the band's run the other way: the band's term with
// the other sign, not the band's.
class CylinderFaceTerms : public boolean_pair_fixture {};

TEST_F(CylinderFaceTerms, AFaceBeyondBothItsCirclesIsNotMeasuredAsTheBand) {
    using namespace test_models;
    auto side = [](REVBIT low_sense, REVBIT high_sense) {
        LOOP* loops = new LOOP(self_linked(circle_edge(position(0, 0, -3), unit_vector(0, 0, -1), 2), low_sense),
                               new LOOP(self_linked(circle_edge(position(0, 0, 3), unit_vector(0, 0, 1), 2), high_sense),
                                        nullptr));
        BODY* b = body_of(new FACE(loops, nullptr, new CONE(cone(position(0, 0, 0), unit_vector(0, 0, 1), vector(2, 0, 0), 1.0, 0.0, 1.0)),
                                   FORWARD));
        api_apply_transf(b, rotate_transf(0.7, vector(1, 0, 0)));
        return b;
    };
    blank = side(REVERSED, REVERSED);  // the band between the circles
    tool = side(FORWARD, FORWARD);     // beyond both
    const result_check::volume_sum band = result_check::volume_by_faces(blank, position(0, 0, 0), 1e-6);
    ASSERT_TRUE(band.ok);
    const double a_z = std::cos(0.7);
    EXPECT_NEAR(band.volume, M_PI * 4 * (1 - a_z * a_z) * 6, 1e-12 * band.volume);
    const result_check::volume_sum beyond = result_check::volume_by_faces(tool, position(0, 0, 0), 1e-6);
    ASSERT_TRUE(beyond.ok);
    EXPECT_NEAR(beyond.volume, -band.volume, 1e-9 * band.volume);
}

// Plane faces bounded by straights and whole ellipses, sphere faces bounded by whole circles
// and torus bands between circles about the axis take their terms in closed form: summed, they give what the quadrature gives face by
// face, for solids turned off level (an ellipse where a tilted drill leaves a block), moved,
// scaled, turned inside out (a sphere's face round a pocket), and about a root away from the
// origin.
struct closed_form_case {
    const char* name;
    std::function<void(BODY*&, BODY*&)> make;  // the blank, and a tool (or null)
    BOOL_TYPE type = bool_subtract;              // what the tool does to the blank
};

class ClosedFormTerms : public boolean_pair_fixture, public ::testing::WithParamInterface<closed_form_case> {};

TEST_P(ClosedFormTerms, AgreeWithTheQuadrature) {
    GetParam().make(blank, tool);
    if (tool != nullptr) {
        ASSERT_TRUE(run(GetParam().type).ok());
    }
    api_apply_transf(blank, rotate_transf(0.7, vector(1, 2, 3)));
    api_apply_transf(blank, translate_transf(vector(0.5, -1, 2)));
    const position root(1, 2, -3);
    const transf* t = blank->transform() != nullptr ? &blank->transform()->transform() : nullptr;
    double measured = 0;
    for (FACE* f : result_check::faces_of(blank))
        measured += face_volume_pr(f, t, plane(root, unit_vector(0, 0, 1)), 1e-10).volume;
    const result_check::volume_sum sum = result_check::volume_by_faces(blank, root, 1e-6);
    ASSERT_TRUE(sum.ok);
    EXPECT_NEAR(sum.volume, measured, 1e-9 * std::fabs(measured));
    EXPECT_LE(sum.error, 1e-6 * std::fabs(measured));
}

BODY* drill(double radius, double tilt) {
    BODY* b = nullptr;
    api_make_frustum(30, radius, radius, radius, b);
    if (tilt != 0) api_apply_transf(b, rotate_transf(tilt, vector(0, 1, 0)));
    return b;
}

INSTANTIATE_TEST_SUITE_P(
    Solids, ClosedFormTerms,
    ::testing::Values(closed_form_case{"block", [](BODY*& b, BODY*&) { api_make_cuboid(4, 3, 2, b); }},
                      closed_form_case{"cylinder", [](BODY*& b, BODY*&) { api_make_frustum(6, 2, 2, 2, b); }},
                      closed_form_case{"scaled_block_less_a_drill",
                                       [](BODY*& b, BODY*& d) {
                                           api_make_cuboid(10, 8, 3, b);
                                           api_apply_transf(b, scale_transf(1.5));
                                           d = drill(2, 0);
                                       }},
                      closed_form_case{"plate_with_a_hole_run_backwards",
                                       [](BODY*& b, BODY*&) {
                                           using namespace test_models;
                                           LOOP* hole = new LOOP(
                                               self_linked(circle_edge(position(2, 1, 0.5), unit_vector(0, 0, 1), 0.5), REVERSED),
                                               nullptr);
                                           LOOP* outer = polygon_loop({{0, 0, 0.5}, {4, 0, 0.5}, {4, 3, 0.5}, {0, 3, 0.5}}, hole);
                                           b = body_of(new FACE(outer, nullptr, new PLANE(position(0, 0, 0.5), unit_vector(0, 0, 1)),
                                                                FORWARD));
                                       }},
                      // The top and bottom keep a round hole (a loop in closed form) beside a
                      // notch across an edge (a loop of straights and arcs, measured).
                      closed_form_case{"drilled_block_less_a_notch",
                                       [](BODY*& b, BODY*& d) {
                                           api_make_cuboid(10, 8, 3, b);
                                           BODY* hole = drill(1, 0);
                                           api_apply_transf(hole, translate_transf(vector(-2, 0, 0)));
                                           api_boolean(hole, b, bool_subtract);
                                           d = drill(1.5, 0);
                                           api_apply_transf(d, translate_transf(vector(5, 1, 0)));
                                       }},
                      closed_form_case{"block_less_a_tilted_drill",
                                       [](BODY*& b, BODY*& d) {
                                           api_make_cuboid(10, 8, 3, b);
                                           d = drill(2, 0.4);
                                       }},
                      closed_form_case{"sphere_in_a_block",
                                       [](BODY*& b, BODY*& d) {
                                           api_make_cuboid(20, 20, 20, b);
                                           api_make_sphere(13, d);
                                       },
                                       bool_intersect},
                      closed_form_case{"block_less_a_sphere",
                                       [](BODY*& b, BODY*& d) {
                                           api_make_cuboid(20, 20, 20, b);
                                           api_make_sphere(13, d);
                                           api_apply_transf(d, translate_transf(vector(1, 0.5, 0.25)));
                                       }},
                      closed_form_case{"torus_less_a_slab",
                                       [](BODY*& b, BODY*& d) {
                                           api_make_torus(10, 3, b);
                                           api_make_cuboid(40, 40, 2, d);
                                           api_apply_transf(d, translate_transf(vector(0, 0, 0.5)));
                                       }},
                      closed_form_case{"torus_in_a_slab",
                                       [](BODY*& b, BODY*& d) {
                                           api_make_torus(10, 3, b);
                                           api_make_cuboid(40, 40, 2, d);
                                           api_apply_transf(d, translate_transf(vector(0, 0, -0.5)));
                                       },
                                       bool_intersect},
                      closed_form_case{"scaled_sphere_less_a_torus",
                                       [](BODY*& b, BODY*& d) {
                                           api_make_sphere(10, b);
                                           api_make_torus(10, 3, d);
                                           api_apply_transf(b, scale_transf(0.5));
                                           api_apply_transf(d, scale_transf(0.5));
                                       }}),
    [](const ::testing::TestParamInfo<closed_form_case>& info) { return std::string(info.param.name); });

class ResultCheckSampling : public boolean_pair_fixture {};

// A plate's faces drilled hole by hole are measured loop by loop, each loop's term kept: the
// sum is the plate's volume after each hole, after a hole is widened (its loop changes, the
// others stay) and after the plate is turned (every term changes about the same root).
TEST_F(ResultCheckSampling, PlateVolumesSummedLoopByLoopFollowTheHoles) {
    api_make_cuboid(30, 10, 5, blank);
    const position root(0, 0, 0);
    auto drill = [&](double x, double radius) {
        ASSERT_TRUE(api_make_frustum(20, radius, radius, radius, tool).ok());
        api_apply_transf(tool, translate_transf(vector(x, 0, 0)));
        ASSERT_TRUE(run(bool_subtract).ok());
    };
    auto expect_volume = [&](double expected) {
        const result_check::volume_sum sum = result_check::volume_by_faces(blank, root, 1e-6);
        ASSERT_TRUE(sum.ok);
        EXPECT_NEAR(sum.volume, expected, 1e-6 * expected);
        EXPECT_LE(sum.error, 1e-6 * expected);
    };
    double volume = 30 * 10 * 5;
    expect_volume(volume);
    for (const double x : {-10.0, 0.0, 10.0}) {
        drill(x, 2);
        volume -= M_PI * 4 * 5;
        expect_volume(volume);
    }
    drill(0, 3);
    volume -= M_PI * (9 - 4) * 5;
    expect_volume(volume);
    // Turned on its side, the plate's drilled faces stand along z and bound nothing about the
    // root's plane, and its sides do: a loop term kept from before would count twice.
    api_apply_transf(blank, rotate_transf(M_PI / 2, vector(1, 0, 0)));
    expect_volume(volume);
}

// What is known of the inputs' faces holds only for the copies made of them, and a coedge is
// taken as kept as it was (beside it the face is not sampled) only while its range, vertices
// and middle are what they were: a range cut short, as a split leaves it, or the body moved,
// and the face is sampled beside it again.
TEST_F(ResultCheckSampling, KeptFacesHoldForTheirOwnCopiesAndUnchangedCoedgesOnly) {
    api_make_cuboid(2, 2, 2, blank);
    api_make_cuboid(1, 1, 1, tool);
    api_apply_transf(tool, translate_transf(vector(10, 0, 0)));
    const boolean_input_volumes inputs = measure_boolean_inputs(tool, blank, bool_subtract);
    ASSERT_TRUE(inputs.measured);
    const boolean_input_copies copies(tool, blank, inputs);
    ASSERT_NE(copies.faces(), nullptr);
    // Another block in place of the blank's copy: the same faces and loops, elsewhere.
    BODY* elsewhere = nullptr;
    api_make_cuboid(2, 2, 2, elsewhere);
    api_apply_transf(elsewhere, translate_transf(vector(0, 0, 0.5)));
    change_body_trans(elsewhere, nullptr);
    EXPECT_FALSE(result_check::kept_faces(tool, copies.tool(), blank, elsewhere).known());
    EXPECT_TRUE(result_check::kept_faces(tool, copies.tool(), blank, copies.blank()).known());
    delete_body(elsewhere);

    COEDGE* c = blank->lump()->shell()->face()->loop()->start();
    const double margin = copies.side_offset();
    EXPECT_TRUE(copies.faces()->coedge_kept_apart(c, nullptr, margin));
    EDGE* e = c->edge();
    const interval whole = e->param_range();
    const interval cut(whole.start_pt(), whole.mid_pt());
    e->set_param_range(&cut);
    EXPECT_FALSE(copies.faces()->coedge_kept_apart(c, nullptr, margin));
    e->set_param_range(&whole);
    EXPECT_TRUE(copies.faces()->coedge_kept_apart(c, nullptr, margin));
    api_apply_transf(blank, translate_transf(vector(0, 0, 1e-3)));
    EXPECT_FALSE(copies.faces()->coedge_kept_apart(c, &blank->transform()->transform(), margin));
}

// A block with a face taken away is refused for its closure, by name, before its volume is asked.
TEST_F(ResultCheckSampling, AnOpenResultIsRefusedForItsClosure) {
    api_make_cuboid(2, 2, 2, blank);
    api_make_cuboid(1, 1, 1, tool);
    const boolean_input_volumes inputs = measure_boolean_inputs(tool, blank, bool_unite);
    ASSERT_TRUE(inputs.measured);
    BODY* open = nullptr;
    api_make_cuboid(2, 2, 2, open);
    kf(open->lump()->shell()->face(), 0);
    const std::string why = solid_closure_fault(open);
    ASSERT_FALSE(why.empty());
    EXPECT_EQ(detail_of([&] { check_boolean_result(open, bool_unite, inputs); }), "result of the Boolean: " + why);
    delete_body(open);
}

// Two blocks of 2 overlapping by a unit cube: their intersection taken as empty leaves the faces
// of each inside the other bounding the region, which the coverage test refuses; the places of
// each outside the other are settled by the other's classes alone. The right intersection passes.
TEST_F(ResultCheckSampling, AnEmptyIntersectionOfOverlappingBlocksIsRefused) {
    api_make_cuboid(2, 2, 2, blank);
    api_make_cuboid(2, 2, 2, tool);
    api_apply_transf(tool, translate_transf(vector(1, 1, 1)));
    const boolean_input_volumes inputs = measure_boolean_inputs(tool, blank, bool_intersect);
    ASSERT_TRUE(inputs.measured);
    const boolean_input_copies copies(tool, blank, inputs);
    ASSERT_TRUE(copies.kept());
    BODY* empty = empty_body();
    EXPECT_EQ(detail_of([&] { check_boolean_covers_inputs(empty, bool_intersect, copies); }),
              "result of the Boolean: no lump left where the inputs bound some volume");
    delete_body(empty);
    ASSERT_TRUE(run(bool_intersect).ok());
    EXPECT_EQ(detail_of([&] { check_boolean_covers_inputs(blank, bool_intersect, copies); }), "no error");
}

// A block whose loops are broken while its edges still pair: each break is refused by the
// closure test with its own reason (the first loop at fault), as the result of a Boolean, and the
// body bounds no volume. Each break is mended again before the block is lost.
TEST_F(ResultCheckSampling, BrokenLoopsAreRefusedForTheirClosure) {
    api_make_cuboid(2, 2, 2, blank);
    api_make_cuboid(1, 1, 1, tool);
    const boolean_input_volumes inputs = measure_boolean_inputs(tool, blank, bool_unite);
    ASSERT_TRUE(inputs.measured);
    // Breaks the first face's first loop; gives back what mends it.
    struct loop_break {
        const char* why;
        std::function<std::function<void()>(LOOP* loop, LOOP* other)> apply;
    };
    const loop_break breaks[] = {
        {"a loop without coedges",
         [](LOOP* loop, LOOP*) {
             COEDGE* start = loop->start();
             loop->set_start(nullptr);
             return std::function<void()>([=] { loop->set_start(start); });
         }},
        {"a loop coedge without next",
         [](LOOP* loop, LOOP*) {
             COEDGE* c = loop->start();
             COEDGE* n = c->next();
             c->set_next(nullptr);
             return std::function<void()>([=] { c->set_next(n); });
         }},
        {"a loop coedge whose next does not link back",
         [](LOOP* loop, LOOP*) {
             COEDGE* n = loop->start()->next();
             COEDGE* p = n->previous();
             n->set_previous(n);
             return std::function<void()>([=] { n->set_previous(p); });
         }},
        {"a loop coedge whose next starts elsewhere",
         [](LOOP* loop, LOOP*) {
             // The second coedge left out of the chain, the third linked back to the first.
             COEDGE* c = loop->start();
             COEDGE* skipped = c->next();
             COEDGE* n = skipped->next();
             c->set_next(n);
             n->set_previous(c);
             return std::function<void()>([=] {
                 c->set_next(skipped);
                 n->set_previous(skipped);
             });
         }},
        {"a coedge of another loop in a loop's chain",
         [](LOOP* loop, LOOP* other) {
             COEDGE* c = loop->start()->next();
             c->set_loop(other);
             return std::function<void()>([=] { c->set_loop(loop); });
         }},
    };
    for (const loop_break& b : breaks) {
        SCOPED_TRACE(b.why);
        BODY* body = nullptr;
        api_make_cuboid(2, 2, 2, body);
        ASSERT_EQ(solid_closure_fault(body), "");
        FACE* first = body->lump()->shell()->face();
        const std::function<void()> mend = b.apply(first->loop(), first->next()->loop());
        EXPECT_EQ(solid_closure_fault(body), b.why);
        EXPECT_TRUE(bounds_no_volume(body));
        EXPECT_EQ(detail_of([&] { check_boolean_result(body, bool_unite, inputs); }),
                  std::string("result of the Boolean: ") + b.why);
        mend();
        EXPECT_EQ(solid_closure_fault(body), "");
        delete_body(body);
    }
}

// The union of two blocks, moved along x after the Boolean: its faces are the blocks' own faces
// (cut where the blocks overlap), so most places of the inputs' faces lie on them, but the faces
// across x no longer hold the inputs' faces there and the coverage test refuses. Blocks apart
// leave every face of the result an input's own face, moved: only those faces find it.
class MovedUnion : public boolean_pair_fixture, public ::testing::WithParamInterface<vector> {};

TEST_P(MovedUnion, MissesTheInputsFaces) {
    api_make_cuboid(2, 2, 2, blank);
    api_make_cuboid(2, 2, 2, tool);
    api_apply_transf(tool, translate_transf(GetParam()));
    const boolean_input_volumes inputs = measure_boolean_inputs(tool, blank, bool_unite);
    ASSERT_TRUE(inputs.measured);
    const boolean_input_copies copies(tool, blank, inputs);
    ASSERT_NE(copies.faces(), nullptr);
    ASSERT_TRUE(run(bool_unite).ok());
    EXPECT_EQ(detail_of([&] { check_boolean_covers_inputs(blank, bool_unite, copies); }), "no error");
    api_apply_transf(blank, translate_transf(vector(0.01, 0, 0)));
    EXPECT_EQ(detail_of([&] { check_boolean_covers_inputs(blank, bool_unite, copies); }),
              "result of the Boolean: a part of an input's boundary missing from the result");
}

INSTANTIATE_TEST_SUITE_P(Blocks, MovedUnion, ::testing::Values(vector(1, 0.5, 0.25), vector(5, 0, 0)));

// A sphere less a torus through it leaves two caps round the sphere's poles (each bounded by one
// ring, whose parameter box is a line) and the torus's inner band: the right result passes every
// test, and judged as the union (where the band lies inside the sphere) or turned inside out it
// is refused.
TEST_F(ResultCheckSampling, SphereLessATorusIsJudgedOnItsCapsAndBand) {
    api_make_sphere(10, blank);
    api_make_torus(10, 3, tool);
    const boolean_input_volumes inputs = measure_boolean_inputs(tool, blank, bool_subtract);
    ASSERT_TRUE(inputs.measured);
    const boolean_input_copies copies(tool, blank, inputs);
    ASSERT_TRUE(run(bool_subtract).ok());
    EXPECT_EQ(result_check::faces_of(blank).size(), 3u);
    EXPECT_EQ(detail_of([&] { check_boolean_faces(blank, bool_subtract, copies); }), "no error");
    EXPECT_EQ(detail_of([&] { check_boolean_covers_inputs(blank, bool_subtract, copies); }), "no error");
    EXPECT_EQ(detail_of([&] { check_boolean_faces(blank, bool_unite, copies); }),
              "result of the Boolean: a face not on the boundary of the result");
    change_body_trans(blank, nullptr, 1);  // inside out
    EXPECT_EQ(detail_of([&] { check_boolean_faces(blank, bool_subtract, copies); }),
              "result of the Boolean: a face whose outward normal does not point out of the result");
}

// The top face of a cube of side 4 (z = 0 once moved down by 2), unhooked and taken as a sheet
// the way the Boolean takes an open input: double-sided, with nothing on either side.
BODY* two_sided_square_sheet(double drop) {
    BODY* cube = nullptr;
    api_make_cuboid(4, 4, 4, cube);
    api_apply_transf(cube, translate_transf(vector(0, 0, -drop)));
    change_body_trans(cube, nullptr);
    FACE* top = nullptr;
    for (FACE* f : result_check::faces_of(cube))
        if (top == nullptr || get_face_box(f).low().z() > get_face_box(top).low().z()) top = f;
    BODY* sheet = nullptr;
    api_unhook_face(top, sheet);
    delete_body(cube);
    for (FACE* f : result_check::faces_of(sheet)) {
        f->set_sides(DOUBLE_SIDED);
        f->set_cont(BOTH_OUTSIDE);
    }
    return sheet;
}

// A block united with a sheet through its middle keeps the sheet's parts outside the block: the
// result passes, is refused judged as an intersection (which keeps the parts inside), and is
// refused against another sheet, of which its sheet faces are no part.
TEST_F(ResultCheckSampling, SheetPartsMustBeTheInputsOnTheSideTheKindKeeps) {
    api_make_cuboid(2, 2, 2, blank);
    tool = two_sided_square_sheet(2);
    const boolean_input_volumes inputs = measure_boolean_inputs(tool, blank, bool_unite);
    ASSERT_TRUE(inputs.measured);
    const boolean_input_copies copies(tool, blank, inputs);
    ASSERT_TRUE(copies.kept());
    ASSERT_TRUE(run(bool_unite).ok());
    EXPECT_EQ(detail_of([&] { check_sheets_and_wires(blank, bool_unite, copies); }), "no error");
    EXPECT_EQ(detail_of([&] { check_sheets_and_wires(blank, bool_intersect, copies); }),
              "result of the Boolean: a part of a wire or sheet that the Boolean does not keep");
    BODY* other_block = nullptr;
    api_make_cuboid(2, 2, 2, other_block);
    BODY* other_sheet = two_sided_square_sheet(1.5);
    const boolean_input_volumes other_inputs = measure_boolean_inputs(other_sheet, other_block, bool_unite);
    const boolean_input_copies other(other_sheet, other_block, other_inputs);
    ASSERT_TRUE(other.kept());
    EXPECT_EQ(detail_of([&] { check_sheets_and_wires(blank, bool_unite, other); }),
              "result of the Boolean: a wire or sheet face that is not a part of the input");
    delete_body(other_sheet);
    delete_body(other_block);
}

// A block less a square bar through the middle of its top and bottom, with the block kept whole:
// the faces are wrong only inside, far from their edges, where the bar passes through them.
TEST_F(ResultCheckSampling, AFaceTheToolPassesThroughUncutIsRefusedInside) {
    api_make_cuboid(4, 4, 4, blank);
    api_make_cuboid(1, 1, 6, tool);
    const boolean_input_volumes inputs = measure_boolean_inputs(tool, blank, bool_subtract);
    ASSERT_TRUE(inputs.measured);
    const boolean_input_copies copies(tool, blank, inputs);
    EXPECT_EQ(detail_of([&] { check_boolean_faces(blank, bool_subtract, copies); }),
              "result of the Boolean: a face not on the boundary of the result");
}

// The sphere less a torus, less a block over its north pole, with the north cap kept whole: the
// cap (bounded by one ring, whose parameter box is a line) is wrong only above latitude 37
// degrees, away from its ring, where its samples over the sphere's parameter box fall.
TEST_F(ResultCheckSampling, ACapLeftUncutRoundThePoleIsRefused) {
    api_make_sphere(10, blank);
    api_make_torus(10, 3, tool);
    ASSERT_TRUE(run(bool_subtract).ok());
    BODY* lid = nullptr;
    api_make_cuboid(16, 16, 6, lid);
    api_apply_transf(lid, translate_transf(vector(0, 0, 9)));
    const boolean_input_volumes inputs = measure_boolean_inputs(lid, blank, bool_subtract);
    ASSERT_TRUE(inputs.measured);
    const boolean_input_copies copies(lid, blank, inputs);
    EXPECT_EQ(detail_of([&] { check_boolean_faces(blank, bool_subtract, copies); }),
              "result of the Boolean: a face not on the boundary of the result");
    delete_body(lid);
}

// A block and a square pyramid whose apex pokes 0.5 out of the block's top, away from the top's
// samples: the union taken as the block alone (the pyramid's faces discarded whole, as inside)
// is refused, since beside the pyramid's edges near the apex its faces bound the union; every
// place of the faces' boxes lies inside the block, 1 or more from the apex. The right union
// passes through the whole Boolean.
TEST_F(ResultCheckSampling, AFaceDiscardedWholeIsRefusedWhereACornerOfItBoundsTheRegion) {
    auto make_inputs = [&] {
        api_make_cuboid(10, 10, 10, blank);
        api_make_pyramid(8, 1, 1, 0, 4, tool);
        api_apply_transf(tool, translate_transf(vector(1.9, -1.9, 1.5)));
    };
    make_inputs();
    const boolean_input_volumes inputs = measure_boolean_inputs(tool, blank, bool_unite);
    ASSERT_TRUE(inputs.measured);
    {
        const boolean_input_copies copies(tool, blank, inputs);
        EXPECT_EQ(detail_of([&] { check_boolean_faces(blank, bool_unite, copies); }), "no error");
        EXPECT_EQ(detail_of([&] { check_boolean_covers_inputs(blank, bool_unite, copies); }),
                  "result of the Boolean: a part of an input's boundary missing from the result");
    }
    delete_body(tool);
    delete_body(blank);
    tool = blank = nullptr;
    make_inputs();
    ASSERT_TRUE(run(bool_unite).ok());
    // The pyramid (volume 16/3) above the top: the similar pyramid of a sixteenth of its height.
    EXPECT_NEAR(measure_volume(blank).value, 1000 + 16.0 / 3 / 4096, 1e-7);
}

}  // namespace

