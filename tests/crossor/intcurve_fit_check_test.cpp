// Intersection curves whose exact points leave their spline: two branches of a cylinder
// intersection joined into one traced branch give a curve every point of which lies on both
// cylinders, yet whose spline crosses from one branch to the other. The curve check finds it, on
// the curve and through the edge check, and passes the sound curves of the same pairs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "crossor/edge_relations.hxx"
#include "crossor/ssi_marching.hxx"
#include "crossor/surf_surf.hxx"
#include "solcore/cone.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_errors.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/intcurve_checks.hxx"
#include "solcore/kernel_init.hxx"
#include "solcore/topology.hxx"
#include "ssi_test_support.hxx"
#include "surf_surf/ssi_internal.hxx"

namespace {

constexpr double pi = std::numbers::pi;

std::unique_ptr<cone> cylinder(position root, vector axis, double r) {
    unit_vector a(axis);
    return std::make_unique<cone>(root, a, r * perpendicular(a), 1.0, 0.0, 1.0);
}

// A traced point of both surfaces, its tangent along `along`.
ssi_point traced(const surface& a, const surface& b, const position& p, const vector& along) {
    ssi_point q;
    q.pos = p;
    q.uv1 = a.param(p);
    q.uv2 = b.param(p);
    q.tangent = normalise(along);
    return q;
}

void free_pcurves(ssi_piece& piece) {
    for (bs2_curve p : {piece.pcur1, piece.pcur2})
        if (p != nullptr) bs2_curve_delete(p);
    piece.pcur1 = piece.pcur2 = nullptr;
}

// Equal cylinders of radius 1 about z and x meet in the ellipses (cos f, sin f, +-cos f), which
// cross at (0, +-1, 0). The branch follows the first from f = 30 to 90 degrees and goes on along
// the second: every point lies on both cylinders, and the curve turns a right angle there.
ssi_piece branches_joined_at_their_crossing(const surface& a, const surface& b) {
    ssi_branch joined;
    constexpr int steps = 24;
    for (int i = 0; i <= 2 * steps; ++i) {
        const double f = pi / 6 + (2 * pi / 3) * i / (2 * steps);
        const double z = i <= steps ? std::cos(f) : -std::cos(f);
        const vector along(-std::sin(f), std::cos(f), i <= steps ? -std::sin(f) : std::sin(f));
        joined.points.push_back(traced(a, b, position(std::cos(f), std::sin(f), z), along));
    }
    joined.start_end = joined.end_end = ssi_end_box;
    return ssi_branch_curve(joined, a, b);
}

class intcurve_fit_check : public ::testing::Test {
protected:
    void SetUp() override { initialize_kernel(); }
    void TearDown() override {
        for (ENTITY* e : loose_) e->lose();
        flush_lost_entities();
        terminate_kernel();
    }
    // An edge on the curve over its range (vertices at its ends).
    EDGE* edge_on(const curve& c, const interval& range) {
        EDGE* e = new EDGE(new VERTEX(new APOINT(c.eval_position(range.start_pt()))),
                           new VERTEX(new APOINT(c.eval_position(range.end_pt()))), new INTCURVE(c), FORWARD);
        loose_.push_back(e);
        return e;
    }
    std::vector<check_status> statuses_of(EDGE* e) {
        check_status_list* list = nullptr;
        EXPECT_TRUE(api_check_edge(e, list).ok());
        std::vector<check_status> out;
        for (check_status_list* s = list; s != nullptr; s = s->next) out.push_back(s->status);
        delete_check_status_list(list);
        return out;
    }
    std::vector<ENTITY*> loose_;
};

TEST_F(intcurve_fit_check, two_branches_joined_at_their_crossing_are_found) {
    auto a = cylinder(position(0, 0, 0), vector(0, 0, 1), 1.0);
    auto b = cylinder(position(0, 0, 0), vector(1, 0, 0), 1.0);
    ssi_piece piece = branches_joined_at_their_crossing(*a, *b);
    ASSERT_NE(piece.cur, nullptr);
    ASSERT_EQ(piece.cur->type(), intcurve_type);
    const auto& joined = static_cast<const intcurve&>(*piece.cur);
    // Every exact point lies on both cylinders: no point test can see the fault.
    for (int i = 0; i <= 200; ++i) {
        const position p = joined.eval_position(piece.range.interpolate(i / 200.0));
        EXPECT_LT(distance_to(*a, p), resabs);
        EXPECT_LT(distance_to(*b, p), resabs);
    }
    const intcurve_check found = check_intcurve(joined, piece.range);
    EXPECT_NE(found.fault, intcurve_fault::none);
    EXPECT_TRUE(piece.range.contains(found.param));
    // The same through the edge check.
    const std::vector<check_status> statuses = statuses_of(edge_on(joined, piece.range));
    EXPECT_TRUE(std::count(statuses.begin(), statuses.end(), check_off_fit) +
                    std::count(statuses.begin(), statuses.end(), check_broken_exact_curve) ==
                1);
    // Either half alone, one branch, is sound.
    for (const interval half : {interval(piece.range.start_pt(), piece.range.mid_pt() - 0.15),
                                interval(piece.range.mid_pt() + 0.15, piece.range.end_pt())})
        EXPECT_EQ(check_intcurve(joined, half).fault, intcurve_fault::none);
    free_pcurves(piece);
}

TEST_F(intcurve_fit_check, branches_of_two_loops_joined_across_the_gap_are_found) {
    // The thin cylinder passes through the thick one in two loops (x near +-1). A branch along
    // half of one loop and on along half of the other spans the gap in one piece of its spline.
    auto a = cylinder(position(0, 0, 0), vector(0, 0, 1), 1.0);
    auto b = cylinder(position(0, 0, 0.2), vector(1, 0, 0), 0.4);
    const box region(position(-3, -3, -3), position(3, 3, 3));
    SSI marcher(*a, *b, region);
    const std::vector<ssi_branch> loops = marcher.branches();
    ASSERT_EQ(loops.size(), 2u);
    ssi_branch joined;
    for (const ssi_branch& loop : loops) {
        ASSERT_TRUE(loop.closed);
        joined.points.insert(joined.points.end(), loop.points.begin(), loop.points.begin() + loop.points.size() / 2);
    }
    joined.start_end = joined.end_end = ssi_end_box;
    ssi_piece piece = ssi_branch_curve(joined, *a, *b);
    ASSERT_NE(piece.cur, nullptr);
    EXPECT_NE(check_intcurve(static_cast<const intcurve&>(*piece.cur), piece.range).fault, intcurve_fault::none);
    free_pcurves(piece);
    // The two loops as the intersector makes them are sound, and their edges raise no status.
    ssi_list list(int_surf_surf(*a, nullptr, nullptr, *b, nullptr, nullptr, region));
    ASSERT_EQ(list.count(), 2);
    for (surf_surf_int* r : list.records()) {
        const auto& loop = static_cast<const intcurve&>(*r->cur);
        EXPECT_EQ(check_intcurve(loop, interval(r->start_param, r->end_param)).fault, intcurve_fault::none);
        // An open edge over most of the loop (a closed one would need one vertex).
        const interval most(r->start_param, r->start_param + 0.9 * (r->end_param - r->start_param));
        EXPECT_TRUE(statuses_of(edge_on(loop, most)).empty());
    }
}

TEST_F(intcurve_fit_check, a_spline_bent_off_its_curve_is_found) {
    // A sound loop whose spline is pulled off the curve by 0.05 at one of its points, with the
    // fit tolerance it would record unbent: beside that point the exact points stray from the
    // spline beyond the tolerance, and at it the evaluation, which cannot reach the curve from
    // the spline, keeps the spline's point, off the cylinders.
    auto a = cylinder(position(0, 0, 0), vector(0, 0, 1), 1.0);
    auto b = cylinder(position(0, 0, 0.2), vector(1, 0, 0), 0.4);
    const box region(position(-3, -3, -3), position(3, 3, 3));
    SSI marcher(*a, *b, region);
    std::vector<ssi_branch> loops = marcher.branches();
    ASSERT_FALSE(loops.empty());
    ssi_branch bent = loops.front();
    bent.closed = false;
    bent.start_end = bent.end_end = ssi_end_box;
    ssi_piece sound = ssi_branch_curve(bent, *a, *b);
    ASSERT_NE(sound.cur, nullptr);
    EXPECT_EQ(check_intcurve(static_cast<const intcurve&>(*sound.cur), sound.range).fault, intcurve_fault::none);
    free_pcurves(sound);
    // The recorded fit tolerance is what the spline lies within; force it back to resfit after
    // moving a point of the spline by far more.
    ssi_point& moved = bent.points[bent.points.size() / 3];
    moved.pos += 0.05 * normalise(moved.pos - position(0, 0, moved.pos.z()));
    ssi_piece piece = ssi_branch_curve(bent, *a, *b);
    ASSERT_NE(piece.cur, nullptr);
    auto& curve = static_cast<intcurve&>(*piece.cur);
    curve.get_int_cur_for_update().set_fitol(resfit);
    const intcurve_check found = check_intcurve(curve, piece.range);
    EXPECT_TRUE(found.fault == intcurve_fault::strays_from_fit || found.fault == intcurve_fault::leaves_surfaces);
    EXPECT_GT(found.size, resfit);
    // The evaluation at the moved point, which keeps the spline's point off the cylinders,
    // records the geometry warning; an evaluation away from it records none.
    double t_moved = 0.0;
    position foot;
    curve.point_perp(moved.pos, foot, nullptr, &t_moved);
    init_warnings();
    curve.eval_position(piece.range.start_pt());  // a marched point a third of the loop away
    EXPECT_TRUE(get_warnings().empty());
    const position kept = curve.eval_position(t_moved);
    EXPECT_GT(distance_to(*a, kept), resabs);
    ASSERT_EQ(get_warnings().size(), 1u);
    EXPECT_EQ(get_warnings().front(), geometry_errmod.message_code(GEOMETRY_NO_CONVERGENCE));
    free_pcurves(piece);
}

TEST(intersection_budgets, a_march_that_reaches_its_step_bound_raises) {
    // Each half of a loop of the crossing cylinders takes some dozens of steps: with the bound
    // lowered below that, the intersection raises SSI_BUDGET_EXHAUSTED rather than returning the
    // loops cut short; with the bound restored the two loops come back whole.
    auto a = cylinder(position(0, 0, 0), vector(0, 0, 1), 1.0);
    auto b = cylinder(position(0, 0, 0.2), vector(1, 0, 0), 0.4);
    const box region(position(-3, -3, -3), position(3, 3, 3));
    const long kept = ssi_march_step_budget();
    ssi_march_step_budget() = 5;
    err_mess_type code = 0;
    try {
        ssi_list list(int_surf_surf(*a, nullptr, nullptr, *b, nullptr, nullptr, region));
    } catch (const error_exception& e) {
        code = e.code();
    }
    ssi_march_step_budget() = kept;
    EXPECT_EQ(code, surf_surf_errmod.message_code(3));
    ssi_list again(int_surf_surf(*a, nullptr, nullptr, *b, nullptr, nullptr, region));
    ASSERT_EQ(again.count(), 2);
    for (surf_surf_int* r : again.records()) EXPECT_TRUE(r->cur->periodic());
    EXPECT_LE(worst_distance(again, *a, *b), resabs);
}

}  // namespace
