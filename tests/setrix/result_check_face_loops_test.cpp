// The result check's refusal of faces whose loops do not lie soundly against each other: plane
// faces whose loops meet in their plane (the containment the check runs on finished plane faces
// tests a point against the loops round it only, which is right only while the loops do not
// cross), and loops nested inside a hole or lying outside the outer loop, which no volume test
// sees.
#include "boolean_result_check.hxx"
#include "setrix_test_support.hxx"
#include "test_models.hxx"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace test_models;

namespace {

using PlaneFaceLoops = kept_bodies_test;

struct hole {
    position centre;
    double radius;
};

// The square [0, 4]^2 in z = 0 (normal +z) with round holes, and with the polygon holes given.
FACE* square_with_holes(const std::vector<hole>& holes, const std::vector<std::vector<position>>& polygons = {}) {
    LOOP* loops = nullptr;
    for (const hole& h : holes)
        loops = new LOOP(self_linked(circle_edge(h.centre, unit_vector(0, 0, 1), h.radius), REVERSED), loops);
    for (const std::vector<position>& p : polygons) loops = polygon_loop(p, loops);
    LOOP* outer = polygon_loop({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, loops);
    return new FACE(outer, nullptr, new PLANE(position(), unit_vector(0, 0, 1)), FORWARD);
}

TEST_F(PlaneFaceLoops, LoopsMeetingInTheirPlaneAreRefused) {
    struct face_case {
        const char* name;
        std::vector<hole> holes;
        std::vector<std::vector<position>> polygons;
        bool refused;
    };
    std::vector<hole> grid;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) grid.push_back({position(0.5 + i, 0.5 + j, 0), 0.3});
    const face_case cases[] = {
        {"hole_inside", {{{2, 2, 0}, 1}}, {}, false},
        {"holes_apart", grid, {}, false},
        {"hole_sharing_a_vertex_with_the_periphery", {}, {{{0, 0, 0}, {1, 2, 0}, {2, 1, 0}}}, false},
        {"hole_crossing_the_periphery", {{{4, 2, 0}, 1}}, {}, true},
        {"hole_touching_the_periphery", {{{3, 2, 0}, 1}}, {}, true},
        {"holes_crossing_each_other", {{{1.5, 2, 0}, 0.8}, {{2.5, 2, 0}, 0.8}}, {}, true},
        {"polygon_hole_across_a_round_one", {{{2, 2, 0}, 1}}, {{{1.5, 1.5, 0}, {3.5, 1.5, 0}, {3.5, 2.5, 0}}}, true},
        {"hole_with_a_vertex_on_the_periphery", {}, {{{1, 0, 0}, {2, 1, 0}, {3, 1, 0}}}, true},
    };
    for (const face_case& c : cases) {
        BODY* b = keep(square_with_holes(c.holes, c.polygons));
        const std::string detail = detail_of([&] { check_face_loops(b); });
        if (c.refused) {
            EXPECT_EQ(detail, "result of the Boolean: a plane face whose loops meet in its plane") << c.name;
        } else {
            EXPECT_EQ(detail, "no error") << c.name;
        }
    }
}

// Loops that do not meet but nest wrongly: a hole inside another hole (a blend's rim kept as a
// second hole inside the contact circle), and a hole outside the periphery.
TEST_F(PlaneFaceLoops, LoopsNestedWronglyAreRefused) {
    const struct {
        const char* name;
        std::vector<hole> holes;
        const char* detail;
    } cases[] = {
        {"hole_inside_a_hole", {{{2, 2, 0}, 1.5}, {{2, 2, 0}, 0.5}}, "result of the Boolean: a face with a loop inside one of its holes"},
        {"hole_beside_the_square", {{{6, 2, 0}, 1}}, "result of the Boolean: a face with a loop outside its outer loop"},
        {"holes_side_by_side", {{{1, 2, 0}, 0.8}, {{3, 2, 0}, 0.8}}, "no error"},
    };
    for (const auto& c : cases) {
        BODY* b = keep(square_with_holes(c.holes));
        EXPECT_EQ(detail_of([&] { check_face_loops(b); }), c.detail) << c.name;
    }
}

}  // namespace
