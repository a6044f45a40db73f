// Cases of the Boolean families that were refused although the right body exists, each named
// after the fault that refused it: every one must now come out right (closed, of the expected
// volume, saved and restored). The mends are described in docs/booleans.md, "Refusals mended".
#include "boolean_families.hxx"

#include "setrix.hxx"

#include <gtest/gtest.h>

#include <string>

namespace {

struct mended_case {
    const char* name;
    boolean_family family;
    int index;
};

class RefusalsMended : public ::testing::TestWithParam<mended_case> {
protected:
    void SetUp() override { ASSERT_EQ(initialize_booleans(), 1); }
    void TearDown() override {
        flush_lost_entities();
        terminate_booleans();
    }
};

TEST_P(RefusalsMended, CaseComesOutRight) {
    const mended_case& m = GetParam();
    const boolean_case c = family_case(m.family, m.index);
    const case_result r = run_boolean_case(c);
    EXPECT_EQ(r.verdict, case_verdict::right) << c.name << ": " << r.why;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusalsMended,
    ::testing::Values(
        // The third rod meets the bicylinder's faces in branch vertices of four spokes.
        mended_case{"three_rods_intersected", boolean_family::sequences, 2},
        // A closed marched branch's edge a period on from its spline's range (a torus and a
        // block; a cone and a torus at 1e4).
        mended_case{"torus_and_block_closed_branch", boolean_family::mixed, 94},
        mended_case{"cylinder_and_sphere_closed_branch_at_ten_thousand", boolean_family::scale, 271},
        mended_case{"cone_and_torus_closed_branch_at_ten_thousand", boolean_family::scale, 167},
        // The circle about a torus's axis at the top of its tube, in a face of the result at
        // 1e4: the cut plane is tangent to the torus along it.
        mended_case{"torus_top_circle_at_ten_thousand", boolean_family::scale, 21},
        // A marched branch starting on the box: a cone and a block a thousandth across.
        mended_case{"cone_and_block_branch_from_the_box_at_a_thousandth", boolean_family::scale, 252}),
    [](const auto& info) { return std::string(info.param.name); });

// Cases of some seconds (twenty under the sanitisers), labelled slow.
INSTANTIATE_TEST_SUITE_P(
    Slow, RefusalsMended,
    ::testing::Values(
        // Two tori meeting along two curves that each turn round both the tube and the axis:
        // the volume of the faces between them was measured wrong and the result check refused.
        mended_case{"torus_less_a_torus_along_curves_winding_both_ways", boolean_family::mixed, 257}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
