// The marching intersector: branch counts against known answers for pairs without a closed
// form, spline surfaces, box cuts, seams and poles, split points and the offset marcher.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "crossor/intersections.hxx"
#include "crossor/ssi_marching.hxx"
#include "crossor/surf_surf.hxx"
#include "curvix/bs3_surface.hxx"
#include "solcore/cone.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/plane.hxx"
#include "solcore/sphere.hxx"
#include "solcore/spline.hxx"
#include "solcore/torus.hxx"
#include "ssi_test_support.hxx"
#include "surf_surf/ssi_internal.hxx"

namespace {

using surface_ptr = std::shared_ptr<surface>;

surface_ptr make_plane(position root, vector n) { return std::make_shared<plane>(root, unit_vector(n)); }
surface_ptr make_cylinder(position root, vector axis, double r) {
    unit_vector a(axis);
    return std::make_shared<cone>(root, a, r * perpendicular(a), 1.0, 0.0, 1.0);
}
surface_ptr make_sphere(position c, double r) { return std::make_shared<sphere>(c, r); }
surface_ptr make_torus(position c, vector axis, double big, double small) {
    return std::make_shared<torus>(c, unit_vector(axis), big, small);
}
const box region(position(-3, -3, -3), position(3, 3, 3));

struct march_case {
    std::string name;
    std::function<surface_ptr()> first, second;
    int closed_loops;
    int open_curves;
};

class marching : public ::testing::TestWithParam<march_case> {};

TEST_P(marching, BranchCountsAndPointsOnBothSurfaces) {
    const march_case& c = GetParam();
    surface_ptr a = c.first(), b = c.second();
    ssi_list list(int_surf_surf(*a, nullptr, nullptr, *b, nullptr, nullptr, region));
    int closed = 0, open = 0;
    for (surf_surf_int* r : list.records()) {
        ASSERT_NE(r->cur, nullptr);
        EXPECT_EQ(r->cur->type(), intcurve_type);
        (r->cur->periodic() ? closed : open) += 1;
        EXPECT_NE(r->pcurve1, nullptr);
        EXPECT_NE(r->pcurve2, nullptr);
        EXPECT_FALSE(r->tangent);
    }
    EXPECT_EQ(closed, c.closed_loops);
    EXPECT_EQ(open, c.open_curves);
    EXPECT_LE(worst_distance(list, *a, *b, 1000), resabs);
}

const march_case march_cases[] = {
    // The cylinder (radius 0.5, axis 0.3 off centre) passes through the sphere: two loops.
    {"CylinderThroughSphereOffCentre", [] { return make_cylinder({0.3, 0, 0}, {0, 0, 1}, 0.5); },
     [] { return make_sphere({0, 0, 0}, 1.0); }, 2, 0},
    // A sphere about a point of the torus's core circle cuts the tube twice: two loops.
    {"SphereThroughTorusTube", [] { return make_sphere({2, 0, 0}, 0.8); },
     [] { return make_torus({0, 0, 0}, {0, 0, 1}, 2.0, 0.5); }, 2, 0},
    // Cylinders of different radii with crossing axes: the thin one pierces the thick one twice.
    {"ThinCylinderThroughThick", [] { return make_cylinder({0, 0, 0}, {0, 0, 1}, 1.0); },
     [] { return make_cylinder({0, 0, 0.2}, {1, 0, 0}, 0.4); }, 2, 0},
    // A plane oblique to a torus's axis through its centre cuts the ring in two loops.
    {"PlaneObliqueThroughTorus", [] { return make_plane({0, 0, 0}, {0.3, 0, 1}); },
     [] { return make_torus({0, 0, 0}, {0, 0, 1}, 2.0, 0.5); }, 2, 0},
    // The plane z = 0.25 cuts the hill (peak 0.5, corners below 0.1) in one loop round the top.
    {"SplineAgainstPlane", [] { return make_hill(); }, [] { return make_plane({0, 0, 0.25}, {0, 0, 1}); }, 1, 0},
    // A vertical cylinder of radius 1 about z crosses the hill in one loop.
    {"SplineAgainstCylinder", [] { return make_hill(); },
     [] { return make_cylinder({0, 0, 0}, {0, 0, 1}, 1.0); }, 1, 0},
    // A needle (radius 0.02) through the tube of a torus: two small loops.
    {"NeedleThroughTorusTube", [] { return make_cylinder({2.1, 0.1, 0}, {0, 0, 1}, 0.02); },
     [] { return make_torus({0, 0, 0}, {0, 0, 1}, 2.0, 0.5); }, 2, 0},
    // A small ball (radius 0.05) sunk halfway into the hill's top: one small loop.
    {"SmallBallOnSpline", [] { return make_hill(); }, [] { return make_sphere({0.3, -0.2, 0.5 * std::cos(0.3) * std::cos(0.2)}, 0.05); }, 1, 0},
    // A plane above the hill misses it.
    {"SplineMissesPlane", [] { return make_hill(); }, [] { return make_plane({0, 0, 0.8}, {0, 0, 1}); }, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(pairs, marching, ::testing::ValuesIn(march_cases),
                         [](const auto& info) { return info.param.name; });

TEST(marching_box, CurvesStopAtTheBox) {
    // The thin cylinder's two loops pierce the faces x = +-1 of the thick one; a box that ends
    // at z = 0.2 cuts each loop in half: four open curves whose ends lie on that face.
    surface_ptr a = make_cylinder({0, 0, 0}, {0, 0, 1}, 1.0);
    surface_ptr b = make_cylinder({0, 0, 0.2}, {1, 0, 0}, 0.4);
    box cut(position(-3, -3, -3), position(3, 3, 0.2));
    ssi_list list(int_surf_surf(*a, nullptr, nullptr, *b, nullptr, nullptr, cut));
    ASSERT_EQ(list.count(), 2);
    for (surf_surf_int* r : list.records()) {
        EXPECT_FALSE(r->cur->periodic());
        EXPECT_EQ(r->start_term, nullptr);
        EXPECT_EQ(r->end_term, nullptr);
        position s, e;
        r->cur->eval(r->start_param, s);
        r->cur->eval(r->end_param, e);
        EXPECT_NEAR(s.z(), 0.2, 10 * resabs);
        EXPECT_NEAR(e.z(), 0.2, 10 * resabs);
    }
    EXPECT_LE(worst_distance(list, *a, *b), resabs);
}

TEST(marching_seams, LoopsAcrossSeamsAndThroughPolesAreContinuous) {
    // The cylinder of radius 0.3 about x = 0.3 passes through the sphere's poles: each loop
    // crosses its pole, and the cylinder's seam, without a jump, and gets a split point there.
    surface_ptr c = make_cylinder({0.3, 0, 0}, {0, 0, 1}, 0.3);
    surface_ptr s = make_sphere({0, 0, 0}, 1.0);
    ssi_list list(int_surf_surf(*c, nullptr, nullptr, *s, nullptr, nullptr, region));
    ASSERT_EQ(list.count(), 2);
    for (surf_surf_int* r : list.records()) {
        EXPECT_TRUE(r->cur->periodic());
        EXPECT_LT(worst_jump_ratio(*r), 3.0);
        ASSERT_EQ(r->split_count, 1);
        // The sides do not change over at a pole: no relations per piece.
        EXPECT_TRUE(r->piece_rels.empty());
        position pole;
        r->cur->eval(r->split_params[0], pole);
        EXPECT_NEAR(std::fabs(pole.z()), 1.0, 10 * resabs);
        // The parameter curves follow the curve across the seams.
        for (const pcurve* pc : {r->pcurve1, r->pcurve2}) ASSERT_NE(pc, nullptr);
    }
    EXPECT_LE(worst_distance(list, *c, *s, 2000), resabs);
}

TEST(marching_records, ParameterCurvesMapOntoTheCurve) {
    surface_ptr a = make_cylinder({0.3, 0, 0}, {0, 0, 1}, 0.5);
    surface_ptr b = make_sphere({0, 0, 0}, 1.0);
    ssi_list list(int_surf_surf(*a, nullptr, nullptr, *b, nullptr, nullptr, region));
    ASSERT_GT(list.count(), 0);
    for (surf_surf_int* r : list.records()) {
        const intcurve& ic = static_cast<const intcurve&>(*r->cur);
        for (int i = 0; i <= 50; ++i) {
            double t = r->start_param + (r->end_param - r->start_param) * i / 50;
            position p;
            r->cur->eval(t, p);
            par_pos uv1, uv2;
            bs2_curve_eval(t, ic.pcur1(), uv1);
            bs2_curve_eval(t, ic.pcur2(), uv2);
            EXPECT_LE((a->eval_position(uv1) - p).len(), resfit);
            EXPECT_LE((b->eval_position(uv2) - p).len(), resfit);
        }
    }
}

// A closed branch's edge may run a period on from the curve's own range: the curve meets a
// plane there at the same points, a period on (the subdivision took the whole curve's box for
// every piece past the spline's range, never got below it and ran out of steps).
TEST(marching_records, ClosedBranchMeetsAPlaneOverAnyPeriod) {
    surface_ptr a = make_cylinder({0.3, 0, 0}, {0, 0, 1}, 0.5);
    surface_ptr b = make_sphere({0, 0, 0}, 1.0);
    ssi_list list(int_surf_surf(*a, nullptr, nullptr, *b, nullptr, nullptr, region));
    ASSERT_GT(list.count(), 0);
    const plane across(position(0.3, 0, 0), unit_vector(1, 0, 0));
    for (surf_surf_int* r : list.records()) {
        ASSERT_TRUE(r->cur->periodic());
        const double t0 = r->start_param, t1 = r->end_param, period = t1 - t0;
        auto meetings = [&](double shift) {
            std::vector<double> params;
            curve_surf_int* found =
                int_cur_sur(*r->cur, across, curve_bounds(false, position(), t0 + shift, false, position(), t1 + shift));
            for (curve_surf_int* x = found; x != nullptr; x = x->next) params.push_back(x->param);
            delete_curve_surf_ints(found);
            return params;
        };
        const std::vector<double> own = meetings(0);
        ASSERT_EQ(own.size(), 2u);
        for (double shift : {period, -2 * period, 0.5 * period}) {
            std::vector<double> moved;
            ASSERT_NO_THROW(moved = meetings(shift)) << shift;
            ASSERT_EQ(moved.size(), 2u) << shift;
            // The same two points, whole periods away (half a period on, in the other order).
            for (double m : moved) {
                const double nearest = std::min(std::fabs(std::remainder(m - own[0], period)),
                                                std::fabs(std::remainder(m - own[1], period)));
                EXPECT_LT(nearest, 1e-6) << shift;
            }
        }
    }
}

// A branch whose start lies on the box already ends there with a box cut at the start itself:
// two points within the spline layer's point tolerance are one, and the branch is still a
// curve (its interpolation refused the coincident points, and a sphere and a cylinder a
// thousandth across met at one touching point in place of their curve).
TEST(marching_records, BranchWithACoincidentCutIsStillACurve) {
    for (double size : {1e-3, 1.0}) {
        SCOPED_TRACE(size);
        surface_ptr a = make_cylinder({0.3 * size, 0, 0}, {0, 0, 1}, 0.5 * size);
        surface_ptr b = make_sphere({0, 0, 0}, size);
        const box cut(position(-2 * size, -2 * size, 0), position(0.3 * size, 2 * size, 2 * size));
        SSI marcher(*a, *b, cut);
        std::vector<ssi_branch> found = marcher.branches();
        ASSERT_FALSE(found.empty());
        ssi_branch open = found.front();
        ASSERT_FALSE(open.closed);
        ASSERT_GE(open.points.size(), 4u);
        open.points.insert(open.points.begin(), open.points.front());
        open.points.push_back(open.points.back());
        ssi_piece piece = ssi_branch_curve(open, *a, *b);
        ASSERT_NE(piece.cur, nullptr);
        EXPECT_GT(piece.range.length(), 0.0);
        position first, last;
        piece.cur->eval(piece.range.start_pt(), first);
        piece.cur->eval(piece.range.end_pt(), last);
        EXPECT_LT((first - open.points.front().pos).len(), resabs);
        EXPECT_LT((last - open.points.back().pos).len(), resabs);
        for (bs2_curve p : {piece.pcur1, piece.pcur2})
            if (p != nullptr) bs2_curve_delete(p);
    }
}

TEST(marching_offsets, OffsetSurfacesMeetWhereTheBallTouchesBoth) {
    // A ball of radius 0.2 rolling inside the corner between the planes z = 0 and y = 0 (on
    // their positive sides) has its centre on the line y = z = 0.2.
    plane floor(position(0, 0, 0), unit_vector(0, 0, 1));
    plane wall(position(0, 0, 0), unit_vector(0, 1, 0));
    SSI marcher(floor, wall, region, 0.2, 0.2);
    ssi_point p;
    ASSERT_TRUE(marcher.nearpoint(position(0.5, 0.5, 0.1), p));
    EXPECT_NEAR(p.pos.y(), 0.2, resabs);
    EXPECT_NEAR(p.pos.z(), 0.2, resabs);
    marcher.add_help_point(position(1, 0.3, 0.3));
    std::vector<ssi_branch> found = marcher.branches();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].start_end, ssi_end_box);
    EXPECT_EQ(found[0].end_end, ssi_end_box);
    for (const ssi_point& q : found[0].points) {
        EXPECT_NEAR(q.pos.y(), 0.2, resabs);
        EXPECT_NEAR(q.pos.z(), 0.2, resabs);
    }
    EXPECT_NEAR(std::fabs(found[0].points.front().pos.x() - found[0].points.back().pos.x()), 6.0, 1e-6);
}

}  // namespace

namespace {

TEST(marching_boundaries, CurveAcrossASplinePatchEndsAtTerminatorsOnItsEdges) {
    // The plane x = 0.3 cuts the hill patch from its edge y = -2 to its edge y = 2.
    surface_ptr hill = make_hill();
    surface_ptr cut = make_plane({0.3, 0, 0}, {1, 0, 0});
    ssi_list list(int_surf_surf(*hill, nullptr, nullptr, *cut, nullptr, nullptr, region));
    ASSERT_EQ(list.count(), 1);
    const surf_surf_int& r = *list.head;
    EXPECT_FALSE(r.cur->periodic());
    ASSERT_NE(r.start_term, nullptr);
    ASSERT_NE(r.end_term, nullptr);
    EXPECT_NEAR(std::fabs(r.start_term->int_point.y()), 2.0, 1e-6);
    EXPECT_NEAR(std::fabs(r.end_term->int_point.y()), 2.0, 1e-6);
    EXPECT_LT(r.start_term->int_point.y() * r.end_term->int_point.y(), 0.0);
    position s;
    r.cur->eval(r.start_param, s);
    EXPECT_LE((s - r.start_term->int_point).len(), resabs);
    EXPECT_LE(worst_distance(list, *hill, *cut), resabs);
}

}  // namespace

namespace {

TEST(marching_box, UnboundedRegionFindsTheSameLoops) {
    surface_ptr a = make_cylinder({0.3, 0, 0}, {0, 0, 1}, 0.5);
    surface_ptr b = make_sphere({0, 0, 0}, 1.0);
    ssi_list list(int_surf_surf(*a, nullptr, nullptr, *b, nullptr, nullptr, box::infinite()));
    ASSERT_EQ(list.count(), 2);
    for (surf_surf_int* r : list.records()) EXPECT_TRUE(r->cur->periodic());
    EXPECT_LE(worst_distance(list, *a, *b), resabs);
}

}  // namespace

namespace {

TEST(marching_tangency, SphereRestingOnATorusTouchesAtOnePoint) {
    // The ball of radius 0.5 centred 1 above the tube's core circle rests on the tube's top.
    surface_ptr ring = make_torus({0, 0, 0}, {0, 0, 1}, 2.0, 0.5);
    surface_ptr ball = make_sphere({2, 0, 1}, 0.5);
    ssi_list list(int_surf_surf(*ring, nullptr, nullptr, *ball, nullptr, nullptr, region));
    ASSERT_EQ(list.count(), 1);
    const surf_surf_int& r = *list.head;
    EXPECT_EQ(r.cur, nullptr);
    EXPECT_TRUE(r.tangent);
    ASSERT_NE(r.start_term, nullptr);
    EXPECT_EQ(r.start_term, r.end_term);
    EXPECT_LE(distance_to(*ring, r.start_term->int_point), resabs);
    EXPECT_LE(distance_to(*ball, r.start_term->int_point), resabs);
    EXPECT_LE((r.start_term->int_point - position(2, 0, 0.5)).len(), 1e-3);
    // Lowered a little, the ball cuts the tube in one small loop instead.
    surface_ptr lower = make_sphere({2, 0, 0.99}, 0.5);
    ssi_list loop(int_surf_surf(*ring, nullptr, nullptr, *lower, nullptr, nullptr, region));
    ASSERT_EQ(loop.count(), 1);
    ASSERT_NE(loop.head->cur, nullptr);
    EXPECT_TRUE(loop.head->cur->periodic());
    EXPECT_LE(worst_distance(loop, *ring, *lower), resabs);
}

}  // namespace

namespace {

TEST(marching_offsets, ResultsLieOnTheOffsetSurfaces) {
    // The floor offset up by 0.5 and the unit ball grown by 0.5 meet in the circle z = 0.5 of
    // radius sqrt(2): where a ball of radius 0.5 touches both.
    plane floor(position(0, 0, 0), unit_vector(0, 0, 1));
    sphere ball(position(0, 0, 0), 1.0);
    SSI marcher(floor, ball, region, resfit, resabs, 1, 0, 0, 0.5, 0.5);
    marcher.intersect();
    ssi_list list(marcher.remove_results());
    EXPECT_EQ(marcher.remove_results(), nullptr);
    ASSERT_EQ(list.count(), 1);
    const surf_surf_int& r = *list.head;
    ASSERT_NE(r.cur, nullptr);
    EXPECT_TRUE(r.cur->periodic());
    EXPECT_EQ(r.start_term, nullptr);
    for (int i = 0; i <= 500; ++i) {
        position p;
        r.cur->eval(r.start_param + (r.end_param - r.start_param) * i / 500, p);
        EXPECT_NEAR(p.z(), 0.5, resabs);
        EXPECT_NEAR((p - position(0, 0, 0)).len(), 1.5, resabs);
    }
}

}  // namespace

namespace {

TEST(marching_transforms, MovedPairGivesTheMovedLoops) {
    surface_ptr a = make_cylinder({0.3, 0, 0}, {0, 0, 1}, 0.5);
    surface_ptr b = make_sphere({0, 0, 0}, 1.0);
    transf move = rotate_transf(0.7, vector(1, 1, 0)) * translate_transf(vector(0.4, -0.2, 0.1));
    ssi_list list(int_surf_surf(*a, nullptr, &move, *b, nullptr, &move, region));
    ASSERT_EQ(list.count(), 2);
    std::unique_ptr<surface> moved_a(a->make_transformed_copy(&move)), moved_b(b->make_transformed_copy(&move));
    EXPECT_LE(worst_distance(list, *moved_a, *moved_b), resabs);
    // The loops' lengths match those of the unmoved pair.
    ssi_list still(int_surf_surf(*a, nullptr, nullptr, *b, nullptr, nullptr, region));
    auto total_length = [](const ssi_list& l) {
        double sum = 0.0;
        for (surf_surf_int* r : l.records()) sum += r->cur->length(r->start_param, r->end_param);
        return sum;
    };
    EXPECT_NEAR(total_length(list), total_length(still), 1e-3 * total_length(still));
}

}  // namespace

namespace {

TEST(marching_tangency, LoopCutByTheBoxAtATouchPointEndsOnIt) {
    // A cylinder of radius 1 along y about (-4, y, 4) touches the upright cylinder of radius 5
    // about (0, 5) at (-5, 5, 4) from inside; the box ending at x = -5 (the face box of the big
    // cylinder's half beside the block) cuts the loop there. The branch stalls or is cut a
    // little beside that point (1e-6 off: the surfaces meet at a small angle there), and its
    // ends are taken to the point itself, where the loop's two lobes meet.
    surface_ptr round = make_cylinder({-4, 0, 4}, {0, -1, 0}, 1.0);
    surface_ptr big = make_cylinder({0, 5, 0}, {0, 0, 1}, 5.0);
    box face_box(position(-5, 5, -5), position(5, 10, 5));
    ssi_list list(int_surf_surf(*round, nullptr, nullptr, *big, nullptr, nullptr, face_box));
    int ends_at_touch = 0;
    for (surf_surf_int* r : list.records()) {
        if (r->cur == nullptr || r->cur->periodic()) continue;
        for (double t : {r->start_param, r->end_param}) {
            position p;
            r->cur->eval(t, p);
            if ((p - position(-5, 5, 4)).len() < 1e-5) {
                EXPECT_LT((p - position(-5, 5, 4)).len(), 1e-9);
                ++ends_at_touch;
            }
        }
    }
    EXPECT_EQ(ends_at_touch, 2);
    EXPECT_LE(worst_distance(list, *round, *big), resabs);
}

TEST(marching_tangency, LobesTakenToATouchPointArriveAlongThemselves) {
    // The cylinder of radius 2 along y about (-3, y, 3) touches the big cylinder at (-5, 5, 3);
    // near it the loop's two lobes run off as z - 3 = +-0.63 (y - 5), crossing there. A lobe
    // taken to the point once arrived along the tangent of the point where it stalled (rounding:
    // the normals are parallel there), and its spline's last span crossed z = 3 onto the other
    // lobe (0.028 off the curve). Each lobe keeps to its own side of z = 3 up to the point, and
    // its spline follows the curve closely.
    surface_ptr round = make_cylinder({-3, 0, 3}, {0, -1, 0}, 2.0);
    surface_ptr big = make_cylinder({0, 5, 0}, {0, 0, 1}, 5.0);
    box face_box(position(-5, 5, -5), position(5, 10, 5));
    ssi_list list(int_surf_surf(*round, nullptr, nullptr, *big, nullptr, nullptr, face_box));
    const position touch(-5, 5, 3);
    int lobes = 0;
    for (surf_surf_int* r : list.records()) {
        if (r->cur == nullptr || r->cur->periodic()) continue;
        EXPECT_LT(static_cast<const intcurve*>(r->cur)->fitol(), 0.005);
        for (double end : {r->start_param, r->end_param}) {
            position p;
            r->cur->eval(end, p);
            if ((p - touch).len() > 1e-9) continue;
            ++lobes;
            // The stretch within 0.3 of the point, walked inwards from it.
            int above = 0, below = 0;
            constexpr int samples = 2000;
            const double inwards = end == r->start_param ? 1.0 : -1.0, length = r->end_param - r->start_param;
            for (int i = 1; i <= samples; ++i) {
                r->cur->eval(end + inwards * std::fabs(length) * 0.1 * i / samples, p);
                if ((p - touch).len() > 0.3) break;
                if ((p - touch).len() > 1e-4) (p.z() > 3.0 ? above : below)++;
            }
            EXPECT_GT(above + below, 100);
            EXPECT_TRUE(above == 0 || below == 0) << above << " samples above z = 3, " << below << " below";
        }
    }
    EXPECT_EQ(lobes, 2);
    EXPECT_LE(worst_distance(list, *round, *big), resabs);
}

TEST(marching_tangency, FigureEightIsSplitWhereItsBranchesCross) {
    // The cylinder of radius 0.5 about x = 0.5 meets the unit sphere in a figure of eight
    // through the poles whose two lobes cross at (1, 0, 0), where the surfaces touch. The one
    // closed curve passes that point twice: both passes are split points, on both surfaces.
    surface_ptr c = make_cylinder({0.5, 0, 0}, {0, 0, 1}, 0.5);
    surface_ptr s = make_sphere({0, 0, 0}, 1.0);
    ssi_list list(int_surf_surf(*c, nullptr, nullptr, *s, nullptr, nullptr, region));
    ASSERT_EQ(list.count(), 1);
    const surf_surf_int& r = *list.head;
    EXPECT_TRUE(r.cur->periodic());
    EXPECT_LE(worst_distance(list, *c, *s, 2000), resabs);
    int at_crossing = 0;
    for (int i = 0; i < r.split_count; ++i) {
        position p;
        r.cur->eval(r.split_params[i], p);
        bool crossing = (p - position(1, 0, 0)).len() <= 1e-6;
        bool pole = std::fabs(std::fabs(p.z()) - 1.0) <= 1e-6;
        EXPECT_TRUE(crossing || pole);
        at_crossing += crossing;
    }
    EXPECT_EQ(at_crossing, 2);
}

}  // namespace

namespace {

// A plane through the axis points of a lemon torus: the meridian arcs end on those points,
// where the torus has no normal. The direction at an end is the arc's own (it was the cross
// product of the plane's normal with the torus's arbitrary normal there, 37 degrees off).
TEST(marching_records, DirectionAtAnAxisPointIsTheArcs) {
    surface_ptr lemon = make_torus({0, 0, 0}, {0, 0, 1}, -0.6, 1.0);
    surface_ptr side = make_plane({0, 0, 0}, {1, 0, 0});
    ssi_list list(int_surf_surf(*side, nullptr, nullptr, *lemon, nullptr, nullptr, region));
    ASSERT_GT(list.count(), 0);
    for (surf_surf_int* r : list.records()) {
        const double span = r->end_param - r->start_param;
        for (const double end : {r->start_param, r->end_param}) {
            const double inward = end == r->start_param ? 1e-4 * span : -1e-4 * span;
            position p, q;
            vector at_end, near_end;
            r->cur->eval(end, p, &at_end);
            r->cur->eval(end + inward, q, &near_end);
            EXPECT_GT(unit_vector(at_end) % unit_vector(near_end), 0.999) << p.x() << " " << p.y() << " " << p.z();
        }
    }
}

// The fit an intersection curve records bounds how far its true curve (its evaluation, relaxed
// onto both surfaces) stands from its spline, along the whole curve and not only at the middles
// of the marching steps: at scale 1e4 a torus meeting a plane strayed 0.029 at 0.38 of a step
// whose middle gave 0.024, while the fit recorded 0.0255 (the spline's knots, averaged from the
// steps' parameters, lie inside the steps where the steps change length).
TEST(marching_records, FitBoundsTheCurveAlongItsWholeLengthAtScale) {
    const double scale = 1e4;
    surface_ptr ring = make_torus({0, 0, 0}, {0, 0, 1}, 1.5705 * scale, 0.5828 * scale);
    struct cut {
        position root;
        vector normal;
    };
    // Planes whose curves strayed past the fit recorded at the steps' middles by more than 1%.
    const cut cuts[] = {{{16118.105, -19307.240, 1343.191}, {-0.272084, -0.573877, 0.647791}},
                        {{13649.195, -16103.456, -4954.635}, {-0.966613, 0.469749, -0.798734}},
                        {{-5660.182, 13604.028, 2876.356}, {0.805142, 0.656611, -0.925139}},
                        {{10056.611, 13586.938, -4881.025}, {-0.930449, -0.037369, 0.924651}}};
    const box large(position(-3 * scale, -3 * scale, -3 * scale), position(3 * scale, 3 * scale, 3 * scale));
    int curves = 0;
    for (const cut& c : cuts) {
        surface_ptr side = make_plane(c.root, c.normal);
        ssi_list list(int_surf_surf(*side, nullptr, nullptr, *ring, nullptr, nullptr, large));
        for (surf_surf_int* r : list.records()) {
            if (r->cur == nullptr || r->cur->type() != intcurve_type) continue;
            const auto& ic = static_cast<const intcurve&>(*r->cur);
            ++curves;
            double worst = 0.0;
            constexpr int samples = 2000;
            for (int i = 0; i <= samples; ++i) {
                const double t = r->start_param + (r->end_param - r->start_param) * i / samples;
                position on_curve;
                r->cur->eval(t, on_curve);
                const double spline_t = ic.reversed() ? -t : t;
                worst = std::max(worst, (bs3_curve_position(spline_t, ic.cur()) - on_curve).len());
            }
            EXPECT_LE(worst, 1.01 * ic.fitol() + resabs) << "plane through (" << c.root.x() << " " << c.root.y() << " "
                                                          << c.root.z() << "): fit " << ic.fitol();
        }
    }
    EXPECT_GE(curves, 4);
}

}  // namespace
