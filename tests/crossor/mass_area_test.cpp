// Areas of planar faces bounded by straight loops: holes, loops running the wrong way round
// (negative area), and the plane properties of a face with a hole; a disc whose coedge carries
// a loosely fitted parameter curve; half discs bounded by intersection edges whose coedges carry
// fitted parameter curves (the boundary follows the surfaces' intersection, point for point with
// the edge, whatever the fit's parameterisation, its rates those of its points) or whose fits
// stand off the intersection (the estimate holds the error).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "crossor/mass_props.hxx"
#include "curvix/bs2_curve.hxx"
#include "curvix/bs3_curve.hxx"
#include "solcore/cone.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/entity.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/kernel_init.hxx"
#include "solcore/plane.hxx"
#include "solcore/sphere.hxx"
#include "solcore/spline.hxx"
#include "solcore/spline_convert.hxx"
#include "solcore/straight.hxx"
#include "solcore/torus.hxx"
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

constexpr double radius = 2.0, height = 1.0;

position on_circle(double angle) { return position(radius * std::cos(angle), radius * std::sin(angle), height); }

// The half disc z = 1, |(x, y)| <= 2, y >= 0: the arc where the plane meets the cylinder of radius 2
// (an intersection curve on a cubic through 33 of its points, parameterised by the angle), and the
// diameter back. The arc's coedge carries a fitted parameter curve through the plane's
// parameters of the circle at the angles t + stray(t): it strays along the circle from the edge's
// points, by stray(0) and stray(pi) at the vertices.
// With `count` 5 and no stray, the arc's cubic strays up to 1e-2 off the circle and its coedge
// carries no parameter curve.
// `other`, when given, is the arc's other surface in place of the cylinder (it must meet the
// plane in the same circle); `fit` the fit tolerance the intcurve records (negative: the
// cubic's own largest distance from the circle).
FACE* half_disc(double (*stray)(double), int count = 33, const surface* other = nullptr, double fit = 1e-6) {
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
    // Asked for the cubic's own stray: its largest distance from the circle over 1000 samples.
    if (fit < 0.0) {
        fit = 0.0;
        for (int i = 0; i <= 1000; ++i) {
            position p;
            bs3_curve_eval(M_PI * i / 1000, arc, p);
            fit = std::max(fit, std::fabs(std::hypot(p.x(), p.y()) - radius));
        }
    }
    bs2_curve parameters = bs3_curve_to_bs2_curve(in_plane);
    bs3_curve_delete(in_plane);
    VERTEX* start = new VERTEX(new APOINT(on_circle(0.0)));
    VERTEX* end = new VERTEX(new APOINT(on_circle(M_PI)));
    EDGE* rim = new EDGE(start, end, new INTCURVE(intcurve(arc, fit, &flat, other != nullptr ? other : &tube)), FORWARD);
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
TEST_F(PlanarAreas, ParameterCurveStrayingAlongItsEdgeGivesTheHalfDisc) {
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
TEST_F(PlanarAreas, FitStandingOffItsIntersectionIsInTheEstimate) {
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

// The same loose fit with the arc's other surface of each kind that meets the plane z = 1 in the
// circle of radius 2 at a right angle or across it: a sphere, a cone of half angle 45 degrees,
// an apple torus (major 0.5, minor 1.5, its outer equator the circle). The inverted nodes'
// distances across from the intersection are measured against each (once only planes,
// spheres, circular cylinders and ring tori were, and a cone or an apple reported the 1e-9
// asked as met, 0.025 off).
TEST_F(PlanarAreas, FitStandingOffEveryKindOfIntersectionIsInTheEstimate) {
    const double s45 = std::sqrt(0.5);
    const sphere ball(position(0, 0, height), radius);
    const cone funnel(position(0, 0, 0), unit_vector(0, 0, 1), vector(radius - height, 0, 0), 1.0, s45, s45);
    const torus apple(position(0, 0, height), unit_vector(0, 0, 1), 0.5, radius - 0.5);
    struct kind {
        const char* name;
        const surface* other;
    };
    for (const kind& k : {kind{"sphere", &ball}, kind{"cone", &funnel}, kind{"apple", &apple}}) {
        // The circle lies on the surface.
        for (double angle : {0.0, 1.0, 2.5}) {
            position foot;
            unit_vector normal;
            k.other->point_perp(on_circle(angle), foot, normal);
            ASSERT_LT((foot - on_circle(angle)).len(), 1e-9) << k.name;
        }
        FACE* face = keep(half_disc(no_stray, 5, k.other));
        double accuracy = -1.0;
        const double area = ent_area(face, 1e-9, accuracy);
        EXPECT_GT(std::fabs(area - 2.0 * M_PI), 1e-5) << k.name;
        EXPECT_GE(accuracy * std::fabs(area), std::fabs(area - 2.0 * M_PI)) << k.name;
        const face_volume_term term =
            face_volume_pr(face, nullptr, plane(position(0, 0, 0), unit_vector(0, 0, 1)), 1e-9);
        EXPECT_GE(term.error, std::fabs(term.volume - 2.0 * M_PI)) << k.name;
        EXPECT_GT(term.error, 1e-9 * std::fabs(term.volume)) << k.name;
    }
}

// The loose fit again, its other surface a spline or a surface tangent to the plane along the
// circle: the spline form of the sphere, a torus resting on the plane along the circle (tube
// radius 0.5, its axis the z axis), and that torus's spline form. Across a spline the nodes'
// distances are measured from its foot; across a tangent surface the gap grows as the square of
// the distance and is read to second order, through the surfaces' relative curvature. Both once
// stood on the distance from the edge's own point, which lies in the plane: the face reported
// the 1e-9 asked as met, 0.025 off.
TEST_F(PlanarAreas, FitStandingOffASplineOrATangentSurfaceIsInTheEstimate) {
    const sphere ball(position(0, 0, height), radius);
    const torus resting(position(0, 0, height + 0.5), unit_vector(0, 0, 1), radius, 0.5);
    auto spline_form = [](const surface& s) {
        return spline(bs3_surface_make_exact(s, par_box(s.param_range_u(), s.param_range_v())));
    };
    const spline spline_ball = spline_form(ball), spline_resting = spline_form(resting);
    // The cubic through 5 points strays up to 1e-2 from the circle, the one through 11 a few
    // 1e-4, where the torus's sine is below a thousandth (once taken as the face's own there);
    // each records its own stray as its fit tolerance, which bounds how far the meeting can lie.
    struct kind {
        const char* name;
        const surface* other;
        int points;
    };
    for (const kind& k : {kind{"spline sphere", &spline_ball, 5}, kind{"tangent torus", &resting, 5},
                          kind{"tangent torus, closer fit", &resting, 11},
                          kind{"tangent spline torus", &spline_resting, 5},
                          kind{"tangent spline torus, closer fit", &spline_resting, 11}}) {
        SCOPED_TRACE(k.name);
        for (double angle : {0.0, 1.0, 2.5}) {
            position foot;
            unit_vector normal;
            k.other->point_perp(on_circle(angle), foot, normal);
            ASSERT_LT((foot - on_circle(angle)).len(), 1e-9);
        }
        FACE* face = keep(half_disc(no_stray, k.points, k.other, -1.0));
        double accuracy = -1.0;
        const double area = ent_area(face, 1e-9, accuracy);
        EXPECT_GT(std::fabs(area - 2.0 * M_PI), 1e-7);
        EXPECT_GE(accuracy * std::fabs(area), std::fabs(area - 2.0 * M_PI));
        const face_volume_term term = face_volume_pr(face, nullptr, plane(position(0, 0, 0), unit_vector(0, 0, 1)), 1e-9);
        EXPECT_GE(term.error, std::fabs(term.volume - 2.0 * M_PI));
        // Not wider than the fit's own stray warrants: the strips at 0.025 of the area, twice.
        EXPECT_LT(accuracy, 0.2);
    }
}

}  // namespace
