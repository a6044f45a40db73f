// The capping of a two-entity blend with the option "bl_new_capping" on: from the reference
// cross section both ways along the supports, each open coedge met is capped once per side with
// the blending library's capping search, and the capping records say whether the capping of
// that side has come to its end.
#include <cmath>
#include <vector>

#include "rondext/blend_geom.hxx"
#include "rondext/blend_segments.hxx"
#include "rondext/boolean_records.hxx"
#include "rondext/capping.hxx"
#include "rondext/interferences.hxx"
#include "rondext/segment_marker.hxx"
#include "rondext/spring_curves.hxx"
#include "rondext/supports.hxx"
#include "rondix/blend_info_markers.hxx"
#include "rondix/capping_record.hxx"
#include "rondix/capping_search.hxx"
#include "setrix/edge_face_attrib.hxx"
#include "solcore/attrib.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/options.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/surface.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_differentials.hxx"

namespace {

// Works outward from the reference cross section with two cursors, one interference on each
// support, and caps the open coedges it meets. process_caps drives cap_around_reference, which at
// each pair asks find_open_cap_coedge for a coedge to cap and cap_decision whether that side is
// finished. Decisions live in the two flags of the ATT_CAP_RECORD on a coedge, so a later visit
// reads them back. The cursors are passed by reference and keep their place between walks. The
// records last until process_caps removes them in its closing pass, which also raises an error if
// an edge still lacks geometry.
FACE* face_of(const COEDGE* c) { return c && c->loop() ? c->loop()->face() : nullptr; }
BODY* body_of(FACE* f) { return f && f->shell() && f->shell()->lump() ? f->shell()->lump()->body() : nullptr; }

// A null face, or one without an ATTRIB_EXPBLEND, counts as not belonging to the blend.
bool names_blend(FACE* f, const ATT_BL_ENT* att) {
    auto* m = f ? static_cast<ATTRIB_EXPBLEND*>(find_attrib(f, ATTRIB_SYS_TYPE, ATTRIB_BLINFO_TYPE, ATTRIB_EXPBLEND_TYPE))
                : nullptr;
    return m != nullptr && m->imp_blend() == att;
}

// Every coedge of the sheet faces of the blend; `visit` returns false to stop.
template <class Visit>
void for_each_blend_coedge(const ATT_BL_ENT* att, Visit&& visit) {
    for (FACE* f : faces_of_blend(ATT_BL_ENT::sheet_body(), att))
        for (LOOP* l = f->loop(); l != nullptr; l = l->next()) {
            COEDGE* c = l->start();
            for (int steps = 0; c != nullptr && steps < ring_walk_bound; ++steps) {
                // Returning here leaves the coedge, loop and face walks together, so a visitor
                // that answers false sees no further coedge.
                if (!visit(c)) return;
                c = c->next();
                if (c == l->start()) break;
            }
        }
}

// A record made here is attached to the coedge and stays there until process_caps calls lose() on
// it.
ATT_CAP_RECORD* record_of(COEDGE* c) {
    ATT_CAP_RECORD* r = find_cap_record(c);
    return r ? r : new ATT_CAP_RECORD(c, 0, 0);
}
// A cap is entered at one end of its first coedge and left at the opposite end of its last.
// cap_decision therefore writes this_flag on the first coedge of a run and other_flag on the last.
int& this_flag(ATT_CAP_RECORD* r, int at_start) { return at_start ? r->start_flag : r->end_flag; }
int& other_flag(ATT_CAP_RECORD* r, int at_start) { return at_start ? r->end_flag : r->start_flag; }

// The marker at v of the support, only when its start really lies on that support.
ATT_BL_SEG* marker_on(const VERTEX* v, support_entity* s) {
    ATT_BL_SEG* m = find_seg_attrib(v, s);
    return m && m->start() && m->start()->support() == s ? m : nullptr;
}

// Zero stands for a missing or open spring curve; the callers test for a period above zero before
// they unwrap anything.
double spring_period(const support_entity* s) {
    const bl_point_curve* spring = s->spring_point_curve();
    return spring && spring->periodic() ? spring->param_period() : 0.0;
}

// Shifts t by whole periods to the value closest to target. With t = 1, target = 9 and period =
// 10, the rounded quotient is -1 and the result is 11.
double nearest_by_periods(double t, double target, double period) {
    return period > 0.0 ? t - period * std::round((t - target) / period) : t;
}

// The run of the cap: the coedges handed back up to the last on a face of the blend, then on
// along the loop until a vertex of the blend is reached.
std::vector<COEDGE*> cap_run(ENTITY_LIST& out, ATT_BL_ENT* att, int at_start) {
    std::vector<COEDGE*> run;
    std::vector<COEDGE*> listed;
    for (int i = 0; i < out.count(); ++i)
        if (out[i] != nullptr && is_COEDGE(out[i])) listed.push_back(static_cast<COEDGE*>(out[i]));
    // The list size serves as the mark for "none on the blend"; if it survives the loop, the run
    // is returned empty.
    size_t last_on_blend = listed.size();
    for (size_t i = 0; i < listed.size(); ++i)
        if (names_blend(face_of(listed[i]), att)) last_on_blend = i;
    if (last_on_blend == listed.size()) return run;
    run.assign(listed.begin(), listed.begin() + static_cast<long>(last_on_blend) + 1);
    for (int steps = 0; steps < ring_walk_bound; ++steps) {
        COEDGE* last = run.back();
        VERTEX* v = at_start ? last->end() : last->start();
        // A vertex with a marker of this blend on either support ends the run, because
        // cap_decision needs such a marker at the far end to compare parameters.
        if (find_seg_attrib(v, att) != nullptr) break;
        COEDGE* more = at_start ? last->next() : last->previous();
        if (more == nullptr || more == run.front()) break;
        run.push_back(more);
    }
    // A run whose first and last coedges share one edge doubles back on itself. It is emptied, and
    // cap_decision then judges the coedge by its own two vertices.
    if (run.size() > 1 && run.front()->edge() == run.back()->edge()) run.clear();
    return run;
}

}  // namespace

// Looks for the coedge that starts (at_start) or ends at the vertex whose marker begins at exactly
// this interference. Null means there is nothing to cap here, either because no coedge qualifies
// or because the boundary goes on along the support.
COEDGE* find_open_cap_coedge(blend_int* i, int at_start) {
    ATT_BL_ENT* att = i->support()->att();
    COEDGE* found = nullptr;
    bool stop = false;
    for_each_blend_coedge(att, [&](COEDGE* c) {
        ATT_BL_SEG* vm = marker_on(at_start ? c->start() : c->end(), i->support());
        if (vm == nullptr || vm->start() != i) return true;
        ATT_BL_SEG* m = find_seg_attrib(c);
        // A spring coedge at this interference shows that the sheet still follows the support, so
        // the whole search ends with null.
        if (m != nullptr && m->spring()) {
            stop = true;
            return false;
        }
        if (m == nullptr || !m->cross()) {
            // An edge that already has geometry is still handed back when its coedge has a record,
            // so that cap_decision can read the stored flag.
            if (c->edge()->geometry() == nullptr || find_cap_record(c) != nullptr) {
                found = c;
                return false;
            }
        } else if (FACE* across = face_of(c->partner());
                   across != nullptr && across->geometry() != face_of(c)->geometry()) {
            found = c;
            return false;
        }
        return true;
    });
    return stop ? nullptr : found;
}

// Follows the chain in the v parameter of the surface and returns the v of its far end, unwrapped
// so that it continues from t. With period 10 and t = 9, samples at 9.5, 0.5 and 1 become 9.5,
// 10.5 and 11.
double cap_chain_spine_param(double t, surface* s, ENTITY_LIST& run, int at_start, ATT_BL_ENT* att) {
    const double period = s->param_period_v();
    double running = t;
    for (int k = 0; k < run.count(); ++k) {
        if (run[k] == nullptr || !is_COEDGE(run[k])) continue;
        auto* c = static_cast<COEDGE*>(run[k]);
        const EDGE* e = c->edge();
        double a = e->start_param(), b = e->end_param();
        // A reversed coedge runs its edge backwards, so the range is negated and swapped: an edge
        // range of 2 to 5 becomes -5 to -2.
        if (c->sense() == REVERSED) {
            a = -e->end_param();
            b = -e->start_param();
        }
        const bool on_pcurve = c->geometry() && c->geometry()->has_equation() && names_blend(face_of(c), att);
        // Off a pcurve each sample is unwrapped to the one before, which holds only while a step
        // stays under half a period; hence four samples instead of two.
        const int n = on_pcurve ? 2 : 4;
        double first_offset = 0.0;
        for (int j = 0; j < n; ++j) {
            const double f = static_cast<double>(j) / (n - 1);
            const double x = at_start ? a + f * (b - a) : b - f * (b - a);
            double v;
            if (on_pcurve) v = c->geometry()->equation().eval_position(x).v;
            else v = s->param(coedge_param_pos(c, x)).v;
            double offset = period > 0.0 ? -period * std::round((v - running) / period) : 0.0;
            // A pcurve runs on continuously across the seam, so its far end keeps the offset of
            // its first sample even when it spans more than half a period.
            if (on_pcurve && j > 0) offset = first_offset;
            if (j == 0) first_offset = offset;
            running = v + offset;
        }
    }
    return running;
}

void seed_cap_face_records(FACE* face, ATT_BL_ENT* att) {
    init_attrib_efint_list(1);
    attach_sheet_face_ints(face, att, nullptr, /*cap_mode=*/1);
}

// Returns 0 when the side has no coedge to cap against, otherwise the result of cap_open_coedge,
// which is given `out` for the coedges it hands back.
int cap_with_search(ATT_BL_ENT* att, COEDGE* c, int at_start, ENTITY_LIST& out) {
    ATT_BL_SEG* ms = find_seg_attrib(c->start(), att);
    ATT_BL_SEG* me = find_seg_attrib(c->end(), att);
    if (ms == nullptr && me == nullptr) abl_raise(ABL_CAP_COMPLEX);
    // The marker at the end being capped gives the convexity; the marker at the other end stands
    // in when that one is missing.
    ATT_BL_SEG* chosen = at_start ? (ms ? ms : me) : (me ? me : ms);
    const int convex = chosen->convexity() == bl_convexity_convex;
    blend_int* from = ms ? ms->start() : nullptr;
    blend_int* to = me ? me->start() : nullptr;
    double t0 = 0.0, t1 = 0.0;
    COEDGE* c0 = from ? from->capping_coed(1, t0) : nullptr;
    COEDGE* c1 = to ? to->capping_coed(0, t1) : nullptr;
    COEDGE* capped = at_start ? c0 : c1;
    if (capped == nullptr) return 0;
    // The search is given the coedges across the capping edges. An edge with no partner leaves
    // null here, which is why `capped` is taken and tested a second time.
    if (c0) c0 = c0->partner();
    if (c1) c1 = c1->partner();
    capped = at_start ? c0 : c1;
    if (capped == nullptr) return 0;
    COEDGE* other = at_start ? c1 : c0;
    box region;
    if (from && to) cap_box_between(from, to, 0, region);
    else if (from || to) cap_box_of_cross_section(from ? from : to, from ? from : to, 0, region);
    seed_cap_face_records(face_of(c), att);
    cap_info info(body_of(face_of(capped)), body_of(face_of(c)), nullptr, face_of(c), at_start, convex, region,
                  face_of(other));
    cap_scorer scorer;
    return cap_open_coedge(c, capped, &info, &scorer, out);
}

// Answers nonzero when the blend has come to its end on this side and 0 when the walk must go on.
// An edge with geometry is answered from its record alone; otherwise the search may run, and the
// two ends of the cap are compared by their parameters along the supports.
int cap_decision(blend_int*& p, blend_int*& q, int forward, COEDGE* c, int at_start) {
    support_entity* sp = p->support();
    support_entity* sq = q->support();
    ATT_BL_ENT* att = sp->att();
    if (c->edge()->geometry() != nullptr) {
        ATT_CAP_RECORD* r = find_cap_record(c);
        return r ? this_flag(r, at_start) : 0;
    }
    ATT_CAP_RECORD* r = record_of(c);
    std::vector<COEDGE*> run;
    if (this_flag(r, at_start) == 0) {
        // The flag is set before the search, so a search that yields no run is not repeated at the
        // next visit; the vertices of the coedge decide then.
        this_flag(r, at_start) = 1;
        ENTITY_LIST out;
        if (cap_with_search(att, c, at_start, out)) run = cap_run(out, att, at_start);
    }
    const double period = spring_period(sp);
    if (!run.empty()) {
        COEDGE* s = run.front();
        COEDGE* e = run.back();
        ATT_BL_SEG* m1 = marker_on(at_start ? s->start() : s->end(), sp);
        VERTEX* far = at_start ? e->end() : e->start();
        ATT_BL_SEG* m2 = marker_on(far, sp);
        const bool on_p = m2 != nullptr;
        if (!on_p) m2 = marker_on(far, sq);
        if (m1 == nullptr || m2 == nullptr) abl_raise(ABL_CAP_COMPLEX);
        const double t1 = m1->start()->param();
        double t2 = m2->start()->param();
        // True when the cap runs straight across: its far end, carried over to the support of p,
        // is the very interference it started from.
        bool coincide = m1->start() == sp->request_int(t2);
        if (period > 0.0) {
            ENTITY_LIST chain;
            for (COEDGE* x : run) chain.add(x);
            const double d = cap_chain_spine_param(t1, att->geometry()->blend_surface(), chain, at_start, att);
            // On a closed spring the same interference is also reached after a full turn. With
            // period 10, t1 = 2 and d = 12, the difference exceeds 5, so the ends do not coincide
            // and t2 = 2 is moved to 12.
            coincide = coincide && std::fabs(d - t1) < period / 2;
            t2 = nearest_by_periods(t2, d, period);
        }
        // Ahead means further on in the walking direction: t2 above t1 when forward, t2 not above
        // t1 when backward.
        const bool ahead = (forward != 0) == (t2 > t1);
        ATT_CAP_RECORD* rs = record_of(s);
        ATT_CAP_RECORD* re = record_of(e);
        // The cap comes back to the support it left. It finishes the side only if it returns
        // behind its start; otherwise the walk goes on past it.
        if (on_p) {
            const int value = !coincide && !ahead;
            this_flag(rs, at_start) = value;
            other_flag(re, at_start) = value;
            return value;
        }
        if (coincide) {
            this_flag(rs, at_start) = 1;
            other_flag(re, at_start) = 1;
            return 1;
        }
        // The far end lies further along the other support, so this side is passed with 0, and the
        // 1 stored at the far end finishes the walk when the cap is met from there.
        if (ahead) {
            this_flag(rs, at_start) = 0;
            other_flag(re, at_start) = 1;
            return 0;
        }
        this_flag(rs, at_start) = 1;
        other_flag(re, at_start) = 0;
        return 1;
    }
    ATT_BL_SEG* m1 = marker_on(at_start ? c->start() : c->end(), sp);
    VERTEX* far = at_start ? c->end() : c->start();
    ATT_BL_SEG* m2 = marker_on(far, sp);
    if (m2 == nullptr) m2 = marker_on(far, sq);
    if (m1 == nullptr || m2 == nullptr) abl_raise(ABL_CAP_COMPLEX);
    // With both ends on one support the coedge does not cross the blend, so it cannot end it.
    if (m2->start()->support() == m1->start()->support()) return 0;
    double t1 = m1->start()->param();
    const double t2 = m2->start()->param();
    if (m1->start() == m1->start()->support()->request_int(t2)) return 1;
    t1 = nearest_by_periods(t1, t2, period);
    return (forward != 0) != (t2 > t1);
}

// Steps both cursors level and returns 1 at the first coedge that ends the blend. It returns 0
// when an interference list runs out or a cursor is back at its start, as on a closed blend.
int cap_around_reference(blend_int*& p, blend_int*& q, int forward) {
    if (p == nullptr || q == nullptr) return 0;
    blend_int* p_start = p;
    blend_int* q_start = q;
    support_entity* sp = p->support();
    support_entity* sq = q->support();
    auto step = [&](blend_int* x) { return forward ? x->next_int() : x->prev_int(); };
    for (int steps = 0; steps < ring_walk_bound; ++steps) {
        bool done = false;
        for (int side = 0; side < 2 && !done; ++side) {
            blend_int*& x = side == 0 ? p : q;
            blend_int*& y = side == 0 ? q : p;
            // Supports of opposite sense look at opposite ends of their coedges: forward on a
            // support with fwd() zero gives 0, so coedges ending at x are examined.
            const int at_start = (forward != 0) == (x->support()->fwd() != 0);
            COEDGE* c = find_open_cap_coedge(x, at_start);
            if (c == nullptr) continue;
            ATT_BL_SEG* m = find_seg_attrib(c);
            if (m != nullptr && m->cross()) return 1;
            if (m == nullptr && cap_decision(x, y, forward, c, at_start)) done = true;
        }
        if (done) return 1;
        blend_int* p_next = step(p);
        blend_int* q_next = step(q);
        if (p_next == nullptr || q_next == nullptr) return 0;
        // The next interferences must share a parameter. If p would go to 4 and q to 6, each list
        // gains the missing value and the steps are taken again, so both land on 4.
        if (q_next != sq->lookup(p_next->param())) {
            // Level the cursors: each support gets an interference at the other's parameter.
            sp->request_int(q_next->param());
            sq->request_int(p_next->param());
            p_next = step(p);
            q_next = step(q);
            if (p_next == nullptr || q_next == nullptr) return 0;
        }
        p = p_next;
        q = q_next;
        if (p == p_start || q == q_start) return 0;
    }
    abl_raise(ABL_CAP_COMPLEX);
}

void ATT_BL_ENT_ENT::process_caps() {
    option_header* new_capping = find_option("bl_new_capping");
    if (new_capping == nullptr || !new_capping->on()) {
        ATT_BL_ENT::process_caps();
        return;
    }
    support_entity* s1 = support();
    support_entity* s2 = s1 ? s1->next() : nullptr;
    if (s2 == nullptr) abl_raise(ABL_CAP_COMPLEX);
    const double t = ref_param();
    const int d = geom_sense() == 1;
    blend_int* p = s1->request_int(t);
    blend_int* q = s2->request_int(t);
    cap_around_reference(p, q, d);
    // The cursors start from where the first walk left them, so this walk passes back over the
    // reference section before it reaches the other side.
    cap_around_reference(p, q, !d);
    if (earmark() == nullptr) cap_around_reference(p, q, d);
    bool open = false;
    for_each_blend_coedge(this, [&](COEDGE* c) {
        // The records are removed in the same pass that checks the edges, before the error can be
        // raised, so none outlives this call.
        if (ATT_CAP_RECORD* r = find_cap_record(c)) r->lose();
        open = open || c->edge()->geometry() == nullptr;
        return true;
    });
    if (open) abl_raise(ABL_CAP_COMPLEX);
}
