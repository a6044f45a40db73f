// Areas of spherical and toroidal faces whose boundary meets the upper singular end of the
// surface's parameter range (north pole, upper tip of an apple or lemon) or goes around a ring
// torus's axis, against closed forms. These faces need the stretch of the domain's boundary
// along the singular line, or the inner integral across the band, to be measured right.
#include <cmath>

#include "face_shape.hxx"
#include "solcore/topology.hxx"
#include "solcore/torus.hxx"

namespace {

const double half_pi = M_PI / 2;

struct area_case {
    const char* name;
    FACE* (*make)();
    double expected;
};

// Sphere of radius 2 about the origin, pole +z: area of latitudes a..b by a longitude span.
double zone(double a, double b, double span) { return 4 * span * (std::sin(b) - std::sin(a)); }

// Torus patch: tube angles a..b by a span around the axis.
double torus_patch(double R, double r, double a, double b, double span) {
    return r * span * (R * (b - a) + r * (std::sin(b) - std::sin(a)));
}

FACE* sphere_face(double radius, double lat_low, double lat_high, double lon_low, double lon_high) {
    FACE* face = nullptr;
    EXPECT_TRUE(api_make_spface(position(0, 0, 0), radius, unit_vector(1, 0, 0), unit_vector(0, 0, 1), lat_low,
                                lat_high, lon_low, lon_high, face)
                    .ok());
    return face;
}

FACE* torus_face(double R, double r, double u_low, double u_high, double v_low, double v_high) {
    torus t(position(0, 0, 0), unit_vector(0, 0, 1), R, r);
    position origin = position(0, 0, 0) + (R + r) * t.uv_oridir();
    FACE* face = nullptr;
    EXPECT_TRUE(api_make_trface(position(0, 0, 0), unit_vector(0, 0, 1), R, r, origin, u_low, u_high, v_low,
                                v_high, face)
                    .ok());
    return face;
}

const double apple_s = 2 * M_PI / 3;  // R = 1, r = 2
const double lemon_s = M_PI / 3;      // R = -1, r = 2

const area_case cases[] = {
    {"north patch, narrow", [] { return sphere_face(2, 0.3, half_pi, 0, 0.5); }, zone(0.3, half_pi, 0.5)},
    {"north patch wider than half a turn", [] { return sphere_face(2, -0.2, half_pi, 0, 5); },
     zone(-0.2, half_pi, 5)},
    {"north patch across the longitude seam", [] { return sphere_face(2, 0.1, half_pi, 3, 4); },
     zone(0.1, half_pi, 1)},
    {"north patch on a hollow sphere", [] { return sphere_face(-2, 0.1, half_pi, 0, 1); }, zone(0.1, half_pi, 1)},
    {"lune across the longitude seam", [] { return sphere_face(2, -half_pi, half_pi, 2.5, 4.5); },
     zone(-half_pi, half_pi, 2)},
    {"lune of most of the sphere", [] { return sphere_face(2, -half_pi, half_pi, 0, 6); }, zone(-half_pi, half_pi, 6)},
    {"ring band around the axis", [] { return torus_face(10, 2, 0, 1, 0, 2 * M_PI); },
     torus_patch(10, 2, 0, 1, 2 * M_PI)},
    {"ring band around the axis across the tube seam", [] { return torus_face(10, 2, 3, 3.5, 0, 2 * M_PI); },
     torus_patch(10, 2, 3, 3.5, 2 * M_PI)},
    {"ring band around the axis, most of the tube", [] { return torus_face(10, 2, -2.5, 2.5, 0, 2 * M_PI); },
     torus_patch(10, 2, -2.5, 2.5, 2 * M_PI)},
    {"apple lune, wide", [] { return torus_face(1, 2, -3, 3, 0, 5); }, torus_patch(1, 2, -apple_s, apple_s, 5)},
    {"apple, three sides, upper tip, wide", [] { return torus_face(1, 2, 0.5, 3, 0, 4); },
     torus_patch(1, 2, 0.5, apple_s, 4)},
    {"lemon, three sides, upper tip", [] { return torus_face(-1, 2, 0.2, 2, 1, 3); },
     torus_patch(-1, 2, 0.2, lemon_s, 2)},
};

class FaceAreaAtUpperEnds : public FaceMakers, public ::testing::WithParamInterface<area_case> {};
void PrintTo(const area_case& c, std::ostream* os) { *os << c.name; }

TEST_P(FaceAreaAtUpperEnds, MatchesClosedForm) {
    const area_case& c = GetParam();
    FACE* face = c.make();
    ASSERT_NE(face, nullptr);
    double area = 0, achieved = -1;
    ASSERT_TRUE(api_ent_area(face, 1e-9, area, achieved).ok());
    EXPECT_NEAR(area, c.expected, 1e-7 * std::fabs(c.expected));
    EXPECT_GE(achieved, 0.0);
    EXPECT_LT(achieved, 1e-6);
    face->lose();
}

INSTANTIATE_TEST_SUITE_P(Faces, FaceAreaAtUpperEnds, ::testing::ValuesIn(cases));

// A sheet of one such face measured against the plane z = 0: the volume between them is the
// flux of z through the face. For latitudes a..pi/2 of a sphere of radius 2 over a longitude
// span L it is 8 L (1 - sin^3 a) / 3. A lune's flat sides would be vertical, so against any
// plane z = h it bounds the wedge of the ball: 16 L / 3.
struct sheet_case {
    const char* name;
    double lat_low, lon_low, lon_high, plane_height, expected;
};

TEST_F(FaceMakers, SheetVolumesAtThePole) {
    const sheet_case sheets[] = {
        {"north patch", 0.4, 0, 1.5, 0, 8 * 1.5 * (1 - std::pow(std::sin(0.4), 3)) / 3},
        {"north patch across the seam", -0.3, 2.5, 4.5, 0, 8 * 2 * (1 - std::pow(std::sin(-0.3), 3)) / 3},
        {"lune", -half_pi, -1, 1, -2, 16 * 2 / 3.0},
    };
    for (const sheet_case& c : sheets) {
        FACE* face = sphere_face(2, c.lat_low, half_pi, c.lon_low, c.lon_high);
        ASSERT_NE(face, nullptr) << c.name;
        BODY* body = new BODY(new LUMP(new SHELL(face, nullptr, nullptr), nullptr));
        double volume = 0, achieved = -1;
        position centroid;
        tensor inertia;
        double moments[3];
        unit_vector axes[3];
        ASSERT_TRUE(api_body_mass_pr(body, position(0, 0, c.plane_height), unit_vector(0, 0, 1), 2, 1e-9, volume,
                                     centroid, inertia, moments, axes, achieved)
                        .ok())
            << c.name;
        EXPECT_NEAR(volume, c.expected, 1e-7 * c.expected) << c.name;
        body->lose();
    }
}

}  // namespace
