// Point inversion without a guess on a surface that folds back on itself along a line of its
// parameter box (its cross derivative vanishes there, as along the sides of a vertex-blend patch
// of no fullness): the sheets on both sides of the fold lie side by side, and the nearest sample
// of the search can lie on the sheet whose local minimum is the farther. Every probe's foot is
// checked against the minimum over a dense sampling of the surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "curvix.hxx"

namespace {

// A sheet folded along v = 0: across the fold the point runs in along (0, 1, 0) as v^2 and
// bends away as v^3 on one side and back as -|v|^3 on the other, the fold itself curving in u.
position folded_point(double u, double v, const void*) {
    return position(u, v * v + 0.3 * u * u, v * v * v + 0.2 * std::sin(2.0 * u));
}

constexpr double half_width = 1.0;

// The least distance from p over a grid of the box, refined three times about the best point.
double dense_minimum(bs3_surface s, const position& p) {
    double best = HUGE_VAL;
    par_pos centre(0.0, 0.0);
    double half = half_width;
    for (int level = 0; level < 5; ++level) {
        const int n = 80;
        par_pos at = centre;
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j <= n; ++j) {
                const par_pos uv(std::clamp(centre.u - half + 2.0 * half * i / n, -half_width, half_width),
                                 std::clamp(centre.v - half + 2.0 * half * j / n, -half_width, half_width));
                const double d = (bs3_surface_position(uv, s) - p).len();
                if (d < best) {
                    best = d;
                    at = uv;
                }
            }
        centre = at;
        half *= 0.1;
    }
    return best;
}

}  // namespace

TEST(bs3_surface_fold_inversion, the_foot_found_without_a_guess_is_the_nearest_point_beside_a_fold) {
    double reached = 0.0;
    bs3_surface s = bs3_surface_approximate(folded_point, nullptr,
                                            par_box(interval(-half_width, half_width), interval(-half_width, half_width)),
                                            1e-6, &reached);
    ASSERT_NE(s, nullptr);
    // Probes a little off the sheets near the fold, on the side the sheets open to and across.
    int probes = 0, farther = 0;
    double worst = 0.0;

    for (double u : {-0.7, -0.3, 0.0, 0.4, 0.8})
        for (double v : {-0.3, -0.2, -0.12, -0.06, 0.06, 0.12, 0.2, 0.3})
            for (double off : {-0.02, -0.005, 0.005, 0.02}) {
                position on = folded_point(u, v, nullptr);
                const position p(on.x(), on.y() + 0.5 * std::fabs(off), on.z() + off);
                const position foot = bs3_surface_position(bs3_surface_invert(p, s), s);
                const double found = (foot - p).len(), least = dense_minimum(s, p);
                ++probes;
                // The dense minimum is itself within rounding of a sample: the foot must be no
                // farther than it.
                if (found > least + 1e-9) ++farther;
                worst = std::max(worst, found - least);
            }
    EXPECT_EQ(farther, 0) << "of " << probes << " probes; worst excess " << worst;
    bs3_surface_delete(s);
}
