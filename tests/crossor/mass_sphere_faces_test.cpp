// Areas and volumes of sphere faces bounded by circles in any position: great circles through
// the poles (whose boundary runs through a pole inside one edge), small circles through a
// pole, latitude circles and meridians, each against its closed form.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <numbers>

#include "crossor/mass_props.hxx"
#include "test_models.hxx"

using namespace test_models;

namespace {

constexpr double pi = std::numbers::pi;

using SphereFaceMass = kept_bodies_test;

const position centre(0.5, -1.0, 2.0);
constexpr double radius = 1.5;

double volume_of(BODY* body, const unit_vector& normal = unit_vector(0.3, -0.4, 1)) {
    int count = 0;
    return body_mass_pr(body, plane(position(-1, 2, 0.5), normal), 2, 1e-12, count).zeroth_moment();
}

// The cap of the sphere on the side of the circle (centre middle, radius rim, its plane's
// normal `normal`, its vertex towards the unit vector start from its centre) that the normal
// points to, or on the far side, closed by a flat disc: the cap's face, the disc's next to it.
FACE* closed_cap(const position& middle, const unit_vector& normal, double rim, const vector& start, bool far_side) {
    EDGE* edge = circle_edge(middle, normal, rim, start);
    FACE* disc = new FACE(new LOOP(self_linked(edge, far_side ? FORWARD : REVERSED), nullptr), nullptr,
                          new PLANE(plane(middle, far_side ? normal : -normal)), FORWARD);
    return new FACE(new LOOP(self_linked(edge, far_side ? REVERSED : FORWARD), nullptr), disc,
                    new SPHERE(sphere(centre, radius)), FORWARD);
}

// The cap's area (of height h) within `tolerance` and within the accuracy it reports; the
// volume of its body, about a tilted plane, within each accuracy asked (0: the full accuracy) and within the
// error it reports.
void expect_cap_measures(FACE* cap, BODY* body, double h, double tolerance, std::initializer_list<double> asked_accuracies) {
    double accuracy = -1;
    const double area = ent_area(cap, 1e-12, accuracy);
    EXPECT_NEAR(area, 2 * pi * radius * h, tolerance);
    EXPECT_GE(accuracy, 0.0);
    EXPECT_LE(std::fabs(area - 2 * pi * radius * h), accuracy * area);
    const double exact = pi * h * h * (3 * radius - h) / 3;
    for (double asked : asked_accuracies) {
        SCOPED_TRACE(asked);
        int count = 0;
        const mass_property m =
            body_mass_pr(body, plane(position(-1, 2, 0.5), unit_vector(0.3, -0.4, 1)), 2, asked, count);
        const double volume = m.zeroth_moment();
        EXPECT_LE(std::fabs(volume - exact), m.zeroth_error());
        if (asked > 0) {
            EXPECT_LE(std::fabs(volume - exact), asked * exact);
        }
    }
}

// The spherical cap cut off by the plane at signed distance d from the centre along n, on the
// side n points to, closed by a flat disc; the boundary circle's vertex lies towards start_dir
// from the circle's centre.
struct cap_case {
    const char* name;
    unit_vector normal;
    double distance;
    vector start_dir;
};

TEST_F(SphereFaceMass, CapsMatchTheirClosedForms) {
    const double root_half = std::sqrt(0.5);
    const cap_case cases[] = {
        // Great circles through both poles, the vertex on the equator or at a pole.
        {"seam plane, vertex on the equator", unit_vector(0, 1, 0), 0.0, vector(1, 0, 0)},
        {"seam plane, vertex at a pole", unit_vector(0, 1, 0), 0.0, vector(0, 0, 1)},
        {"meridian plane at 30 degrees", unit_vector(-0.5, std::sqrt(0.75), 0), 0.0, vector(0.6, std::sqrt(0.27), 0.4)},
        // A great circle in general position and the equator.
        {"tilted great circle", unit_vector(1, 2, 3), 0.0, vector(3, 0, -1)},
        {"equator", unit_vector(0, 0, 1), 0.0, vector(1, 0, 0)},
        // Small circles: one of latitude, one tilted, one through the north pole.
        {"latitude circle", unit_vector(0, 0, 1), 0.6, vector(0, 1, 0)},
        {"tilted small circle", unit_vector(0.1, 0.2, 1), -0.7, vector(1, 0, -0.1)},
        {"small circle through the pole", unit_vector(1, 0, 1), radius * root_half, vector(-1, 0.3, 1)},
    };
    for (const cap_case& c : cases) {
        SCOPED_TRACE(c.name);
        const unit_vector start = normalise(c.start_dir - (c.start_dir % c.normal) * c.normal);
        const double rim = std::sqrt(radius * radius - c.distance * c.distance);
        const position middle = centre + c.distance * c.normal;
        for (bool far_side : {false, true}) {
            SCOPED_TRACE(far_side ? "far side" : "near side");
            FACE* cap = closed_cap(middle, c.normal, rim, start, far_side);
            BODY* body = keep(cap);
            const double h = radius + (far_side ? c.distance : -c.distance);
            // A small circle through a pole is integrated near the pole by fixed pieces only, and
            // its nodes there keep the digits the rounding of their points leaves: it is met to
            // some 1e-11 relative. The stretch along the pole takes the u of the rim's tangent
            // there: read from points next to the pole, it left the area 2.3e-9 off, the volume
            // 4.9e-10, the meridian plane's 1.4e-10.
            const double exact = pi * h * h * (3 * radius - h) / 3;
            EXPECT_NEAR(volume_of(body), exact, 2e-11);
            expect_cap_measures(cap, body, h, 2e-10, {1e-4, 1e-6, 1e-9, 0.0});
        }
    }
}

// Caps whose rims pass a pole at a small distance (a fraction of the radius), on either side
// of it, and through it: along the rim the longitude sweeps half a turn within a stretch of
// the order of that distance, which the boundary's rules cannot resolve node by node.
TEST_F(SphereFaceMass, CapsWhoseRimsPassNearAPoleMatchTheirClosedForms) {
    constexpr double cap_angle = 0.6; // the cap's angular radius about its axis
    for (double fraction : {1e-1, 1e-2, 1e-3, 1e-4, 1e-6, 0.0}) {
        // The pole outside the cap (+1) and inside it (-1), at the chord distance asked.
        for (double side : {1.0, -1.0}) {
            if (fraction == 0.0 && side < 0.0) continue;
            SCOPED_TRACE(fraction);
            SCOPED_TRACE(side > 0 ? "pole outside the cap" : "pole inside the cap");
            const double tilt = cap_angle + side * 2.0 * std::asin(0.5 * fraction);
            for (double pole : {1.0, -1.0}) {
                SCOPED_TRACE(pole > 0 ? "north pole" : "south pole");
                const unit_vector normal(0, -std::sin(tilt), pole * std::cos(tilt));
                const double distance = radius * std::cos(cap_angle);
                const double rim = radius * std::sin(cap_angle);
                const position middle = centre + distance * normal;
                for (bool far_side : {false, true}) {
                    SCOPED_TRACE(far_side ? "far side" : "near side");
                    FACE* cap = closed_cap(middle, normal, rim, vector(1, 0, 0), far_side);
                    BODY* body = keep(cap);
                    const double h = radius + (far_side ? distance : -distance);
                    expect_cap_measures(cap, body, h, 1e-9, {1e-6, 1e-9});
                }
            }
        }
    }
}

// Caps just short of a hemisphere, or just past one, whose rims run through one pole and pass the
// other at a small distance (a fraction of the radius), the other pole outside the cap or inside
// it: the rim is cut at the pole it crosses, the stretch along that pole's line is added between
// its parts, and its part that passes the other pole takes its turn in u from its points.
TEST_F(SphereFaceMass, CapsWhoseRimsRunThroughOnePoleAndPassNearTheOtherMatchTheirClosedForms) {
    for (double fraction : {1e-2, 1e-3, 1e-4, 1e-6})
      for (double side : {1.0, -1.0}) {
        SCOPED_TRACE(fraction);
        SCOPED_TRACE(side > 0 ? "other pole outside the cap" : "other pole inside the cap");
        const double cap_angle = 0.5 * pi - side * std::asin(0.5 * fraction);
        for (double pole : {1.0, -1.0}) {
            SCOPED_TRACE(pole > 0 ? "through the north pole" : "through the south pole");
            const unit_vector normal(0, -std::sin(cap_angle), pole * std::cos(cap_angle));
            const double distance = radius * std::cos(cap_angle);
            const position middle = centre + distance * normal;
            for (bool far_side : {false, true}) {
                SCOPED_TRACE(far_side ? "far side" : "near side");
                FACE* cap = closed_cap(middle, normal, radius * std::sin(cap_angle), vector(1, 0, 0), far_side);
                BODY* body = keep(cap);
                expect_cap_measures(cap, body, radius + (far_side ? distance : -distance), 1e-9, {1e-6, 1e-9});
            }
        }
    }
}

// The ball less two caps, its sphere face holed twice, each hole closed by a flat disc: the first
// hole's rim runs through the north pole (a small cap of angular radius 0.6, or one just short of
// a hemisphere that also passes the south pole at 1e-4 of the radius), the second is a small cap
// on the other side. The face's domain is placed from the loops' windings, which count the
// stretch along the pole's line between the first rim's parts and the turn of its pass.
TEST_F(SphereFaceMass, SphereHoledThroughAPoleMatchesItsClosedForm) {
    for (double first_angle : {0.6, 0.5 * pi - std::asin(0.5e-4)}) {
        SCOPED_TRACE(first_angle);
        struct hole {
            unit_vector normal;
            double angle;
        };
        const hole holes[2] = {{unit_vector(0, -std::sin(first_angle), std::cos(first_angle)), first_angle},
                               {unit_vector(0.3, 1, -0.2), 0.4}};
        LOOP* loops = nullptr;
        FACE* discs = nullptr;
        double area = 4 * pi * radius * radius, volume = 4 * pi * radius * radius * radius / 3;
        for (const hole& h : holes) {
            const double distance = radius * std::cos(h.angle), rim = radius * std::sin(h.angle);
            const position middle = centre + distance * h.normal;
            const vector across = vector(1, 0, 0) - (vector(1, 0, 0) % h.normal) * h.normal;
            EDGE* edge = circle_edge(middle, h.normal, rim, across / across.len());
            loops = new LOOP(self_linked(edge, REVERSED), loops);
            discs = new FACE(new LOOP(self_linked(edge, FORWARD), nullptr), discs, new PLANE(plane(middle, h.normal)),
                             FORWARD);
            const double height = radius - distance;
            area -= 2 * pi * radius * height;
            volume -= pi * height * height * (3 * radius - height) / 3;
        }
        FACE* holed = new FACE(loops, discs, new SPHERE(sphere(centre, radius)), FORWARD);
        BODY* body = keep(holed);
        double accuracy = -1;
        const double measured = ent_area(holed, 1e-12, accuracy);
        EXPECT_NEAR(measured, area, 1e-9);
        EXPECT_LE(std::fabs(measured - area), accuracy * measured);
        for (double asked : {1e-6, 1e-9}) {
            int count = 0;
            const mass_property m = body_mass_pr(body, plane(position(-1, 2, 0.5), unit_vector(0.3, -0.4, 1)), 2, asked, count);
            EXPECT_LE(std::fabs(m.zeroth_moment() - volume), asked * volume);
            EXPECT_LE(std::fabs(m.zeroth_moment() - volume), m.zeroth_error());
        }
    }
}

TEST_F(SphereFaceMass, TwoHalvesCutAtTheSeamMakeTheBall) {
    // The sphere cut along the great circle through its seam: both halves are faces of one body.
    EDGE* edge = circle_edge(centre, unit_vector(0, 1, 0), radius, vector(1, 0, 0));
    FACE* back = new FACE(new LOOP(self_linked(edge, REVERSED), nullptr), nullptr,
                          new SPHERE(sphere(centre, radius)), FORWARD);
    FACE* front = new FACE(new LOOP(self_linked(edge, FORWARD), nullptr), back,
                           new SPHERE(sphere(centre, radius)), FORWARD);
    BODY* body = keep(front);
    double accuracy = -1;
    EXPECT_NEAR(ent_area(front, 1e-12, accuracy), 2 * pi * radius * radius, 1e-9);
    EXPECT_NEAR(ent_area(back, 1e-12, accuracy), 2 * pi * radius * radius, 1e-9);
    for (const unit_vector& n : {unit_vector(0, 0, 1), unit_vector(1, 1, 0), unit_vector(-1, 2, 3)})
        EXPECT_NEAR(volume_of(body, n), 4 * pi * radius * radius * radius / 3, 1e-9);
}

TEST_F(SphereFaceMass, LunesAndBandsMatchTheirClosedForms) {
    const vector z(0, 0, radius);
    // Half circles of longitude a from the north pole to the south pole.
    VERTEX* north = new VERTEX(new APOINT(centre + z));
    VERTEX* south = new VERTEX(new APOINT(centre - z));
    auto meridian = [&](double a) {
        return new EDGE(north, south,
                        new ELLIPSE(ellipse(centre, unit_vector(-std::sin(a), std::cos(a), 0), z, 1.0)), FORWARD);
    };
    struct lune_case {
        double from, to;  // longitudes, the lune runs east from `from` to `to`
    } lunes[] = {{0.2, 1.1}, {-2.5, 2.5}, {2.0, 4.0}};
    for (const lune_case& l : lunes) {
        SCOPED_TRACE(l.from);
        EDGE* west = meridian(l.from);
        EDGE* east = meridian(l.to);
        // Counterclockwise seen from outside: north up the eastern meridian, south down the western.
        COEDGE* up = new COEDGE(east, REVERSED, nullptr, nullptr);
        COEDGE* down = new COEDGE(west, FORWARD, up, up);
        up->set_next(down);
        up->set_previous(down);
        FACE* lune = new FACE(new LOOP(up, nullptr), nullptr, new SPHERE(sphere(centre, radius)), FORWARD);
        keep(lune);
        double accuracy = -1;
        EXPECT_NEAR(ent_area(lune, 1e-12, accuracy), 2 * radius * radius * (l.to - l.from), 1e-9);
    }
    // The band between the latitudes at heights -0.4 and 0.9.
    auto latitude = [&](double height) {
        return circle_edge(centre + vector(0, 0, height), unit_vector(0, 0, 1),
                           std::sqrt(radius * radius - height * height));
    };
    LOOP* top = new LOOP(self_linked(latitude(0.9), REVERSED), nullptr);
    FACE* band = new FACE(new LOOP(self_linked(latitude(-0.4), FORWARD), top), nullptr,
                          new SPHERE(sphere(centre, radius)), FORWARD);
    keep(band);
    double accuracy = -1;
    EXPECT_NEAR(ent_area(band, 1e-12, accuracy), 2 * pi * radius * 1.3, 1e-9);
}

}  // namespace
