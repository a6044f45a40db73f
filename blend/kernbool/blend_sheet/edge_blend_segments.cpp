// Cuts one face-face blend into segments: each spring curve is trimmed to its face, the two
// crossing lists are cleaned and projected onto one curve, and the walk pairs the sides'
// intervals on their faces into segments with their ends, intercepts and side records.
#include "rondix/edge_blend_segments.hxx"

#include <cmath>
#include <memory>
#include <vector>

#include "crossor/containment.hxx"
#include "crossor/intersections.hxx"
#include "crossor/ssi_boundary.hxx"
#include "crossor/surf_surf.hxx"
#include "rondix/blend_debug.hxx"
#include "rondix/blend_geometry.hxx"
#include "rondix/blend_utilities.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/ffblend_attrib.hxx"
#include "rondix/ffint_processing.hxx"
#include "rondix/flat_sheet_ends.hxx"
#include "rondix/interval_walk.hxx"
#include "rondix/segment_records.hxx"
#include "rondix/var_blend_attrib.hxx"
#include "setrix/edge_face_attrib.hxx"
#include "setrix/edge_intersections.hxx"
#include "setrix/efint_lookup.hxx"
#include "solcore/bounded_walks.hxx"
#include "solcore/curve.hxx"
#include "solcore/debug.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/plane.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_differentials.hxx"

namespace {

bool tracing(int level) { return blend1_module_header.on(level); }
const char* tf(bool b) { return b ? "T" : "F"; }
err_mess_type walk_error() { return blending_error_code(BL_NON_MAN_EDVERT); }

// The face a coedge bounds, or null when the coedge or its loop is missing, so callers can pass
// the result of a partner() that may be null.
FACE* face_of(const COEDGE* c) { return c != nullptr && c->loop() != nullptr ? c->loop()->face() : nullptr; }

// Whether p lies on the face's boundary: at a vertex (the coedge starting there and the
// vertex's parameter on its edge) or on an edge (its parameter, brought into the edge's range
// on a periodic curve in one step).
bool point_on_face_boundary(const position& p, FACE* face, COEDGE*& coedge, double& param) {
    for (LOOP* loop = face->loop(); loop != nullptr; loop = loop->next()) {
        bool found = false;
        walk_loop(loop->start(), walk_error(), [&](COEDGE* c) {
            EDGE* e = c->edge();
            // Vertices are tried before the edge's curve, so a point at a corner gets the exact
            // end parameter of an edge and not a computed one that may fall just outside the
            // range.
            if ((p - c->start_pos()).len() < resabs) {
                coedge = c;
                param = c->sense() == FORWARD ? e->start_param() : e->end_param();
                found = true;
            } else if ((p - c->end_pos()).len() < resabs && c->next() != nullptr) {
                // The end of this coedge is reported as the start of the next one, so that a
                // vertex hit has the same form whichever coedge finds it.
                COEDGE* n = c->next();
                coedge = n;
                param = n->sense() == FORWARD ? n->edge()->start_param() : n->edge()->end_param();
                found = true;
            } else if (e->geometry() != nullptr && e->geometry()->has_equation()) {
                const curve& cu = e->geometry()->equation();
                double u = 0.0;
                if (cu.test_point(p, nullptr, &u)) {
                    // The curve gives its own parameter, while a reversed edge counts along it
                    // with the opposite sign; the range taken from the edge is in the edge's
                    // sense.
                    if (e->sense() == REVERSED) u = -u;
                    double lo = e->start_param() - resnor, hi = e->end_param() + resnor;
                    double period = cu.param_period();
                    // A parameter that is not finite has no whole number of periods to move by, so
                    // it is left to the range test.
                    if (period > 0.0 && std::isfinite(u)) {
                        // With a range of 5 to 8 and period 6, u = 1 is 4 short, which rounds up
                        // to one period and gives 7; u = 13 is 5 over and comes down to 7 as well.
                        if (u < lo) u += std::ceil((lo - u) / period) * period;
                        if (u > hi) u -= std::ceil((u - hi) / period) * period;
                    }
                    if (lo <= u && u <= hi) {
                        coedge = c;
                        param = u;
                        found = true;
                    }
                }
            }
            return !found;
        });
        if (found) return true;
    }
    return false;
}

// One side of the blend while it is cut.
struct side_state {
    // The spring and its auxiliary surface are borrowed from the blend geometry; the two crossing
    // lists below are owned and freed by the destructor.
    const curve* spring = nullptr;
    const surface* aux = nullptr;
    FACE* face = nullptr;
    // Crossings with parameters on the spring itself. The projected list holds them on the curve
    // that both sides share, and the walk reads only that one.
    face_face_int* list = nullptr;
    face_face_int* projected = nullptr;
    std::vector<face_face_int*> links;
    // Starts empty, which is what makes the first pass of the walk fetch an interval for both
    // sides.
    curve_interval interval{0, nullptr};
    face_face_int* ff_int = nullptr;
    face_face_int* ff_int_prev = nullptr;
    // Position of the current record in the projected list, with -1 standing for no record; the
    // previous index follows the same rule.
    int ff_index = -1;
    int ff_index_prev = -1;
    int first_call = 1;
    // Set with bdry_param when the side has no crossings and its test point lies on the face's
    // boundary; both are handed on to make_incpt.
    COEDGE* bdry_coedge = nullptr;
    double bdry_param = 0.0;
    // Result of test_side: 1 inside, 2 on the boundary, 3 outside. It stays 0 for a side that has
    // crossings or no spring, as no test is made there.
    int containment = 0;
    // Frees both lists on each way out of edge_ffblend_segments, early returns and errors
    // included.
    ~side_state() {
        del_ffi(list);
        del_ffi(projected);
    }
    face_face_int** link_array() { return links.empty() ? nullptr : links.data(); }
};

// Whether the blended edge's end nearer `spine_at` steps to a round of another radius across
// a tangent edge there.
bool steps_across_tangent_edge(EDGE* edge, const position& spine_at) {
    // A closed edge has the same vertex at both ends, so there is no nearer end to choose.
    if (edge == nullptr || edge->start() == edge->end()) return false;
    const bool start_nearer = (edge->start_pos() - spine_at).len() < (edge->end_pos() - spine_at).len();
    VERTEX* v = start_nearer ? edge->start() : edge->end();
    return continuation_across_tangent_edge(edge, v, nullptr) != nullptr && steps_to_other_round(edge, v) != 0;
}

// Frees a chain of segments made before the construction was abandoned.
void discard_chain(ffsegment* first) {
    // The next pointer is read before the segment holding it is deleted.
    for (ffsegment* s = first; s != nullptr;) {
        ffsegment* next = s->next;
        delete s;
        s = next;
    }
}

// Trims the side's spring curve to its face, leaving the crossings in side.list.
void trim_spring(side_state& side, const point_cur& spring_pc, EDGE* edge, bool quick_trim) {
    // Stages: the spring's range is turned into end terminators, the curve is wrapped as an
    // intersection line, the line is cut by the face's edges, and crossings beyond the range are
    // pulled back to its ends. If no surface can be had, side.list stays null and the caller tests
    // containment instead.
    const curve* spring = side.spring;
    interval range = spring_pc.range();
    double respar = spring->periodic() ? curve_respar(spring, range.start_pt()) : 0.0;
    surf_surf_term* start_term = nullptr;
    surf_surf_term* end_term = nullptr;
    // A spring that covers its whole period has no real ends, so it gets no terminators. With
    // period 6, a range of 1 to 7 has length 6 and is treated as closed, while 1 to 5 gets a
    // terminator at each end.
    if (range.finite() && (!spring->periodic() || std::fabs(spring->param_period() - range.length()) >= respar)) {
        start_term = new surf_surf_term(spring->eval_position(range.start_pt()), par_pos(), par_pos());
        end_term = new surf_surf_term(spring->eval_position(range.end_pt()), par_pos(), par_pos());
    }
    if (tracing(30)) {
        vorn_fprintf(debug_file_ptr, "\n\tstart terminator %s", start_term != nullptr ? "at " : "null");
        vorn_fprintf(debug_file_ptr, "\n\tend terminator %s", end_term != nullptr ? "at " : "null");
    }
    surf_surf_int line(spring->make_copy(), nullptr, start_term, end_term);
    if (start_term != nullptr) {
        line.start_param = range.start_pt();
        line.end_param = range.end_pt();
    }
    FACE* face = side.face;
    std::unique_ptr<surface> face_surf;
    if (face->geometry() != nullptr && face->geometry()->has_equation()) {
        // The surface is copied because a reversed face needs it negated, and the face's own
        // geometry must stay as it is.
        face_surf.reset(face->geometry()->equation().make_copy());
        if (face->sense() == REVERSED) face_surf->negate();
    }
    std::unique_ptr<surface> crossing;
    // Without an auxiliary surface from the geometry, one is made from the spring and the face's
    // surface. The unique_ptr owns only the one made here; the other is borrowed.
    const surface* aux = side.aux;
    if (aux == nullptr && face_surf) {
        crossing.reset(cross_surface(*spring, *face_surf));
        aux = crossing.get();
    }
    ff_header* header = nullptr;
    if (aux != nullptr && face_surf) {
        const curve* edge_cur = edge != nullptr && edge->geometry() != nullptr && edge->geometry()->has_equation()
                                    ? &edge->geometry()->equation()
                                    : nullptr;
        // The short way is kept for an edge with an intcurve, whose own crossings are suppressed
        // by a placeholder record; other edges take the general trim.
        if (quick_trim && edge_cur != nullptr && edge_cur->type() == intcurve_type) {
            // A bare face records that the blended edge crosses nothing, so that the edge gives
            // no crossings of its own.
            auto* temporary = new FACE(nullptr, nullptr, nullptr, FORWARD);
            new ATTRIB_EFINT(edge, temporary, nullptr, edge->start_param(), edge->end_param());
            try {
                trim_face_line_to_face(face, *aux, &line, header, temporary);
            } catch (...) {
                // The record is looked up again instead of being kept by pointer, because
                // trim_face_line_to_face drops the records it finds against the temporary face,
                // and this one may be among them.
                if (ATTRIB_EFINT* record = find_efint(edge, temporary)) record->lose();
                temporary->lose();
                delete header;
                throw;
            }
            // The same removal as on the error path: neither the record nor the temporary face may
            // stay attached to the model after the trim.
            if (ATTRIB_EFINT* record = find_efint(edge, temporary)) record->lose();
            temporary->lose();
        } else {
            header = new ff_header();
            trim_line_to_face(face, nullptr, *face_surf, &line, header, *aux);
        }
    }
    if (header != nullptr) {
        face_face_int* list = header->ff_list;
        // The list is detached before the header is deleted, so the crossings pass to the side.
        header->ff_list = nullptr;
        delete header;
        if (start_term != nullptr && list != nullptr) {
            // Only the position moves to the range's end; the parameter keeps its value. With a
            // range of 2 to 8, a first crossing at 1.5 gets the point at 2 but still sorts at 1.5.
            // The last crossing is treated alike at the other end.
            if (list->param < range.start_pt() - respar) list->int_point = start_term->int_point;
            face_face_int* last = list;
            while (last->next != nullptr) last = last->next;
            if (last->param > range.end_pt() + respar) last->int_point = end_term->int_point;
        }
        side.list = list;
    }
}

// The side's test point when it has no crossings: its point, or its curve at the middle of its
// range.
position side_test_point(const point_cur& pc) {
    // Any point of the spring would do, since a spring without crossings lies on one side of the
    // boundary throughout. An unbounded range falls back to the curve's own range, and if that is
    // unbounded too, to parameter 0.
    if (pc.is_point()) return pc.pos();
    interval r = pc.range();
    if (!r.finite()) r = pc.cur()->param_range();
    double t = r.finite() ? r.mid_pt() : 0.0;
    return pc.cur()->eval_position(t);
}

// 1 inside, 2 on the boundary, 3 outside.
int test_side(side_state& side, const point_cur& pc) {
    position p = side_test_point(pc);
    // The boundary goes first because this test also records the coedge and parameter that the
    // intercepts need later; point_in_face is asked for no such details.
    if (point_on_face_boundary(p, side.face, side.bdry_coedge, side.bdry_param)) return 2;
    return point_in_face(p, side.face, nullptr, nullptr);
}

// Whether the current interval begins at the first record: nothing lies before it, or the record
// before it heads the list. On a periodic curve, a step from index 1 back to 0 has gone round the
// seam, so that interval counts as both first and last.
bool at_first_record(const side_state& s, bool periodic) {
    return s.ff_int_prev == nullptr || s.ff_int_prev == s.projected ||
           (periodic && s.ff_index_prev == 1 && s.ff_index == 0);
}
bool at_last_record(const side_state& s, bool periodic) {
    return s.ff_int == nullptr || s.ff_int->next == nullptr || (periodic && s.ff_index_prev == 1 && s.ff_index == 0);
}

// A zero vector cannot be normalised, so it stays zero; cross_curve tests the length to see that
// there is no direction.
unit_vector unit_or_zero(const vector& v) { return v.len() > 0.0 ? unit_vector(v) : unit_vector(0, 0, 0); }

} // namespace

// Returns the head of a chain in walk order, linked both ways. Null comes back when there is no
// attribute, a side has no face, the geometry is unset, a spring without crossings lies outside
// its face, the walk finds no usable pair, or the construction is abandoned. Both sides are
// trimmed and projected before any segment is made.
ffsegment* edge_ffblend_segments(ffblend_geom* geom, ATTRIB_FFBLEND* att, segend* start, segend* end, int open_at_start,
                                 int open_at_end, int univex_at_start, int univex_at_end, int simple_at_start,
                                 int simple_at_end) {
    if (att == nullptr) return nullptr;
    // A variable-radius blend's springs run in its v (the left one in -v), as its spine does:
    // a point of one at v is the section's point there, not the foot of the spine's point, which
    // moves off the section where the radius changes along the blend.
    const int var_blend = is_ATTRIB_VAR_BLEND(att) ? 1 : 0;
    interval v_range = var_blend ? static_cast<ATTRIB_VAR_BLEND*>(att)->base_v_range() : interval();
    EDGE* edge = is_EDGE(att->owner()) ? static_cast<EDGE*>(att->owner()) : nullptr;
    bool closed_edge = edge != nullptr && edge->start() == edge->end();
    side_state left, right;
    // The faces named by the neighbouring segment ends win over the attribute's own, the start
    // before the end.
    left.face = face_from_segend(start, 1);
    if (left.face == nullptr) left.face = face_from_segend(end, 1);
    if (left.face == nullptr) left.face = att->left_face();
    right.face = face_from_segend(start, 0);
    if (right.face == nullptr) right.face = face_from_segend(end, 0);
    if (right.face == nullptr) right.face = att->right_face();
    if (left.face == nullptr || right.face == nullptr) return nullptr;
    if (geom == nullptr || (geom->spine.type() == pc_unset && geom->left_spring.type() == pc_unset &&
                            geom->right_spring.type() == pc_unset)) {
        if (tracing(18)) vorn_fprintf(debug_file_ptr, "\n\tbl_geom empty null result");
        return nullptr;
    }
    const curve* spine = geom->spine.is_curve() ? geom->spine.cur() : nullptr;
    position spine_point = geom->spine.is_point() ? geom->spine.pos() : position(0, 0, 0);
    if (geom->right_spring.is_curve()) {
        right.spring = geom->right_spring.cur();
        right.aux = geom->right_spring.aux_surf();
    }
    if (geom->left_spring.is_curve()) {
        left.spring = geom->left_spring.cur();
        left.aux = geom->left_spring.aux_surf();
    }
    // The left face is looked for on the forward coedge and the right one on its partner. A side
    // is remote when its face is not the one found there, for instance when the blend has run on
    // to a further face.
    COEDGE* forward = edge != nullptr ? edge->coedge() : nullptr;
    if (forward != nullptr && forward->sense() == REVERSED) forward = forward->partner();
    COEDGE* reversed = forward != nullptr ? forward->partner() : nullptr;
    bool left_remote = forward == nullptr || face_of(forward) != left.face;
    bool right_remote = reversed == nullptr || face_of(reversed) != right.face;
    // The quick trim suppresses the blended edge's own crossings, so it is allowed only if both
    // springs lie on the two faces that meet at that edge.
    bool quick_trim = !left_remote && !right_remote;
    if (tracing(18)) {
        vorn_fprintf(debug_file_ptr, "\n\nedge_blend_ffsegment starting (quick_trim o%s)", quick_trim ? "n" : "ff");
        vorn_fprintf(debug_file_ptr, "\n\tsimple at start %s  simple at end %s", tf(simple_at_start),
                     tf(simple_at_end));
        vorn_fprintf(debug_file_ptr, "\n\tleft_remote %s right_remote %s", tf(left_remote), tf(right_remote));
    }
    if (right.spring != nullptr) trim_spring(right, geom->right_spring, edge, quick_trim);
    if (left.spring != nullptr) trim_spring(left, geom->left_spring, edge, quick_trim);
    // Takes both lists together, so both trims come first. The loop below must follow it, since it
    // looks at which lists are null after this call.
    process_ffints(edge, forward, reversed, left.face, right.face, att, start, end, open_at_start, open_at_end,
                   univex_at_start, univex_at_end, simple_at_start, simple_at_end, var_blend, v_range, left.spring,
                   right.spring, left.list, right.list);
    for (side_state* side : {&right, &left}) {
        if (side->list != nullptr) continue;
        const point_cur& pc = side == &right ? geom->right_spring : geom->left_spring;
        // A side whose spring is unset has nothing to test and leaves containment at 0; a spring
        // that is a single point is still tested.
        if (pc.type() == pc_unset) continue;
        side->containment = test_side(*side, pc);
        if (tracing(30))
            vorn_fprintf(debug_file_ptr, "\nResult was %s",
                         side->containment == 1   ? "INSIDE"
                         : side->containment == 3 ? "OUTSIDE"
                                                  : "ON");
        // With no crossing and a point outside, the whole spring misses its face, so this blend
        // has no segments.
        if (side->containment == 3) return nullptr;
    }

    // Intervals from the two sides can be compared only in one parameter, so all crossings go onto
    // a single curve. The spine is preferred, then the right spring, then the left one, then the
    // edge's curve.
    const curve* projcur = spine;
    bool proj_right_both = false;
    if (projcur == nullptr) {
        if (right.spring != nullptr) {
            projcur = right.spring;
            // Remembers that the right spring stands in for the spine while the left one exists
            // too; interval ends on a side with crossings are then all taken as extreme.
            proj_right_both = left.spring != nullptr;
        } else if (left.spring != nullptr) {
            projcur = left.spring;
            if (tracing(18)) vorn_fprintf(debug_file_ptr, "\n**** projection curve is left spring curve!");
        } else if (edge != nullptr && edge->geometry() != nullptr && edge->geometry()->has_equation()) {
            projcur = &edge->geometry()->equation();
        }
    }
    if (projcur == nullptr) sys_error(blending_error_code(BL_NO_PROJ_CUR));
    bool proj_is_left = projcur == left.spring;
    for (side_state* side : {&left, &right}) {
        int count = ffi_list_length(side->list);
        // The array gets its size before the call, because project_ff_ints receives only a bare
        // pointer and a count.
        side->links.assign(count, nullptr);
        if (count > 0)
            side->projected = project_ff_ints(projcur, side->spring, side->list, count, side == &right, var_blend,
                                              side->link_array());
        side->links.resize(count);
    }
    // The left spring runs against the spine, so its crossings come out in falling order along the
    // shared curve and are turned round. When the left spring is itself that curve, its order is
    // already right.
    if (!proj_is_left) left.projected = reverse_ffi_list(left.projected);

    int roll_on = att->bl_how() == bl_how_roll_on;
    int convex = att->convex();
    for (side_state* side : {&left, &right}) {
        side->ff_int = side->projected;
        side->ff_index = side->projected != nullptr ? 0 : -1;
    }
    bool periodic = projcur->periodic();
    ffsegment* first = nullptr;
    ffsegment* previous = nullptr;
    // Guards against a walk that stops making progress: with two crossings on each side it allows
    // 4 * 4 + 8 = 24 passes before the error is raised.
    walk_bound loop_bound(4 * (ffi_list_length(left.projected) + ffi_list_length(right.projected)) + 8, walk_error());
    // Frees the segments already linked and gives the null result. The chain must therefore be
    // complete up to `first` at each call.
    auto abandon = [&] {
        discard_chain(first);
        return nullptr;
    };
    for (;;) {
        loop_bound.step();
        if (tracing(18)) vorn_fprintf(debug_file_ptr, "\n\nfind next interval pair ----------\n");
        bool find_right = false, find_left = false;
        // The side whose interval ends first is moved on, as its neighbour may still overlap what
        // follows. With left ending at 4 and right at 6, only left is fetched; if both end at 4
        // within tolerance, both are.
        if (left.interval.end_bounded() && right.interval.end_bounded()) {
            double respar = curve_respar(projcur, right.interval.end_pt());
            find_right = right.interval.end_pt() - respar < left.interval.end_pt();
            find_left = left.interval.end_pt() - respar < right.interval.end_pt();
        } else if (left.interval.end_bounded() && right.interval.end_unbounded()) {
            find_left = true;
        } else if (right.interval.end_bounded() && left.interval.end_unbounded()) {
            find_right = true;
        }
        bool took = false;
        // An empty interval is always filled, which covers the first pass. A universal one is kept
        // while the other side steps through its intervals. The find flags were set before either
        // side moved, but the left test below already sees the new right interval.
        if (right.interval.empty() ||
            (!left.interval.empty() && (left.interval.universal() || (!right.interval.universal() && find_right)))) {
            right.interval =
                get_next_interval(projcur, convex, !proj_is_left, roll_on, closed_edge, right.projected, right.ff_int,
                                  right.ff_int_prev, right.ff_index, right.ff_index_prev, right.first_call);
            // An empty interval from the list means this side is used up; the walk ends and keeps
            // the segments made so far.
            if (right.interval.empty()) break;
            took = true;
        }
        if (left.interval.empty() ||
            (!right.interval.empty() && (right.interval.universal() || (!left.interval.universal() && find_left)))) {
            left.interval =
                get_next_interval(projcur, convex, proj_is_left, roll_on, closed_edge, left.projected, left.ff_int,
                                  left.ff_int_prev, left.ff_index, left.ff_index_prev, left.first_call);
            if (left.interval.empty()) break;
            took = true;
        }
        // If neither side could move, another pass would only repeat the same pair.
        if (!took) break;
        curve_interval common = left.interval & right.interval;
        if (tracing(18)) {
            vorn_fprintf(debug_file_ptr, "\n\ncommon interval is ");
            common.debug(debug_file_ptr);
        }
        // The sides may have no stretch in common here, or one below tolerance; no segment is
        // made, and the next pass moves on whichever side ends first.
        if (common.empty() || common.small()) {
            if (tracing(18)) vorn_fprintf(debug_file_ptr, "\ncommon interval is empty or small");
            continue;
        }
        // Start and end of the segment on the projection curve. They stay 0 for a universal
        // interval when there is no spine or no finite range for it.
        double g = 0.0, f = 0.0;
        if (common.universal()) {
            if (spine != nullptr) {
                interval r = geom->spine.range().finite() ? geom->spine.range() : spine->param_range();
                if (r.finite()) {
                    g = r.start_pt();
                    f = r.end_pt();
                }
            }
        } else if (common.finite()) {
            g = common.start_pt();
            f = common.end_pt();
        } else {
            // An interval bounded on one side gives no second end for the segment, so the whole
            // chain is given up and not just this pair.
            return abandon();
        }
        position start_spine, end_spine;
        vector start_deriv, end_deriv;
        if (spine != nullptr) {
            spine->eval(g, start_spine, &start_deriv);
            // Without a spine curve, both ends of the segment share one spine position, and the
            // edge's end directions stand in for the spine's derivatives.
            spine->eval(f, end_spine, &end_deriv);
        } else if (edge != nullptr) {
            start_spine = end_spine = spine_point;
            start_deriv = edge_start_dir(edge);
            end_deriv = edge_end_dir(edge);
        } else {
            return abandon();
        }
        // The segment is at an end of the whole blend only if both sides are; one side reaching
        // its last record while the other goes on is an ordinary inner end.
        bool edge_extrem_start = at_first_record(left, periodic) && at_first_record(right, periodic);
        bool edge_extrem_end = at_last_record(left, periodic) && at_last_record(right, periodic);
        auto interval_extrem = [&](side_state& s, bool at_start) {
            if (proj_right_both && !s.links.empty()) return 1;
            return at_start ? (s.interval.start_bounded() && s.interval.at_start(g)) ? 1 : 0
                   : (s.interval.end_bounded() && s.interval.at_end(f)) ? 1
                                                                        : 0;
        };
        position right_start_point, right_end_point, left_start_point, left_end_point;
        // Builds the intercept of one side at one end and writes its position to `point`. Those
        // positions are used below for the coincidence tests and the cross curves, so all four
        // calls come first.
        auto incpt = [&](side_state& s, int at_start, int is_right, int index, double t, const position& spine_at,
                         position& point) {
            int extrem = at_start ? edge_extrem_start : edge_extrem_end;
            int open = at_start ? open_at_start : open_at_end;
            // A round stepping across a tangent edge ends where the spring on the tangent edge
            // does: the spring on the face the two pieces share ends at the spine there, not
            // where it next meets an edge (docs/blending.md, "Flat sheet ends").
            if (open && steps_across_tangent_edge(edge, spine_at)) open = 0;
            int simple_end = at_start ? simple_at_start : simple_at_end;
            return make_incpt(at_start, is_right, s.interval, extrem, open, interval_extrem(s, at_start != 0),
                              simple_end, var_blend, s.bdry_coedge, s.face, index, s.link_array(), projcur, t, s.spring,
                              spine_at, geom, s.containment, point, s.bdry_param, int(s.links.size()));
        };
        // The start belongs to the record before the current one. On a side that has none yet, the
        // index is -1 and the current record is used.
        intercept right_start = incpt(right, 1, 1, right.ff_index_prev >= 0 ? right.ff_index_prev : right.ff_index, g,
                                      start_spine, right_start_point);
        intercept right_end = incpt(right, 0, 1, right.ff_index, f, end_spine, right_end_point);
        // When the left spring is the projection curve, the parameter rises against the segment's
        // direction, so the left side's ends swap: the start is made at f from the current record
        // and the end at g from the previous one.
        intercept left_start =
            incpt(left, 1, 0, proj_is_left && left.ff_index >= 0 ? left.ff_index : left.ff_index_prev,
                  proj_is_left ? f : g, start_spine, left_start_point);
        intercept left_end = incpt(left, 0, 0, proj_is_left ? left.ff_index_prev : left.ff_index, proj_is_left ? g : f,
                                   end_spine, left_end_point);
        bool start_coincident = (right_start_point - left_start_point).len() < resabs;
        bool end_coincident = (right_end_point - left_end_point).len() < resabs;
        bool left_degenerate = (left_start_point - left_end_point).len() < resabs;
        bool right_degenerate = (right_start_point - right_end_point).len() < resabs;
        // Springs that meet at one end are allowed, as the blend then runs to a point there. If a
        // side also has no length, no proper segment is left.
        if ((start_coincident || end_coincident) && (left_degenerate || right_degenerate)) return abandon();

        // The section curve across the blend at one end, from the left spring point to the right
        // one. It is null at an open extreme end, where the springs meet, and where no plane can
        // be set up.
        auto cross_curve = [&](bool at_start) -> curve* {
            bool open = at_start ? open_at_start : open_at_end;
            bool extrem = at_start ? edge_extrem_start : edge_extrem_end;
            if ((open && extrem) || (at_start ? start_coincident : end_coincident)) return nullptr;
            const position& spine_at = at_start ? start_spine : end_spine;
            position l = at_start ? left_start_point : left_end_point;
            position r = at_start ? right_start_point : right_end_point;
            vector n = unit_or_zero(at_start ? start_deriv : end_deriv);
            if (spine == nullptr) {
                if (right.spring != nullptr)
                    n = right.spring->point_direction(r);
                else if (left.spring != nullptr)
                    n = -vector(left.spring->point_direction(l));
                // The plane has to hold the spine point and both spring points, so its normal is
                // their cross product, with the sign that agrees with the spring's direction. With
                // r = (1,0,0) and l = (0,1,0) from the spine, w is (0,0,1); a direction of
                // (0,0,-1) turns it to (0,0,-1). If the three points are in line, the spring's
                // direction is kept.
                vector w = (r - spine_at) * (l - spine_at);
                if (w.len() > 0.0) n = w % n >= 0.0 ? vector(unit_vector(w)) : -vector(unit_vector(w));
            }
            if (n.len() == 0.0) return nullptr;
            plane cross(spine_at, unit_vector(n));
            // A copy is passed, so the spine position shared with the segment end stays as it was.
            position spine_copy = spine_at;
            curve* c = att->find_ffblend_cross_curve(geom, cross, NULL_REF, l, r, spine_copy);
            // Both sections are asked for from left to right, so the end one is turned to run
            // opposite to the start one.
            if (c != nullptr && !at_start) c->negate();
            return c;
        };
        std::unique_ptr<curve> start_cross(cross_curve(true));
        std::unique_ptr<curve> end_cross(cross_curve(false));
        // The indices follow the same rule as the intercepts above, swap included, so that a side
        // record and the intercepts of its ends refer to the same crossings.
        segside* left_side = make_segside(common, !proj_is_left, convex,
                                          proj_is_left && left.ff_index >= 0 ? left.ff_index : left.ff_index_prev,
                                          proj_is_left ? left.ff_index_prev : left.ff_index, left.link_array());
        segside* right_side =
            make_segside(common, proj_is_left, convex, right.ff_index_prev >= 0 ? right.ff_index_prev : right.ff_index,
                         right.ff_index, right.link_array());
        auto* end_segend =
            new segend(f, end_spine, unit_or_zero(end_deriv), left_end, right_end, end_cross.get(), nullptr, nullptr);
        auto* start_segend = new segend(g, start_spine, unit_or_zero(start_deriv), left_start, right_start,
                                        start_cross.get(), nullptr, nullptr);
        auto* segment = new ffsegment(previous, att, left.face, right.face, geom, start_segend, end_segend);
        segment->left_segside = left_side;
        segment->right_segside = right_side;
        // The constructor was given the segment before; the forward link is set here, and
        // discard_chain relies on it to reach each segment.
        if (previous != nullptr)
            previous->next = segment;
        else
            first = segment;
        previous = segment;
        // At an open extreme end no section curve was made, so there is none to give a parameter
        // curve.
        if (!(open_at_start && edge_extrem_start)) make_cross_pcurve(start_segend, geom, 0);
        if (!(open_at_end && edge_extrem_end)) make_cross_pcurve(end_segend, geom, 1);
        if (tracing(18)) {
            vorn_fprintf(debug_file_ptr, "\nffsegment made is");
            segment->debug(debug_file_ptr);
        }
        // A universal common part already covers the whole curve, so one segment is the complete
        // answer.
        if (common.universal()) break;
    }
    if (tracing(18)) {
        vorn_fprintf(debug_file_ptr, "\nedge_ffblend_segments returning seg_chain ");
        debug_pointer(first, debug_file_ptr);
    }
    return first;
}

// Cuts the line at the edges of the face by intersecting those edges with `surf`. On success the
// caller owns the header in `result`; on an error `result` is null, which lets trim_spring delete
// its header pointer either way.
void trim_face_line_to_face(FACE* face, const surface& surf, surf_surf_int* line, ff_header*& result, FACE* other) {
    result = new ff_header();
    // The edge-face records made against `other` are working state: they go on every path,
    // an error raised half way included.
    auto lose_records = [&] {
        for (LOOP* loop = face->loop(); loop != nullptr; loop = loop->next()) {
            // The coedges are gathered first, so that no record is dropped while the loop is being
            // walked.
            std::vector<COEDGE*> coedges;
            walk_loop(loop->start(), walk_error(), [&](COEDGE* c) {
                coedges.push_back(c);
                return true;
            });
            for (COEDGE* c : coedges) {
                ATTRIB_EFINT* record = find_efint(c->edge(), other);
                // An edge that the loop meets twice has lost its record at the first meeting, and
                // this passes over the second.
                if (record == nullptr) continue;
                record->lose();
                if (ATTRIB_EFINT* at_vertex = find_vfint(c->start(), other)) at_vertex->lose();
            }
        }
    };
    try {
        box face_box = get_face_box(face);
        // Only the part of the line near the face matters, so the search is limited to the overlap
        // of the two boxes; a line without a curve leaves the face's whole box.
        box region = line->cur != nullptr ? line->cur->bound(line->cur->param_range(&face_box)) & face_box : face_box;
        // Leaves its results as records on the edges, which the loops below read back, so the
        // order of the two is fixed.
        int_edges_surf(face, transf(), surf, other, transf(), region);
        for (LOOP* loop = face->loop(); loop != nullptr; loop = loop->next()) {
            walk_loop(loop->start(), walk_error(), [&](COEDGE* c) {
                if (ATTRIB_EFINT* record = find_efint(c->edge(), other))
                    edge_ff_int(record->int_list(), c, nullptr, line, result, 0, NULL_REF);
                return true;
            });
        }
        // The crossings were gathered edge by edge and have to be put together along the line
        // before a caller can use the first and last as its ends.
        result->ff_list = merge_ff_list(result->ff_list, line, nullptr);
        for (face_face_int* r = result->ff_list; r != nullptr; r = r->next) {
            // Cleared before the edge-face records are dropped, so that no crossing keeps a
            // pointer to an intersection that belonged to them.
            r->low_int = nullptr;
            r->high_int = nullptr;
        }
    } catch (...) {
        lose_records();
        delete result;
        // Reset after the delete, since `result` is the caller's own pointer and the caller
        // deletes it in its handler.
        result = nullptr;
        throw;
    }
    lose_records();
}
