// Spherical and toroidal faces: every form with its counts, areas against closed forms, the side
// of each coedge the face lies on, corner positions, frames and refusals.
#include <cmath>

#include "face_shape.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/sphere.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/torus.hxx"

namespace {

// Builds spherical and toroidal faces from parameter limits and checks their topology, areas, loop
// directions and corners. Two tables drive the parameterised tests: each case is built through the
// public function, its area is compared with a closed form, and a predicate over latitude and
// longitude, or over u and v, confirms that the face lies left of its coedges. Limits may come in
// either order or reach past a pole or tip, so the expected values are worked out from sorted and
// clamped ranges. Separate tests cover frames, singular points that meet, negative radii and
// refusals.
const double half_pi = M_PI / 2;

// ---- spherical faces ----

struct sphere_case {
    const char* name;
    // Limits as passed to the maker: they may be high first or lie beyond a pole.
    double lat_low, lat_high, lon_low, lon_high;
    face_shape shape;
};

// Area of the zone between two latitudes over a range of longitudes, radius 2.
double zone_area(double lat_low, double lat_high, double lon_span) {
    // A limit beyond a pole counts as the pole: the cap with upper latitude 2 is measured up to
    // pi/2.
    lat_low = std::max(lat_low, -half_pi);
    lat_high = std::min(lat_high, half_pi);
    // The factor 4 is the radius squared. The whole sphere gives 4 * 2 pi * (1 + 1) = 16 pi.
    return 4 * std::min(lon_span, 2 * M_PI) * (std::sin(lat_high) - std::sin(lat_low));
}

// Each pole that is reached removes one side from a partial patch: four sides, then three, then
// two for the lune. Over a full turn it removes a whole loop: two for the band, one for a cap,
// none for the whole sphere.
const sphere_case sphere_cases[] = {
    {"band", -0.5, 0.5, 0, 2 * M_PI, {{1, 1}, 2, 2}},
    {"cap about the south pole", -half_pi, 0.5, 0, 2 * M_PI, {{1}, 1, 1}},
    {"cap about the north pole, latitude beyond it", -0.5, 2, 0, 2 * M_PI, {{1}, 1, 1}},
    {"whole sphere", -half_pi, half_pi, 0, 2 * M_PI, {{}, 0, 0}},
    {"four-sided patch", -0.5, 0.5, 0, half_pi, {{4}, 4, 4}},
    {"four-sided patch, limits high first", 0.5, -0.5, half_pi, 0, {{4}, 4, 4}},
    {"patch at the south pole", -2, 0.5, 0, 1, {{3}, 3, 3}},
    {"patch at the north pole", -0.5, half_pi, 1, 3, {{3}, 3, 3}},
    {"lune", -half_pi, half_pi, -1, 1, {{2}, 2, 2}},
};

class SphericalFaces : public FaceMakers, public ::testing::WithParamInterface<sphere_case> {};
void PrintTo(const sphere_case& c, std::ostream* os) { *os << c.name; }

TEST_P(SphericalFaces, CountsAreaAndSides) {
    const sphere_case& c = GetParam();
    FACE* face = nullptr;
    // Zero reference and pole vectors ask for the default frame, +x and +z, which the predicate
    // below relies on. SphereFrames checks that default.
    ASSERT_TRUE(api_make_spface(position(0, 0, 0), 2, unit_vector(0, 0, 0), unit_vector(0, 0, 0), c.lat_low,
                                c.lat_high, c.lon_low, c.lon_high, face)
                    .ok());
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(shape_of(face), c.shape);
    expect_well_linked(face);
    // Two cases pass high limits first; the area and the predicate need them sorted.
    double lat_low = std::min(c.lat_low, c.lat_high), lat_high = std::max(c.lat_low, c.lat_high);
    double lon_low = std::min(c.lon_low, c.lon_high), lon_high = std::max(c.lon_low, c.lon_high);
    double expected = zone_area(lat_low, lat_high, lon_high - lon_low);
    EXPECT_NEAR(area_of(face), expected, 1e-6 * expected);
    for (LOOP* l : loops_of(face))
        for (COEDGE* co : coedges_of(l)) {
            // Applies to each spherical form made with a positive radius; a negative radius turns
            // the coedges forward.
            EXPECT_EQ(co->sense(), REVERSED);
            EXPECT_EQ(co->edge()->sense(), FORWARD);
            EXPECT_NE(co->edge()->geometry(), nullptr);  // no degenerate edges on spheres
        }
    // Latitude is taken from d.z() / d.len() rather than from the radius, because a step along the
    // tangent ends slightly outside the sphere.
    auto covers = [&](const position& p) {
        vector d = p - position(0, 0, 0);
        double lat = std::asin(d.z() / d.len());
        return lat >= std::max(lat_low, -half_pi) - 1e-9 && lat <= std::min(lat_high, half_pi) + 1e-9 &&
               in_angle_range(std::atan2(d.y(), d.x()), lon_low, lon_high);
    };
    // The whole sphere has no loops, so for that case nothing is tested here.
    expect_face_left_of_coedges(face, covers, 1e-4);
    face->lose();
}

INSTANTIATE_TEST_SUITE_P(EveryForm, SphericalFaces, ::testing::ValuesIn(sphere_cases));

TEST_F(FaceMakers, SpherePatchCornersInLoopOrder) {
    FACE* face = make_spface(position(1, 2, 3), 2, unit_vector(1, 0, 0), unit_vector(0, 0, 1), 0, 0.5, 0, half_pi);
    std::vector<COEDGE*> ring = coedges_of(face->loop());
    ASSERT_EQ(ring.size(), 4u);
    // The first coedge runs down the low meridian from (latitude high, longitude low).
    auto point = [](double lat, double lon) {
        return position(1 + 2 * std::cos(lat) * std::cos(lon), 2 + 2 * std::cos(lat) * std::sin(lon),
                        3 + 2 * std::sin(lat));
    };
    // After the descent the loop follows the low latitude towards greater longitude, climbs the
    // high meridian and returns along the high latitude.
    const position expected[4] = {point(0.5, 0), point(0, 0), point(0, half_pi), point(0.5, half_pi)};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR((vertex_at(ring[i]->start()) - expected[i]).len(), 0, 1e-12) << i;
    face->lose();
}

struct sphere_frame_case {
    const char* name;
    unit_vector reference, pole;
    vector longitude_zero;  // where (latitude 0, longitude 0) lies from the centre
    // Direction from the centre to the pole of the finished sphere, which can differ from the pole
    // asked for.
    vector pole_after;
};

TEST_F(FaceMakers, SphereFrames) {
    const double h = std::sqrt(0.5);
    // The second case keeps the reference (h,0,h) and tilts the pole to (-h,0,h), perpendicular to
    // it. The third keeps the pole +y and removes the reference's part along it, turning (1,1,0)
    // into (1,0,0).
    const sphere_frame_case cases[] = {
        {"zero reference and pole", unit_vector(0, 0, 0), unit_vector(0, 0, 0), vector(1, 0, 0), vector(0, 0, 1)},
        {"pole +z, tilted reference kept", unit_vector(1, 0, 1), unit_vector(0, 0, 1), vector(h, 0, h),
         vector(-h, 0, h)},
        {"other pole kept, reference projected", unit_vector(1, 1, 0), unit_vector(0, 1, 0), vector(1, 0, 0),
         vector(0, 1, 0)},
    };
    for (const sphere_frame_case& c : cases) {
        // Latitudes 0 to pi/2 make a three-sided face whose first coedge runs down from the pole
        // to (latitude 0, longitude 0). Its two ends therefore reveal the whole frame.
        FACE* face = make_spface(position(0, 0, 0), 1, c.reference, c.pole, 0, half_pi, 0, 1);
        std::vector<COEDGE*> ring = coedges_of(face->loop());
        ASSERT_EQ(ring.size(), 3u) << c.name;
        // V0 (latitude low, longitude low) starts the edge of the first coedge's partner loop.
        position v0 = vertex_at(ring[0]->end());
        EXPECT_NEAR((v0 - position(0, 0, 0) - c.longitude_zero).len(), 0, 1e-12) << c.name;
        position top = vertex_at(ring[0]->start());
        EXPECT_NEAR((top - position(0, 0, 0) - c.pole_after).len(), 0, 1e-12) << c.name;
        face->lose();
    }
}

TEST_F(FaceMakers, NegativeRadiusGivesTheSphericalFaceReversed) {
    FACE* face = nullptr;
    ASSERT_TRUE(api_make_spface(position(0, 0, 0), -2, unit_vector(1, 0, 0), unit_vector(0, 0, 1), 0, 0.5, 0, 1,
                                face)
                    .ok());
    EXPECT_EQ(face->sense(), REVERSED);
    // The tolerance of 0 asks for exactly 2: the sign moves into the face's sense and the stored
    // radius is positive.
    EXPECT_NEAR(static_cast<const sphere&>(face->geometry()->equation()).radius(), 2, 0);
    // Reversing the face also reverses its loops, so the first coedge is forward where an ordinary
    // spherical face has it reversed.
    EXPECT_EQ(coedges_of(face->loop()).front()->sense(), FORWARD);
    EXPECT_NEAR(area_of(face), zone_area(0, 0.5, 1), 1e-6);
    face->lose();
}

struct sphere_refusal {
    const char* name;
    double radius, lat_low, lat_high, lon_low, lon_high;
};

TEST_F(FaceMakers, SphericalRefusals) {
    // Latitudes 2 and 3 both lie above pi/2, about 1.571, so no part of the sphere remains between
    // them although the numbers differ.
    const sphere_refusal cases[] = {
        {"equal latitudes", 1, 0.3, 0.3 + 0.5 * resnor, 0, 1},
        {"equal longitudes", 1, 0, 1, 2, 2},
        {"radius 0", 0, 0, 1, 0, 1},
        {"radius below resnor", 0.5 * resnor, 0, 1, 0, 1},
        {"both latitudes beyond the north pole", 1, 2, 3, 0, 1},
        {"both latitudes beyond the south pole", 1, -3, -2, 0, 1},
    };
    for (const sphere_refusal& c : cases) {
        FACE* face = untouched_face;
        outcome result = api_make_spface(position(0, 0, 0), c.radius, unit_vector(1, 0, 0), unit_vector(0, 0, 1),
                                         c.lat_low, c.lat_high, c.lon_low, c.lon_high, face);
        EXPECT_EQ(face_entry(result), ZERO_SPHERE) << c.name;
        EXPECT_EQ(face, untouched_face) << c.name;
    }
}

// ---- toroidal faces ----

struct torus_case {
    const char* name;
    // R may be negative, which gives a lemon; R + r is the distance of the outer equator from the
    // axis.
    double R, r, u_low, u_high, v_low, v_high;
    face_shape shape;
    double u_from, u_to;  // the u range after clamping
};

// Area of the patch u_from..u_to by a v span: the integral of r (R + r cos u).
double torus_area(const torus_case& c) {
    // The v limits may come in either order, and more than a full turn counts as one.
    double span = std::min(std::fabs(c.v_high - c.v_low), 2 * M_PI);
    // For the whole torus this is 2 * 2 pi * 10 * 2 pi = 80 pi^2, the familiar 4 pi^2 R r; the
    // sine terms cancel.
    return c.r * span * (c.R * (c.u_to - c.u_from) + c.r * (std::sin(c.u_to) - std::sin(c.u_from)));
}

// The tips are where R + r cos u = 0. Here cos u = 1/2, so u = pi/3.
const double lemon_s = M_PI / 3;      // R = -1, r = 2
// The same condition gives cos u = -1/2, so u = 2 pi / 3.
const double apple_s = 2 * M_PI / 3;  // R = 1, r = 2

// A partial face loses one side for each singular point it reaches, as on the sphere. A full turn
// in v still has two loops when it ends in a point, unlike a spherical cap. Limits such as -2 and
// 2 on the lemon are cut back to -pi/3 and pi/3, the range held in the last two columns.
const torus_case torus_cases[] = {
    {"whole torus", 10, 2, -M_PI, M_PI, 0, 2 * M_PI, {{}, 0, 0}, -M_PI, M_PI},
    {"four-sided patch", 10, 2, 0, half_pi, 0, half_pi, {{4}, 4, 4}, 0, half_pi},
    {"patch, u limits high first", 10, 2, half_pi, 0, 0, half_pi, {{4}, 4, 4}, 0, half_pi},
    {"patch from -1 to 3", 10, 2, -1, 3, 0.5, 2, {{4}, 4, 4}, -1, 3},
    {"band around the tube", 10, 2, -M_PI, M_PI, 0, 1, {{1, 1}, 2, 2}, -M_PI, M_PI},
    {"band around the axis", 10, 2, 0, 1, 0, 2 * M_PI, {{1, 1}, 2, 2}, 0, 1},
    {"lemon, full v, clamped to the tips", -1, 2, -2, 2, 0, 2 * M_PI, {{1, 1}, 2, 2}, -lemon_s, lemon_s},
    {"lemon lune", -1, 2, -2, 2, 0, 1, {{2}, 2, 2}, -lemon_s, lemon_s},
    {"lemon, three sides, singular high", -1, 2, 0, 2, 0, 1, {{3}, 3, 3}, 0, lemon_s},
    {"lemon, three sides, singular low", -1, 2, -2, 0, 0, 1, {{3}, 3, 3}, -lemon_s, 0},
    {"lemon, full v, point at u high", -1, 2, 0, 2, 0, 2 * M_PI, {{1, 1}, 2, 2}, 0, lemon_s},
    {"lemon, full v, point at u low", -1, 2, -2, 0, 0, 2 * M_PI, {{1, 1}, 2, 2}, -lemon_s, 0},
    {"apple patch", 1, 2, 0, 1, 0, 1, {{4}, 4, 4}, 0, 1},
    {"apple band around the axis", 1, 2, -1, 1, 0, 2 * M_PI, {{1, 1}, 2, 2}, -1, 1},
    {"apple, full u and v", 1, 2, -3, 3, 0, 2 * M_PI, {{1, 1}, 2, 2}, -apple_s, apple_s},
    {"apple lune", 1, 2, -3, 3, 0, 1, {{2}, 2, 2}, -apple_s, apple_s},
    {"apple, three sides, singular high", 1, 2, 1, 3, 0, 1, {{3}, 3, 3}, 1, apple_s},
};

class ToroidalFaces : public FaceMakers, public ::testing::WithParamInterface<torus_case> {};
void PrintTo(const torus_case& c, std::ostream* os) { *os << c.name; }

// A position on the torus at v parameter 0, so that the limits are the surface's own.
position v_origin(double R, double r) {
    torus t(position(0, 0, 0), unit_vector(0, 0, 1), R, r);
    // A point on the outer equator in the torus's own v = 0 direction. For the lemon R + r is 1,
    // so the point is still on that side of the axis.
    return position(0, 0, 0) + (R + r) * t.uv_oridir();
}

TEST_P(ToroidalFaces, CountsAreaAndSides) {
    const torus_case& c = GetParam();
    FACE* face = nullptr;
    ASSERT_TRUE(api_make_trface(position(0, 0, 0), unit_vector(0, 0, 1), c.R, c.r, v_origin(c.R, c.r), c.u_low,
                                c.u_high, c.v_low, c.v_high, face)
                    .ok());
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(shape_of(face), c.shape);
    expect_well_linked(face);
    double expected = torus_area(c);
    EXPECT_NEAR(area_of(face), expected, 1e-6 * expected);
    const surface& surf = face->geometry()->equation();
    // Only v needs sorting here, since the table already holds the clamped u range low first.
    double v_from = std::min(c.v_low, c.v_high), v_to = std::max(c.v_low, c.v_high);
    // Points are judged by their surface parameters. The v value is compared modulo a full turn,
    // while u is compared directly, which works because the clamped limits all lie within -pi to
    // pi.
    auto covers = [&](const position& p) {
        par_pos uv = surf.param(p);
        return uv.u >= c.u_from - 1e-9 && uv.u <= c.u_to + 1e-9 && in_angle_range(uv.v, v_from, v_to);
    };
    expect_face_left_of_coedges(face, covers, 1e-4);
    face->lose();
}

INSTANTIATE_TEST_SUITE_P(EveryForm, ToroidalFaces, ::testing::ValuesIn(torus_cases));

TEST_F(FaceMakers, TorusPatchCorners) {
    FACE* face = make_trface(position(0, 0, 0), unit_vector(0, 0, 1), 10, 2, v_origin(10, 2), 0, half_pi, 0, half_pi);
    std::vector<COEDGE*> ring = coedges_of(face->loop());
    ASSERT_EQ(ring.size(), 4u);
    // Loop order Pa, Pd, Pc, Pb: (distance from the axis, height) and the angle from Pa.
    struct corner {
        double distance, height, angle;
    };
    // At u = 0 the corner is at 10 + 2 = 12 from the axis and height 0; at u = pi/2 it is at 10
    // and height 2.
    const corner expected[4] = {{12, 0, 0}, {10, 2, 0}, {10, 2, half_pi}, {12, 0, half_pi}};
    position pa = vertex_at(ring[0]->start());
    for (int i = 0; i < 4; ++i) {
        position p = vertex_at(ring[i]->start());
        EXPECT_NEAR(std::hypot(p.x(), p.y()), expected[i].distance, 1e-12) << i;
        EXPECT_NEAR(p.z(), expected[i].height, 1e-12) << i;
        // Cosine of the angle between the horizontal parts of p and pa. It carries no sign, so the
        // check does not depend on which way v runs around the axis.
        double cosine = (p.x() * pa.x() + p.y() * pa.y()) / (std::hypot(p.x(), p.y()) * std::hypot(pa.x(), pa.y()));
        // Rounding can push the cosine just past 1, where acos would return NaN, hence the clamp.
        EXPECT_NEAR(std::acos(std::clamp(cosine, -1.0, 1.0)), expected[i].angle, 1e-9) << i;
    }
    // The tube circles are reversed edges, the circles around the axis alternate.
    EXPECT_EQ(ring[0]->edge()->sense(), REVERSED);
    EXPECT_EQ(ring[1]->edge()->sense(), REVERSED);
    EXPECT_EQ(ring[2]->edge()->sense(), FORWARD);
    EXPECT_EQ(ring[3]->edge()->sense(), FORWARD);
    face->lose();
}

TEST_F(FaceMakers, TorusLimitsCountFromTheOrigin) {
    torus plain(position(0, 0, 0), unit_vector(0, 0, 1), 10, 2);
    FACE* at_zero = make_trface(position(0, 0, 0), unit_vector(0, 0, 1), 10, 2, v_origin(10, 2), 0, 1, 0, 0.5);
    const surface& surf = at_zero->geometry()->equation();
    // This origin lies at v = 1 on the outer equator, so the limits 0 and 0.5 should land at 1 and
    // 1.5.
    position origin = surf.eval_position(par_pos(0, 1));
    FACE* moved = make_trface(position(0, 0, 0), unit_vector(0, 0, 1), 10, 2, origin, 0, 1, 0, 0.5);
    position pa = vertex_at(coedges_of(moved->loop()).front()->start());
    EXPECT_NEAR((pa - surf.eval_position(par_pos(0, 1))).len(), 0, 1e-9);
    // The last coedge starts at the corner of low u and high v: 1 + 0.5 = 1.5.
    position pb = vertex_at(coedges_of(moved->loop()).back()->start());
    EXPECT_NEAR((pb - surf.eval_position(par_pos(0, 1.5))).len(), 0, 1e-9);
    at_zero->lose();
    moved->lose();
}

TEST_F(FaceMakers, AppleWithMeetingSingularPointsKeepsThemApart) {
    // With R = r both singular points fall on the centre. The expected vertices stand at d =
    // sqrt(resabs) above and below it, 2d apart, so for a resabs below one they remain distinct
    // under that tolerance.
    double d = std::sqrt(2 * 0.5 * resabs);
    FACE* face = make_trface(position(0, 0, 0), unit_vector(0, 0, 1), 2, 2, v_origin(2, 2), -M_PI, M_PI, 0, 2 * M_PI);
    ASSERT_EQ(shape_of(face), (face_shape{{1, 1}, 2, 2}));
    // The first loop holds the upper point and the second the lower one.
    position first = vertex_at(face->loop()->start()->start());
    position second = vertex_at(face->loop()->next()->start()->start());
    EXPECT_NEAR((first - position(0, 0, d)).len(), 0, 1e-12);
    EXPECT_NEAR((second - position(0, 0, -d)).len(), 0, 1e-12);
    EXPECT_EQ(face->loop()->start()->sense(), REVERSED);
    face->lose();
}

TEST_F(FaceMakers, AppleLuneWithMeetingSingularPointsKeepsItsEdgesOnTheOuterArc) {
    double d = std::sqrt(2 * 0.5 * resabs);
    FACE* face = make_trface(position(0, 0, 0), unit_vector(0, 0, 1), 2, 2, v_origin(2, 2), -M_PI, M_PI, 0, 1);
    ASSERT_EQ(shape_of(face), (face_shape{{2}, 2, 2}));
    std::vector<COEDGE*> ring = coedges_of(face->loop());
    // The first vertex is the one on the side of u low, below the centre plane.
    EXPECT_NEAR((vertex_at(ring[0]->start()) - position(0, 0, -d)).len(), 0, 1e-12);
    EXPECT_NEAR((vertex_at(ring[1]->start()) - position(0, 0, d)).len(), 0, 1e-12);
    // Each tube edge runs through the outer equator, at distance R + r from the axis.
    for (COEDGE* c : ring) {
        // With both ends almost at the centre, the circle also offers a short arc between them.
        // The middle of the right arc is at 2 + 2 = 4 from the axis, while that of the short one
        // would be near the axis.
        position mid = c->edge()->mid_pos();
        EXPECT_NEAR(std::hypot(mid.x(), mid.y()), 4, 1e-6);
        EXPECT_NEAR(mid.z(), 0, 1e-6);
    }
    face->lose();
}

TEST_F(FaceMakers, TorusWithoutAxisGivesNoFace) {
    // The plain maker reports failure through a null result only; the public function below gives
    // an error instead.
    EXPECT_EQ(make_trface(position(0, 0, 0), unit_vector(0, 0, 0), 10, 2, position(12, 0, 0), 0, 1, 0, 1), nullptr);
    FACE* face = untouched_face;
    outcome result =
        api_make_trface(position(0, 0, 0), unit_vector(0, 0, 0), 10, 2, position(12, 0, 0), 0, 1, 0, 1, face);
    // The refusal names the argument at fault; the out-argument is left as it was.
    EXPECT_STREQ(find_err_ident(result.error_number()), "ZERO_LENGTH");
    EXPECT_NE(result.detail().find("normal"), std::string::npos) << result.detail();
    EXPECT_EQ(face, untouched_face);
}

TEST_F(FaceMakers, NegativeMinorRadiusGivesTheToroidalFaceReversed) {
    FACE* face = nullptr;
    // The origin is computed with minor radius +2, so it lies on the outer equator at distance 12,
    // the same torus the face ends up on.
    ASSERT_TRUE(
        api_make_trface(position(0, 0, 0), unit_vector(0, 0, 1), 10, -2, v_origin(10, 2), 0, 1, 0, 1, face).ok());
    EXPECT_EQ(face->sense(), REVERSED);
    // As with the sphere, the negative sign ends up in the face's sense and not in the stored
    // surface.
    EXPECT_GT(static_cast<const torus&>(face->geometry()->equation()).minor_radius(), 0);
    EXPECT_EQ(coedges_of(face->loop()).front()->sense(), REVERSED);
    face->lose();
}

struct torus_refusal {
    const char* name;
    double R, r, u_low, u_high, v_low, v_high;
};

TEST_F(FaceMakers, ToroidalRefusals) {
    // The thin lemon has R + r = -1, so its tube never reaches across the axis. On the other lemon
    // both limits lie above the tip at pi/3, about 1.05, and on the apple both lie below -2 pi /
    // 3, about -2.09, so clamping leaves no range.
    const torus_refusal cases[] = {
        {"equal u limits", 10, 2, 1, 1 + 0.5 * resnor, 0, 1},
        {"equal v limits", 10, 2, 0, 1, 1, 1},
        {"minor radius below resnor", 10, 0.5 * resnor, 0, 1, 0, 1},
        {"lemon too thin", -3, 2, 0, 1, 0, 1},
        {"lemon, both limits beyond one tip", -1, 2, 2, 3, 0, 1},
        {"apple, both limits beyond one point", 1, 2, -3.1, -2.5, 0, 1},
    };
    for (const torus_refusal& c : cases) {
        FACE* face = untouched_face;
        outcome result = api_make_trface(position(0, 0, 0), unit_vector(0, 0, 1), c.R, c.r, position(12, 0, 0),
                                         c.u_low, c.u_high, c.v_low, c.v_high, face);
        // Degenerate limits and degenerate radii share one entry, so the case name is what tells
        // them apart in a failure.
        EXPECT_EQ(face_entry(result), ZERO_TORUS) << c.name;
        EXPECT_EQ(face, untouched_face) << c.name;
    }
}

}  // namespace
