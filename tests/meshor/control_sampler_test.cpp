/*
 * Checks the curvature sampling of control polygons on small hand-built nets, along with the
 * growable parameter array and vector helpers it is tested beside. Most tests follow one path:
 * build a net, create a sampler that receives pointers into the net's vectors, run DoSampling to
 * fill the marks and the turn angle, then read the marks or turn them into parameters. The net
 * therefore stays in scope for as long as its sampler is used. Marks have to be read before
 * GetSamplingParams, which overwrites them.
 */
#include "mesh_engine/control_sampler.hxx"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "solcore/tolerance.hxx"
#include "mesh_engine/par_values.hxx"

namespace {

// A control net of num_u x num_v points, u-major, with clamped knot vectors on [0, 1].
struct Net {
    int num_u, num_v, degree_u, degree_v;
    std::vector<position> points;
    std::vector<double> u_knots, v_knots;

    Net(int nu, int nv, int du, int dv) : num_u(nu), num_v(nv), degree_u(du), degree_v(dv) {
        points.resize(static_cast<size_t>(nu * nv));
        u_knots = clamped(nu, du);
        v_knots = clamped(nv, dv);
    }
    // Gives p + 1 zeros, the evenly spaced interior knots and p + 1 ones. For n = 6, p = 3 the
    // interior knots are 1/3 and 2/3, ten knots in total. When n <= p the middle loop does not
    // run, so nothing is divided by zero and 2(p + 1) knots result, such as 8 for n = 3, p = 3.
    static std::vector<double> clamped(int n, int p) {
        std::vector<double> k;
        for (int i = 0; i <= p; ++i) k.push_back(0.0);
        for (int i = 1; i < n - p; ++i) k.push_back(double(i) / (n - p));
        for (int i = 0; i <= p; ++i) k.push_back(1.0);
        return k;
    }
    // The v index runs fastest: in a 5 x 4 net, at(2, 1) is point 2 * 4 + 1 = 9.
    position& at(int iu, int iv) { return points[static_cast<size_t>(iu * num_v + iv)]; }
    // Passes raw pointers into this net's vectors together with their sizes, so resizing a vector
    // afterwards would leave the passed pointers dangling.
    Sampler sampler(Direction d) {
        return Sampler(points.data(), num_u, num_v, degree_u, degree_v, u_knots.data(),
                       v_knots.data(), int(u_knots.size()), int(v_knots.size()), d, 1.0, 1.0, 0, 0);
    }
};

// Each polygon along u follows the given (x, y) points; the rows are shifted in z.
Net net_along_u(const std::vector<std::pair<double, double>>& xy, int rows, int degree) {
    // The v degree is fixed at 1, and row iv lies at z = iv, so every row has the same shape along
    // u.
    Net net(int(xy.size()), rows, degree, 1);
    for (int iu = 0; iu < net.num_u; ++iu)
        for (int iv = 0; iv < rows; ++iv) net.at(iu, iv) = position(xy[iu].first, xy[iu].second, iv);
    return net;
}

// GetMarked is given no length, so the buffer must be sized from columns() first.
std::vector<int> marked(const Sampler& s) {
    std::vector<int> out(static_cast<size_t>(s.columns()));
    s.GetMarked(out.data());
    return out;
}

}  // namespace

TEST(ControlSampler, StraightPolygonMarksOnlyItsEndsAndDoesNotTurn) {
    Net net = net_along_u({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}, 1, 3);
    Sampler s = net.sampler(SAMPLE_ALONG_U);
    // Starting from -1 shows that DoSampling itself wrote the zero.
    double turn = -1.0;
    s.DoSampling(turn, 0.01, 15.0, 0.0);
    EXPECT_EQ(turn, 0.0);
    EXPECT_EQ(marked(s), (std::vector<int>{1, 0, 0, 0, 0, 1}));
}

TEST(ControlSampler, CurvatureEstimateFollowsDegreeAndOffset) {
    // One step: Q2 lies 1 off the line of the first leg of length 1; k = (p - 1) d / (p L^2).
    Net net = net_along_u({{0, 0}, {1, 0}, {2, 1}}, 1, 3);
    Sampler s = net.sampler(SAMPLE_ALONG_U);
    double turn = 0.0;
    s.DoSampling(turn, 0.0, 0.0, 0.0);
    // With p = 3, d = 1 and L = 1 the estimate is 2 * 1 / (3 * 1) = 2/3, expected at both end
    // columns, while the interior column stays 0.
    EXPECT_NEAR(s.mark(0, 0), 2.0 / 3.0, 1e-12);
    EXPECT_NEAR(s.mark(0, 2), 2.0 / 3.0, 1e-12);
    EXPECT_EQ(s.mark(0, 1), 0.0);
    // The legs are (1, 0) and (1, 1), so the polygon turns by 45 degrees, given in radians.
    EXPECT_NEAR(turn, std::atan(1.0), 1e-12);
}

TEST(ControlSampler, LegsBelowTheFloorGiveNoEstimateNorAngle) {
    // The same bend as a plain three-point polygon, but with the corner point doubled.
    Net bent = net_along_u({{0, 0}, {1, 0}, {2, 1}}, 1, 3);
    Net doubled = net_along_u({{0, 0}, {1, 0}, {1, 0}, {2, 1}}, 1, 3);
    double turn_bent = 0.0, turn_doubled = -1.0;
    Sampler a = bent.sampler(SAMPLE_ALONG_U);
    Sampler b = doubled.sampler(SAMPLE_ALONG_U);
    a.DoSampling(turn_bent, 0.0, 0.0, 0.0);
    b.DoSampling(turn_doubled, 0.0, 0.0, 0.0);
    // The plain bend turns by pi/4, about 0.785. Doubling the corner puts a zero-length leg
    // between the two directions, so they are never compared and the turn is 0.
    EXPECT_GT(turn_bent, 0.7);
    EXPECT_EQ(turn_doubled, 0.0);
    // The leg after a short one sets the direction the next step turns from: the corner at the
    // doubled point is skipped and the straight run after it does not turn.
    Net corner = net_along_u({{0, 0}, {1, 0}, {1, 0}, {1, 1}, {1, 2}}, 1, 3);
    Sampler c = corner.sampler(SAMPLE_ALONG_U);
    double turn_corner = -1.0;
    c.DoSampling(turn_corner, 0.0, 0.0, 0.0);
    EXPECT_EQ(turn_corner, 0.0);
}

TEST(ControlSampler, ManyPolygonsAreProcessedAtAStride) {
    struct Case { int rows; std::vector<int> expected; };
    // The expected rows fit a stride of rows / 8 rounded up: 1 for 8 rows, 2 for 9 and 3 for 17.
    // With 17 rows the walk ends at row 15, since 18 would be past the last row.
    const Case cases[] = {
        {8, {0, 1, 2, 3, 4, 5, 6, 7}},
        {17, {0, 3, 6, 9, 12, 15}},
        {9, {0, 2, 4, 6, 8}},
    };
    for (const Case& c : cases) {
        Net net = net_along_u({{0, 0}, {1, 0}, {2, 1}, {3, 3}}, c.rows, 3);
        Sampler s = net.sampler(SAMPLE_ALONG_U);
        double turn = 0.0;
        s.DoSampling(turn, 0.0, 0.0, 0.0);
        int count = 0;
        const int* rows = s.processed_rows(count);
        EXPECT_EQ(std::vector<int>(rows, rows + count), c.expected) << c.rows;
    }
}

TEST(ControlSampler, DirectionChoosesThePolygons) {
    // Curved along u, straight along v.
    Net net(5, 4, 3, 3);
    // Along u the z steps are 0.3, 0.9, 1.5 and 2.1, so the first two legs already differ by about
    // 0.44 radians. Along v z is constant and all legs are parallel.
    for (int iu = 0; iu < 5; ++iu)
        for (int iv = 0; iv < 4; ++iv) net.at(iu, iv) = position(iu, iv, 0.3 * iu * iu);
    double along_u = 0.0, along_v = -1.0;
    Sampler su = net.sampler(SAMPLE_ALONG_U);
    Sampler sv = net.sampler(SAMPLE_ALONG_V);
    EXPECT_EQ(su.columns(), 5);
    EXPECT_EQ(sv.columns(), 4);
    su.DoSampling(along_u, 0.0, 0.0, 0.0);
    sv.DoSampling(along_v, 0.0, 0.0, 0.0);
    EXPECT_GT(along_u, 0.1);
    EXPECT_EQ(along_v, 0.0);
}

TEST(ControlSampler, SamplesRunFromFirstToLastKnotWithIntermediatesOnShortNets) {
    // Straight, then a sharp bend: the jump in curvature marks interior columns.
    Net net = net_along_u({{0, 0}, {1, 0}, {2, 0}, {2.2, 1}, {2.3, 2}, {2.35, 3}}, 3, 3);
    Sampler s = net.sampler(SAMPLE_ALONG_U);
    double turn = 0.0;
    s.DoSampling(turn, 0.0, 0.0, 0.0);
    // Columns 1 and 3 (besides the ends) are marked by all three polygons.
    EXPECT_EQ(marked(s), (std::vector<int>{3, 3, 0, 3, 0, 3}));
    DAPAR_POS samples;
    s.GetSamplingParams(samples);
    // After locating, a sampled column holds its representative polygon.
    EXPECT_EQ(marked(s)[1], 0);
    // Four marked columns (0, 1, 3 and 5) plus one intermediate in each of the three gaps make 7.
    // The assertion stops the test before the element pointers below are dereferenced.
    ASSERT_EQ(samples.count(), 7);
    EXPECT_EQ(samples.element(0)->u, 0.0);
    EXPECT_EQ(samples.element(samples.count() - 1)->u, 1.0);
    // Odd indices are the intermediates: each lies strictly between its neighbours in u and takes
    // its v from the sample after it.
    for (int i = 1; i + 1 < samples.count(); i += 2) {
        EXPECT_GT(samples.element(i)->u, samples.element(i - 1)->u);
        EXPECT_LT(samples.element(i)->u, samples.element(i + 1)->u);
        EXPECT_EQ(samples.element(i)->v, samples.element(i + 1)->v);
    }
    for (int i = 0; i < samples.count(); ++i) {
        EXPECT_GE(samples.element(i)->v, 0.0);
        EXPECT_LE(samples.element(i)->v, 1.0);
    }
}

TEST(ControlSampler, UnmarkedEndsGiveNoSamples) {
    Net net = net_along_u({{0, 0}, {1, 0}, {2, 1}, {3, 3}}, 2, 3);
    Sampler s = net.sampler(SAMPLE_ALONG_U);
    DAPAR_POS samples;
    // DoSampling has not been called, so the end columns carry no marks.
    s.GetSamplingParams(samples);
    EXPECT_EQ(samples.count(), 0);
}

TEST(ControlSampler, ShortKnotVectorsGiveNoSamplesInsteadOfReadingPastThem) {
    Net net = net_along_u({{0, 0}, {1, 0}, {2, 1}, {3, 3}}, 2, 3);
    // Built directly because the count passed for the u knots is 3, while four points of degree 3
    // have 8 knots.
    Sampler s(net.points.data(), net.num_u, net.num_v, 3, 1, net.u_knots.data(),
              net.v_knots.data(), 3, int(net.v_knots.size()), SAMPLE_ALONG_U, 1, 1, 0, 0);
    double turn = 0.0;
    s.DoSampling(turn, 0.0, 0.0, 0.0);
    DAPAR_POS samples;
    s.GetSamplingParams(samples);
    EXPECT_EQ(samples.count(), 0);
}

TEST(ControlSampler, CopiesOwnTheirMarksAndFlipReverses) {
    Net net = net_along_u({{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 1, 3);
    Sampler s = net.sampler(SAMPLE_ALONG_U);
    double turn = 0.0;
    s.DoSampling(turn, 0.0, 0.0, 0.0);
    Sampler copy(s);
    // Starts with a single column, as the net has one row, so the assignment must also replace the
    // column count to give four marks.
    Sampler assigned = net.sampler(SAMPLE_ALONG_V);
    assigned = s;
    // Flipping the source after both copies were taken must leave their marks unchanged.
    s.FlipMarks();
    s.FlipMarks();
    Net other = net_along_u({{0, 0}, {1, 0}, {2, 0}, {2.2, 1}, {2.3, 2}, {2.35, 3}}, 1, 3);
    Sampler flipped = other.sampler(SAMPLE_ALONG_U);
    flipped.DoSampling(turn, 0.0, 0.0, 0.0);
    EXPECT_EQ(marked(copy), (std::vector<int>{1, 0, 0, 1}));
    EXPECT_EQ(marked(assigned), marked(copy));
    copy.FlipMarks();
    EXPECT_EQ(marked(assigned), (std::vector<int>{1, 0, 0, 1}));
    // An asymmetric mark pattern shows the reversal.
    const std::vector<int> before = marked(flipped);
    // Reversed, this becomes {1, 0, 1, 0, 1, 1}, which differs from the original, unlike the
    // symmetric {1, 0, 0, 1} above.
    ASSERT_EQ(before, (std::vector<int>{1, 1, 0, 1, 0, 1}));
    flipped.FlipMarks();
    EXPECT_EQ(marked(flipped), std::vector<int>(before.rbegin(), before.rend()));
}

TEST(ControlSampler, GrowableParameterArrayGrowsByTen) {
    DAPAR_POS a;
    EXPECT_EQ(a.capacity(), 5);
    // The sixth append exceeds the initial capacity of 5, which grows to 15.
    for (int i = 0; i < 6; ++i) a.append(PAR_POS(i, -i));
    EXPECT_EQ(a.capacity(), 15);
    EXPECT_EQ(a.last_index(), 5);
    DAPAR_POS b(a);
    a.clear();
    EXPECT_EQ(b.count(), 6);
    EXPECT_EQ(b.element(5)->v, -5.0);
    // An index past the last element gives null rather than spare capacity.
    EXPECT_EQ(b.element(6), nullptr);
}

TEST(ControlSampler, VectorHelpers) {
    vector x(1, 0, 0), y(0, 1, 0), nearly_x(1, 1e-9, 0), r;
    cross(x, y, r);
    EXPECT_EQ(r.z(), 1.0);
    // r still holds (0, 0, 1) from the first product, so a zero here means the short result was
    // written as zero.
    cross(x, nearly_x, r);
    EXPECT_EQ(r.z(), 0.0);  // 1e-9 is below resabs
    struct Case { vector a, b; int expected; };
    const Case cases[] = {
        {vector(0, 0, 1), vector(0, 0, -1), 1},
        {vector(0, 0, 1), vector(0, 0, 1), 0},
        {vector(0, 0, 0.001), vector(0, 0, -1), 0},  // too short to have a direction
        {vector(1, 0, 0), vector(-0.005, 1, 0), 0},  // a . b = -0.005, not below -0.01
    };
    for (Case c : cases) EXPECT_EQ(different_directions(c.a, c.b), c.expected);
}
