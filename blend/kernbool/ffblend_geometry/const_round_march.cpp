// The march of a constant round: set-up of the working state, the working curve and its range,
// and the loop that solves one ball centre per step into the ordered point list; with the
// helpers the later stages share (list insertion, curvature test, periodic alignment).
#include "rondix/const_round_march.hxx"

#include <algorithm>
#include <cmath>
#include <memory>

#include "../blend_trace.hxx"
#include "march_context.hxx"
#include "rondix/blend_attrib.hxx"
#include "rondix/blend_debug.hxx"
#include "rondix/blend_utilities.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/const_round.hxx"
#include "rondix/segment_records.hxx"
#include "rondix/spring_points.hxx"
#include "solcore/attrib.hxx"
#include "solcore/debug.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_differentials.hxx"
#include "solcore/values.hxx"

namespace {

const char* tf(int flag) { return flag ? "T" : "F"; }

// Steps of a march along a line or circle (and the least along any curve).
constexpr int minimum_steps = 8;

}  // namespace

// ---- context ----------------------------------------------------------------------------------

void delete_point_list(off_sfsf_pos*& head) {
    while (head) {
        // The next pointer is read before its point is destroyed. The loop ends with head null, so
        // calling this again on the same list does nothing.
        off_sfsf_pos* next = head->next;
        delete head;
        head = next;
    }
}

march_context::~march_context() {
    // The points refer to extension surfaces that this context owns, so the points go first and
    // the surfaces they refer to afterwards.
    delete_point_list(head);
    while (extensions) {
        extension_surface* next = extensions->next;
        delete extensions;
        extensions = next;
    }
}

// Takes ownership of the extension surfaces a point refers to. Several points can share one
// surface, because a new point starts as a copy of an earlier one. Linking a surface twice would
// make the chain loop back on itself and delete it twice, hence the search before it is added.
void march_context::list_extensions(const off_sfsf_pos* p) {
    for (const surf_data& s : p->side) {
        if (!s.extension) continue;
        bool listed = false;
        for (extension_surface* x = extensions; x && !listed; x = x->next) listed = x == s.extension;
        if (!listed) {
            s.extension->next = extensions;
            extensions = s.extension;
        }
    }
}

// Needs a list that is not empty. The count drops together with the point, since later decisions
// are based on n_pnts and not on walking the list.
void march_context::pop_head() {
    off_sfsf_pos* gone = head;
    head = head->next;
    delete gone;
    --n_pnts;
}

off_sfsf_pos* march_context::tail() const {
    off_sfsf_pos* p = head;
    while (p && p->next) p = p->next;
    return p;
}

// Relinks the points in place, so pointers to single points stay valid and the count does not
// change.
void march_context::reverse_list() {
    off_sfsf_pos* reversed = nullptr;
    while (head) {
        off_sfsf_pos* next = head->next;
        head->next = reversed;
        reversed = head;
        head = next;
    }
    head = reversed;
}

// ---- helpers ----------------------------------------------------------------------------------

int edge_unblended(COEDGE* c) {
    // A missing coedge or edge counts as unblended, so a neighbour that does not exist never
    // stands in the way of the test for a mitre.
    if (!c || !c->edge()) return 1;
    return find_attrib(c->edge(), ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE, -1, -1) == nullptr;
}

// Shifts a parameter pair by whole periods until it lies within half a period of the previous one,
// so that the list does not jump across a seam. A surface that is missing or not parametric leaves
// the pair as it is.
void align_periodic_uv(par_pos& uv, const par_pos& previous, const surface* sf) {
    if (!sf || !sf->parametric()) return;
    auto align = [](double& x, double before, double period) {
        if (!(period > 0.0)) return;
        // Rounds the distance to the nearest number of periods. With a period of 6.28, a previous
        // value of 6.2 and a new value of 0.1, the quotient is 0.97, k is 1 and the new value
        // becomes 6.38, just past the previous one.
        const double k = std::floor(std::fabs(x - before) / period + 0.5);
        if (k != 0.0) x += x > before ? -k * period : k * period;
    };
    align(uv.u, previous.u, sf->param_period_u());
    align(uv.v, previous.v, sf->param_period_v());
}

int curvature_ok(surf_data* side) {
    const vector across = side->dir * side->norm;
    // If the spring direction is parallel to the normal, or is zero, there is no direction in
    // which to measure the curvature. The side is then accepted, which also keeps the unit vector
    // below from being made out of nothing.
    if (across.len() <= 0.0) return 1;
    const double kappa = side->surf->point_cross(side->foot, unit_vector(across),
                                                 side->surf->parametric() ? &side->parameter : nullptr);
    // The factor tells how the offset surface stretches across the spring; at zero it collapses
    // and below zero it folds over. With kappa -0.5 and an offset of 1 it is 0.5 and passes, and
    // with an offset of 2 it is 0 and fails.
    const int ok = 1.0 + kappa * side->offset > resnor;
    if (blend1_module_header.on(40)) vorn_printf("\ncurvature_ok returning %sok\n", ok ? "" : "not ");
    return ok;
}

// Inserts a point by its position along the spine direction and not by its parameter. A return of
// 1 means the list now owns the point; on 0 the list is unchanged and the point still belongs to
// the caller.
int add_to_list(off_sfsf_pos* new_pos, off_sfsf_pos*& list, int increasing, int at_start, int check_dirs,
                int periodic) {
    const bool trace = blending_module_header.on(30);
    if (trace) {
        vorn_printf("\nadd_to_list called: %screasing at %s new pos is ", increasing ? "in" : "de",
                    at_start ? "start" : "end");
        new_pos->debug("\t", debug_file_ptr);
        if (check_dirs) {
            vorn_printf("\n\tchecking directions:");
            if (vector(new_pos->side[0].dir) % new_pos->off_dir < 0.0)
                vorn_printf("\n\t\t**** new_left_spring_dir opp to spine");
            if (vector(new_pos->side[1].dir) % new_pos->off_dir < 0.0)
                vorn_printf("\n\t\t**** new_right_spring_dir opp to spine");
            if (list && list->off_dir % new_pos->off_dir < 0.0)
                vorn_printf("\n\t\t**** new_spine_dir opp to cur. spine dir");
        }
    }
    auto diff = [&](const off_sfsf_pos* p) {
        // The signed distance of the new point past p is measured along p's own direction. The new
        // point's direction is only a substitute for when p has none.
        const vector reference = p->off_dir.len() > 0.0 ? vector(p->off_dir) : vector(new_pos->off_dir);
        return (new_pos->pos - p->pos) % reference;
    };
    off_sfsf_pos* before = nullptr;
    off_sfsf_pos* after = nullptr;
    if (at_start) {
        for (off_sfsf_pos* p = list; p; before = p, p = p->next) {
            // A point that coincides with one already passed is refused. Two equal points would
            // give the later fit a step of zero length.
            if ((new_pos->pos - p->pos).len() < resabs) return 0;
            // For an increasing list, the first point that the new one lies behind becomes its
            // successor. For a decreasing list the test turns round and stops at the first point
            // that the new one does not lie behind.
            if ((diff(p) < 0.0) == static_cast<bool>(increasing)) {
                after = p;
                break;
            }
        }
    } else {
        // From the tail towards the head: gather the chain in order first.
        int count = 0;
        for (off_sfsf_pos* p = list; p; p = p->next) ++count;
        // The points are linked forwards only, so an array is filled in order to walk them
        // backwards. It has at least one slot even when the list is empty.
        std::unique_ptr<off_sfsf_pos*[]> chain(new off_sfsf_pos*[count > 0 ? count : 1]);
        int i = 0;
        for (off_sfsf_pos* p = list; p; p = p->next) chain[i++] = p;
        for (i = count - 1; i >= 0; --i) {
            off_sfsf_pos* p = chain[i];
            if ((new_pos->pos - p->pos).len() < resabs) return 0;
            if ((diff(p) < 0.0) != static_cast<bool>(increasing)) {
                before = p;
                after = p->next;
                break;
            }
        }
        // No point qualified as the predecessor, so the new one goes in front of the whole list.
        // An empty list ends up here as well, with after null.
        if (i < 0) {
            before = nullptr;
            after = list;
        }
    }
    if (!before) {
        new_pos->next = list;
        list = new_pos;
        return 1;
    }
    if (!after && periodic) {
        if (blending_module_header.on(40)) vorn_printf("\nNot adding\n");
        return 0;
    }
    new_pos->next = after;
    before->next = new_pos;
    return 1;
}

// Joins two points with given tangents by the simplest curve that fits: a line, then a circular
// arc, then a spline. Directions are expected to run from a to b. Only the spline takes on par_a
// and par_b; the line and the arc keep their own parameters. Null is returned when the points
// coincide or no curve can be made, and otherwise the caller owns the curve.
curve* fit_curve(const position& pos_a, const vector& dir_a, double par_a, const position& pos_b,
                 const vector& dir_b, double par_b) {
    const bool trace = blending_module_header.on(30);
    if (trace) vorn_printf("\nfit_curve called: par_a %g par_b %g", par_a, par_b);
    const vector chord = pos_a - pos_b;
    if (chord.len() < resabs) return nullptr;
    // Of the sum and the difference of the tangents the longer is taken. For unit tangents one of
    // them is at least 1.41 long, so v does not vanish when the tangents are equal or opposite.
    const vector v = (dir_a - dir_b).len() >= (dir_a + dir_b).len() ? dir_a - dir_b : dir_a + dir_b;
    vector n = chord * v;
    // A chord parallel to v gives no plane, so the tangents themselves are tried. If they fail
    // too, chord and tangents lie along one line.
    if (n.len() < resabs) n = dir_a * dir_b;
    // The chord runs from b back to a, so a tangent that heads from a to b has a negative product
    // with it. With a at 0, b at 10 and a tangent of +1 the product is -10 and a line is made; a
    // tangent of -1 gives +10 and is refused.
    if (n.len() < resabs && (chord % dir_a >= 0.0 || chord % dir_b >= 0.0)) return nullptr;
    std::unique_ptr<curve> result;
    const bool line_case = n.len() < resabs;
    const unit_vector big_n = line_case ? unit_vector(0, 0, 0) : unit_vector(n);
    const unit_vector a = line_case ? unit_vector(0, 0, 0) : unit_vector(dir_a * big_n);
    const unit_vector b = line_case ? unit_vector(0, 0, 0) : unit_vector(dir_b * big_n);
    const double c = a % b;
    // In the plane, a and b are square to the two tangents. If the chord has no part along either,
    // both tangents run along it and a line is enough.
    if (line_case || (std::fabs(chord % a) < resabs && std::fabs(chord % b) < resabs)) {
        result = std::make_unique<straight>(pos_b + 0.5 * chord, unit_vector(dir_a), 1.0);
    } else {
        const bool flat = chord.len() * std::fabs((dir_a * dir_b) % big_n) < resabs;
        bool circle = false;
        position centre;
        if (!flat && std::fabs(1.0 - c * c) > 0.0) {
            // The centre is where the two lines square to the tangents cross. For a = (1, 0) with
            // tangent (0, 1) and b = (0, 1) with tangent (-1, 0), c is 0 and the factor is -1,
            // which puts the centre at the origin. Both ends are 1 away from it, so an arc is
            // made.
            centre = pos_b + ((chord % b - (chord % a) * c) / (1.0 - c * c)) * b;
            circle = (centre - pos_a).len() > resabs &&
                     std::fabs((centre - pos_b).len() - (centre - pos_a).len()) < resabs;
        }
        if (circle) {
            const double r = (centre - pos_a).len();
            const position mid = pos_b + 0.5 * chord;
            auto ell = std::make_unique<ellipse>(centre, big_n, r * unit_vector(mid - centre), 1.0);
            double pa = ell->param(pos_a), pb = ell->param(pos_b);
            // The arc's parameter starts at its middle, so its start may come out a full turn too
            // high. Taking the turn off puts the ends in increasing order, as the interval needs.
            if (pa > pb) pa -= rounded_full_turn;
            ell->limit(interval(pa, pb));
            result = std::move(ell);
        } else {
            bs3_curve bs = nullptr;
            double param_a = 0.0, param_b = 0.0;
            if (!flat) {
                const vector m = dir_a * dir_b;
                const unit_vector u(m);
                const double q = m % u;
                // param_a and param_b are the distances along the tangents to the point where they
                // cross. For a = (0, 0) with tangent (1, 0) and b = (4, 1) with tangent (0, 1),
                // param_a is 4 and param_b is -1, so they cross at (4, 0).
                param_a = ((dir_b * chord) % u) / q;
                param_b = ((dir_a * chord) % u) / q;
                if (blending_module_header.on(40)) vorn_printf("\n\tparam_a %.10g param_b %.10g", param_a, param_b);
            }
            // A conic needs the crossing point ahead of a and behind b by a clear margin.
            // Otherwise, and for parallel tangents, a spline is interpolated through the two ends
            // with their tangents.
            if (flat || param_a < 10.0 * resabs || param_b > -10.0 * resabs) {
                const position pts[2] = {pos_a, pos_b};
                bs = bs3_curve_interp(2, pts, unit_vector(dir_a), unit_vector(dir_b));
            } else {
                // A rho of 0.5 makes the conic a parabola, with the crossing point of the tangents
                // as its middle control point.
                bs = bs3_curve_make_rho_conic(pos_a, pos_a + param_a * dir_a, pos_b, 0.5);
            }
            if (!bs) return nullptr;
            bs3_curve_reparam(bs, par_a, par_b);
            result = std::make_unique<intcurve>(bs);
        }
    }
    if (trace) {
        vorn_printf("\nfit_curve result:\n");
        result->debug("", debug_file_ptr);
    }
    return result.release();
}

// The division drops the remainder and the minimum wins for simple curves: a complexity of 20
// gives 6, which is raised to 8, while 30 gives 10.
int march_steps_for_complexity(int complexity) { return std::max(minimum_steps, complexity / 3); }

// ---- set-up -----------------------------------------------------------------------------------

namespace {

// The edge, its coedges and faces, the support copies, the flags and the signed radius.
void set_up_edge_and_faces(march_context& ctx) {
    ATTRIB_CONST_ROUND* att = ctx.att;
    ENTITY* owner = att->entity();
    EDGE* edge = is_EDGE(owner) ? static_cast<EDGE*>(owner) : nullptr;
    if (edge && edge->coedge()) {
        COEDGE* first = edge->coedge();
        // The left coedge is the one that runs with the edge. If the first coedge is reversed its
        // partner is taken, and a reversed coedge without a partner is kept as it is.
        ctx.left_coedge = first->sense() == REVERSED && first->partner() ? first->partner() : first;
        ctx.right_coedge = ctx.left_coedge->partner();
        if (ctx.left_coedge->loop()) ctx.left_face_of_edge = ctx.left_coedge->loop()->face();
        if (ctx.right_coedge && ctx.right_coedge->loop()) ctx.right_face_of_edge = ctx.right_coedge->loop()->face();
    }
    ctx.left_face = att->left_face();
    ctx.right_face = att->right_face();
    // The edge guides the march only if the attribute's faces are the edge's own, each on its
    // proper side. When this holds both coedges exist, which is why the code further on uses them
    // without testing for null.
    ctx.beside_edge = edge && ctx.left_face && ctx.left_face == ctx.left_face_of_edge && ctx.right_face &&
                      ctx.right_face == ctx.right_face_of_edge;
    ctx.bl_edge = ctx.beside_edge ? edge : nullptr;
    if (ctx.beside_edge) {
        if (ctx.left_coedge->geometry())
            ctx.left_pcurve.reset(ctx.left_coedge->geometry()->trans_pcurve(nullptr, 0));
        if (ctx.right_coedge->geometry())
            ctx.right_pcurve.reset(ctx.right_coedge->geometry()->trans_pcurve(nullptr, 0));
    }
    // An end needs no mitre if exactly three edges meet at the vertex and the other two, reached
    // from the coedges on either side, carry no blend.
    auto mitre_free = [&](VERTEX* v, COEDGE* one, COEDGE* two) {
        return ctx.bl_edge && num_edges_at_vertex(v) == 3 && edge_unblended(one) && edge_unblended(two);
    };
    if (ctx.open_at_start && ctx.bl_edge)
        ctx.no_mitre_at_start = mitre_free(ctx.bl_edge->start(), ctx.left_coedge->previous(), ctx.right_coedge->next());
    if (ctx.open_at_end && ctx.bl_edge)
        ctx.no_mitre_at_end = mitre_free(ctx.bl_edge->end(), ctx.left_coedge->next(), ctx.right_coedge->previous());
    ctx.def_plane = att->def_plane();
}

curve* end_curve_of(segend* s) {
    if (!s) return nullptr;
    // The curve of an existing edge is preferred to the cross curve stored in the record. The
    // pointer is only lent and must not be deleted by the caller.
    if (s->cross_sh_coed && s->cross_sh_coed->edge() && s->cross_sh_coed->edge()->geometry())
        return &const_cast<curve&>(s->cross_sh_coed->edge()->geometry()->equation());
    return s->cross_curve;
}

// Chooses the curve the march follows. A supplied spline spine comes first, then the edge's curve
// and then a curve fitted between the two ends, and the first source that is present is used. The
// context owns the result.
void make_working_curve(march_context& ctx, ffblend_geom* supplied) {
    const int convex = ctx.att->convex();
    if (supplied && supplied->spine.is_curve() && supplied->spine.cur()->type() == intcurve_type) {
        // The spine is copied because its parameters are changed to match the edge, and the
        // supplied record must not be altered by that.
        auto copy = std::unique_ptr<curve>(supplied->spine.cur()->make_copy());
        if (ctx.bl_edge) static_cast<intcurve*>(copy.get())->reparam(ctx.bl_edge->start_param(), ctx.bl_edge->end_param());
        ctx.working_curve = std::move(copy);
    } else if (ctx.bl_edge && ctx.bl_edge->geometry()) {
        // The copy is reversed along with the edge, so its parameters agree with the edge's range
        // used in set_up_range.
        ctx.working_curve.reset(ctx.bl_edge->geometry()->trans_curve(nullptr, ctx.bl_edge->sense() == REVERSED));
    } else if (ctx.start_segend && ctx.end_segend) {
        ctx.working_curve.reset(fit_curve(pos_from_segend(ctx.start_segend), dir_from_segend(ctx.start_segend, 1, convex),
                                          0.0, pos_from_segend(ctx.end_segend),
                                          dir_from_segend(ctx.end_segend, 0, convex), 1.0));
    }
    if (!ctx.working_curve) {
        // No edge, no supplied spine and no pair of ends to fit between: the line through the
        // defining plane's root along its normal (docs/blending.md, "Marched rounds").
        ctx.working_curve = std::make_unique<straight>(ctx.def_plane.root_point(), ctx.def_plane.normal(), 1.0);
    }
}

// The plane of an end: through the end section, else the defining plane.
plane end_plane(march_context& ctx, segend* s, int at_start) {
    if (s && (s->cross_sh_coed || s->cross_curve))
        return plane(pos_from_segend(s), dir_from_segend(s, at_start, ctx.att->convex()));
    return ctx.def_plane;
}

// Gives one point to stand for an end curve: the centre of an ellipse, the root of a line, or the
// middle of the bounding box for other kinds. set_up_range passes it along when it intersects the
// working curve with the end plane.
position end_curve_centre(const curve* c) {
    if (c->type() == ellipse_type) return static_cast<const ellipse*>(c)->centre();
    if (c->type() == straight_type) return static_cast<const straight*>(c)->root_point();
    return c->bound().mid();
}

void set_up_range(march_context& ctx) {
    if (ctx.bl_edge) {
        ctx.range = ctx.bl_edge->param_range();
    } else {
        box faces = get_face_box(ctx.right_face) | get_face_box(ctx.left_face);
        // Without an edge the working curve may be an endless line, so the boxes of both faces
        // limit it.
        ctx.range = ctx.working_curve->param_range(&faces);
        if (blending_module_header.on(40))
            vorn_printf("\nRange (from working curve and face boxes) [%g, %g]", ctx.range.start_pt(), ctx.range.end_pt());
    }
    if (curve* start_curve = end_curve_of(ctx.start_segend)) {
        const plane p = end_plane(ctx, ctx.start_segend, 1);
        parameter t = 0.0;
        // Each end record moves only its own end of the range, and an intersection that fails
        // leaves that end where it was. march_ffround_geometry checks afterwards that the range is
        // neither empty nor infinite.
        if (pos_from_cur_sur(ctx.working_curve.get(), &p, NULL_REF, end_curve_centre(start_curve), NULL_REF, t, NULL_REF))
            ctx.range = interval(t, ctx.range.end_pt());
    }
    if (curve* end_curve = end_curve_of(ctx.end_segend)) {
        const plane p = end_plane(ctx, ctx.end_segend, 0);
        parameter t = 0.0;
        if (pos_from_cur_sur(ctx.working_curve.get(), &p, NULL_REF, end_curve_centre(end_curve), NULL_REF, t, NULL_REF))
            ctx.range = interval(ctx.range.start_pt(), t);
    }
}

int step_count(const march_context& ctx) {
    int n = minimum_steps;
    // Only an edge whose curve is a spline can raise the number of steps; a line, a circle or a
    // spine without an edge keeps the minimum.
    if (ctx.bl_edge && ctx.bl_edge->geometry() && ctx.bl_edge->geometry()->equation().type() == intcurve_type) {
        const auto& ic = static_cast<const intcurve&>(ctx.bl_edge->geometry()->equation());
        const int c = bs3_curve_complexity(ic.cur());
        n = march_steps_for_complexity(c);
        if (blending_module_header.on(30))
            vorn_printf("\nBs3_curve complexity: %i \t\t(Spans %i)\nUsing: %i", c, bs3_curve_nspans(ic.cur()), n);
    }
    return n;
}

// The point an end record gives (start or end of the march).
bool end_record_applies(const march_context& ctx, int i, int m) {
    if (i != m - 1 || !ctx.end_segend) return false;
    if (!ctx.start_segend) return true;
    FACE* sl = face_from_segend(ctx.start_segend, 1);
    FACE* sr = face_from_segend(ctx.start_segend, 0);
    // With records at both ends, the last one is used only if it belongs to the same blended edge
    // and the same left and right faces as the first. Otherwise the last point is solved like the
    // others.
    return ctx.start_segend->blend_edge == ctx.end_segend->blend_edge && sl && sl == face_from_segend(ctx.end_segend, 1) &&
           sr && sr == face_from_segend(ctx.end_segend, 0);
}

void march_points(march_context& ctx) {
    // On a periodic edge the last parameter would fall on the first point again, so it is left
    // out: 8 steps give 8 points there and 9 on an open edge.
    const int m = ctx.periodic_edge ? ctx.steps : ctx.steps + 1;
    // If only the end is known, the march begins there, so the first point comes from a record and
    // the others are solved outwards from it.
    const bool backwards = ctx.end_segend && !ctx.start_segend;
    const int increasing = ctx.concave == static_cast<int>(!backwards);
    const bool trace = blending_module_header.on(30);
    bool have_previous = false;
    par_pos previous_uv[2];
    for (int k = 0; k < m; ++k) {
        const int i = backwards ? m - 1 - k : k;
        // Parameters are computed from the index and not added up, so rounding errors do not grow
        // along the march. With a range from 0 to 4 and 8 steps, point 3 lies at 1.5.
        const double t = ctx.range.start_pt() + ctx.range.length() * i / ctx.steps;
        if (trace) vorn_printf("\ninitial data: i %d param %g", i, t);
        std::unique_ptr<off_sfsf_pos> point;
        if (ctx.head) {
            // Once the list has a point, its head serves as the starting values for the next one,
            // including the surfaces and offsets. Only the first point is built from the context.
            point = std::make_unique<off_sfsf_pos>(ctx.head);
        } else {
            point = std::make_unique<off_sfsf_pos>(ctx.left_surf.get(), ctx.right_surf.get(), -ctx.s_rad, -ctx.s_rad,
                                                   ctx.working_curve.get(), ctx.periodic_edge ? nullptr : &ctx.range);
        }
        int solved = 0;
        if (i == 0 && ctx.start_segend) {
            point->param = t;
            set_values(point.get(), ctx.start_segend, 1, !ctx.concave, ctx.s_rad, ctx.left_face, ctx.right_face);
            solved = 1;
        } else if (end_record_applies(ctx, i, m)) {
            point->param = t;
            set_values(point.get(), ctx.end_segend, 0, !ctx.concave, ctx.s_rad, ctx.left_face, ctx.right_face);
            solved = 1;
        } else {
            position p;
            vector d;
            ctx.working_curve->eval(t, p, &d);
            point->pos = p;
            point->off_dir = d.len() > 0.0 ? -unit_vector(d) : unit_vector(0, 0, 1);
            if (ctx.left_pcurve) point->side[0].parameter = ctx.left_pcurve->eval_position(t);
            // The right coedge runs against the edge, so its parameter curve is evaluated at the
            // negated parameter.
            if (ctx.right_pcurve) point->side[1].parameter = ctx.right_pcurve->eval_position(-t);
            // A point copied from the head also copies its extension pointers. Those of sides that
            // are not on an extension are cleared, so the solver does not start with one that does
            // not apply.
            for (surf_data& s : point->side)
                if (!s.on_extension) s.extension = nullptr;
            if (trace) vorn_printf("\nfor point %d, param is %g", i, t);
            solved = point->find_offset(t);
            // This comes before the result is tested, because even a point that was not solved may
            // refer to an extension surface that the context has to own.
            ctx.list_extensions(point.get());
        }
        // An unsolved point is skipped and the march goes on, so the list may hold fewer points
        // than there were steps.
        if (!solved) continue;
        if (have_previous) {
            align_periodic_uv(point->side[0].parameter, previous_uv[0], ctx.left_surf.get());
            align_periodic_uv(point->side[1].parameter, previous_uv[1], ctx.right_surf.get());
        }
        have_previous = true;
        // The previous pair is kept after alignment, so shifts carry on from point to point around
        // a periodic surface. It is updated even if the list then refuses the point.
        previous_uv[0] = point->side[0].parameter;
        previous_uv[1] = point->side[1].parameter;
        if (trace) vorn_printf("\n\tBefore call to add_to_list, concave %s success %s", tf(ctx.concave), tf(solved));
        const int check_dirs = blending_module_header.level() == 40;
        if (!add_to_list(point.get(), ctx.head, increasing, 1, check_dirs, ctx.periodic_edge)) continue;
        // The list owns the point from here on, so the unique pointer has to let go before the
        // curvature test. If that test raises an error, the context still deletes the point along
        // with the rest.
        off_sfsf_pos* inserted = point.release();
        if (!curvature_ok(&inserted->side[0]) || !curvature_ok(&inserted->side[1]))
            sys_error(blending_error_code(BL_BLEND_TOO_BIG));
        ++ctx.n_pnts;
    }
    if (ctx.n_pnts <= 0) {
        // With records at both ends an empty list is an error. In the other cases the function
        // just returns, and the caller sees the zero count and gives up with null.
        if (ctx.start_segend && ctx.end_segend) sys_error(blending_error_code(BL_GEOM_TOO_CMPLX));
        return;
    }
    // A march from the known end collects its points in the order of travel. Turning the list
    // round restores the order of the working curve for the later stages.
    if (backwards) ctx.reverse_list();
    if (ctx.periodic_edge) {
        const off_sfsf_pos* last = ctx.tail();
        // Takes points off the front for as long as the last point overlaps them, judged along the
        // last point's direction with a sign that depends on concavity. The loop stops when only
        // the last point is left, so that point is never deleted while still in use.
        while (ctx.head != last) {
            const double d = (last->pos - ctx.head->pos) % last->off_dir;
            if ((d > 0.0) != static_cast<bool>(ctx.concave)) break;
            ctx.pop_head();
            if (blending_module_header.on(40)) vorn_printf("\nRemoved point\n");
        }
    }
}

void trace_header(const march_context& ctx, ATTRIB_CONST_ROUND* att, ffblend_geom* supplied) {
    vorn_printf("\nffblend_geom_march starting\n\n\towner %p", static_cast<void*>(att->entity()));
    vorn_printf("\n\tleft face %p\n\tright face %p", static_cast<void*>(att->left_face()),
                static_cast<void*>(att->right_face()));
    vorn_printf("\n\tconvexity %s", att->cvxty() == 0 ? "undefined" : (att->convex() ? "convex" : "concave"));
    vorn_printf("\n\topen_at_start %s open_at_end %s", tf(ctx.open_at_start), tf(ctx.open_at_end));
    vorn_printf("\n\tstart_segend is ");
    if (ctx.start_segend) ctx.start_segend->debug(debug_file_ptr);
    else vorn_printf("null");
    vorn_printf("\n\tend_segend is ");
    if (ctx.end_segend) ctx.end_segend->debug(debug_file_ptr);
    else vorn_printf("null");
    if (supplied) {
        vorn_printf("\n\tspine supplied\n");
        supplied->debug(debug_file_ptr);
    }
}

}  // namespace

// Sets up the context, marches and hands the points to the end and fit stages. The order of set-up
// counts: the edge and faces decide the working curve, and the curve, the periodic flags and the
// steps have to be known before the march. Null means that there is no geometry, and on each
// return the context's destructor releases the points and extensions.
ffblend_geom* ATTRIB_CONST_ROUND::march_ffround_geometry(int open_at_start, int open_at_end, segend* start_segend,
                                                         segend* end_segend, ffblend_geom* supplied) {
    march_context ctx;
    ctx.att = this;
    ctx.open_at_start = open_at_start;
    ctx.open_at_end = open_at_end;
    ctx.start_segend = start_segend;
    ctx.end_segend = end_segend;
    if (blending_module_header.on(20)) trace_header(ctx, this, supplied);
    set_up_edge_and_faces(ctx);
    if (!ctx.left_face || !ctx.right_face || !ctx.left_face->geometry() || !ctx.right_face->geometry()) return nullptr;
    make_working_curve(ctx, supplied);
    if (blending_module_header.on(20))
        vorn_printf("\n\tbeside_edge %s  bl_edge %p\n\tno_mitre_at_start %s no_mitre_at_end %s", tf(ctx.beside_edge),
                    static_cast<void*>(ctx.bl_edge), tf(ctx.no_mitre_at_start), tf(ctx.no_mitre_at_end));
    ctx.working_periodic = ctx.working_curve->periodic();
    // The copy is reversed when the face is, so that its normal is the face's normal and the
    // signed offsets go to the right side.
    ctx.left_surf.reset(ctx.left_face->geometry()->trans_surface(nullptr, ctx.left_face->sense() == REVERSED));
    ctx.right_surf.reset(ctx.right_face->geometry()->trans_surface(nullptr, ctx.right_face->sense() == REVERSED));
    if (!ctx.left_surf || !ctx.right_surf) return nullptr;
    ctx.left_parametric = ctx.left_surf->parametric();
    ctx.right_parametric = ctx.right_surf->parametric();
    const bl_ed_convexity cvx = cvxty();
    ctx.concave = cvx == bl_ed_concave || cvx == bl_ed_concave_cusp;
    ctx.radius = radius();
    // A concave radius of 3 becomes -3. march_points builds the first point with the negated value
    // on both sides, here +3, so the sign decides to which side of the faces the ball centre lies.
    ctx.s_rad = ctx.concave ? -ctx.radius : ctx.radius;
    ctx.closed_edge = ctx.bl_edge && ctx.bl_edge->start() == ctx.bl_edge->end() && ctx.beside_edge;
    // Being closed is not enough: an edge may start and end at one vertex while its curve is not
    // periodic, and then the last point is kept.
    ctx.periodic_edge = ctx.closed_edge && ctx.working_periodic;
    ctx.steps = step_count(ctx);
    set_up_range(ctx);
    if (ctx.range.empty() || !ctx.range.finite()) return nullptr;
    {
        vector d;
        position p;
        ctx.working_curve->eval(0.0, p, &d);
        // Dividing resabs by the curve's speed gives the parameter step that covers that length. A
        // range shorter than this step is too small to march along, and a zero speed is rejected
        // first to avoid the division.
        if (d.len() <= 0.0 || resabs / d.len() > ctx.range.length()) return nullptr;
    }
    if (blending_module_header.on(30))
        vorn_printf("\n\nRange calculations:\n\tedge is %p\n\tbeside_edge %s closed_edge %s periodic_edge %s"
                    "\n\tspine range: [%g, %g]\n",
                    static_cast<void*>(ctx.bl_edge), tf(ctx.beside_edge), tf(ctx.closed_edge), tf(ctx.periodic_edge),
                    ctx.range.start_pt(), ctx.range.end_pt());
    march_points(ctx);
    if (ctx.n_pnts <= 0) return nullptr;
    const int ends_known = (ctx.start_segend != nullptr) + (ctx.end_segend != nullptr);
    // The count equals the number of end records, so nothing was solved between or beyond them.
    // Points that only repeat what was already known give no basis for a surface.
    if ((ctx.n_pnts == 2 && ends_known == 2) || (ctx.n_pnts == 1 && ends_known == 1)) {
        if (blending_module_header.on(30))
            vorn_printf("\nOne or both ends known but no inner points found\nReturning with no geometry.");
        return nullptr;
    }
    march_end_stage(ctx);
    return march_fit_stage(ctx);
}
