// The root finder of curve functions: roots and their types, touching and coincident roots,
// unset values, and values that are not computed twice.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "solcore/curve_functions.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"

namespace {
// f(t) with its derivatives given as functions of the parameter along a line.
class test_function : public CURVE_FUNCTION {
public:
    using fn = std::function<double(double)>;
    // Nothing here checks that df and ddf are the derivatives of f, so each test must pass
    // functions that match.
    test_function(BOUNDED_CURVE* bc, fn f, fn df, fn ddf) : CURVE_FUNCTION(bc, resnor), f_(f), df_(df), ddf_(ddf) {}
    CURVE_FVAL& curve_fval(CVEC& c) override {
        // One member is overwritten at each evaluation and returned by reference, so a result that
        // has to outlive the next evaluation must be copied first, as roots_of does with its end
        // values.
        value_.overwrite_cvec(c, f_(c.t()), df_(c.t()), ddf_(c.t()), 3);
        return value_;
    }

private:
    fn f_, df_, ddf_;
    CURVE_FVAL value_;
};

struct found_root {
    double t;
    int entry;
    int leave;
};

// Evaluates both ends of [a, b], runs the search between them and copies each root's parameter and
// types into plain records, so the tests need not hold pointers into the function's root list.
std::vector<found_root> roots_of(test_function& fn, double a, double b) {
    // The low value is copied before the high one is asked for, as the second evaluation writes to
    // the same value_ member. The unique_ptr owns the copy.
    std::unique_ptr<FVAL> low(fn.fval(a, 'U')->copy());
    std::unique_ptr<FVAL> high(fn.fval(b, 'U')->copy());
    fn.seek(low.get(), high.get(), 0);
    std::vector<found_root> found;
    for (ROOT* r = fn.first_root(); r; r = r->next())
        found.push_back({static_cast<CURVE_FVAL*>(r->fval())->t(), r->entry_type(), r->leave_type()});
    return found;
}

// The order of the members matters: bc takes the address of line, so line must be constructed
// first. The bounds -100 to 100 contain every interval searched below.
struct line_fixture {
    straight line{position(0, 0, 0), unit_vector(1, 0, 0)};
    BOUNDED_CURVE bc{&line, interval(-100, 100)};
};
}  // namespace

TEST(CurveFunctionRoots, SquareMinusTwoHasOneRisingRoot) {
    line_fixture l;
    test_function fn(&l.bc, [](double t) { return t * t - 2; }, [](double t) { return 2 * t; }, [](double) { return 2.0; });
    // The function is -2 at 0 and 2 at 2, and its slope at the root is about 2.83. Entry type 1
    // stands for this rise through zero.
    auto found = roots_of(fn, 0, 2);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NEAR(found[0].t, std::sqrt(2.0), 1e-9);
    EXPECT_EQ(found[0].entry, 1);
}

TEST(CurveFunctionRoots, CosineFallsThenRises) {
    line_fixture l;
    test_function fn(&l.bc, [](double t) { return std::cos(t); }, [](double t) { return -std::sin(t); },
                     [](double t) { return -std::cos(t); });
    // The cosine passes pi/2 with slope -1, which gives entry type 0, and 3 pi/2 with slope 1,
    // which gives type 1. The roots are expected in order of rising parameter.
    auto found = roots_of(fn, 0, 2 * M_PI);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_NEAR(found[0].t, M_PI / 2, 1e-9);
    EXPECT_EQ(found[0].entry, 0);
    EXPECT_NEAR(found[1].t, 3 * M_PI / 2, 1e-9);
    EXPECT_EQ(found[1].entry, 1);
}

TEST(CurveFunctionRoots, TouchingAndCloseRootsBetweenSamples) {
    line_fixture l;
    // (t - 0.3)^2 touches zero at 0.3 between samples.
    test_function touch(&l.bc, [](double t) { return (t - 0.3) * (t - 0.3); }, [](double t) { return 2 * (t - 0.3); },
                        [](double) { return 2.0; });
    auto touching = roots_of(touch, 0, 1);
    ASSERT_EQ(touching.size(), 1u);
    EXPECT_NEAR(touching[0].t, 0.3, 1e-6);
    // The function is positive on both sides of 0.3, so it neither falls nor rises through zero
    // there: a touching root has type 2.
    EXPECT_EQ(touching[0].entry, 2);
    // Two roots closer than the sample spacing: 0.3 and 0.305.
    test_function pair(&l.bc, [](double t) { return (t - 0.3) * (t - 0.305); }, [](double t) { return 2 * t - 0.605; },
                       [](double) { return 2.0; });
    // Both ends are positive, 0.0915 at 0 and 0.4865 at 1, and between the roots the function only
    // drops to -0.00000625, at 0.3025. The slopes of -0.005 and 0.005 at the roots give the types
    // 0 and 1.
    auto close = roots_of(pair, 0, 1);
    ASSERT_EQ(close.size(), 2u);
    EXPECT_NEAR(close[0].t, 0.3, 1e-9);
    EXPECT_EQ(close[0].entry, 0);
    EXPECT_NEAR(close[1].t, 0.305, 1e-9);
    EXPECT_EQ(close[1].entry, 1);
}

TEST(CurveFunctionRoots, CoincidentStretchHasItsEnd) {
    line_fixture l;
    // Falls from 0.25 to zero at 0.25, stays zero up to 0.75, then rises to 0.25 at 1.
    auto f = [](double t) { return t < 0.25 ? 0.25 - t : t > 0.75 ? t - 0.75 : 0.0; };
    auto df = [](double t) { return t < 0.25 ? -1.0 : t > 0.75 ? 1.0 : 0.0; };
    test_function fn(&l.bc, f, df, [](double) { return 0.0; });
    std::unique_ptr<FVAL> low(fn.fval(0, 'U')->copy());
    std::unique_ptr<FVAL> high(fn.fval(1, 'U')->copy());
    // The whole stretch of zeros must come back as one root, not as a series of them.
    ASSERT_EQ(fn.seek(low.get(), high.get(), 0), 1);
    ROOT* r = fn.first_root();
    ASSERT_NE(r->coi_region(), nullptr);
    // The ends of a stretch only have to be found to within 1/64, about 0.016, far looser than the
    // 1e-9 asked of a single crossing.
    EXPECT_NEAR(static_cast<CURVE_FVAL*>(r->fval())->t(), 0.25, 1.0 / 64);
    EXPECT_NEAR(static_cast<CURVE_FVAL*>(r->coi_region())->t(), 0.75, 1.0 / 64);
    // Entry and leave describe different ends of the stretch: the function falls into it at 0.25
    // and rises out of it at 0.75.
    EXPECT_EQ(r->entry_type(), 0);
    EXPECT_EQ(r->leave_type(), 1);
    r->set_types(2, 2);
    EXPECT_EQ(r->entry_type(), 2);
}

TEST(CurveFunctionRoots, ValueAskedTwiceIsNotRecomputed) {
    line_fixture l;
    test_function fn(&l.bc, [](double t) { return t; }, [](double) { return 1.0; }, [](double) { return 0.0; });
    CURVE_FVAL* first = fn.fval(0.5, 'U');
    // Read after the first value is computed, so that asking for 0.5 again must leave it unchanged
    // and the new parameter 0.6 must raise it by exactly one.
    long evaluations = fn.evaluations();
    CURVE_FVAL* again = fn.fval(0.5, 'U');
    EXPECT_EQ(first, again);
    EXPECT_EQ(fn.evaluations(), evaluations);
    EXPECT_NEAR(again->cvec().P().x(), 0.5, 1e-15);
    fn.fval(0.6, 'U');
    EXPECT_EQ(fn.evaluations(), evaluations + 1);
}

TEST(CurveFunctionRoots, UnsetValuesFindNothing) {
    line_fixture l;
    test_function fn(&l.bc, [](double) { return null_real; }, [](double) { return null_real; },
                     [](double) { return null_real; });
    // null_real marks a value as unset. The search must not take it for a number and report a
    // root.
    EXPECT_TRUE(roots_of(fn, 0, 1).empty());
    CURVE_FVAL unset;
    EXPECT_TRUE(is_null_real(unset.f()));
}
