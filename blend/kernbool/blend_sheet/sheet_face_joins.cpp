// Joins of two sheet faces that meet along coincident cross edges: the two edges become one,
// the neighbouring coincident edges too, and an edge whose convexity changes along it is split
// where the two intersection branches of its faces' surfaces meet.
#include <cmath>
#include <memory>

#include "crossor/edge_convexity.hxx"
#include "crossor/surf_surf.hxx"
#include "rondix/blend_debug.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/segment_records.hxx"
#include "rondix/sheet_face_topology.hxx"
#include "setrix/intersection_sewing.hxx"
#include "setrix/stitching.hxx"
#include "solcore/bounded_walks.hxx"
#include "solcore/curve.hxx"
#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_differentials.hxx"
#include "toplix/euler_ops.hxx"

namespace {

bool tracing(int level) { return blend1_module_header.on(level); }
const char* tf(bool b) { return b ? "T" : "F"; }
// The comparison is strict: points exactly resabs apart do not count as the same.
bool near(const position& a, const position& b) { return (a - b).len() < resabs; }
// Answers null for a null coedge or one without a loop, so callers can pass partners and
// neighbours unchecked.
FACE* face_of(const COEDGE* c) { return c != nullptr && c->loop() != nullptr ? c->loop()->face() : nullptr; }

void trace_pointer(const char* label, const void* p) {
    vorn_fprintf(debug_file_ptr, "%s", label);
    debug_pointer(p, debug_file_ptr);
}

// The edge's forward coedge (its first, or that one's partner when the first is reversed).
COEDGE* forward_coedge(EDGE* e) {
    // An edge without coedges gives null, and a reversed coedge that has no partner comes back as
    // it is.
    COEDGE* c = e->coedge();
    return c != nullptr && c->sense() == REVERSED && c->partner() != nullptr ? c->partner() : c;
}

// Puts `made` on a new vertex at `at` between e's body and its old end: e ends at the new
// vertex, the new edge runs on to e's old end, and a coedge of it follows each of e's two.
EDGE* split_at(EDGE* e, const position& at, CURVE* curve_of_new, PCURVE* forward_pcurve, PCURVE* reversed_pcurve,
               COEDGE*& new_forward, COEDGE*& new_reversed) {
    VERTEX* old_end = e->end();
    auto* middle = new VERTEX(new APOINT(at));
    auto* piece = new EDGE(middle, old_end, curve_of_new, FORWARD);
    // The old end is no longer on e, so if that vertex records e as one of its edges the record
    // moves to the new edge; otherwise it is left alone.
    if (old_end->edge_linked(e)) {
        old_end->delete_edge(e);
        old_end->add_edge(piece);
    }
    e->set_end(middle);
    // The stored range reached to the old end and no longer fits the shortened edge, so it is
    // dropped.
    e->set_param_range(nullptr);
    middle->set_edge(e);
    COEDGE* c = forward_coedge(e);
    COEDGE* d = c != nullptr ? c->partner() : nullptr;
    new_forward = nullptr;
    new_reversed = nullptr;
    if (c != nullptr) {
        // The forward coedge runs from e's start to the new vertex, so the new edge's coedge goes
        // between it and its old next.
        new_forward = new COEDGE(piece, FORWARD, c, c->next());
        new_forward->set_owner(c->owner());
        new_forward->set_geometry(forward_pcurve);
    }
    if (d != nullptr) {
        // On the other side the loop runs from the old end back towards e's start, so it meets the
        // new edge first: the new coedge goes before d, not after it.
        new_reversed = new COEDGE(piece, REVERSED, d->previous(), d);
        new_reversed->set_owner(d->owner());
        new_reversed->set_geometry(reversed_pcurve);
    }
    return piece;
}

// The surface of the face beside the coedge, taken in the face's sense.
std::unique_ptr<surface> face_surface(const COEDGE* c) {
    FACE* f = face_of(c);
    if (f == nullptr || f->geometry() == nullptr || !f->geometry()->has_equation()) return nullptr;
    // The work is done on a copy because negating the face's own equation would turn the surface
    // stored in the model.
    std::unique_ptr<surface> s(f->geometry()->equation().make_copy());
    if (f->sense() == REVERSED) s->negate();
    return s;
}

// Curve and parameter curves are turned together so that they keep matching, and the parameter
// changes sign with them: a point at t = 2 is at t = -2 on the turned curve. The record itself is
// changed, so later readers of it see the turned branch.
void negate_branch(surf_surf_int* ssi, double& t) {
    ssi->cur->negate();
    if (ssi->pcurve1 != nullptr) ssi->pcurve1->negate();
    if (ssi->pcurve2 != nullptr) ssi->pcurve2->negate();
    t = -t;
}

bool convex_kind(bl_ed_convexity c) { return c == bl_ed_convex; }
bool concave_kind(bl_ed_convexity c) { return c == bl_ed_concave; }

// An edge convex at one end and concave at the other is split where the intersection
// branches of its two faces' surfaces meet. Answers false when a split was due but the branch
// gives no point to split at.
bool split_mixed_convexity(EDGE* e) {
    bl_ed_convexity at_start = bl_edge_param_convex(e, e->start_param());
    bl_ed_convexity at_end = bl_edge_param_convex(e, e->end_param());
    // Only exactly opposite ends count. If either end has some value other than convex or concave,
    // the edge is left whole and the answer is true.
    bool mixed = (convex_kind(at_start) && concave_kind(at_end)) || (concave_kind(at_start) && convex_kind(at_end));
    if (!mixed) return true;
    COEDGE* c = e->coedge();
    std::unique_ptr<surface> s1 = face_surface(c);
    std::unique_ptr<surface> s2 = face_surface(c != nullptr ? c->partner() : nullptr);
    if (!s1 || !s2) return true;
    // The edge's box confines the intersection to the neighbourhood of e; the result is a list,
    // from which the branches through e's two ends are picked.
    surf_surf_int* ints = int_surf_surf(*s1, nullptr, nullptr, *s2, nullptr, nullptr, get_edge_box(e));
    surf_surf_int* start_ssi = nullptr;
    surf_surf_int* end_ssi = nullptr;
    double start_par = 0.0, end_par = 0.0;
    position start_point = e->start_pos(), end_point = e->end_pos();
    // The search stops once both branches are found. One record can serve only one end: when it
    // matches the start it is not tried for the end, so the two branches are always different
    // records.
    for (surf_surf_int* x = ints; x != nullptr && (start_ssi == nullptr || end_ssi == nullptr); x = x->next) {
        if (x->cur == nullptr) continue;
        if (tracing(40)) trace_pointer("\n\ttesting curve ", x);
        double t = 0.0;
        // Lying on the curve is not enough, as a closed curve can pass through the point outside
        // the stretch that belongs to this branch; in_range rules that out.
        if (start_ssi == nullptr && x->cur->test_point_tol(start_point, resabs, nullptr, &t) &&
            in_range(x, start_point, t)) {
            start_ssi = x;
            start_par = t;
        } else if (end_ssi == nullptr && x->cur->test_point_tol(end_point, resabs, nullptr, &t) &&
                   in_range(x, end_point, t)) {
            end_ssi = x;
            end_par = t;
        }
    }
    bool ok = true;
    // If only one of the two branches turns up, the edge stays whole and this still counts as
    // success.
    if (start_ssi != nullptr && end_ssi != nullptr) {
        if (tracing(40))
            vorn_fprintf(debug_file_ptr, "\n\tstart and end geom found \n\t\tstart_par %g end_par %g", start_par,
                         end_par);
        // Each branch must run the way e does at its own end, as the new edge is made FORWARD on
        // the end branch's curve. A negative dot product with the edge direction means the branch
        // runs backwards. This has to be done before the split reads the records.
        if (start_ssi->cur->eval_deriv(start_par) % edge_start_dir(e) < 0.0) negate_branch(start_ssi, start_par);
        if (end_ssi->cur->eval_deriv(end_par) % edge_end_dir(e) < 0.0) negate_branch(end_ssi, end_par);
        if (tracing(40))
            vorn_fprintf(debug_file_ptr, "\n\tstart and end geom now \n\t\tstart_par %g end_par %g", start_par,
                         end_par);
        ok = bl_split_edge(e, start_ssi, end_ssi) != 0;
    }
    // The list is released only now, because the split takes its point, curve and parameter curves
    // from these records.
    zq_delete_ss_list(ints);
    return ok;
}

// Makes the coincident coedges x and y (running opposite ways) partners on x's edge: y's end
// vertices merge into x's, y's shell and lump into x's, and y's edge goes. y keeps its own
// parameter curve; x takes y's when it has none.
void join_coincident(COEDGE* x, COEDGE* y) {
    // The coedges run opposite ways, so y's end belongs with x's start and y's start with x's end.
    // Vertices already shared are skipped.
    if (y->end() != x->start()) zq_replace_vertex(y->end(), x->start(), nullptr);
    if (y->start() != x->end()) zq_replace_vertex(y->start(), x->end(), nullptr);
    if (y->loop() != nullptr && x->loop() != nullptr && face_of(y)->shell() != face_of(x)->shell())
        Combine_shells(y, x);
    // Fetched before zq_make_partners changes y, so that it is still at hand for x afterwards.
    PCURVE* y_pcurve = y->geometry();
    zq_make_partners(x, y, nullptr, /*no_record=*/1);
    if (x->geometry() == nullptr && y_pcurve != nullptr) x->set_geometry(y_pcurve);
}

} // namespace

int coedges_coincident(COEDGE* a, COEDGE* b) {
    bool result = false;
    // Matching ends are necessary but not sufficient: an arc and its chord share both ends. That
    // is why the curves are compared too. Null coedges simply answer 0, which lets callers pass
    // missing neighbours.
    if (a != nullptr && b != nullptr && near(a->start_pos(), b->end_pos()) && near(a->end_pos(), b->start_pos())) {
        CURVE* ca = a->edge()->geometry();
        CURVE* cb = b->edge()->geometry();
        if (ca != nullptr && cb != nullptr && ca->has_equation() && cb->has_equation()) {
            std::unique_ptr<curve> this_curve(ca->equation().make_copy());
            std::unique_ptr<curve> that_curve(cb->equation().make_copy());
            // Both copies lose their limits so that the same curve trimmed differently still
            // compares equal.
            this_curve->unlimit();
            that_curve->unlimit();
            bool a_along = a->sense() == a->edge()->sense();
            bool b_along = b->sense() == b->edge()->sense();
            // A coedge runs along its curve when its sense equals its edge's sense. As the two
            // coedges run opposite ways, equal flags mean that the curves run opposite ways, and
            // one is turned before comparing. For example, two FORWARD coedges on two FORWARD
            // edges give true and true, so that_curve is negated.
            if (a_along == b_along) that_curve->negate();
            result = *this_curve == *that_curve;
            if (!result && tracing(40)) {
                vorn_fprintf(debug_file_ptr, "\n\tthat_curve ");
                that_curve->debug("\t", debug_file_ptr);
                vorn_fprintf(debug_file_ptr, "\n\tthis_curve ");
                this_curve->debug("\t", debug_file_ptr);
            }
        }
    }
    if (tracing(40)) {
        trace_pointer("\ncoedge ", a);
        vorn_fprintf(debug_file_ptr, "%s coincident with coedge ", result ? "" : " not");
        debug_pointer(b, debug_file_ptr);
    }
    return result ? 1 : 0;
}

int in_range(surf_surf_int* ssi, const position& pos, double t) {
    if (tracing(40)) {
        vorn_fprintf(debug_file_ptr, "\n\tin_range called for par %g and pos ", t);
        vorn_fprintf(debug_file_ptr, "(%g %g %g)", pos.x(), pos.y(), pos.z());
    }
    bool result = true;
    // A position at either terminator is accepted whatever t is, so rounding of the parameter at
    // the ends cannot reject it. An open curve passes without any check of t; only closed ones go
    // on to the range test.
    if (ssi->start_term != nullptr && near(ssi->start_term->int_point, pos)) {
        if (tracing(40)) vorn_fprintf(debug_file_ptr, "\n\t\tat start term.");
    } else if (ssi->end_term != nullptr && near(ssi->end_term->int_point, pos)) {
        if (tracing(40)) vorn_fprintf(debug_file_ptr, "\n\t\tat end term.");
    } else if (ssi->cur != nullptr && ssi->cur->closed()) {
        interval range = ssi->cur->param_range();
        // A missing terminator leaves that side bounded by the curve's own parameter range.
        double low = ssi->start_term != nullptr ? ssi->start_param : range.start_pt();
        double high = ssi->end_term != nullptr ? ssi->end_param : range.end_pt();
        double period = ssi->cur->param_period();
        // An infinite or undefined t is not shifted and then fails the range test below.
        bool periodic = ssi->cur->periodic() && period > 0.0 && std::isfinite(t);
        if (periodic) {
            // Whole periods in one step each way: single steps would never end for a tiny
            // period or a huge t.
            if (t < low) t += std::ceil((low - t) / period) * period;
            // With low 1, high 3 and period 4, t = -6 goes up two periods to 2 and is in range,
            // and t = 9 comes down two to 1. A t of 3.5 lies in the gap: it comes down to -0.5,
            // below low, and is refused. The range is half open, so high itself is refused too.
            // Only the local t changes, not the caller's.
            if (t >= high) t -= (std::floor((t - high) / period) + 1.0) * period;
        }
        result = low <= t && t < high;
        if (tracing(40))
            vorn_fprintf(debug_file_ptr, "\n\t\tlow %g high %g par %g %s", low, high, t, periodic ? "periodic" : "");
    }
    if (tracing(40)) vorn_fprintf(debug_file_ptr, "\n\tin_range returning %s", tf(result));
    return result ? 1 : 0;
}

void bl_split_edge(EDGE* e, const position& pos) {
    if (tracing(40)) {
        trace_pointer("\nbl_split_edge called for edge ", e);
        vorn_fprintf(debug_file_ptr, "\n\tat pos (%g %g %g)", pos.x(), pos.y(), pos.z());
    }
    COEDGE* c = forward_coedge(e);
    COEDGE* d = c != nullptr ? c->partner() : nullptr;
    // The new edge gets a curve made from e's equation, or none if e has no equation. Splitting an
    // edge from 0 to 10 at 4 leaves e with 0 to 4 and gives 4 to 10 to the new one.
    CURVE* along =
        e->geometry() != nullptr && e->geometry()->has_equation() ? make_curve(e->geometry()->equation()) : nullptr;
    COEDGE* new_forward = nullptr;
    COEDGE* new_reversed = nullptr;
    // Both new coedges hold the PCURVE of the coedge they follow, one use each.
    EDGE* piece = split_at(e, pos, along, c != nullptr ? c->geometry() : nullptr,
                           d != nullptr ? d->geometry() : nullptr, new_forward, new_reversed);
    if (tracing(40)) {
        trace_pointer("\nbl_split_edge ending:", e);
        trace_pointer(" making new edge ", piece);
    }
}

int bl_split_edge(EDGE* e, surf_surf_int* start_ssi, surf_surf_int* end_ssi) {
    if (tracing(40)) {
        trace_pointer("\nbl_split_edge called for edge and ssi's: edge ", e);
        trace_pointer("\n\tstart_ssi ", start_ssi);
        trace_pointer("\n\tend_ssi ", end_ssi);
    }
    // Checked before anything is changed, so an answer of 0 leaves e untouched. The end terminator
    // of the start branch is needed because it supplies the split point.
    if (start_ssi == nullptr || start_ssi->end_term == nullptr || end_ssi == nullptr || end_ssi->cur == nullptr)
        return 0;
    COEDGE* c = forward_coedge(e);
    COEDGE* d = c != nullptr ? c->partner() : nullptr;
    auto pcurve_entity = [](const pcurve* p) { return p != nullptr ? new PCURVE(*p) : nullptr; };
    COEDGE* new_forward = nullptr;
    COEDGE* new_reversed = nullptr;
    // The part beyond the split follows the end branch, with its curve and parameter curves, while
    // e keeps its own curve and its coedges take the start branch's parameter curves below.
    EDGE* piece = split_at(e, start_ssi->end_term->int_point, make_curve(*end_ssi->cur),
                           pcurve_entity(end_ssi->pcurve1), pcurve_entity(end_ssi->pcurve2), new_forward, new_reversed);
    // A branch without a parameter curve clears the one the coedge had.
    if (c != nullptr) c->set_geometry(pcurve_entity(start_ssi->pcurve1));
    if (d != nullptr) d->set_geometry(pcurve_entity(start_ssi->pcurve2));
    if (tracing(40)) {
        trace_pointer("\nbl_split_edge ending:", e);
        trace_pointer(" making new edge ", piece);
    }
    return 1;
}

int join_sheet_faces(segend* s1, segend* s2, ENTITY_LIST& deleted) {
    if (tracing(20)) vorn_fprintf(debug_file_ptr, "\njoin_sheet_faces called");
    COEDGE* c1 = s1->cross_sh_coed;
    COEDGE* c2 = s2->cross_sh_coed;
    // Joining one pair of coedges also joins coincident neighbours, so a pair can already share an
    // edge by the time its own turn comes. Missing coedges fall through and are answered with 0 by
    // the call below.
    if (c1 != nullptr && c2 != nullptr && c1->edge() == c2->edge()) {
        if (tracing(20)) vorn_fprintf(debug_file_ptr, " - faces already joined");
        return 1;
    }
    return join_sheet_faces_w_coeds(c1, c2, deleted);
}

int join_sheet_faces_w_coeds(COEDGE* c1, COEDGE* c2, ENTITY_LIST& deleted) {
    if (tracing(20)) {
        vorn_fprintf(debug_file_ptr, "\njoin_sheet_faces_w_coeds called");
        trace_pointer("\n\tstart_coed ", c1);
        trace_pointer("\n\tend_coed ", c2);
    }
    if (c1 == nullptr || c2 == nullptr) return 0;
    // Both coedges leave the same point but end apart, so they cannot be partners. If the one
    // before c2 runs from c1's end, it is the one that runs back along c1, and it takes c2's
    // place.
    if (near(c1->start_pos(), c2->start_pos()) && !near(c1->end_pos(), c2->end_pos()) && c2->previous() != nullptr &&
        near(c1->end_pos(), c2->previous()->start_pos())) {
        c2 = c2->previous();
        if (tracing(20)) trace_pointer("\n\tend_coed now ", c2);
    }
    // True and true means that both ends meet in opposite directions. False and false is not
    // handled here and fails the coincidence test below.
    bool a = near(c1->start_pos(), c2->end_pos());
    bool b = near(c1->end_pos(), c2->start_pos());
    if (a != b) {
        // The shorter coedge lies along part of the longer one: split the longer at its end.
        bool second_longer = (c2->end_pos() - c2->start_pos()).len() > (c1->end_pos() - c1->start_pos()).len();
        COEDGE*& longer = second_longer ? c2 : c1;
        COEDGE* shorter = second_longer ? c1 : c2;
        // The rest of the longer coedge must be covered by the coedge before the shorter one. With
        // the shorter running from 4 to 0 and its previous from 10 to 4, a longer one from 0 to 10
        // qualifies and is split at 4. Otherwise the answer is 0 before any split.
        if (shorter->previous() == nullptr || !near(shorter->previous()->start_pos(), longer->end_pos())) return 0;
        bl_split_edge(longer->edge(), shorter->start_pos());
        longer = longer->previous();
    }
    // Answering 0 here does not undo a split made above.
    if (!coedges_coincident(c1, c2)) {
        if (tracing(30)) {
            vorn_fprintf(debug_file_ptr, "\nSegends do not match");
            trace_pointer("\nSurfaces are:", face_of(c1));
            trace_pointer("\nand:", face_of(c2));
        }
        return 0;
    }
    // The neighbours are read before the join alters the topology around c1 and c2. Since the two
    // run opposite ways, what precedes one lies beside what follows the other, hence the pairs
    // prev1 with next2 and next1 with prev2.
    COEDGE* prev1 = c1->previous();
    COEDGE* next2 = c2->next();
    COEDGE* next1 = c1->next();
    COEDGE* prev2 = c2->previous();
    FACE* f1 = face_of(c1);
    FACE* f2 = face_of(c2);
    // The two coedges only come to share an edge: a second outer face is not merged into the
    // first and stays listed, so that it goes with the outer region when the sheet is finished.
    if (f1 != f2) {
        if (tracing(40)) trace_pointer("\n\tjoining across face ", f2);
    } else if (c1->loop() == c2->loop()) {
        // The face is only noted in the caller's list, not deleted here. Coedges on two different
        // loops of one face add nothing.
        deleted.add(f1);
        if (tracing(20)) trace_pointer("\n\tnote for deletion, face ", f1);
    }
    join_coincident(c1, c2);
    EDGE* kept = c1->edge();
    if (coedges_coincident(prev1, next2)) join_coincident(prev1, next2);
    if (coedges_coincident(next1, prev2)) join_coincident(next1, prev2);
    // The convexity split comes last, once the edge has its final two coedges, and it alone
    // decides the answer. The neighbouring edges joined above are not checked for mixed convexity.
    return split_mixed_convexity(kept) ? 1 : 0;
}

int join_sheet_faces_on_sphere(segend* s1, segend* s2, ENTITY_LIST& deleted) {
    COEDGE* a = s1->cross_sh_coed != nullptr ? s1->cross_sh_coed->partner() : nullptr;
    COEDGE* b = s2->cross_sh_coed != nullptr ? s2->cross_sh_coed->partner() : nullptr;
    // Both cross coedges need partners; otherwise nothing has been changed yet when 0 is returned.
    if (a == nullptr || b == nullptr) return 0;
    COEDGE* other = nullptr;
    // Looks round b's loop for the first neighbouring face that has geometry. Faces without
    // geometry are passed over, and further candidates are only reported in the trace, so the
    // first one found stays. This must precede kefl, which takes away the face whose loop is
    // walked.
    walk_loop(b, blending_error_code(BL_NON_MAN_EDVERT), [&](COEDGE* x) {
        COEDGE* p = x->partner();
        FACE* beyond = face_of(p);
        if (beyond == nullptr || beyond->geometry() == nullptr) return true;
        if (other == nullptr)
            other = p;
        else if (tracing(30))
            vorn_fprintf(debug_file_ptr, "\nERROR: other_face_coed already set!");
        return true;
    });
    if (tracing(30)) {
        trace_pointer("\nOther coed is ", other);
        trace_pointer("\nFace to delete is ", face_of(b));
        if (other != nullptr) {
            trace_pointer("\nThen will join ", face_of(other));
            trace_pointer(" and ", face_of(a));
        } else {
            vorn_fprintf(debug_file_ptr, "\nNothing to join");
        }
    }
    // Done even when no other face was found, so an answer of 0 at the next step still leaves b's
    // edge and face removed.
    kefl(b);
    if (other == nullptr) return 0;
    // The partner of other is the coedge that was met on the walked loop, and it is the one to be
    // joined with the first segment's cross coedge.
    return join_sheet_faces_w_coeds(s1->cross_sh_coed, other->partner(), deleted);
}
