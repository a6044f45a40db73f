// The interval walk of the segment builder: projection of a side's crossings onto the common
// projection curve, the side's next interval on its face, the intercepts at segment ends, the
// side records between them, and the list and period helpers.
#include "rondix/interval_walk.hxx"

#include <cmath>
#include <memory>
#include <vector>

#include "crossor/intersections.hxx"
#include "rondix/blend_debug.hxx"
#include "rondix/blend_geometry.hxx"
#include "rondix/blend_utilities.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/ffint_processing.hxx"
#include "solcore/bounded_walks.hxx"
#include "solcore/curve.hxx"
#include "solcore/debug.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/options.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

// Turns the crossings of a blend side with its face boundary into intervals and intercepts.
// project_ff_ints copies the crossings onto a common projection curve and fills links with the
// original records; get_next_interval walks such a list and gives one stretch inside the face per
// call, keeping its place in the caller's cursors. make_incpt builds the intercept at a segment's
// end, from a linked record or from the spring curve, and make_segside gathers the boundary
// crossings strictly between two link indices. Convexity and smoothness at a crossing come from
// smooth_int.
option_header bl_remote_ints("bl_rem#ote_ints", 1);

namespace {

bool tracing(int level) { return blend1_module_header.on(level); }
const char* tf(bool b) { return b ? "T" : "F"; }

bool in_or_on_as_in(containment c, bool on_as_in) { return c == cont_in || (c == cont_on && on_as_in); }

// A record that lies on the boundary is settled by coedge_order: with projection, 0 counts as in
// and 2 as out; without it the two swap. Order 1 counts as neither.
bool on_counts_as_in(const face_face_int* r, int with_proj) {
    return (with_proj && r->coedge_order == 0) || (!with_proj && r->coedge_order == 2);
}
bool on_counts_as_out(const face_face_int* r, int with_proj) {
    return (!with_proj && r->coedge_order == 0) || (with_proj && r->coedge_order == 2);
}

// An undefined convexity is opposite to neither kind, so a record without an edge never passes
// this test.
bool opposite_convexity(bl_ed_convexity c, int convex) {
    return convex ? (c == bl_ed_concave || c == bl_ed_concave_smooth) : (c == bl_ed_convex || c == bl_ed_convex_smooth);
}

// A smooth boundary edge of the opposite convexity: the spring leaves the face for good there.
bool significant_crossing(face_face_int* r, int convex) {
    bl_ed_convexity c = bl_ed_undefined_cvxty;
    bool smooth = smooth_int(r, c) != 0;
    bool opposite = opposite_convexity(c, convex);
    if (tracing(40)) vorn_fprintf(debug_file_ptr, "\n\tsmoo %s opp_cvxty %s", tf(smooth), tf(opposite));
    return smooth && opposite;
}

// Two records at one point entering through coedges of one loop: a crossing through a vertex.
bool proper_crossing(const face_face_int* a, const face_face_int* b) {
    // The null tests are needed because callers pass no previous record at the start of a list and
    // no next one at its end.
    return a != nullptr && b != nullptr && (a->int_point - b->int_point).len() < resabs && a->coedge1 != nullptr &&
           b->coedge1 != nullptr && a->coedge1->owner() == b->coedge1->owner();
}

face_face_int* last_record(face_face_int* list) {
    while (list != nullptr && list->next != nullptr) list = list->next;
    return list;
}

// The walk's bound: each record may be met twice (once more after a wrap).
walk_bound record_walk_bound(const face_face_int* head) {
    // For three records the bound is 8 steps; it stops a walk on a list that never meets its end
    // condition.
    return walk_bound(2 * ffi_list_length(head) + 2, blending_error_code(BL_NON_MAN_EDVERT));
}

} // namespace

// Call repeatedly with the same cursors. On return ff_int_prev is the record where the interval
// starts, or null if it has none, and ff_int is normally the one where it ends, from which the
// next call searches on. With roll_on and a non-periodic curve, records in-out at 2, out-in at 5
// and in-out at 8 give first everything up to 2, then 5 to 8, then an empty interval. first_call
// is 0 after each return.
curve_interval get_next_interval(const curve* projcur, int convex, int with_proj, int roll_on, int closed_edge,
                                 face_face_int* head, face_face_int*& ff_int, face_face_int*& ff_int_prev,
                                 int& ff_index, int& ff_index_prev, int& first_call) {
    bool periodic = projcur != nullptr && projcur->periodic();
    bool closed_periodic = periodic && closed_edge;
    if (tracing(30)) {
        vorn_fprintf(debug_file_ptr, "\nget_next_interval:\n\tfirst_call %s %sff_int %snull %s ", tf(first_call != 0),
                     closed_edge ? "closed_edge " : "", ff_int != nullptr ? "not " : "", roll_on ? "adv_bl set" : "");
        vorn_fprintf(debug_file_ptr, " convex %s", tf(convex != 0));
        vorn_fprintf(debug_file_ptr, "\n\tff_index %d ff_index_prev %d", ff_index, ff_index_prev);
        vorn_fprintf(debug_file_ptr, "\n\t%speriodic curve is ", periodic ? "" : "non-");
    }
    curve_interval result(0, projcur);
    ff_int_prev = nullptr;
    // Without records nothing bounds the side, so the first call gives the whole curve and later
    // calls an empty interval, which ends the caller's sequence.
    if (ff_int == nullptr) {
        if (first_call) {
            first_call = 0;
            result = curve_interval(1, projcur);
        }
        return result;
    }
    // Looks only from the cursor onwards. If these records touch the boundary without leaving the
    // face, none of them can bound an interval and they are treated like an empty list.
    bool all_inside = true;
    for (face_face_int* r = ff_int; r != nullptr && all_inside; r = r->next)
        all_inside = in_or_on_as_in(r->low_cont, on_counts_as_in(r, with_proj)) &&
                     in_or_on_as_in(r->high_cont, on_counts_as_in(r, with_proj));
    if (all_inside) {
        if (first_call) {
            first_call = 0;
            result = curve_interval(1, projcur);
        }
        return result;
    }
    // Also reached when a later call has only the last record left, which then gives nothing more.
    // On the first call, in-out at 2.5 gives everything up to 2.5, and out-in at 2.5 everything
    // from there on, with ff_int null and ff_index -1 to show that no record ends it.
    if (ff_int->next == nullptr) {
        if (!first_call) return result;
        face_face_int* r = ff_int;
        if (tracing(30)) vorn_fprintf(debug_file_ptr, "\n\tsingle ff_int: param %g", r->param);
        if (r->low_cont == cont_in && r->high_cont == cont_in) {
            result = curve_interval(1, projcur);
        } else if (r->low_cont == cont_in || (r->low_cont == cont_on && r->high_cont == cont_out)) {
            result = curve_interval(0, r->param, projcur);
        } else if (r->high_cont == cont_in || (r->high_cont == cont_on && r->low_cont == cont_out)) {
            result = curve_interval(1, r->param, projcur);
            ff_int_prev = r;
            ff_index_prev = ff_index;
            ff_int = nullptr;
            ff_index = -1;
        }
        first_call = 0;
        return result;
    }

    // The interval's start record (none: unbounded at its start).
    face_face_int* start = nullptr;
    // If the first record already leaves the face, the side was inside before it, so the interval
    // has no start record. On a periodic curve that stretch belongs to one beginning further on,
    // so a start is searched for instead.
    bool unbounded_start = first_call && !periodic && ff_int->low_cont == cont_in && ff_int->high_cont != cont_in;
    if (!unbounded_start) {
        face_face_int* searched = ff_int;
        ff_index_prev = ff_index;
        bool seen_in = false;
        face_face_int* last = nullptr;
        for (face_face_int* p = ff_int; p != nullptr; p = p->next) {
            if (p->high_cont == cont_in) seen_in = true;
            bool proper = proper_crossing(last, p);
            if (tracing(40))
                vorn_fprintf(debug_file_ptr, "\n\tprop_crossed %s ctmt %s ff_int_prev ", tf(proper),
                             p->high_cont == cont_in ? "in" : "not in");
            // The first call may start at any entry, unless the edge is closed on a periodic
            // curve. Otherwise an entry counts only for roll-on, at a smooth edge of opposite
            // convexity, or through a vertex; plain entries are passed over.
            bool gate = (first_call && !closed_periodic) || roll_on || significant_crossing(p, convex) || proper;
            bool enters =
                p->high_cont == cont_in ||
                (p->high_cont == cont_on && (on_counts_as_in(p, with_proj) || (first_call && p->low_cont == cont_on)));
            if (gate && enters) {
                start = p;
                break;
            }
            last = p;
            // Kept in step with p, so that it is the start record's index when the loop breaks.
            ++ff_index_prev;
        }
        if (start == nullptr) {
            // The side does come inside, but no entry passed the gate, so the remaining records
            // are taken together. With three records and ff_index 0, ff_index becomes 3 and
            // ff_index_prev -1; as exclusive bounds these span records 0 to 2.
            if (seen_in) {
                face_face_int* final_record = last_record(searched);
                ff_int_prev = searched;
                ff_int = final_record;
                ff_index = ff_index_prev;
                ff_index_prev = -1;
                // Only when the side is out before the first record and after the last, and
                // neither has a coedge, do the two records bound the interval; otherwise the whole
                // curve is given.
                if (periodic && searched->coedge1 == nullptr && searched->low_cont == cont_out &&
                    final_record->coedge1 == nullptr && final_record->high_cont == cont_out)
                    result = curve_interval(searched->param, final_record->param, projcur);
                else
                    result = curve_interval(1, projcur);
            } else if (tracing(40)) {
                vorn_fprintf(debug_file_ptr, "\n\tinterval start not found");
            }
            first_call = 0;
            return result;
        }
        ff_int_prev = start;
        if (tracing(40)) vorn_fprintf(debug_file_ptr, "\n\tinterval start found at %g\n", start->param);
    }

    // The interval's end.
    bool end_found = false;
    bool wrapped = false;
    if (start != nullptr) {
        ff_int = start->next;
        ff_index = ff_index_prev + 1;
    }
    // The last record enters the face and nothing follows it, so the interval is open at its end.
    // ff_int is already null here, which selects the start-only result below.
    if (start != nullptr && start->next == nullptr && !periodic && start->low_cont != cont_in &&
        start->high_cont == cont_in) {
        ff_index = -1;
        end_found = true;
    } else {
        // On a periodic curve the end may lie before the start in the list, so the search goes on
        // from the head with the index set back to 0.
        if (periodic && ff_int == nullptr) {
            ff_index = 0;
            ff_int = head;
            wrapped = true;
        }
        walk_bound bound = record_walk_bound(head);
        while (ff_int != nullptr) {
            bound.step();
            face_face_int* c = ff_int;
            // The list ends with the side inside the face, so no record closes the interval.
            if (!periodic && c->next == nullptr && c->low_cont != cont_in && c->high_cont == cont_in) {
                ff_int = nullptr;
                ff_index = -1;
                end_found = true;
                break;
            }
            bool significant = c->next != nullptr && significant_crossing(c, convex);
            bool proper = proper_crossing(c, c->next);
            if (tracing(40)) vorn_fprintf(debug_file_ptr, "\n\tprop_crossing %s", tf(proper));
            // A plain exit in mid-list does not end the interval. For in-out at 2, out-in at 5 and
            // in-out at 8, without roll_on and with no special crossing, the walk passes 2 and
            // ends at 8. After a wrap any exit to the outside will do, provided the side was in
            // before it.
            bool leaves = c->next == nullptr ||
                          (c->high_cont == cont_on && (c->next->high_cont == cont_out || c->next->next == nullptr) &&
                           on_counts_as_out(c, with_proj)) ||
                          ((wrapped || significant || roll_on || proper) && c->high_cont == cont_out);
            bool was_in = c->low_cont == cont_in ||
                          (c->low_cont == cont_on && (on_counts_as_in(c, with_proj) || c->high_cont == cont_on));
            if (leaves && was_in) {
                end_found = true;
                break;
            }
            // After a wrap the walk must stop short of the start record, or it would go round
            // again. Breaking off leaves end_found false, and the empty interval is returned.
            if ((!wrapped && c->next != nullptr) || (wrapped && c->next != start && c->next != nullptr)) {
                ff_int = c->next;
                ++ff_index;
            } else if (!wrapped && periodic && start != nullptr) {
                ff_index = 0;
                ff_int = head;
                wrapped = true;
                if (tracing(40)) vorn_fprintf(debug_file_ptr, "\n\twrapping around");
            } else {
                break;
            }
        }
    }
    if (end_found) {
        if (start == nullptr && ff_int != nullptr) {
            result = curve_interval(0, ff_int->param, projcur);
        } else if (start != nullptr && ff_int == nullptr) {
            result = curve_interval(1, start->param, projcur);
        } else if (start != nullptr && ff_int != nullptr) {
            // Coming back to the start's own parameter means a full turn; taken literally, the two
            // equal parameters would give an interval of no length.
            if (wrapped && std::fabs(ff_int->param - start->param) < curve_respar(projcur, ff_int->param))
                result = curve_interval(1, projcur);
            else
                result = curve_interval(start->param, ff_int->param, projcur);
        } else {
            result = curve_interval(1, projcur);
        }
    }
    first_call = 0;
    if (tracing(30)) {
        vorn_fprintf(debug_file_ptr, "\n\nget_next_interval: interval found %s", tf(end_found));
        vorn_fprintf(debug_file_ptr, "\n\tff_index_prev %d  ff_index %d  ", ff_index_prev, ff_index);
        vorn_fprintf(debug_file_ptr, "\n\tresult is\n");
        result.debug(debug_file_ptr);
    }
    return result;
}

// The input list stays as it is: the returned records are new copies, while links points at the
// originals. On entry count must be the list's length and links must have room for the records
// kept; on return count is the number kept.
face_face_int* project_ff_ints(const curve* projcur, const curve* spring, face_face_int* list, int& count,
                               int same_sense, int var_blend, face_face_int** links) {
    bool same_cur = projcur == spring;
    if (same_cur) same_sense = 1;
    if (tracing(30))
        vorn_fprintf(debug_file_ptr, "\nproject_ff_ints: same_cur %s same_sense %s", tf(same_cur), tf(same_sense != 0));
    // Records that are out on both sides are dropped. This has to come before the links are
    // filled, since the reversed positions are worked out from the final count.
    for (face_face_int* r = list; r != nullptr; r = r->next)
        if (r->low_cont == cont_out && r->high_cont == cont_out) --count;
    for (int j = 0; j < count; ++j) links[j] = nullptr;
    face_face_int* head = nullptr;
    face_face_int* tail = nullptr;
    int j = 0;
    bool periodic = projcur->periodic();
    interval range = projcur->param_range();
    double respar = curve_respar(projcur, 0.0);
    for (face_face_int* r = list; r != nullptr && j < count; r = r->next) {
        if (r->low_cont == cont_out && r->high_cont == cont_out) continue;
        double guess = same_sense ? r->param : -r->param;
        double t = guess;
        position point = r->int_point;
        // A variable blend keeps the guessed parameter and takes the projection curve's point
        // there. Otherwise the crossing is dropped perpendicularly onto the curve, with the guess
        // as the starting value.
        if (!same_cur) {
            if (var_blend) {
                point = projcur->eval_position(guess);
            } else {
                projcur->point_perp(r->int_point, point, &guess, &t);
            }
        }
        // With range 0 to 6, a parameter of 13.5 becomes 1.5 and -7 becomes 5. The tolerance moves
        // the range's end to its start, so 6 becomes 0 and crossings at the seam get one
        // parameter, not two.
        if (periodic && range.length() > 0.0) {
            // Whole periods in one step each way.
            if (t > range.end_pt() - respar)
                t -= std::ceil((t - (range.end_pt() - respar)) / range.length()) * range.length();
            if (t < range.start_pt() - respar)
                t += std::ceil(((range.start_pt() - respar) - t) / range.length()) * range.length();
        }
        // The projected record keeps the crossing's fields but not its edge-face records.
        auto* n = new face_face_int(*r);
        n->next = nullptr;
        n->low_int = nullptr;
        n->high_int = nullptr;
        n->int_point = point;
        n->param = t;
        // Opposed curves have negated parameters and so the opposite order: three kept records at
        // 1, 2 and 3 become about -1, -2 and -3 and go into links 2, 1 and 0.
        links[same_sense ? j : count - j - 1] = r;
        if (tracing(40)) vorn_fprintf(debug_file_ptr, "\n\tguess_par %g, new_par %g", guess, t);
        if (tail != nullptr)
            tail->next = n;
        else
            head = n;
        tail = n;
        ++j;
    }
    return standardise_ffi_list(head, projcur, nullptr);
}

// spring_point is a result as well as the intercept. If there is neither a spring curve nor a
// point spring in geom, the caller's value is left in it and used as it stands.
intercept make_incpt(int at_start, int right, curve_interval side_interval, int edge_extrem, int open_extrem,
                     int interval_extrem, int simple_extrem, int var_blend, COEDGE* bdry_coedge, FACE* face, int index,
                     face_face_int** links, const curve* projcur, double t, const curve* spring,
                     const position& spine_pos, ffblend_geom* geom, int containment, position& spring_point,
                     const double& bdry_param, int link_count) {
    if (tracing(40)) {
        vorn_fprintf(debug_file_ptr, "\n\nmake_incpt called for %s side of %s index %d", right ? "right" : "left",
                     at_start ? "start" : "end", index);
        vorn_fprintf(debug_file_ptr, "\n\tedge_extrem %s\n\topen_extrem %s\n\tinterval_extrem %s\n\tsimple_extrem %s",
                     tf(edge_extrem != 0), tf(open_extrem != 0), tf(interval_extrem != 0), tf(simple_extrem != 0));
    }
    bool bounded_here = at_start ? side_interval.start_bounded() : side_interval.end_bounded();
    bool from_record = (edge_extrem && open_extrem && bounded_here) || (interval_extrem && !simple_extrem);
    intercept result;
    if (from_record) {
        // An index of -1, as get_next_interval sets when no record bounds an end, is an error
        // here. A negative link_count switches off the upper check, so the caller must then vouch
        // for the index.
        if (links == nullptr || index < 0 || (link_count >= 0 && index >= link_count))
            sys_error(blending_error_code(BL_END_TOO_CMPLX));
        face_face_int* r = links[index];
        if (r == nullptr) sys_error(blending_error_code(BL_END_TOO_CMPLX));
        spring_point = r->int_point;
        // True for the right side at the start and for the left side at the end. The two ints are
        // compared directly, so both must be exactly 0 or 1.
        result = intercept(r, at_start == right);
    } else {
        par_pos uv(0, 0);
        const surface* face_surf = face != nullptr && face->geometry() != nullptr && face->geometry()->has_equation()
                                       ? &face->geometry()->equation()
                                       : nullptr;
        bool parametric = face_surf != nullptr && face_surf->parametric();
        // Reads spring_point when the curve gives no pcurve, so the point must be set before this
        // is called.
        auto uv_from = [&](const curve* c, double s) {
            std::unique_ptr<pcurve> on_face(parametric ? c->pcur(2) : nullptr);
            if (on_face)
                uv = on_face->eval_position(s);
            else if (face_surf != nullptr)
                uv = face_surf->param(spring_point);
        };
        if (spring != nullptr && spring == projcur) {
            spring_point = spring->eval_position(t);
            uv_from(spring, t);
        } else if (spring != nullptr) {
            // The left spring runs against the projection parameter: t = 1.5 is looked up at -1.5.
            // Without var_blend that is only a first guess, and point_perp replaces s by the
            // parameter of the foot from spine_pos.
            double s = right ? t : -t;
            if (var_blend) {
                spring_point = spring->eval_position(s);
            } else {
                double guess = s;
                spring->point_perp(spine_pos, spring_point, &guess, &s);
            }
            uv_from(spring, s);
        } else if (geom != nullptr) {
            // A spring reduced to a point has no curve to evaluate, so its stored position is
            // used; uv stays (0,0) when none is stored.
            const point_cur& side = right ? geom->right_spring : geom->left_spring;
            if (side.is_point()) {
                spring_point = side.pos();
                if (!is_null_ref(side.pos_uv())) uv = side.pos_uv();
            }
        }
        if (tracing(40)) vorn_fprintf(debug_file_ptr, "\n\tend in face; uv is (%g %g)", uv.u, uv.v);
        if (containment == 2)
            result = intercept(bdry_coedge, spring_point, bdry_param, unit_vector(0, 0, 0));
        else
            result = intercept(spring_point, face, unit_vector(0, 0, 0), uv);
    }
    if (tracing(30)) {
        vorn_fprintf(debug_file_ptr, "\nintercept made is ");
        result.debug(debug_file_ptr);
    }
    return result;
}

segside* make_segside(curve_interval common, int proj_rev, int convex, int start_index, int end_index,
                      face_face_int** links) {
    // Both indices are exclusive: 2 and 6 leave the three records 3, 4 and 5. Neighbouring indices
    // leave none, and the result is null.
    int max_len = end_index - start_index - 1;
    bool remote_off = !bl_remote_ints.on();
    if (tracing(40))
        vorn_fprintf(
            debug_file_ptr,
            "\n\nmake_segside: start_index %d end_index %d proj_rev %s  max_len=%d  convex %s opt_remote_ints_off %s",
            start_index, end_index, tf(proj_rev != 0), max_len, tf(convex != 0), tf(remote_off));
    if (max_len <= 0 || links == nullptr) return nullptr;
    int first = proj_rev ? max_len - 1 : 0;
    const curve* c = common.base_curve();
    if (c != nullptr && c->periodic()) {
        // Finds where the parameters jump at the seam, so that the walk below runs in ascending
        // order. Forward, 4, 5, 1 gives first = 2 and the order 1, 4, 5; reversed, 2, 1, 5 gives
        // first = 1 and the order 1, 2, 5.
        for (int q = 1; q < max_len; ++q) {
            face_face_int* here = links[start_index + q + 1];
            face_face_int* before = links[start_index + q];
            if (here == nullptr || before == nullptr) continue;
            if ((here->param > before->param) == (proj_rev != 0)) {
                first = proj_rev ? q - 1 : q;
                if (tracing(40)) vorn_fprintf(debug_file_ptr, "\n\tnew_start_i=%d", first);
                break;
            }
        }
    }
    std::vector<intercept> taken;
    face_face_int* first_taken = nullptr;
    for (int k = 0; k < max_len; ++k) {
        int step = proj_rev ? max_len - k : k;
        int j = start_index + ((first + step) % max_len) + 1;
        face_face_int* r = links[j];
        if (r == nullptr) continue;
        // Only a change between out and not out is a boundary crossing; records that merely touch
        // the boundary are left out.
        bool out_one_side = (r->low_cont == cont_out) != (r->high_cont == cont_out);
        if (!out_one_side) continue;
        intercept i(r, 1);
        if (i.si_rel != si_on_edge) continue;
        bl_ed_convexity cvx = bl_ed_undefined_cvxty;
        smooth_int(r, cvx);
        if (cvx == bl_ed_undefined_cvxty) continue;
        // With bl_remote_ints on, only edges of the opposite convexity are kept; with it off, both
        // kinds are.
        if (!opposite_convexity(cvx, convex) && !remote_off) continue;
        if (first_taken == nullptr) first_taken = r;
        taken.push_back(i);
        if (tracing(40)) vorn_fprintf(debug_file_ptr, "\n\t\tadd as incpt %d (j=%d)", int(taken.size()) - 1, j);
    }
    if (taken.empty()) return nullptr;
    auto* array = new intercept[taken.size()];
    for (std::size_t i = 0; i < taken.size(); ++i) array[i] = taken[i];
    auto* side = new segside(int(taken.size()), array);
    // Taken from the first crossing in walking order, not in list order: 1 if the side is out
    // after it, otherwise 0. first_taken cannot be null here because an empty collection has
    // already returned.
    side->cur_null = first_taken->high_cont == cont_out ? 1 : 0;
    return side;
}

// convexity is reset on each call, so a record without a coedge or edge leaves it undefined and
// returns 0. make_segside relies on that and ignores the smoothness result.
int smooth_int(face_face_int* ffi, bl_ed_convexity& convexity) {
    convexity = bl_ed_undefined_cvxty;
    if (ffi == nullptr || ffi->coedge1 == nullptr || ffi->coedge1->edge() == nullptr) {
        if (tracing(40)) vorn_fprintf(debug_file_ptr, "\n\tno result found");
        return 0;
    }
    int smooth = bl_edge_param_smooth(ffi->coedge1->edge(), ffi->edge_param, &convexity);
    if (tracing(40))
        vorn_fprintf(debug_file_ptr, "\nsmooth_int: param %g ent_smooth %s", ffi->edge_param, tf(smooth != 0));
    return smooth;
}

// Relinks the records in place, so the old head becomes the tail and only the returned pointer
// reaches the whole list. An in-out record becomes out-in, and coedge_order 0 and 2 change places
// while 1 stays. Parameters are not negated.
face_face_int* reverse_ffi_list(face_face_int* list) {
    face_face_int* reversed = nullptr;
    while (list != nullptr) {
        face_face_int* next = list->next;
        std::swap(list->low_cont, list->high_cont);
        std::swap(list->low_uncertain, list->high_uncertain);
        if (list->coedge_order != 1) list->coedge_order = 2 - list->coedge_order;
        list->next = reversed;
        reversed = list;
        list = next;
    }
    return reversed;
}

// Brings t into the period centred on the range, low end included and high end not. For range 0 to
// 10 and period 10, 27 becomes 7, -3 becomes 7 and 10 becomes 0. A period that is zero, negative
// or not finite leaves t alone.
void shift_into_period(interval range, double period, double& t) {
    if (!(period > 0.0) || !std::isfinite(t) || !std::isfinite(period)) return;
    double middle = range.mid_pt();
    double low = middle - 0.5 * period;
    // One step by whole periods: the loop of single steps would never end for period 0 and
    // would take ever longer for large t.
    double k = std::floor((t - low) / period);
    t -= k * period;
    // Rounding in the division can leave t just outside the period; these two tests bring it back
    // in.
    if (t < low) t += period;
    if (t >= low + period) t -= period;
}
