// The cleaning and completion of the two crossing lists of an edge blend: cuts with the
// lateral faces at open ends of mixed convexity, crossings added at simple ends, stretches
// away from the blended edge dropped; and the end tests simple and reflex.
#include "rondix/ffint_processing.hxx"

#include <cmath>
#include <memory>

#include "crossor/edge_convexity.hxx"
#include "crossor/intersections.hxx"
#include "rondix/blend_attrib.hxx"
#include "rondix/blend_debug.hxx"
#include "rondix/blend_utilities.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/capping_extension.hxx"
#include "rondix/ffblend_attrib.hxx"
#include "rondix/segment_records.hxx"
#include "setrix/same_geometry.hxx"
#include "solcore/bounded_walks.hxx"
#include "solcore/curve.hxx"
#include "solcore/debug.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/options.hxx"
#include "solcore/spline_extension.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_differentials.hxx"

namespace {

bool tracing(int level) { return blend1_module_header.on(level); }
const char* tf(bool b) { return b ? "T" : "F"; }
err_mess_type walk_error() { return blending_error_code(BL_NON_MAN_EDVERT); }

// An unset or unknown containment counts as neither, so callers treat it like outside.
bool in_or_on(containment c) { return c == cont_in || c == cont_on; }
// An entry has the outside strictly below it and something other than outside above, so
// on-boundary counts as inside here. A record that is out on both sides, or out on neither, is
// neither entry nor exit; discard_remote_intervals relies on that when it pairs records.
bool is_entry(const face_face_int* r) { return r->low_cont == cont_out && r->high_cont != cont_out; }
bool is_exit(const face_face_int* r) { return r->high_cont == cont_out && r->low_cont != cont_out; }

void trace_lists(const char* title, face_face_int* left, face_face_int* right) {
    if (!tracing(18)) return;
    vorn_fprintf(debug_file_ptr, "%s", title);
    vorn_fprintf(debug_file_ptr, "\nright spring curve intersections:");
    if (right == nullptr)
        vorn_fprintf(debug_file_ptr, " none");
    else
        print_ff_int_list(right, debug_file_ptr);
    vorn_fprintf(debug_file_ptr, "\nleft spring curve intersections:");
    if (left == nullptr)
        vorn_fprintf(debug_file_ptr, " none");
    else
        print_ff_int_list(left, debug_file_ptr);
}

// An option that is not registered counts as off.
bool new_capping_on() {
    option_header* o = find_option("bl_new_capping");
    return o != nullptr && o->on();
}

position vertex_point(const VERTEX* v) { return v->geometry()->coords(); }

// Starts from the edge's first coedge and crosses to its partner when that one is reversed. The
// result is null for an edge without coedges and for a lone reversed coedge, so callers must test
// it.
COEDGE* forward_of(EDGE* e) {
    COEDGE* c = e != nullptr ? e->coedge() : nullptr;
    return c != nullptr && c->sense() == REVERSED ? c->partner() : c;
}

const curve* edge_curve(const EDGE* e) {
    return e != nullptr && e->geometry() != nullptr && e->geometry()->has_equation() ? &e->geometry()->equation()
                                                                                     : nullptr;
}

bool convex_kind(bl_ed_convexity c) { return c == bl_ed_convex || c == bl_ed_convex_smooth || c == bl_ed_convex_cusp; }
bool smooth_kind(bl_ed_convexity c) { return c == bl_ed_convex_smooth || c == bl_ed_concave_smooth; }

// Unlinks and frees the record after `before` (the head when before is null).
void free_after(face_face_int*& list, face_face_int* before) {
    // Binding to the link itself lets the head and a middle record be unlinked by the same code.
    face_face_int*& link = before != nullptr ? before->next : list;
    face_face_int* gone = link;
    if (gone == nullptr) return;
    link = gone->next;
    // del_ffi frees a whole chain, so the record has to be cut off from its successors first.
    gone->next = nullptr;
    del_ffi(gone);
}

// Null means that r is the head. A record that is not in the list gives the last record, so
// callers pass one they know to be linked.
face_face_int* record_before(face_face_int* list, const face_face_int* r) {
    face_face_int* before = nullptr;
    for (face_face_int* x = list; x != nullptr && x != r; x = x->next) before = x;
    return before;
}

face_face_int* last_of(face_face_int* list) {
    while (list != nullptr && list->next != nullptr) list = list->next;
    return list;
}

// With low_par the record opens an inside stretch (out below, in above); without it the record
// closes one (in below, out above).
void set_out_in(face_face_int* r, bool low_par) {
    r->low_cont = low_par ? cont_out : cont_in;
    r->high_cont = low_par ? cont_in : cont_out;
}

// Puts r in place of `old`, which is freed.
void replace_record(face_face_int*& list, face_face_int* old, face_face_int* r) {
    face_face_int* before = record_before(list, old);
    r->next = old->next;
    if (before != nullptr)
        before->next = r;
    else
        list = r;
    // The old record still points at the successor that r has taken over; without this cut del_ffi
    // would free the rest of the list too.
    old->next = nullptr;
    del_ffi(old);
}

bool on_blended_edge(const COEDGE* c, const EDGE* edge) { return c != nullptr && c->edge() == edge; }

} // namespace

// Runs the stages in a fixed order on both lists: cuts with lateral faces, trimming to the blended
// edge's boundary, crossings at simple ends, removal of stretches away from the edge, and rotation
// of periodic lists. The left spring is paired with the forward coedge and the right one with the
// reversed coedge. Both lists are changed in place, so either head may differ on return, and a
// list may come back empty.
void process_ffints(EDGE* edge, COEDGE* forward, COEDGE* reversed, FACE* left_face, FACE* right_face,
                    ATTRIB_FFBLEND* att, segend* start, segend* end, int open_at_start, int open_at_end,
                    int univex_at_start, int univex_at_end, int simple_at_start, int simple_at_end, int var_blend,
                    interval v_range, const curve* left_spring, const curve* right_spring, face_face_int*& left,
                    face_face_int*& right) {
    auto face_of = [](const COEDGE* c) { return c != nullptr && c->loop() != nullptr ? c->loop()->face() : nullptr; };
    // A side is remote when the spring's face is not the one that holds the blended edge's coedge,
    // or there is no such coedge. get_spring_interval then gives the edge's parameters no weight
    // as guesses.
    int left_remote = forward == nullptr || face_of(forward) != left_face;
    int right_remote = reversed == nullptr || face_of(reversed) != right_face;
    if (tracing(20)) {
        vorn_fprintf(debug_file_ptr, "\n\nprocess_ffints: bl_edge ");
        debug_pointer(edge, debug_file_ptr);
        vorn_fprintf(debug_file_ptr, "  ffbl_att owner %s ",
                     att != nullptr && att->owner() != nullptr ? att->owner()->type_name() : "");
    }
    // This comes before the trimming because a record added here carries the lateral coedge on
    // both sides, and standardise_ffi_list finds its start and end records by walking the loop
    // over such coedges.
    revise_mixed_ffints(att, open_at_start, open_at_end, univex_at_start, univex_at_end, left_spring, right_spring,
                        left, right);
    trace_lists("\nafter revising mixed ffints ------", left, right);
    left = standardise_ffi_list(left, left_spring, forward);
    right = standardise_ffi_list(right, right_spring, reversed);
    trace_lists("\nafter standardising ffints ------", left, right);
    if (edge != nullptr) {
        // A variable blend's springs run in its v, which is its defining curve's parameter.
        const interval* var_range = var_blend ? &v_range : nullptr;
        if (simple_at_start) {
            // Both springs get the same coedge because do_simple_end_ffints works at the vertex
            // where its coedge starts. The forward coedge therefore stands for the start of the
            // edge, and the reversed one, below, for its end.
            do_simple_end_ffints(left_spring, forward, 0, start, left, var_range);
            do_simple_end_ffints(right_spring, forward, 1, start, right, var_range);
        }
        if (simple_at_end) {
            do_simple_end_ffints(left_spring, reversed, 0, end, left, var_range);
            do_simple_end_ffints(right_spring, reversed, 1, end, right, var_range);
        }
        trace_lists("\nafter adding ffints for simple ends -----", left, right);
    }
    if (tracing(18)) vorn_fprintf(debug_file_ptr, "\ndiscard left remote intervals");
    // The side flag (0 left, 1 right) also tells get_spring_interval which way the spring runs:
    // the right one with the edge, the left one against it.
    discard_remote_intervals(left_spring, edge, left_remote, 0, var_blend, v_range, left);
    if (tracing(18)) vorn_fprintf(debug_file_ptr, "\ndiscard right remote intervals");
    discard_remote_intervals(right_spring, edge, right_remote, 1, var_blend, v_range, right);
    // Rotation comes last, since the stages above can add or free records at the head and so
    // change which record a periodic list begins with.
    rotate_periodic_ffi_list(left, left_spring);
    rotate_periodic_ffi_list(right, right_spring);
    trace_lists("\nafter adjusting lists in periodic case:", left, right);
}

// Works on an end that is open and not univex. It looks at the lateral edges on both sides of the
// blended edge there, decides from their convexity and the corner angles which spring, if either,
// must be cut by the face across its lateral edge, and lets do_mixed_ffints add the crossing. At
// most one of the two springs is cut at an end.
void revise_mixed_ffints(ATTRIB_FFBLEND* att, int open_at_start, int open_at_end, int univex_at_start,
                         int univex_at_end, const curve* left_spring, const curve* right_spring, face_face_int*& left,
                         face_face_int*& right) {
    bool at_start = open_at_start && !univex_at_start;
    bool at_end = open_at_end && !univex_at_end;
    if (!at_start && !at_end) return;
    if (att == nullptr || !is_EDGE(att->owner())) return;
    int convex = att->convex();
    auto* edge = static_cast<EDGE*>(att->owner());
    COEDGE* forward = forward_of(edge);
    COEDGE* reversed = forward != nullptr ? forward->partner() : nullptr;
    if (forward == nullptr || reversed == nullptr) return;
    bool new_capping = new_capping_on();
    if (tracing(40)) {
        vorn_fprintf(debug_file_ptr, "\nrevise_mixed_ffints: for bl_edge ");
        debug_pointer(edge, debug_file_ptr);
    }
    for (int pass = 0; pass < 2; ++pass) {
        bool start = pass == 0;
        if (start ? !at_start : !at_end) continue;
        // At the start vertex the forward coedge begins and the reversed one finishes, so the
        // neighbours there are the forward's previous and the reversed's next. At the end vertex
        // the two roles swap.
        COEDGE* lateral_left = start ? forward->previous() : forward->next();
        COEDGE* lateral_right = start ? reversed->next() : reversed->previous();
        if (lateral_left == nullptr || lateral_right == nullptr) return;
        // An edge between two pieces of the same surface is no real lateral edge, so the search
        // steps across it to the next edge round the vertex. The new coedge still meets the vertex
        // with the same end as the old one, which the reflex calls below depend on. One such edge
        // is crossed per side.
        if (same_surface_edge(lateral_left->edge()) && lateral_left->partner() != nullptr)
            lateral_left = start ? lateral_left->partner()->previous() : lateral_left->partner()->next();
        if (same_surface_edge(lateral_right->edge()) && lateral_right->partner() != nullptr)
            lateral_right = start ? lateral_right->partner()->next() : lateral_right->partner()->previous();
        if (lateral_left == nullptr || lateral_right == nullptr) return;
        bl_ed_convexity cl = bl_edge_mid_convex(lateral_left->edge());
        bl_ed_convexity cr = bl_edge_mid_convex(lateral_right->edge());
        if (lateral_left->partner() == nullptr || lateral_right->partner() == nullptr) return;
        // The choice below needs a definite convex or concave kind on both sides, so an undefined
        // or cusped lateral edge ends the blend with an error.
        if (cl == bl_ed_undefined_cvxty || cl == bl_ed_cusp || cr == bl_ed_undefined_cvxty || cr == bl_ed_cusp)
            sys_error(blending_error_code(BL_END_TOO_CMPLX));
        // "Same" means that the lateral edge is convex when the blend is convex, or concave when
        // it is concave; smooth edges are sorted by their convex or concave variety too.
        bool left_same = convex_kind(cl) == (convex != 0), left_smooth = smooth_kind(cl);
        bool right_same = convex_kind(cr) == (convex != 0), right_smooth = smooth_kind(cr);
        if (tracing(40)) {
            vorn_fprintf(debug_file_ptr, "\nleft same %s left smooth %s", tf(left_same), tf(left_smooth));
            vorn_fprintf(debug_file_ptr, "\nright same %s right smooth %s", tf(right_same), tf(right_smooth));
        }
        // The box reaches twice the blend size from the vertex in each axis direction: a size of 3
        // gives d = 6 and a box 12 across. It matters just for extending the lateral surface.
        double d = 2.0 * att->blend_size(start ? 1 : 0);
        VERTEX* end_vertex = start ? forward->start() : forward->end();
        position p = vertex_point(end_vertex);
        box region(p - vector(d, d, d), p + vector(d, d, d));
        // With both sides smooth, or both of the blend's own convexity, the end is not mixed and
        // needs no cut.
        if ((left_smooth && right_smooth) || (left_same && right_same)) continue;
        bool cut_left, cut_right = false;
        if (start) {
            // reflex takes two coedges of which the first ends and the second starts at the
            // vertex, hence the argument order. The left spring is cut when a sharp lateral edge
            // of the blend's convexity makes a reflex corner with the blended edge, or when the
            // left edge is smooth and the two lateral edges make one. The right side is tried when
            // the left fails.
            cut_left = (left_same && !left_smooth && reflex(lateral_left, forward, 1)) ||
                       (left_smooth && reflex(lateral_left, lateral_right, 1));
            if (!cut_left)
                cut_right = (right_same && !right_smooth && reflex(reversed, lateral_right, 1)) ||
                            (right_smooth && reflex(lateral_left, lateral_right, 0));
        } else {
            // At the end vertex the directions are turned round: the forward coedge and the right
            // lateral one arrive, while the left lateral one and the reversed coedge leave. The
            // tests are those of the start with their arguments swapped to suit.
            cut_left = (left_same && !left_smooth && reflex(forward, lateral_left, 1)) ||
                       (left_smooth && reflex(lateral_right, lateral_left, 0));
            if (!cut_left)
                cut_right = (right_same && !right_smooth && reflex(lateral_right, reversed, 0)) ||
                            (right_smooth && reflex(lateral_right, lateral_left, 1));
        }
        if (!cut_left && !cut_right) continue;
        // The coedge passed on must start at the vertex being treated, as do_mixed_ffints takes
        // its start as the end point of the blend.
        COEDGE* blend_coedge = start ? forward : reversed;
        COEDGE* winged = cut_left ? lateral_left : lateral_right;
        const curve* spring = cut_left ? left_spring : right_spring;
        face_face_int*& list = cut_left ? left : right;
        FACE* lateral_face = winged->partner()->loop()->face();
        if (lateral_face->geometry() == nullptr || !lateral_face->geometry()->has_equation()) continue;
        // A copy is used because it may be negated or extended, and the face's own surface must
        // stay as it is unless an extension proves useful.
        std::unique_ptr<surface> lateral(lateral_face->geometry()->equation().make_copy());
        // The crossings are sorted by whether the spring is in or out of the surface, so its
        // normal has to agree with that of the face.
        if (lateral_face->sense() == REVERSED) lateral->negate();
        int ok = do_mixed_ffints(spring, lateral.get(), blend_coedge, winged, convex, list);
        // A zero result means no usable crossing was found. Just a spline surface gets a second
        // try, after being extended near the vertex.
        if (!ok && lateral->type() == spline_type) {
            // extend_lateral_surface gives null when the surface did not grow, and the second try
            // is then skipped, as it would repeat the first.
            std::unique_ptr<surface> extended(new_capping ? extend_lateral_surface(lateral.get(), p, region)
                                                          : extend_spline(*lateral, d));
            if (extended) {
                ok = do_mixed_ffints(spring, extended.get(), blend_coedge, winged, convex, list);
                if (ok) {
                    // The face gets a surface entity of its own through the backed-up setter, so
                    // the roll back of a failed blend puts the old one back.
                    lateral_face->set_geometry(make_surface(*extended));
                    // The surface was already negated for a reversed face, so the face must now be
                    // forward; keeping the old sense would turn its normal round.
                    lateral_face->set_sense(FORWARD);
                }
            }
        }
        // With the new capping a missing cut is tolerated and the list is left as it was;
        // otherwise it ends the blend.
        if (!ok && !new_capping) sys_error(blending_error_code(BL_NO_CUTS_MIXED));
    }
}

// Intersects the spring with the lateral surface, chooses one crossing and tries to insert it as a
// record of the list. It returns 0 with the list untouched when there is no suitable crossing. It
// returns 1 once one is chosen, even if the record is then rejected as a duplicate or as
// contradicting its neighbours, so the caller does not extend the surface in vain.
int do_mixed_ffints(const curve* spring, const surface* lateral, COEDGE* bl_coedge, COEDGE* winged_coedge, int convex,
                    face_face_int*& list) {
    if (spring == nullptr || lateral == nullptr) return 0;
    FACE* on_face = winged_coedge->loop() != nullptr ? winged_coedge->loop()->face() : nullptr;
    // True when the winged coedge runs into the blend's end vertex, false when it leaves from
    // there. This decides the direction of crossing wanted, the end of the edge used and the
    // containments of the record.
    bool int_at_lat_cur_end = bl_coedge->start() == winged_coedge->end();
    // For a convex blend the spring is to leave the surface's inside when the winged coedge starts
    // at the vertex; for a concave one, when it ends there.
    bool leaves_face = (convex != 0) != int_at_lat_cur_end;
    position p = bl_coedge->start_pos();
    bool periodic = spring->periodic();
    if (tracing(30)) {
        vorn_fprintf(debug_file_ptr, "\ndo_mixed_ffints starting for");
        vorn_fprintf(debug_file_ptr, "\n\tint_at_lat_cur_end %s", tf(int_at_lat_cur_end));
        vorn_fprintf(debug_file_ptr, "\n\tspr_cur_leaves_nr_face %s", tf(leaves_face));
        vorn_fprintf(debug_file_ptr, "\n\tperiodic %s", tf(periodic));
    }
    box region = on_face != nullptr ? get_face_box(on_face) : box();
    curve_surf_int* points = int_cur_sur(*spring, *lateral, curve_bounds(*spring), region);
    if (points == nullptr) return 0;
    // When a leaving crossing is wanted the chain is turned round, so the search below takes the
    // last match in the intersector's order instead of the first.
    if (leaves_face && points->next != nullptr) {
        curve_surf_int* reversed_points = nullptr;
        while (points != nullptr) {
            curve_surf_int* next = points->next;
            points->next = reversed_points;
            reversed_points = points;
            points = next;
        }
        points = reversed_points;
    }
    curve_surf_int* chosen = nullptr;
    // Clear crossings come first: below the point the spring must be inside if it is to leave and
    // outside if it is to enter.
    for (curve_surf_int* x = points; x != nullptr && chosen == nullptr; x = x->next)
        if ((x->low_rel == curve_in || x->low_rel == curve_out) && (x->low_rel == curve_in) == leaves_face) chosen = x;
    // With no clear crossing, a tangential one will do. Its direction is not tested, so the one
    // nearest the blend's end vertex is taken.
    if (chosen == nullptr) {
        double best = 0.0;
        for (curve_surf_int* x = points; x != nullptr; x = x->next) {
            if (x->low_rel != curve_in_tangent && x->low_rel != curve_out_tangent) continue;
            double dist = (x->int_point - p).len();
            if (chosen == nullptr || dist < best) {
                chosen = x;
                best = dist;
            }
        }
    }
    if (chosen == nullptr) {
        if (tracing(30)) vorn_fprintf(debug_file_ptr, "\nno cuts mixed - extend surf and try again");
        delete_curve_surf_ints(points);
        return 0;
    }
    face_face_int* r = make_spring_ffi(chosen->param, chosen->int_point);
    r->coedge1 = winged_coedge;
    r->coedge2 = winged_coedge;
    EDGE* e = winged_coedge->edge();
    // Turns an end of the coedge into an end of the edge. A reversed coedge that ends at the
    // vertex has the edge's start there, and so has a forward coedge that starts there; the other
    // two cases give the edge's end.
    bool use_start = (winged_coedge->sense() == REVERSED) == int_at_lat_cur_end;
    double edge_par = use_start ? e->start_param() : e->end_param();
    // A reversed edge runs against its curve, so the curve's parameter is the negated edge
    // parameter.
    double on_curve = e->sense() == REVERSED ? -edge_par : edge_par;
    double step = curve_param_step(edge_curve(e), on_curve, 10.0 * resabs);
    // The parameter is put slightly beyond the end of the edge, by about ten resabs of length. On
    // an edge from 2 to 5 with a step of 0.01 the record gets 1.99 or 5.01.
    r->edge_param = r->edge_param2 = use_start ? edge_par - step : edge_par + step;
    // If the winged coedge starts at the vertex the record is an entry, and if it ends there an
    // exit.
    if (!int_at_lat_cur_end) {
        r->low_cont = cont_out;
        r->high_cont = cont_in;
    } else {
        r->low_cont = cont_in;
        r->high_cont = cont_out;
    }
    bool placed = true;
    face_face_int* prev = nullptr;
    face_face_int* next = list;
    // Finds the neighbours by parameter: with records at 1, 4 and 9 and a new one at 6, prev is 4
    // and next is 9. A record at the same point in space stops the walk, since a second crossing
    // there would upset the pairing of entries and exits.
    for (face_face_int* x = list; x != nullptr; x = x->next) {
        if ((x->int_point - r->int_point).len() < resabs) {
            placed = false;
            if (tracing(30)) vorn_fprintf(debug_file_ptr, "\n\tAlready an ffi there");
            break;
        }
        if (x->param > r->param) {
            next = x;
            break;
        }
        prev = x;
        next = x->next;
    }
    if (placed) {
        // Reads the containment that the neighbour gives for the inside of the new record: the
        // next record for an entry, the previous one for an exit. With no neighbour there, a
        // periodic spring wraps round the list and an open one asks the record on the other side.
        // An empty list leaves it at in, so the record is accepted.
        containment v = cont_in;
        if (r->high_cont == cont_in) {
            if (next != nullptr)
                v = next->low_cont;
            else if (periodic && list != nullptr)
                v = list->low_cont;
            else if (!periodic && prev != nullptr)
                v = prev->high_cont;
        } else if (r->low_cont == cont_in) {
            if (prev != nullptr)
                v = prev->high_cont;
            else if (periodic && list != nullptr)
                v = last_of(list)->high_cont;
            else if (!periodic && next != nullptr)
                v = next->low_cont;
        }
        // The neighbour says that the stretch is outside where the new record says it is inside,
        // so the record cannot be fitted in.
        if (v == cont_out) {
            placed = false;
            if (tracing(30)) vorn_fprintf(debug_file_ptr, "\n\tContainments wrong");
        }
    }
    if (placed) {
        r->next = next;
        if (prev != nullptr)
            prev->next = r;
        else
            list = r;
        // On an open spring nothing before the new entry, or after the new exit, belongs to the
        // blend. An entry at 6 put between 4 and 9 frees 4 and what precedes it. The chain is cut
        // before del_ffi, which would otherwise free the new record too. A periodic spring has no
        // such ends and keeps its records.
        if (!periodic) {
            if (r->low_cont == cont_out && prev != nullptr) {
                face_face_int* gone = list;
                list = r;
                prev->next = nullptr;
                del_ffi(gone);
            } else if (r->high_cont == cont_out && r->next != nullptr) {
                del_ffi(r->next);
                r->next = nullptr;
            }
        }
    } else {
        // A rejected record was not linked to the list, so it has to be freed here.
        del_ffi(r);
    }
    delete_curve_surf_ints(points);
    return 1;
}

// Adds to one spring's list a crossing at the vertex where bl_coedge starts. It first finds the
// spring's point and parameter there, then inserts a record that opens or closes an inside
// stretch, adjusting neighbours whose containment it changes. No record is added when the spring
// passes through the vertex itself or the stretch there is already outside.
void do_simple_end_ffints(const curve* spring, COEDGE* bl_coedge, int right, segend* this_segend,
                          face_face_int*& list, const interval* v_range) {
    if (spring == nullptr || bl_coedge == nullptr) return;
    bool fwd = bl_coedge->sense() == FORWARD;
    VERTEX* v = bl_coedge->start();
    EDGE* edge = bl_coedge->edge();
    bool bl_vertex = false; // vertex blends are not built yet
    // The spring's parameter at the end: the edge's, or a variable blend's v there (on a
    // defining curve of a sequence of edges it is not the edge's own).
    double t = fwd ? edge->start_param() : edge->end_param();
    // A variable blend passes its v range, whose ends replace those of the edge.
    if (v_range != nullptr && !v_range->empty()) t = fwd ? v_range->start_pt() : v_range->end_pt();
    // The left spring runs against the edge, so its parameter is the negated one: an edge
    // parameter of 3 becomes 3 on the right and -3 on the left.
    double s = right ? t : -t;
    if (tracing(40))
        vorn_fprintf(debug_file_ptr, "\n\ndo_simple_end_ffints: %st side at %s bl_coedge ", right ? "righ" : "lef",
                     fwd ? "start" : "end");
    bool bldcur = std::string(spring->type_name()) == "bldcur-intcurve";
    position q;
    if (this_segend != nullptr) {
        const intercept& side = right ? this_segend->right_intercept : this_segend->left_intercept;
        // The start of the sheet's coedge is preferred when a cross coedge exists; otherwise the
        // position stored in the intercept serves.
        q = this_segend->cross_sh_coed != nullptr && side.sheet_vtx != nullptr ? side.sheet_vtx->start_pos() : side.pos;
        if (spring->type() == ellipse_type) {
            s = spring->param(q);
        } else if (!bldcur) {
            // The estimate is clamped to the range of an open spring before it serves as a guess:
            // on a range from 0 to 10, 10.2 becomes 10.
            if (!spring->periodic()) {
                interval r = spring->param_range();
                if (r.bounded_below() && s < r.start_pt()) s = r.start_pt();
                if (r.bounded_above() && s > r.end_pt()) s = r.end_pt();
            }
            s = spring->param(q, &s);
        } else {
            s = spring->param(q);
        }
    } else if (bldcur) {
        // Without end data, the point on this kind of spring is the foot of the perpendicular from
        // the vertex, as the edge's parameter is not used to evaluate it.
        position foot;
        double actual = s;
        spring->point_perp(vertex_point(v), foot, nullptr, &actual);
        q = foot;
        s = actual;
    } else {
        q = spring->eval_position(s);
    }
    // The spring meets the vertex itself, so there is no separate crossing to record.
    if ((q - vertex_point(v)).len() < resabs) return;
    // True when the blend lies above the new record on the spring. That holds for the right spring
    // at the edge's start and the left one at its end; in the other two cases the blend lies
    // below.
    int low_par = (right != 0) == fwd;
    s = bring_to_range(s, spring, &low_par);
    face_face_int* r = make_spring_ffi(s, q);
    bool used = true;
    if (list == nullptr) {
        set_out_in(r, low_par);
        list = r;
    } else if (s < list->param) {
        // The list starts inside, so the new entry can open that first stretch. It goes in front
        // and takes the old head's lower containment as its upper one.
        if (!bl_vertex && low_par && in_or_on(list->low_cont)) {
            r->low_cont = cont_out;
            r->high_cont = list->low_cont;
            r->next = list;
            list = r;
            // On a periodic spring the part below the new head is the part above the tail, which
            // is now outside. Trailing records that begin outside, or are inside on both sides,
            // are freed until one is left that can close the last stretch.
            if (spring->periodic()) {
                walk_bound bound(2 * (1 + ffi_list_length(list)), walk_error());
                for (;;) {
                    bound.step();
                    face_face_int* f = last_of(list);
                    face_face_int* g = record_before(list, f);
                    if (g == nullptr || g->low_cont == cont_in) break;
                    if (!(f->low_cont == cont_out || (f->low_cont == cont_in && f->high_cont == cont_in))) break;
                    free_after(list, g);
                }
                last_of(list)->high_cont = cont_out;
            }
        } else {
            set_out_in(r, low_par);
            // A head that does the same job further along is replaced: a new entry at 2 takes the
            // place of an entry at 3. Otherwise the new record is simply put in front.
            if ((!low_par && in_or_on(list->low_cont)) || (low_par && in_or_on(list->high_cont)))
                replace_record(list, list, r);
            else {
                r->next = list;
                list = r;
            }
        }
    } else {
        face_face_int* p = nullptr;
        // p is the last record not beyond s. It is not null, because this branch is reached with s
        // at or above the head's parameter.
        for (face_face_int* x = list; x != nullptr && x->param <= s; x = x->next) p = x;
        // A record at the end point on another edge: the spring runs into that edge just where
        // the blend ends. A record on no coedge is the spring's own end (a variable round's
        // spring stops at its mate's section), not a crossing.
        auto own_end = [](const face_face_int* x) { return x->coedge1 == nullptr && x->coedge2 == nullptr; };
        for (face_face_int* near_record : {p, p->next}) {
            if (near_record != nullptr && (near_record->int_point - q).len() < resabs && !own_end(near_record) &&
                !on_blended_edge(near_record->coedge1, edge) && !on_blended_edge(near_record->coedge2, edge)) {
                // The record is not in the list yet, so it is freed before the error is raised.
                del_ffi(r);
                sys_error(blending_error_code(BL_BLEND_TOO_BIG));
            }
        }
        if (!bl_vertex) {
            // The stretch from p to the next record is inside, and the new entry splits it: the
            // part below s becomes outside, so p's upper side changes too.
            if (low_par && p->next != nullptr && p->next->low_cont != cont_out) {
                r->low_cont = cont_out;
                r->high_cont = p->next->low_cont;
                r->next = p->next;
                p->next = r;
                p->high_cont = cont_out;
            } else if (!low_par && p->high_cont != cont_out) {
                // Closes the stretch that p opens. With an entry at 2, an exit at 9 and s = 5, the
                // list becomes entry 2, exit 5 and a record at 9 that is out on both sides, which
                // discard_remote_intervals can then free as no entry.
                r->low_cont = p->high_cont;
                r->high_cont = cont_out;
                r->next = p->next;
                p->next = r;
                if (r->next != nullptr)
                    r->next->low_cont = cont_out;
                else if (spring->periodic()) {
                    // The new exit is the last record, so the outside runs on across the seam to
                    // the head. Leading records that end outside, or lie within an inside run that
                    // goes on, are freed, stopping at the new record, and the head's lower side is
                    // then marked as outside.
                    walk_bound bound(2 * (1 + ffi_list_length(list)), walk_error());
                    for (;;) {
                        bound.step();
                        face_face_int* f = list;
                        bool drop = f->high_cont == cont_out || (f->low_cont == cont_in && f->high_cont == cont_in &&
                                                                 f->next != nullptr && f->next->high_cont == cont_in);
                        if (!drop || f == r) break;
                        free_after(list, nullptr);
                    }
                    list->low_cont = cont_out;
                }
            } else {
                used = false;
            }
        } else {
            set_out_in(r, low_par);
            if ((!low_par && in_or_on(p->low_cont)) || (low_par && in_or_on(p->high_cont))) {
                face_face_int* before = record_before(list, p);
                replace_record(list, p, r);
                if (before != nullptr && before->high_cont == cont_on) r->low_cont = cont_on;
            } else if (p->next != nullptr &&
                       ((low_par && in_or_on(p->next->high_cont)) || (!low_par && in_or_on(p->next->low_cont)))) {
                replace_record(list, p->next, r);
            } else {
                r->next = p->next;
                p->next = r;
            }
        }
    }
    if (tracing(40)) {
        vorn_fprintf(debug_file_ptr, "\n\tnew_ff_int%s used: ff_ints are:\n", used ? "" : " not");
        print_ff_int_list(list, debug_file_ptr);
    }
    // This waits until after the trace, and is needed because an unused record belongs to no list.
    if (!used) del_ffi(r);
}

// Gives the stretch of spring that lies alongside the blended edge, as an interval in the spring's
// direction. It returns 0, with the result untouched, when a spring or edge is missing or the two
// ends cannot be told apart.
int get_spring_interval(const curve* spring, EDGE* edge, int remote, int forward, int var_blend, interval v_range,
                        curve_interval& result) {
    if (spring == nullptr || edge == nullptr) return 0;
    if (var_blend) {
        // The left spring runs against v, so the range is negated and its ends swapped: 2 to 5
        // becomes -5 to -2.
        result = forward ? curve_interval(v_range.start_pt(), v_range.end_pt(), spring)
                         : curve_interval(-v_range.end_pt(), -v_range.start_pt(), spring);
        return 1;
    }
    double ts = 0.0, te = 0.0;
    position fs, fe;
    bool interpolated = spring->type() == intcurve_type;
    // The edge's parameters are useful as guesses just on an interpolated spring beside its own
    // edge; a remote spring need not follow the edge's parameters.
    bool guesses = interpolated && !remote && std::string(spring->type_name()) != "bldcur-intcurve";
    double gs = forward ? edge->start_param() : -edge->start_param();
    double ge = forward ? edge->end_param() : -edge->end_param();
    spring->point_perp(edge->start_pos(), fs, guesses ? &gs : nullptr, &ts);
    spring->point_perp(edge->end_pos(), fe, guesses ? &ge : nullptr, &te);
    // The feet of the perpendiculars come in the opposite order to the guesses, so one has landed
    // on the wrong part of the curve. With guesses 0 and 4 but feet 3 and 1, the guesses are used.
    if (interpolated && !spring->periodic() && guesses && ((gs < ge) != (ts < te))) {
        ts = gs;
        te = ge;
    }
    // The vertices are distinct but their feet coincide, so there is no stretch to compare with,
    // and discard_remote_intervals then leaves its list alone.
    if ((edge->start_pos() - edge->end_pos()).len() > resabs && (fs - fe).len() < resabs) {
        if (tracing(30)) vorn_fprintf(debug_file_ptr, "\ncurve_interval not found");
        return 0;
    }
    // On the left spring the edge's end comes first, so the feet are swapped to keep the interval
    // ascending.
    result = forward ? curve_interval(ts, te, spring) : curve_interval(te, ts, spring);
    if (tracing(30)) {
        vorn_fprintf(debug_file_ptr, "\ncurve_interval found: ");
        result.debug(debug_file_ptr);
    }
    return 1;
}

// Walks the loop backward from the coedge where the spring enters to the one where it leaves, and
// tells whether the blended edge is met on the way. The answer is 0 if either coedge is missing or
// they lie in different loops.
int loop_contains_bl_edge(face_face_int* first, face_face_int* last, EDGE* edge) {
    COEDGE* c = first != nullptr ? first->coedge1 : nullptr;
    COEDGE* c2 = last != nullptr ? last->coedge2 : nullptr;
    if (c == nullptr || c2 == nullptr || c->owner() != c2->owner()) return 0;
    bool found = false;
    walk_loop(
        c, walk_error(),
        [&](COEDGE* x) {
            // The closing coedge is tested before its edge, so meeting the blended edge there does
            // not count.
            if (x == c2) return false;
            if (x->edge() == edge) found = true;
            return !found;
        },
        /*backward=*/true);
    if (found && tracing(30)) vorn_fprintf(debug_file_ptr, "\nloop_contains_bl_edge returning true");
    return found ? 1 : 0;
}

// Pairs entries with exits along the list and frees the stretches that are disjoint from the part
// of spring beside the edge. With that part from 0 to 5, a stretch from 1 to 4 stays, while one
// from 7 to 9 goes unless the blended edge lies on the boundary between its two crossings. A list
// of one record and a closed edge are left as they are.
void discard_remote_intervals(const curve* spring, EDGE* edge, int remote, int right, int var_blend, interval v_range,
                              face_face_int*& list) {
    if (edge == nullptr || spring == nullptr || list == nullptr || list->next == nullptr) return;
    if (edge->start() == edge->end()) return;
    curve_interval alongside(0, spring);
    if (!get_spring_interval(spring, edge, remote, right, var_blend, v_range, alongside)) return;
    if (tracing(30)) {
        vorn_fprintf(debug_file_ptr, "\nat start of call to discard_remote_intervals, list is\n");
        print_ff_int_list(list, debug_file_ptr);
    }
    face_face_int* kept = nullptr; // the last record kept before `first`
    // A list that does not begin with an entry has its first stretch open at the low end; first is
    // then null and the head serves as its close.
    face_face_int* first = is_entry(list) ? list : nullptr;
    face_face_int* last = first == nullptr ? list : nullptr;
    int n = 0;
    for (face_face_int* x = list; x != nullptr; x = x->next) ++n;
    walk_bound bound(2 * n + 2, walk_error());
    for (;;) {
        bound.step();
        // Records between an exit and the next entry bound no inside stretch and are dropped.
        while (first != nullptr && !is_entry(first)) {
            free_after(list, kept);
            first = kept != nullptr ? kept->next : list;
        }
        if (first != nullptr) {
            // Records between the entry and its exit belong to the stretch and are kept or freed
            // with it.
            last = first->next;
            while (last != nullptr && !is_exit(last)) last = last->next;
        }
        if (first == nullptr && last == nullptr) break;
        // Saved now, since last may be freed below.
        face_face_int* after = last != nullptr ? last->next : nullptr;
        bool dropped = false;
        if (first == nullptr) {
            // This stretch has no entry, so it is taken as reaching back without limit from its
            // exit.
            if (disjoint(curve_interval(0, last->param, spring), alongside)) {
                while (list != after) free_after(list, nullptr);
                dropped = true;
            }
        } else if (last == nullptr) {
            // This stretch has no exit, so it is taken as running on without limit, and what
            // remains of the list goes with it.
            if (disjoint(curve_interval(1, first->param, spring), alongside)) {
                while ((kept != nullptr ? kept->next : list) != nullptr) free_after(list, kept);
                dropped = true;
            }
        } else if (disjoint(curve_interval(first->param, last->param, spring), alongside) &&
                   !loop_contains_bl_edge(first, last, edge)) {
            while ((kept != nullptr ? kept->next : list) != after) free_after(list, kept);
            dropped = true;
        }
        if (tracing(40)) vorn_fprintf(debug_file_ptr, "Interval %s removed\n", dropped ? "WAS" : "was NOT");
        // A kept stretch moves the anchor on, so later removals start after it. If last is null
        // here, so is after, and the loop ends before the anchor is used again.
        if (!dropped) kept = last;
        first = after;
        last = nullptr;
        if (first == nullptr) break;
    }
    if (tracing(30)) {
        vorn_fprintf(debug_file_ptr, "\nafter call to discard_remote_intervals, list is\n");
        print_ff_int_list(list, debug_file_ptr);
    }
}

// Tells whether the faces on both sides of the edge lie on the same surface with matching
// orientation. A missing face or geometry gives 0, so the edge is then treated as a real one.
int same_surface_edge(EDGE* edge) {
    COEDGE* c = edge != nullptr ? edge->coedge() : nullptr;
    COEDGE* c2 = c != nullptr ? c->partner() : nullptr;
    FACE* f1 = c != nullptr && c->loop() != nullptr ? c->loop()->face() : nullptr;
    FACE* f2 = c2 != nullptr && c2->loop() != nullptr ? c2->loop()->face() : nullptr;
    if (f1 == nullptr || f2 == nullptr || f1->geometry() == nullptr || f2->geometry() == nullptr) {
        if (tracing(30)) vorn_fprintf(debug_file_ptr, "\tnull surface\n");
        return 0;
    }
    bool s2 = f2->sense() == REVERSED;
    // Partner coedges normally run in opposite senses. If they run the same way the two faces are
    // oriented against each other, so the second side is flipped before the comparison.
    if (c->sense() == c2->sense()) s2 = !s2;
    return same_surfaces(f1->geometry(), f1->sense() == REVERSED, f2->geometry(), s2);
}

// Extends a copy, leaving the given surface unchanged, and hands it to the caller to own. Null
// means that neither parameter range grew.
surface* extend_lateral_surface(const surface* s, const position& p, const box& b) {
    if (s == nullptr) return nullptr;
    std::unique_ptr<surface> copy(s->make_copy());
    par_box before = s->param_range();
    cap_extend_surface(*copy, p, b);
    par_box after = copy->param_range();
    auto grew = [](const interval& was, const interval& now) {
        // An unbounded range has no length to compare and counts as not grown. A finite one must
        // gain at least resnor: from 0 to 1 up to 0 to 1.5 passes, with a gain of 0.5.
        if (!was.finite() || !now.finite()) return false;
        return now.length() - was.length() >= resnor;
    };
    if (!grew(before.u_range(), after.u_range()) && !grew(before.v_range(), after.v_range())) return nullptr;
    return copy.release();
}

// Tests the vertex where bl_coedge starts. If the edge before it in its own loop is also the edge
// after its partner, the blended edge meets one other edge there; that edge must differ from the
// blended one and continue in the same direction.
int simple(COEDGE* bl_coedge, ENTITY_LIST& blends) {
    bool result = false;
    COEDGE* previous = bl_coedge->previous();
    COEDGE* partner = bl_coedge->partner();
    if (previous != nullptr && partner != nullptr && partner->next() != nullptr &&
        previous->edge() == partner->next()->edge() && previous->edge() != bl_coedge->edge() &&
        same_dir(previous, bl_coedge)) {
        result = true;
    }
    // Past the one-other-edge case the vertex must carry a vertex blend of the list, which
    // cannot be met until vertex blends are built.
    (void)blends;
    if (tracing(30)) vorn_fprintf(debug_file_ptr, "\n\tsimple returning %s", tf(result));
    return result ? 1 : 0;
}

namespace {

// How far into each coedge (as a fraction of its parameter range) a cusp corner is probed: the
// two curves part to second order there, well above resabs for any curve the corner can have.
constexpr double cusp_probe_fraction = 0.125;

}  // namespace

// Tells whether the face's corner between a and b exceeds a straight angle; a must end where b
// starts. The sign of the triple product of the two directions and the face normal decides. With
// the normal along z and a along x, b along y turns left and gives 1, not reflex; b along minus y
// gives -1, reflex.
int reflex(COEDGE* a, COEDGE* b, int at_end_of_a) {
    unit_vector a_dir = coedge_end_dir(a);
    unit_vector b_dir = coedge_start_dir(b);
    unit_vector normal = at_end_of_a ? coedge_end_norm(a) : coedge_start_norm(b);
    const double turn = (a_dir * b_dir) % normal;
    bool result = turn < 0.0;
    // A near-zero turn also occurs when b carries straight on from a, so the dot product is needed
    // to pick out the case where the path doubles back.
    if (std::fabs(turn) < resnor && a_dir % b_dir < 0.0) {
        // A cusp: a arrives along the way b leaves, and the sign of the turn is noise. The face
        // lies to the left of b; the corner is reflex (the face wraps round it) when a, seen
        // back from the corner, runs on b's right, and a thin wedge of face otherwise.
        const interval ra = coedge_param_range(a), rb = coedge_param_range(b);
        // The probe on a goes back from its end and the one on b forward from its start: with
        // ranges of 0 to 8 they sit at 7 and 1.
        const position on_a = coedge_param_pos(a, ra.end_pt() - cusp_probe_fraction * ra.length());
        const position on_b = coedge_param_pos(b, rb.start_pt() + cusp_probe_fraction * rb.length());
        // The normal crossed with b's direction points to b's left, so a negative product puts a
        // on the right.
        result = (on_a - on_b) % (normal * b_dir) < 0.0;
    }
    if (tracing(40)) vorn_fprintf(debug_file_ptr, "\nreflex %s", tf(result));
    return result ? 1 : 0;
}
