// The constant-radius blend between two faces in closed form: a cylinder between two planes,
// between a plane and a cylinder parallel to it or between two parallel cylinders; a torus
// between a plane and a circular cone standing on it, a plane and a sphere, or two spheres.
// Every other pair goes to the rolling-ball spline builder.
#include <cmath>
#include <memory>

#include "crossor/ssi_function_values.hxx"
#include "ent_ent_geometry.hxx"
#include "rondext/blend_geometries.hxx"
#include "rondext/const_radius_blend.hxx"
#include "rondext/spring_curves.hxx"
#include "rondext/supports.hxx"
#include "solcore/cone.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/plane.hxx"
#include "solcore/sphere.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/torus.hxx"

using namespace ent_ent_geometry;

namespace {

position foot_on(const surface& s, const position& p) {
    position foot;
    s.point_perp(p, foot);
    return foot;
}

// Of two candidate spine points the one nearer the start point (a tie takes `minus`).
position nearer(const position& plus, const position& minus, const position& start) {
    return (minus - start).len() <= (plus - start).len() ? minus : plus;
}

// The spring on the constant-v line of a cylinder (a generator) through the foot f.
bl_point_curve* generator_spring(const surface& cyl, const position& f) {
    return new bl_point_curve(cyl.u_param_line(cyl.param(f).v), nullptr, nullptr);
}

// The spring on the constant-u line of a torus (a circle about its axis) through the foot g.
bl_point_curve* circle_spring(const surface& tor, const position& g) {
    return new bl_point_curve(tor.v_param_line(tor.param(g).u), nullptr, nullptr);
}

}  // namespace

// Chooses by the types of the two surfaces. Mixed pairs are reordered so that the plane comes
// first, which lets each builder cast without testing; both supports must already be face
// supports. Springs are stored on the support objects themselves, so the swap cannot attach one to
// the wrong face.
blend_geom* ATT_BL_CR::make_blend_geom_ff(support_entity* left, support_entity* right) {
    const surface* s1 = static_cast<support_face*>(left)->sf();
    const surface* s2 = static_cast<support_face*>(right)->sf();
    if (s1 == nullptr || s2 == nullptr) abl_raise(ABL_NO_GEOM_FF);
    const int k1 = s1->type(), k2 = s2->type();
    if (k1 == plane_type && k2 == plane_type) return plane_plane_blend(left, right);
    if ((k1 == cone_type && k2 == plane_type) || (k1 == plane_type && k2 == cone_type)) {
        const bool cone_first = k1 == cone_type;
        return plane_cone_blend(cone_first ? right : left, cone_first ? left : right);
    }
    if ((k1 == sphere_type && k2 == plane_type) || (k1 == plane_type && k2 == sphere_type)) {
        const bool sphere_first = k1 == sphere_type;
        return plane_sphere_blend(sphere_first ? right : left, sphere_first ? left : right);
    }
    if (k1 == cone_type && k2 == cone_type) {
        const auto* c1 = static_cast<const cone*>(s1);
        const auto* c2 = static_cast<const cone*>(s2);
        // The length of the cross product of two unit directions is the sine of their angle, so
        // axes pointing opposite ways also count as parallel. Cones with a slope and skew
        // cylinders go to the spline builder.
        if (c1->cylinder() && c2->cylinder() && (c1->direction() * c2->direction()).len() <= resnor)
            return two_cylinders_blend(left, right);
        return make_blend_geom_spline_ff(left, right);
    }
    if (k1 == sphere_type && k2 == sphere_type) return two_spheres_blend(left, right);
    return make_blend_geom_spline_ff(left, right);
}

// The ball's centre runs along the line where the two planes, each shifted by rs along its normal,
// meet. rs is negative for a convex edge, which puts the ball on the inner side of both faces.
blend_geom* ATT_BL_CR::plane_plane_blend(support_entity* left, support_entity* right) {
    const auto& pl1 = static_cast<const plane&>(*static_cast<support_face*>(left)->sf());
    const auto& pl2 = static_cast<const plane&>(*static_cast<support_face*>(right)->sf());
    const double r = radius(), rs = convex() ? -r : r;
    const unit_vector n1 = pl1.normal(), n2 = pl2.normal();
    const vector across = n1 * n2;
    if (across.len() == 0.0) abl_raise(ABL_NO_GEOM_FF);
    unit_vector a(across);
    const position p1 = pl1.root_point() + rs * n1;
    const position p2 = pl2.root_point() + rs * n2;
    const vector g = n1 * a;
    // Solves for the step h from p1, along the direction g within the first shifted plane, that
    // reaches the second. With normals z and x, both roots at the origin and rs = 2: a = y, g =
    // (-1,0,0), h = 2 / -1 = -2 and c = (2,0,2).
    const double h = ((p2 - p1) % n2) / (g % n2);
    const position c = p1 + h * g;
    const position e1 = foot_on(pl1, c), e2 = foot_on(pl2, c);
    // e1 - c is the perpendicular from the spine to the first plane, so its length is the ball's
    // radius and serves as the cylinder's major axis.
    surface* cyl = blend_cylinder(c, a, e1 - c, convex());
    // Turned only after the cylinder is built: its axis keeps the direction of n1 * n2, and only
    // the springs run the other way on a convex blend.
    if (convex()) a = -a;
    replace_spring(left, new bl_point_curve(new straight(e1, a, r), nullptr, nullptr), 0);
    replace_spring(right, new bl_point_curve(new straight(e2, a, r), nullptr, nullptr), 1);
    return new blend_geom_par(this, cyl, 0, resabs);
}

// Needs just one point p of the spine. The contacts f1 and f2 lie in the cross-section through p,
// so the cross product of the two radii points along the axis: p = (2,0,2), f1 = (2,0,0), f2 =
// (0,0,2) gives (0,4,0). Exchanging the supports reverses the axis and exchanges the spring
// senses.
blend_geom* ATT_BL_CR::cylinder_through(const position& p, support_entity* first, support_entity* second) {
    const surface& sf1 = *static_cast<support_face*>(first)->sf();
    const surface& sf2 = *static_cast<support_face*>(second)->sf();
    const position f1 = foot_on(sf1, p), f2 = foot_on(sf2, p);
    const vector axis = (p - f1) * (p - f2);
    // Scaled by both radii, this tests the sine of the angle between them. When p and its two feet
    // are in line the cross product fixes no axis.
    if (axis.len() < resnor * (p - f1).len() * (p - f2).len()) abl_raise(ABL_NO_GEOM_FF);
    surface* cyl = blend_cylinder(p, unit_vector(axis), p - f1, convex());
    replace_spring(first, generator_spring(*cyl, f1), 0);
    replace_spring(second, generator_spring(*cyl, f2), 1);
    return new blend_geom_par(this, cyl, 0, resabs);
}

// Handles two layouts in closed form: a cylinder lying parallel to the plane, giving a cylinder,
// and a circular cone or cylinder standing square on it, giving a torus. Other positions go to the
// spline builder.
blend_geom* ATT_BL_CR::plane_cone_blend(support_entity* plane_support, support_entity* cone_support) {
    const auto& pl = static_cast<const plane&>(*static_cast<support_face*>(plane_support)->sf());
    const auto& cn = static_cast<const cone&>(*static_cast<support_face*>(cone_support)->sf());
    const double r = radius(), rs = convex() ? -r : r;
    const int cvx = convex();
    const unit_vector n = pl.normal(), a = cn.direction();
    const position q = pl.root_point();
    position h;
    const bool has_start = start_point(h);
    if (cn.cylinder() && std::fabs(a % n) < resnor) {
        // The ball fits on either side of the cylinder, so without a start point there is no way
        // to choose; the torus case below uses the start point only to place the seam.
        if (!has_start) abl_raise(ABL_BAD_FF_START_PT);
        position p;
        if (cn.circular()) {
            const position c = cn.root_point();
            const position e = c - ((c - q) % n) * n;
            // Signed height of the cylinder's axis over the plane, measured along the plane's
            // normal.
            const double t = (c - e) % n;
            const double m = cn.major_axis().len();
            // Distance from the cylinder's axis to the ball's centre. The ball is outside the
            // cylinder (m + r) for a solid one with a concave blend or a hollow one with a convex
            // blend, and inside (m - r) otherwise. The comparison relies on convex() returning
            // exactly 0 or 1.
            const double big_r = cvx == static_cast<int>(cn.hollow()) ? m + r : m - r;
            const double t_off = cvx ? t + r : t - r;
            // Pythagoras in the cross-section: big_r is the hypotenuse and t_off the height
            // between the axis and the ball's centre. For a solid cylinder with m = 5, t = 3 and a
            // concave r = 1, big_r = 6, t_off = 2, k = 32 and the ball stands about 5.66 to the
            // side.
            const double k = big_r * big_r - t_off * t_off;
            // A k that is negative or nearly zero means the ball cannot touch both faces at two
            // distinct places. This must stay ahead of the square root.
            if (resabs * resabs > k) abl_raise(static_cast<int>(cn.hollow()) == cvx ? ABL_RADIUS_SMALL : ABL_RADIUS_BIG);
            const double w = std::sqrt(k);
            const unit_vector l(a * n);
            // The candidates mirror each other about the plane through the cylinder's axis and the
            // normal n; both lie rs off the plane.
            p = nearer(e + rs * n + w * l, e + rs * n - w * l, h);
        } else {
            // An elliptical cylinder has no such closed form, so one spine point is found
            // numerically; cylinder_through then works as before, because the spine is still a
            // straight line.
            p = intersector_start_point(plane_support, cone_support, h);
        }
        return cylinder_through(p, plane_support, cone_support);
    }
    if (!(cn.circular() && (a * n).len() <= resnor)) return make_blend_geom_spline_ff(plane_support, cone_support);
    position p0;
    vector d;
    // The torus is worked out in one cross-section, through the axis and the base point p0; the
    // tangent d is perpendicular to that section.
    cn.base().eval(0.0, p0, &d);
    const unit_vector dn(d);
    unit_vector n0 = cn.eval_normal(par_pos(0.0, 0.0));
    unit_vector np = n;
    // For a convex blend both normals are turned round, after which r can be added with a positive
    // sign in all the formulas below.
    if (cvx) {
        n0 = -n0;
        np = -np;
    }
    const position e = p0 - ((p0 - q) % n) * n;
    const vector a_dir = np * dn;
    if (a_dir.len() < resnor) abl_raise(ABL_NO_GEOM_FF);
    const unit_vector along(a_dir);
    const vector x = (p0 + r * n0) - (e + r * np);
    const double denominator = along % n0;
    if (std::fabs(denominator) < resnor) abl_raise(ABL_NO_GEOM_FF);
    // Intersects two lines of the section: the plane's, shifted by r, and the cone's generator,
    // shifted by r. For a cylinder of radius 5 about z with p0 = (5,0,3), plane z = 0 and a
    // concave r = 1: along = (-1,0,0), x = (1,0,2), t = -1 and the centre is (6,0,1).
    const double t = (x % n0) / denominator;
    const position centre = e + r * np + t * along;
    const position c = cn.root_point();
    // The point of the cone's axis level with the ball's centre, so that the distance between them
    // is the major radius; it is (0,0,1) with major radius 6 in the example above.
    const position tc = c - ((c - centre) % np) * np;
    unit_vector axis = -np;
    // The two sign choices cancel the convexity: the axis ends up as -n for a solid cone and n for
    // a hollow one. The fixed spring senses below depend on this.
    if (static_cast<int>(cn.hollow()) != cvx) axis = -axis;
    const double major = (centre - tc).len();
    surface* tor = blend_torus(tc, axis, major, r, has_start ? &h : nullptr, cvx);
    replace_spring(cone_support, circle_spring(*tor, foot_on(cn, centre)), 0);
    replace_spring(plane_support, circle_spring(*tor, foot_on(pl, centre)), 1);
    return new blend_geom_par(this, tor, 1, resabs);
}

// The ball's centre stays at a fixed distance from the sphere's centre and a fixed height over the
// plane, so it runs round a circle about n. That circle becomes the spine of the torus.
blend_geom* ATT_BL_CR::plane_sphere_blend(support_entity* plane_support, support_entity* sphere_support) {
    const auto& pl = static_cast<const plane&>(*static_cast<support_face*>(plane_support)->sf());
    const auto& sp = static_cast<const sphere&>(*static_cast<support_face*>(sphere_support)->sf());
    const double r = radius();
    const int cvx = convex();
    const unit_vector n = pl.normal();
    const position o = sp.centre();
    const double rho = sp.radius();
    const double height = (o - pl.root_point()) % n;
    const double t_off = cvx ? height + r : height - r;
    // Puts the torus's centre on the normal through the sphere's centre, r above the plane for a
    // concave blend and r below it for a convex one.
    const position tc = o - t_off * n;
    const double reach = cvx ? rho - r : rho + r;
    // Used only squared, so its sign does not matter: rho = -5 with a concave r = 1 gives -4,
    // which is a ball centre 4 away from the sphere's centre.
    const double k = reach * reach - t_off * t_off;
    if (resabs * resabs > k) abl_raise(static_cast<int>(sp.hollow()) == cvx ? ABL_RADIUS_SMALL : ABL_RADIUS_BIG);
    position h;
    const bool has_start = start_point(h);
    const double major = std::sqrt(k);
    surface* tor = blend_torus(tc, n, major, r, has_start ? &h : nullptr, cvx);
    // A point of the spine circle, read from the finished torus because blend_torus may have moved
    // the origin direction. Any point of the circle would do, since its feet are used only to find
    // the constant u of each spring.
    const position c = tc + major * static_cast<const torus*>(tor)->origin_dir();
    const int hollow = sp.hollow() ? 1 : 0;
    // The torus axis is always n here, so a hollow sphere is accounted for by exchanging the
    // spring senses instead of turning the axis.
    replace_spring(sphere_support, circle_spring(*tor, foot_on(sp, c)), hollow ? 0 : 1);
    replace_spring(plane_support, circle_spring(*tor, foot_on(pl, c)), hollow ? 1 : 0);
    return new blend_geom_par(this, tor, 1, resabs);
}

// In a cross-section the ball's centre lies where two circles about the cylinders' axes meet. They
// meet at two points, so the start point is required even where the intersector does the work.
blend_geom* ATT_BL_CR::two_cylinders_blend(support_entity* left, support_entity* right) {
    const auto& c1 = static_cast<const cone&>(*static_cast<support_face*>(left)->sf());
    const auto& c2 = static_cast<const cone&>(*static_cast<support_face*>(right)->sf());
    position h;
    if (!start_point(h)) abl_raise(ABL_BAD_FF_START_PT);
    const double r = radius();
    const int cvx = convex();
    position p;
    if (c1.circular() && c2.circular()) {
        const double m1 = c1.major_axis().len(), m2 = c2.major_axis().len();
        const double r1 = cvx == static_cast<int>(c1.hollow()) ? m1 + r : m1 - r;
        const double r2 = cvx == static_cast<int>(c2.hollow()) ? m2 + r : m2 - r;
        const position o1 = c1.root_point();
        const unit_vector a1 = c1.direction();
        position o2 = c2.root_point();
        // Slides the second root along the common axis direction to the level of the first, so
        // that d is the true distance between the axes and not between two arbitrary points on
        // them.
        o2 = o2 - ((o2 - o1) % a1) * a1;
        const double d = (o1 - o2).len();
        if (d < resabs) abl_raise(ABL_NO_GEOM_FF);
        // Distance from o1 towards o2 of the foot of the common chord. With m1 = m2 = 4, solid
        // cylinders and a concave r = 1, r1 = r2 = 5; for d = 6 this gives along = 3, k = 16 and
        // centres 4 to either side.
        const double along = (d + (r1 * r1 - r2 * r2) / d) / 2.0;
        const double k = r1 * r1 - along * along;
        if (resabs * resabs > k) abl_raise(ABL_RADIUS_SMALL);
        const unit_vector u(o2 - o1);
        const unit_vector s(a1 * u);
        const position mid = o1 + along * u;
        p = nearer(mid + std::sqrt(k) * s, mid - std::sqrt(k) * s, h);
    } else {
        p = intersector_start_point(left, right, h);
    }
    return cylinder_through(p, left, right);
}

// Uses the same two-circle formula as two_cylinders_blend, but turned about the line of centres:
// all solutions form one circle, the spine of the torus. A start point therefore only places the
// seam and may be absent.
blend_geom* ATT_BL_CR::two_spheres_blend(support_entity* left, support_entity* right) {
    const auto& sp1 = static_cast<const sphere&>(*static_cast<support_face*>(left)->sf());
    const auto& sp2 = static_cast<const sphere&>(*static_cast<support_face*>(right)->sf());
    const double r = radius(), rs = convex() ? -r : r;
    const double r1 = sp1.radius() + rs, r2 = sp2.radius() + rs;
    const vector between = sp2.centre() - sp1.centre();
    const double d = between.len();
    // Concentric spheres have no line of centres, and the divisions by d further down need it to
    // be nonzero.
    if (d < resabs) abl_raise(ABL_NO_GEOM_FF);
    const unit_vector a(between);
    const double along = (d + (r1 * r1 - r2 * r2) / d) / 2.0;
    const double k = r1 * r1 - along * along;
    if (resabs * resabs > k) abl_raise(ABL_RADIUS_SMALL);
    position h;
    const bool has_start = start_point(h);
    const position tc = sp1.centre() + along * a;
    const double major = std::sqrt(k);
    surface* tor = blend_torus(tc, a, major, r, has_start ? &h : nullptr, convex());
    const position c = tc + major * static_cast<const torus*>(tor)->origin_dir();
    // The senses depend only on whether the two spheres differ in hollowness; the two supports
    // always receive opposite ones.
    const int x = sp1.hollow() != sp2.hollow() ? 1 : 0;
    replace_spring(left, circle_spring(*tor, foot_on(sp1, c)), x);
    replace_spring(right, circle_spring(*tor, foot_on(sp2, c)), 1 - x);
    return new blend_geom_par(this, tor, 1, resabs);
}

// Finds one spine point by relaxing a pair of surface points until the two surfaces, each offset
// by rs, meet there. Without a seed the pair comes from the feet of h, so h must hold a real start
// point; with one, h is not read.
position ATT_BL_CR::intersector_start_point(support_entity* first, support_entity* second, const position& h) {
    const surface& sf1 = *static_cast<support_face*>(first)->sf();
    const surface& sf2 = *static_cast<support_face*>(second)->sf();
    const double r = radius(), rs = convex() ? -r : r;
    // The boxes are grown by the radius because the ball's centre lies off both faces and could
    // fall outside their own boxes.
    const box region = grown_box(first, second, r);
    std::unique_ptr<BOUNDED_SURFACE> b1(BSF_make_bounded_surface(&sf1, sf1.param_range(&region)));
    std::unique_ptr<BOUNDED_SURFACE> b2(BSF_make_bounded_surface(&sf2, sf2.param_range(&region)));
    SSI ssi(b1.get(), b2.get(), region, resfit, resabs, 1, 0, 1, rs, rs);
    SSI_FVAL& f = *ssi.ssi_fval();
    par_pos uv1, uv2;
    if (earmark()) {
        // The seed records parameters per entity: par1 on the attribute's first support's.
        uv1 = (first == support() ? earmark()->par1 : earmark()->par2).uv();
        // Comparing pointers keeps each record with its own face even when the caller passes the
        // supports exchanged, as happens for a cone on the left and a plane on the right.
        uv2 = (second == support() ? earmark()->par1 : earmark()->par2).uv();
    } else {
        position foot;
        sf1.point_perp(h, foot, nullptr, &uv1);
        sf2.point_perp(h, foot, nullptr, &uv2);
    }
    f.overwrite_svecs(uv1, uv2, NULL_REF);
    f.overwrite_svecs(f.base()->base_uv(), f.other()->base_uv(), NULL_REF);
    if (ssi.nearpoint(f, nullptr) == nullptr) abl_raise(ABL_BAD_FF_START_PT);
    return f.P();
}
