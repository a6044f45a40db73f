// Parameter arrays and piecewise-linear functions: growth, monotone adding, lookups, remapping,
// areas and the step that collects an area.
#include <gtest/gtest.h>

#include "meshor.hxx"
#include "mesh_engine/param_arrays.hxx"

namespace {
// Checks growable arrays of doubles and the piecewise-linear function built from them.
// make_function puts the break parameters into a PARAMARR and the values into a DOUBLEARR, one
// value for each parameter, and joins them in a PCLINFUN whose areas and steps are then tested.
// The last argument of PARAMARR is its sense, 1 for increasing and 0 for decreasing, so the
// parameters passed here have to rise.
PCLINFUN make_function(std::initializer_list<double> ps, std::initializer_list<double> ys) {
    std::vector<double> p(ps);
    DOUBLEARR y;
    for (double v : ys) y.append(v);
    return PCLINFUN(PARAMARR(p.data(), static_cast<int>(p.size()), 1e-9, 1), y);
}
}  // namespace

TEST(ParamArrays, DoubleArrayGrowsByTenAndChecksIndices) {
    DOUBLEARR a;
    EXPECT_EQ(a.capacity(), 5);
    // Five values fill the initial room exactly. The sixth makes the capacity 5 + 10 = 15.
    for (int i = 0; i < 5; ++i) a.append(i);
    EXPECT_EQ(a.capacity(), 5);
    a.append(5);
    EXPECT_EQ(a.capacity(), 15);
    EXPECT_EQ(a.size(), 6);
    EXPECT_EQ(*a.element(5), 5.0);
    EXPECT_EQ(a.element(6), nullptr);
    EXPECT_EQ(a.element(-1), nullptr);
    EXPECT_EQ(a.max(), 5.0);
    EXPECT_EQ(a.mean(), 2.5);
    DOUBLEARR zeros(3);
    EXPECT_EQ(zeros.size(), 3);
    EXPECT_EQ(*zeros.element(2), 0.0);
    zeros.append(7);  // follows the zeros: every value reported is held
    EXPECT_EQ(zeros.size(), 4);
    EXPECT_EQ(*zeros.element(3), 7.0);
    EXPECT_EQ(*zeros.element(0), 0.0);
    EXPECT_EQ(zeros.mean(), 7.0 / 4);
    // The copy has its own storage: appending to it leaves the source at four values.
    DOUBLEARR copy(zeros);
    copy.append(1);
    EXPECT_EQ(copy.size(), 5);
    EXPECT_EQ(zeros.size(), 4);
    copy = a;
    EXPECT_EQ(copy.size(), 6);
    EXPECT_EQ(DOUBLEARR().mean(), 0.0);
}

// A reserve is room, not values: the size counts only parameters added.
TEST(ParamArrays, ParameterArrayRefusesStepsWithinTheTolerance) {
    PARAMARR up(4, 0.001, 1);
    EXPECT_EQ(up.size(), 0);
    EXPECT_EQ(up.addElement(0), 1);
    // 0.0005 is less than 0.001 beyond the last parameter, so it is refused with 0 and the size
    // does not change.
    EXPECT_EQ(up.addElement(0.0005), 0);
    EXPECT_EQ(up.addElement(1), 1);
    EXPECT_EQ(up.lastUsedIndex(), 1);
    EXPECT_EQ(up.size(), 2);
    EXPECT_EQ(*up.element(1), 1.0);
    EXPECT_EQ(up.element(2), nullptr);
    PARAMARR down(2, 0.1, 0);
    EXPECT_EQ(down.addElement(1), 1);
    // In a decreasing array 1.5 after 1 goes the wrong way and is refused.
    EXPECT_EQ(down.addElement(1.5), 0);
    EXPECT_EQ(down.addElement(0.5), 1);
    // Adds -1 to -20, well past the reserve of two: 2 + 20 = 22 parameters.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(down.addElement(-i - 1.0), 1);
    EXPECT_EQ(down.size(), 22);
}

TEST(ParamArrays, IndexBeforeAndMapTo) {
    const double inc[] = {0, 1, 2};
    PARAMARR p(inc, 3, 0, 1);
    // The result is the last entry not beyond the value in the array's own direction, -1 ahead of
    // the first entry and the last index past the end.
    EXPECT_EQ(p.indexBefore(0.5), 0);
    EXPECT_EQ(p.indexBefore(-1), -1);
    EXPECT_EQ(p.indexBefore(5), 2);
    const double dec[] = {2, 1, 0};
    PARAMARR d(dec, 3, 0, 0);
    EXPECT_EQ(d.indexBefore(1.5), 0);
    EXPECT_EQ(d.indexBefore(3), -1);
    EXPECT_EQ(d.indexBefore(-1), 2);
    p.mapTo(10, 20);
    EXPECT_EQ(*p.element(1), 15.0);
    EXPECT_EQ(p.getSense(), 1u);
    // The first entry goes to the start of the new range even when the array decreases, so 2, 1, 0
    // becomes 10, 15, 20 and the sense turns to increasing.
    d.mapTo(10, 20);
    EXPECT_EQ(*d.element(0), 10.0);
    EXPECT_EQ(*d.element(1), 15.0);
    EXPECT_EQ(*d.element(2), 20.0);
    EXPECT_EQ(d.getSense(), 1u);
    const double flat[] = {3, 3};
    PARAMARR f(flat, 2, 0, 1);
    // Equal parameters have no span to scale, so the last one lands on the new start and the sense
    // is 0.
    f.mapTo(1, 2);
    EXPECT_EQ(*f.element(1), 1.0);
    EXPECT_EQ(f.getSense(), 0u);
}

TEST(ParamArrays, PiecewiseLinearAreaAndSteps) {
    PCLINFUN flat = make_function({0, 1, 2}, {1, 1, 1});
    EXPECT_EQ(flat.totalArea(), 2.0);
    EXPECT_EQ(flat.coordAtPar(1.5), 1.0);
    EXPECT_DOUBLE_EQ(flat.dpForIncArea(0.5, 0), 0.5);
    EXPECT_DOUBLE_EQ(flat.dpForIncArea(1.5, 0), 1.5);
    // Only an area of 2 is left, so the step stops at the end of the function.
    EXPECT_DOUBLE_EQ(flat.dpForIncArea(5, 0), 2.0);
    EXPECT_EQ(flat.dpForIncArea(1, 2), 0.0);
    PCLINFUN ramp = make_function({0, 1}, {0, 2});
    EXPECT_EQ(ramp.totalArea(), 1.0);
    // The ramp is y = 2p with area p * p from 0, so an area of 0.25 is reached at p = 0.5.
    EXPECT_DOUBLE_EQ(ramp.dpForIncArea(0.25, 0), 0.5);
    EXPECT_DOUBLE_EQ(ramp.coordAtPar(0.25), 0.5);
    EXPECT_DOUBLE_EQ(ramp.coordAtPar(7), 2.0);
    // From the middle of a piece: the area of the ramp from 0.5 to 1 is 0.75.
    EXPECT_NEAR(ramp.dpForIncArea(0.75, 0.5), 0.5, 1e-12);
}
