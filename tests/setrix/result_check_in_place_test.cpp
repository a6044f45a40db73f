// The result check keeps in place (uncopied) the blank's faces a union or a difference must leave
// as they were: the blank as it was, of copies and faces kept in place, classifies points as its
// whole copy does; a right result passes; a face kept in place that the result lost, changed or
// moved is refused, and faces the Boolean got wrong are refused as with whole copies.
#include "setrix.hxx"

#include "boolean_pair_fixture.hxx"
#include "boolean_result_check.hxx"
#include "crossor/containment.hxx"
#include "makrin.hxx"
#include "result_check_kept_faces.hxx"
#include "setrix_test_support.hxx"
#include "solcore/copy.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_queries.hxx"
#include "toplix.hxx"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace {

const std::string missing = "result of the Boolean: a part of an input's boundary missing from the result";

BODY* cylinder_through(double radius, const vector& at) {
    BODY* b = nullptr;
    api_make_frustum(40, radius, radius, radius, b);
    api_apply_transf(b, translate_transf(at));
    return b;
}

// A block 20 x 20 x 10 with a bore of radius 2 off its middle: its four sides and the bore lie
// apart from a drill of radius 1 through the middle, and its top and bottom are reached by the
// drill away from their loops (kept in place too, as faces the Boolean adds loops to).
class FacesKeptInPlace : public boolean_pair_fixture {
protected:
    void SetUp() override {
        boolean_pair_fixture::SetUp();
        api_make_cuboid(20, 20, 10, blank);
        BODY* bore = cylinder_through(2, vector(6, 0, 0));
        ASSERT_TRUE(api_boolean(bore, blank, bool_subtract).ok());
        tool = cylinder_through(1, vector(0, 0, 0));
    }

};

// The blank as it was classifies a grid of points through both bodies, on faces and between
// them, as the blank's whole copy does; the kind, the faces kept and the copies' faces are as
// the blank's faces apart from the drill say.
TEST_F(FacesKeptInPlace, ClassifyAsTheWholeCopy) {
    const boolean_input_volumes inputs = measure_boolean_inputs(tool, blank, bool_subtract);
    ASSERT_TRUE(inputs.measured);
    const boolean_input_copies kept(tool, blank, inputs, bool_subtract), whole(tool, blank, inputs);
    ASSERT_TRUE(kept.partial());
    EXPECT_FALSE(whole.partial());
    EXPECT_EQ(kept.in_place().size(), 7u);  // four sides and the bore, the top and the bottom
    EXPECT_EQ(kept.faces_with_loops_as_they_were().size(), 2u);  // the top and the bottom
    EXPECT_EQ(result_check::faces_of(kept.blank()).size(), 0u);
    ASSERT_NE(kept.faces(), nullptr);
    EXPECT_EQ(kept.side_offset(), whole.side_offset());
    // An intersection loses the faces apart: nothing is kept in place for it.
    EXPECT_FALSE(boolean_input_copies(tool, blank, inputs, bool_intersect).partial());
    body_containment_query as_it_was(kept.blank_as_it_was()), copy(whole.blank());
    int compared = 0, boundary = 0;
    for (double x = -10.5; x <= 10.5; x += 1.5)
        for (double y = -10.5; y <= 10.5; y += 1.75)
            for (double z = -5.5; z <= 5.5; z += 0.5) {
                const position p(x, y, z);
                const point_containment a = as_it_was.classify(p), b = copy.classify(p);
                EXPECT_EQ(a, b) << x << " " << y << " " << z;
                ++compared;
                boundary += b == point_boundary ? 1 : 0;
            }
    EXPECT_GT(compared, 2000);
    EXPECT_GT(boundary, 100);  // the grid meets the top, bottom and sides
}

// The top and the bottom, drilled, hold the drill's hole as a loop of their own; the blank as it
// was sees them without it. Points through the new hole (on the top's and the bottom's planes,
// and the line through the hole) are classified as the whole copy taken before the Boolean
// classifies them; a query of the same faces without their entries (seeing the new hole) does
// not classify them so.
TEST_F(FacesKeptInPlace, FacesAsTheyWereClassifyThroughTheNewHole) {
    const boolean_input_volumes inputs = measure_boolean_inputs(tool, blank, bool_subtract);
    ASSERT_TRUE(inputs.measured);
    const boolean_input_copies kept(tool, blank, inputs, bool_subtract), whole(tool, blank, inputs);
    ASSERT_EQ(kept.faces_with_loops_as_they_were().size(), 2u);
    std::vector<std::size_t> loops_before;
    for (const face_with_loops* f : kept.faces_with_loops_as_they_were()) loops_before.push_back(f->loops.size());
    ASSERT_TRUE(run(bool_subtract).ok());
    for (std::size_t i = 0; i < 2; ++i) {
        const face_with_loops& f = *kept.faces_with_loops_as_they_were()[i];
        std::size_t now = 0;
        for (LOOP* l = f.face->loop(); l != nullptr; l = l->next()) ++now;
        EXPECT_EQ(now, loops_before[i] + 1);  // the drill's hole
    }
    body_containment_query as_it_was(kept.blank_as_it_was(), kept.faces_with_loops_as_they_were());
    body_containment_query drilled(kept.blank_as_it_was());
    body_containment_query copy(whole.blank());
    int compared = 0, through_hole = 0, seen_otherwise = 0;
    for (int i = -3; i <= 3; ++i)
        for (int j = -3; j <= 3; ++j)
            for (double z : {-5.5, -5.0, -4.0, 0.0, 2.5, 5.0, 5.5}) {
                const double x = 0.3 * i, y = 0.3 * j;
                const position p(x, y, z);
                const point_containment a = as_it_was.classify(p), b = copy.classify(p);
                EXPECT_EQ(a, b) << x << " " << y << " " << z;
                ++compared;
                through_hole += b == point_boundary || b == point_inside ? 1 : 0;
                seen_otherwise += drilled.classify(p) != b ? 1 : 0;
            }
    EXPECT_EQ(compared, 343);
    EXPECT_GT(through_hole, 200);   // the hole's points on the top and bottom, and inside between
    EXPECT_GT(seen_otherwise, 50);  // the faces with the hole do not stand for the blank there
    // Each face as it was, asked alone: the middle of the new hole lies inside it.
    for (const face_with_loops* f : kept.faces_with_loops_as_they_were()) {
        const double z = f->bounds.mid().z();
        EXPECT_EQ(point_in_face(position(0.1, 0.2, z), *f), point_inside);
        EXPECT_EQ(point_on_face(position(0.1, 0.2, z), *f), point_inside);
        EXPECT_EQ(point_in_face(position(0.1, 0.2, z), f->face), point_outside);  // the face now
        EXPECT_EQ(point_in_face(position(6, 0, z), *f), point_outside);         // the old bore
        EXPECT_EQ(point_on_face(position(6, 2, z), *f), point_boundary);        // on its rim
    }
}

// A face the Boolean may add loops to stands for the face as it was only while it holds its loops
// unchanged: the bore's rim on the top moved, or the top's periphery lost, is a part of the
// blank's boundary missing from the result.
TEST_F(FacesKeptInPlace, AFaceWhoseOldLoopsChangedIsRefused) {
    const boolean_input_volumes inputs = measure_boolean_inputs(tool, blank, bool_subtract);
    const boolean_input_copies copies(tool, blank, inputs, bool_subtract);
    ASSERT_EQ(copies.faces_with_loops_as_they_were().size(), 2u);
    ASSERT_TRUE(run(bool_subtract).ok());
    ASSERT_EQ(detail_of([&] { check_boolean_covers_inputs(blank, bool_subtract, copies); }), "no error");
    const face_with_loops& top = *copies.faces_with_loops_as_they_were().front();
    ASSERT_GE(top.loops.size(), 2u);
    // A vertex of one of its loops as they were, moved off its place by 1e-9.
    APOINT* p = top.loops.back()->start()->start()->geometry();
    const position was = p->coords();
    p->set_coords(was + vector(0, 0, 1e-9));
    EXPECT_EQ(detail_of([&] { check_boolean_faces(blank, bool_subtract, copies); }), missing);
    p->set_coords(was);
    EXPECT_EQ(detail_of([&] { check_boolean_faces(blank, bool_subtract, copies); }), "no error");
    // The periphery taken out of the face's loops.
    LOOP* periphery = nullptr;
    for (LOOP* l : top.loops)
        if (classify_loop_box(l).loop_type == 1) periphery = l;
    ASSERT_NE(periphery, nullptr);
    LOOP* before = nullptr;
    for (LOOP* l = top.face->loop(); l != periphery; l = l->next()) before = l;
    if (before == nullptr) top.face->set_loop(periphery->next());
    else before->set_next(periphery->next());
    EXPECT_EQ(detail_of([&] { check_boolean_covers_inputs(blank, bool_subtract, copies); }), missing);
    periphery->set_next(before == nullptr ? top.face->loop() : before->next());
    if (before == nullptr) top.face->set_loop(periphery);
    else before->set_next(periphery);
}

// The drill's Boolean keeps the faces apart unchanged, and its result passes every test.
TEST_F(FacesKeptInPlace, ARightResultPasses) {
    const boolean_input_volumes inputs =
        measure_boolean_inputs(tool, blank, bool_subtract, /*open_inputs_are_sheets=*/true, coarse_input_volume_accuracy);
    const boolean_input_copies copies(tool, blank, inputs, bool_subtract);
    ASSERT_TRUE(copies.partial());
    ASSERT_TRUE(run(bool_subtract).ok());
    EXPECT_EQ(detail_of([&] { check_whole_result(blank, bool_subtract, inputs, copies); }), "no error");
}

// Faces kept in place stand for the blank as it was only unchanged: a face lost, turned, moved
// by a vertex, or its surface changed in place, and the result moved, are each refused as a part
// of the blank's boundary missing from the result.
struct in_place_change {
    const char* name;
    std::function<void(BODY* result, FACE* side)> change;
};

void PrintTo(const in_place_change& c, std::ostream* os) { *os << c.name; }

class InPlaceChanges : public FacesKeptInPlace, public ::testing::WithParamInterface<in_place_change> {};

TEST_P(InPlaceChanges, AreRefused) {
    const boolean_input_volumes inputs = measure_boolean_inputs(tool, blank, bool_subtract);
    const boolean_input_copies copies(tool, blank, inputs, bool_subtract);
    ASSERT_TRUE(copies.partial());
    ASSERT_TRUE(run(bool_subtract).ok());
    ASSERT_EQ(detail_of([&] { check_boolean_faces(blank, bool_subtract, copies); }), "no error");
    FACE* side = copies.in_place().front().face();
    GetParam().change(blank, side);
    EXPECT_EQ(detail_of([&] { check_boolean_faces(blank, bool_subtract, copies); }), missing);
    EXPECT_EQ(detail_of([&] { check_boolean_covers_inputs(blank, bool_subtract, copies); }), missing);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, InPlaceChanges,
    ::testing::Values(
        in_place_change{"Lost", [](BODY*, FACE* side) { kf(side, 0); }},
        in_place_change{"Turned", [](BODY*, FACE* side) { side->set_sense(side->sense() == FORWARD ? REVERSED : FORWARD); }},
        in_place_change{"VertexMoved",
                        [](BODY*, FACE* side) {
                            APOINT* p = side->loop()->start()->start()->geometry();
                            p->set_coords(p->coords() + vector(0, 0, 1e-9));
                        }},
        in_place_change{"SurfaceChangedInPlace",
                        [](BODY*, FACE* side) { side->geometry()->equation_for_update() *= translate_transf(vector(0, 0, 0)); }},
        in_place_change{"ResultMoved",
                        [](BODY* result, FACE*) { api_apply_transf(result, translate_transf(vector(0, 0, 1e-3))); }}),
    [](const ::testing::TestParamInfo<in_place_change>& info) { return std::string(info.param.name); });

// A hole drilled elsewhere than the tool stands (the top and bottom keep their loops as they were
// and gain one away from the drill the copies hold) is refused: the new hole's wall lies on no
// input, and the drill's place on the top is missing from the result.
TEST_F(FacesKeptInPlace, AHoleDrilledElsewhereIsRefused) {
    const boolean_input_volumes inputs = measure_boolean_inputs(tool, blank, bool_subtract);
    const boolean_input_copies copies(tool, blank, inputs, bool_subtract);
    ASSERT_EQ(copies.faces_with_loops_as_they_were().size(), 2u);
    api_apply_transf(tool, translate_transf(vector(-4, -4, 0)));
    ASSERT_TRUE(run(bool_subtract).ok());
    EXPECT_EQ(detail_of([&] { check_boolean_faces(blank, bool_subtract, copies); }),
              "result of the Boolean: a face not on the boundary of the result");
    EXPECT_EQ(detail_of([&] { check_boolean_covers_inputs(blank, bool_subtract, copies); }), missing);
}

// With faces kept in place the faces the Boolean gets wrong are refused as before: the blank left
// whole (its top and bottom uncut where the drill passes), and the drilled result judged as the
// union.
TEST_F(FacesKeptInPlace, WrongFacesAreStillRefused) {
    const boolean_input_volumes inputs = measure_boolean_inputs(tool, blank, bool_subtract);
    const boolean_input_copies copies(tool, blank, inputs, bool_subtract);
    ASSERT_TRUE(copies.partial());
    EXPECT_EQ(detail_of([&] { check_boolean_faces(blank, bool_subtract, copies); }),
              "result of the Boolean: a face not on the boundary of the result");
    ASSERT_TRUE(run(bool_subtract).ok());
    // The drilled result judged as the union, whose bore the drill fills.
    EXPECT_EQ(detail_of([&] { check_boolean_faces(blank, bool_unite, copies); }),
              "result of the Boolean: a face not on the boundary of the result");
}

}  // namespace
