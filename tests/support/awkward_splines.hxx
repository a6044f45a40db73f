// Geometry entities of every kernel kind and spline equations whose control points, weights and knots hold the awkward reals of
// save_bytes.hxx (-0 end knots, subnormals, 17-digit values), for the save round-trip tests.
#pragma once

#include "curvix.hxx"
#include "save_bytes.hxx"
#include "solcore/cone.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/plane.hxx"
#include "solcore/sphere.hxx"
#include "solcore/spline.hxx"
#include "solcore/straight.hxx"
#include "solcore/torus.hxx"

#include <vector>

// A rational cubic whose clamped knot vector starts at -0 and holds 17-digit knots, with
// control points and weights of the awkward values.
inline bs3_curve awkward_curve() {
    const position points[5] = {{minus_zero, smallest_subnormal, third},
                                {seventeen_digits, -third, long_subnormal},
                                {1.0, 2.0 / 3.0, minus_zero},
                                {0.1, 0.7, 1e-300},
                                {2.0, minus_zero, 3.0000000000000004}};
    const double weights[5] = {1.0, 0.70000000000000007, 1.3, third, 1.0};
    const double knots[9] = {minus_zero, minus_zero, minus_zero, minus_zero, third, 1.0, 1.0, 1.0, 1.0};
    return bs3_curve_from_ctrlpts(3, 1, 0, 0, 5, points, weights, 0.0, 9, knots, 0.0);
}

inline bs3_surface awkward_surface() {
    std::vector<position> points;
    std::vector<double> weights;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            points.emplace_back(i * third, j == 1 ? minus_zero : j * seventeen_digits, (i + j) % 2 ? third : 0.0);
            weights.push_back(i == 1 && j == 1 ? 0.70000000000000007 : 1.0);
        }
    const double u_knots[6] = {minus_zero, minus_zero, minus_zero, third, third, third};
    const double v_knots[6] = {0.0, 0.0, 0.0, 1.0000000000000002, 1.0000000000000002, 1.0000000000000002};
    int u_pole = 0, v_pole = 0;
    return bs3_surface_from_ctrlpts(2, 1, 0, u_pole, 3, 2, 1, 0, v_pole, 3, points.data(), weights.data(), 0.0, 6,
                                    u_knots, 6, v_knots, 0.0);
}

// A point, a curve and a surface of every kind, splines given and made by operations (an
// interpolation at 17-digit parameters, one reversed, one moved to end at -0), a transform and
// a text, each holding awkward reals.
inline ENTITY_LIST awkward_geometry() {
    const position awkward(minus_zero, smallest_subnormal, seventeen_digits);
    const unit_vector z(0, 0, 1);
    bs3_curve spline_curve = awkward_curve();
    EXPECT_NE(spline_curve, nullptr);
    bs3_surface spline_surface = awkward_surface();
    EXPECT_NE(spline_surface, nullptr);
    ENTITY_LIST list;
    list.add(new APOINT(awkward));
    list.add(make_curve(straight(awkward, unit_vector(1, 0, 0), third)));
    list.add(make_curve(ellipse(awkward, z, vector(third, minus_zero, 0), 0.70000000000000007)));
    list.add(make_surface(plane(awkward, z)));
    list.add(make_surface(cone(awkward, z, vector(seventeen_digits, 0, 0), 1.0, minus_zero, 1.0)));
    list.add(make_surface(sphere(awkward, third)));
    list.add(make_surface(torus(awkward, z, 1.0000000000000002, third)));
    list.add(make_curve(intcurve(spline_curve, 1e-7)));
    // Splines made by operations rather than from a given vector: an interpolation at 17-digit
    // parameters, one reversed, one moved to end at -0.
    const position through[5] = {{0, 0, 0}, {1, third, 0}, {2, 1, seventeen_digits}, {3, 0.7, 0}, {4, 0, 1}};
    const double params[5] = {minus_zero, 0.1, third, 0.70000000000000007, 1.0000000000000002};
    list.add(make_curve(intcurve(bs3_curve_interp_knots(5, through, params, nullptr, nullptr), 0.0)));
    bs3_curve reversed = bs3_curve_interp(5, through, nullptr, nullptr);
    bs3_curve_reverse(reversed);
    list.add(make_curve(intcurve(reversed, 0.0)));
    bs3_curve ending_at_minus_zero = bs3_curve_interp(5, through, nullptr, nullptr);
    bs3_curve_reparam(-seventeen_digits, minus_zero, ending_at_minus_zero);
    list.add(make_curve(intcurve(ending_at_minus_zero, 0.0)));
    list.add(make_surface(spline(spline_surface, long_subnormal)));
    const matrix rotation = rotate_transf(third, vector(0, 0, 1)).affine();
    list.add(new TRANSFORM(transf(rotation, 1.0, vector(minus_zero, smallest_subnormal, seventeen_digits))));
    list.add(new TEXT_ENT("-0", awkward, seventeen_digits));
    return list;
}
