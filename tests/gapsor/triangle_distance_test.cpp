// The triangle distance kit against an independent closest-pair computation on random triangle
// pairs (fixed seed), with parallel, crossing and degenerate pairs, and the disqualification
// and point-in-polygon rules on their boundary cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "gapsor.hxx"
#include "solcore/tolerance.hxx"

namespace {

// Exact equality of two points.
bool exactly_equal(const position& a, const position& b) {
    // Coordinates are compared with ==, with no tolerance, so this suits only results expected to
    // be an input point handed back or the same point given twice. Computed points go through
    // wvk_distance2 and a bound instead.
    return a.x() == b.x() && a.y() == b.y() && a.z() == b.z();
}

double inner(const vector& a, const vector& b) { return a.x() * b.x() + a.y() * b.y() + a.z() * b.z(); }

// The closest point of segment a..b to p, by clamping the projection.
position closest_on_segment(const position& p, const position& a, const position& b) {
    const vector ab = b - a;
    const double len2 = inner(ab, ab);
    // Coincident ends would make the division below 0/0 and the clamp would pass the NaN on; the
    // segment is then just the point a.
    if (len2 == 0.0) return a;
    const double t = std::clamp(inner(p - a, ab) / len2, 0.0, 1.0);
    return a + t * ab;
}

// Squared distance between two segments, by clamped parameters (each end solved against the
// other line, then the ends of both).
double segment_segment2(const position& p1, const position& q1, const position& p2, const position& q2) {
    const vector d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    const double a = inner(d1, d1), e = inner(d2, d2), f = inner(d2, r);
    double s = 0.0, t = 0.0;
    // Lengths this small are treated as points, which keeps a and e out of the divisors below.
    // With two points the distance is simply that of p1 and p2.
    if (a <= 1e-300 && e <= 1e-300) return inner(r, r);
    if (a <= 1e-300) {
        t = std::clamp(f / e, 0.0, 1.0);
    } else {
        const double c = inner(d1, r);
        if (e <= 1e-300) {
            s = std::clamp(-c / a, 0.0, 1.0);
        } else {
            const double b = inner(d1, d2), denom = a * e - b * b;
            // denom is a * e times the squared sine of the angle between the segments, so it
            // vanishes when they are parallel. Any s serves as a start then, and s = 0 is taken; t
            // and the end cases below still find a nearest pair.
            s = denom > 1e-300 ? std::clamp((b * f - c * e) / denom, 0.0, 1.0) : 0.0;
            // The best t for this s. If it falls outside 0..1 it is moved to that end and s is
            // solved again for that end point. For (0,0,0)-(1,0,0) and (2,1,0)-(2,3,0), s = 2 is
            // clamped to 1 and t = -0.5 becomes 0, so s is solved again to 1 and the squared
            // distance is 2.
            t = (b * s + f) / e;
            if (t < 0.0) {
                t = 0.0;
                s = std::clamp(-c / a, 0.0, 1.0);
            } else if (t > 1.0) {
                t = 1.0;
                s = std::clamp((b - c) / a, 0.0, 1.0);
            }
        }
    }
    const position c1 = p1 + s * d1, c2 = p2 + t * d2;
    return wvk_distance2(c1, c2);
}

// Squared distance of a point to a triangle: the plane foot when it lies inside (barycentric
// test), else the nearest edge.
double point_triangle2(const position& p, const Triangle& t) {
    // The * of two vectors is the cross product here, so n is not of unit length: it is twice the
    // triangle's area long.
    const vector n = (t.p2 - t.p1) * (t.p3 - t.p1);
    const double n2 = inner(n, n);
    double best = std::min({wvk_distance2(p, closest_on_segment(p, t.p1, t.p2)),
                            wvk_distance2(p, closest_on_segment(p, t.p2, t.p3)),
                            wvk_distance2(p, closest_on_segment(p, t.p3, t.p1))});
    // A triangle with collinear or coincident corners has no usable normal, and dividing by n2
    // would only magnify rounding. Its edges already cover the whole of it, so the edge distance
    // is the answer.
    if (n2 < 1e-24) return best;
    // Dividing by the squared length makes up for n not being a unit vector: h * n is exactly the
    // offset of p from the plane.
    const double h = inner(p - t.p1, n) / n2;
    const position f = p - h * n;
    // Each value is positive when the foot lies on the inner side of one edge. As n comes from the
    // same corner order, the signs hold for either winding; a zero, on an edge, counts as inside.
    const double w1 = inner((t.p3 - t.p2) * (f - t.p2), n), w2 = inner((t.p1 - t.p3) * (f - t.p3), n),
                 w3 = inner((t.p2 - t.p1) * (f - t.p1), n);
    if (w1 >= 0 && w2 >= 0 && w3 >= 0) best = std::min(best, wvk_distance2(p, f));
    return best;
}

// Whether segment a..b meets the triangle (not in its plane).
bool segment_pierces(const position& a, const position& b, const Triangle& t) {
    const vector n = (t.p2 - t.p1) * (t.p3 - t.p1);
    const double da = inner(a - t.p1, n), db = inner(b - t.p1, n);
    // Equal offsets mean the segment runs parallel to the plane or lies in it, or that the
    // triangle is degenerate and n is zero. Returning here also keeps da - db from being zero in
    // the next step.
    if ((da > 0 && db > 0) || (da < 0 && db < 0) || da == db) return false;
    // The offsets change linearly along the segment, so da = 1 and db = -3 put the crossing a
    // quarter of the way from a to b.
    const position x = a + (da / (da - db)) * (b - a);
    const double w1 = inner((t.p3 - t.p2) * (x - t.p2), n), w2 = inner((t.p1 - t.p3) * (x - t.p3), n),
                 w3 = inner((t.p2 - t.p1) * (x - t.p1), n);
    return w1 >= 0 && w2 >= 0 && w3 >= 0;
}

// Two triangles that do not cross are nearest either at a corner of one and a point of the other,
// or at a point on an edge of each. So six corner tests and nine edge pairs are enough, once an
// edge piercing the other triangle has been ruled out. Overlap within one plane is not seen as
// piercing, but a corner inside or two crossing edges still bring the minimum to zero.
double reference_distance2(const Triangle& s, const Triangle& t) {
    const position a[3] = {s.p1, s.p2, s.p3}, b[3] = {t.p1, t.p2, t.p3};
    double best = wvk_huge;
    for (int i = 0; i < 3; ++i) {
        if (segment_pierces(a[i], a[(i + 1) % 3], t) || segment_pierces(b[i], b[(i + 1) % 3], s)) return 0.0;
        best = std::min({best, point_triangle2(a[i], t), point_triangle2(b[i], s)});
        for (int j = 0; j < 3; ++j)
            best = std::min(best, segment_segment2(a[i], a[(i + 1) % 3], b[j], b[(j + 1) % 3]));
    }
    return best;
}

// best goes in as the bound to beat and comes back as the squared distance, so it starts at
// wvk_huge to let the pair count as an improvement. The ASSERT leaves only this helper; a calling
// loop goes on to its next pair.
void expect_kit_matches_reference(const Triangle& s, const Triangle& t, const char* kind) {
    double best = wvk_huge;
    position q1, q2;
    ASSERT_EQ(wvk_improve_dist2_tri_tri(s, t, best, q1, q2), 1) << kind;
    const double expected = std::sqrt(reference_distance2(s, t));
    // Roots are compared, and near contact a root magnifies error: 1e-12 in the square is 1e-6 in
    // the distance. Hence a looser bound than for the points, which must reproduce best itself.
    EXPECT_NEAR(std::sqrt(best), expected, 2e-6) << kind;
    EXPECT_NEAR(std::sqrt(wvk_distance2(q1, q2)), std::sqrt(best), 1e-9) << kind;
    EXPECT_LT(point_triangle2(q1, s), 1e-16) << kind << ": q1 is off the first triangle";
    EXPECT_LT(point_triangle2(q2, t), 1e-16) << kind << ": q2 is off the second triangle";
}

position random_point(std::mt19937& rng, double scale, const vector& offset) {
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    return position(unit(rng) * scale, unit(rng) * scale, unit(rng) * scale) + offset;
}

TEST(TriangleDistanceKit, RandomPairsMatchTheReference) {
    std::mt19937 rng(20261227);
    std::uniform_real_distribution<double> spread(0.0, 3.0);
    for (int k = 0; k < 400; ++k) {
        const Triangle s(random_point(rng, 1, vector()), random_point(rng, 1, vector()), random_point(rng, 1, vector()));
        // Each triangle lies in a cube of half-width 1 about its offset. With x from 0 to 3 and y
        // and z within 1.5 of zero, the pairs run from overlapping cubes to cubes that are clear
        // of each other.
        const vector offset(spread(rng), spread(rng) - 1.5, spread(rng) - 1.5);
        const Triangle t(random_point(rng, 1, offset), random_point(rng, 1, offset), random_point(rng, 1, offset));
        expect_kit_matches_reference(s, t, "random");
    }
}

TEST(TriangleDistanceKit, ParallelAndDegeneratePairsMatchTheReference) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> lift(0.1, 2.0);
    for (int k = 0; k < 100; ++k) {
        const Triangle s(random_point(rng, 1, vector()), random_point(rng, 1, vector()), random_point(rng, 1, vector()));
        const vector n = s.normal();
        // The constant part generally slides the copy sideways as well, so its corners need not
        // lie straight above their partners.
        const vector shift = lift(rng) * n + vector(0.3, -0.2, 0.1);
        // Parallel planes, every edge parallel to its partner.
        expect_kit_matches_reference(s, Triangle(s.p1 + shift, s.p2 + shift, s.p3 + shift), "parallel");
        // Collinear corners, and two coincident corners: segments, not triangles.
        const position m = interpolate(0.25, s.p1, s.p2);
        expect_kit_matches_reference(Triangle(s.p1, m, s.p2), Triangle(s.p1 + shift, s.p2 + shift, s.p3 + shift),
                                     "collinear");
        expect_kit_matches_reference(s, Triangle(s.p3 + shift, s.p3 + shift, s.p1 + shift), "coincident corners");
        // A point triangle.
        expect_kit_matches_reference(Triangle(s.p2 + shift, s.p2 + shift, s.p2 + shift), s, "point");
    }
}

TEST(TriangleDistanceKit, CrossingTrianglesGiveZeroAtThePiercingPoint) {
    // This triangle lies in z = 0. The other has one corner below and two above, so two of its
    // edges pierce it, at (0.1, 0, 0) and (0, 0.15, 0); either point is accepted.
    const Triangle s(position(-1, -1, 0), position(1, -1, 0), position(0, 1, 0));
    const Triangle t(position(0, 0, -1), position(0.2, 0, 1), position(0, 0.3, 1));
    double best = wvk_huge;
    position q1, q2;
    ASSERT_EQ(wvk_improve_dist2_tri_tri(s, t, best, q1, q2), 1);
    EXPECT_EQ(best, 0.0);
    EXPECT_TRUE(exactly_equal(q1, q2));
    EXPECT_NEAR(q1.z(), 0.0, 1e-12);
}

TEST(TriangleDistanceKit, DisqualificationRule) {
    EXPECT_EQ(wvk_dist2_disqualify(1e300, wvk_huge), 0);
    EXPECT_EQ(wvk_dist2_disqualify(2.0, 2.0), 1);
    // A gain as small as 1e-13 counts as no gain, just like a tie, so rounding alone cannot
    // replace the best pair.
    EXPECT_EQ(wvk_dist2_disqualify(1.0 - 1e-13, 1.0), 1);
    EXPECT_EQ(wvk_dist2_disqualify(0.99, 1.0), 0);
    EXPECT_EQ(wvk_dist2_disqualify(3.0, 1.0), 1);
}

TEST(TriangleDistanceKit, BoxAndIntervalDistances) {
    EXPECT_EQ(wvk_inter_interval_distance(3, 4, 0, 1), 2.0);
    EXPECT_EQ(wvk_inter_interval_distance(0, 1, 3, 4), 2.0);
    EXPECT_EQ(wvk_inter_interval_distance(0, 2, 1, 4), 0.0);
    const box a(position(0, 0, 0), position(1, 1, 1)), b(position(3, 2, 1), position(4, 3, 2));
    // The boxes are 2 apart in x and 1 in y and touch in z, giving 4 + 1 + 0. That 5 is why a best
    // of 4 rejects the pair below and a best of 9 keeps it.
    EXPECT_DOUBLE_EQ(wvk_box_box_distance2(a, b), 4.0 + 1.0);
    EXPECT_DOUBLE_EQ(wvk_pt_box_distance2(position(-1, 0.5, 3), a), 1.0 + 4.0);
    EXPECT_EQ(wvk_box_disqualify(a, b, 4.0), 1);
    EXPECT_EQ(wvk_box_disqualify(a, b, 9.0), 0);
}

TEST(TriangleDistanceKit, LineLineDistanceAndParallelFallback) {
    position c1, c2;
    // Skew lines: x axis and the line through (0, 0, 2) along y.
    EXPECT_NEAR(wvk_dist2_line_line(position(5, 0, 0), unit_vector(1, 0, 0), position(0, 7, 2), unit_vector(0, 1, 0), c1, c2),
                4.0, 1e-12);
    EXPECT_NEAR(wvk_distance2(c1, position(0, 0, 0)), 0.0, 1e-20);
    EXPECT_NEAR(wvk_distance2(c2, position(0, 0, 2)), 0.0, 1e-20);
    // Parallel: point-to-line from the first line's point.
    EXPECT_NEAR(wvk_dist2_line_line(position(1, 0, 0), unit_vector(1, 0, 0), position(0, 3, 0), unit_vector(-1, 0, 0), c1, c2),
                9.0, 1e-12);
    EXPECT_TRUE(exactly_equal(c1, position(1, 0, 0)));
    EXPECT_NEAR(wvk_distance2(c2, position(1, 3, 0)), 0.0, 1e-20);
    // A zero-length direction (a segment of no length) takes the parallel branch.
    EXPECT_NEAR(wvk_dist2_line_line(position(1, 1, 0), unit_vector(0, 0, 0), position(0, 0, 0), unit_vector(1, 0, 0), c1, c2),
                1.0, 1e-12);
    EXPECT_TRUE(std::isfinite(c2.x()) && std::isfinite(c2.y()) && std::isfinite(c2.z()));
}

TEST(TriangleDistanceKit, PointInPolygonCountsEachVertexOnce) {
    const Wvk_pt2 square[5] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}};
    struct probe {
        Wvk_pt2 p;
        int inside;
    } probes[] = {{{1, 1}, 1}, {{3, 1}, 0}, {{-1, 1}, 0}, {{1, 3}, 0}, {{3, 2}, 0}, {{3, 0}, 0}, {{1, 0}, 0}};
    for (const probe& c : probes) EXPECT_EQ(wvk_pt_in_poly(c.p, square, 5), c.inside) << c.p.x << "," << c.p.y;
    // A ray through the apex of a triangle crosses it only once below.
    const Triangle t(position(0, 0, 0), position(2, 0, 0), position(1, 1, 0));
    EXPECT_EQ(wvk_pt_in_tri(position(1, 0.5, 0), t), 1);
    EXPECT_EQ(wvk_pt_in_tri(position(3, 1, 0), t), 0);
    EXPECT_EQ(wvk_pt_in_tri(position(1, 0.5, 7), t), 1);  // tested in the triangle's plane
    EXPECT_EQ(wvk_pt_in_tri(position(1, 0.5, 0), Triangle(position(0, 0, 0), position(1, 0, 0), position(2, 0, 0))), 0);
}

TEST(TriangleDistanceKit, FrameAndOrthogonalVectors) {
    const Triangle t(position(1, 1, 1), position(3, 1, 1), position(1, 4, 1));
    position o;
    unit_vector x, y, n;
    wvk_extract_tri_plane(t, o, x, y, n);
    EXPECT_TRUE(exactly_equal(o, t.p1));
    EXPECT_NEAR(x.x(), 1.0, 1e-15);
    EXPECT_NEAR(std::fabs(n.z()), 1.0, 1e-15);
    EXPECT_NEAR(inner(x, y), 0.0, 1e-15);
    EXPECT_TRUE(exactly_equal(t.centroid(), position(5.0 / 3.0, 2.0, 1.0)));
    // Both directions of the x axis are tried because a perpendicular built against one fixed axis
    // would vanish for a vector along that axis.
    for (const unit_vector& v : {unit_vector(1, 0, 0), unit_vector(-1, 0, 0), unit_vector(0.3, 0.4, 0.5)}) {
        const unit_vector w = wvk_ortho_vec(v);
        EXPECT_NEAR(w.len(), 1.0, 1e-12);
        EXPECT_NEAR(inner(v, w), 0.0, 1e-12);
    }
}

}  // namespace
