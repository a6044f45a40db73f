// The kernel's argument checks on numbers and vectors: what each accepts and the entry and
// detail of what it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "solcore.hxx"

namespace {

// Runs the numeric and vector checks from tables, where each row holds a call, the entry it should
// raise and a piece of the expected detail. run_cases makes the calls one by one, turns a raised
// code back into its kernel_api_errmod entry and compares it with the row. A failing row is
// reported by its label and the remaining rows still run.
struct check_case {
    const char* what;
    std::function<void()> check;
    int entry;  // kernel_api_errmod entry raised, -1 when accepted
    // Null leaves the detail text unchecked.
    const char* detail_part;
};

void run_cases(const std::vector<check_case>& cases) {
    for (const check_case& c : cases) {
        // Stays -1 when nothing is raised, which is how a row marks acceptance.
        int raised = -1;
        std::string detail;
        try {
            c.check();
        } catch (const error_exception& error) {
            raised = kernel_api_errmod.index_of(error.code());
            detail = error.detail();
            // A negative index from a foreign code could pass for acceptance in the comparison
            // below, so it is reported here.
            EXPECT_GE(raised, 0) << c.what << ": not a kernel_api_errmod code";
        }
        EXPECT_EQ(raised, c.entry) << c.what;
        if (c.detail_part) {
            EXPECT_NE(detail.find(c.detail_part), std::string::npos) << c.what << ": " << detail;
        }
    }
}

// At namespace scope, lambdas can use these two without capturing them.
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

TEST(LengthChecks, AcceptAndRefuseAroundTheTolerance) {
    double tol = resabs;
    // The tolerance works differently in each check. Half a tolerance is too small to be positive
    // (entry 1), minus half still passes as non-negative, and the same value counts as zero for
    // the non-zero check (entry 3). NaN and infinity get entry 20 instead of a sign error.
    run_cases({
        {"positive 1", [] { check_pos_length(1.0, "width"); }, -1, nullptr},
        {"positive 0", [] { check_pos_length(0.0, "width"); }, 1, "width = 0"},
        {"positive within tolerance", [=] { check_pos_length(tol / 2, "depth"); }, 1, "depth"},
        {"positive negative", [] { check_pos_length(-2.0, "rad1"); }, 1, "must be positive"},
        {"positive NaN", [] { check_pos_length(nan, "radius"); }, 20, "radius"},
        {"non-negative 0", [] { check_non_neg_length(0.0, "height"); }, -1, nullptr},
        {"non-negative tiny negative", [=] { check_non_neg_length(-tol / 2, "height"); }, -1, nullptr},
        {"non-negative -1", [] { check_non_neg_length(-1.0, "top"); }, 2, "top = -1"},
        {"non-negative infinite", [] { check_non_neg_length(inf, "top"); }, 20, "must be finite"},
        {"non-zero -2", [] { check_non_zero_length(-2.0, "major_radius"); }, -1, nullptr},
        {"non-zero 0", [] { check_non_zero_length(0.0, "major_radius"); }, 3, "major_radius"},
        {"non-zero within tolerance", [=] { check_non_zero_length(-tol / 2, "r"); }, 3, nullptr},
    });
}

TEST(ValueChecks, LimitsAndInclusiveRanges) {
    // Ranges take low, high, then value, and include both ends: -2 and 2 pass for -2 to 2, while 3
    // gives entry 5. The plain limit has no slack, so -1e-12 already falls below 0.0. NaN compares
    // false with both bounds, so it needs its own test and gives entry 20.
    run_cases({
        {"limit equal", [] { check_non_neg_value(0.0, "accuracy", 0.0); }, -1, nullptr},
        {"limit below", [] { check_non_neg_value(-1e-12, "accuracy", 0.0); }, 4, "accuracy"},
        {"int range low bound", [] { check_range(-2, 2, -2, "wiggle type"); }, -1, nullptr},
        {"int range high bound", [] { check_range(-2, 2, 2, "wiggle type"); }, -1, nullptr},
        {"int range above", [] { check_range(-2, 2, 3, "wiggle type"); }, 5, "wiggle type = 3"},
        {"int range below", [] { check_range(0, 2, -1, "selector"); }, 5, "-1"},
        {"real range upper bound", [] { check_range(1e-6, 1.0, 1.0, "ratio"); }, -1, nullptr},
        {"real range below", [] { check_range(1e-6, 1.0, 1e-7, "ratio"); }, 5, "ratio"},
        {"real range NaN", [] { check_range(0.0, 1.0, nan, "ratio"); }, 20, nullptr},
    });
}

TEST(OtherChecks, SidesVectorsAndArrays) {
    int array[2] = {};
    // The vectors (0, 0, 1) and (1, 0, 1) have dot product 1 and are refused. A zero vector has
    // dot product 0 with everything, yet gets the same entry 6, so the product alone cannot
    // decide.
    run_cases({
        {"3 sides", [] { check_3sides(3); }, -1, nullptr},
        {"2 sides", [] { check_3sides(2); }, 7, "2"},
        {"perpendicular", [] { check_vector_perp(vector(0, 0, 1), vector(2, 0, 0)); }, -1, nullptr},
        {"not perpendicular", [] { check_vector_perp(vector(0, 0, 1), vector(1, 0, 1)); }, 6, nullptr},
        {"zero vector", [] { check_vector_perp(vector(0, 0, 0), vector(1, 0, 0)); }, 6, nullptr},
        {"array given", [&] { check_array_exists(array); }, -1, nullptr},
        {"array missing", [] { check_array_exists(nullptr, "edges"); }, 8, "edges"},
    });
}

}  // namespace
