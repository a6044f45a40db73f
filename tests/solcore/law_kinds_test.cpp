// Laws: identity, constants, vectors of laws and compositions, with their dimensions.
#include <gtest/gtest.h>

#include "geometry_test_support.hxx"

namespace {

TEST(LawKinds, ComposeAndEvaluate) {
    const law* x = new identity_law(1);
    const law* two = new constant_law(2.0);
    const law* helix = new vector_law({x, two, x});  // t -> (t, 2, t)
    EXPECT_EQ(helix->take_dim(), 1);
    EXPECT_EQ(helix->return_dim(), 3);
    // One reference comes from new and one from each of the two places x fills in the vector.
    EXPECT_EQ(x->use_count(), 3);
    position p = helix->evaluateP(1.5);
    EXPECT_EQ(p.x(), 1.5);
    EXPECT_EQ(p.y(), 2.0);
    EXPECT_EQ(p.z(), 1.5);
    auto square = [](const double* in, double* out, const void*) { out[0] = in[0] * in[0]; };
    const law* sq = new function_law(1, 1, square);
    // The second law runs first and feeds the first: 3 is squared to 9, then the outer law gives
    // (9, 2, 9).
    const law* composed = new composite_law(helix, sq);  // t -> (t^2, 2, t^2)
    position q = composed->evaluateP(3.0);
    EXPECT_EQ(q.x(), 9.0);
    EXPECT_EQ(q.z(), 9.0);
    vector d = composed->evaluateP_deriv(3.0);
    // The derivative of t^2 at 3 is 6. The square is given as values only, without a derivative,
    // so the match is looser than the exact comparisons above.
    EXPECT_NEAR(d.x(), 6.0, 1e-6);
    EXPECT_NEAR(d.y(), 0.0, 1e-9);
    const law* plane = new identity_law(2);
    EXPECT_EQ(plane->evaluateP(par_pos(4, 5)).y(), 5.0);
    // Dimensions that do not fit raise the law error.
    struct bad_case {
        const char* what;
        const law* outer;
        const law* inner;
    } cases[] = {{"vector of 3 into a 1-argument law", sq, helix}, {"2 values into 1 argument", sq, plane}};
    // The inner law must return as many values as the outer one takes. Here sq takes one, while
    // helix returns three and plane two, so the constructor itself must throw.
    for (const auto& c : cases) {
        try {
            composite_law bad(c.outer, c.inner);
            ADD_FAILURE() << c.what;
        } catch (const error_exception& e) {
            EXPECT_EQ(e.code(), spline_errmod.message_code(SPLINE_BAD_LAW)) << c.what;
        }
    }
    try {
        (void)helix->evaluateP(par_pos(1, 2));
        ADD_FAILURE() << "a one-argument law took two";
    } catch (const error_exception& e) {
        EXPECT_EQ(e.code(), spline_errmod.message_code(SPLINE_BAD_LAW));
    }
    composed->remove();
    // Each new is paired with one remove(); the references held by the composite and the vector
    // are theirs to release.
    for (const law* l : {x, two, helix, sq, plane}) l->remove();
}

}  // namespace
