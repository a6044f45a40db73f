// The Boolean families (tests/setrix/boolean_families.hxx) in slices that run in seconds: no
// case may give a wrong body, and no slice may refuse more cases than it did when its count
// was recorded (lower the count when a mend lowers the refusals). A long run is
// scripts/boolean_long_run.sh: SETRIX_FAMILY (a family's name), SETRIX_FAMILY_FROM and
// SETRIX_FAMILY_TO choose the cases, and each case and the family's tally are printed.
#include "boolean_families.hxx"

#include "setrix.hxx"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int environment_number(const char* name, int otherwise) {
    const char* text = std::getenv(name);
    return text != nullptr ? std::atoi(text) : otherwise;
}

const char* verdict_name(case_verdict v) {
    return v == case_verdict::right ? "right" : v == case_verdict::refused ? "refused" : "WRONG";
}

struct family_slice {
    boolean_family family;
    int from, to;
    int refusals;  // refused cases when the count was recorded
};

class BooleanFamilies : public ::testing::TestWithParam<family_slice> {
protected:
    void SetUp() override { ASSERT_EQ(initialize_booleans(), 1); }
    void TearDown() override {
        flush_lost_entities();
        terminate_booleans();
    }
};

void print_case(int index, const boolean_case& c, const case_result& r) {
    std::printf("  case %d %s: %s %.3f s%s%s\n", index, c.name.c_str(), verdict_name(r.verdict), r.seconds,
                r.why.empty() ? "" : ": ", r.why.c_str());
    std::fflush(stdout);
}

TEST_P(BooleanFamilies, NoWrongBodyAndNoMoreRefusals) {
    const family_slice& s = GetParam();
    const family_tally t = run_family(s.family, s.from, s.to, [](int i, const boolean_case& c, const case_result& r) {
        if (r.verdict != case_verdict::right) print_case(i, c, r);
        if (r.verdict == case_verdict::wrong) ADD_FAILURE() << "case " << i << " " << c.name << ": " << r.why;
    });
    EXPECT_EQ(t.wrong, 0);
    EXPECT_LE(t.refused, s.refusals);
    std::printf("%s cases %d to %d: %d right, %d refused, %d wrong\n", family_name(s.family), s.from, s.to - 1, t.right,
                t.refused, t.wrong);
}

// The long run of one family, chosen by name; skipped unless asked for.
TEST(BooleanFamilyLongRun, Table) {
    const char* name = std::getenv("SETRIX_FAMILY");
    if (name == nullptr) GTEST_SKIP() << "set SETRIX_FAMILY to run a family's long run";
    ASSERT_EQ(initialize_booleans(), 1);
    for (boolean_family f : all_boolean_families) {
        if (std::strcmp(family_name(f), name) != 0) continue;
        const int from = environment_number("SETRIX_FAMILY_FROM", 0), to = environment_number("SETRIX_FAMILY_TO", 300);
        const family_tally t = run_family(f, from, to, print_case);
        std::printf("TABLE %s cases %d right %d refused %d wrong %d median_s %.4f\n", name, t.cases, t.right, t.refused,
                    t.wrong, t.median_seconds());
        EXPECT_EQ(t.wrong, 0);
    }
    flush_lost_entities();
    terminate_booleans();
}

// Case 71 of the scale family: a torus and a block at 1e4 whose intersection edge (torus and
// plane) stood 0.029 off its spline while the fit recorded 0.0255, taken at the middles of the
// marching steps where the spline's knots (averaged from the steps' parameters) lay elsewhere:
// its coedges' pcurves then left the edge by more than their fits and the curve's together.
TEST(BooleanFamilyCases, TorusAndBlockAtTenThousandKeepTheirEdgesOnTheirPcurves) {
    ASSERT_EQ(initialize_booleans(), 1);
    const boolean_case c = family_case(boolean_family::scale, 71);
    const case_result r = run_boolean_case(c);
    EXPECT_EQ(r.verdict, case_verdict::right) << r.why;
    flush_lost_entities();
    terminate_booleans();
}

INSTANTIATE_TEST_SUITE_P(Slices, BooleanFamilies,
                         ::testing::Values(family_slice{boolean_family::mixed, 5, 10, 0},
                                           family_slice{boolean_family::coincident, 0, 12, 0},
                                           family_slice{boolean_family::near_degenerate, 0, 18, 0},
                                           family_slice{boolean_family::scale, 0, 3, 0},
                                           family_slice{boolean_family::self, 0, 6, 0},
                                           family_slice{boolean_family::sequences, 0, 8, 0},
                                           family_slice{boolean_family::sheets_wires, 0, 6, 0}),
                         [](const auto& info) { return std::string(family_name(info.param.family)); });

}  // namespace
