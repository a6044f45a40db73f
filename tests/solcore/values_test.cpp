// Checks the kernel's value classes: vector algebra, transform algebra and queries, interval
// and box semantics (empty, half-bounded, infinite), parameter-space values and tolerances.
#include <gtest/gtest.h>

#include <cmath>
#include <solcore.hxx>

namespace {

constexpr double tight = 1e-12;

void expect_near(const position& a, const position& b, double tol = tight) {
    EXPECT_NEAR(a.x(), b.x(), tol);
    EXPECT_NEAR(a.y(), b.y(), tol);
    EXPECT_NEAR(a.z(), b.z(), tol);
}
// Also takes unit vectors, as in the check of transform_normal further down.
void expect_near(const vector& a, const vector& b, double tol = tight) {
    EXPECT_NEAR(a.x(), b.x(), tol);
    EXPECT_NEAR(a.y(), b.y(), tol);
    EXPECT_NEAR(a.z(), b.z(), tol);
}

TEST(Vectors, ProductsAndNormalisation) {
    vector a(1, 2, 3), b(-2, 0.5, 4);
    // % is the dot product and * the cross product throughout these classes.
    EXPECT_DOUBLE_EQ(a % b, -2 + 1 + 12);
    vector c = a * b;
    EXPECT_NEAR(c % a, 0.0, tight);
    EXPECT_NEAR(c % b, 0.0, tight);
    // Works out to (6.5, -10, 4.5).
    expect_near(c, vector(2 * 4 - 3 * 0.5, 3 * -2 - 1 * 4, 1 * 0.5 - 2 * -2));
    unit_vector u = normalise(a);
    EXPECT_NEAR(u.len(), 1.0, tight);
    EXPECT_TRUE(are_parallel(u, a));
    // A zero vector has no direction, and the result is expected to be zero rather than a division
    // by zero.
    unit_vector zero = normalise(vector(0, 0, 0));
    EXPECT_TRUE(is_zero(zero));
    position p(1, 1, 1), q(3, 5, -1);
    // A quarter of the way from p to q: p + 0.25 * (2, 4, -2).
    expect_near(interpolate(0.25, p, q), position(1.5, 2, 0.5));
    EXPECT_DOUBLE_EQ((q - p).len(), std::sqrt(4 + 16 + 4.0));
}

TEST(Vectors, ParallelAndPerpendicularQueries) {
    struct Case { vector a, b; bool parallel, anti, bi, perp; };
    // The biparallel column is true when either of the two before it is. The tilts of 1e-12 and
    // 1e-6 lie on either side of the 1e-10 that get_resnor() is expected to return.
    const Case cases[] = {
        {{1, 0, 0}, {2, 0, 0}, true, false, true, false},
        {{1, 0, 0}, {-3, 0, 0}, false, true, true, false},
        {{1, 0, 0}, {0, 5, 0}, false, false, false, true},
        {{1, 0, 0}, {1, 1e-12, 0}, true, false, true, false},
        {{1, 0, 0}, {1, 1e-6, 0}, false, false, false, false},
        {{0, 0, 0}, {1, 0, 0}, false, false, false, false},  // zero is aligned with nothing
    };
    for (const Case& c : cases) {
        EXPECT_EQ(are_parallel(c.a, c.b), c.parallel);
        EXPECT_EQ(antiparallel(c.a, c.b), c.anti);
        EXPECT_EQ(biparallel(c.a, c.b), c.bi);
        EXPECT_EQ(are_perpendicular(c.a, c.b), c.perp);
    }
    // Axis-aligned inputs matter here, because a cross product with one fixed axis would vanish
    // for a vector along that axis.
    for (vector v : {vector(1, 0, 0), vector(0, 0, -2), vector(3, 4, 5), vector(1, 1, 1)}) {
        unit_vector p = perpendicular(v);
        EXPECT_NEAR(p.len(), 1.0, tight);
        EXPECT_NEAR(p % v, 0.0, tight);
    }
}

TEST(Vectors, SamePointUsesResabs) {
    position p(1, 2, 3);
    // With resabs at 1e-6, half of it away is the same point and twice it is not. A third argument
    // replaces resabs for that call.
    EXPECT_TRUE(same_point(p, p + vector(0.5e-6, 0, 0)));
    EXPECT_FALSE(same_point(p, p + vector(2e-6, 0, 0)));
    EXPECT_TRUE(same_point(p, p + vector(2e-6, 0, 0), 1e-5));
}

TEST(Vectors, AnglesAndFrames) {
    // Angles run counterclockwise about the normal over a full turn, so reversing the normal turns
    // a quarter turn into three quarters.
    struct Case { vector a, b, normal; double angle; };
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, M_PI / 2},
        {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}, 3 * M_PI / 2},  // clockwise seen from +z
        {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, M_PI},
        {{1, 0, 0}, {1, 0, 0}, {0, 0, 1}, 0.0},
        {{1, 0, 5}, {0, 2, -3}, {0, 0, 1}, M_PI / 2},  // components along the normal ignored
    };
    for (const Case& c : cases) EXPECT_NEAR(angle_between(c.a, c.b, c.normal), c.angle, 1e-15);
    for (unit_vector z : {unit_vector(0, 0, 1), unit_vector(1, 0, 0), unit_vector(1, 2, 3)}) {
        unit_vector x, y;
        compute_axes_from_z(z, x, y);
        EXPECT_NEAR(x % z, 0.0, 1e-15);
        EXPECT_NEAR(y % z, 0.0, 1e-15);
        EXPECT_NEAR(((x * y) - z).len(), 0.0, 1e-15);  // right-handed
    }
    unit_vector x, y;
    compute_axes_from_z(unit_vector(0, 0, 1), x, y);
    // The tolerance is zero on purpose: for z along the z axis, x must be the x axis exactly.
    EXPECT_NEAR((x - vector(1, 0, 0)).len(), 0.0, 0.0);
    // Plain numbers compare within a tolerance as well: 0.5e-6 apart is equal, 2e-6 is not.
    EXPECT_TRUE(is_equal(1.0, 1.0 + 0.5e-6));
    EXPECT_FALSE(is_equal(1.0, 1.0 + 2e-6));
    EXPECT_DOUBLE_EQ(degrees_to_radians(180.0), M_PI);
}

TEST(Transforms, RotationTranslationScaling) {
    transf r = rotate_transf(M_PI / 2, vector(0, 0, 1));
    // Points stand on the left of the transform, so a chain of transforms reads from left to
    // right.
    expect_near(position(1, 0, 0) * r, position(0, 1, 0));
    EXPECT_TRUE(r.rotate());
    EXPECT_FALSE(r.reflect());
    EXPECT_FALSE(r.shear());
    EXPECT_FALSE(r.identity());

    transf t = translate_transf(vector(1, 2, 3));
    expect_near(position(1, 1, 1) * t, position(2, 3, 4));
    expect_near(vector(1, 1, 1) * t, vector(1, 1, 1));  // vectors do not translate
    EXPECT_FALSE(t.rotate());

    transf s = scale_transf(2.0);
    expect_near(position(1, -1, 2) * s, position(2, -2, 4));
    EXPECT_DOUBLE_EQ(s.scaling(), 2.0);
    unit_vector u(1, 1, 0);
    EXPECT_NEAR((u * s).len(), 1.0, tight);  // directions keep unit length

    // a * b applies a first, then b.
    transf rt = r * t;
    // Rotated to (0, 1, 0), then moved to (1, 3, 3).
    expect_near(position(1, 0, 0) * rt, position(1, 3, 3));
    transf tr = t * r;
    // Moved to (2, 2, 3) first, then turned a quarter to (-2, 2, 3).
    expect_near(position(1, 0, 0) * tr, position(-2, 2, 3));
    EXPECT_TRUE(transf().identity());
}

TEST(Transforms, InverseAndComposition) {
    // Rotation, translation and scaling are combined so that the inverse has to undo the offset
    // through both the scale and the rotation.
    transf a = rotate_transf(0.7, vector(1, 2, 3)) * translate_transf(vector(-1, 4, 2)) *
               scale_transf(3.0);
    transf ai = a.inverse();
    EXPECT_TRUE((a * ai).equal(transf(), 1e-12));
    EXPECT_TRUE((ai * a).equal(transf(), 1e-12));
    position p(0.3, -2, 5);
    expect_near(p * a * ai, p, 1e-12);
    transf b = reflect_transf(vector(0, 1, 0)) * rotate_transf(-1.1, vector(0, 1, 1));
    // Applying the product must equal applying its parts in turn, also when one of them reflects.
    expect_near(p * (a * b), (p * a) * b, 1e-12);
}

TEST(Transforms, ReflectionAndShearQueries) {
    // The argument is the mirror plane's normal. The plane passes through the origin, so only z
    // changes sign.
    transf m = reflect_transf(vector(0, 0, 1));
    expect_near(position(1, 2, 3) * m, position(1, 2, -3));
    EXPECT_TRUE(m.reflect());
    EXPECT_FALSE(m.rotate());
    EXPECT_FALSE(m.shear());
    // A pure mirror reports no rotation, but adding a turn about its own normal must set both
    // flags.
    transf mr = m * rotate_transf(0.5, vector(0, 0, 1));
    EXPECT_TRUE(mr.reflect());
    EXPECT_TRUE(mr.rotate());
    matrix shear_matrix(vector(1, 0.5, 0), vector(0, 1, 0), vector(0, 0, 1));
    transf sh(shear_matrix, 1.0, vector());
    EXPECT_TRUE(sh.shear());
    // The normal of the plane z = y (normal (0,-1,1)) after the shear x += 0.5 y stays normal
    // to the carried tangents.
    unit_vector n(0, -1, 1);
    // Carried as a plain vector, (0, -1, 1) would become (-0.5, -1, 1), whose dot product with the
    // tangent (1, 0, 0) is -0.5. A normal therefore needs its own rule under shear.
    unit_vector tn = sh.transform_normal(n);
    EXPECT_NEAR(tn % (vector(1, 0, 0) * sh), 0.0, tight);
    EXPECT_NEAR(tn % (vector(0, 1, 1) * sh), 0.0, tight);
}

TEST(Transforms, UniformScaleInTheMatrixIsNotAShear) {
    // Takes (x, y, z) to (-2y, 2x, 2z), a quarter turn with a scale of 2. The scale argument is 1,
    // so scaling() must find the 2 inside the matrix.
    transf t(matrix(vector(0, -2, 0), vector(2, 0, 0), vector(0, 0, 2)), 1.0, vector());
    EXPECT_FALSE(t.shear());
    EXPECT_TRUE(t.rotate());
    EXPECT_NEAR(t.scaling(), 2.0, 1e-15);
    expect_near(position(1, 0, 0) * t, position(0, 2, 0));
    // A zero axis defines no rotation and gives the identity whatever the angle.
    EXPECT_TRUE(rotate_transf(1.0, vector(0, 0, 0)).identity());
    // A point reflection turns normals over.
    EXPECT_TRUE(scale_transf(-1.0).reflect());
    expect_near(scale_transf(-1.0).transform_normal(unit_vector(0, 0, 1)), vector(0, 0, -1));
}

TEST(Transforms, CoordinateTransf) {
    // The arguments are the origin and the x and y axes of the new frame. Its z axis is their
    // cross product, here (1, 0, 0), so the frame is right-handed.
    transf c = coordinate_transf(position(1, 2, 3), unit_vector(0, 1, 0), unit_vector(0, 0, 1));
    expect_near(position(0, 0, 0) * c, position(1, 2, 3));
    expect_near(position(1, 0, 0) * c, position(1, 3, 3));
    expect_near(position(0, 1, 0) * c, position(1, 2, 4));
    expect_near(position(0, 0, 1) * c, position(2, 2, 3));  // x * y = z axis
    EXPECT_FALSE(c.reflect());
}

TEST(Intervals, KindsAndQueries) {
    interval f(3.0, 1.0);  // ends in either order
    EXPECT_TRUE(f.finite());
    EXPECT_DOUBLE_EQ(f.low(), 1.0);
    EXPECT_DOUBLE_EQ(f.high(), 3.0);
    EXPECT_DOUBLE_EQ(f.mid_pt(), 2.0);
    // A fraction of the length from the low end: 1 + 0.25 * 2.
    EXPECT_DOUBLE_EQ(f.interpolate(0.25), 1.5);
    EXPECT_DOUBLE_EQ(f.length(), 2.0);

    // A half-bounded interval takes its kind and the one finite end. >> asks whether the left side
    // contains the right.
    interval below(interval_finite_below, 2.0);
    EXPECT_TRUE(below.bounded_below());
    EXPECT_FALSE(below.bounded_above());
    EXPECT_TRUE(below >> 1e30);
    EXPECT_FALSE(below >> 1.9);
    EXPECT_TRUE(std::isinf(below.high()));

    interval above(interval_finite_above, -1.0);
    EXPECT_TRUE(above >> -1e30);
    EXPECT_FALSE(above >> 0.0);
    EXPECT_DOUBLE_EQ(above.high(), -1.0);

    interval all = interval::infinite();
    // A default interval is empty, not infinite. It contains no number, yet every interval
    // contains it.
    interval none;
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(none >> 0.0);
    EXPECT_TRUE(all >> -1e300);
    EXPECT_TRUE(all >> f);
    EXPECT_TRUE(f >> none);
    EXPECT_FALSE(f >> below);
    EXPECT_TRUE(below >> interval(2.0, 5.0));
    EXPECT_DOUBLE_EQ(none.length(), 0.0);
}

TEST(Intervals, UnionIntersectionOverlap) {
    struct Case { interval a, b, unite, common; bool overlap; };
    const interval none;
    // The union is the smallest single interval covering both, so gaps are filled: [0, 1] with [2,
    // 3] gives [0, 3]. Intervals that merely touch do overlap, and share a one-point interval.
    const Case cases[] = {
        {interval(0, 2), interval(1, 3), interval(0, 3), interval(1, 2), true},
        {interval(0, 1), interval(2, 3), interval(0, 3), none, false},
        {interval(0, 1), interval(1, 3), interval(0, 3), interval(1.0), true},  // touching
        {interval(0, 1), none, interval(0, 1), none, false},
        {interval(0, 1), interval(interval_finite_below, 0.5), interval(interval_finite_below, 0.0),
         interval(0.5, 1), true},
        {interval(interval_finite_above, 0.0), interval(interval_finite_below, 1.0),
         interval::infinite(), none, false},
        {interval::infinite(), interval(-1, 1), interval::infinite(), interval(-1, 1), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a | c.b, c.unite);
        EXPECT_EQ(c.b | c.a, c.unite);
        EXPECT_EQ(c.a & c.b, c.common);
        EXPECT_EQ(c.b & c.a, c.common);
        // This && is the class's overlap test, not the logical operator, so both sides are
        // evaluated.
        EXPECT_EQ(c.a && c.b, c.overlap);
    }
}

TEST(Intervals, ShiftScaleNegate) {
    interval f(1, 3);
    EXPECT_EQ(f + 2.0, interval(3, 5));
    EXPECT_EQ(-f, interval(-3, -1));
    // A negative factor swaps the ends: 1 goes to -2 and 3 to -6, and the low end must still come
    // first. Negating a half-bounded interval likewise changes which side is open.
    EXPECT_EQ(f * -2.0, interval(-6, -2));
    EXPECT_EQ(-interval(interval_finite_below, 2.0), interval(interval_finite_above, -2.0));
    // The second argument widens the interval, so 1e-7 beyond the end passes at 1e-6 and 1e-5 does
    // not.
    EXPECT_TRUE(f.contains(3.0 + 1e-7, 1e-6));
    EXPECT_FALSE(f.contains(3.0 + 1e-5, 1e-6));
}

TEST(Boxes, UnionOverlapContainment) {
    box a(position(0, 0, 0), position(1, 1, 1));
    box b(position(0.5, 0.5, 0.5), position(2, 2, 2));
    box c(position(3, 3, 3), position(4, 4, 4));
    box none;
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(a && b);
    EXPECT_FALSE(a && c);
    EXPECT_FALSE(a && none);
    box u = a | c;
    EXPECT_EQ(u, box(position(0, 0, 0), position(4, 4, 4)));
    EXPECT_TRUE(u >> a);
    EXPECT_TRUE(u >> c);
    EXPECT_FALSE(a >> u);
    EXPECT_TRUE(a >> none);
    // The boundary belongs to the box.
    EXPECT_TRUE(a >> position(1, 1, 1));
    EXPECT_FALSE(a >> position(1, 1, 1.0001));
    box k = a;
    k &= b;
    EXPECT_EQ(k, box(position(0.5, 0.5, 0.5), position(1, 1, 1)));
    // k is now within the unit cube and c starts at 3, so nothing is left in common.
    k &= c;
    EXPECT_TRUE(k.empty());
    // A box with one empty direction is empty as a whole.
    EXPECT_TRUE(box(interval(0, 1), interval(), interval(0, 1)).empty());
    EXPECT_TRUE(box::infinite() >> a);
    EXPECT_TRUE(box::infinite() && a);
    // An empty box adds nothing to a union, so it can serve as the start when boxes are gathered
    // up.
    EXPECT_EQ(none | a, a);
}

TEST(Boxes, Transform) {
    box a(position(0, 0, 0), position(2, 1, 1));
    // The corner (2, 0) goes to (0, 2) and (0, 1) to (-1, 0), hence x from -1 to 0 and y from 0 to
    // 2.
    box r = a * rotate_transf(M_PI / 2, vector(0, 0, 1));
    EXPECT_NEAR(r.low().x(), -1.0, tight);
    EXPECT_NEAR(r.high().x(), 0.0, tight);
    EXPECT_NEAR(r.low().y(), 0.0, tight);
    EXPECT_NEAR(r.high().y(), 2.0, tight);
    // Scaled first to 4 x 2 x 2, then shifted by 1 along x.
    box t = a * (scale_transf(2.0) * translate_transf(vector(1, 0, 0)));
    EXPECT_EQ(t, box(position(1, 0, 0), position(5, 2, 2)));
    EXPECT_TRUE((box() * rotate_transf(1.0, vector(1, 0, 0))).empty());
    box half(interval(interval_finite_below, 0.0), interval(0, 1), interval(0, 1));
    box moved = half * translate_transf(vector(5, 0, 0));
    EXPECT_DOUBLE_EQ(moved.x_range().low(), 5.0);
    EXPECT_FALSE(moved.x_range().bounded_above());
    // The turn spreads the open x direction over both x and y, so the box can no longer be bounded
    // on one side as it was.
    EXPECT_TRUE((half * rotate_transf(0.3, vector(0, 0, 1))).infinite_box());
}

TEST(ParameterValues, PosVecBox) {
    par_pos p(1, 2), q(4, 6);
    par_vec d = q - p;
    EXPECT_DOUBLE_EQ(d.len(), 5.0);
    EXPECT_EQ(p + d, q);
    // For parameter vectors * is the scalar cross product, du1 * dv2 - dv1 * du2, here 1.
    EXPECT_DOUBLE_EQ(par_vec(1, 0) * par_vec(0, 1), 1.0);
    par_box b(p, q);
    EXPECT_TRUE(b >> par_pos(2, 3));
    EXPECT_FALSE(b >> par_pos(0, 3));
    EXPECT_TRUE(b && par_box(par_pos(3, 5), par_pos(9, 9)));
    // The v ranges meet, but u starts at 5 and b ends at 4. Boxes overlap only if both ranges do.
    EXPECT_FALSE(b && par_box(par_pos(5, 5), par_pos(9, 9)));
    EXPECT_EQ(b | par_box(par_pos(0, 0), par_pos(0, 0)), par_box(par_pos(0, 0), q));
    parameter t = 0.5;
    EXPECT_DOUBLE_EQ(double(t) * 2, 1.0);
}

TEST(Tolerances, SettableAndRefusesBadValues) {
    EXPECT_DOUBLE_EQ(resabs, 1e-6);
    EXPECT_DOUBLE_EQ(get_resnor(), 1e-10);
    // The setter returns the value it replaces, which lets a caller put it back. resabs is shared
    // by the whole program, so a changed value would reach every later test.
    double before = set_resabs(1e-4);
    EXPECT_DOUBLE_EQ(before, 1e-6);
    EXPECT_DOUBLE_EQ(resabs, 1e-4);
    EXPECT_DOUBLE_EQ(get_resabs(), 1e-4);
    set_resabs(-1.0);  // refused
    EXPECT_DOUBLE_EQ(resabs, 1e-4);
    // Every ordered comparison with NaN is false, so a check for negative values alone would let
    // it through.
    set_resabs(std::nan(""));
    EXPECT_DOUBLE_EQ(resabs, 1e-4);
    // Restores the default that the other tests count on.
    set_resabs(1e-6);
    EXPECT_DOUBLE_EQ(resabs, 1e-6);
    // Only the sign is checked, so these two values may change without breaking the test.
    EXPECT_GT(get_resfit(), 0.0);
    EXPECT_GT(get_resmch(), 0.0);
}

}  // namespace
