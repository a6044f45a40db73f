// The test of a face's loops against each other: loops that meet or cross themselves, a loop
// inside one of the face's holes, a loop outside its outer loop, on planes, on a cylinder (rings
// round its period) and on a sphere (whose longitude wraps round), with the sound faces beside
// them passed; the loops a caller names as settled, met only where the others reach; and the
// loops' classes found in closed form against their polylines'.
#include "crossor/face_loops.hxx"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "containment/face_sections.hxx"
#include "crossor/containment.hxx"
#include "crossor/surf_surf.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/bounded_walks.hxx"
#include "solcore/tolerance.hxx"
#include "ssi_test_support.hxx"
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

// A plate [0, 40]^2 with nine holes of radius 2 at (10, 10) .. (30, 30), settled (a sound face's
// loops as it was), and new loops beside them, each a circle (a hole where REVERSED).
struct plate_case {
    const char* name;
    std::vector<circle> added;
    face_loops_fault_kind fault;
};

TEST_F(FaceLoops, SettledLoopsAreMetWhereTheOtherLoopsReach) {
    const plate_case cases[] = {
        {"hole_apart", {{{15, 25, 0}, 1, REVERSED}}, face_loops_sound},
        {"two_holes_apart", {{{15, 25, 0}, 1, REVERSED}, {{35, 5, 0}, 1, REVERSED}}, face_loops_sound},
        {"hole_crossing_a_settled_hole", {{{12.5, 10, 0}, 1, REVERSED}}, face_loops_meet},
        {"far_hole_crossing_a_settled_hole", {{{5, 35, 0}, 1, REVERSED}, {{30, 32.5, 0}, 1, REVERSED}}, face_loops_meet},
        {"hole_crossing_the_periphery", {{{39.5, 20, 0}, 1, REVERSED}}, face_loops_meet},
        {"hole_inside_a_settled_hole", {{{20.3, 20, 0}, 0.5, REVERSED}}, face_loop_inside_hole},
        {"settled_hole_inside_a_hole", {{{30, 10, 0}, 3, REVERSED}}, face_loop_inside_hole},
        {"hole_outside_the_periphery", {{{45, 20, 0}, 1, REVERSED}}, face_loop_outside_loop},
        {"periphery_inside_a_settled_hole", {{{10, 30, 0}, 1, FORWARD}}, face_loop_inside_hole},
    };
    for (const plate_case& c : cases) {
        std::set<const LOOP*> settled;
        LOOP* loops = polygon_loop({{0, 0, 0}, {40, 0, 0}, {40, 40, 0}, {0, 40, 0}});
        settled.insert(loops);
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) {
                loops = new LOOP(self_linked(circle_edge(position(10 * i, 10 * j, 0), unit_vector(0, 0, 1), 2), REVERSED), loops);
                settled.insert(loops);
            }
        for (const circle& a : c.added)
            loops = new LOOP(self_linked(circle_edge(a.centre, unit_vector(0, 0, 1), a.radius), a.sense), loops);
        FACE* face = new FACE(loops, nullptr, new PLANE(position(), unit_vector(0, 0, 1)), FORWARD);
        keep(face);
        const face_loops_verdict found = face_loops_fault(face, [&](LOOP* l) { return settled.count(l) != 0; });
        EXPECT_EQ(found.fault, c.fault) << c.name;
        // Whatever is settled, the first fault is the one all the face's loops give.
        const face_loops_verdict whole = face_loops_fault(face);
        EXPECT_EQ(found.fault, whole.fault) << c.name;
        EXPECT_EQ(found.first, whole.first) << c.name;
        EXPECT_EQ(found.second, whole.second) << c.name;
        EXPECT_EQ(found.undecided, whole.undecided) << c.name;
        // Loops meet: one of the pair is new.
        if (found.fault != face_loops_sound) {
            EXPECT_TRUE(settled.count(found.first) == 0 || settled.count(found.second) == 0) << c.name;
        }
    }
}

// An arc of the circle or ellipse from `from` to `to` (the curve running from its major axis
// anticlockwise about `normal`); the edge runs the curve's way, or against it when REVERSED.
EDGE* arc_edge(VERTEX* from, VERTEX* to, const position& centre, const unit_vector& normal, const vector& major,
               double ratio, REVBIT sense) {
    return new EDGE(from, to, new ELLIPSE(centre, normal, major, ratio), sense);
}

COEDGE* chain(const std::vector<std::pair<EDGE*, REVBIT>>& pieces) {
    COEDGE* first = nullptr;
    COEDGE* previous = nullptr;
    for (const auto& [e, sense] : pieces) {
        COEDGE* c = new COEDGE(e, sense, previous, nullptr);
        if (first == nullptr) first = c;
        previous = c;
    }
    previous->set_next(first);
    first->set_previous(previous);
    return first;
}

// A slot [0, 4] x [0, 2] with round ends in z = 0 (area 8 + pi): its first arc's edge runs
// against its curve, its second arc's coedge against its edge.
LOOP* slot_loop() {
    VERTEX* a = new VERTEX(new APOINT(position(0, 0, 0)));
    VERTEX* b = new VERTEX(new APOINT(position(4, 0, 0)));
    VERTEX* c = new VERTEX(new APOINT(position(4, 2, 0)));
    VERTEX* d = new VERTEX(new APOINT(position(0, 2, 0)));
    EDGE* ab = new EDGE(a, b, new STRAIGHT(position(0, 0, 0), unit_vector(1, 0, 0)), FORWARD);
    EDGE* bc = arc_edge(b, c, position(4, 1, 0), unit_vector(0, 0, -1), vector(0, 1, 0), 1.0, REVERSED);
    EDGE* cd = new EDGE(c, d, new STRAIGHT(position(4, 2, 0), unit_vector(-1, 0, 0)), FORWARD);
    EDGE* ad = arc_edge(a, d, position(0, 1, 0), unit_vector(0, 0, -1), vector(0, -1, 0), 1.0, FORWARD);
    return new LOOP(chain({{ab, FORWARD}, {bc, FORWARD}, {cd, FORWARD}, {ad, REVERSED}}), nullptr);
}

// Three quarters of a disc of radius 2 about the origin (area 3 pi): the arc from (2, 0) round
// to (0, -2), and the two radii.
LOOP* pie_loop() {
    VERTEX* o = new VERTEX(new APOINT(position(0, 0, 0)));
    VERTEX* p = new VERTEX(new APOINT(position(2, 0, 0)));
    VERTEX* q = new VERTEX(new APOINT(position(0, -2, 0)));
    EDGE* op = new EDGE(o, p, new STRAIGHT(position(0, 0, 0), unit_vector(1, 0, 0)), FORWARD);
    EDGE* pq = arc_edge(p, q, position(0, 0, 0), unit_vector(0, 0, 1), vector(2, 0, 0), 1.0, FORWARD);
    EDGE* qo = new EDGE(q, o, new STRAIGHT(position(0, -2, 0), unit_vector(0, 1, 0)), FORWARD);
    return new LOOP(chain({{op, FORWARD}, {pq, FORWARD}, {qo, FORWARD}}), nullptr);
}

// A whole ellipse of radii 3 and 1.2 with its major axis along (1, 1), as one coedge.
LOOP* tilted_ellipse_loop(REVBIT sense) {
    const vector major = 3.0 * vector(normalise(vector(1, 1, 0)));
    VERTEX* v = new VERTEX(new APOINT(position(1, 2, 0) + major));
    return new LOOP(self_linked(arc_edge(v, v, position(1, 2, 0), unit_vector(0, 0, 1), major, 0.4, FORWARD), sense),
                    nullptr);
}

EDGE* point_edge(const position& at) {
    VERTEX* v = new VERTEX(new APOINT(at));
    return new EDGE(v, v, nullptr, FORWARD);
}

// A ring round the cylinder of radius 1 about z at height z, made of two half circles, facing up
// (the face below it) or down.
LOOP* two_arc_ring(double z, bool up) {
    VERTEX* p = new VERTEX(new APOINT(position(1, 0, z)));
    VERTEX* q = new VERTEX(new APOINT(position(-1, 0, z)));
    const unit_vector n(0, 0, up ? 1 : -1);
    EDGE* first = arc_edge(p, q, position(0, 0, z), n, vector(1, 0, 0), 1.0, FORWARD);
    EDGE* second = arc_edge(q, p, position(0, 0, z), n, vector(-1, 0, 0), 1.0, FORWARD);
    return new LOOP(chain({{first, REVERSED}, {second, REVERSED}}), nullptr);
}

// Loops whose classes and sides have closed forms (and one that has none), each on a face of
// its own: its class's type (0: none) and exact signed area (not compared for rings).
struct closed_form_loop {
    const char* name;
    FACE* face;
    int type;
    double area;
};
std::vector<closed_form_loop> closed_form_loops() {
    const double pi = std::numbers::pi;
    const unit_vector up(0, 0, 1);
    auto plane_with = [](LOOP* l, REVBIT sense) {
        return new FACE(l, nullptr, new PLANE(position(), unit_vector(0, 0, 1)), sense);
    };
    auto cylinder_with = [](LOOP* l) {
        return new FACE(l, nullptr, new CONE(cone(position(), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0, 0.0, 1.0)), FORWARD);
    };
    auto torus_with = [](LOOP* l) { return new FACE(l, nullptr, new TORUS(position(), unit_vector(0, 0, 1), 2.0, 1.0), FORWARD); };
    return {
        {"circle_periphery", plane_with(new LOOP(self_linked(circle_edge({2, 1, 0}, up, 1.5), FORWARD), nullptr), FORWARD), 1, 2.25 * pi},
        {"circle_hole", plane_with(new LOOP(self_linked(circle_edge({2, 1, 0}, up, 1.5), REVERSED), nullptr), FORWARD), 2, -2.25 * pi},
        {"point_edge", plane_with(new LOOP(self_linked(point_edge(position(3, 0, 0)), FORWARD), nullptr), FORWARD), 0, 0},
        {"circle_on_a_reversed_face", plane_with(new LOOP(self_linked(circle_edge({2, 1, 0}, up, 1.5), FORWARD), nullptr), REVERSED), 2, -2.25 * pi},
        {"square", plane_with(polygon_loop({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}), FORWARD), 1, 16},
        {"slot", plane_with(slot_loop(), FORWARD), 1, 8 + pi},
        {"slot_on_a_reversed_face", plane_with(slot_loop(), REVERSED), 2, -(8 + pi)},
        {"three_quarters_of_a_disc", plane_with(pie_loop(), FORWARD), 1, 3 * pi},
        {"tilted_ellipse", plane_with(tilted_ellipse_loop(FORWARD), FORWARD), 1, 3.6 * pi},
        {"tilted_ellipse_hole", plane_with(tilted_ellipse_loop(REVERSED), FORWARD), 2, -3.6 * pi},
        {"cylinder_ring_up", cylinder_with(new LOOP(self_linked(circle_edge({0, 0, 1.5}, up, 1.0), REVERSED), nullptr)), 3, 0},
        {"cylinder_ring_down",
         cylinder_with(new LOOP(self_linked(circle_edge({0, 0, -2}, unit_vector(0, 0, -1), 1.0), REVERSED), nullptr)), 3, 0},
        {"cylinder_ring_of_two_arcs", cylinder_with(two_arc_ring(0.5, true)), 3, 0},
        {"cylinder_ring_of_two_arcs_down", cylinder_with(two_arc_ring(0.5, false)), 3, 0},
        // On the unit sphere (area not known in closed form: NaN).
        {"sphere_cap", sphere_face({{vector(1, 0, 0.2), 0.5, FORWARD}}), 1, std::nan("")},
        {"sphere_cap_hole", sphere_face({{vector(1, 0, 0.2), 0.5, REVERSED}}), 2, std::nan("")},
        {"sphere_cap_below", sphere_face({{vector(0.6, -0.5, -1), 0.8, FORWARD}}), 1, std::nan("")},
        {"sphere_ring_round_the_south_pole", sphere_face({{vector(0.3, -0.4, -1), 0.6, REVERSED}}), 3, std::nan("")},
        {"sphere_ring", sphere_face({{vector(0.05, 0, 1), 0.3, FORWARD}}), 3, std::nan("")},
        {"sphere_tilted_ring", sphere_face({{vector(0.3, 0.2, 1), -0.2, REVERSED}}), 3, std::nan("")},
        {"sphere_ring_below", sphere_face({{vector(0.1, 0, -1), 0.5, FORWARD}}), 3, std::nan("")},
        // Circles about a torus's axis (R 2, r 1), outside and inside the tube, facing up and down.
        {"torus_outer_ring", torus_with(new LOOP(self_linked(circle_edge({0, 0, 0.6}, up, 2.8), FORWARD), nullptr)), 3, std::nan("")},
        {"torus_inner_ring_down",
         torus_with(new LOOP(self_linked(circle_edge({0, 0, -0.6}, unit_vector(0, 0, -1), 1.2), REVERSED), nullptr)), 3, std::nan("")},
    };
}

TEST_F(FaceLoops, ClosedFormClassesAgreeWithThePolylines) {
    // A loop with an edge without a curve (type 0 above) has no closed form.
    for (const closed_form_loop& c : closed_form_loops()) {
        keep(c.face);
        LOOP* l = c.face->loop();
        const std::optional<loop_class_data> exact = containment_detail::exact_loop_class(l);
        if (c.type == 0) {
            EXPECT_FALSE(exact.has_value()) << c.name;
            continue;
        }
        ASSERT_TRUE(exact.has_value()) << c.name;
        const loop_class_data polyline = classify_loop_box(l);
        EXPECT_EQ(exact->loop_type, c.type) << c.name;
        EXPECT_EQ(exact->loop_type, polyline.loop_type) << c.name;
        EXPECT_EQ(exact->u_class, polyline.u_class) << c.name;
        EXPECT_EQ(exact->v_class, polyline.v_class) << c.name;
        EXPECT_EQ(exact->winding_u, polyline.winding_u) << c.name;
        EXPECT_EQ(exact->winding_v, polyline.winding_v) << c.name;
        if (std::isnan(c.area)) {
            // On a sphere: a cap's solid angle, less than its parameter area.
            if (c.type != 3) {
                EXPECT_LE(std::fabs(exact->area), 1.01 * std::fabs(polyline.area)) << c.name;
                EXPECT_GE(std::fabs(exact->area), 0.2 * std::fabs(polyline.area)) << c.name;
            }
        } else if (c.type != 3) {
            EXPECT_NEAR(exact->area, c.area, 1e-12 * std::fabs(c.area)) << c.name;
            EXPECT_NEAR(polyline.area, exact->area, 0.01 * std::fabs(c.area)) << c.name;
        } else {
            EXPECT_NEAR(exact->area, polyline.area, 1e-9 * (1 + std::fabs(polyline.area))) << c.name;
        }
        // The exact box holds the polyline's and lies within a hundredth of its size of it.
        const interval eu = exact->uv_box.u_range(), ev = exact->uv_box.v_range();
        const interval pu = polyline.uv_box.u_range(), pv = polyline.uv_box.v_range();
        const double slack = 1e-12 * (1 + pu.length() + pv.length());
        const double near = 0.01 * (pu.length() + pv.length());
        EXPECT_LE(eu.start_pt(), pu.start_pt() + slack) << c.name;
        EXPECT_GE(eu.end_pt(), pu.end_pt() - slack) << c.name;
        EXPECT_LE(ev.start_pt(), pv.start_pt() + slack) << c.name;
        EXPECT_GE(ev.end_pt(), pv.end_pt() - slack) << c.name;
        EXPECT_GE(eu.start_pt(), pu.start_pt() - near) << c.name;
        EXPECT_LE(eu.end_pt(), pu.end_pt() + near) << c.name;
        EXPECT_GE(ev.start_pt(), pv.start_pt() - near) << c.name;
        EXPECT_LE(ev.end_pt(), pv.end_pt() + near) << c.name;
    }
}

// The sides in closed form (the winding number on a plane, the height against a ring on a
// cylinder) against point_in_loop's, at points round each loop, on its surface and off it:
// every answer the same, most points answered, none within 100 resabs of the loop.
TEST_F(FaceLoops, ClosedFormSidesAgreeWithPointInLoop) {
    for (const closed_form_loop& c : closed_form_loops()) {
        keep(c.face);
        // A ring on a torus is placed by the general test.
        if (c.type == 0 || c.face->geometry()->equation().type() == torus_type) continue;
        LOOP* l = c.face->loop();
        const std::optional<containment_detail::exact_boundary> b = containment_detail::exact_boundary_of(l);
        ASSERT_TRUE(b.has_value()) << c.name;
        const std::optional<loop_class_data> data = containment_detail::exact_loop_class(*b);
        ASSERT_TRUE(data.has_value()) << c.name;
        std::vector<position> points;
        if (c.face->geometry()->equation().type() == sphere_type) {
            for (double u = -1.5; u <= 1.5; u += 0.15)
                for (double v = -3.1; v < 3.2; v += 0.3)
                    for (const double r : {1.0, 1.3})
                        points.emplace_back(r * std::cos(u) * std::cos(v), r * std::cos(u) * std::sin(v), r * std::sin(u));
        } else if (c.type == 3) {
            for (double z = -3.1; z <= 3.1; z += 0.23)
                for (double a = 0.1; a < 6.3; a += 0.7)
                    for (const double r : {1.0, 1.4}) points.emplace_back(r * std::cos(a), r * std::sin(a), z);
        } else {
            const box around = get_loop_box(l).enlarged(1.0);
            for (int i = 0; i <= 16; ++i)
                for (int j = 0; j <= 16; ++j)
                    for (const double z : {0.0, 0.3})
                        points.emplace_back(around.x_range().interpolate(i / 16.0), around.y_range().interpolate(j / 16.0), z);
        }
        int answered = 0, inside = 0;
        for (const position& p : points) {
            const std::optional<point_containment> exact = containment_detail::exact_loop_side(p, *b, *data);
            if (!exact) continue;
            ++answered;
            inside += *exact == point_inside ? 1 : 0;
            EXPECT_EQ(*exact, point_in_loop(p, l, nullptr, &*data)) << c.name << " at " << p.x() << " " << p.y() << " " << p.z();
            // A ring on a cylinder is placed by its box's heights alike, beyond them.
            if (const std::optional<point_containment> by_height = containment_detail::cylinder_ring_side_by_height(p, l, *data)) {
                EXPECT_EQ(*by_height, *exact) << c.name << " at " << p.x() << " " << p.y() << " " << p.z();
            }
        }
        EXPECT_GE(answered, 0.8 * points.size()) << c.name;
        EXPECT_GT(inside, 0) << c.name;
        EXPECT_LT(inside, answered) << c.name;
        // Beside the loop the general test decides.
        walk_loop(l->start(), 0, [&](COEDGE* coedge) {
            const position on = coedge->start_pos();
            for (const vector& off : {vector(20 * resabs, 0, 0), vector(0, -30 * resabs, 0), vector(0, 0, 50 * resabs)})
                EXPECT_FALSE(containment_detail::exact_loop_side(on + off, *b, *data).has_value()) << c.name;
            return true;
        });
    }
}

// The classes of loops of intersection curves on a cylinder from their fitted splines, against
// the polylines of their exact points: where a cylinder of radius 0.6 crosses one of radius 1 at
// right angles, each loop as a hole and as a periphery of the wider cylinder (the same type and
// turns, the box holding the exact polyline's and within a hundredth of its size of it), and as a
// ring round the narrower one.
TEST_F(FaceLoops, FittedClassesOfIntersectionLoopsHoldTheExactPolylines) {
    const cone wide(position(), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0, 0.0, 1.0);
    const cone narrow(position(), unit_vector(1, 0, 0), vector(0, 0.6, 0), 1.0, 0.0, 1.0);
    ssi_list list(int_surf_surf(wide, nullptr, nullptr, narrow, nullptr, nullptr, box(position(-3, -3, -3), position(3, 3, 3))));
    ASSERT_EQ(list.count(), 2);
    int compared = 0;
    for (surf_surf_int* r : list.records()) {
        ASSERT_EQ(r->cur->type(), intcurve_type);
        for (const bool on_wide : {true, false})
            for (const REVBIT sense : {FORWARD, REVERSED}) {
                position start;
                r->cur->eval(r->start_param, start);
                VERTEX* v = new VERTEX(new APOINT(start));
                EDGE* e = new EDGE(v, v, new INTCURVE(static_cast<const intcurve&>(*r->cur)), FORWARD);
                FACE* f = new FACE(new LOOP(self_linked(e, sense), nullptr), nullptr, new CONE(on_wide ? wide : narrow), FORWARD);
                keep(f);
                const std::optional<loop_class_data> fitted = containment_detail::fitted_loop_class(f->loop());
                ASSERT_TRUE(fitted.has_value());
                const loop_class_data exact = classify_loop_box(f->loop());
                EXPECT_EQ(fitted->loop_type, on_wide ? (sense == FORWARD ? 1 : 2) : 3);
                EXPECT_EQ(fitted->loop_type, exact.loop_type);
                EXPECT_EQ(fitted->winding_u, exact.winding_u);
                EXPECT_EQ(fitted->winding_v, exact.winding_v);
                if (fitted->loop_type != 3) {
                    EXPECT_NEAR(fitted->area, exact.area, 1e-3 * std::fabs(exact.area));
                }
                const interval fu = fitted->uv_box.u_range(), fv = fitted->uv_box.v_range();
                const interval eu = exact.uv_box.u_range(), ev = exact.uv_box.v_range();
                EXPECT_LE(fu.start_pt(), eu.start_pt());
                EXPECT_GE(fu.end_pt(), eu.end_pt());
                EXPECT_LE(fv.start_pt(), ev.start_pt());
                EXPECT_GE(fv.end_pt(), ev.end_pt());
                const double near = 0.01 * (eu.length() + ev.length());
                EXPECT_GE(fu.start_pt(), eu.start_pt() - near);
                EXPECT_LE(fu.end_pt(), eu.end_pt() + near);
                EXPECT_GE(fv.start_pt(), ev.start_pt() - near);
                EXPECT_LE(fv.end_pt(), ev.end_pt() + near);
                ++compared;
                // A ring round the narrower cylinder places points beyond its heights by them.
                if (on_wide) continue;
                int placed = 0;
                for (double x = -3.0; x <= 3.0; x += 0.1)
                    for (const double a : {0.3, 2.0, 4.5}) {
                        const position p(x, 0.6 * std::cos(a), 0.6 * std::sin(a));
                        const std::optional<point_containment> side = containment_detail::cylinder_ring_side_by_height(p, f->loop(), *fitted);
                        const box& reach = get_loop_box(f->loop());
                        if (x > reach.low().x() - 1e-3 && x < reach.high().x() + 1e-3) {
                            EXPECT_FALSE(side.has_value()) << x;
                        }
                        if (!side) continue;
                        ++placed;
                        EXPECT_EQ(*side, point_in_loop(p, f->loop(), nullptr, &exact)) << x;
                    }
                EXPECT_GT(placed, 60);
            }
    }
    EXPECT_EQ(compared, 8);
}

// Loops of intersection curves nested wrongly on cylinders: where a cylinder of radius 0.6 about
// x crosses one of radius 1 about z, the wider one's band |z| <= 2 with both crossings as holes
// is sound and with one as a periphery has a loop outside its outer loop; on the narrower one,
// the ring where it enters the wider (at x near 0.8) with a ring at x = 2 whose face lies below
// it is sound one way round and, the other, leaves the ring at x = 2 outside the crossing's
// side (placed by its height beyond the crossing's box).
TEST_F(FaceLoops, LoopsOfIntersectionCurvesOnCylindersNestedWronglyAreFound) {
    const cone wide(position(), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0, 0.0, 1.0);
    const cone narrow(position(), unit_vector(1, 0, 0), vector(0, 0.6, 0), 1.0, 0.0, 1.0);
    ssi_list list(int_surf_surf(wide, nullptr, nullptr, narrow, nullptr, nullptr, box(position(-3, -3, -3), position(3, 3, 3))));
    ASSERT_EQ(list.count(), 2);
    auto crossing = [&](int which, REVBIT sense, LOOP* next) {
        surf_surf_int* r = list.records()[which];
        position start;
        r->cur->eval(r->start_param, start);
        VERTEX* v = new VERTEX(new APOINT(start));
        return new LOOP(self_linked(new EDGE(v, v, new INTCURVE(static_cast<const intcurve&>(*r->cur)), FORWARD), sense), next);
    };
    // A circle about the cylinder's axis at `at` along it, the face lying below it (towards -axis)
    // or above it.
    auto ring = [](const unit_vector& axis, const vector& across, double radius, double at, bool face_below, LOOP* next) {
        return new LOOP(self_linked(circle_edge(position() + at * vector(axis), face_below ? axis : -axis, radius, across), REVERSED),
                        next);
    };
    const unit_vector z(0, 0, 1), x(1, 0, 0);
    auto wide_face = [&](REVBIT first, REVBIT second) {
        LOOP* loops = ring(z, vector(1, 0, 0), 1.0, 2.0, true, ring(z, vector(1, 0, 0), 1.0, -2.0, false, nullptr));
        return keep(new FACE(crossing(0, first, crossing(1, second, loops)), nullptr, new CONE(wide), FORWARD));
    };
    EXPECT_EQ(face_loops_fault(wide_face(REVERSED, REVERSED)->lump()->shell()->face()).fault, face_loops_sound);
    EXPECT_EQ(face_loops_fault(wide_face(FORWARD, REVERSED)->lump()->shell()->face()).fault, face_loop_outside_loop);
    position start;
    list.records()[0]->cur->eval(list.records()[0]->start_param, start);
    const int entering = start.x() > 0.0 ? 0 : 1;
    std::multiset<face_loops_fault_kind> found;
    for (const REVBIT sense : {FORWARD, REVERSED}) {
        BODY* b = keep(new FACE(crossing(entering, sense, ring(x, vector(0, 1, 0), 0.6, 2.0, true, nullptr)), nullptr,
                                new CONE(narrow), FORWARD));
        found.insert(face_loops_fault(b->lump()->shell()->face()).fault);
    }
    EXPECT_EQ(found, (std::multiset<face_loops_fault_kind>{face_loops_sound, face_loop_outside_loop}));
}

}  // namespace
