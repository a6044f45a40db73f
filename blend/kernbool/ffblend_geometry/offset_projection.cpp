// Projection of a spine element onto a support: points in closed form where they lie on an
// axis or a centre of the support (a circle or the whole surface of feet), otherwise by the
// support's foot point; lines and ellipses through their closed-form projections. Fitted
// curves have no closed form here and give pcs_unset.
#include "rondix/offset_projection.hxx"

#include <cmath>
#include <memory>

#include "../blend_trace.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/curve_interval.hxx"
#include "rondix/curve_projection.hxx"
#include "solcore/cone.hxx"
#include "solcore/debug.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/plane.hxx"
#include "solcore/sphere.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/torus.hxx"

namespace {

// A circle of feet, turned to run positively about the defining plane's normal as seen from
// its root: negated when ((R - c) x N) . n < 0.
void orient_by_plane(ellipse& circle, const plane& def_plane) {
    if (is_null_ref(def_plane)) return;
    vector w = def_plane.root_point() - circle.centre();
    if ((w * def_plane.normal()) % circle.normal() < 0) circle.negate();
}

point_cur_surf circle_result(const ellipse& circle, const box& region, const surface& aux) {
    return point_cur_surf(point_cur(circle, region, aux, NULL_REF, NULL_REF, NULL_REF));
}

point_cur_surf general_foot(const position& p, const surface& target, const par_pos* guess) {
    position foot;
    par_pos uv;
    target.point_perp(p, foot, guess, &uv);
    return point_cur_surf(point_cur(foot, 0.0, uv));
}

// The opening half-angle of a cone with a non-negative cosine (a hollow cone stores both
// negated), normalised together.
void opening_angle(const cone& cn, double& s, double& c) {
    s = cn.sine_angle();
    c = cn.cosine_angle();
    double l = std::hypot(s, c);
    if (l > 0) {
        s /= l;
        c /= l;
    }
    if (std::signbit(c)) {
        s = -s;
        c = -c;
    }
}

bool cone_hollow(const cone& cn) { return std::signbit(cn.cosine_angle()); }

point_cur_surf point_to_cone(const position& p, const cone& cn, const plane& def_plane, const box& region,
                             const par_pos* guess) {
    const position& c0 = cn.root_point();
    const unit_vector& a = cn.direction();
    const vector& m = cn.major_axis();
    double s = 0, c = 1;
    opening_angle(cn, s, c);
    unit_vector g = s == 0.0 ? a : unit_vector(s * unit_vector(m) + c * a);
    position rim = c0 + m;
    position q = rim + ((p - rim) % g) * g;
    position on_axis = c0 + ((q - c0) % a) * a;
    if ((q - on_axis).len() < resabs) return point_cur_surf(point_cur(on_axis, 0.0, NULL_REF));
    if (((p - c0) * a).len() < resabs) {
        ellipse circle(on_axis, a, q - on_axis, cn.radius_ratio());
        orient_by_plane(circle, def_plane);
        unit_vector n = cone_hollow(cn) ? circle.normal() : -circle.normal();
        plane aux(on_axis, n);
        return circle_result(circle, region, aux);
    }
    return general_foot(p, cn, guess);
}

point_cur_surf point_to_torus(const position& p, const torus& tor, const plane& def_plane, const box& region,
                              const par_pos* guess) {
    const position& c0 = tor.centre();
    const unit_vector& a = tor.normal();
    double big = tor.major_radius(), r = tor.minor_radius();
    vector radial = is_null_ref(def_plane) ? vector(0, 0, 0) : def_plane.root_point() - c0;
    radial = radial - (radial % a) * a;
    unit_vector u = radial.len() > 0 ? unit_vector(radial) : perpendicular(a);
    vector v = p - c0;
    if (v.len() < resabs) {
        ellipse circle(c0, a, (big - r) * u, 1.0);
        orient_by_plane(circle, def_plane);
        plane aux(c0, tor.hollow() ? -a : a);
        return circle_result(circle, region, aux);
    }
    if ((v * a).len() < resabs) {
        position q = c0 + big * u;
        unit_vector d(p - q);
        vector m = r * d;
        position centre = c0 + (m % a) * a;
        ellipse circle(centre, a, (big + m % u) * u, 1.0);
        orient_by_plane(circle, def_plane);
        cone aux(centre, a, circle.major_axis(), 1.0, d % u, a % d);
        return circle_result(circle, region, aux);
    }
    if (std::fabs(unit_vector(v) % a) < resnor && std::fabs(v.len() - big) < resabs) {
        ellipse circle(p, unit_vector(a * v), r * unit_vector(v), 1.0);
        orient_by_plane(circle, def_plane);
        plane aux(p, tor.hollow() ? circle.normal() : -circle.normal());
        return circle_result(circle, region, aux);
    }
    return general_foot(p, tor, guess);
}

point_cur_surf project_point_to_surface(const position& p, const surface& target, const plane& def_plane,
                                        const box& region, const par_pos& guess) {
    const par_pos* hint = is_null_ref(guess) ? nullptr : &guess;
    point_cur_surf result;
    switch (target.type()) {
        case cone_type:
            result = point_to_cone(p, static_cast<const cone&>(target), def_plane, region, hint);
            break;
        case sphere_type: {
            const auto& sph = static_cast<const sphere&>(target);
            if ((p - sph.centre()).len() < resabs) result = point_cur_surf(target);
            else if (sph.radius() < 0) result = point_cur_surf();
            else result = general_foot(p, target, hint);
            break;
        }
        case torus_type:
            result = point_to_torus(p, static_cast<const torus&>(target), def_plane, region, hint);
            break;
        default: result = general_foot(p, target, hint); break;
    }
    if (blending_module_header.on(40)) {
        vorn_printf("\nproject_point_to_surface ending: result is");
        result.debug("\t", debug_file_ptr);
    }
    return result;
}

point_cur_surf project_curve_to_surface(const curve& c, const surface& target, interval range) {
    if (blending_module_header.on(30)) vorn_printf("\nprojecting curve to surface");
    switch (c.type()) {
        case straight_type: return project_straight_to_surface(static_cast<const straight&>(c), target, range);
        case ellipse_type: return project_ellipse_to_surface(static_cast<const ellipse&>(c), target, range);
        // Fitted curves are refitted by the marched round's projection; there is no closed
        // form for them.
        default: return point_cur_surf();
    }
}

}  // namespace

point_cur_surf project_pc(const point_cur& element, const surface& target, const surface& this_surf, double offset,
                          const plane& def_plane, const box& region, double /*fit_tolerance*/) {
    bool trace = blending_module_header.on(30);
    if (trace) {
        vorn_printf("\n\nprojecting ");
        element.debug("\t", debug_file_ptr);
        vorn_printf("\non to surface ");
        target.debug("\t", debug_file_ptr);
        if (!is_null_ref(this_surf)) {
            vorn_printf("\nwhich is offset by %g from this_surf ", offset);
            this_surf.debug("\t", debug_file_ptr);
        }
        if (!is_null_ref(region)) blend_trace::debug_box("\nwithin box\n\t", region, debug_file_ptr);
    }
    point_cur_surf result;
    if (element.is_point()) {
        result = project_point_to_surface(element.pos(), target, def_plane, region, element.pos_uv());
    } else if (element.is_curve()) {
        const curve& c = *element.cur();
        interval range = c.param_range(is_null_ref(region) ? nullptr : &region);
        if (!element.range().empty()) range = interval_overlap(range, element.range(), c);
        if (trace) {
            vorn_printf("\n\tcur_intl ");
            curve_interval(range, &c).debug(debug_file_ptr);
        }
        result = project_curve_to_surface(c, target, range);
    }
    if (trace) {
        vorn_printf("\nafter projecting, result is ");
        result.debug("\t", debug_file_ptr);
    }
    return result;
}

interval interval_overlap(interval a, interval b, const curve& c) {
    bool trace = blending_module_header.on(40);
    interval result = a;
    if (a.empty() || b.empty()) {
        result = interval();
    } else {
        curve_interval common = curve_interval(a, &c) & curve_interval(b, &c);
        if (common.finite()) {
            double s = common.start_pt(), e = common.end_pt();
            if (c.periodic() && e < s) {
                if (b.contains(s)) e += c.param_period();
                else s -= c.param_period();
            }
            result = interval(s, e);
        }
    }
    if (trace) {
        vorn_printf("\n\tinterval_overlap: a ");
        curve_interval(a, &c).debug(debug_file_ptr);
        vorn_printf(" and ");
        curve_interval(b, &c).debug(debug_file_ptr);
        vorn_printf("\n\tresult: ");
        curve_interval(result, &c).debug(debug_file_ptr);
        vorn_printf("\n");
    }
    return result;
}
