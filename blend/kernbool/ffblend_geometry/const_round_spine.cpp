// The first two stages of a constant round's closed form: the spine, where the two supports
// offset by the signed radius towards the ball meet, and the springs, the spine projected back
// onto each support. Choices: docs/blending.md ("Constant round geometry").
#include <cmath>
#include <memory>

#include "../blend_trace.hxx"
#include "crossor/intersections.hxx"
#include "crossor/offsetting.hxx"
#include "crossor/surf_surf.hxx"
#include "rondix/blend_attrib.hxx"
#include "rondix/blend_geometry.hxx"
#include "rondix/blend_utilities.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/const_round.hxx"
#include "rondix/offset_projection.hxx"
#include "rondix/offset_surface.hxx"
#include "rondix/segment_records.hxx"
#include "solcore/debug.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/plane.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_differentials.hxx"
#include "spine_intersection.hxx"

namespace {

bool trace(int level) { return blending_module_header.on(level); }

// Whether the round has both faces with surfaces and a defined plane.
bool round_ready(ATTRIB_CONST_ROUND* att) {
    // Both stages return null when this is false, so the code after it reads the defining plane
    // without testing it again.
    return att->left_face() != nullptr && att->left_tw_surf() != nullptr && att->right_face() != nullptr &&
           att->right_tw_surf() != nullptr && !att->def_plane().undef();
}

// Beside a support that collapsed to a curve, a parametric support without a closed-form
// offset gets the general (fitted) offset, so that the curve has a surface to meet.
void general_offset_beside_curve(const point_cur_surf& collapsed, point_cur_surf& other, const surface& support,
                                 double dist, const box& region) {
    // The other offset must still be unset, so a closed-form result is kept as it is. A null
    // region becomes an infinite box. If the fit gives nothing either, the offset stays unset and
    // spine_from_curve finds no surface to intersect.
    if (!collapsed.is_curve() || other.type() != pcs_unset || !support.parametric()) return;
    std::unique_ptr<surface> fitted(zq_offset_surface(support, is_null_ref(region) ? box::infinite() : region, dist));
    if (fitted != nullptr) other = point_cur_surf(*fitted);
}

// Case A: both offsets collapse to curves.
bool spine_from_two_curves(ffblend_geom* g, const curve& cl, const curve& cr, const box& region, const position& o) {
    if (cl.type() == straight_type && cr.type() == straight_type) {
        const auto& l = static_cast<const straight&>(cl);
        const auto& r = static_cast<const straight&>(cr);
        const unit_vector& dl = l.direction();
        const unit_vector& dr = r.direction();
        // Here % is the dot product, so c is the cosine of the angle between the lines and s its
        // squared sine. The points ql and qr are where each line comes closest to the other. With
        // l through (0,0,0) along x and r through (3,-4,0) along y, c is 0, s is 1 and w is
        // (-3,4,0), which puts both points at (3,0,0).
        double c = dl % dr, s = 1 - c * c;
        // Parallel lines have no single closest pair, and s is the divisor below. Since s is a
        // squared sine, it is compared with the square of resnor.
        if (resnor * resnor > std::fabs(s)) return false;
        vector w = l.root_point() - r.root_point();
        position ql = l.root_point() + ((w % dr) * c - w % dl) / s * dl;
        position qr = r.root_point() + ((w % dr) - (w % dl) * c) / s * dr;
        // Skew lines whose closest points are further apart than resabs do not meet, so there is
        // no spine. Otherwise the midpoint shares the remaining gap between the two.
        if ((ql - qr).len() > resabs) return false;
        g->spine = point_cur(interpolate(0.5, ql, qr), 0.0, NULL_REF);
        return true;
    }
    if (trace(30)) {
        vorn_printf("\nIntersecting offsets:\n");
        vorn_printf("Left curve:\n");
        cl.debug("\t", debug_file_ptr);
        vorn_printf("Right curve:\n");
        cr.debug("\t", debug_file_ptr);
    }
    curve_curve_int* points = int_cur_cur(cl, cr, region, 0.0);
    if (points == nullptr) {
        if (trace(30)) vorn_printf("\nNo spine point found");
        return false;
    }
    // The curves may meet several times; the hit nearest the defining plane's root is taken. The
    // position is copied out before the list holding it is deleted.
    position found = nearest(points, o)->int_point;
    delete_curve_curve_ints(points);
    g->spine = point_cur(found, 0.0, NULL_REF);
    if (trace(30)) {
        vorn_printf("\nFound spine point at ");
        blend_trace::debug_position(found, debug_file_ptr);
    }
    return true;
}

// Case B: one offset is a curve; the other a surface or nothing.
void spine_from_curve(ffblend_geom* g, const curve& c, const point_cur_surf& other, segend* start, segend* end,
                      const box& region, const position& o) {
    // A given segend already fixes the spine point, so nothing is intersected and `other` may be
    // unset. The start segend wins when both are given.
    if (start != nullptr || end != nullptr) {
        g->spine = point_cur(pos_from_segend(start != nullptr ? start : end), 0.0, NULL_REF);
        return;
    }
    // With no surface to meet, or no intersection found below, the spine is left as it was. Unlike
    // case A, no failure is reported to the caller.
    if (!other.is_surface()) return;
    curve_surf_int* points = int_cur_sur(c, *other.surf(), curve_bounds(c), region);
    if (points == nullptr) return;
    position found = nearest(points, o)->int_point;
    delete_curve_surf_ints(points);
    g->spine = point_cur(found, 0.0, NULL_REF);
}

// With both ends given, the spine runs between the planes the two segends define.
void reduce_to_segends(ffblend_geom* g, segend* start, segend* end, int convex) {
    // A point spine, or one with an open end, keeps its full extent. The limits are the spine
    // parameters of the root points of the two segend planes.
    if (!g->spine.is_curve() || start == nullptr || end == nullptr) return;
    const curve& c = *g->spine.cur();
    double ts = c.param(def_plane_from_segend(start, 1, convex).root_point());
    double te = c.param(def_plane_from_segend(end, 0, convex).root_point());
    if (trace(40)) vorn_printf("\n\tinterval reduction: start_p %g end_p %g", ts, te);
    if (c.periodic()) {
        double period = c.param_period();
        // On a closed spine the end may lie past the seam, so it is moved forward by whole
        // periods, four at most. With a period of 6.283, a start of 5 and an end of 1, the end
        // becomes 7.283 and the interval runs from 5 to 7.283 across the seam.
        for (int n = 0; te < ts && n < 4; ++n) te += period;
    }
    // An empty or backward interval cannot bound the curve, so the spine stays whole.
    if (te <= ts) return;
    interval j(ts, te);
    if (trace(30)) {
        vorn_printf("\n\tinterval given by segends ");
        blend_trace::debug_interval(j, debug_file_ptr);
    }
    // The spine hands out its curve as const, so a copy is limited and put back. The range is set
    // to the same interval to keep curve and range in step.
    std::unique_ptr<curve> limited(c.make_copy());
    limit_to(*limited, j);
    g->spine.set_cur(*limited);
    g->spine.set_range(j);
}

// A point spine on the defining plane's root moves the root a tenth of the way to the edge's
// middle, so that the plane's cross-section is not degenerate there.
void move_root_off_point_spine(ATTRIB_CONST_ROUND* att, const ffblend_geom* g) {
    EDGE* edge = owner_edge(att);
    if (!g->spine.is_point() || edge == nullptr) return;
    plane current = att->def_plane();
    const position& o = current.root_point();
    // Nothing needs to move when the point spine is already at least resabs away from the root.
    if ((g->spine.pos() - o).len() >= resabs) return;
    const unit_vector& n = current.normal();
    vector to_mid = edge_mid_pos(edge) - o;
    // Taking the normal part out of to_mid keeps the new root in the same plane, so the plane
    // itself does not change. With normal z, root (0,0,0) and edge middle (10,0,5), the root moves
    // to (1,0,0).
    plane moved(o + 0.1 * (to_mid - (to_mid % n) * n), n);
    att->set_def_plane(moved);
    if (trace(40)) {
        vorn_printf("\n*** def_plane root-point changed: new ");
        moved.debug("\t", debug_file_ptr);
    }
}

// The editor of a recompute may move the defining point of a face-owned blend.
void adjust_plane_by_editor(ATTRIB_CONST_ROUND* att) {
    BLEND_EDIT* editor = att->lop();
    // The face is represented by the first coedge of its first loop, at the middle of its edge's
    // parameter range. Without an editor, a face owner or such an edge, the plane is left alone.
    if (editor == nullptr || !is_FACE(att->owner())) return;
    auto* face = static_cast<FACE*>(att->owner());
    COEDGE* c = face->loop() != nullptr ? face->loop()->start() : nullptr;
    if (c == nullptr || c->edge() == nullptr) return;
    double t = (c->edge()->start_param() + c->edge()->end_param()) / 2;
    plane p = att->def_plane();
    position root = p.root_point();
    // `root` starts at the present root, so if the editor leaves it untouched the same plane is
    // set again. The normal is kept in either case, and `moved` serves the trace alone.
    int moved = editor->adjust_def_point(c, p.root_point(), t, root);
    plane adjusted(root, p.normal());
    att->set_def_plane(adjusted);
    if (trace(30)) {
        vorn_printf("\n\tdef_plane %sadjusted in lop case now\n", moved ? "" : "not ");
        adjusted.debug("\t\t", debug_file_ptr);
    }
}

box working_box(ATTRIB_CONST_ROUND* att, int open_start, int open_end, segend* start, segend* end,
                const box& region) {
    // The caller's box comes first. A face-owned blend then uses its editor's region, or an
    // infinite box without an editor, and an edge-owned one works the box out from its ends and
    // segends.
    if (!is_null_ref(region)) return region;
    if (is_FACE(att->owner())) return att->lop() != nullptr ? att->lop()->blend_region() : box::infinite();
    return att->find_ffblend_region(open_start, open_end, start, end);
}

}  // namespace

// Offsets both supports, picks the intersection case by what each offset became (curve, surface or
// unset), then orients and trims the spine. On success the new object passes to the caller, whose
// next step is find_ffblend_spring_curves. Null means there is no spine, and nothing is left to
// release.
ffblend_geom* ATTRIB_CONST_ROUND::find_ffblend_spine(int open_start, int open_end, segend* start, segend* end,
                                                     const box& region) {
    if (!round_ready(this)) return nullptr;
    if (trace(20)) {
        vorn_printf("\nfind_ffblend_spine: start_segend %s end_segend %s", start ? "" : "null", end ? "" : "null");
        vorn_printf("\n\tdef_plane is\n");
        def_plane().debug("\t\t", debug_file_ptr);
    }
    // This may replace the defining plane in the attribute, so it has to run before the plane is
    // read into p.
    adjust_plane_by_editor(this);
    plane p = def_plane();
    double r_left = signed_radius();
    // With coedges of the same sense the right radius changes sign. A signed radius of 2 then
    // offsets the left support by -2 and the right by +2; otherwise both are offset by -2.
    double r_right = same_sense_coedges(this) ? -r_left : r_left;
    point_cur_surf ol, orr;
    {
        std::unique_ptr<surface> sl = support_surface(this, 1);
        std::unique_ptr<surface> sr = support_surface(this, 0);
        ol = offset_surface(*sl, -r_left, NULL_REF);
        orr = offset_surface(*sr, -r_right, NULL_REF);
        // A support that collapses to a point gives no spine.
        if (ol.is_point() || orr.is_point()) return nullptr;
        // A segend supplies the spine point without any intersection, so the fitted offset is
        // worth making just when both are absent. At most one of the two calls acts, since each
        // needs one side to be a curve and the other unset.
        if (start == nullptr && end == nullptr) {
            general_offset_beside_curve(ol, orr, *sr, -r_right, region);
            general_offset_beside_curve(orr, ol, *sl, -r_left, region);
        }
    }
    box b = working_box(this, open_start, open_end, start, end, region);
    if (trace(20)) {
        blend_trace::debug_box("\nfind_ffblend_spine: working box is\n\t", b, debug_file_ptr);
        vorn_printf("\n\td_plane: ");
        p.debug("\t", debug_file_ptr);
    }
    auto* g = new ffblend_geom();
    EDGE* edge = owner_edge(this);
    bool found = true;
    // g is a raw pointer, so an exception from the intersectors or from the later steps must
    // remove it before going on to the caller.
    try {
        if (ol.is_curve() && orr.is_curve())
            found = spine_from_two_curves(g, *ol.pc().cur(), *orr.pc().cur(), b, p.root_point());
        else if (ol.is_curve())
            spine_from_curve(g, *ol.pc().cur(), orr, start, end, b, p.root_point());
        else if (orr.is_curve())
            spine_from_curve(g, *orr.pc().cur(), ol, start, end, b, p.root_point());
        else if (ol.is_surface() && orr.is_surface())
            spine_from_offset_surfaces(g, *ol.surf(), *orr.surf(), edge, p, b, /*every_ellipse=*/true);
        else
            found = false;
        if (found) {
            // The order matters. Trimming expects the start parameter below the end parameter,
            // which depends on the spine's direction, so orientation comes first. The root is
            // moved last, because it is compared with the finished spine point.
            orient_spine(g, edge, p);
            reduce_to_segends(g, start, end, convex());
            move_root_off_point_spine(this, g);
        }
    } catch (...) {
        g->remove();
        throw;
    }
    if (!found) {
        g->remove();
        return nullptr;
    }
    if (trace(20)) {
        vorn_printf("\n\tresult is ");
        g->debug(debug_file_ptr);
    }
    return g;
}

namespace {

// The surface parameters guessed for a point spine on a parametric support.
bool uv_guess(ATTRIB_CONST_ROUND* att, segend* start, segend* end, bool left, par_pos& uv) {
    // A segend already carries its contact's surface parameters for each side, so the edge's
    // parameter curves are not needed. The start segend is preferred.
    if (start != nullptr || end != nullptr) {
        segend* s = start != nullptr ? start : end;
        uv = left ? s->left_intercept.face_pars : s->right_intercept.face_pars;
        return true;
    }
    EDGE* edge = owner_edge(att);
    if (edge == nullptr || edge->coedge() == nullptr) return false;
    double t = (edge->start_param() + edge->end_param()) / 2;
    if (!left) t = -t;
    COEDGE* c = edge->coedge();
    // The left side looks for a forward coedge and the right side for a reversed one. When the
    // edge's own coedge runs the other way its partner is used, if there is one.
    bool take_partner = left ? c->sense() == REVERSED : c->sense() == FORWARD;
    if (take_partner && c->partner() != nullptr) {
        c = c->partner();
        t = -t;
    }
    // Without a parameter curve there is no guess, and project_spring then clears the spine's
    // parameters.
    if (c->geometry() == nullptr || !c->geometry()->has_equation()) return false;
    uv = c->geometry()->equation().eval_position(t);
    return true;
}

// One spring: the spine projected onto the support. False when the projection fails.
bool project_spring(ATTRIB_CONST_ROUND* att, ffblend_geom* g, bool left, double offset, const plane& p,
                    const box& b, segend* start, segend* end) {
    std::unique_ptr<surface> support = support_surface(att, left ? 1 : 0, !left && same_sense_coedges(att));
    if (support == nullptr) return false;
    if (support->parametric() && g->spine.is_point()) {
        par_pos uv;
        bool have = uv_guess(att, start, end, left, uv);
        // Both springs are projected from the same spine object. Setting or clearing the
        // parameters each time keeps the left support's guess from being used on the right one.
        if (have) g->spine.set_pos_uv(uv);
        else g->spine.set_pos_uv(NULL_REF);
        if (trace(40)) {
            vorn_printf(left ? "\n\nleft uv_guess " : "\n\nright uv_guess ");
            if (have) vorn_printf("(%g, %g)", uv.u, uv.v);
            else vorn_printf("null");
        }
    }
    point_cur_surf projected = project_pc(g->spine, *support, NULL_REF, offset, p, b, resfit);
    // A spring has to be a point or a curve; a surface or an unset result counts as failure.
    if (!projected.is_point_curve()) return false;
    (left ? g->left_spring : g->right_spring) = projected.pc();
    return true;
}

}  // namespace

// Fills in both springs and hands the geometry on through add(). On failure g is neither removed
// nor added, so it remains the caller's to deal with, possibly with its left spring already set.
ffblend_geom* ATTRIB_CONST_ROUND::find_ffblend_spring_curves(ffblend_geom* g, int open_start, int open_end,
                                                             segend* start, segend* end, const box& region) {
    if (g == nullptr || !round_ready(this)) return nullptr;
    // The plane is read afresh because the spine stage may have moved its root off a point spine.
    plane p = def_plane();
    double r_left = signed_radius();
    double r_right = same_sense_coedges(this) ? -r_left : r_left;
    box b = is_null_ref(region) ? find_ffblend_region(open_start, open_end, start, end) : region;
    if (trace(20)) blend_trace::debug_box("\n\tintbox is\n\t", b, debug_file_ptr);
    // The radii have the opposite sign to those used for the offsets, since this step goes back
    // from the spine to the supports. Offsets of -2 and +2 are undone by 2 and -2.
    if (!project_spring(this, g, true, r_left, p, b, start, end)) return nullptr;
    if (!project_spring(this, g, false, r_right, p, b, start, end)) return nullptr;
    return g->add();
}
