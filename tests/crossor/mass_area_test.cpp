// Areas of planar faces bounded by straight loops: holes, loops running the wrong way round
// (negative area), and the plane properties of a face with a hole; a disc whose coedge carries
// a loosely fitted parameter curve.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "crossor/mass_props.hxx"
#include "curvix/bs2_curve.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/entity.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/kernel_init.hxx"
#include "solcore/plane.hxx"
#include "solcore/straight.hxx"
#include "solcore/topology.hxx"

namespace {

class PlanarAreas : public ::testing::Test {
protected:
    void SetUp() override { initialize_kernel(); }
    void TearDown() override {
        for (FACE* f : made_) f->lose();
        flush_lost_entities();
        terminate_kernel();
    }
    FACE* keep(FACE* f) {
        made_.push_back(f);
        return f;
    }
    std::vector<FACE*> made_;
};

// A loop of straight edges through the corners (x, y) at z = 0, in the order given.
LOOP* polygon_loop(const std::vector<std::pair<double, double>>& corners, LOOP* next = nullptr) {
    std::vector<VERTEX*> vertices;
    for (auto [x, y] : corners) vertices.push_back(new VERTEX(new APOINT(position(x, y, 0))));
    std::vector<COEDGE*> ring;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        VERTEX* a = vertices[i];
        VERTEX* b = vertices[(i + 1) % corners.size()];
        position pa = a->geometry()->coords(), pb = b->geometry()->coords();
        EDGE* e = new EDGE(a, b, new STRAIGHT(straight(pa, normalise(pb - pa))), FORWARD);
        ring.push_back(new COEDGE(e, FORWARD, ring.empty() ? nullptr : ring.back(), nullptr));
    }
    ring.back()->set_next(ring.front());
    ring.front()->set_previous(ring.back());
    return new LOOP(ring.front(), next);
}

FACE* flat_face(LOOP* loops) {
    return new FACE(loops, nullptr, new PLANE(plane(position(0, 0, 0), unit_vector(0, 0, 1))), FORWARD);
}

const std::vector<std::pair<double, double>> outer = {{0, 0}, {4, 0}, {4, 2}, {0, 2}};      // counterclockwise
const std::vector<std::pair<double, double>> hole = {{1, 0.5}, {1, 1.5}, {2, 1.5}, {2, 0.5}};  // clockwise

TEST_F(PlanarAreas, HoleIsTakenOut) {
    FACE* face = keep(flat_face(polygon_loop(outer, polygon_loop(hole))));
    double accuracy = -1;
    EXPECT_NEAR(ent_area(face, 0, accuracy), 8 - 1, 1e-12);
    EXPECT_GE(accuracy, 0.0);
}

TEST_F(PlanarAreas, ClockwiseLoopGivesNegativeArea) {
    std::vector<std::pair<double, double>> reversed(outer.rbegin(), outer.rend());
    FACE* face = keep(flat_face(polygon_loop(reversed)));
    double accuracy = -1;
    EXPECT_NEAR(ent_area_prop(face, 0.001, accuracy).area(), -8, 1e-12);
}

TEST_F(PlanarAreas, PlaneOfAFaceWithAHole) {
    FACE* face = keep(flat_face(polygon_loop(outer, polygon_loop(hole))));
    double area, small, large, accuracy;
    position centroid;
    unit_vector small_axis, large_axis;
    planar_face_pr(face, 0, area, centroid, small, large, small_axis, large_axis, accuracy);
    EXPECT_NEAR(area, 7, 1e-12);
    // Centroid: (8·(2, 1) − 1·(1.5, 1)) / 7.
    EXPECT_NEAR(centroid.x(), (16 - 1.5) / 7, 1e-12);
    EXPECT_NEAR(centroid.y(), 1.0, 1e-12);
    EXPECT_NEAR(centroid.z(), 0.0, 1e-12);
    // About y = 1 (the long axis, by symmetry a principal one): 4·2³/12 − 1·1³/12.
    EXPECT_NEAR(small, 32.0 / 12 - 1.0 / 12, 1e-12);
    EXPECT_NEAR(std::fabs(small_axis.x()), 1.0, 1e-12);
    // About x = c: 2·4³/12 + 8 (2 − c)² − (1/12 + (1.5 − c)²).
    double c = centroid.x();
    EXPECT_NEAR(large, 128.0 / 12 + 8 * (2 - c) * (2 - c) - (1.0 / 12 + (1.5 - c) * (1.5 - c)), 1e-11);
    EXPECT_NEAR(std::fabs(large_axis.y()), 1.0, 1e-12);
}

TEST_F(PlanarAreas, FittedParameterCurveDoesNotStandForTheEdge) {
    // The unit circle in z = 0 whose coedge carries an octagon through eight of its points as
    // parameter curve: the octagon meets the circle at its corners and cuts inside between,
    // by its fit tolerance 1 - cos(pi/8). The area is the disc's, not the octagon's.
    VERTEX* start = new VERTEX(new APOINT(position(1, 0, 0)));
    EDGE* rim = new EDGE(start, start, new ELLIPSE(ellipse(position(), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0)),
                         FORWARD);
    COEDGE* c = new COEDGE(rim, FORWARD, nullptr, nullptr);
    c->set_next(c);
    c->set_previous(c);
    FACE* face = keep(flat_face(new LOOP(c, nullptr)));
    position corners[9];
    double knots[9];
    for (int i = 0; i <= 8; ++i) {
        knots[i] = 2 * M_PI * i / 8;
        corners[i] = position(std::cos(knots[i]), std::sin(knots[i]), 0);
    }
    bs2_curve octagon = bs2_curve_from_ctrlpts(1, 0, 1, 0, 9, corners, nullptr, 1e-12, 9, knots, 1e-12);
    ASSERT_NE(octagon, nullptr);
    c->set_geometry(new PCURVE(pcurve(octagon, 1 - std::cos(M_PI / 8), face->geometry()->equation())));
    double accuracy = -1;
    EXPECT_NEAR(ent_area(face, 1e-12, accuracy), M_PI, 1e-10);
    EXPECT_GE(accuracy, 0.0);
}

}  // namespace
