// The public functions that make radius objects for variable-radius blends. Each checks its
// numbers when argument checking is on and hands the new object back; a functional form without
// a radius curve makes nothing and fails.
#include "rondext/radius_api.hxx"

#include "solcore/api_frame.hxx"
#include "solcore/checks.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/topology.hxx"
#include "solcore/var_radius_forms.hxx"

namespace {

// Zero is accepted both as a count and as a radius. A null radii array skips the loop, so only the
// count is checked then.
void check_radii(int n, const double* radii) {
    check_non_neg_value(n, "num_fixes", 0.0);
    for (int i = 0; i < n && radii; ++i) check_non_neg_length(radii[i], "rad");
}

// The functional radius on the curve, or nothing without a curve.
var_radius* functional_on(bs2_curve fcn) { return fcn ? new var_rad_functional(fcn) : nullptr; }

}  // namespace

// A constant radius is the two-ended form with equal ends, so no class of its own is needed. The
// second lambda returns the assigned pointer, and that pointer's being non-null is what counts as
// success.
outcome api_make_radius_constant(double r, var_radius*& out) {
    return api_frame(
        "api_make_radius_constant", [&] { check_non_neg_length(r, "rad"); },
        [&] { return out = new var_rad_two_ends(r, r); });
}

outcome api_make_radius_two_ends(double start, double end, var_radius*& out) {
    return api_frame(
        "api_make_radius_two_ends",
        [&] {
            check_non_neg_length(start, "start_rad");
            check_non_neg_length(end, "end_rad");
        },
        [&] { return out = new var_rad_two_ends(start, end); });
}

outcome api_make_radius_fixed_width(double width, var_radius*& out) {
    return api_frame(
        "api_make_radius_fixed_width", [&] { check_non_neg_length(width, "width"); },
        [&] { return out = new var_rad_fixed_width(width); });
}

// If no radius curve can be made from the values, functional_on gives null, so out is set to null
// and the call fails. The parameters themselves are not checked here.
outcome api_make_radius_param_rads(int n, double* params, double* radii, var_radius*& out) {
    return api_frame(
        "api_make_radius_param_rads", [&] { check_radii(n, radii); },
        [&] { return out = functional_on(rad_fcn_from_params(n, params, radii)); });
}

// A null edge is passed on as a null curve instead of being dereferenced. Because of the CURVE
// overload below, a bare nullptr as first argument is ambiguous and must be cast.
outcome api_make_radius_pos_rads(EDGE* e, int n, position* points, double* radii, var_radius*& out) {
    return api_frame(
        "api_make_radius_pos_rads", [&] { check_radii(n, radii); },
        [&] { return out = functional_on(rad_fcn_from_positions(e ? e->geometry() : nullptr, n, points, radii)); });
}

outcome api_make_radius_pos_rads(CURVE* c, int n, position* points, double* radii, var_radius*& out) {
    return api_frame(
        "api_make_radius_pos_rads", [&] { check_radii(n, radii); },
        [&] { return out = functional_on(rad_fcn_from_positions(c, n, points, radii)); });
}

// The check step is empty, so negative radii in the given spline are not caught at this level.
outcome api_make_radius_spline_rad(bs3_curve b3, var_radius*& out, CURVE* c, int periodic) {
    return api_frame(
        "api_make_radius_spline_rad", [] {},
        [&] { return out = functional_on(rad_fcn_from_bs3_curve(b3, c, periodic)); });
}

// Makes two independent objects, one for each side, so the caller receives both and the offsets of
// the two sides may differ. All four offsets are checked before either object is created.
outcome api_make_radius_rnd_chamfer(double start_left, double end_left, double start_right, double end_right,
                                    var_radius*& left, var_radius*& right) {
    return api_frame(
        "api_make_radius_rnd_chamfer",
        [&] {
            check_non_neg_length(start_left, "start_left_off");
            check_non_neg_length(end_left, "end_left_off");
            check_non_neg_length(start_right, "start_right_off");
            check_non_neg_length(end_right, "end_right_off");
        },
        [&] {
            left = new var_rad_two_ends(start_left, end_left);
            right = new var_rad_two_ends(start_right, end_right);
            // Success here covers both pointers, whereas the other functions return their single
            // one.
            return left != nullptr && right != nullptr;
        });
}

// Only the four axis lengths are checked. The angles and the side go to the new object as given,
// so a negative angle passes this step.
outcome api_make_radius_rot_ellipse(double major_start, double major_end, double minor_start, double minor_end,
                                    double start_angle, double end_angle, int side, var_radius*& out) {
    return api_frame(
        "api_make_radius_rot_ellipse",
        [&] {
            check_non_neg_length(major_start, "maj_start");
            check_non_neg_length(major_end, "maj_end");
            check_non_neg_length(minor_start, "min_start");
            check_non_neg_length(minor_end, "min_end");
        },
        [&] {
            return out = new var_rad_rot_ellipse(major_start, major_end, minor_start, minor_end, start_angle, end_angle,
                                                 side);
        });
}
