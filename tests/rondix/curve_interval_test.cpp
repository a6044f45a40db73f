// Intervals on lines and circles: construction on periodic and open curves, membership, the
// common part of two intervals (wrapped ones included) and the errors of non-finite queries.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "rondix.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"

namespace {

constexpr double pi = 3.14159265358979323846;

struct curves {
    straight line{position(0, 0, 0), unit_vector(1, 0, 0)};
    // Unit circle: period 2 pi, range [-pi, pi], unit speed.
    ellipse circle;
};

const char* raised(const std::function<void()>& body) {
    static std::string ident;
    outcome result = api_frame("curve_interval_test", body);
    ident = result.ok() ? "" : result.error_ident();
    return ident.c_str();
}

TEST(CurveInterval, ConstructionOnPeriodicAndOpenCurves) {
    curves c;
    interval range = c.circle.param_range();
    ASSERT_NEAR(range.length(), 2 * pi, 1e-12);
    double lo = range.start_pt();

    // One whole period apart: both ends map to one value, so nothing is left.
    EXPECT_TRUE(curve_interval(lo, lo + 2 * pi, &c.circle).empty());
    // The same span given as an interval is the whole curve.
    EXPECT_TRUE(curve_interval(interval(lo, lo + 2 * pi), &c.circle).universal());

    // A pair across the seam: end below start after reduction, so the interval wraps.
    curve_interval wrapped(lo + 5.5, lo + 2 * pi + 0.5, &c.circle);
    ASSERT_TRUE(wrapped.finite());
    EXPECT_NEAR(wrapped.start_pt(), lo + 5.5, 1e-12);
    EXPECT_NEAR(wrapped.end_pt(), lo + 0.5, 1e-12);
    EXPECT_NEAR(wrapped.length(), 2 * pi - 5.5 + 0.5, 1e-12);
    // The middle of a wrapped interval lies across the seam: (lo + 3) moved by half a period.
    double m = lo + 3.0;
    double expected_mid = range.mid_pt() >= m ? m + pi : m - pi;
    EXPECT_NEAR(wrapped.mid_pt(), expected_mid, 1e-12);
    EXPECT_TRUE(wrapped >> (lo + 6.0));
    EXPECT_TRUE(wrapped >> (lo + 0.2));
    EXPECT_FALSE(wrapped >> (lo + 3.0));

    // On a line reversed or too short pairs are empty.
    EXPECT_TRUE(curve_interval(2.0, 1.0, &c.line).empty());
    EXPECT_TRUE(curve_interval(1.0, 1.0 + 0.5 * resabs, &c.line).empty());
    EXPECT_TRUE(curve_interval(1.0, 1.0 + 2 * resabs, &c.line).finite());
}

TEST(CurveInterval, MembershipAndEnds) {
    curves c;
    curve_interval finite(1.0, 2.0, &c.line);
    EXPECT_TRUE(finite >> 1.0);            // within tolerance of the start
    EXPECT_TRUE(finite >> (1.0 - 0.5 * resabs));
    EXPECT_FALSE(finite >> (1.0 - 2 * resabs));
    EXPECT_TRUE(finite.at_start(1.0 + 0.5 * resabs));
    EXPECT_FALSE(finite.at_start(1.5));
    EXPECT_TRUE(finite.at_end(2.0));

    curve_interval up_to(0, 3.0, &c.line);
    EXPECT_TRUE(up_to.start_unbounded());
    EXPECT_TRUE(up_to >> -100.0);
    EXPECT_FALSE(up_to >> 3.1);
    EXPECT_FALSE(up_to.at_start(-100.0));
    curve_interval all(1, &c.line);
    EXPECT_TRUE(all.at_end(42.0));
    EXPECT_TRUE(all >> 1e9);
    EXPECT_FALSE(curve_interval(0, &c.line) >> 0.0);

    // A wrapped interval across the seam can be shorter than the tolerance: it is small. On a
    // curve of even speed an interval that is not wrapped is long enough to be made.
    double lo = c.circle.param_range().start_pt();
    curve_interval seam(lo + 2 * pi - 0.4 * resabs, lo + 0.4 * resabs, &c.circle);
    ASSERT_TRUE(seam.finite());
    EXPECT_TRUE(seam.small());
    EXPECT_NEAR(seam.length(), 0.8 * resabs, 1e-12);
    EXPECT_FALSE(curve_interval(lo + 1.0, lo + 1.0 + 1.5 * resabs, &c.circle).small());
    EXPECT_FALSE(curve_interval(0, &c.line).small());
}

TEST(CurveInterval, NonFiniteQueriesRaise) {
    curves c;
    struct row {
        const char* what;
        std::function<void()> body;
    } rows[] = {
        {"start of up-to", [&] { (void)curve_interval(0, 2.0, &c.line).start_pt(); }},
        {"end of from", [&] { (void)curve_interval(1, 2.0, &c.line).end_pt(); }},
        {"mid of universal", [&] { (void)curve_interval(1, &c.line).mid_pt(); }},
        {"length of empty", [&] { (void)curve_interval(0, &c.line).length(); }},
    };
    for (const row& r : rows) EXPECT_STREQ(raised(r.body), "BL_CI_NOT_FINITE") << r.what;
    EXPECT_STREQ(raised([&] { (void)(curve_interval(1, &c.line) & curve_interval(1, &c.circle)); }),
                 "BL_CURVES_DIFFER");
    EXPECT_STREQ(raised([&] { (void)(curve_interval(1, &c.line) && curve_interval(1, &c.circle)); }),
                 "BL_CURVES_DIFFER");
}

TEST(CurveInterval, CommonPartOnALine) {
    curves c;
    auto I = [&](double s, double e) { return curve_interval(s, e, &c.line); };
    struct row {
        const char* what;
        curve_interval a, b;
        bool empty;
        double start, end;
    } rows[] = {
        {"inner operand", I(0, 3), I(1, 2), false, 1, 2},
        {"overlap", I(0, 2), I(1, 3), false, 1, 2},
        {"overlap reversed", I(1, 3), I(0, 2), false, 1, 2},
        {"touching", I(0, 1), I(1, 2), true, 0, 0},
        {"apart", I(0, 1), I(2, 3), true, 0, 0},
        {"from 3 with [1, 5]", curve_interval(1, 3.0, &c.line), I(1, 5), false, 3, 5},
        {"[1, 5] with up to 2", I(1, 5), curve_interval(0, 2.0, &c.line), false, 1, 2},
    };
    for (const row& r : rows) {
        curve_interval common = r.a & r.b;
        EXPECT_EQ(common.empty() != 0, r.empty) << r.what;
        if (!r.empty && common.finite()) {
            EXPECT_DOUBLE_EQ(common.start_pt(), r.start) << r.what;
            EXPECT_DOUBLE_EQ(common.end_pt(), r.end) << r.what;
        } else if (!r.empty) {
            ADD_FAILURE() << r.what << ": not finite";
        }
    }
    // Touching intervals have no common part, yet they are not disjoint.
    EXPECT_FALSE(I(0, 1) && I(1, 2));
    EXPECT_FALSE(disjoint(I(0, 1), I(1, 2)));
    EXPECT_TRUE(disjoint(I(0, 1), I(2, 3)));
    // The whole curve with a half-bounded interval gives the half-bounded one, no overlap.
    curve_interval from3(1, 3.0, &c.line);
    curve_interval common = curve_interval(1, &c.line) & from3;
    EXPECT_TRUE(common.end_unbounded());
    EXPECT_DOUBLE_EQ(common.start_pt(), 3.0);
    EXPECT_FALSE(curve_interval(1, &c.line) && from3);
    EXPECT_FALSE(disjoint(curve_interval(1, &c.line), from3));
    // Two intervals bounded on one side only keep the nearer bound.
    curve_interval from1(1, 1.0, &c.line);
    EXPECT_DOUBLE_EQ((from1 & from3).start_pt(), 3.0);
    EXPECT_DOUBLE_EQ((curve_interval(0, 1.0, &c.line) & curve_interval(0, 4.0, &c.line)).end_pt(), 1.0);
    EXPECT_TRUE((I(0, 1) & curve_interval(0, &c.line)).empty());
}

TEST(CurveInterval, CommonPartOfWrappedIntervals) {
    curves c;
    double lo = c.circle.param_range().start_pt();
    auto I = [&](double s, double e) { return curve_interval(lo + s, lo + e, &c.circle); };
    // [5, 1] wraps through the seam (2 pi is about 6.283).
    curve_interval a = I(5, 2 * pi + 1);
    ASSERT_TRUE(a.finite());
    ASSERT_LT(a.end_pt(), a.start_pt());
    struct row {
        const char* what;
        curve_interval a, b;
        bool empty;
        double start, end;  // offsets from the range start
    } rows[] = {
        {"both wrap", a, I(5.5, 2 * pi + 2), false, 5.5, 1},
        {"piece after seam", a, I(0.5, 3), false, 0.5, 1},
        {"piece before seam", a, I(4, 6), false, 5, 6},
        {"inside first piece", a, I(5.2, 6), false, 5.2, 6},
        {"outside", a, I(2, 4), true, 0, 0},
        {"b wraps, a after seam", I(0.5, 3), a, false, 0.5, 1},
    };
    for (const row& r : rows) {
        curve_interval common = r.a & r.b;
        EXPECT_EQ(common.empty() != 0, r.empty) << r.what;
        if (!r.empty) {
            ASSERT_TRUE(common.finite()) << r.what;
            EXPECT_NEAR(common.start_pt(), lo + r.start, 1e-12) << r.what;
            EXPECT_NEAR(common.end_pt(), lo + r.end, 1e-12) << r.what;
        }
    }
    EXPECT_TRUE(a && I(0.5, 3));
    EXPECT_TRUE(disjoint(a, I(2, 4)));
}

}  // namespace
