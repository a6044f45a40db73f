// Where a two-entity blend really begins and ends: its segment rings are cut across the blend
// with pairs of cross segments (or end caps) by walking both supports' interferences level
// from the reference section, the unwanted parts discarded, the two rings of a closed blend
// joined, and degenerate cross segments at one point paired. Also the mate search of a cross
// segment among the sheets of the other blends being built.
#include <cmath>
#include <vector>

#include "rondext/blend_geom.hxx"
#include "rondext/blend_instruction.hxx"
#include "rondext/blend_segments.hxx"
#include "rondext/interferences.hxx"
#include "rondext/segment_marker.hxx"
#include "rondext/spring_curves.hxx"
#include "rondext/startup.hxx"
#include "rondext/supports.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/options.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

namespace {

// Walks of the interference lists are bounded by this many steps; reaching it means the
// lists do not end, which they always do.
constexpr int walk_bound = 1000000;

// A support without a spring curve counts as open, so walks along it end where its list ends.
bool periodic_spring(const support_entity* s) {
    const bl_point_curve* spring = s->spring_point_curve();
    return spring != nullptr && spring->periodic();
}

// The next interference in the blend's direction along S (wrapping on a periodic spring).
blend_int* step_forward(const support_entity* s, const blend_int* i) {
    if (i == nullptr) return nullptr;
    blend_int* n = s->fwd() ? i->next() : i->prev();
    if (n != nullptr || !periodic_spring(s)) return n;
    // The wrap steps over the end of the list and lands on its neighbour, treating the first and
    // last interferences as one place. On a forward support with interferences at 0, 3, 7 and 10
    // and a period of 10, the step after 10 gives 3.
    blend_int* first = s->interferences();
    blend_int* last = s->last_int();
    return s->fwd() ? (first ? first->next() : nullptr) : (last ? last->prev() : nullptr);
}

blend_int* step_backward(const support_entity* s, const blend_int* i) {
    if (i == nullptr) return nullptr;
    blend_int* n = s->fwd() ? i->prev() : i->next();
    if (n != nullptr || !periodic_spring(s)) return n;
    blend_int* first = s->interferences();
    blend_int* last = s->last_int();
    return s->fwd() ? (last ? last->prev() : nullptr) : (first ? first->next() : nullptr);
}

// Discards the sheet segment on the other side of a cut when the cut made two.
blend_seg* keep_side(blend_seg* x) {
    // If both sides of the cut still belong to one segment, as when a ring is merely opened,
    // nothing is discarded.
    if (x != nullptr && x->partner() != nullptr && x->partner()->segment() != x->segment())
        x->partner()->segment()->discard();
    return x;
}

// Compares the interferences by value, not by address, and a null never matches, not even another
// null.
bool same_int(const blend_int* a, const blend_int* b) { return a != nullptr && b != nullptr && *a == *b; }

// Tells whether the way between the two ends is shorter over the seam. With period 10, ends at 9
// and 1 are 2 apart over the seam and 8 apart directly, so the answer is 1; ends at 3 and 1 give
// 0.
int shorter_across_seam(blend_seg* seg) {
    const support_entity* s = seg->start() ? seg->start()->support() : nullptr;
    if (s == nullptr || !periodic_spring(s) || seg->end() == nullptr) return 0;
    const double period = s->spring_point_curve()->param_period();
    const double a = seg->start()->param(), b = seg->end()->param();
    return a > b ? b + period - a < a - b : a + period - b < b - a;
}

// Picks the end that lies further along the blend, or the only one present. On a forward support,
// ends at 2 and 5 give 5; ends at 9 and 1 with period 10 give 1, because the short way crosses the
// seam.
blend_int* far_interference(blend_seg* seg) {
    blend_int* s = seg->start();
    blend_int* e = seg->end();
    if (s == nullptr || e == nullptr) return s ? s : e;
    const bool larger = (e->support()->fwd() != 0) != (shorter_across_seam(seg) != 0);
    return (s->param() > e->param()) == larger ? s : e;
}

}  // namespace

// A point segment matches a coedge that starts at its point. Any other needs a cross coedge
// running the opposite way, its start at our end and its end at our start, both within resabs.
int cross_seg::mate(COEDGE* q) {
    if (point()) return end() && (end()->point() - q->start_pos()).len() < resabs;
    ATT_BL_SEG* m = find_seg_attrib(q);
    if (m == nullptr || !m->cross() || start() == nullptr || end() == nullptr) return 0;
    return (m->start()->point() - end()->point()).len() < resabs &&
           (m->end()->point() - start()->point()).len() < resabs;
}

// Searches the sheets of the other blends on the attribute list for a matching coedge. A probe
// only reports whether one exists and changes nothing; a real search also binds this segment to
// it.
int cross_seg::find_mate(int probe) {
    if (coedge() != nullptr || vertex() != nullptr) return 1;
    if (searched_) return 0;
    ENTITY_LIST* list = ATT_BL_ENT::attributes();
    ATT_BL_ENT* mine = att();
    COEDGE* found = nullptr;
    for (int i = 0; list != nullptr && found == nullptr && i < list->count(); ++i) {
        ENTITY* e = (*list)[i];
        // A blend a mate found dead was removed from the list: its slot is a tombstone.
        if (e == nullptr || e == LIST_ENTRY_DELETED || e == mine || e->identity(4) != ATT_BL_ENT_TYPE) continue;
        auto* other = static_cast<ATT_BL_ENT*>(e);
        for (int f = 0; found == nullptr && f < other->nfaces(); ++f) {
            FACE* face = other->sheet_face(f);
            for (LOOP* l = face ? face->loop() : nullptr; l != nullptr && found == nullptr; l = l->next()) {
                COEDGE* c = l->start();
                for (int steps = 0; c != nullptr && steps < walk_bound; ++steps) {
                    if (mate(c)) found = c;
                    c = c->next();
                    if (c == l->start()) break;
                }
            }
        }
    }
    // Only a real search is remembered, so probing first does not block the later binding.
    if (!probe) searched_ = 1;
    if (found == nullptr) return 0;
    if (probe) return 1;
    if (point()) {
        set_vertex(found->start());
    } else {
        // The old partner is cleared before the coedge is set, and the segment takes the coedge
        // across from the match, not the match itself.
        set_partner(nullptr);
        set_coedge(found->partner());
    }
    ATT_BL_SEG* m = find_seg_attrib(found);
    // A blend named by the matched marker is marked dead and taken off the list, unless it is this
    // very blend.
    if (m != nullptr && m->new_att() != nullptr && m->new_att() != mine) {
        m->new_att()->set_dead();
        list->remove(m->new_att());
    }
    return 1;
}

int cross_seg::process() {
    find_mate(0);
    return 1;
}

// Cuts with an end cap, which is possible only when the cursor stands at the end of the segment it
// is walking towards. Null means no cut was made and the walk should go on.
blend_seg* ATT_BL_ENT_ENT::try_end_cut(blend_int* i, blend_seg* seg, int forward) {
    if (!same_int(i, forward ? seg->end() : seg->start())) return nullptr;
    bl_segment* g = seg->segment();
    blend_seg* e = g->find_endcap(forward ? seg->next() : seg->prev(), forward);
    if (e == nullptr) return nullptr;
    blend_seg* made = forward ? g->split(seg, e, 0) : g->split(e, seg, 0);
    return keep_side(made->partner());
}

// Tries a cut straight across between p and q. It is made where one side leaves its entity while
// the other still touches, or where another blend already has a matching cross segment; null means
// the walk goes on.
blend_seg* ATT_BL_ENT_ENT::try_cross_cut(blend_int* p, blend_int* q, blend_seg* seg, blend_seg* seg2) {
    const bool fwd = p->support()->fwd() != 0;
    // The first containment is the one met before the interference in walking order. The sense of
    // p serves for q as well, because the caller steps both cursors the same way in parameter.
    const bl_containment p_first = fwd ? p->before() : p->after(), p_second = fwd ? p->after() : p->before();
    const bl_containment q_first = fwd ? q->before() : q->after(), q_second = fwd ? q->after() : q->before();
    const bool off_x = abl_off_xcurves_option.on();
    const bool p_touch = off_x || p->global_before().in_on() || p->global_after().in_on();
    const bool q_touch = off_x || q->global_before().in_on() || q->global_after().in_on();
    cross_seg probe(p, q, seg->seg_chain());
    const double width = (p->point() - q->point()).len();
    ENTITY* next_ent = nullptr;
    bl_par_info next_par;
    bool cut = false;
    // Passing from not-out to out on p makes a cut, unless the intercept is answered by a cap and
    // the section has width; a section shrunk to a point is cut even then.
    if (!p_first.out() && p_second.out() && q_touch)
        cut = !(p->intercepted(width, next_ent, next_par) == bl_trans_cap && !probe.point());
    if (!cut && !q_first.out() && q_second.out() && p_touch)
        cut = !(q->intercepted(width, next_ent, next_par) == bl_trans_cap && !probe.point());
    if (!cut) cut = probe.find_mate(1) != 0;
    if (!cut) return nullptr;
    // The segments are split only where the cursor is inside them. The ring of q is walked
    // backwards, so its matching end is the start, and the later part of the split is carried on.
    if (!same_int(p, seg->end())) seg->split(p);
    if (!same_int(q, seg2->start())) seg2 = seg2->split(q);
    blend_seg* made = seg->segment()->split(seg, seg2, 1);
    return keep_side(made->partner());
}

// Walks p forward along seg and q backward along seg2 until a cut can be made, and returns the
// segment on the kept side of it. It first brings the cursors level, then steps them together,
// then finishes whichever segment still runs along a support. Null means a full turn of a closed
// blend without an end.
blend_seg* ATT_BL_ENT_ENT::walk_to_blend_end(blend_seg* seg, blend_seg* seg2, blend_int* p, blend_int* q) {
    if (seg == nullptr || seg2 == nullptr || p == nullptr || q == nullptr) abl_raise(ABL_INCONS_SEGMS);
    support_entity* a = p->support();
    support_entity* b = q->support();
    // Level means that the support of p, asked for an interference at the parameter of q, answers
    // with p itself. The request may add an interference to that list.
    auto level = [&] { return p != nullptr && q != nullptr && a->request_int(q->param()) == p; };
    if (seg->support() == nullptr) {
        // Bring the two cursors level; a cursor that runs out on an open spring ends this.
        const bool lead = far_interference(seg) == p;
        for (int steps = 0; p != nullptr && q != nullptr && !level(); ++steps) {
            if (steps >= walk_bound) abl_raise(ABL_INCONS_SEGMS);
            // Only the cursor that lags is moved, so only its side is tried for an end cap; the
            // leading one waits until the other has caught up.
            if (blend_seg* x = lead ? try_end_cut(q, seg2, 0) : try_end_cut(p, seg, 1)) return x;
            if (!lead) {
                if (same_int(p, seg->end())) {
                    if (seg->next()->support() == nullptr) break;
                    seg = seg->next();
                }
                p = step_forward(a, p);
            } else {
                if (same_int(q, seg2->start())) {
                    if (seg2->prev()->support() == nullptr) break;
                    seg2 = seg2->prev();
                }
                q = step_backward(b, q);
            }
        }
    }
    if (level()) {
        // At least one step, then on while both segments run along their supports.
        blend_int* first_p = p;
        for (int steps = 0;; ++steps) {
            if (steps >= walk_bound) abl_raise(ABL_INCONS_SEGMS);
            // The cross cut is tried before the end caps, so where both would be possible the
            // blend ends straight across.
            if (blend_seg* x = try_cross_cut(p, q, seg, seg2)) return x;
            if (blend_seg* x = try_end_cut(p, seg, 1)) return x;
            if (blend_seg* x = try_end_cut(q, seg2, 0)) return x;
            // The segment is changed before the cursor steps, while the cursor still stands on the
            // shared end.
            if (same_int(p, seg->end())) seg = seg->next();
            p = step_forward(a, p);
            if (same_int(q, seg2->start())) seg2 = seg2->prev();
            q = step_backward(b, q);
            if (p == nullptr && q == nullptr) {
                // Both supports ran out: the blend ends at their last interferences.
                blend_int* pe = a->fwd() ? a->last_int() : a->interferences();
                blend_int* qe = b->fwd() ? b->interferences() : b->last_int();
                blend_seg* made = seg->segment()->split(pe, qe, 0);
                if (made == nullptr) abl_raise(ABL_INCONS_SEGMS);
                return keep_side(made->partner());
            }
            // One cursor alone cannot be walked level with the other.
            if (p == nullptr || q == nullptr) abl_raise(ABL_INCONS_SEGMS);
            // A full turn round a closed blend without finding an end.
            if (same_int(p, first_p)) return nullptr;
            // Once either segment no longer runs along a support, level stepping ends and the loop
            // below takes the remaining side on alone.
            if (seg->support() == nullptr || seg2->support() == nullptr) break;
        }
    }
    // Finishes p's side first and then q's. When neither segment runs along a support any more,
    // the cross segment or cap reached is the end of the blend.
    for (int steps = 0; seg->support() != nullptr || seg2->support() != nullptr; ++steps) {
        if (steps >= walk_bound) abl_raise(ABL_INCONS_SEGMS);
        if (seg->support() != nullptr) {
            if (p == nullptr) abl_raise(ABL_INCONS_SEGMS);
            if (blend_seg* x = try_end_cut(p, seg, 1)) return x;
            if (same_int(p, seg->end())) seg = seg->next();
            p = step_forward(a, p);
        } else {
            if (q == nullptr) abl_raise(ABL_INCONS_SEGMS);
            if (blend_seg* x = try_end_cut(q, seg2, 0)) return x;
            if (same_int(q, seg2->start())) seg2 = seg2->prev();
            q = step_backward(b, q);
        }
    }
    return seg;
}

void ATT_BL_ENT_ENT::process_segment() {
    support_entity* s1 = support();
    support_entity* s2 = s1 ? s1->next() : nullptr;
    if (s2 == nullptr || segments() == nullptr) abl_raise(ABL_INCONS_SEGMS);
    for (support_entity* s : {s1, s2}) {
        std::vector<double> params;
        // The parameters are copied out before any request is made, so the interferences added
        // below cannot disturb the walk of a list.
        for (blend_int* i = s->next_support()->interferences(); i != nullptr && params.size() < walk_bound;
             i = i->next())
            params.push_back(i->param());
        for (double t : params) s->request_int(t);
    }
    const double r = ref_param();
    const bool periodic = geometry()->period() != 0.0;
    const int f = earmark() == nullptr || geom_sense() == 1 ? 1 : 0;
    // The first cursor goes on the support whose sense agrees with the blend and the second on the
    // other one, since walk_to_blend_end steps p forward and q backward along their supports.
    support_entity* a = s1->fwd() == f ? s1 : s2;
    support_entity* b = a == s1 ? s2 : s1;
    blend_int* p = a->request_int(r);
    blend_int* q = b->request_int(r);
    if (earmark() != nullptr) {
        // A blend with an earmark is cut at its reference section first. That cut is one end, and
        // the walk from it looks for the other.
        blend_seg* c = segments()->split(p, q, 1);
        if (c == nullptr) abl_raise(ABL_INCONS_SEGMS);
        keep_side(c);
        blend_seg* e = walk_to_blend_end(c, c, c->end(), c->start());
        // Arriving at the other side of the starting cut means that the walk went all the way
        // round without finding an end.
        if (e == nullptr || e == c->partner()) abl_raise(ABL_INCONS_SEGMS);
    } else {
        blend_seg *s1_before, *s1_after, *s2_before, *s2_after;
        segments()->find_segs(p, s1_before, s1_after);
        segments()->find_segs(q, s2_before, s2_after);
        blend_seg* e = walk_to_blend_end(s1_before, s2_after, p, q);
        // Without an earmark the first walk starts inside the blend. Null here means a closed
        // blend with no end, which is left whole; otherwise the walk goes on from the end found to
        // the opposite one, and then once more from there.
        if (e != nullptr) {
            blend_seg* e2 = walk_to_blend_end(e, e, e->end(), e->start());
            if (e2 == nullptr || e2 == e->partner()) abl_raise(ABL_INCONS_SEGMS);
            walk_to_blend_end(e2, e2, e2->end(), e2->start());
        }
    }
    if (periodic) join_periodic_rings();
    else pair_point_crosses();
}

// Joins the two rings of a closed blend by one cross cut. The first interferences are preferred as
// its place; if a cap is in the way, the middle of the longest stretch shared by both rings is
// used.
void ATT_BL_ENT_ENT::join_periodic_rings() {
    support_entity* s1 = support();
    support_entity* s2 = s1->next();
    for (support_entity* s : {s1, s2}) {
        blend_int* first = s->interferences();
        if (first == nullptr) continue;
        blend_seg *before, *after;
        segments()->find_segs(first, before, after);
        // The same segment before and after means that the interference lies inside it, so it is
        // split there to give the ring a segment end at that place.
        if (before != nullptr && before == after && !before->cap()) before->split(first);
    }
    bl_segment* g = segments();
    // With fewer than two rings there is nothing to join, as when a cut has already made them one.
    if (g->seg_chain() == nullptr || g->seg_chain()->next() == nullptr) return;
    auto not_caps_at = [&](blend_int* i) {
        blend_seg *before, *after;
        g->find_segs(i, before, after);
        return before != nullptr && after != nullptr && !before->cap() && !after->cap();
    };
    blend_int* f1 = s1->interferences();
    blend_int* f2 = s2->interferences();
    if (f1 && f2 && not_caps_at(f1) && not_caps_at(f2)) {
        g->split(f1, f2, 1);
        return;
    }
    // The longest span where both rings run along their supports.
    auto spans_of = [](bl_seg_chain* c) {
        std::vector<interval> spans;
        for_each_in_ring(c->seg(), [&](blend_seg* x) {
            if (!x->cap() && x->start() && x->end()) spans.push_back(interval(x->start()->param(), x->end()->param()));
        });
        return spans;
    };
    const std::vector<interval> first_spans = spans_of(g->seg_chain());
    const std::vector<interval> second_spans = spans_of(g->seg_chain()->next());
    double longest = -1.0, mid = 0.0;
    for (const interval& x : first_spans)
        for (const interval& y : second_spans) {
            // Spans 0 to 4 and 6 to 10 against 3 to 9 overlap by 1 and by 3, so the second overlap
            // wins and the cut goes at 7.5.
            const interval both = x & y;
            if (!both.empty() && both.length() > longest) {
                longest = both.length();
                mid = both.mid_pt();
            }
        }
    // The start value of -1 fails this test when nothing overlaps, and so does an overlap of a
    // single point, which leaves no room for a cut.
    if (!(longest > 0.0)) abl_raise(ABL_CAP_COMPLEX);
    g->split(s1->request_int(mid), s2->request_int(mid), 1);
}

// Makes partners of cross segments that have shrunk to a point and lie within resabs of each
// other. This is done only for a blend that is not periodic.
void ATT_BL_ENT_ENT::pair_point_crosses() {
    bl_seg_chain* chain = segments()->seg_chain();
    if (chain == nullptr) return;
    std::vector<blend_seg*> ring;
    // The ring is copied into an array so that pairs can be compared by position, whatever segment
    // the ring starts from.
    for_each_in_ring(chain->seg(), [&](blend_seg* x) { ring.push_back(x); });
    for (std::size_t i = 0; i < ring.size(); ++i) {
        blend_seg* s = ring[i];
        if (!s->cross() || !s->point() || s->start() == nullptr) continue;
        // The ring's last segment is compared with every segment from the first on.
        const std::size_t from = i + 1 == ring.size() ? 0 : i + 1;
        for (std::size_t j = from; j < ring.size(); ++j) {
            blend_seg* t = ring[j];
            // The test against s itself matters for the last segment, whose comparisons run over
            // the whole ring.
            if (t == s || !t->cross() || !t->point() || t->start() == nullptr) continue;
            if ((s->start()->point() - t->start()->point()).len() < resabs) s->set_partner(t);
        }
    }
}
