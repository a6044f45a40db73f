// Point inversion on spline spheres whose poles lie on sides of the parameter box: points a
// little off the surface beside a pole, at it and elsewhere are inverted to their nearest point,
// with and without a guess, checked against the sphere's own foot point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "curvix.hxx"
#include "spline_fixtures.hxx"

namespace {

constexpr double radius = 10.0;

// The sphere of radius 10 about the origin with u the latitude from the south pole to the north
// pole and v the longitude: the function the bicubic fit approximates.
position sphere_point(double u, double v, const void*) {
    return position(radius * std::cos(u) * std::cos(v), radius * std::cos(u) * std::sin(v), radius * std::sin(u));
}

struct sphere_spline {
    const char* name;
    bs3_surface surface;
    double fit;  // the distance the spline may lie from the sphere
};

std::vector<sphere_spline> sphere_splines() {
    std::vector<sphere_spline> out;
    out.push_back({"rational sphere", rational_sphere(radius), 0.0});
    double reached = 0.0;
    bs3_surface cubic = bs3_surface_approximate(sphere_point, nullptr,
                                                par_box(interval(-0.5 * pi_value, 0.5 * pi_value), interval(-pi_value, pi_value)),
                                                1e-4, &reached);
    if (cubic) bs3_surface_set_closed_v(cubic);
    out.push_back({"bicubic sphere", cubic, reached});
    return out;
}

// Probes at a latitude (degrees) and longitude (radians) at a distance off the sphere (negative
// inside): beside both poles at several distances from them, at the poles, on the seam and
// elsewhere.
struct probe {
    double latitude, longitude, off;
};

std::vector<probe> probes() {
    std::vector<probe> out;
    const double latitudes[] = {90, 89.99, 89.9, 89.5, 89, 88, 86, 84, 80, 75, 70, 60, 45, 30, 10, 0};
    const double longitudes[] = {0.0, 0.3, 1.1, 1.9, 2.6, 3.1, -0.4, -1.3, -2.2, -3.0};
    const double offs[] = {0.05, -0.05, 0.5, 1e-3};
    for (double lat : latitudes)
        for (double sign : {1.0, -1.0})
            for (double lon : longitudes)
                for (double off : offs) out.push_back({sign * lat, lon, off});
    return out;
}

position probe_point(const probe& c) {
    const double u = c.latitude * pi_value / 180.0;
    const double r = radius + c.off;
    return position(r * std::cos(u) * std::cos(c.longitude), r * std::cos(u) * std::sin(c.longitude), r * std::sin(u));
}

position sphere_foot(const position& p) { return position(0, 0, 0) + radius * unit_vector(p - position(0, 0, 0)); }

// The guesses tried for each probe: none, the pole on the probe's side with its free parameter
// at the start and at the middle of its range (half a turn apart), and the answer's parameters
// a tenth of the box off.
std::vector<std::pair<const char*, std::optional<par_pos>>> guesses(bs3_surface s, const probe& c, const par_pos& answer) {
    const par_box range = bs3_surface_range(s);
    const interval u = range.u_range(), v = range.v_range();
    const double pole = c.latitude < 0.0 ? u.start_pt() : u.end_pt();
    const par_pos off(std::clamp(answer.u - 0.1 * u.length(), u.start_pt(), u.end_pt()), answer.v + 0.1 * v.length());
    return {{"no guess", std::nullopt},
            {"the pole at the start of v", par_pos(pole, v.start_pt())},
            {"the pole half a turn on", par_pos(pole, v.mid_pt())},
            {"a tenth of the box off the answer", bs3_surface_periodic_v(s) ? off : par_pos(off.u, std::min(off.v, v.end_pt()))}};
}

TEST(Bs3SurfacePoleInversion, PointsBesideAPoleInvertToTheirNearestPoint) {
    for (sphere_spline& s : sphere_splines()) {
        SCOPED_TRACE(s.name);
        ASSERT_NE(s.surface, nullptr);
        ASSERT_LE(s.fit, 1e-4);
        ASSERT_EQ(bs3_surface_singular_u(bs3_surface_range_u(s.surface).start_pt(), s.surface), 1);
        ASSERT_EQ(bs3_surface_singular_u(bs3_surface_range_u(s.surface).end_pt(), s.surface), 1);
        // The exact spline's foot is the sphere's to the arithmetic's resolution of the
        // distance; the fit's within a step of its error.
        const double near = s.fit > 0.0 ? 10 * s.fit : 1e-7;
        int misses = 0;
        double worst = 0.0;
        for (const probe& c : probes()) {
            const position p = probe_point(c);
            const position expected = sphere_foot(p);
            for (const auto& [guess_name, guess] : guesses(s.surface, c, bs3_surface_invert(p, s.surface))) {
                const par_pos uv = bs3_surface_invert(p, s.surface, guess ? &*guess : nullptr);
                const int steps = bs_last_newton_iterations();
                const double gap = (bs3_surface_position(uv, s.surface) - expected).len();
                worst = std::max(worst, gap);
                if ((gap > near || steps < 0) && misses++ < 8)
                    ADD_FAILURE() << guess_name << ", latitude " << c.latitude << " longitude " << c.longitude
                                  << " off " << c.off << ": found " << gap << " from the sphere's foot in " << steps
                                  << " steps";
            }
        }
        EXPECT_EQ(misses, 0) << "worst " << worst;
        bs3_surface_delete(s.surface);
    }
}

}  // namespace
