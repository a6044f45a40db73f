// Public functions of the mass properties and areas.
#include <cmath>

#include "makrin/mass_properties.hxx"
#include "mass_results.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/checks.hxx"
#include "solcore/plane.hxx"
#include "solcore/topology.hxx"

// Public entry points for the mass properties of bodies, areas of entities and properties of
// planar faces. Each hands api_frame its name, a block of argument checks and a block that does
// the work, and returns the resulting outcome. The computing is left to body_mass_pr, ent_area and
// planar_face_pr, and the results come back through reference arguments. For a body, root and
// normal are first joined into a plane, and the selector is checked against the range 0 to 2.
outcome api_body_mass_pr(BODY* body, const position& root, const unit_vector& normal, int selector,
                         double requested_accuracy, double& volume, position& centroid,
                         tensor& inertia, double principal_moments[3],
                         unit_vector principal_axes[3], double& achieved_accuracy) {
    return api_frame(
        "api_body_mass_pr",
        [&] {
            check_body(body);
            check_pos_length(normal.len(), "normal");
            check_non_neg_value(requested_accuracy, "accuracy", 0.0);
            check_range(0, 2, selector, "selector");
        },
        [&] {
            int count = 0;
            mass_property props = body_mass_pr(body, plane(root, normal), selector, requested_accuracy, count);
            makrin_detail::body_mass_results r = makrin_detail::mass_results(props, selector, count);
            // Outputs are written from r only after both calls have returned, so an exception from
            // either one leaves the caller's values as they were.
            volume = r.volume;
            centroid = r.centroid;
            inertia = r.inertia;
            // The principal results are arrays the caller may leave out: a null one is skipped.
            for (int i = 0; i < 3; ++i) {
                if (principal_moments != nullptr) principal_moments[i] = r.principal_moments[i];
                if (principal_axes != nullptr) principal_axes[i] = r.principal_axes[i];
            }
            achieved_accuracy = r.achieved_accuracy;
        });
}

// The area is ent_area's return value, while achieved_accuracy is passed straight into the call.
outcome api_ent_area(ENTITY* entity, double requested_accuracy, double& area, double& achieved_accuracy) {
    return api_frame(
        "api_ent_area",
        [&] {
            check_entity(entity);
            check_non_neg_value(requested_accuracy, "accuracy", 0.0);
        },
        [&] { area = ent_area(entity, requested_accuracy, achieved_accuracy); });
}

// The caller's variables go directly to planar_face_pr, with no finished result in between as in
// api_body_mass_pr, so their old values should not be relied on after a failed call.
outcome api_planar_face_pr(FACE* face, double requested_accuracy, double& area, position& centroid,
                           double& min_moment, double& max_moment, unit_vector& min_axis,
                           unit_vector& max_axis, double& achieved_accuracy) {
    return api_frame(
        "api_planar_face_pr",
        [&] {
            check_face(face);
            check_non_neg_value(requested_accuracy, "accuracy", 0.0);
        },
        [&] {
            planar_face_pr(face, requested_accuracy, area, centroid, min_moment, max_moment, min_axis,
                           max_axis, achieved_accuracy);
        });
}
