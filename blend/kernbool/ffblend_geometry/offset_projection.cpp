// Projection of spine points and curves onto the support surfaces: circles of feet where a
// point lies on an axis, a spine or a centre, closed forms for lines and ellipses, and spline
// curves resampled and refitted by the kernel's projection interpolator.
#include "rondix/offset_projection.hxx"

#include <cmath>
#include <cstring>
#include <memory>

#include "../blend_trace.hxx"
#include "crossor/surf_surf.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/curve_interval.hxx"
#include "rondix/curve_projection.hxx"
#include "rondix/spring_points.hxx"
#include "solcore/blend_splines.hxx"
#include "solcore/cone.hxx"
#include "solcore/debug.hxx"
#include "solcore/errors.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/plane.hxx"
#include "solcore/sphere.hxx"
#include "solcore/spline_errors.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/torus.hxx"

namespace {

// The param_range call in project_pc takes its box as a pointer, so a null reference is turned
// into nullptr here.
const box* region_ptr(const box& region) { return is_null_ref(region) ? nullptr : &region; }

// A circle of feet turned so that it runs round the defining plane's root the way the plane's
// normal does.
void orient_by_plane(ellipse& circle, const plane& def_plane) {
    // Without a defining plane the circle keeps the direction it was built with.
    if (is_null_ref(def_plane)) return;
    // Here * is the cross product and % the dot product. With the root at (1,0,0) from the centre
    // and a plane normal of (0,1,0), the cross product is (0,0,1), so a circle with normal
    // (0,0,-1) scores -1 and is negated. A score of zero leaves it alone. Callers that derive an
    // auxiliary plane from the circle's normal must do so after this call.
    if (((def_plane.root_point() - circle.centre()) * def_plane.normal()) % circle.normal() < 0.0) circle.negate();
}

// With no region the circle is given an infinite interval; otherwise the box itself is handed to
// point_cur to bound it. The auxiliary surface is one that contains the circle and crosses the
// target there.
point_cur_surf circle_result(const ellipse& circle, const box& region, const surface& aux) {
    if (is_null_ref(region)) return point_cur_surf(point_cur(circle, interval::infinite(), aux, NULL_REF, NULL_REF, NULL_REF));
    return point_cur_surf(point_cur(circle, region, aux, NULL_REF, NULL_REF, NULL_REF));
}

// The fallback for positions with no closed form: one perpendicular foot, kept together with the
// surface parameters found for it. The normal is fetched because point_perp returns it, and is
// then dropped.
point_cur_surf general_foot(const position& p, const surface& target, const par_pos& guess) {
    position foot;
    unit_vector normal;
    par_pos found;
    target.point_perp(p, foot, normal, is_null_ref(guess) ? nullptr : &guess, &found);
    return point_cur_surf(point_cur(foot, 0.0, found));
}

// Works in the half-plane through the axis and the major axis: p is dropped onto the generator
// line there, and for a p on the axis that foot is swept round into a circle. Off the axis the
// search in general_foot takes over.
point_cur_surf point_to_cone(const position& p, const cone& cn, const plane& def_plane, const box& region,
                             const par_pos& guess) {
    const position c = cn.root_point();
    const unit_vector a = cn.direction();
    const vector m = cn.major_axis();
    const double s = cn.sine_angle(), co = cn.cosine_angle();
    // The direction of the generator, normalised because the projection on the next line needs a
    // unit vector. A zero sine is a cylinder, whose generator is the axis itself.
    const unit_vector g = s == 0.0 ? a : unit_vector(s * unit_vector(m) + co * a);
    // With c at the origin, a along z, m = (1,0,0) and a 45 degree half-angle, p = (0,0,3) gives q
    // = (2,0,1). The circle of feet is then centred at (0,0,1) with radius 2.
    const position q = c + m + ((p - c - m) % g) * g;
    const position c_axis = c + ((q - c) % a) * a;
    // A foot on the axis leaves no radius to build an ellipse from, so this test must come before
    // the circle is made and returns a point instead.
    if ((q - c_axis).len() < resabs) return point_cur_surf(point_cur(c_axis, 0.0, NULL_REF));
    // The length of this cross product is the distance of p from the axis, since a is a unit
    // vector.
    if (((p - c) * a).len() < resabs) {
        ellipse circle(c_axis, a, q - c_axis, cn.radius_ratio());
        orient_by_plane(circle, def_plane);
        // The sign bit of the cosine tells a hollow cone from a solid one. The plane's normal is
        // taken from the circle after orientation, so it turns over together with the circle.
        const unit_vector n = std::signbit(cn.cosine_angle()) ? circle.normal() : -circle.normal();
        return circle_result(circle, region, plane(c_axis, n));
    }
    return general_foot(p, cn, guess);
}

// Tries three special places in turn: the centre, the rest of the axis, and the spine circle. The
// order matters, because the centre also passes the axis test, and the spine test normalises v,
// which needs the centre to be excluded first.
point_cur_surf point_to_torus(const position& p, const torus& tor, const plane& def_plane, const box& region,
                              const par_pos& guess) {
    const position c = tor.centre();
    const unit_vector a = tor.normal();
    const double big = tor.major_radius(), r = tor.minor_radius();
    const bool hollow = r < 0.0;
    // The direction in the equatorial plane that fixes where the circles start: towards the
    // defining plane's root when there is one, otherwise an arbitrary perpendicular to the axis.
    vector towards = is_null_ref(def_plane) ? vector(perp(a)) : vector(def_plane.root_point() - c);
    towards = towards - (towards % a) * a;
    // A root lying on the torus axis leaves nothing after the axial part is removed, so the
    // arbitrary perpendicular is used then too.
    const unit_vector u = towards.len() > resabs ? unit_vector(towards) : perp(a);
    const vector v = p - c;
    if (v.len() < resabs) {
        // The signed minor radius picks the circle: with a major radius of 5, a minor radius of 1
        // gives the inner circle of radius 4, and -1 gives the outer one of radius 6.
        ellipse circle(c, a, (big - r) * u, 1.0);
        orient_by_plane(circle, def_plane);
        return circle_result(circle, region, plane(c, hollow ? -a : a));
    }
    if ((v * a).len() < resabs) {
        // In the half-plane of u, q is the centre of the tube's section and the foot lies r along
        // the line from q to p. With radii 4 and 1 and p at height 3, d is (-0.8, 0.6), so the
        // circle of feet has radius 3.2 and height 0.6.
        const position q = c + big * u;
        const unit_vector d(p - q);
        const vector m = r * d;
        ellipse circle(c + (m % a) * a, a, (big + m % u) * u, 1.0);
        orient_by_plane(circle, def_plane);
        // The cone's generator runs along d, so the cone has its apex at p and meets the torus at
        // right angles along the circle. In the example above its sine is -0.8 and its cosine 0.6.
        cone aux(circle.centre(), a, circle.major_axis(), 1.0, d % u, a % d);
        return circle_result(circle, region, aux);
    }
    // Perpendicular to the axis and at the major radius means p is on the spine circle, where the
    // whole tube section through p is at the same distance. The section's normal, a * v, is
    // tangent to the spine circle.
    if (std::fabs(unit_vector(v) % a) < resnor && std::fabs(v.len() - big) < resabs) {
        ellipse circle(p, unit_vector(a * v), r * unit_vector(v), 1.0);
        orient_by_plane(circle, def_plane);
        const unit_vector n = hollow ? circle.normal() : -circle.normal();
        return circle_result(circle, region, plane(p, n));
    }
    return general_foot(p, tor, guess);
}

// The cross-section of a pipe or rolling-ball surface at a point of its spine: the circle of
// feet about the point, limited to the surface's u range, with the (u, v) line along it.
point_cur_surf point_on_blend_spine(const position& p, const spline& spl, const curve& spine, bool rolling_ball,
                                    double signed_radius, const plane& def_plane, const par_pos& guess) {
    // The spine parameter t found here is used as the surface's v, so this relies on the surface
    // sharing its v parameter with the spine.
    position foot;
    unit_vector tangent;
    double t = 0.0;
    spine.point_perp(p, foot, tangent, nullptr, &t);
    // Off the spine the section is no longer equidistant from p, so an ordinary single foot is
    // sought.
    if ((foot - p).len() >= resabs) return general_foot(p, spl, guess);
    const interval u_range = spl.param_range_u();
    position s0, s1;
    spl.eval(par_pos(u_range.start_pt(), t), s0);
    spl.eval(par_pos(u_range.end_pt(), t), s1);
    // The major axis points at s0, so angle zero on the circle is the start of the u range.
    ellipse circle(p, tangent, s0 - p, 1.0);
    orient_by_plane(circle, def_plane);
    const unit_vector n = circle.normal();
    const plane aux(p, signed_radius >= 0.0 ? -n : n);
    interval range = u_range;
    bool negated;
    // The rolling ball's u is not an angle, so its arc is measured on the circle from s0 to s1.
    // The limits are put in rising order: an angle of -1.2 gives the range [-1.2, 0].
    if (rolling_ball) {
        double theta = circle.param(s1);
        range = theta >= 0.0 ? interval(0.0, theta) : interval(theta, 0.0);
        negated = theta < 0.0;
    } else {
        // For a pipe the u range itself serves as the arc's range. The circle was built on the
        // tangent, so its normal opposes the tangent just when orient_by_plane turned it over;
        // with a positive radius that is the case that negates the parameter curve.
        negated = ((tangent % n) < 0.0) == (signed_radius > 0.0);
    }
    // Written as a negated comparison so that a NaN length falls back as well as an empty or zero
    // one.
    if (!(range.length() > 0.0)) return general_foot(p, spl, guess);
    bs2_curve line = bs2_curve_make_line(par_pos(u_range.start_pt(), t), par_pos(u_range.end_pt(), t), 0.0);
    if (!line) return general_foot(p, spl, guess);
    // The line is built over u, then given the arc's range so that both run over an interval of
    // the same length.
    bs2_curve_reparam(line, range.start_pt(), range.end_pt());
    pcurve other(line, resfit, spl);
    if (negated) other.negate();
    ellipse arc = circle;
    arc.limit(range);
    return point_cur_surf(point_cur(arc, range, aux, spl, NULL_REF, other));
}

// The type name decides the downcast, so each string must match the class named in its branch.
// Kinds other than these two, and either of them without a spine, fall through to the general
// foot.
point_cur_surf point_to_spline(const position& p, const spline& spl, const plane& def_plane, const par_pos& guess) {
    const spl_sur& kind = spl.get_spl_sur();
    if (std::strcmp(kind.type_name(), "pipesur") == 0) {
        const auto& pipe = static_cast<const pipe_spl_sur&>(kind);
        const double rho = spl.reversed() ? -pipe.radius() : pipe.radius();
        if (pipe.spine()) return point_on_blend_spine(p, spl, *pipe.spine(), false, rho, def_plane, guess);
    } else if (std::strcmp(kind.type_name(), "rbblnsur") == 0) {
        const auto& ball = static_cast<const rb_blend_spl_sur&>(kind);
        const double size = std::fabs(ball.radius());
        // The sign is the reverse of the pipe's: positive on a reversed spline. The stored radius
        // contributes its size alone.
        const double rho = spl.reversed() ? size : -size;
        if (ball.spine()) return point_on_blend_spine(p, spl, *ball.spine(), true, rho, def_plane, guess);
    }
    return general_foot(p, spl, guess);
}

}  // namespace

point_cur_surf project_point_to_surface(const position& p, const surface& target, const plane& def_plane,
                                        const box& region, const par_pos& guess) {
    point_cur_surf result;
    switch (target.type()) {
        case cone_type:
            result = point_to_cone(p, static_cast<const cone&>(target), def_plane, region, guess);
            break;
        case sphere_type: {
            const auto& sp = static_cast<const sphere&>(target);
            // Each point of a sphere is equally far from its centre, so the whole surface is the
            // answer there. Elsewhere a sphere of negative radius gives an unset result.
            if ((p - sp.centre()).len() < resabs) result = point_cur_surf(target);
            else if (sp.radius() < 0.0) result = point_cur_surf();
            else result = general_foot(p, target, guess);
            break;
        }
        case torus_type:
            result = point_to_torus(p, static_cast<const torus&>(target), def_plane, region, guess);
            break;
        case spline_type:
            result = point_to_spline(p, static_cast<const spline&>(target), def_plane, guess);
            break;
        default: result = general_foot(p, target, guess);
    }
    if (blending_module_header.on(40)) {
        vorn_printf("\nproject_point_to_surface ending: result is");
        result.debug("", debug_file_ptr);
    }
    return result;
}

// The velocity of the foot when p moves with velocity dp. The part of dp along each principal
// direction is divided by 1 + curvature * height, and the part along the normal drops out. With
// curvature 0.1 and height 10 the divisor is 2, so the foot moves half as fast.
vector projected_tangent(const position& p, const vector& dp, const surface& target, const position& foot,
                         const unit_vector& normal, const par_pos* guess) {
    const surf_princurv k = target.point_prin_curv(foot, guess);
    const double h = (p - foot) % normal;
    // Near a centre of curvature the divisor goes to zero. Keeping its size at 0.1 or more, sign
    // preserved, limits the magnification to ten.
    auto away_from_zero = [](double x) { return std::fabs(x) < 0.1 ? (x < 0.0 ? -0.1 : 0.1) : x; };
    const double a = away_from_zero(k.cur1 * h + 1.0);
    const double b = away_from_zero(k.cur2 * h + 1.0);
    return ((dp % k.dir1) / a) * k.dir1 + ((dp % k.dir2) / b) * k.dir2;
}

// Intersects two parameter ranges with the curve's period taken into account. If either is empty
// the result stays default-constructed; if the overlap is not finite, the first range is returned
// unchanged.
interval interval_overlap(interval a, interval b, const curve& c) {
    interval result;
    if (!a.empty() && !b.empty()) {
        curve_interval both = curve_interval(a, &c) & curve_interval(b, &c);
        if (both.finite()) {
            double s = both.start_pt(), e = both.end_pt();
            const double period = c.param_period();
            // An overlap across the seam can come back with its end below its start. With a period
            // of 6.28, the pair 5 and 1 becomes [5, 7.28] or [-1.28, 1], depending on the test of
            // b against s.
            if (period > 0.0 && e < s) {
                if (b >> s) e += period;
                else s -= period;
            }
            result = interval(s, e);
        } else {
            result = a;
        }
    }
    if (blending_module_header.on(40)) {
        vorn_printf("\n\tinterval_overlap: a [%g, %g] and [%g, %g]\n", a.start_pt(), a.end_pt(), b.start_pt(),
                    b.end_pt());
        vorn_printf("\n\tresult: [%g, %g]", result.start_pt(), result.end_pt());
    }
    return result;
}

// Takes feet and foot velocities at five points of the curve and lets the interpolator refine them
// into a new curve within tolerance. An empty or unbounded range, or a failed fit, gives an unset
// result.
point_cur_surf project_intcurve_to_surface(const intcurve& c, const surface& target, const surface* this_surf,
                                           double offset, const interval* range, double fit_tolerance) {
    interval r = c.param_range();
    if (range) r = interval_overlap(r, *range, c);
    if (!r.finite() || !(r.length() > 0.0)) return point_cur_surf();
    // A parameter curve of the spline on the surface it lies on gives the guesses.
    std::unique_ptr<pcurve> guide;
    if (this_surf && c.surf1() && c.pcur_present(1) && c.surf1()->equal(*this_surf))
        guide = std::make_unique<pcurve>(c, 1);
    else if (this_surf && c.surf2() && c.pcur_present(2) && c.surf2()->equal(*this_surf))
        guide = std::make_unique<pcurve>(c, 2);
    const bool with_uv = guide != nullptr && target.parametric();
    // Tied to the step of 0.25 below: five samples run exactly from the start of the range to its
    // end.
    constexpr int samples = 5;
    position targets[samples];
    vector tangents[samples];
    par_pos params[samples];
    for (int i = 0; i < samples; ++i) {
        const double t = r.interpolate(0.25 * i);
        position p;
        vector d;
        c.eval(t, p, &d);
        par_pos uv;
        if (guide) uv = guide->eval_position(c.reversed() ? -t : t);
        unit_vector n;
        position foot;
        // When this_surf is given the target is taken to be its offset, so the foot is found by
        // stepping along the normal without a search. The parameters recorded are then those of
        // this_surf, which serve the target only if the two are parametrised alike.
        if (this_surf) {
            n = guide ? this_surf->eval_normal(uv) : this_surf->point_normal(p);
            foot = p + offset * n;
        } else {
            target.point_perp(p, foot, n, guide ? &uv : nullptr, &uv);
        }
        targets[i] = foot;
        params[i] = uv;
        tangents[i] = projected_tangent(p, d, target, foot, n, with_uv ? &uv : nullptr);
    }
    // A periodic curve is signalled to the interpolator by a negated count, -5 instead of 5.
    const int count = c.periodic() ? -samples : samples;
    proj_int_interp interp(c, r, target, nullptr, 1, count, targets, tangents, with_uv ? params : nullptr,
                           fit_tolerance > 0.0 ? fit_tolerance : resfit);
    std::unique_ptr<intcurve> made;
    try {
        made = std::make_unique<intcurve>(interp);
    } catch (const error_exception& error) {
        // A refit that misses its tolerance leaves the element without a projection; any other
        // error (an interrupt, a surface that cannot be evaluated) is the caller's to see.
        if (error.code() != spline_errmod.message_code(SPLINE_FIT_FAILED)) throw;
        return point_cur_surf();
    }
    std::unique_ptr<pcurve> other;
    if (with_uv && made->pcur_present(2)) other = std::make_unique<pcurve>(*made, 2);
    // cross_surface returns a raw pointer that is owned here.
    std::unique_ptr<surface> aux(cross_surface(*made, target, other.get()));
    point_cur_surf result(point_cur(*made, r, *aux, NULL_REF, NULL_REF, other ? *other : static_cast<const pcurve&>(NULL_REF)));
    if (blending_module_header.on(30)) {
        vorn_printf("\nproject_intcurve_to_surface: tol %g", fit_tolerance);
        vorn_printf("\n\ton_parametric %s %s offset %g range [%g, %g]", with_uv ? "T" : "F",
                    c.reversed() ? "kerngeom/curve revd" : "", offset, r.start_pt(), r.end_pt());
    }
    return result;
}

// Straights and ellipses get a definite range, the caller's or the curve's own. The intcurve
// branch is passed the original pointer instead, because it does its own overlap with the curve's
// range.
point_cur_surf project_curve_to_surface(const curve& c, const surface& target, const surface* this_surf, double offset,
                                        const interval* range, double fit_tolerance) {
    if (blending_module_header.on(30)) vorn_printf("\nprojecting curve to surface");
    const interval r = range ? *range : c.param_range();
    switch (c.type()) {
        case straight_type: return project_straight_to_surface(static_cast<const straight&>(c), target, r);
        case ellipse_type: return project_ellipse_to_surface(static_cast<const ellipse&>(c), target, r);
        case intcurve_type:
            return project_intcurve_to_surface(static_cast<const intcurve&>(c), target, this_surf, offset, range,
                                               fit_tolerance);
        default: return point_cur_surf();
    }
}

// Entry point for one element of a spring: points and curves go their separate ways, and an
// element that is neither leaves the result unset. A point's stored surface parameters serve as
// the guess for its foot.
point_cur_surf project_pc(const point_cur& element, const surface& target, const surface& this_surf, double offset,
                          const plane& def_plane, const box& region, double fit_tolerance) {
    const bool trace = blending_module_header.on(30);
    if (trace) {
        vorn_printf("\n\nprojecting ");
        element.debug("", debug_file_ptr);
        vorn_printf("\non to surface ");
        target.debug("", debug_file_ptr);
        if (!is_null_ref(this_surf)) {
            vorn_printf("\nwhich is offset by %g from this_surf ", offset);
            this_surf.debug("", debug_file_ptr);
        }
        if (!is_null_ref(region)) blend_trace::debug_box("\nwithin box\n\t", region, debug_file_ptr);
    }
    point_cur_surf result;
    if (element.is_point()) {
        result = project_point_to_surface(element.pos(), target, def_plane, region, element.pos_uv());
    } else if (element.is_curve()) {
        const curve& c = *element.cur();
        interval r = c.param_range(region_ptr(region));
        // The range cut by the region is narrowed further by the element's own range, unless that
        // is empty, which here means no limit.
        if (!element.range().empty()) r = interval_overlap(r, element.range(), c);
        if (trace) vorn_printf("\n\tcur_intl [%g, %g]", r.start_pt(), r.end_pt());
        result = project_curve_to_surface(c, target, is_null_ref(this_surf) ? nullptr : &this_surf, offset, &r,
                                          fit_tolerance);
    }
    if (trace) {
        vorn_printf("\nafter projecting, result is ");
        result.debug("", debug_file_ptr);
    }
    return result;
}
