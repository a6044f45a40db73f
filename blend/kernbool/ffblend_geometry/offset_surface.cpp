// Closed-form offsets of planes, circular cones and cylinders, spheres and tori. Offsets that
// reach an axis, a centre or a spine circle collapse to that line, point or circle; offsets
// past it, and kinds with no closed form here, give an unset result.
#include "rondix/offset_surface.hxx"

#include <cmath>

#include "../blend_trace.hxx"
#include "rondix/blend_debug.hxx"
#include "rondix/spring_points.hxx"
#include <cstring>

#include "solcore/blend_splines.hxx"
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

// A curve result bounded by the region, or over the range a point_cur of the curve alone
// gets when there is no region.
point_cur_surf bounded_curve(const curve& c, const box& region) {
    if (is_null_ref(region)) return point_cur_surf(point_cur(c));
    return point_cur_surf(point_cur(c, region, NULL_REF, NULL_REF, NULL_REF, NULL_REF));
}

point_cur_surf offset_plane(const plane& pl, double dist) {
    plane moved(pl.root_point() + dist * pl.normal(), pl.normal(), pl.u_deriv(), pl.reverse_v());
    return point_cur_surf(moved);
}

// A negative stored cosine marks a hollow cone (normal towards the axis); the stored sine
// then carries the opposite sign too, so the signed formulas below serve both senses.
point_cur_surf offset_cone(const cone& cn, double dist, const box& region) {
    if (std::fabs(cn.radius_ratio() - 1.0) > resnor) return point_cur_surf();
    const bool hollow = std::signbit(cn.cosine_angle());
    const position& centre = cn.root_point();
    const unit_vector& axis = cn.direction();
    const vector& major = cn.major_axis();
    const double radius = major.len();
    const unit_vector major_dir(major);

    if (cn.cylinder()) {
        const double new_radius = hollow ? radius - dist : radius + dist;
        if (new_radius >= resabs) {
            cone cyl(centre, axis, new_radius * major_dir, 1.0, 0.0, hollow ? -1.0 : 1.0,
                     cn.reverse_u());
            return point_cur_surf(cyl);
        }
        if (new_radius >= -resabs) return bounded_curve(straight(centre, axis, 1.0), region);
        return point_cur_surf();
    }

    // The half-angle pair as a true sine and cosine (the cone keeps only their ratio).
    const double norm = std::hypot(cn.sine_angle(), cn.cosine_angle());
    const double sine = cn.sine_angle() / norm;
    const double cosine = cn.cosine_angle() / norm;
    // A flat cone (cosine 0) is a plane: only moving its base along the axis offsets it.
    if ((dist < 0.0) == hollow && std::fabs(cosine) >= resnor) {
        // The offset widens the cone: the same base plane with a larger base circle.
        cone wider(centre, axis, major + (dist / cosine) * major_dir, 1.0, cn.sine_angle(),
                   cn.cosine_angle(), cn.reverse_u());
        return point_cur_surf(wider);
    }
    // The base circle keeps its size on a base plane moved along the axis.
    cone moved(centre - (dist / sine) * axis, axis, major, 1.0, cn.sine_angle(),
               cn.cosine_angle(), cn.reverse_u());
    return point_cur_surf(moved);
}

point_cur_surf offset_sphere(const sphere& sp, double dist) {
    const double r = sp.radius();
    const double rho = r + dist;
    if (std::fabs(rho) < resabs) return point_cur_surf(point_cur(sp.centre(), 0.0, NULL_REF));
    if ((r > 0.0 && rho < -resabs) || (r < 0.0 && rho > resabs)) return point_cur_surf();
    sphere grown(sp.centre(), rho, sp.uv_oridir(), sp.pole_dir(), sp.reverse_v());
    return point_cur_surf(grown);
}

point_cur_surf offset_torus(const torus& tor, double dist, const box& region) {
    const double r = tor.minor_radius();
    const double rho = r + dist;
    if (std::fabs(rho) < resabs) {
        ellipse spine(tor.centre(), tor.normal(), tor.major_radius() * perp(tor.normal()), 1.0);
        return bounded_curve(spine, region);
    }
    if ((r > 0.0 && rho < resabs) || (r < 0.0 && rho > -resabs)) return point_cur_surf();
    torus grown(tor.centre(), tor.normal(), tor.major_radius(), rho, tor.uv_oridir(),
                tor.reverse_v());
    return point_cur_surf(grown);
}

// A pipe collapses onto its spine at minus its radius, a rolling-ball surface at its radius
// (each negated on a reversed spline); other spline kinds and
// other distances have no closed form here.
point_cur_surf offset_spline(const spline& spl, double dist) {
    const spl_sur& kind = spl.get_spl_sur();
    if (std::strcmp(kind.type_name(), "pipesur") == 0) {
        const auto& pipe = static_cast<const pipe_spl_sur&>(kind);
        const double rho = spl.reversed() ? -pipe.radius() : pipe.radius();
        if (pipe.spine() && std::fabs(rho + dist) < resabs) return point_cur_surf(point_cur(*pipe.spine()));
        return point_cur_surf();
    }
    if (std::strcmp(kind.type_name(), "rbblnsur") == 0) {
        const auto& ball = static_cast<const rb_blend_spl_sur&>(kind);
        const double size = std::fabs(ball.radius());
        const double rho = spl.reversed() ? -size : size;
        if (ball.spine() && std::fabs(rho - dist) < resabs) return point_cur_surf(point_cur(*ball.spine()));
        return point_cur_surf();
    }
    return point_cur_surf();
}

point_cur_surf offset_by_kind(const surface& surf, double dist, const box& region) {
    if (surf.undef()) return point_cur_surf();
    switch (surf.type()) {
        case plane_type: return offset_plane(static_cast<const plane&>(surf), dist);
        case cone_type: return offset_cone(static_cast<const cone&>(surf), dist, region);
        case sphere_type: return offset_sphere(static_cast<const sphere&>(surf), dist);
        case torus_type: return offset_torus(static_cast<const torus&>(surf), dist, region);
        case spline_type: return offset_spline(static_cast<const spline&>(surf), dist);
        default: return point_cur_surf();
    }
}

}  // namespace

point_cur_surf offset_surface(const surface& surf, double dist, const box& region) {
    if (blend1_module_header.on(30)) {
        vorn_printf("\n\nfinding offset by %g ", dist);
        if (!is_null_ref(region)) {
            vorn_printf("\n\tin box ");
            blend_trace::debug_box("", region, debug_file_ptr);
        }
        vorn_printf("\n\tof surface ");
        surf.debug("", debug_file_ptr);
    }
    point_cur_surf result = offset_by_kind(surf, dist, region);
    if (blend1_module_header.on(20)) {
        vorn_printf("\noffset result is ");
        result.debug("", debug_file_ptr);
        vorn_printf("\n");
    }
    return result;
}
