// The test of a face's loops against each other: loops that meet or cross themselves, a loop
// inside one of the face's holes, a loop outside its outer loop, on planes, on a cylinder (rings
// round its period) and on a sphere (whose longitude wraps round), with the sound faces beside
// them passed.
#include "crossor/face_loops.hxx"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "test_models.hxx"

using namespace test_models;

namespace {

struct circle {
    position centre;
    double radius;
    REVBIT sense;  // FORWARD: counterclockwise about +z, a periphery; REVERSED: a hole
};

// A face of the plane z = 0 (normal +z) bounded by the circles and polygons given.
FACE* plane_face(const std::vector<circle>& circles, const std::vector<std::vector<position>>& polygons) {
    LOOP* loops = nullptr;
    for (const circle& c : circles)
        loops = new LOOP(self_linked(circle_edge(c.centre, unit_vector(0, 0, 1), c.radius), c.sense), loops);
    for (const std::vector<position>& p : polygons) loops = polygon_loop(p, loops);
    return new FACE(loops, nullptr, new PLANE(position(), unit_vector(0, 0, 1)), FORWARD);
}

struct cap_circle {
    vector axis;    // the cap's axis (unit)
    double height;  // the circle's plane lies this far along the axis from the centre
    REVBIT sense;   // FORWARD: the face lies on the cap's side (towards the axis); REVERSED: off it
};

// A face of the unit sphere bounded by circles round the axes given (none through a pole).
FACE* sphere_face(const std::vector<cap_circle>& circles) {
    LOOP* loops = nullptr;
    for (const cap_circle& c : circles) {
        const unit_vector a = normalise(c.axis);
        const vector across = normalise(a * vector(0, 0, 1));
        const double r = std::sqrt(1.0 - c.height * c.height);
        loops = new LOOP(self_linked(circle_edge(position() + c.height * a, a, r, across), c.sense), loops);
    }
    return new FACE(loops, nullptr, new SPHERE(sphere(position(), 1.0)), FORWARD);
}

// A face of the cylinder of radius 1 about z bounded by circles at the heights given, each facing
// up (+z: the face lies below it) or down (the face lies above it), as cylinder_faces's wall.
FACE* cylinder_face(const std::vector<std::pair<double, bool>>& rings) {
    LOOP* loops = nullptr;
    for (const auto& [z, up] : rings)
        loops = new LOOP(self_linked(circle_edge(position(0, 0, z), unit_vector(0, 0, up ? 1 : -1), 1.0), REVERSED), loops);
    return new FACE(loops, nullptr, new CONE(cone(position(), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0, 0.0, 1.0)), FORWARD);
}

const std::vector<position> square = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};

using FaceLoops = kept_bodies_test;

TEST_F(FaceLoops, FacesWhoseLoopsNestOrMeetWronglyAreFound) {
    const vector y(0, 1, 0), tilted(0, 0.6, 0.8);
    const struct {
        const char* name;
        BODY* body;
        face_loops_fault_kind fault;
    } cases[] = {
        {"plane_square_with_a_hole", keep(plane_face({{{2, 2, 0}, 1, REVERSED}}, {square})), face_loops_sound},
        {"plane_holes_side_by_side", keep(plane_face({{{1, 2, 0}, 0.8, REVERSED}, {{3, 2, 0}, 0.8, REVERSED}}, {square})), face_loops_sound},
        {"plane_holes_without_a_periphery", keep(plane_face({{{1, 2, 0}, 0.8, REVERSED}, {{3, 2, 0}, 0.8, REVERSED}}, {})), face_loops_sound},
        {"plane_hole_inside_a_hole", keep(plane_face({{{2, 2, 0}, 1.5, REVERSED}, {{2, 2, 0}, 0.5, REVERSED}}, {square})), face_loop_inside_hole},
        {"plane_hole_inside_a_hole_off_centre", keep(plane_face({{{2, 2, 0}, 1.5, REVERSED}, {{2.6, 2.3, 0}, 0.4, REVERSED}}, {square})), face_loop_inside_hole},
        {"plane_hole_outside_the_periphery", keep(plane_face({{{6, 2, 0}, 1, REVERSED}}, {square})), face_loop_outside_loop},
        {"plane_two_peripheries", keep(plane_face({{{7, 2, 0}, 1, FORWARD}}, {square})), face_loop_outside_loop},
        {"plane_periphery_inside_a_hole", keep(plane_face({{{2, 2, 0}, 1.5, REVERSED}, {{2, 2, 0}, 0.5, FORWARD}}, {square})), face_loop_outside_loop},
        {"plane_holes_crossing", keep(plane_face({{{1.5, 2, 0}, 0.8, REVERSED}, {{2.5, 2, 0}, 0.8, REVERSED}}, {square})), face_loops_meet},
        {"plane_bow_tie", keep(plane_face({}, {{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {4, 4, 0}}})), face_loop_meets_itself},
        {"cylinder_band", keep(cylinder_face({{-1, false}, {1, true}})), face_loops_sound},
        {"cylinder_ring_beyond_the_band", keep(cylinder_face({{-1, false}, {1, true}, {2, true}})), face_loop_outside_loop},
        {"sphere_two_holes_apart", keep(sphere_face({{y, 0.9, REVERSED}, {tilted * -1.0, 0.9, REVERSED}})), face_loops_sound},
        {"sphere_band_round_a_cap", keep(sphere_face({{y, 0.5, FORWARD}, {y, 0.8, REVERSED}})), face_loops_sound},
        {"sphere_hole_inside_a_hole", keep(sphere_face({{y, 0.5, REVERSED}, {y, 0.8, REVERSED}})), face_loop_inside_hole},
        {"sphere_hole_inside_a_hole_off_axis", keep(sphere_face({{y, 0.5, REVERSED}, {normalise(vector(0.1, 1, 0.1)), 0.9, REVERSED}})), face_loop_inside_hole},
        {"sphere_hole_outside_the_periphery", keep(sphere_face({{y, 0.8, FORWARD}, {y, 0.5, REVERSED}})), face_loop_outside_loop},
        {"sphere_holes_crossing", keep(sphere_face({{y, 0.7, REVERSED}, {tilted, 0.7, REVERSED}})), face_loops_meet},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(face_loops_fault(c.body->lump()->shell()->face()).fault, c.fault) << c.name;
    }
}

}  // namespace
