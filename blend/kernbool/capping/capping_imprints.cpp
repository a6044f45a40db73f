// The record steps of one capping trace: edge-face records at a capping edge's ends, the
// crossings at a trace's start and ahead of it, and backing an end off a crossing that leaves
// the face (docs/blending.md, "Capping records and next faces").
#include "rondix/capping_imprints.hxx"

#include <cmath>
#include <vector>

#include "capping_detail.hxx"
#include "rondix/capping_info.hxx"
#include "rondix/capping_utilities.hxx"
#include "setrix/edge_face_attrib.hxx"
#include "setrix/efint_lookup.hxx"
#include "solcore/curve.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

namespace {

// A walk round a partner ring or a vertex fan never needs more steps than this; a ring that
// does not close within it is broken and the walk stops.
constexpr int ring_walk_bound = 1024;

using capping_detail::body_of;
using capping_detail::face_of;
using capping_detail::near;

BODY* body_of_edge(EDGE* e) { return e != nullptr ? body_of(face_of(e->coedge())) : nullptr; }

// The parameter of p on the coedge's edge in the edge's own sense, moved by whole periods into
// the edge's range on a periodic curve.
double edge_param_at(const COEDGE* k, const position& p) {
    // Without a curve there is nothing to measure on, and 0 is returned.
    if (k == nullptr || k->edge() == nullptr || k->edge()->geometry() == nullptr) return 0.0;
    EDGE* e = k->edge();
    const curve& c = e->geometry()->equation();
    double t = c.param(p);
    // A reversed edge runs against its curve, so its parameters are the curve's negated: curve
    // parameter 3 is -3 on the edge.
    if (e->sense() == REVERSED) t = -t;
    double period = c.param_period();
    if (period > 0.0) {
        double low = e->start_param();
        double high = e->end_param();
        // With period 6 and an edge range of 5 to 8, a parameter of 1 becomes 7. The resnor slack
        // keeps a point at an end of the range from being moved a whole period by rounding, and
        // the count limits the shift to four periods each way.
        for (int n = 0; t < low - resnor && n < 4; ++n) t += period;
        for (int n = 0; t > high + resnor && n < 4; ++n) t -= period;
    }
    return t;
}

// A crossing made at a point of a boundary stretch, on coedge k, along the boundary.
face_face_int* crossing_on_boundary(COEDGE* k, const position& p, double param, int coedge_order) {
    // Both coedges and both edge parameters are the same, so cap_ff_int_at_vertex reports such a
    // crossing as inside an edge, not at a corner.
    auto* r = new face_face_int(param, nullptr, k, cont_on, coedge_order);
    r->coedge1 = k;
    r->coedge2 = k;
    r->low_cont = cont_on;
    r->high_cont = cont_on;
    r->int_point = p;
    r->edge_param = edge_param_at(k, p);
    r->edge_param2 = r->edge_param;
    return r;
}

face_face_int* last_of(face_face_int* head) {
    face_face_int* last = head;
    for (face_face_int* r = head; r != nullptr; r = r->next) last = r;
    return last;
}

// Null means that r is the head or is not in the list; callers that insert before r then put the
// new record at the head.
face_face_int* before_in(face_face_int* head, const face_face_int* r) {
    for (face_face_int* q = head; q != nullptr; q = q->next)
        if (q->next == r) return q;
    return nullptr;
}

int record_count(const face_face_int* head) {
    int n = 0;
    for (const face_face_int* r = head; r != nullptr; r = r->next) ++n;
    return n;
}

}  // namespace

// A corner joins two coedges. Where a single closed edge meets itself the coedge is the same on
// both sides, and only the two differing parameters show the corner.
int cap_ff_int_at_vertex(const face_face_int* rec) {
    if (rec == nullptr) return 0;
    return rec->coedge1 != rec->coedge2 || rec->edge_param != rec->edge_param2 ? 1 : 0;
}

// Records that one end of e lies on f, both on the edge and on its vertex. The result may be an
// older record that already covers the end, and is null when the geometry needed is absent.
edge_face_int* cap_add_efint(EDGE* e, int at_start, FACE* f, curve_surf_rel before, curve_surf_rel after) {
    if (e == nullptr || f == nullptr || e->geometry() == nullptr || f->geometry() == nullptr) return nullptr;
    VERTEX* v = at_start ? e->start() : e->end();
    if (v == nullptr || v->geometry() == nullptr) return nullptr;
    position p = v->geometry()->coords();
    double t = at_start ? e->start_param() : e->end_param();
    // The record keeps the edge's parameter, but the curve has to be evaluated at its own, which
    // is negated on a reversed edge.
    double te = e->sense() == REVERSED ? -t : t;
    double speed = e->geometry()->equation().eval_deriv(te).len();
    // No speed at the end: no bracket can be given, so nothing is recorded.
    if (!(speed > 0.0)) return nullptr;
    // Half the bracket's width, a distance of resabs turned into parameter: at speed 10 it is a
    // tenth of resabs.
    double dt = resabs / speed;
    auto* cs = new curve_surf_int(nullptr, p, t, before, after);
    cs->surf_uv = f->geometry()->equation().param(p);
    cs->low_param = t - dt;
    cs->high_param = t + dt;
    auto* record = new edge_face_int(nullptr, e, cs);
    record->int_point = p;
    record->param = t;
    record->vertex = v;
    record->body = body_of_edge(e);
    record->rel = ef_inside;
    edge_face_int* used = record;
    if (ATTRIB_EFINT* on_edge = find_efint(e, f); on_edge == nullptr) {
        new ATTRIB_EFINT(e, f, record, e->start_param(), e->end_param());
    } else {
        edge_face_int* prev = nullptr;
        edge_face_int* q = on_edge->int_list();
        auto high_of = [](const edge_face_int* r) { return r->cs_int != nullptr ? r->cs_int->high_param : r->param; };
        auto low_of = [](const edge_face_int* r) { return r->cs_int != nullptr ? r->cs_int->low_param : r->param; };
        // The list runs in rising parameter order, so this stops at the first record whose bracket
        // is not wholly below the new one.
        while (q != nullptr && high_of(q) < t - dt) {
            prev = q;
            q = q->next;
        }
        // With t = 2 and dt = 0.1, an old bracket from 1.85 to 1.95 passes the loop above and
        // starts below 2.1, so it overlaps and is kept.
        if (q != nullptr && low_of(q) < t + dt) {
            // Already covered: the vertex record names the covering record, the new one goes.
            delete record;
            used = q;
        } else {
            record->next = q;
            if (prev == nullptr) on_edge->set_int_list(record);
            else prev->next = record;
        }
    }
    // A vertex that already has a record with f keeps it, whichever record the edge ended up
    // using.
    if (find_vfint(v, f) == nullptr) new ATTRIB_EFINT(v, f, used, 0, 0);
    return used;
}

// Walks the faces around the crossing's edge or corner and records the end of e against each one
// that belongs to another body and has not been handled yet.
void cap_add_efints(EDGE* e, int at_start, const face_face_int* rec, int convex) {
    if (e == nullptr || rec == nullptr || rec->coedge1 == nullptr || e->coedge() == nullptr) return;
    std::vector<FACE*> done;
    // Starting with the faces on the two sides of e itself keeps them from being recorded against
    // their own edge; faces met later are added so that none is taken twice.
    done.push_back(cap_get_face(e->coedge()));
    if (e->coedge()->partner() != nullptr) done.push_back(cap_get_face(e->coedge()->partner()));
    BODY* own = body_of_edge(e);
    bool at_vertex = cap_ff_int_at_vertex(rec) != 0;
    auto consider = [&](COEDGE* k) {
        FACE* f = face_of(k);
        if (f == nullptr || body_of(f) == own) return;
        for (FACE* d : done)
            if (d == f) return;
        done.push_back(f);
        cap_add_efint(e, at_start, f, curve_unknown, curve_unknown);
    };
    COEDGE* start = rec->coedge1;
    COEDGE* c = start;
    for (int step = 0; c != nullptr && step < ring_walk_bound; ++step) {
        consider(c);
        // Inside an edge, partners alone lead round its faces. At a corner the next coedge leaves
        // the vertex at which c arrives, and its partner arrives there again, so the two steps
        // together turn round the vertex.
        if (at_vertex) {
            c = c->next();
            if (c == nullptr) break;
            consider(c);
        }
        c = cap_partner(c, convex);
        if (c == start) break;
    }
}

// Works in three passes: find or make each list's crossing at P, find its next crossing along dir,
// then cut all lists back to the nearest of those. The slots are read before they are written: a
// crossing already in `at` sets double_at_P, and `ahead` must start out null because ahead_header
// is filled only for records found here.
void cap_find_ffis(const position& P, double t0, curve* c, int dir, ff_header* const* lists,
                   face_face_int** const* at, face_face_int** const* ahead, int count, int& double_at_P) {
    double_at_P = 0;
    if (c == nullptr || lists == nullptr || at == nullptr || ahead == nullptr) return;
    bool periodic = c->periodic();
    double period = periodic ? c->param_period() : 0.0;
    interval range = c->param_range();
    bool start_at_P = c->closed() && near(P, c->eval_position(range.start_pt()));
    double half = 0.5 * range.length();
    auto at_P = [&](const face_face_int* r) {
        // On a closed curve starting at P, both ends of the range pass the distance test, so the
        // parameter decides. With range 0 to 10 and t0 = 0, a record at 10 is more than 5 away and
        // is refused.
        return near(r->int_point, P) && (!start_at_P || std::fabs(r->param - t0) <= half);
    };
    // Parameters measured ahead of t0 along dir; on a periodic curve one just behind (within
    // resnor) counts a whole period ahead.
    auto ahead_key = [&](double t) {
        // With period 6, t0 = 5 and dir forward, a record at 1 counts as 7 and lies 2 ahead.
        if (periodic) {
            if (dir > 0 && t < t0 + resnor) t += period;
            if (dir < 0 && t > t0 - resnor) t -= period;
        }
        return dir > 0 ? t - t0 : t0 - t;
    };
    // Which header holds each list's record ahead, for linking a record beside it.
    std::vector<ff_header*> ahead_header(static_cast<size_t>(count), nullptr);

    for (int i = 0; i < count; ++i) {
        for (ff_header* h = lists[i]; h != nullptr; h = h->next) {
            face_face_int* prev = nullptr;
            // On a periodic curve the stretch before the first record begins at the last one,
            // across the seam. A last record that is itself at P cannot begin a stretch containing
            // P.
            if (periodic && record_count(h->ff_list) > 1) {
                face_face_int* last = last_of(h->ff_list);
                if (!at_P(last)) prev = last;
            }
            for (face_face_int* r = h->ff_list; r != nullptr; r = r->next) {
                if (at_P(r)) {
                    // The break below leaves only this header, so a second hit for the same list
                    // comes from another header.
                    if (*at[i] != nullptr) double_at_P = 1;
                    face_face_int* take = r;
                    // Of two records at one parameter, a forward trace takes the later and a
                    // backward trace the earlier.
                    if (dir > 0 && r->next != nullptr && r->next->param == r->param) take = r->next;
                    *at[i] = take;
                    break;
                }
                if (prev != nullptr) {
                    double pp = prev->param;
                    double tp = t0;
                    // Brings prev below r and t0 into the stretch between them. With period 6,
                    // prev at 5, r at 1 and t0 = 5.5, prev becomes -1 and t0 becomes -0.5, which
                    // lies between -1 and 1.
                    if (periodic && period > 0.0) {
                        if (r->param < pp) pp -= period;
                        for (int n = 0; tp < pp && n < 4; ++n) tp += period;
                        for (int n = 0; tp > r->param && n < 4; ++n) tp -= period;
                    }
                    bool between = (pp < tp) == (tp < r->param);
                    // P has no record of its own, but if either end says the stretch follows the
                    // boundary, P is on the boundary too and needs a crossing.
                    if (between && (prev->high_cont == cont_on || r->low_cont == cont_on)) {
                        // The coedge that the curve follows after prev: the second one when it
                        // runs with the boundary, otherwise the first.
                        COEDGE* k = prev->coedge_order == 0 ? prev->coedge2 : prev->coedge1;
                        face_face_int* made = crossing_on_boundary(k, P, t0, prev->coedge_order);
                        // Keeps the list in parameter order. Across the seam, with prev at 5 and r
                        // at 1, t0 = 5.5 goes to the tail and t0 = 0.5 to the head.
                        if (prev->param <= r->param) {
                            made->next = prev->next;
                            prev->next = made;
                        } else if (r->param <= t0) {
                            last_of(h->ff_list)->next = made;
                        } else {
                            made->next = h->ff_list;
                            h->ff_list = made;
                        }
                        if (*at[i] != nullptr) double_at_P = 1;
                        *at[i] = made;
                        break;
                    }
                }
                prev = r;
            }
        }
    }

    for (int i = 0; i < count; ++i) {
        for (ff_header* h = lists[i]; h != nullptr; h = h->next) {
            face_face_int* head = h->ff_list;
            if (head == nullptr) continue;
            // Searched again rather than taken from `at`, since each header needs its own record
            // at P, including one made in the first pass.
            face_face_int* here = nullptr;
            for (face_face_int* r = head; r != nullptr && here == nullptr; r = r->next)
                if (at_P(r)) here = r;
            face_face_int* candidate = nullptr;
            if (here != nullptr) {
                if (dir > 0) {
                    face_face_int* n = here->next;
                    // A twin at the same parameter is still the crossing at P, not one ahead.
                    if (n != nullptr && n->param == here->param) n = n->next;
                    candidate = n != nullptr ? n : (periodic ? head : nullptr);
                } else {
                    face_face_int* b = before_in(head, here);
                    candidate = b != nullptr ? b : (periodic ? last_of(head) : nullptr);
                }
            } else {
                // No record at P, so t0 is placed among the parameters: forward takes the first
                // record above it, backward the one before that. Running off the list wraps round
                // on a periodic curve and otherwise gives no candidate.
                face_face_int* first_above = nullptr;
                for (face_face_int* r = head; r != nullptr && first_above == nullptr; r = r->next)
                    if (r->param > t0) first_above = r;
                if (dir > 0) {
                    candidate = first_above != nullptr ? first_above : (periodic ? head : nullptr);
                } else if (first_above == nullptr) {
                    candidate = last_of(head);
                } else {
                    face_face_int* b = before_in(head, first_above);
                    candidate = b != nullptr ? b : (periodic ? last_of(head) : nullptr);
                }
            }
            // On a periodic curve with a single record the wrap comes back to the record at P,
            // which is not ahead.
            if (candidate == nullptr || candidate == here) continue;
            if (*ahead[i] == nullptr || ahead_key(candidate->param) < ahead_key((*ahead[i])->param)) {
                *ahead[i] = candidate;
                ahead_header[static_cast<size_t>(i)] = h;
            }
        }
    }

    int nearest = -1;
    for (int i = 0; i < count; ++i) {
        if (*ahead[i] == nullptr) continue;
        if (nearest < 0) {
            nearest = i;
            continue;
        }
        double ki = ahead_key((*ahead[i])->param);
        double kn = ahead_key((*ahead[nearest])->param);
        // On equal distance a backward trace settles on the later list and a forward trace on the
        // earlier.
        if (ki < kn || (dir < 0 && ki == kn)) nearest = i;
    }
    if (nearest < 0) return;
    face_face_int* near_rec = *ahead[nearest];
    for (int i = 0; i < count; ++i) {
        face_face_int* r = *ahead[i];
        // A crossing at the same place as the nearest one stays as it is, so several lists can
        // report the same stop.
        if (i == nearest || r == nullptr || near(r->int_point, near_rec->int_point)) continue;
        // The side of r that faces the trace. If it is on the boundary, the curve already follows
        // that boundary at the nearest stop and a crossing is made there; otherwise this list has
        // nothing at the stop and its slot is cleared.
        containment facing = dir > 0 ? r->low_cont : r->high_cont;
        if (facing != cont_on) {
            *ahead[i] = nullptr;
            continue;
        }
        // Selects the coedge on the trace's side of r: going forward with order 0 it is the first,
        // and reversing either the trace or the order gives the second.
        COEDGE* k = (r->coedge_order == 0) == (dir > 0) ? r->coedge1 : r->coedge2;
        face_face_int* made = crossing_on_boundary(k, near_rec->int_point, near_rec->param, r->coedge_order);
        ff_header* h = ahead_header[static_cast<size_t>(i)];
        if (dir < 0) {
            made->next = r->next;
            r->next = made;
        } else if (face_face_int* b = before_in(h->ff_list, r); b != nullptr) {
            made->next = r;
            b->next = made;
        } else {
            made->next = h->ff_list;
            h->ff_list = made;
        }
        *ahead[i] = made;
    }
}

// Returns 1 and moves the end only when the trace reaches the chosen crossing from outside the
// face. On a return of 0 neither `end` nor the records have changed.
int cap_adjust_for_bad_cont(face_face_int** const* recs, int count, int index, int dir, const curve* c,
                            position& end) {
    if (recs == nullptr || c == nullptr || index < 0 || index >= count) return 0;
    face_face_int* r = *recs[index];
    if (r == nullptr) return 0;
    containment arriving = dir > 0 ? r->low_cont : r->high_cont;
    if (arriving != cont_out) return 0;
    double speed = c->eval_deriv(r->param).len();
    if (!(speed > 0.0)) return 0;
    // Five times resabs along the curve, so the new end is clearly apart from the crossing: at
    // speed 2 the step is 2.5 times resabs in parameter.
    double dt = 5.0 * resabs / speed;
    end = c->eval_position(dir > 0 ? r->param - dt : r->param + dt);
    // The end no longer lies at a crossing, so the records of all lists are dropped, not just the
    // one at index.
    for (int i = 0; i < count; ++i) *recs[i] = nullptr;
    return 1;
}
