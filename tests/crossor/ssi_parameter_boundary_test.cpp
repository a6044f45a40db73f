// Surface intersections that run along a spline patch's parameter boundary: a patch whose side
// lies in a plane (as an n-sided patch's side lies in the face it was built on) meets that plane
// along the whole side, found as one curve rather than in short pieces with gaps between them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "crossor/surf_surf.hxx"
#include "curvix/bs3_surface.hxx"
#include "solcore/plane.hxx"
#include "solcore/spline.hxx"
#include "ssi_test_support.hxx"

namespace {

const box region(position(-3, -3, -3), position(3, 3, 3));

// A bicubic Bezier patch over [0, 1]^2 whose side v = 0 is the cubic (0, 2u, 0.6 u (1 - u))
// (in the plane x = 0, from (0, 0, 0) to (0, 2, 0)). The rows beyond rise into x > 0 along
// `cross` (0 for the first row beyond the side: the cross derivative vanishes along it, as
// along the sides of an n-sided patch of fullness 0), bending in z as they go.
std::shared_ptr<spline> make_patch(double first_row_x) {
    const double row_x[4] = {0.0, first_row_x, 0.8, 1.2};
    const double side_z[4] = {0.0, 0.2, 0.2, 0.0};
    std::vector<position> net;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) net.emplace_back(row_x[j], 2.0 * i / 3.0 + 0.1 * j * (i - 1.5), side_z[i] + 0.3 * j * j / 9.0);
    const double knots[] = {0, 0, 0, 1, 1, 1};
    int u_pole = 0, v_pole = 0;
    bs3_surface s = bs3_surface_from_ctrlpts(3, 0, 0, u_pole, 4, 3, 0, 0, v_pole, 4, net.data(), nullptr, 0, 6, knots,
                                             6, knots, 0);
    return s != nullptr ? std::make_shared<spline>(s) : nullptr;
}

// The records' curves, ordered end to end from `from`: each piece starts within resabs of where
// the one before ended (either way round), and the last ends within resabs of `to`. Returns the
// number of pieces so chained, 0 when they do not chain so.
int pieces_joining(const ssi_list& list, const position& from, const position& to) {
    struct piece {
        position a, b;
        bool used = false;
    };
    std::vector<piece> pieces;
    for (const surf_surf_int* r : list.records()) {
        if (r->cur == nullptr) return 0;
        piece p;
        r->cur->eval(r->start_param, p.a);
        r->cur->eval(r->end_param, p.b);
        pieces.push_back(p);
    }
    position at = from;
    for (std::size_t n = 0; n < pieces.size(); ++n) {
        bool joined = false;
        for (piece& p : pieces) {
            if (p.used) continue;
            if ((p.a - at).len() <= resabs) at = p.b, p.used = joined = true;
            else if ((p.b - at).len() <= resabs) at = p.a, p.used = joined = true;
            if (joined) break;
        }
        if (!joined) return 0;
    }
    return (at - to).len() <= resabs ? static_cast<int>(pieces.size()) : 0;
}

TEST(ssi_parameter_boundary, a_patch_whose_side_lies_in_a_plane_meets_it_along_the_whole_side) {
    // The patch leaves the plane x = 0 at an angle from its side v = 0 (which it only touches:
    // all of the patch lies in x >= 0), or with no cross derivative there. Either way round the
    // pair, the intersection is the whole side, from corner to corner, as one curve on both
    // surfaces.
    plane wall(position(0, 0, 0), unit_vector(1, 0, 0));
    for (double first_row_x : {0.4, 0.0}) {
        auto patch = make_patch(first_row_x);
        ASSERT_NE(patch, nullptr);
        const position from = patch->eval_position(par_pos(0, 0)), to = patch->eval_position(par_pos(1, 0));
        for (bool patch_first : {true, false}) {
            SCOPED_TRACE(testing::Message() << "first row at x " << first_row_x << (patch_first ? ", patch first" : ", plane first"));
            ssi_list list(patch_first ? int_surf_surf(*patch, nullptr, nullptr, wall, nullptr, nullptr, region)
                                      : int_surf_surf(wall, nullptr, nullptr, *patch, nullptr, nullptr, region));
            EXPECT_EQ(list.count(), 1);
            EXPECT_GE(pieces_joining(list, from, to), 1);
            EXPECT_LE(worst_distance(list, *patch, wall), resabs);
        }
    }
}

}  // namespace
