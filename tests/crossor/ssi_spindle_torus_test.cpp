// A spindle (apple) torus cut by a plane parallel to its axis: the intersection a rounded pit's
// sheet makes with a side of the plate it breaks out through. The torus about the z axis,
// centre (0, 0, -6), major radius sqrt(32), minor 6, meets the plane y = 5 within the side's box
// (x in [-5, 5], z in [-12, 0]) in two arcs of (sqrt(x^2 + 25) - sqrt(32))^2 + (z + 6)^2 = 36,
// one near the top (z = -0.036 at x = 0) and one near the bottom (z = -11.964).
#include <gtest/gtest.h>

#include <cmath>

#include "crossor/surf_surf.hxx"
#include "solcore/plane.hxx"
#include "solcore/torus.hxx"
#include "ssi_test_support.hxx"

namespace {

// The torus of the pit's round: the axis pointing down, v reversed (as the blend made it).
torus pit_round_torus(const transf& moved = transf()) {
    torus t(position(0, 0, -6), unit_vector(0, 0, -1), std::sqrt(32.0), 6.0, unit_vector(1, 0, 0),
            /*reverse_v=*/true);
    std::unique_ptr<surface> placed(t.make_transformed_copy(&moved));
    return static_cast<const torus&>(*placed);
}

// The height of the section's arcs in the plane y = 5 at x: top (+1) or bottom (-1).
double section_height(double x, int arc) {
    const double s = std::sqrt(x * x + 25.0) - std::sqrt(32.0);
    return -6.0 + arc * std::sqrt(36.0 - s * s);
}

}  // namespace

// The two arcs are found, each crossing the box at x = -5 and x = 5, on both surfaces, and every
// sample lies on the closed-form section; the start-point search stays inside its sample budget
// (it once ran out of it, and with a deeper budget ran for minutes, on this pair: the signed
// distance to the torus flips sign inside its tube, where the feet move between its two axis
// points, and the search halved the cells along that line down to resabs). Turned and moved,
// the box round the turned side is larger and holds two more stretches of the oval beside the
// two arcs, every one on the section.
TEST(ssi_spindle_torus, plane_beside_the_axis_cuts_two_arcs_in_the_side_box) {
    const box side(position(-5 - 1e-6, 5 - 1e-6, -12 - 1e-6), position(5 + 1e-6, 5 + 1e-6, 1e-6));
    const transf turned = rotate_transf(0.7, vector(1, 1, 0)) * translate_transf(vector(3, -2, 5));
    for (const transf& moved : {transf(), turned}) {
        SCOPED_TRACE(moved.identity() ? "in place" : "turned and moved");
        const torus t = pit_round_torus(moved);
        std::unique_ptr<surface> cut(plane(position(0, 5, -7), unit_vector(0, 1, 0)).make_transformed_copy(&moved));
        const box region = side * moved;
        ssi_list list(int_surf_surf(t, nullptr, nullptr, *cut, nullptr, nullptr, region));
        ASSERT_EQ(list.count(), moved.identity() ? 2 : 4);
        EXPECT_LT(worst_distance(list, t, *cut), resabs);
        const transf back = moved.inverse();
        bool reaches_middle[2] = {false, false};
        for (surf_surf_int* r : list.records()) {
            ASSERT_NE(r->cur, nullptr);
            for (int i = 0; i <= 50; ++i) {
                position p;
                r->cur->eval(r->start_param + (r->end_param - r->start_param) * i / 50, p);
                p = p * back;
                const int arc = p.z() > -6.0 ? 1 : -1;
                EXPECT_NEAR(p.y(), 5.0, 1e-9);
                EXPECT_NEAR(p.z(), section_height(p.x(), arc), 1e-6);
                if (std::fabs(p.x()) < 0.25) reaches_middle[arc > 0] = true;
            }
            if (!moved.identity()) continue;
            position ends[2];
            r->cur->eval(r->start_param, ends[0]);
            r->cur->eval(r->end_param, ends[1]);
            EXPECT_NEAR(std::fabs(ends[0].x() - ends[1].x()), 10.0, 1e-5);
        }
        EXPECT_TRUE(reaches_middle[0] && reaches_middle[1]);
    }
}
