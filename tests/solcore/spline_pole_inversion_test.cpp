// Point inversion on a spline whose pole lies on its seam (the doubly periodic torus pinched to a
// point): guessed from the pole, as when an edge's points are inverted one after another from
// the edge's end there, every point of the surface is found again.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "pinched_torus_spline.hxx"
#include "solcore/spline.hxx"
#include "solcore/tolerance.hxx"

namespace {

constexpr double pi = std::numbers::pi;

// Inverts the points of the pinched torus on a grid of its parameters (off the pole's line
// v = +-pi) with the guess, counting in `misses` those whose foot is not the point itself (with
// `pole_only`, only those given the pole as their foot) and reporting the first few.
void invert_grid(const spline& pinched, const par_pos& guess, bool pole_only, int& misses, double& worst) {
    const position pole = pinched.eval_position(par_pos(0.0, -pi));
    for (int i = 0; i < 16; ++i)
        for (int j = 1; j < 24; ++j) {
            const par_pos uv(-pi + 2.0 * pi * i / 16, -pi + 2.0 * pi * j / 24);
            const position p = pinched.eval_position(uv);
            const par_pos found = pinched.param(p, &guess);
            const double gap = (pinched.eval_position(found) - p).len();
            worst = std::max(worst, gap);
            const bool counts = !pole_only || (pinched.eval_position(found) - pole).len() <= 1e-6;
            if (gap > resabs && counts && misses++ < 8)
                ADD_FAILURE() << "guess (" << guess.u << ", " << guess.v << "), point at (" << uv.u << ", " << uv.v
                              << "): foot " << gap << " off, at (" << found.u << ", " << found.v << ")";
        }
}

// The grid inverted with the guess at the pole: at either end of the seam, with the free
// parameter u at several values. The foot must be the point itself, and the parameters found
// must give it. The guessed inversion stayed at the pole for points that the way off the pole on
// the guess's side of the seam does not lead towards (most of those with v > 0 from v = -pi).
TEST(SplinePoleInversion, GuessedFromThePoleOnTheSeamEveryPointIsFound) {
    const spline pinched(pinched_torus_spline());
    ASSERT_TRUE(pinched.singular_v(-pi) && pinched.singular_v(pi));
    const position pole = pinched.eval_position(par_pos(0.0, -pi));
    int misses = 0;
    double worst = 0.0;
    for (double pole_v : {-pi, pi})
        for (double pole_u : {-pi, -2.0, 0.0, 1.0, pi}) {
            const par_pos guess(pole_u, pole_v);
            ASSERT_LE((pinched.eval_position(guess) - pole).len(), 1e-12);
            invert_grid(pinched, guess, /*pole_only=*/false, misses, worst);
        }
    EXPECT_EQ(misses, 0) << "worst " << worst;
}

// The grid guessed from points beside the pole (a containment test's point near it, the guess
// for the crossings of its lines): Newton drawn towards the pole along a way off it that leads
// away from the point stopped a hair short of the seam, where the pole's own choice of the way
// off never ran, and gave the pole as the foot of points across the tube (139 of the 5,520, the
// inner equator's point opposite the pole, 4.89 away, among them). A guess keeps its own basin,
// which may hold another local foot: the fault counted is the pole given for a point away from it.
TEST(SplinePoleInversion, GuessedFromBesideThePoleNoPointIsGivenThePole) {
    const spline pinched(pinched_torus_spline());
    int misses = 0;
    double worst = 0.0;
    for (double guess_v : {-2.7096236637211963, -2.3169245820224722, 2.7881634800609412})
        for (double guess_u : {-0.746128, -0.353429, 0.039270, 0.431969, 0.824668})
            invert_grid(pinched, par_pos(guess_u, guess_v), /*pole_only=*/true, misses, worst);
    EXPECT_EQ(misses, 0) << "worst " << worst;
}

}  // namespace
