// The geometry of a constant chamfer: the contact points in the defining plane, the spine
// where the two suitably offset supports meet, the springs projected from it, the straight
// cross curve and the plane or cone between the springs. Choices: docs/blending.md ("Constant
// chamfer geometry").
#include <cmath>
#include <memory>

#include "../blend_trace.hxx"
#include "crossor/intersections.hxx"
#include "rondix/blend_geometry.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/const_chamfer.hxx"
#include "rondix/offset_projection.hxx"
#include "rondix/offset_surface.hxx"
#include "rondix/spring_points.hxx"
#include "solcore/cone.hxx"
#include "solcore/debug.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/plane.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/topology.hxx"
#include "spine_intersection.hxx"

namespace {

// Builds the chamfer in stages that share one ffblend_geom: the spine comes first, the springs are
// projected from it, and the surface is fitted between the springs. Each stage reads what the one
// before left there, so the order is fixed. The search for contact points supplies the normals and
// in-plane directions from which the offset lengths are worked out. Impossible configurations
// raise blending errors, while a spring or cross curve that cannot be found gives a null result.
bool trace(int level) { return blending_module_header.on(level); }

constexpr int chamfer_point_iterations = 10;
// Converged when the squared residual is below (5 % of the range) squared.
constexpr double chamfer_point_tolerance = 0.0025;

void trace_point(const char* title, const position& p) {
    vorn_printf("%s", title);
    blend_trace::debug_position(p, debug_file_ptr);
}

}  // namespace

// Looks for the point on the support that lies in the defining plane at distance `range` from the
// root. Each pass drops a perpendicular onto the support, slides the foot into the plane, then
// steps along the section direction to the right distance. Returns 1 on convergence and 0
// otherwise, but fills all three outputs either way, so a caller can go on with the estimate.
int iterate_to_chamfer_point(const surface& support, const position& root, const vector& plane_normal,
                             double range, int left_side, position& point, unit_vector& normal,
                             unit_vector& section_direction) {
    const unit_vector n_plane(plane_normal);
    position p = root;
    position fallback_point = root;
    unit_vector fallback_normal, fallback_direction;
    for (int i = 0; i < chamfer_point_iterations; ++i) {
        position foot;
        unit_vector n;
        support.point_perp(p, foot, n);
        // The signed height of the foot above the defining plane; subtracting it along the normal
        // puts the point back in the plane.
        double s = (foot - root) % n_plane;
        position in_plane = foot - s * n_plane;
        double gap = range - (in_plane - root).len();
        // Three errors are added as squares: distance off the support, distance off the plane, and
        // error in the range. This must be computed before p is overwritten, since the first term
        // belongs to the incoming point.
        double q = (p - foot).len_sq() + s * s + gap * gap;
        p = in_plane;
        // The direction is tangent to the support and lies in the plane. The two sides take the
        // cross product in opposite order, because the supports lie on opposite sides of the edge.
        unit_vector t = left_side ? unit_vector(n * n_plane) : unit_vector(n_plane * n);
        if (trace(30)) {
            vorn_printf("\nChamfer pt: %d, res %g, at ", i, 100 * std::sqrt(q) / range);
            blend_trace::debug_position(p, debug_file_ptr);
        }
        // The first pass is kept as the fallback: a straight step of one range from the projected
        // root, ignoring the support's curvature.
        if (i == 0) {
            fallback_point = p + range * t;
            fallback_normal = n;
            fallback_direction = t;
        }
        // For a flat support through the root and range 2, pass 0 has residual 4 / 4 = 1 and steps
        // 2 along t; pass 1 then has residual 0 and returns that point.
        if (q / (range * range) < chamfer_point_tolerance) {
            point = p;
            normal = n;
            section_direction = t;
            if (trace(20)) {
                trace_point("\nChamfer pt: at ", p);
                vorn_printf(" after %d iteration(s)", i);
            }
            return 1;
        }
        // Move along t onto the circle of the range about the root; a line that misses the
        // circle has no such point, and the first estimate stands.
        vector w = p - root;
        // Solves |w + a t| = range for the step a. The roots are -m plus or minus the square root
        // of the discriminant, and the plus sign takes the one further along t, away from the root
        // on the proper side.
        double m = w % t;
        double discriminant = m * m - w.len_sq() + range * range;
        if (discriminant < 0) break;
        p = p + (std::sqrt(discriminant) - m) * t;
    }
    point = fallback_point;
    normal = fallback_normal;
    section_direction = fallback_direction;
    if (trace(20)) {
        vorn_printf("\nWARNING: iterate_to_chamfer_point failed");
        trace_point("\nReturning: ", point);
    }
    return 0;
}

namespace {

[[noreturn]] void chamfer_error(blend_blending_error entry, const char* detail) { sys_error(blending_error_code(entry), detail); }

// An offset support must exist and must not collapse to a point.
void check_offset(const point_cur_surf& offset, const char* side) {
    if (offset.type() == pcs_unset || offset.is_point())
        sys_error(blending_error_code(BL_BLEND_TOO_BIG), std::string("no offset of the ") + side + " support");
}

}  // namespace

// Finds the curve, or single point, from which both contact points are reached along their support
// normals. The supports are offset until they pass through that place and are then intersected.
// The returned geometry holds the spine that find_ffblend_spring_curves needs.
ffblend_geom* ATTRIB_CONST_CHAMFER::find_ffblend_spine(int open_start, int open_end, segend* start, segend* end,
                                                       const box& region) {
    plane p = def_plane();
    std::unique_ptr<surface> sl = support_surface(this, 1);
    std::unique_ptr<surface> sr = support_surface(this, 0);
    if (p.undef() || sl == nullptr || sr == nullptr) chamfer_error(BL_CHAMF_ERR, "the chamfer has no support faces");
    const position& root = p.root_point();
    const unit_vector& n = p.normal();
    position pl, pr;
    unit_vector nl, tl, nr, tr;
    iterate_to_chamfer_point(*sl, root, n, left_range(), 1, pl, nl, tl);
    iterate_to_chamfer_point(*sr, root, n, right_range(), 0, pr, nr, tr);
    // Contact normals parallel to the other side's section direction never meet in the
    // cross-section: there is no spine.
    double left_across = nl % tr, right_across = nr % tl;
    if (std::fabs(left_across) < resnor || std::fabs(right_across) < resnor)
        chamfer_error(BL_CHAMF_ERR, "the contact normals do not meet");
    // The meeting point satisfies pl + delta_l * nl = pr + delta_r * nr. Taking the dot product
    // with tr removes nr, and with tl removes nl, which leaves one equation for each offset. For
    // perpendicular flat supports with left range 2 and right range 3, the offsets have sizes 3
    // and 2, each support moving by the other's range; their signs depend on which way the normals
    // point.
    vector d = pr - pl;
    double delta_l = (d % tr) / left_across;
    double delta_r = -(d % tl) / right_across;
    if (trace(30)) {
        trace_point("\nPosition: ", root);
        vorn_printf("\nleft and right ranges: %g, %g", left_range(), right_range());
        vorn_printf("\nLeft_nor: ");
        blend_trace::debug_vector(nl, debug_file_ptr);
        vorn_printf(" Right_nor: ");
        blend_trace::debug_vector(nr, debug_file_ptr);
        vorn_printf("\noffsets: left %g right %g", delta_l, delta_r);
    }
    // The larger magnitude becomes the attribute's blend_size, 3 in the example above, replacing
    // the sum of the ranges.
    set_max_offset(std::fabs(delta_l) > std::fabs(delta_r) ? std::fabs(delta_l) : std::fabs(delta_r));
    point_cur_surf ol = offset_surface(*sl, delta_l, NULL_REF);
    check_offset(ol, "left");
    point_cur_surf orr = offset_surface(*sr, delta_r, NULL_REF);
    check_offset(orr, "right");
    // A region given by the caller wins. Without one, a face-owned chamfer is not bounded, and an
    // edge-owned one gets its box from the two ends.
    box b = !is_null_ref(region) ? region
            : is_FACE(owner())   ? box::infinite()
                                 : find_ffblend_region(open_start, open_end, start, end);
    if (trace(20)) blend_trace::debug_box("\nWorking box is\n\t", b, debug_file_ptr);
    auto* g = new ffblend_geom();
    try {
        // Just one offset has shrunk to a curve, as a cylinder does when offset to its axis. The
        // spine is then a single point where that curve pierces the other offset surface.
        if (ol.is_curve() != orr.is_curve()) {
            const curve& c = ol.is_curve() ? *ol.pc().cur() : *orr.pc().cur();
            const point_cur_surf& other = ol.is_curve() ? orr : ol;
            if (!other.is_surface()) chamfer_error(BL_CHAMF_ERR, "an offset is neither curve nor surface");
            curve_surf_int* points = int_cur_sur(c, *other.surf(), curve_bounds(c), b);
            // Exactly one intersection is accepted; none or several would leave the spine
            // undecided. The point is copied out before the list holding it is deleted.
            bool single = points != nullptr && points->next == nullptr;
            position found = single ? points->int_point : position();
            delete_curve_surf_ints(points);
            if (!single) chamfer_error(BL_CHAMF_ERR, "the offsets do not meet in one point");
            g->spine = point_cur(found, 0.0, NULL_REF);
        } else {
            // Two offsets that are both curves also arrive here and are refused.
            if (!ol.is_surface() || !orr.is_surface()) chamfer_error(BL_CHAMF_ERR, "the offsets are not surfaces");
            if (spine_from_offset_surfaces(g, *ol.surf(), *orr.surf(), nullptr, p, b, /*every_ellipse=*/false) ==
                spine_surfaces_miss)
                chamfer_error(BL_CHAMF_ERR, "the offset supports do not meet");
            orient_spine(g, nullptr, p);
        }
    } catch (...) {
        // Errors raised while the spine is being built must not leave the half-filled geometry
        // behind, so it is removed before the error goes on.
        g->remove();
        throw;
    }
    if (trace(20)) {
        vorn_printf("\n\tresult is ");
        g->debug(debug_file_ptr);
    }
    return g;
}

// Projects the spine onto the left support and then the right one. Each spring may come out as a
// curve or as a point; anything else ends the stage with a null result.
ffblend_geom* ATTRIB_CONST_CHAMFER::find_ffblend_spring_curves(ffblend_geom* g, int open_start, int open_end,
                                                               segend* start, segend* end, const box& region) {
    if (g == nullptr) chamfer_error(BL_CHAMFER_NOT_IMPL, "spring curves without a spine");
    box b = is_null_ref(region) ? find_ffblend_region(open_start, open_end, start, end) : region;
    if (trace(20)) blend_trace::debug_box("\n\tintbox is\n\t", b, debug_file_ptr);
    plane p = def_plane();
    for (int left = 1; left >= 0; --left) {
        std::unique_ptr<surface> support = support_surface(this, left);
        if (support == nullptr) return nullptr;
        point_cur_surf projected = project_pc(g->spine, *support, NULL_REF, 0.0, p, b, resfit);
        if (!projected.is_point_curve()) return nullptr;
        (left ? g->left_spring : g->right_spring) = projected.pc();
    }
    return g->add();
}

// Gives the straight section line from left to right contact point. When both points are supplied
// they are used as they are and g is not consulted; otherwise they are found in the cross plane.
curve* ATTRIB_CONST_CHAMFER::find_ffblend_cross_curve(ffblend_geom* g, const plane& cross_plane, const box& region,
                                                       position& left, position& right, position& /*spine*/) {
    position l, r;
    if (!is_null_ref(left) && !is_null_ref(right)) {
        l = left;
        r = right;
    } else {
        // A null reference cannot be written to, so a local stands in for it. A position the
        // caller did supply is handed on directly and can receive the found point.
        position& lo = is_null_ref(left) ? l : left;
        position& ro = is_null_ref(right) ? r : right;
        if (!find_spring_points(g, cross_plane, region, lo, ro, NULL_REF)) return nullptr;
        l = lo;
        r = ro;
    }
    // Coincident contact points have no direction to build a line from.
    if ((r - l).len() < resabs) return nullptr;
    return new straight(interpolate(0.5, l, r), unit_vector(r - l), 1.0);
}

namespace {

// The cross product drops any shift along the springs, so their root points need not face each
// other. With right direction (0,1,0), left root (-2,0,0) and right root (0,0,3), the normal is
// along (-3,0,2) and the plane passes through (-1,0,1.5). The springs must be distinct lines, or
// the product vanishes.
surface* chamfer_plane(const point_cur& l, const point_cur& r) {
    const auto& ll = static_cast<const straight&>(*l.cur());
    const auto& rl = static_cast<const straight&>(*r.cur());
    vector across = ll.root_point() - rl.root_point();
    return new plane(interpolate(0.5, ll.root_point(), rl.root_point()), unit_vector(rl.direction() * across));
}

// The side direction of a circular spring: across the circle on its auxiliary surface.
vector side_direction(const point_cur& spring) {
    const auto& c = static_cast<const ellipse&>(*spring.cur());
    const surface* aux = spring.aux_surf();
    if (aux == nullptr) return vector(0, 0, 0);
    // Taken at the circle's start point, where the normal crossed with the major axis gives the
    // tangent; crossing the surface normal with that tangent points across the circle. A spring
    // without an auxiliary surface gives the zero vector, which carries no side.
    unit_vector n_aux = aux->point_normal(c.centre() + c.major_axis());
    return unit_vector(n_aux * (c.normal() * c.major_axis()));
}

// Turns the cone to face as the plane between straight springs does (chamfer_plane): along
// the right spring's direction d (the left's where the right is a point), its normal at the
// middle of a section is d x (left - right). The signs of the cone's angle follow the springs'
// side directions, which do not tell which way the chamfer faces: a cylinder's chamfered top
// edge came out facing into the body.
void face_as_chamfer_plane(cone& made, const point_cur& l, const point_cur& r) {
    // At least one spring must be a circle; it supplies the section to test, with the right one
    // preferred so that the direction matches chamfer_plane.
    const bool right_circle = !r.is_point();
    const auto& circle = static_cast<const ellipse&>(*(right_circle ? r.cur() : l.cur()));
    const position on_circle = circle.eval_position(0.0);
    const vector along = circle.eval_direction(0.0);
    // The other spring's point in the section through the axis and `on_circle`.
    position other;
    const point_cur& second = right_circle ? l : r;
    if (second.is_point()) {
        other = second.pos();
    } else {
        const auto& c2 = static_cast<const ellipse&>(*second.cur());
        vector radial = on_circle - c2.centre();
        // Removing the axial part leaves the pure radial direction, so the point found on the
        // second circle lies in the same half-plane through the axis.
        radial = radial - (radial % c2.normal()) * c2.normal();
        if (radial.len() < resabs) return;
        other = c2.centre() + c2.major_radius() * unit_vector(radial);
    }
    const position left = right_circle ? other : on_circle;
    const position right = right_circle ? on_circle : other;
    const vector wanted = along * (left - right);
    // Too short a product gives no reliable direction, and the cone keeps the facing it has.
    if (wanted.len() < resabs * resabs) return;
    if (made.point_normal(interpolate(0.5, left, right)) % wanted < 0.0) made.negate();
}

// The cone between coaxial springs (one may be a point on the other's axis).
surface* chamfer_cone(const ATTRIB_CONST_CHAMFER* att, const point_cur& l, const point_cur& r) {
    vector a, g, v;
    position centre;
    unit_vector normal;
    vector major;
    // In all three cases `a` runs along the axis from the right side to the left and `g` runs
    // along the cone's slope the same way. With a point spring the base is the other spring's
    // circle; with two circles it lies halfway between them with the mean radius.
    if (l.is_point()) {
        const auto& b = static_cast<const ellipse&>(*r.cur());
        centre = b.centre();
        normal = b.normal();
        major = b.major_axis();
        a = l.pos() - centre;
        g = a - major;
        v = side_direction(r);
    } else if (r.is_point()) {
        const auto& b = static_cast<const ellipse&>(*l.cur());
        centre = b.centre();
        normal = b.normal();
        major = b.major_axis();
        a = centre - r.pos();
        g = a + major;
        v = side_direction(l);
    } else {
        const auto& cl = static_cast<const ellipse&>(*l.cur());
        const auto& cr = static_cast<const ellipse&>(*r.cur());
        a = cl.centre() - cr.centre();
        g = (cl.centre() + cl.major_axis()) - (cr.centre() + cr.major_axis());
        centre = cr.centre() + 0.5 * a;
        normal = unit_vector(a);
        major = ((cl.major_radius() + cr.major_radius()) / 2) * unit_vector(cl.major_axis() + cr.major_axis());
        v = unit_vector(side_direction(l) + side_direction(r));
    }
    ellipse base(centre, normal, major, 1.0);
    // The angle comes from the triangle of `a`, `g` and the radial remainder g - a. For circles 4
    // apart with left radius 5 and right radius 2, `g` has length 5, so the cosine is 0.8, the
    // sine 0.6 and the base radius 3.5.
    double cosine = std::fabs(unit_vector(a) % unit_vector(g));
    // A side direction at right angles to the base's major axis cannot decide a sign, so another
    // one is needed.
    if (std::fabs(v % base.major_axis()) < resnor) {
        // The side direction from the blended edge: the way from the base's start point to
        // the edge, or on a face-owned chamfer to the defining plane's root.
        position start = base.centre() + base.major_axis();
        position toward = att->def_plane().root_point();
        if (is_EDGE(att->owner()) && static_cast<EDGE*>(att->owner())->geometry() != nullptr) {
            position foot;
            static_cast<EDGE*>(att->owner())->geometry()->equation().point_perp(start, foot);
            toward = foot;
        }
        v = unit_vector(toward - start);
    }
    if (v % base.major_axis() < 0) cosine = -cosine;
    double sine = std::fabs(unit_vector(g - a) % unit_vector(g));
    // In the example above `g` leans outward, so sine and cosine share a sign: both positive for
    // an outward side direction, both negative for an inward one. face_as_chamfer_plane may still
    // turn the result round.
    if ((g % base.major_axis() >= 0) != (cosine >= 0)) sine = -sine;
    auto* made = new cone(base.centre(), base.normal(), base.major_axis(), 1.0, sine, cosine);
    face_as_chamfer_plane(*made, l, r);
    return made;
}

}  // namespace

// Needs both springs in place. Parallel lines give a plane, and coaxial springs with at least one
// circle give a cone; these tests are also what makes the casts in the two builders valid.
ffblend_geom* ATTRIB_CONST_CHAMFER::find_ffblend_surface(ffblend_geom* g) {
    const point_cur& l = g->left_spring;
    const point_cur& r = g->right_spring;
    surface* made = nullptr;
    if (l.is_straight() && r.is_straight() && l.parallel(r)) made = chamfer_plane(l, r);
    else if ((l.is_circle() || r.is_circle()) && l.coaxial(r)) made = chamfer_cone(this, l, r);
    else chamfer_error(BL_CHAMFER_NOT_IMPL, "the springs are neither parallel lines nor coaxial circles");
    // The old surface is deleted only once the new one exists, so an error above leaves the
    // geometry unchanged.
    delete g->blend_surf;
    g->blend_surf = made;
    if (trace(30)) {
        vorn_printf("\nchamfer surface made is ");
        made->debug("\t", debug_file_ptr);
    }
    return g->add();
}
