// Kernel start and stop counting, stop callbacks, and the omitted reference.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "solcore.hxx"

namespace {

// Exercises two separate things: the counted start and stop of the kernel, and references that
// stand for an omitted argument. The stop callbacks append to one shared vector, so a test can
// read from it whether they ran and in which order. The reference tests send NULL_REF through
// small callees and tell from the result which branch was taken.
std::vector<std::string> stops;
void first_stop() { stops.push_back("first"); }
void second_stop() { stops.push_back("second"); }

TEST(KernelStart, CountsStartsAndStopsOnlyAtTheLast) {
    ASSERT_EQ(kernel_use_count(), 0);
    EXPECT_EQ(terminate_kernel(), 0);  // not started: nothing to stop
    EXPECT_EQ(kernel_use_count(), 0);
    stops.clear();
    add_kernel_stop_callback(first_stop);
    add_kernel_stop_callback(second_stop);
    add_kernel_stop_callback(first_stop);  // kept once
    EXPECT_NE(initialize_kernel(), 0);
    EXPECT_NE(initialize_kernel(), 0);
    EXPECT_EQ(kernel_use_count(), 2);
    EXPECT_EQ(terminate_kernel(), 1);
    EXPECT_TRUE(stops.empty());
    EXPECT_EQ(terminate_kernel(), 1);
    // Callbacks run in reverse order of registration, and the repeated add left first_stop in its
    // original place.
    EXPECT_EQ(stops, (std::vector<std::string>{"second", "first"}));
    EXPECT_EQ(kernel_use_count(), 0);
    remove_kernel_stop_callback(first_stop);
    remove_kernel_stop_callback(second_stop);
    initialize_kernel();
    terminate_kernel();
    // Still the two entries of the earlier stop, because both callbacks were removed before this
    // start and stop.
    EXPECT_EQ(stops.size(), 2u);
}

// A callee with an optional input and an optional output, as the libraries write them.
int scaled(const transf& optional_transform, int& optional_flag) {
    int result = is_null_ref(optional_transform) ? 1 : 2;
    // An omitted output has no object behind it, so it must be tested before the write.
    if (!is_null_ref(optional_flag)) optional_flag = result;
    return result;
}

struct abstract_shape {
    virtual ~abstract_shape() = default;
    virtual double size() const = 0;
};
struct square : abstract_shape {
    double size() const override { return 4.0; }
};
double size_or_zero(const abstract_shape& shape) {
    // The test has to precede the virtual call, which needs a real object.
    return is_null_ref(shape) ? 0.0 : shape.size();
}

TEST(NullRef, CalleeSeesWhichArgumentsWereOmitted) {
    transf identity;
    int flag = 0;
    EXPECT_EQ(scaled(NULL_REF, NULL_REF), 1);
    EXPECT_EQ(scaled(identity, flag), 2);
    EXPECT_EQ(flag, 2);
    flag = 0;
    EXPECT_EQ(scaled(NULL_REF, flag), 1);
    EXPECT_EQ(flag, 1);
    EXPECT_FALSE(is_null_ref(identity));
}

TEST(NullRef, WorksForAbstractTypes) {
    square shape;
    EXPECT_EQ(size_or_zero(NULL_REF), 0.0);
    EXPECT_EQ(size_or_zero(shape), 4.0);
}

}  // namespace
