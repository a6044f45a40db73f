// Public functions of the primitive makers: argument checks in the fixed order, then the maker.
#include "makrin/primitives.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/checks.hxx"

#include <algorithm>

namespace {

// The most sides a polygonal prism or pyramid may have (docs/makrin.md): each side costs a
// few entities, and beyond this a request is a mistake rather than a model. Refused also with
// argument checking off, since the maker would try to allocate for every side.
constexpr int max_polygon_sides = 65536;

void refuse_too_many_sides(int nsides) {
    if (nsides > max_polygon_sides) check_range(3, max_polygon_sides, nsides, "nsides");
}

// A height allowed by check_non_neg_length may lie just below 0, within resabs: it is taken as
// 0 so that the solid never comes out inside out.
double not_below_zero(double length) { return std::max(length, 0.0); }

}  // namespace

outcome api_make_cuboid(double width, double depth, double height, BODY*& body) {
    return api_frame(
        "api_make_cuboid",
        [&] {
            check_pos_length(width, "width");
            check_pos_length(depth, "depth");
            check_non_neg_length(height, "height");
        },
        [&] { return body = make_parallelepiped(width, depth, not_below_zero(height)); });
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
        [&] { return body = make_frustum(height, rad1, rad2, not_below_zero(top)); });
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
        [&] {
            refuse_too_many_sides(nsides);
            return body = make_prism(not_below_zero(height), rad1, rad2, nsides);
        });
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
        [&] {
            refuse_too_many_sides(nsides);
            return body = make_pyramid(not_below_zero(height), rad1, rad2, not_below_zero(top), nsides);
        });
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
