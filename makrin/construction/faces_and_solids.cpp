// Faces and solids of the construction layer: user input (corners, centres, degrees, optional
// directions, the working coordinate system) turned into the arguments of the face makers and
// primitive solids, and the placing transforms of the solids.
#include <cmath>
#include <vector>

#include "construction_frame.hxx"
#include "makrin/construction_faces.hxx"
#include "makrin/faces.hxx"
#include "makrin/mass_properties.hxx"
#include "makrin/primitives.hxx"
#include "makrin/spline_descriptions.hxx"
#include "makrin/spline_faces.hxx"
#include "solcore/checks.hxx"
#include "solcore/construction_helpers.hxx"
#include "solcore/copy.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/wcs.hxx"

using namespace makrin_construction;

namespace {

// The working x and y axes of the face functions: the active system's, else the global ones.
void working_axes(unit_vector& x, unit_vector& y) {
    // With no active system the pointer is null and both axes fall back to the global ones. The
    // two are read from the same source, so they stay perpendicular to each other.
    const WCS* w = wcs_get_active();
    x = w ? w->x_axis() : unit_vector(1.0, 0.0, 0.0);
    y = w ? w->y_axis() : unit_vector(0.0, 1.0, 0.0);
}

// A given direction and its reference axis, or entry 18 when it has no length.
outcome direction_and_reference(const vector& given, unit_vector& direction, unit_vector& reference) {
    // The length test comes before normalise, because a zero vector has no direction to give. Both
    // outputs are left unwritten on this path, so a caller has to test the returned outcome before
    // using them.
    if (is_zero(given)) return geomhusk_failure(18, "the given direction has zero length");
    direction = normalise(given);
    unit_vector second;
    compute_axes_from_z(direction, reference, second);
    return outcome();
}

// The point grid of a description in the spline layer's order (u-major): the layer's point
// (i, j) is the grid's item (row j, column i).
std::vector<position> u_major_points(const splgrid& grid) {
    // The outer loop runs over u, so all points of one grid column are stored together. A grid
    // with 2 u points and 3 v points gives the items (0,0), (1,0), (2,0), (0,1), (1,1), (2,1),
    // written as (row, column). Swapping the loops would transpose the net that the spline layer
    // reads.
    std::vector<position> points;
    points.reserve(static_cast<size_t>(grid.u_points()) * static_cast<size_t>(grid.v_points()));
    for (int i = 0; i < grid.u_points(); ++i)
        for (int j = 0; j < grid.v_points(); ++j) points.push_back(grid.gridpts_item(j, i));
    return points;
}

// The null test has to stay first, since the other tests dereference the grid. Both point-based
// face makers call this before u_major_points, which relies on a non-null grid with positive
// counts.
bool grid_has_points(const splgrid* grid) {
    return grid != nullptr && grid->is_gridpts() && grid->u_points() > 0 && grid->v_points() > 0;
}

}  // namespace

// Builds the rectangle from its corner and two edge directions, taken either from the normal or
// from the working axes. Only zero extents are refused: a negative width or height places the face
// on the other side of the corner.
outcome create_face_plane(const position& corner, double width, double height, const vector* normal, FACE*& face) {
    if (is_zero(width) || is_zero(height)) return geomhusk_failure(0, "the width or the height is zero");
    unit_vector x, y;
    if (normal != nullptr) {
        if (is_zero(*normal)) return geomhusk_failure(1, "the given normal has zero length");
        // The normal fixes only the plane. The directions of width and height within it are
        // whatever compute_axes_from_z picks, so a caller cannot choose them through this
        // argument.
        compute_axes_from_z(normalise(*normal), x, y);
    } else {
        working_axes(x, y);
    }
    // The height end is passed before the width end. On the global axes, corner (1,1,0) with width
    // 3 and height 2 gives the points (1,3,0) and (4,1,0).
    outcome result = api_make_plface(corner, corner + height * y, corner + width * x, face);
    check_outcome(result);
    return result;
}

// Handles cylinder and cone alike by deriving a half angle from the two radii and the axis length.
// The axis vector carries both the direction and the height, so its length matters. Angles come in
// as degrees and leave in radians.
outcome create_face_cyl_cone(const position& base, const vector& axis, double base_radius, double top_radius,
                             double start_angle, double end_angle, double radius_ratio, const position* major_point,
                             FACE*& face) {
    if (is_zero(axis)) return geomhusk_failure(18, "the axis has zero length");
    const double height = axis.len();
    const unit_vector direction = normalise(axis);
    // Equal radii give an angle of 0, so sine 0 and cosine 1: a cylinder. Radii 1 and 2 over
    // height 1 give 45 degrees, and a smaller top radius makes the sine negative. The zero-axis
    // test above keeps the division valid.
    const double half_angle = std::atan((top_radius - base_radius) / height);
    unit_vector major_direction, second;
    if (major_point != nullptr) {
        // Projecting onto the base plane drops the part along the axis, so the given position may
        // lie at any height. With the base at the origin and axis (0,0,5), the position (3,0,2)
        // yields (3,0,0), hence the x direction. A position on the axis projects onto the base and
        // leaves no direction.
        const vector d = proj_pt_to_plane(*major_point, base, direction) - base;
        if (is_zero(d)) return geomhusk_failure(18, "the major-axis position lies on the axis");
        major_direction = normalise(d);
    } else {
        compute_axes_from_z(direction, major_direction, second);
    }
    // The base radius travels as the length of the major-axis vector, while the axis direction is
    // a unit vector. That is why the height has to be passed as a separate argument.
    outcome result = api_make_cnface(base, direction, base_radius * major_direction, radius_ratio,
                                     std::sin(half_angle), std::cos(half_angle), degrees_to_radians(start_angle),
                                     degrees_to_radians(end_angle), height, face);
    check_outcome(result);
    return result;
}

// The latitude and longitude limits are in degrees and are converted only at the call. A zero pole
// vector is reported as a failure and is not replaced by the default pole.
outcome create_face_sphere(const position& centre, double radius, double lat_lo, double lat_hi, double lon_lo,
                           double lon_hi, const vector* pole, FACE*& face) {
    unit_vector reference, pole_direction;
    if (pole != nullptr) {
        outcome given = direction_and_reference(*pole, pole_direction, reference);
        if (!given.ok()) return given;
    } else {
        // The argument order makes the working y axis the pole and the working x axis the
        // reference direction. The default pole is therefore y, not z.
        working_axes(reference, pole_direction);
    }
    outcome result = api_make_spface(centre, radius, reference, pole_direction, degrees_to_radians(lat_lo),
                                     degrees_to_radians(lat_hi), degrees_to_radians(lon_lo),
                                     degrees_to_radians(lon_hi), face);
    check_outcome(result);
    return result;
}

// Limits are in degrees, and the v range is negated and swapped on its way to the maker: 0 to 90
// becomes -90 to 0, so the low limit stays below the high one. The u range is passed in its given
// order.
outcome create_face_torus(const position& centre, double major_radius, double minor_radius, double u_lo,
                          double u_hi, double v_lo, double v_hi, const vector* axis, FACE*& face) {
    unit_vector reference, axis_direction;
    if (axis != nullptr) {
        outcome given = direction_and_reference(*axis, axis_direction, reference);
        if (!given.ok()) return given;
    } else {
        // As for the sphere, the default axis is the working y axis, with the working x axis as
        // the reference direction.
        working_axes(reference, axis_direction);
    }
    const position origin = centre + (major_radius + minor_radius / 2.0) * reference;
    // The angles turn anticlockwise about the axis, the torus' v clockwise: the high angle is
    // the low v.
    outcome result = api_make_trface(centre, axis_direction, major_radius, minor_radius, origin,
                                     degrees_to_radians(u_lo), degrees_to_radians(u_hi), -degrees_to_radians(v_hi),
                                     -degrees_to_radians(v_lo), face);
    check_outcome(result);
    return result;
}

// The output pointer is tested before the law, so a call missing both reports the missing face
// argument. The caller's pointer is written only once a face exists and keeps its old value on
// every failure.
outcome create_face_law(law* surface_law, double u_lo, double u_hi, double v_lo, double v_hi, FACE** face) {
    if (face == nullptr) return outcome(kernel_api_errmod.message_code(8), "face");
    if (surface_law == nullptr) return outcome(kernel_law_errmod.message_code(0), "the surface law is missing");
    FACE* made = make_lawface(surface_law, u_lo, u_hi, v_lo, v_hi);
    if (made == nullptr) return outcome(kernel_api_errmod.message_code(0), "no face can be made on the law");
    *face = made;
    return outcome();
}

outcome create_face_spl_ctrlpts(const splsurf* surface, FACE*& face) {
    // Null is tested first because the remaining tests dereference the surface. Being rational in
    // just one direction is enough to require weights, while a surface rational in neither
    // direction may come without them.
    if (surface == nullptr || !surface->is_ctrlpts() || surface->u_knot_count() == 0 || surface->v_knot_count() == 0 ||
        ((surface->u_param_rational() || surface->v_param_rational()) && !surface->is_weights()))
        return geomhusk_failure(11, "the net has no control points, no knots in a direction, or no weights");
    outcome result = api_mk_fa_spl_ctrlpts(
        surface->u_param_degree(), surface->u_param_rational(), surface->u_param_form(), surface->u_param_pole(),
        surface->u_param_ctrlpts(), surface->v_param_degree(), surface->v_param_rational(), surface->v_param_form(),
        surface->v_param_pole(), surface->v_param_ctrlpts(), surface->ctrlpt_array(), surface->weight_array(), 1e-6,
        surface->u_knot_count(), surface->u_knot_array(), surface->v_knot_count(), surface->v_knot_array(), 1e-6, face);
    check_outcome(result);
    return result;
}

// Fits a surface to the points within the grid's own tolerance. Only the v-side direction arrays
// are passed on; the grid's u-side arrays play no part here, unlike in the interpolating function.
outcome create_face_spl_apprx(const splgrid* grid, FACE*& face) {
    if (!grid_has_points(grid)) return geomhusk_failure(20, "the grid has no points");
    const std::vector<position> points = u_major_points(*grid);
    // The layer's u sides hold one direction per point of a column: the grid's v-side arrays.
    outcome result = api_mk_fa_spl_fit(grid->tol(), grid->u_points(), grid->v_points(), points.data(),
                                       grid->v_start_array(), grid->v_end_array(), face);
    check_outcome(result);
    return result;
}

// Takes no tolerance from the grid, and passes the direction arrays of all four sides. The v-side
// pair goes first for the same reason as in the approximating function: the maker's u sides
// correspond to the grid's v sides.
outcome create_face_spl_intrp(const splgrid* grid, FACE*& face) {
    if (!grid_has_points(grid)) return geomhusk_failure(20, "the grid has no points");
    const std::vector<position> points = u_major_points(*grid);
    outcome result = api_mk_fa_spl_intp(grid->u_points(), grid->v_points(), points.data(), grid->v_start_array(),
                                        grid->v_end_array(), grid->u_start_array(), grid->u_end_array(), face);
    check_outcome(result);
    return result;
}

// ---- solids -----------------------------------------------------------------------------------

namespace {

// Places a primitive that its maker built about the origin; `body` is written only when both
// the primitive and its placing succeeded.
template <class Make>
outcome placed_solid(BODY*& body, Make&& make, const transf& placing) {
    // The maker writes to a local pointer, so the caller's body is untouched if either step fails.
    // check_outcome leaves the function on a failing outcome, so the transform is never applied to
    // a body that was not made.
    BODY* made = nullptr;
    outcome result = make(made);
    check_outcome(result);
    result = api_apply_transf(made, placing);
    check_outcome(result);
    body = made;
    return result;
}

}  // namespace

// The corners are diagonally opposite and may come in either order. Their difference is measured
// along the system's axes, so the block lines up with that system. A null system means the global
// axes.
outcome create_block(const position& corner, const position& opposite, WCS* system, BODY*& body) {
    const unit_vector x = system ? system->x_axis() : unit_vector(1.0, 0.0, 0.0);
    const unit_vector y = system ? system->y_axis() : unit_vector(0.0, 1.0, 0.0);
    const unit_vector z = system ? system->z_axis() : unit_vector(0.0, 0.0, 1.0);
    const vector d = opposite - corner;
    // The dot products with the unit axes give signed extents, and the absolute value removes the
    // dependence on corner order. On the global axes, corners (0,0,0) and (4,-2,3) give 4, 2 and
    // 3, with the block centred at (2,-1,1.5).
    const double width = std::fabs(d % x), depth = std::fabs(d % y), height = std::fabs(d % z);
    return placed_solid(body, [&](BODY*& made) { return api_make_cuboid(width, depth, height, made); },
                        coordinate_transf(interpolate(0.5, corner, opposite), x, y));
}

// The result depends on the working system active at the time of the call: the same two corners
// give different extents under a rotated system.
outcome create_solid_block(const position& corner, const position& opposite, BODY*& body) {
    return create_block(corner, opposite, wcs_get_active(), body);
}

// The height is the distance from base to top. The solid is made about the origin and then moved,
// so x and y chosen here decide only how its cross-section is turned about the axis.
outcome create_solid_cyl_cone(const position& base, const position& top, double base_radius1, double base_radius2,
                              double top_radius, const position* major_point, BODY*& body) {
    const vector axis = top - base;
    unit_vector x, y;
    if (major_point != nullptr) {
        // The cross product is perpendicular to both the axis and the direction to the given
        // position. It vanishes when the position lies on the axis and also when base and top
        // coincide, so this one test covers both cases.
        const vector w = axis * (*major_point - base);
        if (is_zero(w)) return geomhusk_failure(18, "the major-axis position lies on the axis");
        // The second cross product returns to the plane of the axis and the position, at right
        // angles to the axis. With the axis along z and the position on the x side, w points along
        // y and x comes out as the global x, so x, y and the axis stay right-handed.
        x = normalise(w * axis);
        y = normalise(w);
    } else {
        if (is_zero(axis)) return geomhusk_failure(18, "the base and the top coincide");
        compute_axes_from_z(normalise(axis), x, y);
    }
    // The placing origin is the midpoint between base and top because the maker centres the solid
    // on the origin. Using the base instead would shift the solid by half its height.
    return placed_solid(
        body, [&](BODY*& made) { return api_make_frustum(axis.len(), base_radius1, base_radius2, top_radius, made); },
        coordinate_transf(interpolate(0.5, base, top), x, y));
}

outcome create_solid_sphere(const position& centre, double radius, BODY*& body) {
    // Subtracting the origin turns the centre into the displacement vector that the transform
    // takes. The working system is not consulted, so the sphere is moved but never turned.
    return placed_solid(body, [&](BODY*& made) { return api_make_sphere(radius, made); },
                        translate_transf(centre - position(0.0, 0.0, 0.0)));
}

outcome create_solid_torus(const position& centre, double major_radius, double minor_radius, BODY*& body) {
    // The comparison is strict: major -1 needs a minor radius beyond 1 in size, so 2 passes and 1
    // fails. Unlike the input checks in the other makers, this one raises an error and returns no
    // outcome, so callers need a frame or an error block around it.
    if (major_radius < 0.0 && !(std::fabs(minor_radius) > -major_radius))
        sys_error(kernel_geomhusk_errmod.message_code(15), "a lemon torus needs |minor| > -major");
    return placed_solid(body, [&](BODY*& made) { return api_make_torus(major_radius, minor_radius, made); },
                        coordinate_transf(centre, wcs_x_axis(), wcs_y_axis()));
}

outcome calculate_solid_mass_properties(BODY* body, int selector, double accuracy, position& root, int root_given,
                                        unit_vector& normal, double& volume, position& centroid,
                                        double* principal_moments, unit_vector* principal_axes, tensor& inertia,
                                        double& achieved_accuracy) {
    // Opens its own block with a read-only board, since measuring does not change the model.
    // Errors raised inside, such as those from check_body, come back as the returned outcome.
    return untraced_block(
        [&] {
            check_body(body, "body");
            // Without a given root, the centre of the body's box is used. It is written to the
            // caller's argument, which tells the caller which point the results were computed
            // with.
            if (root_given == 0) {
                ENTITY_LIST just_the_body;
                just_the_body.add(body);
                position low, high;
                check_outcome(api_get_entity_box(just_the_body, low, high));
                root = interpolate(0.5, low, high);
            }
            // Local arrays stand in for whichever of the two optional outputs is null, each
            // independently of the other, so the kernel call gets somewhere to write in every
            // case.
            double moments[3] = {0.0, 0.0, 0.0};
            unit_vector axes[3];
            outcome result = api_body_mass_pr(body, root, normal, selector, accuracy, volume, centroid, inertia,
                                              principal_moments ? principal_moments : moments,
                                              principal_axes ? principal_axes : axes, achieved_accuracy);
            check_outcome(result);
            return result;
        },
        /*board=*/0);
}

// ---- public functions -------------------------------------------------------------------------

outcome api_face_plane(const position& corner, double width, double height, const vector* normal, FACE*& face) {
    // The work runs inside the lambda so that errors raised by check_outcome or sys_error arise
    // within the frame. The captures are by reference, so the face is written straight to the
    // caller's argument. The functions below follow the same pattern.
    return api_frame("api_face_plane", [&] { return create_face_plane(corner, width, height, normal, face); });
}

outcome api_face_cylinder_cone(const position& base, const vector& axis, double base_radius, double top_radius,
                               double start_angle, double end_angle, double radius_ratio,
                               const position* major_point, FACE*& face) {
    return api_frame("api_face_cylinder_cone", [&] {
        return create_face_cyl_cone(base, axis, base_radius, top_radius, start_angle, end_angle, radius_ratio,
                                    major_point, face);
    });
}

outcome api_face_sphere(const position& centre, double radius, double lat_lo, double lat_hi, double lon_lo,
                        double lon_hi, const vector* pole, FACE*& face) {
    return api_frame("api_face_sphere", [&] {
        return create_face_sphere(centre, radius, lat_lo, lat_hi, lon_lo, lon_hi, pole, face);
    });
}

outcome api_face_torus(const position& centre, double major_radius, double minor_radius, double u_lo, double u_hi,
                       double v_lo, double v_hi, const vector* axis, FACE*& face) {
    return api_frame("api_face_torus", [&] {
        return create_face_torus(centre, major_radius, minor_radius, u_lo, u_hi, v_lo, v_hi, axis, face);
    });
}

outcome api_face_law(law* surface_law, double u_lo, double u_hi, double v_lo, double v_hi, FACE** face) {
    // The null test on the face pointer happens inside the frame, so a missing argument is
    // reported through the outcome like the other failures.
    return api_frame("api_face_law", [&] { return create_face_law(surface_law, u_lo, u_hi, v_lo, v_hi, face); });
}

outcome api_face_spl_ctrlpts(const splsurf* surface, FACE*& face) {
    return api_frame("api_face_spl_ctrlpts", [&] { return create_face_spl_ctrlpts(surface, face); });
}

outcome api_face_spl_apprx(const splgrid* grid, FACE*& face) {
    return api_frame("api_face_spl_apprx", [&] { return create_face_spl_apprx(grid, face); });
}

outcome api_face_spl_intrp(const splgrid* grid, FACE*& face) {
    return api_frame("api_face_spl_intrp", [&] { return create_face_spl_intrp(grid, face); });
}

outcome api_solid_block(const position& corner, const position& opposite, BODY*& body) {
    // Takes no system argument, so the block follows the active working system. A caller wanting
    // another one has to use create_block.
    return api_frame("api_solid_block", [&] { return create_solid_block(corner, opposite, body); });
}

outcome api_solid_cylinder_cone(const position& base, const position& top, double base_radius1,
                                double base_radius2, double top_radius, const position* major_point, BODY*& body) {
    return api_frame("api_solid_cylinder_cone", [&] {
        return create_solid_cyl_cone(base, top, base_radius1, base_radius2, top_radius, major_point, body);
    });
}

outcome api_solid_sphere(const position& centre, double radius, BODY*& body) {
    return api_frame("api_solid_sphere", [&] { return create_solid_sphere(centre, radius, body); });
}

outcome api_solid_torus(const position& centre, double major_radius, double minor_radius, BODY*& body) {
    return api_frame("api_solid_torus", [&] { return create_solid_torus(centre, major_radius, minor_radius, body); });
}
