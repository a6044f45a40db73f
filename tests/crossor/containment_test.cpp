// Point containment in faces, loops, shells, lumps and bodies: points near edges, at vertices,
// in holes, on seams and at poles, curved shells, voids and moved bodies.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "crossor/containment.hxx"
#include "curvix/bs3_surface.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/spline.hxx"
#include "solcore/kernel_init.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology_boxes.hxx"
#include "test_models.hxx"

using namespace test_models;

namespace {

using Containment = kept_bodies_test;

struct point_case {
    const char* name;
    position point;
    point_containment expected;
};

TEST_F(Containment, SquareFaceWithHole) {
    BODY* b = keep(square_with_hole());
    FACE* f = b->lump()->shell()->first_face();
    const point_case cases[] = {
        {"inside", {0.5, 0.5, 0}, point_inside},
        {"in_hole", {2, 2, 0}, point_outside},
        {"beyond_outer", {5, 2, 0}, point_outside},
        {"on_outer_edge", {4, 2, 0}, point_boundary},
        {"at_outer_vertex", {0, 0, 0}, point_boundary},
        {"at_hole_vertex", {1, 1, 0}, point_boundary},
        {"within_resabs_of_hole_edge", {2, 3.0000004, 0}, point_boundary},
        {"level_with_hole_vertices", {0.5, 1, 0}, point_inside},
        {"level_with_hole_vertices_beyond", {3.5, 3, 0}, point_inside},
        {"just_outside_hole", {2, 3.001, 0}, point_inside},
        {"just_inside_hole", {2, 2.999, 0}, point_outside},
        {"above_the_face", {0.5, 0.5, 2}, point_inside},  // taken onto the plane first
    };
    for (const point_case& c : cases)
        EXPECT_EQ(point_in_face(c.point, f), c.expected) << c.name;
}

// The square [0, 40]^2 in z = 0 with a 4 x 4 grid of round holes of radius 2, 10 apart.
FACE* plate_with_a_grid_of_holes() {
    LOOP* holes = nullptr;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            holes = new LOOP(self_linked(circle_edge(position(5 + 10 * i, 5 + 10 * j, 0), unit_vector(0, 0, 1), 2), REVERSED),
                             holes);
    LOOP* outer = polygon_loop({{0, 0, 0}, {40, 0, 0}, {40, 40, 0}, {0, 40, 0}}, holes);
    return new FACE(outer, nullptr, new PLANE(position(), unit_vector(0, 0, 1)), FORWARD);
}

// A plate with a grid of round holes: a point is told by the holes its lines cross, whatever the
// others (the loops whose boxes a line's plane misses are passed over).
TEST_F(Containment, PlateWithAGridOfHoles) {
    BODY* b = keep(plate_with_a_grid_of_holes());
    FACE* f = b->lump()->shell()->first_face();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            const position centre(5 + 10 * i, 5 + 10 * j, 0);
            EXPECT_EQ(point_in_face(centre, f), point_outside) << i << " " << j;
            EXPECT_EQ(point_in_face(centre + vector(1.9, 0.3, 0), f), point_outside) << i << " " << j;
            EXPECT_EQ(point_in_face(centre + vector(0, -2, 0), f), point_boundary) << i << " " << j;
            EXPECT_EQ(point_in_face(centre + vector(2.1, 0, 0), f), point_inside) << i << " " << j;
            EXPECT_EQ(point_in_face(centre + vector(4, 4, 0), f), point_inside) << i << " " << j;
        }
}

// Inside a valid_plane_faces_scope a plane face is tested against the loops whose boxes hold
// the point: on a plate with holes every answer is the full test's. A face with a hole that
// crosses its periphery and leaves its plane (as a face being built may) is tested in full.
TEST_F(Containment, ValidPlaneFacesAreTestedAgainstTheLoopsRoundThePoint) {
    FACE* plate = keep(plate_with_a_grid_of_holes())->lump()->shell()->first_face();
    int differ = 0, inside = 0;
    for (double x = -1.0; x <= 41.0; x += 0.7)
        for (double y = -1.0; y <= 41.0; y += 0.9) {
            const position p(x, y, 0);
            const point_containment full = point_in_face(p, plate);
            const valid_plane_faces_scope valid;
            differ += point_in_face(p, plate) != full ? 1 : 0;
            inside += full == point_inside ? 1 : 0;
        }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(inside, 1000);

    // The square [0, 4]^2 with its hole lifted off the plane (as a face being built may hold
    // it): the hole's box misses the point below its middle, which the full test puts in the
    // hole.
    LOOP* lifted = new LOOP(self_linked(circle_edge(position(2, 2, 1), unit_vector(0, 0, 1), 1), REVERSED), nullptr);
    FACE* square = keep(new FACE(polygon_loop({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, lifted), nullptr,
                                 new PLANE(position(), unit_vector(0, 0, 1)), FORWARD))
                       ->lump()->shell()->first_face();
    const position below(2, 2, 0);
    ASSERT_EQ(point_in_face(below, square), point_outside);
    const valid_plane_faces_scope valid;
    EXPECT_EQ(point_in_face(below, square), point_outside);
}

// A plate face as it was, before holes were added: the plate with its grid of holes seen with
// its periphery and the holes of the first column alone (as a Boolean keeps a face it cut new
// holes into). Points in the other holes lie inside the face as it was and outside the face; in
// the holes kept, outside both; on their rims, on the boundary of both. The answers hold inside a
// valid_plane_faces_scope too, where the face and the face as it was are each gathered once and
// asked in turn, and the face as it was has its own box.
TEST_F(Containment, APlateFaceAsItWasIsBoundedByItsOldLoopsAlone) {
    FACE* plate = keep(plate_with_a_grid_of_holes())->lump()->shell()->first_face();
    face_with_loops as_it_was;
    as_it_was.face = plate;
    as_it_was.bounds = get_face_box(plate);
    for (LOOP* l = plate->loop(); l != nullptr; l = l->next()) {
        const box b = get_loop_box(l);
        // The periphery, and the holes round x = 5.
        if (b.x_range().length() > 20 || b.mid().x() < 10) as_it_was.loops.push_back(l);
    }
    ASSERT_EQ(as_it_was.loops.size(), 5u);
    for (const bool scoped : {false, true}) {
        std::optional<valid_plane_faces_scope> valid;
        if (scoped) valid.emplace();
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                const position centre(5 + 10 * i, 5 + 10 * j, 0);
                const bool kept = i == 0;
                EXPECT_EQ(point_in_face(centre, plate), point_outside) << scoped << " " << i << " " << j;
                EXPECT_EQ(point_in_face(centre, as_it_was), kept ? point_outside : point_inside)
                    << scoped << " " << i << " " << j;
                EXPECT_EQ(point_on_face(centre + vector(0, 0, 1e-3), as_it_was), point_outside) << scoped;
                EXPECT_EQ(point_on_face(centre + vector(1.9, 0.3, 0), as_it_was), kept ? point_outside : point_inside)
                    << scoped << " " << i << " " << j;
                EXPECT_EQ(point_in_face(centre + vector(0, -2, 0), as_it_was), kept ? point_boundary : point_inside)
                    << scoped << " " << i << " " << j;
                EXPECT_EQ(point_in_face(centre + vector(2.1, 0, 0), as_it_was), point_inside) << scoped;
            }
        EXPECT_EQ(point_in_face(position(41, 20, 0), as_it_was), point_outside) << scoped;
        EXPECT_EQ(point_on_face(position(40, 20, 0), as_it_was), point_boundary) << scoped;
    }
    // The periphery alone holds the middle of every hole, and an interior point is found there.
    face_with_loops periphery{plate, {as_it_was.loops.front()}, as_it_was.bounds};
    ASSERT_EQ(classify_loop_box(periphery.loops.front()).loop_type, 1);
    position point;
    par_pos uv;
    ASSERT_TRUE(find_interior_point(periphery, point, uv));
    EXPECT_EQ(point_in_face(point, periphery), point_inside);
    EXPECT_EQ(point_in_face(position(5, 5, 0), periphery), point_inside);
    // An entry without a plane face is not classified.
    EXPECT_EQ(point_in_face(position(1, 1, 0), face_with_loops{}), point_unknown);
}

// A plane face (z = 0, normal +z) of straight-edged loops through the points, each loop a list
// of point indices; a side that two loops run along is one edge with a coedge in each (a slit
// through the face, whose two sides lie in different loops).
FACE* face_of_shared_edge_loops(const std::vector<position>& points, const std::vector<std::vector<int>>& loops) {
    std::vector<VERTEX*> vertices(points.size(), nullptr);  // made when a loop first reaches them
    auto vertex = [&](int i) { return vertices[i] != nullptr ? vertices[i] : vertices[i] = new VERTEX(new APOINT(points[i])); };
    std::vector<std::pair<std::pair<int, int>, EDGE*>> edges;
    LOOP* chain = nullptr;
    for (auto l = loops.rbegin(); l != loops.rend(); ++l) {
        COEDGE* first = nullptr;
        COEDGE* previous = nullptr;
        for (std::size_t k = 0; k < l->size(); ++k) {
            const int i = (*l)[k], j = (*l)[(k + 1) % l->size()];
            EDGE* e = nullptr;
            REVBIT sense = FORWARD;
            for (const auto& [ends, edge] : edges)
                if (ends == std::pair(j, i)) e = edge, sense = REVERSED;
            if (e == nullptr) {
                e = new EDGE(vertex(i), vertex(j), new STRAIGHT(points[i], normalise(points[j] - points[i])), FORWARD);
                edges.push_back({{i, j}, e});
            }
            COEDGE* c = new COEDGE(e, sense, previous, nullptr);
            if (first == nullptr) first = c;
            previous = c;
        }
        previous->set_next(first);
        first->set_previous(previous);
        chain = new LOOP(first, chain);
    }
    return new FACE(chain, nullptr, new PLANE(position(), unit_vector(0, 0, 1)), FORWARD);
}

// Faces with an edge whose two coedges lie in two loops of the face (each side of the slit in
// its own loop): at points whose box test keeps one of the loops and leaves out the other, the
// slit bounds the kept loop, and the answers within a valid_plane_faces_scope are the full
// test's (the full test passes over the slit as a seam of the loops): inside on both sides of
// a slit through the face, outside in a hole on either side of one.
TEST_F(Containment, ValidPlaneFacesWithASlitBetweenTwoLoops) {
    const std::vector<position> square = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
    struct slit_case {
        const char* name;
        std::vector<position> points;
        std::vector<std::vector<int>> loops;
        int outside;  // how many grid points lie outside (of 15 x 15; none on the boundary)
    };
    std::vector<position> halves = {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {4, 4, 0}, {2, 4, 0}, {0, 4, 0}};
    std::vector<position> with_hole = square;
    for (const position& p : std::vector<position>{{1, 1, 0}, {2, 1, 0}, {3, 1, 0}, {3, 3, 0}, {2, 3, 0}, {1, 3, 0}, {2, 2, 0}})
        with_hole.push_back(p);
    const slit_case cases[] = {
        // The square cut into two peripheries along x = 2.
        {"two_halves", halves, {{0, 1, 4, 5}, {1, 2, 3, 4}}, 0},
        // The square with the hole [1, 3]^2 cut into two holes along x = 2.
        {"two_holes", with_hole, {{0, 1, 2, 3}, {4, 9, 8, 5}, {5, 8, 7, 6}}, 49},
        // The hole [1, 3]^2 holding the island triangle (1, 3), (1, 1), (2, 2) along its side x = 1.
        {"island_in_a_hole", with_hole, {{0, 1, 2, 3}, {4, 9, 8, 7, 6, 5}, {9, 4, 10}}, 40},
    };
    for (const slit_case& c : cases) {
        FACE* f = keep(face_of_shared_edge_loops(c.points, c.loops))->lump()->shell()->first_face();
        int differ = 0, inside = 0, outside = 0;
        for (int i = 0; i < 15; ++i)
            for (int j = 0; j < 15; ++j) {
                const position p(0.13 + 0.27 * i, 0.11 + 0.27 * j, 0);
                const point_containment full = point_in_face(p, f);
                const valid_plane_faces_scope valid;
                differ += point_in_face(p, f) != full ? 1 : 0;
                inside += full == point_inside ? 1 : 0;
                outside += full == point_outside ? 1 : 0;
            }
        EXPECT_EQ(differ, 0) << c.name;
        EXPECT_EQ(outside, c.outside) << c.name;
        EXPECT_EQ(inside + outside, 225) << c.name;
    }
}

TEST_F(Containment, MovedFaceUsesItsTransform) {
    BODY* b = keep(square_with_hole());
    FACE* f = b->lump()->shell()->first_face();
    const transf move = translate_transf(vector(10, 0, 0));
    EXPECT_EQ(point_in_face(position(10.5, 0.5, 0), f, move), point_inside);
    EXPECT_EQ(point_in_face(position(0.5, 0.5, 0), f, move), point_outside);
}

// A point on the face is one within resabs of its plane that the face's test does not put
// outside: off the plane by more, or outside the face's box, it is outside whatever lies under it.
TEST_F(Containment, PointOnFaceIsWithinResabsOfItsSurface) {
    BODY* b = keep(square_with_hole());
    FACE* f = b->lump()->shell()->first_face();
    const point_case cases[] = {
        {"inside", {0.5, 0.5, 0}, point_inside},
        {"within_resabs_above", {0.5, 0.5, 0.5 * resabs}, point_inside},
        {"above_the_face", {0.5, 0.5, 2 * resabs}, point_outside},
        {"on_hole_edge", {2, 3, 0}, point_boundary},
        {"in_hole", {2, 2, 0}, point_outside},
        {"beyond_the_box", {5, 2, 0}, point_outside},
    };
    for (const point_case& c : cases) {
        EXPECT_EQ(point_on_face(c.point, f), c.expected) << c.name;
        const box bounds = get_face_box(f);
        EXPECT_EQ(point_on_face(c.point, f, &bounds), c.expected) << c.name;
    }
}

TEST_F(Containment, LoopsAreClassifiedAndTestedAlone) {
    BODY* b = keep(square_with_hole());
    FACE* f = b->lump()->shell()->first_face();
    LOOP* outer = f->loop();
    LOOP* hole = outer->next();
    const loop_class_data o = classify_loop_box(outer), h = classify_loop_box(hole);
    EXPECT_EQ(o.loop_type, 1);
    EXPECT_NEAR(o.area, 16.0, 1e-9);
    EXPECT_EQ(h.loop_type, 2);
    EXPECT_NEAR(h.area, -4.0, 1e-9);
    // Inside a hole loop is the side the face lies on: outside the hole.
    EXPECT_EQ(point_in_loop(position(2, 2, 0), hole), point_outside);
    EXPECT_EQ(point_in_loop(position(10, 10, 0), hole), point_inside);
    EXPECT_EQ(point_in_loop(position(2, 2, 0), outer), point_inside);
    EXPECT_EQ(point_in_loop(position(10, 10, 0), outer, nullptr, &o), point_outside);
}

// A circle cut into a face leaves two loops of the one face along one edge (as while the face
// is split at them): each loop tested alone is bounded by that edge, which is no seam of it.
TEST_F(Containment, LoopSharingItsEdgeWithAnotherLoopOfTheFace) {
    EDGE* circle = circle_edge(position(2, 2, 0), unit_vector(0, 0, 1), 0.5);
    LOOP* hole = new LOOP(self_linked(circle, REVERSED), nullptr);
    LOOP* disc = new LOOP(self_linked(circle, FORWARD), hole);
    LOOP* outer = polygon_loop({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}});
    hole->set_next(outer);
    keep(new FACE(disc, nullptr, new PLANE(position(), unit_vector(0, 0, 1)), FORWARD));
    const point_case cases[] = {
        {"centre_in_disc", {2, 2, 0}, point_inside},
        {"off_centre_in_disc", {2.3, 1.9, 0}, point_inside},
        {"beyond_disc", {3.5, 3.5, 0}, point_outside},
    };
    for (const point_case& c : cases) {
        EXPECT_EQ(point_in_loop(c.point, disc), c.expected) << c.name;
        point_containment flipped = c.expected == point_inside ? point_outside : point_inside;
        EXPECT_EQ(point_in_loop(c.point, hole), flipped) << c.name;
    }
}

TEST_F(Containment, CylinderSideAcrossItsSeam) {
    BODY* b = keep(cylinder_faces(1, 2));
    FACE* side = b->lump()->shell()->first_face();
    ASSERT_EQ(side->geometry()->equation().type(), cone_type);
    const point_case cases[] = {
        {"on_seam", {1, 0, 0}, point_inside},
        {"opposite_seam", {-1, 0, 0.5}, point_inside},
        {"quarter_turn", {0, 1, -0.9}, point_inside},
        {"beyond_top", {1, 0, 1.5}, point_outside},
        {"beyond_bottom", {0, -1, -3}, point_outside},
        {"on_top_circle", {std::cos(2.0), std::sin(2.0), 1}, point_boundary},
        {"on_top_circle_at_seam", {1, 0, 1}, point_boundary},
    };
    for (const point_case& c : cases)
        EXPECT_EQ(point_in_face(c.point, side), c.expected) << c.name;
    for (LOOP* l = side->loop(); l != nullptr; l = l->next()) {
        const loop_class_data d = classify_loop_box(l);
        EXPECT_EQ(d.loop_type, 3);
        EXPECT_EQ(d.u_class, 3);
        EXPECT_EQ(d.v_class, 3);
        EXPECT_EQ(std::abs(d.winding_v), 1);
    }
}

TEST_F(Containment, SphereCapHoldsItsPole) {
    BODY* b = keep(sphere_cap(0.5));
    FACE* cap = b->lump()->shell()->first_face();
    const point_case cases[] = {
        {"north_pole", {0, 0, 1}, point_inside},
        {"near_rim_inside", {0, std::sqrt(1 - 0.36), 0.6}, point_inside},
        {"equator", {1, 0, 0}, point_outside},
        {"south_pole", {0, 0, -1}, point_outside},
        {"on_rim", {0, -std::sqrt(0.75), 0.5}, point_boundary},
    };
    for (const point_case& c : cases)
        EXPECT_EQ(point_in_face(c.point, cap), c.expected) << c.name;
}

TEST_F(Containment, TorusBandBetweenTwoRingLoops) {
    // The quarter of the torus (R 2, r 1) between the meridians at longitude 0 and 90 degrees;
    // both loops ring the tube.
    EDGE* first = circle_edge(position(2, 0, 0), unit_vector(0, 1, 0), 1.0);
    EDGE* second = circle_edge(position(0, 2, 0), unit_vector(1, 0, 0), 1.0, vector(0, 1, 0));
    LOOP* loops = new LOOP(self_linked(first, FORWARD), new LOOP(self_linked(second, FORWARD), nullptr));
    FACE* band = new FACE(loops, nullptr, new TORUS(torus(position(), unit_vector(0, 0, 1), 2, 1)), FORWARD);
    keep(band);
    for (LOOP* l = band->loop(); l != nullptr; l = l->next()) {
        const loop_class_data d = classify_loop_box(l);
        EXPECT_EQ(d.loop_type, 3);
        EXPECT_EQ(std::abs(d.winding_u), 1);
        EXPECT_EQ(d.winding_v, 0);
    }
    const double c = std::sqrt(0.5);
    const point_case cases[] = {
        {"outer_equator_mid", {3 * c, 3 * c, 0}, point_inside},
        {"top_of_tube_mid", {2 * c, 2 * c, 1}, point_inside},
        {"inner_equator_mid", {c, c, 0}, point_inside},
        {"opposite_side", {-3, 0, 0}, point_outside},
        {"just_before_first", {3 * std::cos(-0.1), 3 * std::sin(-0.1), 0}, point_outside},
        {"on_first_meridian", {2, 0, 1}, point_boundary},
    };
    for (const point_case& pc : cases)
        EXPECT_EQ(point_in_face(pc.point, band), pc.expected) << pc.name;
}

TEST_F(Containment, TorusOpenedByOneTubeCircle) {
    // The whole torus (R 2, r 1) cut along its tube circle at longitude 0: the two sides of the
    // one edge are the face's two loops, and every point off the circle lies in the face.
    EDGE* cut = circle_edge(position(2, 0, 0), unit_vector(0, 1, 0), 1.0);
    COEDGE* side = self_linked(cut, FORWARD);
    COEDGE* other = self_linked(cut, REVERSED);
    side->set_partner(other);
    other->set_partner(side);
    FACE* band = new FACE(new LOOP(side, new LOOP(other, nullptr)), nullptr,
                          new TORUS(torus(position(), unit_vector(0, 0, 1), 2, 1)), FORWARD);
    keep(band);
    const point_case cases[] = {
        {"outer_equator_opposite", {-3, 0, 0}, point_inside},
        {"inner_equator_quarter", {0, 1, 0}, point_inside},
        {"top_of_tube_three_quarters", {0, -2, 1}, point_inside},
        {"just_past_the_cut", {3 * std::cos(0.01), 3 * std::sin(0.01), 0}, point_inside},
        {"on_the_cut", {2, 0, 1}, point_boundary},
    };
    for (const point_case& pc : cases)
        EXPECT_EQ(point_in_face(pc.point, band), pc.expected) << pc.name;
}

TEST_F(Containment, CurvedShells) {
    BODY* cylinder = keep(cylinder_faces(1, 2));
    BODY* ball = keep(new FACE(nullptr, nullptr, new SPHERE(sphere(position(5, 0, 0), 1.0)), FORWARD));
    BODY* ring = keep(new FACE(nullptr, nullptr,
                               new TORUS(torus(position(0, 10, 0), unit_vector(0, 0, 1), 3, 1)), FORWARD));
    struct shell_case {
        const char* name;
        BODY* body;
        position point;
        point_containment expected;
    } cases[] = {
        {"cylinder_centre", cylinder, {0, 0, 0}, point_inside},
        {"cylinder_near_rim", {cylinder}, {0.7, 0.7, 0.99}, point_inside},
        {"cylinder_beside", cylinder, {2, 0, 0}, point_outside},
        {"cylinder_above", cylinder, {0, 0, 1.5}, point_outside},
        {"cylinder_on_side", cylinder, {1, 0, 0}, point_boundary},
        {"cylinder_on_top", cylinder, {0, 0, 1}, point_boundary},
        {"cylinder_on_rim", cylinder, {0, 1, -1}, point_boundary},
        {"ball_centre", ball, {5, 0, 0}, point_inside},
        {"ball_pole", ball, {5, 0, 1}, point_boundary},
        {"ball_outside", ball, {0, 0, 0}, point_outside},
        {"torus_hole", ring, {0, 10, 0}, point_outside},
        {"torus_tube", ring, {3, 10, 0}, point_inside},
        {"torus_top_of_tube", ring, {0, 13, 1}, point_boundary},
        {"torus_beyond", ring, {5, 10, 0}, point_outside},
    };
    for (const shell_case& c : cases)
        EXPECT_EQ(point_in_shell(c.point, c.body->lump()->shell(), 1), c.expected) << c.name;
}

// Containment does not depend on the model's size: a torus of tube ratio 0.375 classifies points
// spread through its box the same way at a thousandth, at unit size and at a few thousand units,
// against the distance to its tube circle. (The leading term of the ray's quartic was once taken
// as negligible beside its constant term above a few thousand units, and rays through the tube
// missed it.)
TEST_F(Containment, TorusClassifiesAlikeAtEverySize) {
    for (double size : {1e-3, 1.0, 1e4, 1e5}) {
        SCOPED_TRACE(testing::Message() << "size " << size);
        const double major = 1.4 * size, minor = 0.525 * size;
        BODY* ring = keep(new FACE(nullptr, nullptr,
                                   new TORUS(torus(position(0, 0, 0), unit_vector(0, 0, 1), major, minor)), FORWARD));
        int wrong = 0;
        // A fixed lattice of points through the box, none within a thousandth of the surface.
        for (int i = 0; i < 9; ++i)
            for (int j = 0; j < 9; ++j)
                for (int k = 0; k < 5; ++k) {
                    const position p((i - 4) * 0.47 * size, (j - 4) * 0.43 * size + 0.01 * size, (k - 2) * 0.24 * size);
                    const double tube = std::hypot(std::hypot(p.x(), p.y()) - major, p.z()) - minor;
                    if (std::fabs(tube) < 1e-3 * size) continue;
                    const point_containment want = tube < 0 ? point_inside : point_outside;
                    if (point_in_shell(p, ring->lump()->shell(), 1) != want) ++wrong;
                }
        EXPECT_EQ(wrong, 0);
    }
}

// A shell of one face without loops is classified by a point of that face, never by the
// surface's root: the centre of a torus lies in its hole, off the shell.
TEST_F(Containment, ShellPointOfAWholeTorusOrSphereLiesOnIt) {
    BODY* ring = keep(new FACE(nullptr, nullptr,
                               new TORUS(torus(position(0, 10, 0), unit_vector(0, 0, 1), 3, 1)), FORWARD));
    BODY* ball = keep(new FACE(nullptr, nullptr, new SPHERE(sphere(position(5, 0, 0), 2.0)), FORWARD));
    const position on_ring = find_shell_point(ring->lump()->shell());
    const double tube = std::hypot(std::hypot(on_ring.x(), on_ring.y() - 10) - 3, on_ring.z());
    EXPECT_NEAR(tube, 1.0, 1e-9);
    EXPECT_NEAR((find_shell_point(ball->lump()->shell()) - position(5, 0, 0)).len(), 2.0, 1e-9);
}

TEST_F(Containment, LumpWithVoidAndMovedBody) {
    // A ball of radius 2 with a spherical cavity of radius 1.
    FACE* cavity = new FACE(nullptr, nullptr, new SPHERE(sphere(position(), 1.0)), REVERSED);
    FACE* outer = new FACE(nullptr, nullptr, new SPHERE(sphere(position(), 2.0)), FORWARD);
    SHELL* void_shell = new SHELL(cavity, nullptr, nullptr);
    SHELL* outer_shell = new SHELL(outer, nullptr, void_shell);
    BODY* b = new BODY(new LUMP(outer_shell, nullptr));
    made_.keep(b);
    EXPECT_EQ(point_in_shell(position(0, 0, 0), void_shell), point_outside);
    EXPECT_EQ(point_in_shell(position(3, 0, 0), void_shell), point_inside);
    const point_case cases[] = {
        {"in_cavity", {0, 0, 0}, point_outside},
        {"in_material", {1.5, 0, 0}, point_inside},
        {"on_cavity", {0, 1, 0}, point_boundary},
        {"outside", {0, 0, 3}, point_outside},
    };
    for (const point_case& c : cases) {
        EXPECT_EQ(point_in_lump(c.point, b->lump()), c.expected) << c.name;
        EXPECT_EQ(point_in_body(c.point, b), c.expected) << c.name;
    }
    b->set_transform(new TRANSFORM(translate_transf(vector(0, 0, 10))));
    EXPECT_EQ(point_in_body(position(1.5, 0, 10), b), point_inside);
    EXPECT_EQ(point_in_body(position(1.5, 0, 0), b), point_outside);
}

TEST_F(Containment, RaysThroughAVertexOrAnEdgeAreNotTrusted) {
    // A point whose first parameter-plane ray (angle 1.3127) runs exactly through the outer
    // corner (4, 4) of the square.
    BODY* b = keep(square_with_hole());
    FACE* f = b->lump()->shell()->first_face();
    const position corner_ray(4 - std::cos(1.3127), 4 - std::sin(1.3127), 0);
    EXPECT_EQ(point_in_face(corner_ray, f), point_inside);
    // Outside the square, level with the corner along the same ray.
    const position beyond(4 + std::cos(1.3127), 4 + std::sin(1.3127), 0);
    EXPECT_EQ(point_in_face(beyond, f), point_outside);
    // A point inside the cylinder whose first model-space ray passes through the top rim.
    BODY* cylinder = keep(cylinder_faces(1, 2));
    const unit_vector d = normalise(vector(0.5773, 0.5776, 0.5771));
    const vector across = normalise(vector(d.x(), d.y(), 0));
    const position on_rim = position(0, 0, 1) + across;
    EXPECT_EQ(point_in_shell(on_rim - 0.8 * d, cylinder->lump()->shell()), point_inside);
    EXPECT_EQ(point_in_shell(on_rim + 0.8 * d, cylinder->lump()->shell()), point_outside);
}

TEST_F(Containment, OpenSheetBoundsNothing) {
    // A lump holding only an open sheet (a square with a hole) contains no point.
    BODY* b = keep(square_with_hole());
    EXPECT_EQ(point_in_lump(position(0.5, 0.5, 0.5), b->lump()), point_outside);
    EXPECT_EQ(point_in_body(position(0.5, 0.5, -0.5), b), point_outside);
}

TEST_F(Containment, InteriorPointAvoidsTheHole) {
    BODY* b = keep(square_with_hole());
    FACE* f = b->lump()->shell()->first_face();
    position p;
    par_pos uv;
    ASSERT_TRUE(find_interior_point(f, p, uv));
    EXPECT_EQ(point_in_face(p, f), point_inside);
    EXPECT_FALSE(p.x() > 1 && p.x() < 3 && p.y() > 1 && p.y() < 3);
    EXPECT_NEAR(p.z(), 0.0, 1e-12);
}

}  // namespace

namespace {

// A sample and its sides classified at once agree with the three points classified one by one,
// on faces, beside edges (where two faces are near and it falls back), inside and outside; and the
// boundary test without rays agrees with the classification.
TEST_F(Containment, PointWithSidesAgreesWithPointByPoint) {
    BODY* cube = keep(cube_faces());
    BODY* cylinder = keep(cylinder_faces(1, 2));
    struct side_case {
        const char* name;
        BODY* body;
        position point;
        unit_vector normal;
        point_containment expected_at;
    };
    const double s = 1.0 / std::sqrt(2.0);
    const side_case cases[] = {
        {"cube_face_outward", cube, {0.5, 0.5, 1}, {0, 0, 1}, point_boundary},
        {"cube_face_inward", cube, {0.5, 0.5, 1}, {0, 0, -1}, point_boundary},
        {"cube_face_slanted", cube, {0.3, 0.6, 0}, {0.6, 0, -0.8}, point_boundary},
        {"cube_beside_an_edge", cube, {0.5, 1, 1 - 2e-6}, {0, 1, 0}, point_boundary},
        {"cube_inside", cube, {0.5, 0.5, 0.5}, {0, 0, 1}, point_inside},
        {"cube_outside", cube, {3, 0.5, 0.5}, {1, 0, 0}, point_outside},
        {"cylinder_side", cylinder, {s, s, 0.2}, {s, s, 0}, point_boundary},
        {"cylinder_top_inward", cylinder, {0.1, 0.2, 1}, {0, 0, -1}, point_boundary},
        {"cylinder_axis", cylinder, {0, 0, 0.3}, {1, 0, 0}, point_inside},
        {"cylinder_grazing_side", cylinder, {1, 0, 0}, {0, 1, 0}, point_boundary},
    };
    constexpr double distance = 4e-6;
    for (const side_case& c : cases) {
        body_containment_query query(c.body);
        const auto at_once = query.classify_with_sides(c.point, c.normal, distance);
        EXPECT_EQ(at_once.at, c.expected_at) << c.name;
        EXPECT_EQ(at_once.at, point_in_body(c.point, c.body)) << c.name;
        EXPECT_EQ(at_once.ahead, point_in_body(c.point + distance * vector(c.normal), c.body)) << c.name;
        EXPECT_EQ(at_once.behind, point_in_body(c.point - distance * vector(c.normal), c.body)) << c.name;
        EXPECT_EQ(query.on_boundary(c.point), c.expected_at == point_boundary) << c.name;
    }
}

}  // namespace

// A disc cut from a flat bicubic spline face (z = 0, 8 square about the origin) by a circle of
// radius 2 that lies 3e-4 over it, as a fitted blend's spring lies off the face it rolls on. The
// parameter lines through a point cross the circle where the line's point is the crossing's
// foot on the surface, not the crossing itself: taken as lying on another branch of the section,
// every crossing was dropped and each point found outside the disc (on a domed face some were
// dropped, which kept a pit's rim as a second hole of the face round it).
TEST_F(Containment, EdgeLyingOffASplineFaceByItsFitStillBoundsIt) {
    bs3_surface flat = bs3_surface_wiggle(8, 8, 0, 0, 0, 0, 0);
    ASSERT_NE(flat, nullptr);
    EDGE* circle = circle_edge(position(0, 0, 3e-4), unit_vector(0, 0, 1), 2.0);
    LOOP* disc = new LOOP(self_linked(circle, FORWARD), nullptr);
    FACE* face = new FACE(disc, nullptr, new SPLINE(spline(flat)), FORWARD);
    keep(face);
    ASSERT_EQ(face->geometry()->equation().type(), spline_type);
    const point_case cases[] = {
        {"centre", {0, 0, 0}, point_inside},
        {"off_centre", {1.5, 0.4, 0}, point_inside},
        {"on_a_diagonal", {-0.7, 0.7, 0}, point_inside},
        {"beyond", {3, 3, 0}, point_outside},
        {"beyond_on_an_axis", {0, -3, 0}, point_outside},
    };
    for (const point_case& c : cases) {
        EXPECT_EQ(point_in_loop(c.point, disc), c.expected) << c.name;
        EXPECT_EQ(point_in_face(c.point, face), c.expected) << c.name;
    }
}
