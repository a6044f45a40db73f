// The geometry a constant round hands to the sheet builders: the cached geometry or the closed
// form (spine, springs, then a cylinder, torus or sphere), with the marched geometry as the
// fallback; the circular cross curve in a plane; and the tests that decide whether the
// supports' offsets meet in closed form. Choices: docs/blending.md ("Constant round geometry").
#include <cmath>
#include <cstring>
#include <memory>

#include "../blend_trace.hxx"
#include "spine_intersection.hxx"
#include "rondix/blend_geometry.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/const_round.hxx"
#include "rondix/rolling_ball_round.hxx"
#include "rondix/segment_records.hxx"
#include "rondix/var_blend_attrib.hxx"
#include "rondix/spring_points.hxx"
#include "solcore/blend_splines.hxx"
#include "solcore/cone.hxx"
#include "solcore/debug.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/options.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/plane.hxx"
#include "solcore/sphere.hxx"
#include "solcore/spline.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/topology.hxx"
#include "solcore/torus.hxx"
#include "solcore/values.hxx"

// A request is answered first from the cached geometry, then by a chain that may stop at several
// points: the supports are tested, the spine and springs are found, and their shapes pick the
// surface. When the chain yields nothing, find_ffblend_geometry turns to the fallback, so a null
// is a normal result here rather than an error. The signed radius ties the steps together: it is
// positive for a convex round and negative for a concave one, and the support tests and the
// surfaces made depend on that sign. Geometry records are counted by uses, so intermediate spines
// and springs have to be removed on every way out.
extern option_header rb_replace_pipe;

namespace {

const char* tf(bool b) { return b ? "T" : "F"; }

// The option is read on each call, so it steers both the support tests and the choice of fallback.
// With it on, the plane and cone test is stricter and the special case for cylinders of equal
// radius is dropped.
bool rolling() { return rb_replace_pipe.on(); }

// A circular cone's base radius (the length of its base major axis).
double base_radius(const cone& c) { return c.major_axis().len(); }
bool circular(const cone& c) { return std::fabs(c.radius_ratio() - 1.0) < resnor; }
// For a cylinder the cosine carries nothing but the side the normal points to, and cylinder_round
// writes -1 there for a concave round. The sign bit is enough to read that side.
bool hollow(const cone& c) { return std::signbit(c.cosine_angle()); }

// A support's root and axis for the coaxiality tests; the null vector stands for no axis.
void root_and_axis(const surface& s, position& root, vector& axis) {
    // A sphere sets only the root, so its axis stays null. A cross product with a null axis has
    // zero length and would pass a tolerance test, which is why axes_simple deals with spheres
    // before it compares axes.
    root = position(0, 0, 0);
    axis = vector(0, 0, 0);
    switch (s.type()) {
        case plane_type:
            root = static_cast<const plane&>(s).root_point();
            axis = static_cast<const plane&>(s).normal();
            break;
        case cone_type:
            root = static_cast<const cone&>(s).root_point();
            axis = static_cast<const cone&>(s).direction();
            break;
        case sphere_type: root = static_cast<const sphere&>(s).centre(); break;
        case torus_type:
            root = static_cast<const torus&>(s).centre();
            axis = static_cast<const torus&>(s).normal();
            break;
        default: break;
    }
}

bool plane_and_cone_simple(const plane& pl, const cone& cn) {
    // Without the rolling option each pairing of a plane with a circular cone counts as simple,
    // whatever the tilt. The tests below narrow that only when the option is on.
    if (!rolling()) return true;
    if (are_perpendicular(cn.direction(), pl.normal(), resnor)) return true;
    double c = std::fabs(cn.direction() % pl.normal());
    // The tilt is scaled by the cone's radius so that it can be compared with a length tolerance.
    // With radius 10 and the axis 60 degrees from the normal, c is 0.5 and the result is 5, far
    // from simple; with the axis along the normal, c is 1 and the result is 0.
    return std::fabs((1 - c) * base_radius(cn)) < resabs;
}

bool cylinders_simple(const cone& left, const cone& right, const vector& w) {
    const unit_vector& al = left.direction();
    const unit_vector& ar = right.direction();
    if (!rolling() && std::fabs(base_radius(left) - base_radius(right)) < resabs) {
        double c = al % ar;
        // This is the part of w at right angles to both axes, multiplied by (1 - c * c) so that
        // nothing is divided by zero when the axes are parallel. It vanishes when the axis lines
        // meet or are parallel. With axes along x and y and w = (3, 4, 5), c is 0 and (0, 0, 5)
        // remains: the axes pass 5 apart and the pair is not simple.
        vector meet = (1 - c * c) * w + ((w % ar) * c - w % al) * al + ((w % al) * c - w % ar) * ar;
        return meet.len() <= resabs;
    }
    // With unequal radii, or with the rolling option on, crossing axes are not enough and the axes
    // have to be parallel, in the same or the opposite sense.
    return biparallel(al, ar, resnor);
}

bool axes_simple(const surface& left, const surface& right) {
    position rl, rr;
    vector al, ar;
    root_and_axis(left, rl, al);
    root_and_axis(right, rr, ar);
    vector w = rl - rr;
    // The axis has unit length, so the length of this cross product is the distance from the
    // sphere's centre to the other support's axis. The pair is simple when the centre lies on that
    // axis.
    if (left.type() == sphere_type) return (w * ar).len() <= resabs;
    if (right.type() == sphere_type) return (w * al).len() <= resabs;
    if (left.type() == plane_type || right.type() == plane_type) return (al * ar).len() <= resnor;
    bool simple = (w * al).len() <= resabs || (w * ar).len() <= resabs || (al * ar).len() <= resnor;
    if (simple && left.type() == cone_type && right.type() == cone_type) {
        const auto& cl = static_cast<const cone&>(left);
        const auto& cr = static_cast<const cone&>(right);
        if (cl.cylinder() && cr.cylinder()) return cylinders_simple(cl, cr, w);
    }
    return simple;
}

// ---- the blend surface from spine and springs ---------------------------------------------

surface* cylinder_round(const point_cur& spine, const point_cur& left, const point_cur& right, double radius,
                        bool convex) {
    // These casts rest on the tests in find_ffblend_surface, which calls here only when all three
    // curves are straight and the springs are parallel to each other and to the spine.
    const auto& s = static_cast<const straight&>(*spine.cur());
    const auto& l = static_cast<const straight&>(*left.cur());
    const auto& r = static_cast<const straight&>(*right.cur());
    const position& a = s.root_point();
    const unit_vector& d = s.direction();
    auto level_with_root = [&](const straight& line) {
        // Slides the line's root along d until it is level with the spine's root. With a at the
        // origin, d along z and a line root at (3, 0, 7), the factor is -7 and the point becomes
        // (3, 0, 0). Both spring points then lie in the cross section through a, so their midpoint
        // gives a direction square to the axis.
        return line.root_point() + ((a - line.root_point()) % d) * d;
    };
    position fl = level_with_root(l), fr = level_with_root(r);
    position mid = interpolate(0.5, fl, fr);
    // The major axis points from the spine to the middle between the springs, so the base circle's
    // parameter starts in the middle of the round's arc instead of near one of its edges.
    ellipse base(a, d, radius * unit_vector(mid - a), 1.0);
    // The sine is zero, which makes the cone a cylinder. The radius in the base is unsigned, so a
    // concave round is expressed by the cosine alone.
    return new cone(base.centre(), base.normal(), base.major_axis(), 1.0, 0.0, convex ? 1.0 : -1.0);
}

surface* torus_round(const point_cur& spine, double r_s) {
    const auto& e = static_cast<const ellipse&>(*spine.cur());
    // Unlike the cylinder, the torus carries convexity in the sign of its minor radius, and
    // degenerate_tube compares that signed value directly.
    return new torus(e.centre(), e.normal(), e.major_radius(), r_s);
}

// The pipe of the signed radius about a curved spine between the springs; the springs learn
// their parameter curves on it.
surface* pipe_round(ffblend_geom* g, double r_s) {
    bs2_curve left_pcur = nullptr, right_pcur = nullptr;
    // Constructing the pipe fills the two parameter curves through the pointers, so they can be
    // handed to the springs only afterwards. This changes the record g itself, not just its
    // surface.
    auto* pipe = new spline(new pipe_spl_sur(r_s, *g->spine.cur(), *g->left_spring.cur(), *g->right_spring.cur(),
                                             &left_pcur, &right_pcur));
    g->left_spring.set_bl_pcur(pcurve(left_pcur, resfit, *pipe));
    g->right_spring.set_bl_pcur(pcurve(right_pcur, resfit, *pipe));
    return pipe;
}

}  // namespace

// Tells whether a support is itself a tube whose signed radius equals that of the ball, so that
// offsetting it by the ball's radius shrinks it to its own spine. The sign matters: for r_s = 2 a
// cylinder of radius 2 matches, but a hollow one counts as -2, differs by 4 and does not.
int degenerate_tube(const surface& s, double r_s) {
    if (s.type() == cone_type) {
        const auto& c = static_cast<const cone&>(s);
        if (!c.cylinder() || !circular(c)) return 0;
        double radius = hollow(c) ? -base_radius(c) : base_radius(c);
        return std::fabs(r_s - radius) < resabs;
    }
    if (s.type() == torus_type) return std::fabs(r_s - static_cast<const torus&>(s).minor_radius()) < resabs;
    if (s.type() != spline_type) return 0;
    const auto& spl = static_cast<const spline&>(s);
    const spl_sur& kind = spl.get_spl_sur();
    // The type name is checked before the downcast, because the pipe and the rolling ball surface
    // are both reached through the same spl_sur base. A spline of another kind falls through to 0.
    if (std::strcmp(kind.type_name(), "pipesur") == 0) {
        double radius = static_cast<const pipe_spl_sur&>(kind).radius();
        return std::fabs(r_s - (spl.reversed() ? -radius : radius)) < resabs;
    }
    if (std::strcmp(kind.type_name(), "rbblnsur") == 0) {
        // The stored sign is dropped here and the sign used in the comparison comes from the
        // spline's sense alone.
        double size = std::fabs(static_cast<const rb_blend_spl_sur&>(kind).radius());
        return std::fabs(r_s - (spl.reversed() ? size : -size)) < resabs;
    }
    return 0;
}

int simple_intersection(const surface& left, const surface& right, double r_s) {
    if (blending_module_header.on(40)) {
        vorn_printf("\nTest for simple_intersection: radius %g", r_s);
        vorn_printf("\n\tsurf1 is ");
        left.debug("\t", debug_file_ptr);
        vorn_printf("\n\tsurf2 is ");
        right.debug("\t", debug_file_ptr);
    }
    // This has to come before the test for awkward supports: a pipe or a rolling ball surface is a
    // spline and would be turned down there, although a matching radius makes it simple.
    if (degenerate_tube(left, r_s) || degenerate_tube(right, r_s)) {
        if (blending_module_header.on(40)) vorn_printf("\nresult is definitely simple: degenerate tube");
        return 1;
    }
    auto awkward = [](const surface& s) {
        return s.type() == spline_type || (s.type() == cone_type && !circular(static_cast<const cone&>(s)));
    };
    if (awkward(left) || awkward(right)) return 0;
    auto plane_or_sphere = [](const surface& s) { return s.type() == plane_type || s.type() == sphere_type; };
    // Offsets of planes and spheres are again planes and spheres, and two of those meet in a line,
    // a circle or a point, so no further test of position is needed.
    if (plane_or_sphere(left) && plane_or_sphere(right)) return 1;
    if (left.type() == plane_type && right.type() == cone_type)
        return plane_and_cone_simple(static_cast<const plane&>(left), static_cast<const cone&>(right));
    if (left.type() == cone_type && right.type() == plane_type)
        return plane_and_cone_simple(static_cast<const plane&>(right), static_cast<const cone&>(left));
    return axes_simple(left, right);
}

double ATTRIB_CONST_ROUND::signed_radius() const { return convex() ? radius() : -radius(); }

// Picks the surface from the shapes of the spine and springs, trying the most special case first.
// If none fits, the record is still returned but with a null surface, and closed_form_round treats
// that as failure.
ffblend_geom* ATTRIB_CONST_ROUND::find_ffblend_surface(ffblend_geom* g) {
    const point_cur& s = g->spine;
    const point_cur& l = g->left_spring;
    const point_cur& r = g->right_spring;
    double r_s = signed_radius();
    surface* made = nullptr;
    if (s.is_straight() && l.is_straight() && r.is_straight() && l.parallel(r) && l.parallel(s)) {
        made = cylinder_round(s, l, r, radius(), r_s > 0);
    } else if (s.is_circle() && s.coaxial(l) && s.coaxial(r)) {
        made = torus_round(s, r_s);
    } else if (s.is_point()) {
        // The ball stays in the unique pointer until both springs are found to lie on it. If
        // either does not, it is destroyed and no surface is made.
        auto ball = std::make_unique<sphere>(s.pos(), r_s);
        if (l.on_sphere(*ball) && r.on_sphere(*ball)) made = ball.release();
    } else if (s.is_curve() && l.is_curve() && r.is_curve()) {
        // The curvature check is skipped when the owner is a face. For other owners, a spine that
        // bends too tightly for the radius is reported as an error instead of leading to the
        // fallback.
        if (!is_FACE(owner())) {
            interval range = s.cur()->param_range();
            if (!check_blgeom_cvtr_ok(l.cur(), r.cur(), s.cur(), std::fabs(radius()), 16, range.start_pt(),
                                      range.end_pt()))
                sys_error(blending_error_code(BL_BLEND_TOO_BIG), "the spine curves more tightly than the radius");
        }
        made = pipe_round(g, r_s);
    }
    // The record owns its surface, so an earlier one is deleted before the new one, or null, takes
    // its place.
    delete g->blend_surf;
    g->blend_surf = made;
    if (blending_module_header.on(30)) {
        vorn_printf("\nround surface made is ");
        if (made != nullptr) made->debug("\t", debug_file_ptr);
        else vorn_printf(" null");
    }
    // The result takes a use of its own, which lets closed_form_round remove its use of the
    // springs without losing the surface.
    return g->add();
}

// Builds the arc of the round in one plane, either from three positions the caller supplies or by
// a search. The caller owns the returned curve; null means that the search found no usable pair of
// spring points.
curve* ATTRIB_CONST_ROUND::find_ffblend_cross_curve(ffblend_geom* g, const plane& p, const box& region,
                                                     position& left, position& right, position& centre) {
    position l, r, c;
    double rho = radius();
    // With all three positions given they are used as they stand, together with the round's own
    // radius. The checks on distances below apply only to positions that were searched for.
    bool given = !is_null_ref(left) && !is_null_ref(right) && !is_null_ref(centre);
    if (given) {
        l = left;
        r = right;
        c = centre;
    } else {
        // Each of the three may be a null reference on its own. A local position then takes its
        // place, so the search can write its answer either way, and positions that are not null
        // receive the result for the caller.
        position& lo = is_null_ref(left) ? l : left;
        position& ro = is_null_ref(right) ? r : right;
        position& co = is_null_ref(centre) ? c : centre;
        if (!find_spring_points(g, p, region, lo, ro, co)) return nullptr;
        l = lo;
        r = ro;
        c = co;
        rho = (l - c).len();
        // A searched triple is dropped when the springs coincide, since they then span no arc and
        // give no normal, when the radius vanishes, or when the two springs are not equally far
        // from the centre.
        if ((l - r).len() <= resabs || rho <= resabs || std::fabs((r - c).len() - rho) >= resabs) return nullptr;
    }
    auto* arc = new ellipse(c, unit_vector((l - c) * (r - c)), rho * unit_vector(interpolate(0.5, l, r) - c), 1.0);
    double tl = arc->param(l), tr = arc->param(r);
    // The major axis points to the middle of the arc, so the two ends lie on either side of
    // parameter zero. If they come out as 5.5 on the left and 0.78 on the right, the left one
    // drops by a full turn to about -0.78, and the interval covers the short arc instead of being
    // inverted.
    if (tl > tr) tl -= rounded_full_turn;  // the cross curve's start moved below its end
    arc->limit(interval(tl, tr));
    if (blending_module_header.on(30)) {
        vorn_printf("\ncross curve made (for round) is ");
        arc->debug("\t", debug_file_ptr);
    }
    return arc;
}

namespace {

void trace_geometry_request(ATTRIB_CONST_ROUND* att, int open_start, int open_end, segend* start, segend* end,
                            const box& region) {
    vorn_printf("\n\nATTRIB_CONST_ROUND::find_ffblend_geometry:");
    vorn_printf("\n\trecomputing blend geometry");
    vorn_printf("\n\topen_at_start %s open_at_end %s", tf(open_start), tf(open_end));
    vorn_printf("\n\tleft_face ");
    debug_pointer(att->left_face());
    vorn_printf("  right_face ");
    debug_pointer(att->right_face());
    vorn_printf("  owner ");
    debug_pointer(att->owner());
    vorn_printf("\n\tdef_plane ");
    att->def_plane().debug("\t", debug_file_ptr);
    vorn_printf("\n\tstart_segend is ");
    if (start != nullptr) start->debug(debug_file_ptr);
    else vorn_printf("null");
    vorn_printf("\n\tend_segend is ");
    if (end != nullptr) end->debug(debug_file_ptr);
    else vorn_printf("null");
    vorn_printf("\n\tregion: %s", is_null_ref(region) ? "not given" : "");
    if (!is_null_ref(region)) blend_trace::debug_box("\t", region, debug_file_ptr);
}

// A zero-radius round: no surface; on an edge, the points a setback along it from each end.
ffblend_geom* zero_radius_geometry(ATTRIB_CONST_ROUND* att) {
    auto* g = new ffblend_geom();
    if (is_EDGE(att->owner())) {
        auto* edge = static_cast<EDGE*>(att->owner());
        std::unique_ptr<curve> c(edge->geometry() != nullptr
                                     ? edge->geometry()->trans_curve(transf(), edge->sense() == REVERSED)
                                     : nullptr);
        // A negative setback means that no point is set at this end. Zero is accepted and gives
        // the end of the edge itself.
        if (c != nullptr && att->setback_at_start() >= 0) {
            double t0 = edge->start_param();
            // The setback is a length, so it is divided by the curve's speed at the end to become
            // a parameter step. With a speed of 4 and a setback of 2 the start moves by 0.5. The
            // speed is taken at the end only, so the point is exact just when the speed is
            // constant.
            double t = t0 + att->setback_at_start() / c->eval_deriv(t0).len();
            // No springs exist for a zero radius, so the two spring fields carry the points
            // instead: the left one holds the start of the edge and the right one its end.
            g->left_spring = point_cur(c->eval_position(t), t, NULL_REF);
            if (blending_module_header.on(30)) vorn_printf("\n\tnew start param %g", t);
        }
        if (c != nullptr && att->setback_at_end() >= 0) {
            double t1 = edge->end_param();
            double t = t1 - att->setback_at_end() / c->eval_deriv(t1).len();
            g->right_spring = point_cur(c->eval_position(t), t, NULL_REF);
            if (blending_module_header.on(30)) vorn_printf("\n\tnew end param %g", t);
        }
    }
    if (blending_module_header.on(30)) vorn_printf("\nround with zero radius: no surface made");
    return g;
}

// The closed form: every step must succeed, and curve springs must have given a surface.
// Releases every intermediate use; the result carries one use.
ffblend_geom* closed_form_round(ATTRIB_CONST_ROUND* att, int open_start, int open_end, segend* start, segend* end,
                                const box& region) {
    std::unique_ptr<surface> left = support_surface(att, 1);
    std::unique_ptr<surface> right = support_surface(att, 0);
    if (left == nullptr || right == nullptr) return nullptr;
    // The support test comes before the spine is computed, so supports that cannot be handled in
    // closed form cost no intersection work.
    if (!simple_intersection(*left, *right, att->signed_radius())) return nullptr;
    ffblend_geom* spine = att->find_ffblend_spine(open_start, open_end, start, end, region);
    if (spine == nullptr) return nullptr;
    ffblend_geom* result = nullptr;
    // A spine of this type is a fitted spline rather than a line or circle. It is not used for a
    // closed form: the springs are skipped, the result stays null and the caller goes to the
    // fallback.
    bool fitted = spine->spine.is_curve() && spine->spine.cur()->type() == intcurve_type;
    if (!fitted) {
        ffblend_geom* springs = att->find_ffblend_spring_curves(spine, open_start, open_end, start, end, region);
        if (springs != nullptr) {
            // find_ffblend_surface may raise an error when the radius is too big for the spine.
            // Both uses held here are given up before the error travels on.
            try {
                result = att->find_ffblend_surface(springs);
            } catch (...) {
                springs->remove();
                spine->remove();
                throw;
            }
            springs->remove();
        }
    }
    spine->remove();
    // A spine or springs that came out unset, springs off the ball about a point spine, or
    // curve springs for which no surface kind exists, are not a round: the closed form has
    // failed.
    if (result != nullptr && result->blend_surf == nullptr) {
        result->remove();
        result = nullptr;
    }
    return result;
}

// With the option "output_qel_vr_blend_geom" on, the round's surface and spine are dumped.
void dump_round_geometry(const ffblend_geom* result) {
    option_header* dumps = find_option("output_qel_vr_blend_geom");
    if (dumps == nullptr || !dumps->on()) return;
    if (result == nullptr) {
        vorn_printf("write_approx: result is NULL\n");
        return;
    }
    write_approx_geometry(result->blend_surf);
    write_approx_geometry(result->spine.is_curve() ? result->spine.cur() : nullptr);
}

}  // namespace

ffblend_geom* ATTRIB_CONST_ROUND::find_ffblend_geometry(int open_start, int open_end, segend* start, segend* end,
                                                        const box& region) {
    bool trace = blending_module_header.on(30);
    if (trace) vorn_printf("\n\nATTRIB_CONST_ROUND::find_ffblend_geometry:");
    // A cached result is returned before the arguments are looked at, so the open flags, the end
    // records and the region affect only the first computation.
    if (cached_geometry() != nullptr) return cached_use();
    if (trace) trace_geometry_request(this, open_start, open_end, start, end, region);
    ffblend_geom* result = nullptr;
    if (is_zero()) {
        result = zero_radius_geometry(this);
    } else {
        // A round with a radius needs both faces, both support surfaces and a defining plane. This
        // comes after the zero radius case, which works from the edge alone and must not be turned
        // away for lacking them.
        if (left_face() == nullptr || right_face() == nullptr || left_tw_surf() == nullptr ||
            right_tw_surf() == nullptr || def_plane().undef())
            return nullptr;
        result = closed_form_round(this, open_start, open_end, start, end, region);
        if (result == nullptr) result = fallback_geometry(open_start, open_end, start, end, region);
        dump_round_geometry(result);
    }
    return finish_geometry(result, "const round");
}

ffblend_geom* ATTRIB_CONST_ROUND::fallback_geometry(int open_start, int open_end, segend* start, segend* end,
                                                    const box& region) {
    // The region is a reference that may be null, and the rolling ball code takes a pointer, so
    // the null reference is turned into a null pointer here. The marching branch does not receive
    // the region at all.
    if (rolling()) return rb_ffround_geometry(this, open_start, open_end, start, end, is_null_ref(region) ? nullptr : &region);
    return march_ffround_geometry(open_start, open_end, start, end, /*supplied=*/nullptr);
}
