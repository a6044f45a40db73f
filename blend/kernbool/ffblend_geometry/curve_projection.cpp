// Closed-form projections of straights and ellipses onto the analytic surfaces. Every curve
// result is finished with the intersectors' cross surface as its auxiliary surface.
#include "rondix/curve_projection.hxx"

#include <cmath>
#include <memory>

#include "crossor/surf_surf.hxx"
#include "rondix/blending_errors.hxx"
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

bool trace30() { return blending_module_header.on(30); }

void reason(const char* text) {
    if (trace30()) vorn_printf("%s", text);
}

// The curve over `range` with the cross surface along it as its auxiliary surface.
point_cur_surf finish_curve(const curve& c, interval range, const surface& target) {
    // There may be no cross surface. A null reference then takes its place, so the curve is still
    // returned, just without an auxiliary surface. The cast gives both arms of the conditional the
    // same reference type.
    std::unique_ptr<surface> cross(cross_surface(c, target, nullptr));
    point_cur pc(c, range, cross ? *cross : static_cast<const surface&>(NULL_REF), NULL_REF, NULL_REF, NULL_REF);
    point_cur_surf result(pc);
    if (trace30()) {
        vorn_printf("\nnew result is ");
        result.debug("", debug_file_ptr);
    }
    return result;
}

position plane_foot(const plane& pl, const position& p) {
    const unit_vector& n = pl.normal();
    // The signed distance along the unit normal brings the point onto the plane from either side.
    // For the plane z = 0 and the point (1,2,5) the step is -5, giving (1,2,0).
    return p + ((pl.root_point() - p) % n) * n;
}

// ---- straights --------------------------------------------------------------------------

point_cur_surf straight_to_plane(const straight& line, const plane& pl, interval range) {
    const unit_vector& n = pl.normal();
    const vector& d = line.direction();
    const position foot = plane_foot(pl, line.root_point());
    // A line along the normal projects to a single point. Leaving here also keeps w below from
    // being a zero vector when it is made a unit direction.
    if ((n * d).len() < resnor) return point_cur_surf(point_cur(foot, 0.0, NULL_REF));
    const vector speed = line.param_scale() * d;
    // The length of w becomes the new parameter scale, so equal parameters on the two lines still
    // correspond and the source's subset range can be reused. With speed (3,0,4) and normal z, w
    // is (3,0,0): at parameter 2 the source has moved (6,0,8) and its projection (6,0,0).
    const vector w = speed - (speed % n) * n;
    straight projected(foot, unit_vector(w), w.len());
    projected.limit(line.subset_range());
    return finish_curve(projected, range, pl);
}

point_cur_surf straight_to_cone(const straight& line, const cone& cn, interval range) {
    const position& c = cn.root_point();
    const unit_vector& a = cn.direction();
    const unit_vector& d = line.direction();
    const vector w = line.root_point() - c;
    const bool at_centre = w.len() < resabs;
    // When the line's root lies on the cone's root, w has no usable direction, so the line's
    // direction is compared with the axis. Otherwise w has to be parallel to both.
    const bool is_axis = at_centre ? (d * a).len() < resnor
                                   : (w * d).len() < resabs && (w * a).len() < resabs;
    // Points on the axis have feet all round the cone, so the answer is the cone itself as a
    // surface, not a curve. Callers that need a point or a curve must test for this.
    if (is_axis) return point_cur_surf(static_cast<const surface&>(cn));
    // The triple product is zero when the line lies in a plane with the axis, the one arrangement
    // handled here. With axis z and w along x, a line along z passes and a line along y gives -1
    // and an unset result.
    if (!at_centre && std::fabs((unit_vector(w) * a) % d) >= resnor) return point_cur_surf();
    position foot;
    cn.point_perp(line.root_point(), foot);
    // The opening half-angle: a hollow cone stores both its sine and cosine negated.
    const double norm = std::hypot(cn.sine_angle(), cn.cosine_angle());
    // Dividing by the norm makes the squares of sine and cosine add up to 1, and the flip makes
    // the cosine non-negative. A stored pair of -0.6 and -0.8 becomes 0.6 and 0.8, so a hollow
    // cone gets the same generator as a solid one.
    const double flip = std::signbit(cn.cosine_angle()) ? -1.0 : 1.0;
    const double sine = flip * cn.sine_angle() / norm, cosine = flip * cn.cosine_angle() / norm;
    // The length of d x a is the sine of the angle between line and axis. Equal to the cosine of
    // the half-angle, it puts the line at 90 degrees less the half-angle, and the result is just
    // the foot. On a cylinder the cosine is 1, so this is a line square to the axis.
    if (std::fabs((d * a).len() - cosine) < resnor) return point_cur_surf(point_cur(foot, 0.0, NULL_REF));
    // The generator through the foot runs along the axis and out along the foot's radial
    // direction (taken off the axis) by the opening angle.
    vector radial = foot - c;
    radial = radial - (radial % a) * a;
    unit_vector generator(cosine * a + sine * unit_vector(radial));
    // The projection keeps the source's sense of travel, so the generator is turned round when it
    // runs against the line.
    if (generator % d < 0.0) generator = unit_vector(-generator);
    straight projected(foot, generator, 1.0);
    projected.limit(line.subset_range());
    return finish_curve(projected, range, cn);
}

// The great-circle arc in the plane of the line and the centre, or the point of the sphere
// along the line from the centre when the line passes through it.
point_cur_surf straight_to_sphere(const straight& line, const sphere& sp, interval range) {
    const position& c = sp.centre();
    const unit_vector& d = line.direction();
    const double r = std::fabs(sp.radius());
    // The point of the line closest to the centre fixes where the arc starts.
    const position nearest = line.root_point() + ((c - line.root_point()) % d) * d;
    const vector towards = nearest - c;
    if (towards.len() < resabs) return point_cur_surf(point_cur(c + r * d, 0.0, NULL_REF));
    const unit_vector major(towards);
    // The normal major x d makes the arc leave its start in the line's direction. For a sphere of
    // radius 2 at the origin and the line y = 3 along x, the arc starts at (0,2,0) with normal -z
    // and heads towards +x.
    ellipse arc(c, unit_vector(major * d), r * major, 1.0);
    return finish_curve(arc, range, sp);
}

}  // namespace

// The result may be a point, a curve, the whole cone for a line on its axis, or unset. Unset means
// that no closed form applies, as for a torus or any other surface type not listed.
point_cur_surf project_straight_to_surface(const straight& line, const surface& target, interval range) {
    switch (target.type()) {
        case plane_type: return straight_to_plane(line, static_cast<const plane&>(target), range);
        case cone_type: return straight_to_cone(line, static_cast<const cone&>(target), range);
        case sphere_type: return straight_to_sphere(line, static_cast<const sphere&>(target), range);
        default: return point_cur_surf();
    }
}

// The ellipse must not be seen edge-on from the target plane: its image would be a segment and the
// ratio would come out as 0. ellipse_to_plane deals with that position before calling.
ellipse project_ellipse_to_plane(const ellipse& ell, const plane& target) {
    const unit_vector& n = target.normal();
    const vector& h = ell.major_axis();
    // mv is the minor axis as a vector. Removing the normal parts a and b leaves hp and mp, which
    // still trace the projected ellipse but need not be perpendicular.
    const vector mv = ell.radius_ratio() * (ell.normal() * h);
    const double a = h % n, b = mv % n;
    const vector hp = h - a * n, mp = mv - b * n;
    double phi = 0.0;
    // The product hp % mp equals -a * b, so when either part vanishes the two are already
    // perpendicular and phi stays 0. Otherwise phi is the parameter at which the point and the one
    // a quarter turn later lie on the true axes.
    if (std::fabs(a) >= resabs && std::fabs(b) >= resabs)
        phi = 0.5 * std::atan2(2.0 * a * b, mp.len_sq() - hp.len_sq());
    vector major = std::cos(phi) * hp + std::sin(phi) * mp;
    const vector minor = std::cos(phi) * mp - std::sin(phi) * hp;
    double ratio = 1.0;
    // Lengths that agree within resabs are treated as a circle with a ratio of exactly 1.
    // Otherwise a circle of radius 2 tilted by 60 degrees gives axes of 2 and 1 and a ratio of
    // 0.5.
    if (std::fabs(major.len() - minor.len()) >= resabs) {
        ratio = minor.len() / major.len();
        // The ratio is kept at 1 or below. If the computed minor axis is the longer one it becomes
        // the major axis, so a ratio of 2 turns into 0.5.
        if (ratio > 1.0) {
            major = minor;
            ratio = 1.0 / ratio;
        }
    }
    return ellipse(plane_foot(target, ell.centre()), n, major, ratio);
}

namespace {

// ---- ellipses ---------------------------------------------------------------------------

bool circular(const ellipse& e) { return std::fabs(e.radius_ratio() - 1.0) < resnor; }
bool circular(const cone& c) { return std::fabs(c.radius_ratio() - 1.0) < resnor; }

// A result ellipse limited like the source (unless the source is periodic), over `range`.
point_cur_surf finish_ellipse(ellipse result, const ellipse& source, interval range, const surface& target) {
    if (!source.periodic()) result.limit(source.subset_range());
    return finish_curve(result, range, target);
}

point_cur_surf ellipse_to_plane(const ellipse& ell, const plane& pl, interval range) {
    const unit_vector& n = pl.normal();
    const unit_vector& f = ell.normal();
    // When the two normals are perpendicular the ellipse is seen edge-on and its image lies on a
    // straight along n x f. All other positions give an ellipse.
    if (std::fabs(n % f) >= resnor) {
        ellipse projected = project_ellipse_to_plane(ell, pl);
        // The projected ellipse takes the plane's normal, so it is negated when that opposes the
        // source's, to keep the same sense of rotation.
        if (projected.normal() % f < 0.0) projected.negate();
        return finish_ellipse(projected, ell, range, pl);
    }
    straight edge_on(plane_foot(pl, ell.centre()), unit_vector(n * f), 1.0);
    if (!ell.periodic()) edge_on.limit(ell.subset_range());
    return finish_curve(edge_on, range, pl);
}

// The ellipse through the cone's feet of three points of the source (one on the minor axis,
// two at the ends of the major axis), when their axes come out orthogonal.
point_cur_surf three_feet(const cone& cn, const ellipse& ell, const position p[3], bool unit_ratio,
                          const char* failure, interval range) {
    position feet[3];
    for (int i = 0; i < 3; ++i) cn.point_perp(p[i], feet[i]);
    // w is the middle of the two major feet and serves as the centre, with y the major axis and x
    // the minor one. Feet at (2,0,0), (-2,0,0) and (0,1,0) give centre (0,0,0), ratio 0.5 and
    // normal z.
    const position w = feet[1] + 0.5 * (feet[2] - feet[1]);
    const vector x = feet[0] - w, y = feet[1] - w;
    // A zero axis has no direction to test, so the lengths are checked before the unit vectors are
    // formed. Axes that are not perpendicular cannot describe an ellipse in this form, and the
    // result is unset.
    if (x.len() < resabs || y.len() < resabs || std::fabs(unit_vector(x) % unit_vector(y)) > resnor) {
        reason(failure);
        return point_cur_surf();
    }
    unit_vector normal(y * x);
    if (normal % ell.normal() < 0.0) normal = unit_vector(-normal);
    const double ratio = unit_ratio ? 1.0 : x.len() / y.len();
    return finish_ellipse(ellipse(w, normal, y, ratio), ell, range, cn);
}

point_cur_surf ellipse_to_cone_crossing_axes(const ellipse& ell, const cone& cn, interval range) {
    reason("\naxes not parallel\n");
    const position& e = ell.centre();
    const unit_vector& f = ell.normal();
    const position& c = cn.root_point();
    const unit_vector& a = cn.direction();
    // The caller has checked that the axes are not parallel, so this cross product can be
    // normalised. It is the normal of the plane that holds both axis directions.
    const vector across = f * a;
    // The two axes meet when the offset between their roots has no part along f x a.
    if (std::fabs((c - e) % unit_vector(across)) > resabs) {
        reason("\nnon-parallel axes do not intersect");
        return point_cur_surf();
    }
    const unit_vector s(across);
    const unit_vector j(ell.major_axis());
    // A non-circular ellipse or cone must have its major axis in the plane of the two axes, which
    // makes that plane a plane of symmetry. A circular one has no preferred major axis and skips
    // the test.
    if ((!circular(ell) && ((j * f) * s).len() > resnor) ||
        (!circular(cn) && ((unit_vector(cn.major_axis()) * a) * s).len() > resnor)) {
        reason("\nnon-elliptical projection");
        return point_cur_surf();
    }
    // A circle's stored major axis may point anywhere, so one of the same length is chosen in the
    // plane of the two axes. With f along x and a along z, s is -y and u points along z.
    const vector u = circular(ell) ? ell.major_axis().len() * (s * f) : ell.major_axis();
    const position p[3] = {e + ell.radius_ratio() * (f * u), e + u, e - u};
    return three_feet(cn, ell, p, false, "\naxes not orthog.", range);
}

point_cur_surf ellipse_to_cone_parallel_axes(const ellipse& ell, const cone& cn, interval range) {
    reason("\naxes parallel\n");
    const position& e = ell.centre();
    const unit_vector& f = ell.normal();
    const position& c = cn.root_point();
    const unit_vector& a = cn.direction();
    const unit_vector j(ell.major_axis());
    vector off = c - e;
    // Removing the part along the axis leaves the sideways distance between the two parallel axes.
    // A difference in height alone does not count as being off centre.
    off = off - (off % a) * a;
    if (off.len() > resabs) {
        if (!cn.cylinder()) {
            reason("\ncone not cylindrical");
            return point_cur_surf();
        }
        // The ellipse's reach towards the axis: its support distance along that direction.
        const unit_vector towards(off);
        // For semi-axes of 3 along x and 2 along y, the reach is 3 in the x direction and about
        // 2.55 at 45 degrees. An axis further off than this is turned down.
        const double reach = std::hypot(ell.major_axis() % towards, ell.minor_axis() % towards);
        if (off.len() > reach + resabs) {
            reason("\ncone axis not within ellipse");
            return point_cur_surf();
        }
        const vector major = circular(cn) ? cn.major_axis().len() * j : cn.major_axis();
        return finish_ellipse(ellipse(e, f, major, cn.radius_ratio()), ell, range, cn);
    }
    // On a circular cylinder about the same axis every foot lies radially in the ellipse's own
    // plane. The result is therefore the cylinder's circle at that height, whatever the shape of
    // the source.
    if (cn.cylinder() && circular(cn))
        return finish_ellipse(ellipse(e, f, cn.major_axis().len() * j, cn.radius_ratio()), ell, range, cn);
    // A non-circular ellipse has to be lined up with the cone's major axis, or its axis ends would
    // not project to the ends of the result's axes.
    if (!circular(ell) && (j * unit_vector(cn.major_axis())).len() > resnor) {
        reason("\ncone and ellipse differ in orientation");
        return point_cur_surf();
    }
    const vector& h = ell.major_axis();
    const position p[3] = {e + ell.radius_ratio() * (f * h), e + h, e - h};
    // When both are circular the ratio is forced to 1, so rounding in the projected feet cannot
    // turn a circle into an ellipse.
    return three_feet(cn, ell, p, circular(ell) && circular(cn), "\nnon-orthog. axes", range);
}

point_cur_surf ellipse_to_cone(const ellipse& ell, const cone& cn, interval range) {
    reason("\nprojecting ellipse to cone");
    if ((ell.normal() * cn.direction()).len() >= resnor) return ellipse_to_cone_crossing_axes(ell, cn, range);
    return ellipse_to_cone_parallel_axes(ell, cn, range);
}

point_cur_surf ellipse_to_sphere(const ellipse& ell, const sphere& sp, interval range) {
    const vector ce = sp.centre() - ell.centre();
    const unit_vector& f = ell.normal();
    const unit_vector j(ell.major_axis());
    if (std::fabs(ce % f) < resabs)
        return finish_ellipse(ellipse(sp.centre(), f, sp.radius() * j, 1.0), ell, range, sp);
    // For a circle whose axis passes through the sphere's centre, each point is equally far from
    // that centre, so one scale factor moves them all onto the sphere. A circle of radius 6 at
    // height 8 is 10 away; on a sphere of radius 5, q is 0.5 and the result has radius 3 at height
    // 4.
    if ((ce * f).len() < resabs && circular(ell)) {
        const vector& h = ell.major_axis();
        const double q = std::fabs(sp.radius()) / (ce + h).len();
        return finish_ellipse(ellipse(sp.centre() + q * (ell.centre() - sp.centre()), f, q * h, 1.0), ell, range,
                              sp);
    }
    return point_cur_surf();
}

point_cur_surf ellipse_to_torus(const ellipse& ell, const torus& tor, interval range) {
    const position& c = tor.centre();
    const position& e = ell.centre();
    const unit_vector& f = ell.normal();
    const unit_vector& a = tor.normal();
    const unit_vector j(ell.major_axis());
    const double big = tor.major_radius(), small = std::fabs(tor.minor_radius());
    const vector b = c - e;
    if (std::fabs(b % f) < resabs && std::fabs(b % a) < resabs) {
        const double minor_radius = ell.radius_ratio() * ell.major_axis().len();
        // The outermost circle of the torus is used when the minor semi-axis reaches the major
        // radius, the innermost otherwise. With radii 10 and 2, a semi-axis of 12 gives 12 and one
        // of 7 gives 8.
        const double rho = minor_radius >= big ? big + small : big - small;
        return finish_curve(ellipse(c, f, rho * j, 1.0), range, tor);
    }
    if (circular(ell) && (b * f).len() < resabs && (f * a).len() < resnor) {
        // t0 is the centre of the tube in the half-plane of the circle's major axis, and the foot
        // lies one tube radius from it towards the circle. With radii 10 and 2 and a circle of
        // radius 13 at height 4, d is (0.6, 0.8) in radius and height, so the result has radius
        // 11.2 at height 1.6.
        const position t0 = c + big * j;
        const unit_vector d((e + ell.major_axis()) - t0);
        const position foot = t0 + small * d;
        const position centre = c + ((foot - c) % a) * a;
        return finish_ellipse(ellipse(centre, f, foot - centre, 1.0), ell, range, tor);
    }
    const vector ec = e - c;
    if ((f * a).len() < resnor && std::fabs(ec.len() - big) < resabs && std::fabs(ec % a) < resabs)
        return finish_ellipse(ellipse(e, f, small * j, 1.0), ell, range, tor);
    return point_cur_surf();
}

}  // namespace

// An unset result means that the surface type is not handled or that the ellipse is not in one of
// the special positions its helper tests for.
point_cur_surf project_ellipse_to_surface(const ellipse& ell, const surface& target, interval range) {
    reason("\nprojecting ellipse to surface");
    switch (target.type()) {
        case plane_type: return ellipse_to_plane(ell, static_cast<const plane&>(target), range);
        case cone_type: return ellipse_to_cone(ell, static_cast<const cone&>(target), range);
        case sphere_type: return ellipse_to_sphere(ell, static_cast<const sphere&>(target), range);
        case torus_type: return ellipse_to_torus(ell, static_cast<const torus&>(target), range);
        default:
            reason("falling thru default");
            return point_cur_surf();
    }
}
