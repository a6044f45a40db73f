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
// apart from a drill of radius 1 through the middle, and only its top and bottom are copied.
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
    EXPECT_EQ(kept.in_place().size(), 5u);  // four sides and the bore
    EXPECT_EQ(result_check::faces_of(kept.blank()).size(), 2u);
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
