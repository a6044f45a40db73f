// Booleans of random pairs of primitives (fixed seed): each result's volume against an
// independent estimate and its closure; a failure must be a reported error that leaves both
// bodies as they were, never a wrong body. The number of cases can be raised for a run by hand
// with SETRIX_RANDOM_CASES, one case run alone with SETRIX_RANDOM_ONLY (its index), and the cases
// before SETRIX_RANDOM_FROM passed over, so that a long run can be split between processes.
#include "random_solids.hxx"

#include "makrin.hxx"
#include "setrix.hxx"
#include "solcore/copy.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

namespace {

// About two minutes of work in all: a pair of curved solids whose intersection curves are
// splines can take seconds.
constexpr int default_cases = 40;
constexpr int monte_carlo_samples = 100000;

int environment_number(const char* name, int otherwise) {
    const char* text = std::getenv(name);
    return text != nullptr ? std::atoi(text) : otherwise;
}

struct tally {
    int right = 0, reported = 0, wrong = 0;
};

const char* type_name(BOOL_TYPE type) {
    switch (type) {
    case bool_unite: return "unite";
    case bool_intersect: return "intersect";
    case bool_subtract: return "subtract";
    default: return "other";
    }
}

// The expected volume of blank `a` op tool `b` from their common volume.
volume_estimate expected_volume(BOOL_TYPE type, const random_solid& a, const random_solid& b,
                                const volume_estimate& common) {
    volume_estimate e = common;
    if (type == bool_unite) e.value = a.volume() + b.volume() - common.value;
    if (type == bool_subtract) e.value = a.volume() - common.value;
    return e;
}

// One case; returns what became of it and says why in `why`.
enum class verdict { right, reported, wrong };
verdict run_case(const random_solid& a, const random_solid& b, BOOL_TYPE type, const volume_estimate& expected,
                 std::string& why) {
    BODY* blank = a.make();
    BODY* tool = b.make();
    const body_summary blank_before = summarise_body(blank), tool_before = summarise_body(tool);
    const outcome result = api_boolean(tool, blank, type);
    verdict v = verdict::right;
    if (!result.ok()) {
        why = std::string(result.error_ident()) + " (" + result.detail() + ")";
        const double tolerance = 1e-9 * (a.volume() + b.volume());
        const bool unchanged = summarise_body(blank).same_as(blank_before, tolerance) &&
                               summarise_body(tool).same_as(tool_before, tolerance);
        v = unchanged ? verdict::reported : verdict::wrong;
        if (!unchanged) why += ", bodies changed";
        delete_body(tool);
    } else {
        const measured_volume m = measure_volume(blank);
        const double allowed = expected.bound + m.accuracy + 1e-6 * (a.volume() + b.volume());
        const closure_report c = blank->lump() != nullptr ? check_closure(blank) : closure_report{};
        if (!m.ok) {
            v = verdict::wrong, why = "volume not measurable";
        } else if (std::fabs(m.value - expected.value) > allowed) {
            v = verdict::wrong;
            why = "volume " + std::to_string(m.value) + " expected " + std::to_string(expected.value) + " +- " +
                  std::to_string(allowed);
        } else if (!c.closed()) {
            v = verdict::wrong, why = c.why;
        }
    }
    delete_body(blank);
    flush_lost_entities();
    return v;
}

class RandomBooleans : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(initialize_booleans(), 1); }
    void TearDown() override {
        flush_lost_entities();
        terminate_booleans();
    }
};

// Runs the cases [from, cases) of the fixed sequence (only the one at `only` when it is not
// negative) and returns the tally; a wrong body is a test failure.
tally run_random_cases(int from, int cases, int only, bool by_hand) {
    std::mt19937_64 random(4101);
    const BOOL_TYPE types[] = {bool_unite, bool_intersect, bool_subtract};
    tally t;
    for (int i = 0; i < cases; ++i) {
        const solid_kind ka = all_solid_kinds[random() % 5], kb = all_solid_kinds[random() % 5];
        const random_solid a = random_solid_of(ka, random, 1.2), b = random_solid_of(kb, random, 1.2);
        const BOOL_TYPE type = types[random() % 3];
        const volume_estimate expected =
            expected_volume(type, a, b, common_volume(a, b, monte_carlo_samples, random));
        if ((only >= 0 && i != only) || i < from) continue;  // the draws above keep the sequence
        std::string why;
        const verdict v = run_case(a, b, type, expected, why);
        if (v == verdict::right) ++t.right;
        if (v == verdict::reported) {
            ++t.reported;
            // A run by hand says why each failure was reported.
            if (by_hand) std::printf("case %d reported: %s of %s and %s: %s\n", i, type_name(type), a.describe().c_str(),
                                     b.describe().c_str(), why.c_str());
        }
        if (v == verdict::wrong) {
            ++t.wrong;
            ADD_FAILURE() << "case " << i << ": " << type_name(type) << " of blank " << a.describe() << " and tool "
                          << b.describe() << ": " << why;
        }
    }
    std::printf("random Booleans: cases %d to %d, %d right, %d reported failures, %d wrong\n", from, cases - 1, t.right,
                t.reported, t.wrong);
    return t;
}

// The fixed-seed set, each case its own test so that the runner spreads them and no test runs
// long (the suite is labelled slow, with a timeout: tests/CMakeLists.txt). A case whose index is
// listed as refused may be refused with both bodies as they were; every other case must come
// out right, so the number of refusals cannot grow unseen. A run by hand (SETRIX_RANDOM_CASES or
// SETRIX_RANDOM_ONLY) goes in the first case alone.
constexpr int refused_cases[] = {26, 27, 32, 35};

class SlowRandomBooleanCases : public RandomBooleans, public ::testing::WithParamInterface<int> {};

TEST_P(SlowRandomBooleanCases, RightOrAListedRefusal) {
    const int only = environment_number("SETRIX_RANDOM_ONLY", -1);
    const bool by_hand = only >= 0 || std::getenv("SETRIX_RANDOM_CASES") != nullptr;
    if (by_hand) {
        if (GetParam() != 0) GTEST_SKIP() << "a run by hand goes in the first case";
        const int from = environment_number("SETRIX_RANDOM_FROM", 0);
        const int cases = only >= 0 ? only + 1 : std::max(1, environment_number("SETRIX_RANDOM_CASES", default_cases));
        EXPECT_EQ(run_random_cases(from, cases, only, true).wrong, 0);
        return;
    }
    const tally t = run_random_cases(GetParam(), GetParam() + 1, -1, true);
    EXPECT_EQ(t.wrong, 0);
    const bool listed = std::find(std::begin(refused_cases), std::end(refused_cases), GetParam()) != std::end(refused_cases);
    if (!listed) {
        EXPECT_EQ(t.reported, 0) << "case " << GetParam() << " is refused: mend it, or list it as refused";
    }
}

INSTANTIATE_TEST_SUITE_P(FixedSeed, SlowRandomBooleanCases, ::testing::Range(0, default_cases));

}  // namespace
