// B-spline surfaces: control nets and poles, grid interpolation, surfaces from curves,
// derivatives, parameter lines and point inversion on closed and singular surfaces.
#include <gtest/gtest.h>

#include "spline_fixtures.hxx"

namespace {

// The net runs over u from 0 to 2 and v from 0 to 4. Both u ends shrink to a point, so they are
// singular while u = 1 is not, and closedness is expected in v alone.
TEST(Bs3SurfaceConstruction, SphereNetHasPolesAndAPeriodicDirection) {
    bs3_surface s = rational_sphere(1.0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->data.pole_u, 3);
    EXPECT_EQ(s->data.pole_v, 0);
    EXPECT_TRUE(bs3_surface_periodic_v(s));
    EXPECT_FALSE(bs3_surface_closed_u(s));
    EXPECT_TRUE(bs3_surface_singular_u(0.0, s));
    EXPECT_TRUE(bs3_surface_singular_u(2.0, s));
    EXPECT_FALSE(bs3_surface_singular_u(1.0, s));
    EXPECT_FALSE(bs3_surface_singular_v(0.5, s));
    // Steps of 0.25 take u through 0 to 2 and v through 0 to 4, so the poles and both ends of the
    // periodic range are sampled. A rational net represents a sphere exactly, which is why the
    // bound is at rounding level rather than at a fit tolerance.
    for (int i = 0; i <= 8; ++i)
        for (int j = 0; j <= 16; ++j) {
            position p = bs3_surface_position(par_pos(0.25 * i, 0.25 * j), s);
            EXPECT_NEAR((p - position(0, 0, 0)).len(), 1.0, 1e-13);
        }
    bs3_surface_delete(s);
}

// Takes a surface apart into plain arrays and rebuilds it from them. The counts, forms and knots
// must come back in a shape that the constructor accepts unchanged.
TEST(Bs3SurfaceConstruction, ToArrayRoundTripsAndRejectsBadNets) {
    bs3_surface s = rational_sphere(2.0);
    int dim, ru, rv, fu, fv, pu, pv, nu, nv, du, dv, nku, nkv;
    position* cps;
    double *w, *ku, *kv;
    bs3_surface_to_array(s, dim, ru, rv, fu, fv, pu, pv, nu, nv, cps, w, du, nku, ku, dv, nkv, kv);
    // The knot array is two shorter than the textbook count of points + degree + 1, as the
    // outermost knot at each end is left out. With 5 points of degree 2 that is 6 knots instead of
    // 8.
    EXPECT_EQ(nku, nu + du - 1);
    EXPECT_EQ(fv, 2);
    // These start at 0 and are handed to the constructor as variables, not constants: the check of
    // qu against pu below holds only if the call writes the pole kind it found in the net back
    // into them.
    int qu = 0, qv = 0;
    bs3_surface again = bs3_surface_from_ctrlpts(du, ru, fu, qu, nu, dv, rv, fv, qv, nv, cps, w, 0, nku, ku, nkv,
                                                 kv, 0);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(bs3_surface_same(s, again));
    EXPECT_EQ(qu, pu);
    // A knot count that fits neither convention is refused.
    EXPECT_EQ(bs3_surface_from_ctrlpts(du, ru, fu, qu, nu, dv, rv, fv, qv, nv, cps, w, 0, nku - 1, ku, nkv, kv, 0),
              nullptr);
    EXPECT_EQ(bs_last_error(), bs_bad_counts);
    // The arrays handed out by bs3_surface_to_array belong to the caller. They are released only
    // here because both constructor calls above read them.
    delete[] cps;
    delete[] w;
    delete[] ku;
    delete[] kv;
    bs3_surface_delete(s);
    bs3_surface_delete(again);
}

// Compares analytic derivatives with central differences. The checks fix the layout of the
// results: d1 holds the u and v derivatives, d2 holds uu, uv and vv in that order.
TEST(Bs3SurfaceEval, DerivativesMatchFiniteDifferences) {
    bs3_surface sphere = rational_sphere(1.5);
    bs3_surface wiggle = bs3_surface_wiggle(4, 3, 1, 1, -2, 2, -1);
    for (bs3_surface s : {sphere, wiggle}) {
        par_box r = bs3_surface_range(s);
        for (int i = 1; i < 6; ++i)
            for (int j = 1; j < 6; ++j) {
                // The shifts keep the samples off the ends and the middle knot. On the sphere i =
                // 3 gives the fraction 0.51 and so u = 1.02, not the knot at 1, where a difference
                // taken across two spans need not match a second derivative. The fractions stay
                // between about 0.17 and 0.86, so a step of h never leaves the box.
                par_pos uv(r.u_range().interpolate(i / 6.0 + 0.01), r.v_range().interpolate(j / 6.0 + 0.02));
                // The truncation error of a central difference goes with h squared, about 1e-10,
                // and the rounding error with 1e-16 / h, about 1e-11. Both stay well below the
                // bounds used here.
                double h = 1e-5;
                position p, a, b, c, d;
                vector d1[2], d2[3], e1[2], e2[3], f1[2], f2[3];
                bs3_surface_eval(uv, s, p, d1, d2);
                bs3_surface_eval(par_pos(uv.u + h, uv.v), s, a, e1, e2);
                bs3_surface_eval(par_pos(uv.u - h, uv.v), s, b, f1, f2);
                EXPECT_LT(((a - b) / (2 * h) - d1[0]).len(), 1e-6);
                // Second derivatives are checked by differencing the analytic first derivatives.
                // Differencing positions twice would divide by h squared and raise rounding errors
                // to about 1e-6.
                EXPECT_LT(((e1[0] - f1[0]) / (2 * h) - d2[0]).len(), 1e-5);
                EXPECT_LT(((e1[1] - f1[1]) / (2 * h) - d2[1]).len(), 1e-5);
                // The e and f buffers are reused for the steps in v, so the u checks have to be
                // finished before this point.
                bs3_surface_eval(par_pos(uv.u, uv.v + h), s, c, e1, e2);
                bs3_surface_eval(par_pos(uv.u, uv.v - h), s, d, f1, f2);
                EXPECT_LT(((c - d) / (2 * h) - d1[1]).len(), 1e-6);
                EXPECT_LT(((e1[1] - f1[1]) / (2 * h) - d2[2]).len(), 1e-5);
            }
        bs3_surface_delete(s);
    }
}

TEST(Bs3SurfaceInvert, FindsTheNearestPointOnClosedAndSingularSurfaces) {
    bs3_surface s = rational_sphere(1.0);
    struct probe {
        position p;
    } probes[] = {
        {{3, 0.001, 0.2}},    // next to the seam of the periodic direction
        {{3, -0.001, -0.2}},  // the other side of the seam
        {{0.001, 0.002, 4}},  // above the north pole
        {{0, 0, -2}},         // exactly below the south pole
        {{-0.5, 0.3, 0.1}},   // inside
        {{1, 1, 1}},
    };
    // On a unit sphere about the origin the nearest point lies along the ray from the origin
    // through the probe, inside or outside alike: (0, 0, -2) must give (0, 0, -1). The normal is
    // checked too, even at a pole, where the v derivative vanishes and the cross product of the
    // derivatives gives no direction.
    for (const auto& c : probes) {
        position foot;
        unit_vector normal;
        par_pos uv;
        bs3_surface_perp(c.p, s, foot, normal, uv);
        position expected = position(0, 0, 0) + unit_vector(c.p - position(0, 0, 0));
        EXPECT_LT((foot - expected).len(), 1e-8) << c.p.x() << " " << c.p.y() << " " << c.p.z();
        EXPECT_TRUE(biparallel(normal, expected - position(0, 0, 0), 1e-6)) << c.p.x() << " " << c.p.z();
    }
    bs3_surface_delete(s);
}

TEST(Bs3SurfaceInterp, GridIsInterpolatedWithEndDirections) {
    const int nu = 6, nv = 5;
    std::vector<position> grid;
    // The v index runs fastest, so point (i, j) is at i * nv + j. The later lookups of row 2
    // depend on this order.
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) grid.emplace_back(i, j, 0.3 * std::sin(i * 0.7) * std::cos(j * 0.9));
    // The u end directions need one entry per v index, nv in all, and the v directions one per u
    // index, nu in all.
    std::vector<unit_vector> u_start(nv, unit_vector(1, 0, 0.2)), u_end(nv, unit_vector(1, 0, -0.2));
    u_end[2] = unit_vector(0, 0, 0);  // no direction given for row 2: its end chord is used
    std::vector<unit_vector> v_start(nu, unit_vector(0, 1, 0));
    bs3_surface s = bs3_surface_intp(nu, nv, grid.data(), u_start.data(), u_end.data(), v_start.data(), nullptr);
    ASSERT_NE(s, nullptr);
    // The parameters that the interpolation gave the grid points are not known here, so each point
    // is found again by inversion and has to lie on the surface.
    for (const position& p : grid) {
        par_pos uv = bs3_surface_invert(p, s);
        EXPECT_LT((bs3_surface_position(uv, s) - p).len(), 1e-9);
    }
    // Along the u = start side the u derivative points the given way.
    par_box r = bs3_surface_range(s);
    position p;
    vector d1[2];
    // All the directions given along this side are the same, so the derivative must be parallel to
    // them anywhere on it, not just at a grid point. Only the direction is compared, since its
    // length is left to the interpolation.
    bs3_surface_eval(par_pos(r.u_range().start_pt(), r.v_range().interpolate(0.5)), s, p, d1);
    EXPECT_TRUE(are_parallel(d1[0], vector(1, 0, 0.2), 1e-6));
    bs3_surface_eval(par_pos(r.u_range().interpolate(0.4), r.v_range().start_pt()), s, p, d1);
    EXPECT_TRUE(are_parallel(d1[1], vector(0, 1, 0), 1e-6));
    // Index 5 * 5 + 2 = 27 is the grid point at the u end of row 2, whose end direction was zero.
    // The expected tangent is the chord to it from point 22, its neighbour in u.
    par_pos row2 = bs3_surface_invert(grid[(nu - 1) * nv + 2], s);
    bs3_surface_eval(row2, s, p, d1);
    EXPECT_TRUE(are_parallel(d1[0], grid[(nu - 1) * nv + 2] - grid[(nu - 2) * nv + 2], 1e-9));
    bs3_surface_delete(s);
    // The fit passes through its grid as well.
    bs3_surface f = bs3_surface_fit(1e-4, nu, nv, grid.data(), nullptr, nullptr);
    ASSERT_NE(f, nullptr);
    EXPECT_LT((bs3_surface_position(bs3_surface_invert(grid[13], f), f) - grid[13]).len(), 1e-9);
    bs3_surface_delete(f);
    EXPECT_EQ(bs3_surface_intp(1, 3, grid.data(), nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(bs_last_error(), bs_too_few_points);
}

TEST(Bs3SurfaceFromCurves, SumOfCurvesIsTheTranslationalSurface) {
    bs3_curve a = bs3_curve_interp(4, std::vector<position>{{0, 0, 0}, {1, 0, 1}, {2, 0, 0}, {3, 0, 1}}.data(),
                                   nullptr, nullptr);
    // The line is parametrized from -1 to 1, so its parameter equals its y coordinate and the loop
    // below can use v directly.
    bs3_curve b = bs3_curve_make_line({5, -1, 0}, {5, 1, 0}, -1.0, 1.0);
    bs3_surface s = bs3_surface_sum_curves(a, b);
    ASSERT_NE(s, nullptr);
    interval ra = bs3_curve_range(a);
    for (int i = 0; i <= 4; ++i)
        for (int j = 0; j <= 4; ++j) {
            double u = ra.interpolate(i / 4.0), v = -1 + 0.5 * j;
            // The start of b is subtracted, so the surface contains a itself at v = -1 and the
            // position of b in space drops out. At v = 0 the points of a are moved by (0, 1, 0),
            // with no trace of the x = 5 of b.
            position expect = bs3_curve_position(u, a) + (bs3_curve_position(v, b) - bs3_curve_start(b));
            EXPECT_LT((bs3_surface_position(par_pos(u, v), s) - expect).len(), 1e-13);
        }
    // A rational profile is approximated within the default tolerance.
    bs3_curve arc = bs3_curve_make_rho_conic({0, 0, 0}, {1, 1, 0}, {2, 0, 0}, 0.7);
    bs3_surface t = bs3_surface_sum_curves(arc, b);
    ASSERT_NE(t, nullptr);
    position expect = bs3_curve_position(0.3, arc) + (bs3_curve_position(0.2, b) - bs3_curve_start(b));
    EXPECT_LT((bs3_surface_position(par_pos(0.3, 0.2), t) - expect).len(), bs_default_fit_tolerance());
    for (bs3_curve c : {a, b, arc}) delete c;
    bs3_surface_delete(s);
    bs3_surface_delete(t);
}

TEST(Bs3SurfaceFromCurves, CoonsPatchesMatchTheirBoundaries) {
    // The four curves do not run head to tail round the patch. c0 and c2 both run with increasing
    // u, at v = 0 and v = 1, while c3 and c1 both run with increasing v, at u = 0 and u = 1. Thus
    // c2 starts where c3 ends, at (0, 2, 0).
    bs3_curve c0 = bs3_curve_make_rho_conic({0, 0, 0}, {1, -0.5, 0.2}, {2, 0, 0}, 0.5);
    bs3_curve c1 = bs3_curve_make_line({2, 0, 0}, {2, 2, 0.5});
    bs3_curve c2 = bs3_curve_make_rho_conic({0, 2, 0}, {1, 2.5, 1}, {2, 2, 0.5}, 0.6);
    bs3_curve c3 = bs3_curve_make_line({0, 0, 0}, {0, 2, 0});
    bs3_surface four = bs3_surface_4crv(c0, c1, c2, c3);
    ASSERT_NE(four, nullptr);
    double tol = 10 * bs_default_fit_tolerance();
    for (int i = 0; i <= 10; ++i) {
        double s = i / 10.0;
        EXPECT_LT((bs3_surface_position(par_pos(s, 0), four) - bs3_curve_position(s, c0)).len(), tol);
        EXPECT_LT((bs3_surface_position(par_pos(1, s), four) - bs3_curve_position(s, c1)).len(), tol);
        EXPECT_LT((bs3_surface_position(par_pos(s, 1), four) - bs3_curve_position(s, c2)).len(), tol);
        EXPECT_LT((bs3_surface_position(par_pos(0, s), four) - bs3_curve_position(s, c3)).len(), tol);
    }
    // The third curve runs from the start of c0 to the end of c1 and becomes the u = 0 side. The v
    // = 1 side has no curve of its own and collapses to the corner (2, 2, 0.5), which the last
    // check in the loop expects for every u.
    bs3_curve diag = bs3_curve_make_line({0, 0, 0}, {2, 2, 0.5});
    bs3_surface three = bs3_surface_3crv(c0, c1, diag);
    ASSERT_NE(three, nullptr);
    for (int i = 0; i <= 10; ++i) {
        double s = i / 10.0;
        EXPECT_LT((bs3_surface_position(par_pos(s, 0), three) - bs3_curve_position(s, c0)).len(), tol);
        EXPECT_LT((bs3_surface_position(par_pos(0, s), three) - bs3_curve_position(s, diag)).len(), tol);
        EXPECT_LT((bs3_surface_position(par_pos(s, 1), three) - position(2, 2, 0.5)).len(), tol);
    }
    for (bs3_curve c : {c0, c1, c2, c3, diag}) delete c;
    bs3_surface_delete(four);
    bs3_surface_delete(three);
}

// A width of 6 and a depth of 4 give parameter ranges centred on zero, -3 to 3 and -2 to 2, with
// the parameters equal to x and y at the corners. The corners lie at z = 1, half the height of 2.
TEST(Bs3SurfaceWiggle, SidesLieInTheBoxAndCornersAtItsTop) {
    struct wiggle_case {
        int t[4];
    } cases[] = {{{0, 0, 0, 0}}, {{1, -1, 2, -2}}, {{-2, 2, -1, 1}}};
    for (const auto& c : cases) {
        bs3_surface w = bs3_surface_wiggle(6, 4, 2, c.t[0], c.t[1], c.t[2], c.t[3]);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(bs3_surface_range_u(w), interval(-3, 3));
        EXPECT_EQ(bs3_surface_range_v(w), interval(-2, 2));
        for (double u : {-3.0, 3.0})
            for (double v : {-2.0, 2.0})
                EXPECT_LT((bs3_surface_position(par_pos(u, v), w) - position(u, v, 1)).len(), 1e-6);
        for (int i = 0; i <= 8; ++i) {
            EXPECT_NEAR(bs3_surface_position(par_pos(-3, -2 + 0.5 * i), w).x(), -3.0, 1e-9);
            EXPECT_NEAR(bs3_surface_position(par_pos(-3 + 0.75 * i, 2), w).y(), 2.0, 1e-9);
        }
        bs3_surface_delete(w);
    }
    // The shape numbers from -2 to 2 are accepted above; 3 is refused with a null result.
    EXPECT_EQ(bs3_surface_wiggle(6, 4, 2, 3, 0, 0, 0), nullptr);
}

TEST(Bs3SurfaceLines, ParameterLinesLieOnTheSurface) {
    bs3_surface s = rational_sphere(1.0);
    // A u line is the one along which u runs, so the number given is its fixed v. A v line
    // likewise takes its fixed u.
    bs3_curve u_line = bs3_curve_u_param_line(s, 1.3);
    bs3_curve v_line = bs3_curve_v_param_line(s, 0.7);
    bs2_curve u_par = bs2_curve_u_param_line(s, 1.3);
    bs2_curve v_par = bs2_curve_v_param_line(s, 0.7);
    // The sphere is periodic in v, and the parameter-space line that runs along v has to keep this
    // property.
    EXPECT_TRUE(bs2_curve_periodic(v_par));
    EXPECT_EQ(bs3_curve_range(u_line), bs3_surface_range_u(s));
    for (int i = 0; i <= 10; ++i) {
        double u = 0.2 * i, v = 0.4 * i;
        EXPECT_LT((bs3_curve_position(u, u_line) - bs3_surface_position(par_pos(u, 1.3), s)).len(), 1e-13);
        EXPECT_LT((bs3_curve_position(v, v_line) - bs3_surface_position(par_pos(0.7, v), s)).len(), 1e-13);
        // The parameter-space lines use the running surface parameter as their own, so evaluating
        // at u must return (u, 1.3). The fixed coordinate gets a tighter bound than the running
        // one.
        par_pos w = bs2_curve_position(u, u_par);
        EXPECT_NEAR(w.u, u, 1e-13);
        EXPECT_NEAR(w.v, 1.3, 1e-15);
        par_pos q = bs2_curve_position(v, v_par);
        EXPECT_NEAR(q.u, 0.7, 1e-15);
        EXPECT_NEAR(q.v, v, 1e-13);
    }
    bs3_curve_delete(u_line);
    bs3_curve_delete(v_line);
    bs2_curve_delete(u_par);
    bs2_curve_delete(v_par);
    bs3_surface_delete(s);
}

TEST(Bs3SurfaceApproximate, FunctionIsWithinToleranceBySampling) {
    auto torus = [](double u, double v, const void*) {
        return position((3 + std::cos(v)) * std::cos(u), (3 + std::cos(v)) * std::sin(u), std::sin(v));
    };
    double reached = -1;
    bs3_surface s = bs3_surface_approximate(torus, nullptr, par_box(interval(0, 2), interval(0, 3)), 1e-5, &reached);
    ASSERT_NE(s, nullptr);
    EXPECT_LE(reached, 1e-5);
    double worst = 0;
    for (int i = 0; i <= 60; ++i)
        for (int j = 0; j <= 60; ++j) {
            // The small shifts move the samples off the regular grid, where a fit could be at its
            // best. They push the outermost samples out of the box, u to 2.001 and v to -0.001, so
            // the next two lines bring those back to 2 and 0.
            double u = 2.0 * i / 60 + 0.001, v = 3.0 * j / 60 - 0.001;
            u = std::min(u, 2.0);
            v = std::max(v, 0.0);
            worst = std::max(worst, (bs3_surface_position(par_pos(u, v), s) - torus(u, v, nullptr)).len());
        }
    EXPECT_LT(worst, 1e-5);
    bs3_surface_delete(s);
}

}  // namespace

namespace {

TEST(Bs3SurfaceConstruction, RefusesANetTooLargeToIndex) {
    // Only one point and one knot exist behind these pointers, so the refusal must rest on the
    // counts. 65536 * 65536 is 2^32, which a 32-bit product would wrap to 0 and so make look
    // harmless.
    position one(0, 0, 0);
    double knots[1] = {0};
    int pu = 0, pv = 0;
    // The counts alone overflow the index arithmetic: refused before any point is read.
    EXPECT_EQ(bs3_surface_from_ctrlpts(3, 0, 0, pu, 1 << 16, 3, 0, 0, pv, 1 << 16, &one, nullptr, 0, 1, knots, 1,
                                       knots, 0),
              nullptr);
    EXPECT_EQ(bs_last_error(), bs_bad_counts);
    EXPECT_EQ(bs3_surface_intp(1 << 16, 1 << 16, &one, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(bs_last_error(), bs_bad_counts);
}

}  // namespace

namespace {

TEST(Bs3SurfaceInvert, GlobalStartFindsTheNearestPointOfAWavySurface) {
    // Probes above and below a surface with several hills: the point found is as near as the
    // nearest of a dense sampling, and Newton reports a converged count within its bound.
    std::vector<position> grid;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) grid.emplace_back(i, j, std::sin(0.9 * i) * std::cos(0.8 * j));
    bs3_surface s = bs3_surface_intp(8, 8, grid.data(), nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(s, nullptr);
    par_box range = bs3_surface_range(s);
    std::vector<position> dense;
    // The 141 by 141 samples include the sides of the box, so probes whose nearest point is on the
    // boundary are covered as well.
    for (int i = 0; i <= 140; ++i)
        for (int j = 0; j <= 140; ++j)
            dense.push_back(bs3_surface_position(
                par_pos(range.u_range().interpolate(i / 140.0), range.v_range().interpolate(j / 140.0)), s));
    for (int k = 0; k < 25; ++k) {
        // The integer division k / 5 and the remainder k % 5 spread the probes over a 5 by 5 grid,
        // with z cycling through -1, 0 and 1. For k = 7 this gives (3.6, 1.55, 0). The offsets put
        // some probes beyond the edge of the surface, such as those with x = 7.1.
        position probe(7.0 * (k % 5) / 4.0 + 0.1, 7.0 * (k / 5) / 4.0 - 0.2, (k % 3) - 1.0);
        par_pos uv = bs3_surface_invert(probe, s);
        // The count describes the latest inversion, so it is read before any further one is made.
        int steps = bs_last_newton_iterations();
        double found = (bs3_surface_position(uv, s) - probe).len();
        double brute = HUGE_VAL;
        for (const position& q : dense) brute = std::min(brute, (q - probe).len());
        // The check is one-sided because the sampling only bounds the true minimum from above; a
        // converged foot is normally somewhat nearer than the best sample.
        EXPECT_LE(found, brute + 1e-9) << k;
        EXPECT_GE(steps, 0) << k;
        EXPECT_LT(steps, 60) << k;
    }
    bs3_surface_delete(s);
}

}  // namespace

namespace {

// Largest distance, over a grid of the piece's range, between the piece and the original.
double piece_gap(bs3_surface piece, bs3_surface original) {
    // The same parameters are used on both surfaces, so a piece with the right shape but shifted
    // or rescaled parameters also shows a gap.
    par_box r = bs3_surface_range(piece);
    double gap = 0.0;
    for (int i = 0; i <= 12; ++i)
        for (int j = 0; j <= 12; ++j) {
            par_pos uv(r.u_range().interpolate(i / 12.0), r.v_range().interpolate(j / 12.0));
            gap = std::max(gap, (bs3_surface_position(uv, piece) - bs3_surface_position(uv, original)).len());
        }
    return gap;
}

TEST(Bs3SurfaceSplit, PiecesEvaluateAsTheOriginalInBothDirections) {
    // The rational sphere (poles on the u sides, periodic in v) and a wavy polynomial net,
    // cut at a knot and between knots: each side keeps the original's points and parameters.
    std::vector<position> grid;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 7; ++j) grid.emplace_back(i, j, std::sin(0.9 * i) * std::cos(0.8 * j));
    // Every case owns a surface of its own, since a split changes the surface it is given.
    struct Case {
        bs3_surface surface;
        int along_v;
        double at;
    } cases[] = {
        {rational_sphere(2.0), 0, 1.0}, {rational_sphere(2.0), 0, 0.37}, {rational_sphere(2.0), 1, 2.5},
        {bs3_surface_intp(6, 7, grid.data(), nullptr, nullptr, nullptr, nullptr), 0, 0.4},
        {bs3_surface_intp(6, 7, grid.data(), nullptr, nullptr, nullptr, nullptr), 1, 0.61},
    };
    for (auto& c : cases) {
        ASSERT_NE(c.surface, nullptr);
        // The split trims the given surface to the low side and returns the high side. The copy
        // must be taken first, or nothing would be left to compare both pieces with.
        bs3_surface original = bs3_surface_copy(c.surface);
        par_box whole = bs3_surface_range(original);
        bs3_surface high = c.along_v ? bs3_surface_split_v(c.surface, c.at) : bs3_surface_split_u(c.surface, c.at);
        ASSERT_NE(high, nullptr);
        interval low_side = c.along_v ? bs3_surface_range(c.surface).v_range() : bs3_surface_range(c.surface).u_range();
        interval high_side = c.along_v ? bs3_surface_range(high).v_range() : bs3_surface_range(high).u_range();
        // The cut and the outer ends are compared exactly: the pieces must meet at the very value
        // asked for, without a rounding gap between their ranges.
        EXPECT_EQ(low_side.end_pt(), c.at);
        EXPECT_EQ(high_side.start_pt(), c.at);
        EXPECT_EQ(low_side.start_pt(), (c.along_v ? whole.v_range() : whole.u_range()).start_pt());
        EXPECT_EQ(high_side.end_pt(), (c.along_v ? whole.v_range() : whole.u_range()).end_pt());
        EXPECT_LT(piece_gap(c.surface, original), 1e-12) << c.along_v << " " << c.at;
        EXPECT_LT(piece_gap(high, original), 1e-12) << c.along_v << " " << c.at;
        EXPECT_TRUE(c.surface->data.valid());
        EXPECT_TRUE(high->data.valid());
        bs3_surface_delete(high);
        bs3_surface_delete(original);
        bs3_surface_delete(c.surface);
    }
}

TEST(Bs3SurfaceSplit, SubsetMatchesTheOriginalAndRefusesBoxesOutside) {
    bs3_surface sphere = rational_sphere(1.5);
    // The box takes in the knot at u = 1 and covers only 2.7 of the 4 units of v. The piece
    // therefore does not close, and the periodic flag must be dropped.
    bs3_surface piece = bs3_surface_subset(sphere, par_box(interval(0.3, 1.6), interval(0.5, 3.2)));
    ASSERT_NE(piece, nullptr);
    par_box r = bs3_surface_range(piece);
    EXPECT_EQ(r.u_range().start_pt(), 0.3);
    EXPECT_EQ(r.u_range().end_pt(), 1.6);
    EXPECT_EQ(r.v_range().start_pt(), 0.5);
    EXPECT_EQ(r.v_range().end_pt(), 3.2);
    EXPECT_EQ(bs3_surface_periodic_v(piece), 0);
    EXPECT_LT(piece_gap(piece, sphere), 1e-12);
    bs3_surface_delete(piece);
    // The whole range gives the same surface, periodic still.
    bs3_surface whole = bs3_surface_subset(sphere, bs3_surface_range(sphere));
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(bs3_surface_periodic_v(whole), 1);
    EXPECT_LT(piece_gap(whole, sphere), 1e-15);
    bs3_surface_delete(whole);
    // One box starts below u = 0, one has no length in u, and one ends at v = 4.5. The last is
    // refused although v is periodic: a box is not wrapped across the seam.
    for (par_box bad : {par_box(interval(-0.5, 1.0), interval(0.0, 1.0)), par_box(interval(0.5, 0.5), interval(0.0, 1.0)),
                        par_box(interval(0.0, 1.0), interval(1.0, 4.5))}) {
        EXPECT_EQ(bs3_surface_subset(sphere, bad), nullptr);
        EXPECT_EQ(bs_last_error(), bs_not_interior);
    }
    // A cut at the end of the range would leave an empty piece. The refusal must also leave the
    // surface as it was, hence the comparison with exactly zero.
    bs3_surface at_end = bs3_surface_copy(sphere);
    EXPECT_EQ(bs3_surface_split_u(at_end, 2.0), nullptr);
    EXPECT_EQ(bs_last_error(), bs_not_interior);
    EXPECT_EQ(piece_gap(at_end, sphere), 0.0);
    bs3_surface_delete(at_end);
    bs3_surface_delete(sphere);
}

}  // namespace

namespace {

TEST(Bs3SurfaceEval, RememberedSpansNeverChangeAResult) {
    // Parameters visited out of order, on knot lines, at the poles and past the seam: each
    // result equals, bit for bit, the one from a copy that remembers no span.
    bs3_surface s = rational_sphere(1.7);
    std::vector<par_pos> uvs;
    // The multipliers make consecutive parameters jump between spans: k = 4 gives (1.87, 2.14) and
    // k = 5 gives (0.27, 3.71). A span remembered from one evaluation is thus often wrong for the
    // next.
    for (int k = 0; k < 30; ++k) uvs.emplace_back(2.0 * ((k * 7) % 31) / 30.0, 4.0 * ((k * 11) % 29) / 28.0);
    for (double u : {0.0, 1.0, 2.0})
        for (double v : {0.0, 1.0, 3.0, 4.0, 5.5, -0.5}) uvs.emplace_back(u, v);
    for (const par_pos& uv : uvs) {
        // Evaluation up to second order fills six vectors: the point, two first derivatives and
        // three second ones.
        vector shared[6], fresh[6];
        // The same surface is evaluated throughout the loop, so it carries its remembered spans
        // from one parameter to the next. The copy is made anew each time and has both hints set
        // to -1, so it must search for its spans from scratch.
        s->data.evaluate(uv, 2, shared);
        bs_surface_data copy = s->data;
        copy.span_hint_u.set(-1);
        copy.span_hint_v.set(-1);
        copy.evaluate(uv, 2, fresh);
        for (int k = 0; k < 6; ++k)
            for (int c = 0; c < 3; ++c) EXPECT_EQ(shared[k][c], fresh[k][c]) << uv.u << " " << uv.v << " " << k;
    }
    bs3_surface_delete(s);
}

}  // namespace
