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
#include "solcore/history.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_queries.hxx"
#include "toplix.hxx"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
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

// An old loop of the top (an old hole's) lost while the top still links it is refused: its
// values are as they were, but it goes with the next flush. The loss is made in a bulletin board
// that then fails, which brings the loop back.
TEST_F(FacesKeptInPlace, ALoopLostWhileItsFaceLinksItIsRefused) {
    const boolean_input_volumes inputs = measure_boolean_inputs(tool, blank, bool_subtract);
    const boolean_input_copies copies(tool, blank, inputs, bool_subtract);
    ASSERT_EQ(copies.faces_with_loops_as_they_were().size(), 2u);
    ASSERT_TRUE(run(bool_subtract).ok());
    ASSERT_EQ(detail_of([&] { check_boolean_faces(blank, bool_subtract, copies); }), "no error");
    const face_with_loops& top = *copies.faces_with_loops_as_they_were().front();
    LOOP* old_hole = nullptr;
    for (LOOP* l : top.loops)
        if (classify_loop_box(l).loop_type != 1) old_hole = l;
    ASSERT_NE(old_hole, nullptr);
    api_bb_begin(1);
    old_hole->lose();
    const std::string lost = detail_of([&] { check_boolean_faces(blank, bool_subtract, copies); });
    api_bb_end(outcome(1), 1);
    EXPECT_EQ(lost, missing);
    EXPECT_FALSE(old_hole->is_lost());
    EXPECT_EQ(detail_of([&] { check_boolean_faces(blank, bool_subtract, copies); }), "no error");
}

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


// A plate 40 x 40 x 5 with 16 holes of radius 0.8 (at -14, -7, 7 and 14 each way), drilled at its
// middle with radius 1: the top and bottom are kept in place, and the check looks at them only
// where the drill worked (their old loops, found unchanged, are not tested against each other;
// their places beyond the drill pass untested). A fault where the Boolean worked is refused.
class DrilledPlateKeptInPlace : public boolean_pair_fixture {
protected:
    void SetUp() override {
        boolean_pair_fixture::SetUp();
        api_make_cuboid(40, 40, 5, blank);
        for (const double x : {-14.0, -7.0, 7.0, 14.0})
            for (const double y : {-14.0, -7.0, 7.0, 14.0}) {
                BODY* hole = nullptr;
                api_make_frustum(40, 0.8, 0.8, 0.8, hole);
                api_apply_transf(hole, translate_transf(vector(x, y, 0)));
                ASSERT_TRUE(api_boolean(hole, blank, bool_subtract).ok());
            }
        tool = cylinder_through(1, vector(0, 0, 0));
        inputs = measure_boolean_inputs(tool, blank, bool_subtract);
        ASSERT_TRUE(inputs.measured);
        copies = std::make_unique<boolean_input_copies>(tool, blank, inputs, bool_subtract);
        ASSERT_EQ(copies->faces_with_loops_as_they_were().size(), 2u);
        ASSERT_TRUE(run(bool_subtract).ok());
        for (const face_with_loops* f : copies->faces_with_loops_as_they_were())
            if (f->bounds.mid().z() > 0) top = f;
        ASSERT_NE(top, nullptr);
        ASSERT_EQ(top->loops.size(), 17u);  // the periphery and the old holes
        for (LOOP* l = top->face->loop(); l != nullptr; l = l->next())
            if (std::find(top->loops.begin(), top->loops.end(), l) == top->loops.end()) gained = l;
        ASSERT_NE(gained, nullptr);
    }
    void TearDown() override {
        copies.reset();
        boolean_pair_fixture::TearDown();
    }
    std::string whole_check() { return detail_of([&] { check_whole_result(blank, bool_subtract, inputs, *copies); }); }
    // Moves the drill's hole in the top (its edge's curve and vertex) by v, and back by -v.
    void move_gained_loop(const vector& v) {
        std::vector<VERTEX*> moved;
        for (COEDGE* c : result_check::loop_coedges(gained)) {
            EDGE* e = c->edge();
            e->geometry()->equation_for_update() *= translate_transf(v);
            for (VERTEX* vx : {e->start(), e->end()})
                if (std::find(moved.begin(), moved.end(), vx) == moved.end()) {
                    vx->geometry()->set_coords(vx->geometry()->coords() + v);
                    moved.push_back(vx);
                }
            reset_boxes(e);
        }
    }
    boolean_input_volumes inputs;
    std::unique_ptr<boolean_input_copies> copies;
    const face_with_loops* top = nullptr;
    LOOP* gained = nullptr;
};

// The right drill passes. The top's box, cleared, is found by the check from its box as it was
// and its gained loop's box: the same box as its loops give (found again after clearing it).
TEST_F(DrilledPlateKeptInPlace, ARightDrillPasses) {
    reset_boxes(top->face);
    ASSERT_EQ(top->face->bound(), nullptr);
    EXPECT_EQ(whole_check(), "no error");
    ASSERT_NE(top->face->bound(), nullptr);
    const box set = *top->face->bound();
    reset_boxes(top->face);
    const box found = get_face_box(top->face);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(set.low().coordinate(i), found.low().coordinate(i));
        EXPECT_EQ(set.high().coordinate(i), found.high().coordinate(i));
    }
    EXPECT_LT(set.high().x(), 20.1);  // the plate's top, not more
}

// The loop test passes over pairs of the top's old loops, found unchanged, but tests the drill's
// hole against them: moved across the old hole at (7, 7), it is refused. An old hole's vertex
// moved is refused before that, as a face no longer as it was.
TEST_F(DrilledPlateKeptInPlace, AGainedLoopAcrossAnOldHoleIsRefused) {
    move_gained_loop(vector(6.3, 6.3, 0));
    EXPECT_EQ(whole_check(), "result of the Boolean: a plane face whose loops meet in its plane");
    move_gained_loop(vector(-6.3, -6.3, 0));
    EXPECT_EQ(whole_check(), "no error");
    APOINT* p = top->loops.back()->start()->start()->geometry();
    p->set_coords(p->coords() + vector(1e-9, 0, 0));
    EXPECT_EQ(whole_check(), missing);
}

// The top's places beyond the drill pass the face test untested, but its place at the middle,
// in the drill's reach, is tested: the top left whole over the drill (its hole taken out) is
// refused as a face not on the boundary of the result.
TEST_F(DrilledPlateKeptInPlace, TheTopLeftWholeOverTheDrillIsRefused) {
    LOOP* before = nullptr;
    for (LOOP* l = top->face->loop(); l != gained; l = l->next()) before = l;
    if (before == nullptr) top->face->set_loop(gained->next());
    else before->set_next(gained->next());
    reset_boxes(top->face);
    EXPECT_EQ(detail_of([&] { check_boolean_faces(blank, bool_subtract, *copies); }),
              "result of the Boolean: a face not on the boundary of the result");
    gained->set_next(before == nullptr ? top->face->loop() : before->next());
    if (before == nullptr) top->face->set_loop(gained);
    else before->set_next(gained);
    reset_boxes(top->face);
    EXPECT_EQ(detail_of([&] { check_boolean_faces(blank, bool_subtract, *copies); }), "no error");
}

// The coverage test passes the top's places beyond the loops it gained, but tests those within
// them: a hole at (-5, 5) the top gained beside the drill's (a plate's hole lent to it) leaves a
// part of the top as it was missing from the result.
TEST_F(DrilledPlateKeptInPlace, AHoleGainedAwayFromTheDrillIsRefused) {
    BODY* other = nullptr;
    api_make_cuboid(40, 40, 5, other);
    BODY* drill = cylinder_through(1, vector(-5, 5, 0));
    ASSERT_TRUE(api_boolean(drill, other, bool_subtract).ok());
    FACE* other_top = nullptr;
    for (FACE* f : result_check::faces_of(other))
        if (get_face_box(f).low().z() > 2 && f->loop() != nullptr && f->loop()->next() != nullptr) other_top = f;
    ASSERT_NE(other_top, nullptr);
    LOOP* lent = nullptr;
    for (LOOP* l = other_top->loop(); l != nullptr; l = l->next())
        if (classify_loop_box(l).loop_type != 1) lent = l;
    ASSERT_NE(lent, nullptr);
    // The hole moves from the other plate's top to the drilled plate's.
    LOOP* before = nullptr;
    for (LOOP* l = other_top->loop(); l != lent; l = l->next()) before = l;
    if (before == nullptr) other_top->set_loop(lent->next());
    else before->set_next(lent->next());
    lent->set_next(top->face->loop());
    top->face->set_loop(lent);
    lent->set_face(top->face);
    reset_boxes(top->face);
    EXPECT_EQ(detail_of([&] { check_boolean_covers_inputs(blank, bool_subtract, *copies); }), missing);
    // Lent back.
    top->face->set_loop(lent->next());
    lent->set_next(before == nullptr ? other_top->loop() : before->next());
    if (before == nullptr) other_top->set_loop(lent);
    else before->set_next(lent);
    lent->set_face(other_top);
    reset_boxes(top->face);
    reset_boxes(other_top);
    EXPECT_EQ(detail_of([&] { check_boolean_covers_inputs(blank, bool_subtract, *copies); }), "no error");
    delete_body(other);
}

}  // namespace
