// Mass properties of bodies built directly from kernel entities: closed forms for spheres,
// tori and cylinders, bodies turned inside out, moved bodies, sheets measured against a plane,
// and areas.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "crossor/containment.hxx"
#include "crossor/mass_props.hxx"
#include "solcore/entity.hxx"
#include "solcore/cone.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/kernel_init.hxx"
#include "solcore/plane.hxx"
#include "solcore/sphere.hxx"
#include "solcore/topology.hxx"
#include "solcore/torus.hxx"

namespace {

constexpr double pi = std::numbers::pi;

class MassBodies : public ::testing::Test {
protected:
    void SetUp() override { initialize_kernel(); }
    void TearDown() override {
        for (BODY* b : made_) b->lose();
        flush_lost_entities();
        terminate_kernel();
    }
    BODY* keep(FACE* first_face) {
        BODY* b = new BODY(new LUMP(new SHELL(first_face, nullptr, nullptr), nullptr));
        made_.push_back(b);
        return b;
    }
    std::vector<BODY*> made_;
};

COEDGE* self_linked(EDGE* e, REVBIT sense) {
    COEDGE* c = new COEDGE(e, sense, nullptr, nullptr);
    c->set_next(c);
    c->set_previous(c);
    return c;
}

EDGE* circle_edge(const position& centre, const unit_vector& normal, double radius) {
    VERTEX* v = new VERTEX(new APOINT(centre + radius * vector(1, 0, 0)));
    return new EDGE(v, v, new ELLIPSE(ellipse(centre, normal, vector(radius, 0, 0), 1.0)), FORWARD);
}

// A cylinder of radius r from z = −h/2 to z = h/2: side, bottom and top faces.
FACE* cylinder_faces(double r, double h) {
    EDGE* bottom = circle_edge(position(0, 0, -h / 2), unit_vector(0, 0, -1), r);
    EDGE* top = circle_edge(position(0, 0, h / 2), unit_vector(0, 0, 1), r);
    FACE* top_face = new FACE(new LOOP(self_linked(top, FORWARD), nullptr), nullptr,
                              new PLANE(plane(position(0, 0, h / 2), unit_vector(0, 0, 1))), FORWARD);
    FACE* bottom_face = new FACE(new LOOP(self_linked(bottom, FORWARD), nullptr), top_face,
                                 new PLANE(plane(position(0, 0, -h / 2), unit_vector(0, 0, -1))), FORWARD);
    LOOP* loops = new LOOP(self_linked(bottom, REVERSED), new LOOP(self_linked(top, REVERSED), nullptr));
    CONE* side = new CONE(cone(position(0, 0, 0), unit_vector(0, 0, 1), vector(r, 0, 0), 1.0, 0.0, 1.0));
    return new FACE(loops, bottom_face, side, FORWARD);
}

struct mass_result {
    mass_property props;
    int count = 0;
};

mass_result measure(BODY* body, const position& root = position(), const unit_vector& normal = unit_vector(0, 0, 1),
                    int selector = 0) {
    mass_result r;
    r.props = body_mass_pr(body, plane(root, normal), selector, 1e-12, r.count);
    return r;
}

TEST_F(MassBodies, SphereAwayFromTheOrigin) {
    BODY* body = keep(new FACE(nullptr, nullptr, new SPHERE(sphere(position(1, 2, 3), 2)), FORWARD));
    mass_result r = measure(body, position(0.5, 0, 0), unit_vector(1, 1, 0));
    double v = 32 * pi / 3;
    EXPECT_NEAR(r.props.zeroth_moment(), v, 1e-12 * v);
    EXPECT_EQ(r.count, 1);
    EXPECT_TRUE(same_point(r.props.origin(), position(0.5, 0, 0), 1e-15));
    vector centroid = r.props.first_moment() / v;
    EXPECT_NEAR((centroid - vector(0.5, 2, 3)).len(), 0.0, 1e-12);
    // About the centroid every second moment is V r²/5.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(r.props.princ_inertias()[i], v * 4 / 5, 1e-10);
    EXPECT_LT(r.props.zeroth_error(), 1e-10);
}

// A small sphere far from the origin, measured about the origin: the moments are integrated
// about the body's own box and moved, so no digits are lost to the distance, and the reported
// error bounds the true one.
TEST_F(MassBodies, SmallSphereFarFromTheRootKeepsItsDigits) {
    const double radius = 5e-4;
    const position centre(1e3, -7e2, 3e2);
    BODY* body = keep(new FACE(nullptr, nullptr, new SPHERE(sphere(centre, radius)), FORWARD));
    mass_result r = measure(body, position(0, 0, 0), unit_vector(0, 0, 1));
    const double v = 4 * pi / 3 * radius * radius * radius;
    const double v_error = std::fabs(r.props.zeroth_moment() - v);
    EXPECT_LE(v_error, r.props.zeroth_error() + 1e-14 * v);
    EXPECT_LT(v_error, 1e-10 * v);
    const vector centroid = r.props.first_moment() / r.props.zeroth_moment();
    EXPECT_NEAR((centroid - (centre - position(0, 0, 0))).len(), 0.0, 1e-9);
    // About the centroid every second moment is V r^2 / 5.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(r.props.princ_inertias()[i], v * radius * radius / 5, 1e-8 * v * radius * radius);
}

TEST_F(MassBodies, InsideOutSphereHasNegativeVolume) {
    BODY* body = keep(new FACE(nullptr, nullptr, new SPHERE(sphere(position(), 1)), REVERSED));
    mass_result r = measure(body);
    EXPECT_NEAR(r.props.zeroth_moment(), -4 * pi / 3, 1e-12);
    // A hollow sphere (negative radius) turned the right way round is the same.
    BODY* hollow = keep(new FACE(nullptr, nullptr, new SPHERE(sphere(position(), -1)), FORWARD));
    EXPECT_NEAR(measure(hollow).props.zeroth_moment(), -4 * pi / 3, 1e-12);
}

TEST_F(MassBodies, RingTorusWithoutLoops) {
    BODY* body = keep(new FACE(nullptr, nullptr, new TORUS(torus(position(), unit_vector(0, 0, 1), 3, 1)), FORWARD));
    mass_result r = measure(body);
    double v = 6 * pi * pi;
    EXPECT_NEAR(r.props.zeroth_moment(), v, 1e-12 * v);
    // Inertias about the centroid: ∫x² = ∫y² = V (R² + 3r²/4)/2, ∫z² = V r²/4.
    vector inertias = r.props.princ_inertias();
    EXPECT_NEAR(inertias[0], v / 4, 1e-9 * v);
    EXPECT_NEAR(inertias[1], v * (9 + 0.75) / 2, 1e-9 * v);
    EXPECT_NEAR(inertias[2], v * (9 + 0.75) / 2, 1e-9 * v);
    EXPECT_NEAR(std::fabs(r.props.princ_axes().row(0).z()), 1.0, 1e-9);
}

TEST_F(MassBodies, CylinderBoundedByCircles) {
    BODY* body = keep(cylinder_faces(1, 2));
    struct plane_case {
        position root;
        unit_vector normal;
    } planes[] = {{position(), unit_vector(0, 0, 1)}, {position(3, -1, 2), unit_vector(1, 2, -2)}};
    for (const plane_case& p : planes) {
        mass_result r = measure(body, p.root, p.normal);
        EXPECT_NEAR(r.props.zeroth_moment(), 2 * pi, 1e-12);
        EXPECT_EQ(r.count, 3);
        symtensor s = r.props.second_moment();
        vector d = position() - p.root;
        EXPECT_NEAR(s.element(0, 0), pi / 2 + 2 * pi * d.x() * d.x(), 1e-10);
        EXPECT_NEAR(s.element(2, 2), 2 * pi / 3 + 2 * pi * d.z() * d.z(), 1e-10);
        EXPECT_NEAR(s.element(0, 1), 2 * pi * d.x() * d.y(), 1e-10);
    }
}

TEST_F(MassBodies, MovedBodyMovesItsCentroid) {
    BODY* body = keep(cylinder_faces(1, 2));
    transf move = rotate_transf(pi / 2, vector(1, 0, 0)) * translate_transf(vector(5, 0, 0));
    body->set_transform(new TRANSFORM(move));
    mass_result r = measure(body);
    EXPECT_NEAR(r.props.zeroth_moment(), 2 * pi, 1e-12);
    vector centroid = r.props.first_moment() / r.props.zeroth_moment();
    EXPECT_NEAR((centroid - vector(5, 0, 0)).len(), 0.0, 1e-12);
    // The axis now lies along y, and along the axis the second moment is the largest (2π/3
    // against π/2 across it).
    EXPECT_NEAR(std::fabs(r.props.princ_axes().row(2).y()), 1.0, 1e-9);
    EXPECT_NEAR(r.props.princ_inertias()[2], 2 * pi / 3, 1e-10);
}

TEST_F(MassBodies, SheetIsMeasuredAgainstThePlane) {
    // The upper unit hemisphere alone, bounded by its equator.
    EDGE* equator = circle_edge(position(), unit_vector(0, 0, 1), 1);
    SPHERE* ball = new SPHERE(sphere(position(), 1));
    BODY* body = keep(new FACE(new LOOP(self_linked(equator, FORWARD), nullptr), nullptr, ball, FORWARD));
    struct sheet_case {
        double plane_height, volume;
    } cases[] = {{0, 2 * pi / 3}, {-1, 2 * pi / 3 + pi}, {1, 2 * pi / 3 - pi}};
    for (const sheet_case& c : cases) {
        mass_result r = measure(body, position(0, 0, c.plane_height));
        EXPECT_NEAR(r.props.zeroth_moment(), c.volume, 1e-12) << c.plane_height;
    }
    double accuracy = 0;
    EXPECT_NEAR(ent_area(body, 0, accuracy), 2 * pi, 1e-12);
    EXPECT_GE(accuracy, 0.0);
}

TEST_F(MassBodies, SelectorLeavesMomentsZero) {
    BODY* body = keep(new FACE(nullptr, nullptr, new SPHERE(sphere(position(1, 0, 0), 1)), FORWARD));
    mass_result volume_only = measure(body, position(), unit_vector(0, 0, 1), 2);
    EXPECT_NEAR(volume_only.props.zeroth_moment(), 4 * pi / 3, 1e-12);
    EXPECT_EQ(volume_only.props.first_moment().len(), 0.0);
    EXPECT_EQ(volume_only.props.second_moment().diagonal().len(), 0.0);
    mass_result with_centroid = measure(body, position(), unit_vector(0, 0, 1), 1);
    EXPECT_NEAR(with_centroid.props.first_moment().x(), 4 * pi / 3, 1e-12);
    EXPECT_EQ(with_centroid.props.second_moment().diagonal().len(), 0.0);
    EXPECT_EQ(with_centroid.props.princ_inertias().len(), 0.0);
}

TEST_F(MassBodies, FaceThatCannotBeClosedIsReported) {
    // A cylinder bounded by one circle only runs off to infinity on one side.
    EDGE* rim = circle_edge(position(), unit_vector(0, 0, 1), 1);
    CONE* side = new CONE(cone(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0, 0.0, 1.0));
    BODY* body = keep(new FACE(new LOOP(self_linked(rim, REVERSED), nullptr), nullptr, side, FORWARD));
    mass_result r = measure(body);
    EXPECT_EQ(r.count, 0);
    EXPECT_TRUE(std::isinf(r.props.zeroth_error()));
    double accuracy = 0;
    ent_area(body, 0, accuracy);
    EXPECT_EQ(accuracy, -1.0);
}

TEST_F(MassBodies, AreaOfWhatHasNoFaces) {
    EDGE* lone = circle_edge(position(), unit_vector(0, 0, 1), 1);
    double accuracy = 0;
    EXPECT_EQ(ent_area(lone, 0, accuracy), 0.0);
    EXPECT_EQ(accuracy, -1.0);
    lone->lose();
}

}  // namespace

namespace {

// A closed body's volume is the sum of its faces' terms about any one plane, each term as
// body_mass_pr integrates it.
TEST_F(MassBodies, FaceTermsSumToTheBodysVolume) {
    BODY* body = keep(cylinder_faces(1, 2));
    for (const position& root : {position(), position(3, -1, 2)}) {
        const plane about(root, unit_vector(0, 0, 1));
        double sum = 0, error = 0;
        for (FACE* f = body->lump()->shell()->first_face(); f != nullptr; f = f->next_face()) {
            const face_volume_term term = face_volume_pr(f, nullptr, about, 1e-6);
            EXPECT_FALSE(term.unbounded);
            sum += term.volume;
            error += term.error;
        }
        EXPECT_NEAR(sum, 2 * pi, 1e-9);
        EXPECT_LE(error, 1e-6 * 2 * pi);
        int count = 0;
        EXPECT_NEAR(sum, body_mass_pr(body, about, 2, 1e-6, count).zeroth_moment(), 1e-12);
    }
}

// A band of a ring torus between two Villarceau circles of one family (each turns once round
// the tube and once round the axis): the family rotated about the axis sweeps the torus once,
// so the band between the circles at angles 0 and phi holds phi / 2 pi of its area. Loops
// that wind both ways could not be placed in one period of the parameters, and the band came
// out larger than the whole torus.
TEST_F(MassBodies, BandBetweenVillarceauCircles) {
    const double major = 3, minor = 1, phi = 1.1;
    const double sine = minor / major, cosine = std::sqrt(1 - sine * sine);
    const double whole = 4 * pi * pi * major * minor;
    auto villarceau = [&](double angle) {
        const double c = std::cos(angle), s = std::sin(angle);
        auto turn = [&](const vector& v) { return vector(c * v.x() - s * v.y(), s * v.x() + c * v.y(), v.z()); };
        const position centre = position(0, 0, 0) + turn(vector(0, minor, 0));
        const vector axis = turn(vector(cosine, 0, sine));
        VERTEX* v = new VERTEX(new APOINT(centre + major * axis));
        return new EDGE(v, v, new ELLIPSE(ellipse(centre, unit_vector(turn(vector(sine, 0, -cosine))), major * axis, 1.0)),
                        FORWARD);
    };
    for (REVBIT first_sense : {FORWARD, REVERSED}) {
        SCOPED_TRACE(first_sense == FORWARD ? "forward" : "reversed");
        const REVBIT second_sense = first_sense == FORWARD ? REVERSED : FORWARD;
        LOOP* loops = new LOOP(self_linked(villarceau(0), first_sense),
                               new LOOP(self_linked(villarceau(phi), second_sense), nullptr));
        FACE* band = new FACE(loops, nullptr, new TORUS(torus(position(), unit_vector(0, 0, 1), major, minor)), FORWARD);
        keep(band);
        // Which of the two bands the loops bound: the one holding the middle circle's point, or
        // the rest of the torus.
        const double c = std::cos(phi / 2), s = std::sin(phi / 2);
        const position middle(c * major * cosine - s * minor, s * major * cosine + c * minor, major * sine);
        const point_containment where = point_in_face(middle, band);
        ASSERT_TRUE(where == point_inside || where == point_outside);
        const double want = where == point_inside ? whole * phi / (2 * pi) : whole * (1 - phi / (2 * pi));
        double accuracy = 0;
        EXPECT_NEAR(ent_area(band, 1e-9, accuracy), want, 1e-6 * whole);
    }
}

// Closed bodies of two faces bounded by circles, whose inner integrals run along a sphere's
// latitude or a ring torus's tube (taken exactly from trigonometric samples): a ball cut into
// two caps off its equator, and a ring torus cut into its outer and inner halves along its top
// and bottom circles. Every moment about a moved root against its closed form.
TEST_F(MassBodies, CapsAndTubeHalvesGiveTheirSolidsMoments) {
    const double radius = 2, height = 0.7, major = 3, minor = 1;
    const double rim = std::sqrt(radius * radius - height * height);
    auto circle = [](double z, double r, REVBIT sense) {
        return new LOOP(self_linked(circle_edge(position(0, 0, z), unit_vector(0, 0, 1), r), sense), nullptr);
    };
    auto on_sphere = [&](LOOP* loop, FACE* next) {
        return new FACE(loop, next, new SPHERE(sphere(position(), radius)), FORWARD);
    };
    auto on_torus = [&](LOOP* loops, FACE* next) {
        return new FACE(loops, next, new TORUS(torus(position(), unit_vector(0, 0, 1), major, minor)), FORWARD);
    };
    auto two_circles = [&](REVBIT top, REVBIT bottom) {
        LOOP* loops = circle(minor, major, top);
        loops->set_next(circle(-minor, major, bottom));
        return loops;
    };
    struct solid_case {
        const char* name;
        FACE* faces;
        double volume, xx, zz;  // ∫x² = ∫y² and ∫z² about the centre
    } cases[] = {
        {"ball from two caps", on_sphere(circle(height, rim, FORWARD), on_sphere(circle(height, rim, REVERSED), nullptr)),
         4.0 / 3 * pi * radius * radius * radius, 4.0 / 15 * pi * std::pow(radius, 5), 4.0 / 15 * pi * std::pow(radius, 5)},
        {"torus from two tube halves",
         on_torus(two_circles(REVERSED, FORWARD), on_torus(two_circles(FORWARD, REVERSED), nullptr)),
         2 * pi * pi * major * minor * minor, 0.5 * 2 * pi * pi * major * minor * minor * (major * major + 0.75 * minor * minor),
         0.25 * 2 * pi * pi * major * minor * minor * minor * minor},
    };
    const position root(0.4, -1.3, 2.1);
    const vector d = position() - root;
    for (const solid_case& c : cases) {
        SCOPED_TRACE(c.name);
        BODY* body = keep(c.faces);
        for (int selector : {2, 0}) {
            mass_result r = measure(body, root, unit_vector(1, 2, -2), selector);
            EXPECT_EQ(r.count, 2);
            EXPECT_NEAR(r.props.zeroth_moment(), c.volume, 1e-11 * c.volume);
            EXPECT_LE(r.props.zeroth_error(), 1e-11 * c.volume);
            if (selector != 0) continue;
            const symtensor s = r.props.second_moment();
            EXPECT_NEAR(s.element(0, 0), c.xx + c.volume * d.x() * d.x(), 1e-10 * c.volume);
            EXPECT_NEAR(s.element(2, 2), c.zz + c.volume * d.z() * d.z(), 1e-10 * c.volume);
            EXPECT_NEAR(s.element(0, 1), c.volume * d.x() * d.y(), 1e-10 * c.volume);
            EXPECT_NEAR(r.props.first_moment().z(), c.volume * d.z(), 1e-10 * c.volume);
        }
    }
}

}  // namespace
