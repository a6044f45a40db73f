// Public functions of the primitive makers: argument checks in the fixed order, then the maker.
#include "makrin/primitives.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/checks.hxx"

outcome api_make_cuboid(double width, double depth, double height, BODY*& body) {
    return api_frame(
        "api_make_cuboid",
        [&] {
            check_pos_length(width, "width");
            check_pos_length(depth, "depth");
            check_non_neg_length(height, "height");
        },
        [&] { return body = make_parallelepiped(width, depth, height); });
}

outcome api_make_frustum(double height, double rad1, double rad2, double top, BODY*& body) {
    return api_frame(
        "api_make_frustum",
        [&] {
            check_pos_length(height, "height");
            check_pos_length(rad1, "rad1");
            check_pos_length(rad2, "rad2");
            check_non_neg_length(top, "top");
        },
        [&] { return body = make_frustum(height, rad1, rad2, top); });
}

outcome api_make_prism(double height, double rad1, double rad2, int nsides, BODY*& body) {
    return api_frame(
        "api_make_prism",
        [&] {
            check_non_neg_length(height, "height");
            check_pos_length(rad1, "rad1");
            check_pos_length(rad2, "rad2");
            check_3sides(nsides);
        },
        [&] { return body = make_prism(height, rad1, rad2, nsides); });
}

outcome api_make_pyramid(double height, double rad1, double rad2, double top, int nsides, BODY*& body) {
    return api_frame(
        "api_make_pyramid",
        [&] {
            check_non_neg_length(height, "height");
            check_pos_length(rad1, "rad1");
            check_pos_length(rad2, "rad2");
            check_non_neg_length(top, "top");
            check_3sides(nsides);
        },
        [&] { return body = make_pyramid(height, rad1, rad2, top, nsides); });
}

outcome api_make_sphere(double radius, BODY*& body) {
    return api_frame(
        "api_make_sphere", [&] { check_pos_length(radius, "radius"); },
        [&] { return body = make_sphere(radius); });
}

outcome api_make_torus(double major_radius, double minor_radius, BODY*& body) {
    return api_frame(
        "api_make_torus",
        [&] {
            check_pos_length(minor_radius, "minor radius");
            check_non_zero_length(major_radius, "major_radius");
            check_pos_length(major_radius + minor_radius, "width");
        },
        [&] { return body = make_torus(major_radius, minor_radius); });
}
