// Mass properties of faces bounded by intersection edges whose coedges carry fitted parameter
// curves: the boundary is followed on the surfaces' intersection, point for point with the
// edge, whatever the fit's parameterisation, and its rates are those of its points.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "crossor/mass_props.hxx"
#include "curvix/bs2_curve.hxx"
#include "curvix/bs3_curve.hxx"
#include "solcore/cone.hxx"
#include "solcore/entity.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/kernel_init.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/plane.hxx"
#include "solcore/straight.hxx"
#include "solcore/topology.hxx"

namespace {

class FittedBoundaryMass : public ::testing::Test {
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

constexpr double radius = 2.0, height = 1.0;

position on_circle(double angle) { return position(radius * std::cos(angle), radius * std::sin(angle), height); }

// The half disc z = 1, |(x, y)| <= 2, y >= 0: the arc where the plane meets the cylinder of radius 2
// (an intersection curve on a cubic through 33 of its points, parameterised by the angle), and the
// diameter back. The arc's coedge carries a fitted parameter curve through the plane's
// parameters of the circle at the angles t + stray(t): it strays along the circle from the edge's
// points, by stray(0) and stray(pi) at the vertices.
// With `count` 5 and no stray, the arc's cubic strays up to 1e-2 off the circle and its coedge
// carries no parameter curve.
FACE* half_disc(double (*stray)(double), int count = 33) {
    const plane flat(position(0, 0, height), unit_vector(0, 0, 1));
    const cone tube(position(0, 0, 0), unit_vector(0, 0, 1), vector(radius, 0, 0), 1.0, 0.0, 1.0);
    std::vector<position> points, fitted;
    std::vector<double> angles;
    for (int i = 0; i < count; ++i) {
        const double t = M_PI * i / (count - 1);
        angles.push_back(t);
        points.push_back(on_circle(t));
        const par_pos uv = flat.param(on_circle(t + stray(t)));
        fitted.emplace_back(uv.u, uv.v, 0.0);
    }
    bs3_curve arc = bs3_curve_interp_knots(count, points.data(), angles.data(), nullptr, nullptr);
    bs3_curve in_plane = bs3_curve_interp_knots(count, fitted.data(), angles.data(), nullptr, nullptr);
    EXPECT_TRUE(arc && in_plane);
    bs2_curve parameters = bs3_curve_to_bs2_curve(in_plane);
    bs3_curve_delete(in_plane);
    VERTEX* start = new VERTEX(new APOINT(on_circle(0.0)));
    VERTEX* end = new VERTEX(new APOINT(on_circle(M_PI)));
    EDGE* rim = new EDGE(start, end, new INTCURVE(intcurve(arc, 1e-6, &flat, &tube)), FORWARD);
    EDGE* diameter = new EDGE(end, start, new STRAIGHT(straight(on_circle(M_PI), unit_vector(1, 0, 0))), FORWARD);
    COEDGE* along_rim = new COEDGE(rim, FORWARD, nullptr, nullptr);
    COEDGE* across = new COEDGE(diameter, FORWARD, along_rim, along_rim);
    along_rim->set_next(across);
    along_rim->set_previous(across);
    FACE* face = new FACE(new LOOP(along_rim, nullptr), nullptr, new PLANE(flat), FORWARD);
    if (count > 5) along_rim->set_geometry(new PCURVE(pcurve(parameters, 1e-5, face->geometry()->equation())));
    else bs2_curve_delete(parameters);
    return face;
}

double no_stray(double) { return 0.0; }
// 1e-6 of a radian at the start (2e-6 along the circle), 1.5e-6 at the end, wavering between
// (within the 10 resabs at which the parameter curve is taken for the edge).
double straying(double t) { return 1e-6 * (1.0 + 0.5 * std::sin(3.0 * t) + 0.5 * t / M_PI); }

// The half disc's area (2 pi) and its volume against z = 0 (2 pi, the area times the height)
// to 1e-10, however the fitted parameter curve strays along the arc: once the boundary's rates
// took the fitted rate's part along the curve and a slide along its tangent line, and missed the
// curve's turn under the slide (here up to 3e-6 along the arc), and the reported
// accuracy stayed at 1e-13.
TEST_F(FittedBoundaryMass, ParameterCurveStrayingAlongItsEdgeGivesTheHalfDisc) {
    for (double (*stray)(double) : {no_stray, straying}) {
        FACE* face = keep(half_disc(stray));
        double accuracy = -1.0;
        const double area = ent_area(face, 1e-12, accuracy);
        EXPECT_NEAR(area, 2.0 * M_PI, 1e-10);
        EXPECT_GE(accuracy * area, std::fabs(area - 2.0 * M_PI));
        const face_volume_term term = face_volume_pr(face, nullptr, plane(position(0, 0, 0), unit_vector(0, 0, 1)), 1e-12);
        EXPECT_NEAR(term.volume, 2.0 * M_PI, 1e-10);
        EXPECT_GE(term.error, std::fabs(term.volume - 2.0 * M_PI));
    }
}

// The half disc whose arc is a cubic through five points of the circle, up to 1e-2 off it
// between them: its points, inverted onto the plane, stand off the intersection with the
// cylinder, and the area and volume they bound are 0.025 off. The estimate holds that error
// (the strips between the nodes and the intersection: 1.7e-2 of the area), so the accuracy
// asked (1e-9) is reported as not met; once it reported 1e-12.
TEST_F(FittedBoundaryMass, FitStandingOffItsIntersectionIsInTheEstimate) {
    FACE* face = keep(half_disc(no_stray, 5));
    double accuracy = -1.0;
    const double area = ent_area(face, 1e-9, accuracy);
    EXPECT_GT(std::fabs(area - 2.0 * M_PI), 1e-5);
    EXPECT_GE(accuracy * std::fabs(area), std::fabs(area - 2.0 * M_PI));
    EXPECT_GT(accuracy, 1e-9);
    const face_volume_term term = face_volume_pr(face, nullptr, plane(position(0, 0, 0), unit_vector(0, 0, 1)), 1e-9);
    EXPECT_GT(std::fabs(term.volume - 2.0 * M_PI), 1e-5);
    EXPECT_GE(term.error, std::fabs(term.volume - 2.0 * M_PI));
    EXPECT_GT(term.error, 1e-9 * std::fabs(term.volume));
}

}  // namespace
