// Projections, distances and line intersections against closed forms; conic edges sampled
// densely against the conic through their triangle; the public function's refusals.
#include <gtest/gtest.h>

#include <cmath>

#include "makrin.hxx"
#include "solcore/curve.hxx"
#include "solcore/entity.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/options.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "constructors_fixture.hxx"

namespace {

// Checks geometric helpers in two layers: the direct functions for feet, distances, line
// intersections and conic edges, then the public conic call, which adds argument checks that an
// option can switch off. Inputs are chosen so that the answers can be worked out by hand, and most
// tests run tables of cases that identify themselves in failure messages. Several output arguments
// hold a recognisable value beforehand, which shows whether a call wrote to them. A conic edge
// comes back without an owner, so the test that receives one loses it at the end.
class GeometricUtilities : public ConstructorsTest {};

}  // namespace

TEST_F(GeometricUtilities, FeetAndDistancesOnPlanesAndLines) {
    const unit_vector tilted(1, 2, 2);  // (1, 2, 2) / 3
    // The tilted row uses (3, 6, 6), nine times the unit normal (1/3, 2/3, 2/3): the point lies on
    // the line, its distance to the plane is 9 and its foot there is the root. In the last row the
    // offset from the root is (0, -2, 1), at right angles to the axis, so the plane distance is 0
    // and the line distance is the square root of 4 + 1.
    struct { position point, root; unit_vector axis; position plane_foot, line_foot; double to_plane, to_line; } cases[] = {
        {position(3, 4, 5), position(0, 0, 0), unit_vector(0, 0, 1), position(3, 4, 0), position(0, 0, 5), 5, 5},
        {position(3, 6, 6), position(0, 0, 0), tilted, position(0, 0, 0), position(3, 6, 6), 9, 0},
        {position(1, -1, 2), position(1, 1, 1), unit_vector(1, 0, 0), position(1, -1, 2), position(1, 1, 1), 0,
         std::sqrt(5.0)},
    };
    for (const auto& c : cases) {
        EXPECT_LT(distance(zq_proj_pt_to_pl(c.point, c.root, c.axis), c.plane_foot), 1e-12);
        EXPECT_LT(distance(zq_proj_pt_to_line(c.point, c.root, c.axis), c.line_foot), 1e-12);
        EXPECT_NEAR(zq_dis_pt_to_pl(c.point, c.root, c.axis), c.to_plane, 1e-12);
        EXPECT_NEAR(zq_dis_pt_to_line(c.point, c.root, c.axis), c.to_line, 1e-12);
    }
}

TEST_F(GeometricUtilities, CrossingLinesMeetAtTheirCommonPoint) {
    // Lines through a known point from roots at various distances and angles, in planes of
    // several orientations.
    const position crossing(1, 2, 3);
    // Steps of 5 degrees from 5 to 175. The values 0 and 180 are left out because the lines would
    // coincide there and have no single common point.
    for (int a = 1; a < 36; ++a) {
        const double angle = a * M_PI / 36;
        const unit_vector dir1(1, 1, 0);
        const unit_vector side(0, 0, 1);
        const unit_vector dir2(std::cos(angle) * vector(dir1) + std::sin(angle) * vector(side));
        const position root1 = crossing - 2.5 * dir1;
        // The second root moves from 1.5 to 35.5 away along its own line while the crossing stays
        // fixed.
        const position root2 = crossing + (0.5 + a) * dir2;
        // Starts far from the crossing, so a call that returns 1 without writing the point fails
        // the distance check.
        position where(99, 99, 99);
        ASSERT_EQ(zq_inter_abs_ll(root1, dir1, root2, dir2, where), 1) << a;
        EXPECT_LT(distance(where, crossing), 1e-9) << a;
    }
}

TEST_F(GeometricUtilities, ParallelCoincidentAndSkewLines) {
    const unit_vector along(1, 0, 0);
    const position untouched(7, 7, 7);
    // Result 3 stands for lines that coincide within resabs, and the point is then the first root.
    // Result 0 stands for lines without a common point, and the caller's point keeps its value.
    // The rows sit on both sides of the limit: a gap of 0.5 resabs still coincides, 2 resabs does
    // not. In the skew row the lines cross at right angles with 2 resabs between them in z.
    struct { const char* name; position root2; unit_vector dir2; int result; bool where_is_root1; } cases[] = {
        {"half a tolerance apart", position(5, 0.5 * resabs, 0), along, 3, true},
        {"reversed and coincident", position(-3, 0, 0), unit_vector(-1, 0, 0), 3, true},
        {"two tolerances apart", position(5, 2 * resabs, 0), along, 0, false},
        {"skew by two tolerances", position(0, 1, 2 * resabs), unit_vector(0, 1, 0), 0, false},
    };
    for (const auto& c : cases) {
        position where = untouched;
        EXPECT_EQ(zq_inter_abs_ll(position(0, 0, 0), along, c.root2, c.dir2, where), c.result) << c.name;
        EXPECT_LT(distance(where, c.where_is_root1 ? position(0, 0, 0) : untouched), 1e-15) << c.name;
    }
}

TEST_F(GeometricUtilities, ConicEdgesLieOnTheirConicAndKeepTheTangents) {
    const position start(0, 0, 0), end(4, 0, 1);
    const unit_vector start_tangent(1, 2, 0), end_tangent(2, -4, 1);  // they meet at (2, 4, 0)
    position apex;
    ASSERT_EQ(zq_inter_abs_ll(start, start_tangent, end, end_tangent, apex), 1);
    // With w = rho / (1 - rho), 0.5 gives w = 1, a parabola; 0.2 gives 0.25, an ellipse; 0.8 gives
    // 4, a hyperbola; 0.9999 gives 9999, a very sharp hyperbola that hugs the two tangent lines.
    for (double rho : {0.5, 0.2, 0.8, 0.9999}) {
        EDGE* edge = zq_mk_ed_conic(start, start_tangent, end, end_tangent, rho);
        ASSERT_NE(edge, nullptr) << rho;
        ASSERT_NE(edge->start(), edge->end());
        EXPECT_EQ(edge->owner(), nullptr);
        // The links must hold in both directions: the edge knows its vertices and each vertex
        // leads back to the edge.
        EXPECT_EQ(edge->start()->edge(0), edge);
        EXPECT_EQ(edge->end()->edge(0), edge);
        EXPECT_LT(distance(edge->start_pos(), start), 1e-12);
        EXPECT_LT(distance(edge->end_pos(), end), 1e-12);
        const curve& conic = edge->geometry()->equation();
        const double t0 = edge->start_param(), t1 = edge->end_param();
        // The vertices hold the given points almost exactly, while the curve evaluated at the ends
        // of the edge's range is held to the modelling tolerance.
        EXPECT_LT(distance(conic.eval_position(t0), start), resabs);
        EXPECT_LT(distance(conic.eval_position(t1), end), resabs);
        // The dot product of two unit vectors is 1 when they point the same way, so a curve that
        // runs backwards gives -1 and fails too.
        EXPECT_NEAR(conic.eval_direction(t0) % start_tangent, 1.0, 1e-9) << rho;
        EXPECT_NEAR(conic.eval_direction(t1) % end_tangent, 1.0, 1e-9) << rho;
        // A point of the conic with barycentric coordinates (a, p, b) in the triangle start,
        // apex, end satisfies p² = 4 w² a b with the weight w = rho / (1 − rho); w = 1 is the
        // parabola.
        const double w = rho / (1 - rho);
        const vector u = apex - start, v = end - start;
        // Gram determinant of u and v. It is positive as long as the triangle has an area, which
        // the divisions below depend on.
        const double uu = u % u, uv = u % v, vv = v % v, det = uu * vv - uv * uv;
        for (int i = 1; i < 200; ++i) {
            const position x = conic.eval_position(t0 + (t1 - t0) * i / 200.0);
            const vector d = x - start;
            EXPECT_LT(std::fabs(d % normalise(u * v)), 1e-9) << "off the plane at " << i;
            // Writes d as p u + b v and takes the dot product with u and with v, which gives two
            // linear equations for p and b. At the middle of the parabola a = b = 0.25 and p =
            // 0.5, so p² and 4 w² a b are both 0.25.
            const double p = ((d % u) * vv - (d % v) * uv) / det;
            const double b = ((d % v) * uu - (d % u) * uv) / det;
            const double a = 1 - p - b;
            // The right side scales with w², and so does its rounding error, hence the growing
            // tolerance: 2e-9 for the parabola, about 0.1 at rho 0.9999.
            EXPECT_NEAR(p * p, 4 * w * w * a * b, 1e-9 * (1 + w * w)) << "rho " << rho << " sample " << i;
        }
        edge->lose();
    }
}

TEST_F(GeometricUtilities, ConicRefusals) {
    const position start(0, 0, 0), end(2, 0, 0);
    const unit_vector up(1, 1, 0), down(1, -1, 0), chord(1, 0, 0);
    // Rho must lie strictly between 0 and 1, and the tangents must meet in one apex away from the
    // end points. With the start tangent along the chord and the end tangent upright, the lines
    // meet at the end point itself and the triangle has no area. The skew row needs its own end
    // point: the line y = x at z = 0 passes the upright line through (2, 0) at a distance of √2.
    struct { const char* name; unit_vector start_tangent, end_tangent; position end; double rho; } cases[] = {
        {"rho 0", up, down, end, 0.0},
        {"rho 1", up, down, end, 1.0},
        {"rho above 1", up, down, end, 1.5},
        {"tangents along the chord", chord, chord, end, 0.5},
        {"parallel tangents apart", up, up, end, 0.5},
        {"apex at the end point", chord, unit_vector(0, 1, 0), end, 0.5},
        {"skew tangents", up, unit_vector(0, 0, 1), position(2, 0, 1), 0.5},
    };
    for (const auto& c : cases) EXPECT_EQ(zq_mk_ed_conic(start, c.start_tangent, c.end, c.end_tangent, c.rho), nullptr) << c.name;
}

TEST_F(GeometricUtilities, PublicConicChecksAndFailures) {
    // A marker address that is compared and never dereferenced. It tells a pointer left alone from
    // one set to null.
    EDGE* const untouched = reinterpret_cast<EDGE*>(0x10);
    const unit_vector up(1, 1, 0), down(1, -1, 0);
    const unit_vector zero = unit_vector::unit_vector_raw(0, 0, 0);
    // A null ident marks the row that passes the argument check, whose range includes 1, and then
    // fails in the construction. The two failures leave different traces: a refused argument keeps
    // the caller's pointer as it was, a failed construction sets it to null.
    struct { const char* name; unit_vector start_tangent, end_tangent; double rho; const char* ident; bool assigned; } cases[] = {
        {"zero start tangent", zero, down, 0.5, "NOT_POSITIVE", false},
        {"zero end tangent", up, zero, 0.5, "NOT_POSITIVE", false},
        {"rho out of range", up, down, 1.5, "OUT_OF_RANGE", false},
        {"rho 1 passes the check, makes nothing", up, down, 1.0, nullptr, true},
    };
    for (const auto& c : cases) {
        EDGE* edge = untouched;
        outcome result = api_mk_ed_conic(position(0, 0, 0), c.start_tangent, position(2, 0, 0), c.end_tangent, c.rho, edge);
        ASSERT_FALSE(result.ok()) << c.name;
        if (c.ident != nullptr) {
            EXPECT_STREQ(find_err_ident(result.error_number()), c.ident) << c.name;
            // The detail text must name the argument at fault. Among the rows with an ident, rho
            // is above 1 just in the one refused for it.
            EXPECT_NE(result.detail().find(c.rho > 1 ? "rho" : "tangent"), std::string::npos) << result.detail();
        } else {
            EXPECT_EQ(result.error_number(), kernel_api_errmod.message_code(0)) << c.name;
        }
        EXPECT_EQ(edge, c.assigned ? nullptr : untouched) << c.name;
    }
    EDGE* edge = nullptr;
    ASSERT_TRUE(api_mk_ed_conic(position(0, 0, 0), up, position(2, 0, 0), down, 0.5, edge).ok());
    ASSERT_NE(edge, nullptr);
    // The apex is (1, 1, 0): the parabola's middle lies halfway from the chord's middle to it.
    const curve& conic = edge->geometry()->equation();
    // Going from point to parameter and back returns the same point only if it lies on the curve;
    // for a point off the conic the result would land elsewhere.
    const position middle = conic.eval_position(conic.param(position(1, 0.5, 0)));
    EXPECT_LT(distance(middle, position(1, 0.5, 0)), 1e-9);
    edge->lose();
}

TEST_F(GeometricUtilities, WithCheckingOffAnOutOfRangeRhoMakesNothing) {
    // Without the checks, rho 1.5 reaches the construction and fails there. The result then
    // matches the rho 1 row above: the general error code and a null edge, where the checked call
    // reports OUT_OF_RANGE and leaves the pointer alone.
    find_option("api_checking")->set(0);
    EDGE* edge = reinterpret_cast<EDGE*>(0x10);
    outcome result = api_mk_ed_conic(position(0, 0, 0), unit_vector(1, 1, 0), position(2, 0, 0), unit_vector(1, -1, 0),
                                     1.5, edge);
    // Put back straight after the call, so that the setting does not carry over into later tests.
    find_option("api_checking")->reset();
    EXPECT_EQ(result.error_number(), kernel_api_errmod.message_code(0));
    EXPECT_EQ(edge, nullptr);
}
