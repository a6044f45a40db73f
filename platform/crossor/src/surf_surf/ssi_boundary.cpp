// Points where intersection curves cross a face's boundary, from the edges' intersection
// records, with the curve's containment in the face on either side; and their merging at
// vertices.
#include "crossor/ssi_boundary.hxx"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "crossor/containment.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_tolerance.hxx"

namespace {

// The parameter of the edge's curve at an edge parameter (the edge's range runs in its own
// sense: on a reversed edge the curve's t is the edge's -t).
double curve_param(const EDGE* e, double edge_param) { return e->sense() == REVERSED ? -edge_param : edge_param; }

// The edge's curve as a new curve parameterised by the edge parameter, in the curves' space.
std::unique_ptr<curve> edge_curve(const EDGE* e, const transf* t) {
    std::unique_ptr<curve> c(e->geometry()->equation().make_copy());
    if (e->sense() == REVERSED) c->negate();
    if (t) *c *= *t;
    return c;
}

// The coedge's direction of travel at its edge's parameter, in the curves' space.
vector coedge_direction(COEDGE* c, double edge_param, const transf* t) {
    EDGE* e = c->edge();
    if (!e || !e->geometry()) return vector();
    position p;
    vector d;
    e->geometry()->equation().eval(curve_param(e, edge_param), p, &d);
    if (t) d = d * *t;
    if (e->sense() == REVERSED) d = -d;
    if (c->sense() == REVERSED) d = -d;
    return d;
}

FACE* face_of(COEDGE* c) {
    LOOP* loop = c->loop();
    return loop ? loop->face() : nullptr;
}

// The face's outward normal at p, in the curves' space.
unit_vector face_normal(COEDGE* c, const position& p, const transf* t) {
    FACE* face = face_of(c);
    if (!face || !face->geometry()) return unit_vector();
    std::unique_ptr<surface> s(t ? face->geometry()->equation().make_transformed_copy(t)
                                 : face->geometry()->equation().make_copy());
    unit_vector n = s->point_normal(p);
    return face->sense() == REVERSED ? -n : n;
}

// The parameter of p on the record's curve between its ends, or false when p is not on it.
// Analytic curves invert in closed form; a spline curve is seeded from the nearest of its
// fit points' parameters (the curve may come near p more than once). `reach` is how far off the
// curve the point may lie: resabs, or the tolerance of a tolerant edge whose record it is (the
// edge lies that far off the face whose surface the curve lies in).
bool param_on_curve(const surf_surf_int& r, const position& p, double& t, double reach = resabs) {
    if (!r.cur) {
        // A meeting at a point (a record without a curve): a boundary record at its terminator
        // stands for the point, at the record's start parameter.
        const surf_surf_term* at = r.start_term ? r.start_term : r.end_term;
        if (!at || (at->int_point - p).len() > resabs) return false;
        t = r.start_param;
        return true;
    }
    const interval range(std::min(r.start_param, r.end_param), std::max(r.start_param, r.end_param));
    const bool analytic = r.cur->type() == straight_type || r.cur->type() == ellipse_type;
    double guess = range.finite() ? range.mid_pt() : 0.0;
    if (!analytic && range.finite() && range.length() > 0.0) {
        constexpr int seeds = 128;
        double best_d = INFINITY;
        for (int i = 0; i <= seeds; ++i) {
            const double ti = range.start_pt() + range.length() * i / seeds;
            position q;
            r.cur->eval(ti, q);
            if ((q - p).len() < best_d) best_d = (q - p).len(), guess = ti;
        }
    }
    if (!r.cur->test_point_tol(p, reach, analytic ? nullptr : &guess, &t)) return false;
    const double period = r.cur->param_period();
    if (period > 0.0 && range.finite()) {
        while (t < range.start_pt() - resnor) t += period;
        while (t > range.end_pt() + resnor) t -= period;
        // The point where a loop closes is its start: the spans of the loop from it then run
        // over the curve's own period, whose ends keep their own directions (a loop closed at a
        // corner, through the pinch point of a spline torus, leaves and comes back differently).
        if (std::fabs(range.length() - period) <= resnor * period && t >= range.end_pt() - resnor * period)
            t -= period;
    }
    if (!range.finite()) return true;
    position q;
    vector d;
    r.cur->eval(t, q, &d);
    double tol = d.len() > 0.0 ? resabs / d.len() : resabs;
    return t >= range.start_pt() - tol && t <= range.end_pt() + tol;
}

// The sine of the angle between a curve and an edge lying in both surfaces above which the
// curve, met at a point of the edge's coincident stretch, is taken as branching off the edge
// rather than running along it: a curve along the edge follows it to within the curves' fit.
constexpr double branch_off_edge = 1e-2;

// Whether the curve, met at a point of an edge, leaves the point across the edge's direction at
// every place of the curve that lies there: at t, and at the curve's ends when they lie there
// too (a closed curve met where it starts meets the edge with its end too).
bool branches_off_edge(const surf_surf_int& r, double t, const position& p, const vector& along_curve,
                       const vector& along_edge) {
    auto across = [&](const vector& tangent) {
        return tangent.len_sq() > 0.0 && along_edge.len_sq() > 0.0 &&
               (unit_vector(tangent) * unit_vector(along_edge)).len() > branch_off_edge;
    };
    if (!r.cur || !across(along_curve)) return false;
    for (double end : {r.start_param, r.end_param}) {
        if (end == t) continue;
        position q;
        vector d;
        r.cur->eval(end, q, &d);
        if ((q - p).len() <= resabs && !across(d)) return false;
    }
    return true;
}

void insert_sorted(ff_header& h, face_face_int* point) {
    face_face_int** at = &h.ff_list;
    while (*at && (*at)->param <= point->param) at = &(*at)->next;
    point->next = *at;
    *at = point;
}

bool coincident_rel(curve_surf_rel r) { return r == curve_coincident || r == curve_dummy_coin; }


// The surface the edges were intersected with: the record's other surface (surface 2 for the
// first body's coedges, surface 1 for the second's), when the record keeps them.
const surface* crossing_surface(const surf_surf_int& r, int index) {
    return index == 0 ? r.surface2 : r.surface1;
}

// Sets the point's containments and tangency from its edge record and the geometry: see
// docs/intersections.md, "Curves against a face's boundary". `surfaces_touch` is set for a
// curve along which the two surfaces touch (a tangent record).
void classify(face_face_int& point, const edge_face_int& e, const vector& along_curve, const vector& along_coedge,
              const vector& along_edge, const unit_vector& n, const surface* crossing, bool surfaces_touch,
              bool branches_off, int edge_end) {
    if (along_curve.len_sq() == 0.0 || along_coedge.len_sq() == 0.0) return;  // unknown
    const unit_vector tc(along_curve), dc(along_coedge);
    const vector inward = n * dc;  // the face lies to the left of its coedges
    const int order_along = (tc % dc) > 0.0 ? 0 : 2;
    // The record's relations run along the edge; the point's along the curve.
    curve_surf_rel lo = e.cs_int ? e.cs_int->low_rel : curve_unknown;
    curve_surf_rel hi = e.cs_int ? e.cs_int->high_rel : curve_unknown;
    // At an end of an open edge nothing of the edge lies past the record: its relation there
    // says nothing. An edge lying in the other surface up to its end vertex has coincident
    // relations on both sides there, and the curve, which may leave the vertex into the face,
    // was taken to run on along the next coedge.
    if (coincident_rel(lo) && coincident_rel(hi)) {
        if (edge_end < 0) lo = curve_unknown;
        if (edge_end > 0) hi = curve_unknown;
    }
    if ((tc % along_edge) < 0.0) std::swap(lo, hi);
    // A curve that leaves the point across the edge's direction does not run along its stretch:
    // it branches off the edge there (both surfaces hold the edge, and the curve is another
    // branch of their meeting, as at a pinch point where the two sheets of a spline meet), and
    // where it goes the caller finds, as for the stretch's far side.
    if ((coincident_rel(lo) || coincident_rel(hi)) && branches_off) {
        point.coedge_order = 1;
        return;
    }
    if (coincident_rel(lo) || coincident_rel(hi)) {
        // Along the coedge: the stretch's own side is on; beyond its ends the curve leaves the
        // edge, to a side the caller finds.
        point.low_cont = coincident_rel(lo) ? cont_on : cont_unknown;
        point.high_cont = coincident_rel(hi) ? cont_on : cont_unknown;
        point.coedge_order = order_along;
        return;
    }
    // Where the surfaces touch along the curve, every edge of the face that the curve crosses
    // touches the other surface there too: the tangent relations then tell nothing of the
    // curve's side, and the crossing below decides.
    if ((lo == curve_in_tangent || lo == curve_out_tangent) && lo == hi && !surfaces_touch) {
        // An isolated touch: the edge stays on one side of the crossing surface, so the curve,
        // which lies on that surface, stays on the other side of the edge.
        point.coedge_order = 1;
        if (!crossing) return;
        position foot;
        unit_vector nc;
        crossing->point_perp(point.int_point, foot, nc);
        const double toward_face = inward % nc;
        if (std::fabs(toward_face) <= resnor) return;
        const bool inside = lo == curve_in_tangent ? toward_face > 0.0 : toward_face < 0.0;
        point.low_cont = point.high_cont = inside ? cont_in : cont_out;
        return;
    }
    if ((tc * dc).len() <= 1e3 * resnor) {
        point.low_cont = point.high_cont = cont_on;
        point.coedge_order = order_along;
        return;
    }
    const bool entering = (tc % inward) > 0.0;
    point.low_cont = entering ? cont_out : cont_in;
    point.high_cont = entering ? cont_in : cont_out;
    point.coedge_order = 1;
}

// Whether the header's list already holds a point made from this record and coedge (the
// caller may hand an edge's list over again once it has learnt new points).
bool already_listed(const ff_header& h, const edge_face_int* e, const COEDGE* c) {
    for (const face_face_int* p = h.ff_list; p; p = p->next)
        if (p->low_int == e && p->coedge1 == c) return true;
    return false;
}

// A record outside the region that bounds a stretch of its edge lying in the other surface,
// where the stretch passes through the region: the curve runs along the edge there, and the
// stretch's ends are what tell the caller so.
bool bounds_stretch_in_region(const edge_face_int* previous, const edge_face_int* e, const transf* transform,
                              const box& region) {
    if (!e->cs_int || !e->edge || !e->edge->geometry()) return false;
    const edge_face_int* other = nullptr;
    if (coincident_rel(e->cs_int->high_rel)) other = e->next;
    else if (coincident_rel(e->cs_int->low_rel)) other = previous;
    if (!other) return false;
    const double a = std::min(e->param, other->param), b = std::max(e->param, other->param);
    return static_cast<bool>(edge_curve(e->edge, transform)->bound(interval(a, b)) && region.enlarged(resabs));
}

// Which end of an open edge the record lies at: -1 its start, 1 its end, 0 neither (or a
// closed edge, which runs on past its vertex).
int edge_end_at(const edge_face_int& e, const EDGE* edge) {
    if (edge == nullptr || edge->start() == edge->end()) return 0;
    const double tol = 1e-9 * std::max(1.0, std::fabs(edge->end_param() - edge->start_param()));
    if (std::fabs(e.param - edge->start_param()) <= tol) return -1;
    if (std::fabs(e.param - edge->end_param()) <= tol) return 1;
    return 0;
}

// Which end of a closed loop runs along the stretch of an edge, lying in the other surface,
// that a record at the loop's closing point bounds: -1 its start, 1 its end, 0 neither (the
// curve leaves the point across the edge, or the record is not at such a point). A point a
// thousandth of the edge's range into the stretch is looked for on the curve just after the
// loop's start and just before its end. The curve's tangent there is not asked: at a pinch
// point the loop comes back at an angle to the way it left, and marched tangents beside the
// point stand degrees off the curve (the inner equator of a pinched spline torus along its
// seam, whose records at the seam's two ends both lie at the loop's closing point).
int loop_end_along_stretch(const surf_surf_int& r, const edge_face_int& e, const transf* transform) {
    if (!r.cur || !e.cs_int || !e.edge || !e.edge->geometry()) return 0;
    const double period = r.cur->param_period();
    const interval range(r.start_param, r.end_param);
    if (!(period > 0.0) || std::fabs(range.length() - period) > resnor * period) return 0;
    if ((r.cur->eval_position(r.start_param) - e.int_point).len() > resabs) return 0;
    const bool after = coincident_rel(e.cs_int->high_rel), before = coincident_rel(e.cs_int->low_rel);
    if (after == before) return 0;
    const interval edge_range = e.edge->param_range();
    if (!edge_range.finite() || !(edge_range.length() > 0.0)) return 0;
    const double step = 1e-3 * edge_range.length();
    const position q = edge_curve(e.edge, transform)->eval_position(e.param + (after ? step : -step));
    // Within the curve's fit (the marched points lie within resabs of both surfaces), and far
    // inside the distance a curve leaving at the branching angle stands off (1e-2 of the step).
    const double tol = std::max(10.0 * resabs, 1e-2 * (q - e.int_point).len());
    for (int end : {-1, 1}) {
        const double from = end < 0 ? r.start_param : r.end_param;
        double guess = from - end * 1e-3 * period, t = 0.0;
        if (!r.cur->test_point_tol(q, tol, &guess, &t)) continue;
        const double into = end < 0 ? t - r.start_param : r.end_param - t;
        if (into > -resnor * period && into < 0.25 * period) return end;
    }
    return 0;
}

// How far the edge may lie off its faces, in the curves' space: resabs for an exact edge, a
// tolerant edge's tolerance scaled by the transform.
double tolerance_in_space(const EDGE* edge, const transf* transform) {
    if (edge == nullptr || !is_tolerant(edge)) return resabs;
    const double tol = edge_tolerance(edge);
    return std::max(resabs, transform ? tol * transform->scaling() : tol);
}

edge_face_int* points_of_coedge(edge_face_int* list, COEDGE* coedge, const transf* transform, surf_surf_int* curves,
                                ff_header* headers, int index, const box& region, const surface* crossing) {
    if (!coedge) return list;
    for (edge_face_int *e = list, *previous = nullptr; e; previous = e, e = e->next) {
        if (!region.contains(e->int_point, resabs) && !bounds_stretch_in_region(previous, e, transform, region))
            continue;
        ff_header* h = headers;
        for (surf_surf_int* r = curves; r && h; r = r->next, h = h->next) {
            if (already_listed(*h, e, coedge)) continue;
            double t = 0.0;
            if (!param_on_curve(*r, e->int_point, t, tolerance_in_space(coedge->edge(), transform))) continue;
            // A point meeting has no curve and so no direction: its containments stay unknown.
            position q;
            vector along_curve;
            if (r->cur) r->cur->eval(t, q, &along_curve);
            const vector along_coedge = coedge_direction(coedge, e->param, transform);
            const vector along_edge = coedge->sense() == REVERSED ? -along_coedge : along_coedge;
            bool branches_off = false;
            switch (loop_end_along_stretch(*r, *e, transform)) {
                case 1:
                    // The loop's end comes in along the stretch: the walk of a closed curve
                    // closes on its start's point, which the record there stands for.
                    continue;
                case -1:
                    // The loop leaves along the stretch, in the edge's direction when the stretch
                    // lies after the record.
                    along_curve = coincident_rel(e->cs_int->high_rel) ? along_edge : -along_edge;
                    break;
                default:
                    branches_off = branches_off_edge(*r, t, e->int_point, along_curve, along_edge);
            }
            auto* point = new face_face_int(t, e, coedge, cont_unknown, 1);
            point->int_point = e->int_point;
            classify(*point, *e, along_curve, along_coedge, along_edge, face_normal(coedge, e->int_point, transform),
                     crossing ? crossing : crossing_surface(*r, index), r->tangent, branches_off,
                     edge_end_at(*e, coedge->edge()));
            insert_sorted(*h, point);
        }
    }
    return list;
}

// The vertex two coedges of one loop share, the first running into it and the second out of
// it; null when they are not neighbours there.
VERTEX* corner_between(COEDGE* incoming, COEDGE* outgoing) {
    if (!incoming || !outgoing || incoming == outgoing || incoming->next() != outgoing) return nullptr;
    VERTEX* v = incoming->end();
    return v == outgoing->start() ? v : nullptr;
}

// The point lies at the vertex, the vertex taken through the face's transform into the
// curves' space (null for none).
bool at_vertex(const VERTEX* v, const position& p, const transf* transform) {
    if (!v || !v->geometry()) return false;
    position at = transform ? transform->transform(v->geometry()->coords()) : v->geometry()->coords();
    return (at - p).len() <= resabs;
}

// Merges the outgoing coedge's point into the incoming one's at their corner (see
// merge_ff_list in ssi_boundary.hxx).
void merge_corner(face_face_int& in, const face_face_int& out, const transf* transform) {
    vector d1 = coedge_direction(in.coedge1, in.edge_param, transform);
    vector d2 = coedge_direction(out.coedge1, out.edge_param, transform);
    unit_vector n = face_normal(in.coedge1, in.int_point, transform);
    bool convex = ((d1 * d2) % n) >= 0.0;
    auto combine = [convex](containment x, containment y) {
        if (x == cont_unknown || y == cont_unknown) return x == cont_unknown ? y : x;
        if (x == cont_on || y == cont_on) return cont_on;
        bool inside = convex ? (x == cont_in && y == cont_in) : (x == cont_in || y == cont_in);
        return inside ? cont_in : cont_out;
    };
    in.low_cont = combine(in.low_cont, out.low_cont);
    in.high_cont = combine(in.high_cont, out.high_cont);
    in.low_uncertain = in.low_uncertain || out.low_uncertain;
    in.high_uncertain = in.high_uncertain || out.high_uncertain;
    // The tangency of the coedge the curve runs along, if either.
    if (in.coedge_order == 1) in.coedge_order = out.coedge_order;
    in.coedge2 = out.coedge1;
    in.high_int = out.high_int;
    in.edge_param2 = out.edge_param;
    // A curve running against the coedges comes along the outgoing one: that record governs
    // the curve before the point.
    if (in.coedge_order == 2) std::swap(in.low_int, in.high_int);
}

// Points of the two coedges of one edge (a seam, whose coedges meet at a corner where the seam
// closes on a pinch point) where the curve runs along the edge: the curve follows each coedge
// its own way, so neither is a corner between them.
bool along_seam(const face_face_int& p, const face_face_int& q) {
    const COEDGE* a = p.coedge1;
    const COEDGE* b = q.coedge1;
    if (a == nullptr || b == nullptr || a == b || p.coedge2 != a || q.coedge2 != b || a->edge() != b->edge())
        return false;
    return p.coedge_order != 1 || q.coedge_order != 1;
}

}  // namespace

edge_face_int* edge_ff_int(edge_face_int* list, COEDGE* coedge, const transf* transform, surf_surf_int* curves,
                           ff_header* headers, int index, const box& region) {
    return points_of_coedge(list, coedge, transform, curves, headers, index, region, nullptr);
}

face_face_int* merge_ff_list(face_face_int* list, surf_surf_int*, const transf* transform) {
    std::vector<face_face_int*> points;
    for (face_face_int* p = list; p; p = p->next) points.push_back(p);
    std::stable_sort(points.begin(), points.end(),
                     [](const face_face_int* a, const face_face_int* b) { return a->param < b->param; });
    std::vector<face_face_int*> kept;
    for (face_face_int* p : points) {
        bool absorbed = false;
        // Within resabs of points already kept: the same point of the same coedge twice is one;
        // the ends of two neighbouring coedges at their vertex are one corner point; any other
        // pair (a seam crossed, two edges through one place) stays two points.
        for (std::size_t k = kept.size(); k-- > 0 && !absorbed;) {
            face_face_int* q = kept[k];
            if ((p->int_point - q->int_point).len() > resabs) break;
            if (p->coedge1 == q->coedge1 && p->coedge2 == q->coedge2) {
                absorbed = true;
            } else if (along_seam(*p, *q)) {
                continue;
            } else if (at_vertex(corner_between(q->coedge2, p->coedge1), p->int_point, transform)) {
                merge_corner(*q, *p, transform);
                absorbed = true;
            } else if (at_vertex(corner_between(p->coedge2, q->coedge1), p->int_point, transform)) {
                // The later point is the incoming one: it takes the corner's place.
                face_face_int merged_in = *p;
                merge_corner(merged_in, *q, transform);
                const double param = q->param;
                face_face_int* next = q->next;
                *q = merged_in;
                q->param = param;
                q->next = next;
                absorbed = true;
            }
        }
        if (absorbed) {
            p->next = nullptr;
            delete p;
        } else {
            kept.push_back(p);
        }
    }
    // A point the edge learnt from the other face's lists (its record knows no side of the
    // crossing surface) inside the parameter bracket of the edge's own crossing of the same
    // curve, crossing the same way: the curve runs within resabs of the edge between the two
    // (nearly tangent to it), and only the own crossing changes the curve's side of the edge.
    // The learnt point is where the curve touches the boundary; it keeps the side of the
    // stretch it lies in (docs/booleans.md, "Scale case 278").
    auto learnt = [](const face_face_int* p) {
        const curve_surf_int* r = p->low_int && p->low_int == p->high_int ? p->low_int->cs_int : nullptr;
        return r && r->low_rel == curve_unknown && r->high_rel == curve_unknown;
    };
    auto bracket_holds = [](const face_face_int* own, const face_face_int* other) {
        // The bracket is in the edge parameter, as the record's own parameter is.
        const curve_surf_int* r = own->low_int ? own->low_int->cs_int : nullptr;
        if (!r || r->low_rel == curve_unknown || r->high_param <= r->low_param) return false;
        return other->edge_param >= r->low_param && other->edge_param <= r->high_param;
    };
    auto crossing = [](const face_face_int* p) {
        return p->coedge_order == 1 && p->low_cont != p->high_cont && (p->low_cont == cont_in || p->low_cont == cont_out) &&
               (p->high_cont == cont_in || p->high_cont == cont_out);
    };
    // Only where no point between the two crosses otherwise: a crossing back between them
    // would make the learnt point a crossing of its own. The containments as listed decide.
    std::vector<std::pair<containment, containment>> listed;
    for (const face_face_int* p : kept) listed.emplace_back(p->low_cont, p->high_cont);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const face_face_int* own = kept[i];
        if (!crossing(own) || learnt(own) || own->coedge1 != own->coedge2) continue;
        for (std::size_t k = 0; k < kept.size(); ++k) {
            face_face_int* other = kept[k];
            if (k == i || !learnt(other) || !crossing(other) || other->coedge1 != own->coedge1 ||
                other->coedge2 != own->coedge2 || listed[k] != listed[i] || !bracket_holds(own, other))
                continue;
            bool alike_between = true;
            for (std::size_t j = std::min(i, k) + 1; j < std::max(i, k); ++j) alike_between &= listed[j] == listed[i];
            if (alike_between) other->low_cont = other->high_cont = k < i ? listed[i].first : listed[i].second;
        }
    }
    // Points of one place on different coedges (a seam) stay in curve order: the curve leaves
    // the face across one before it enters across the other.
    auto leaves = [](const face_face_int* p) { return p->low_cont == cont_in && p->high_cont == cont_out; };
    for (std::size_t i = 1; i < kept.size(); ++i) {
        face_face_int* a = kept[i - 1];
        face_face_int* b = kept[i];
        if ((a->int_point - b->int_point).len() <= resabs && leaves(b) && !leaves(a)) {
            std::swap(kept[i - 1], kept[i]);
            std::swap(kept[i - 1]->param, kept[i]->param);
        }
    }
    for (std::size_t i = 0; i < kept.size(); ++i) kept[i]->next = i + 1 < kept.size() ? kept[i + 1] : nullptr;
    return kept.empty() ? nullptr : kept.front();
}

int expand_ef_int_list(edge_face_int*& list, face_face_int* points, const transf* transform) {
    if (!list || !list->edge || !list->edge->geometry()) return 0;
    EDGE* edge = list->edge;
    std::unique_ptr<curve> c = edge_curve(edge, transform);
    interval range = edge->param_range();
    int added = 0;
    for (face_face_int* p = points; p; p = p->next) {
        bool known = false;
        for (edge_face_int* e = list; e && !known; e = e->next) known = (e->int_point - p->int_point).len() <= resabs;
        if (known) continue;
        double t = 0.0;
        double guess = range.finite() ? range.mid_pt() : 0.0;
        if (!c->test_point_tol(p->int_point, resabs, &guess, &t)) continue;
        if (range.finite() && !range.contains(t, resabs)) continue;
        edge_face_int** at = &list;
        while (*at && (*at)->param <= t) at = &(*at)->next;
        *at = new edge_face_int(*at, edge, new curve_surf_int(nullptr, p->int_point, t, curve_unknown, curve_unknown));
        ++added;
    }
    return added;
}

namespace {

// Adds the crossings of the loop's edges with the crossing surface that lie on the line to the
// header's list (not yet merged); the edge records made are kept alive in `records`.
void loop_crossings(LOOP* loop, const transf* transform, const surface& crossing, surf_surf_int* line,
                    ff_header* header, const box& region, std::vector<std::unique_ptr<edge_face_int>>& records) {
    COEDGE* first = loop->start();
    COEDGE* c = first;
    do {
        if (!c) break;
        EDGE* edge = c->edge();
        if (edge && edge->geometry()) {
            // Intersected in the edge's own parameter, so that the records' parameters are
            // edge parameters.
            std::unique_ptr<curve> ec = edge_curve(edge, transform);
            interval r = edge->param_range();
            position a, b;
            ec->eval(r.start_pt(), a);
            ec->eval(r.end_pt(), b);
            auto on_crossing = [&](const position& p) {
                position foot;
                crossing.point_perp(p, foot);
                return (foot - p).len() <= resabs;
            };
            curve_bounds bounds(on_crossing(a), a, r.start_pt(), on_crossing(b), b, r.end_pt());
            curve_surf_int* found = int_cur_sur(*ec, crossing, bounds, region);
            // Each point becomes an edge record of its own (records own their chains).
            std::size_t first_new = records.size();
            while (found) {
                curve_surf_int* next = found->next;
                found->next = nullptr;
                records.push_back(std::make_unique<edge_face_int>(nullptr, edge, found));
                found = next;
            }
            for (std::size_t i = first_new; i + 1 < records.size(); ++i) records[i]->next = records[i + 1].get();
            if (first_new < records.size())
                points_of_coedge(records[first_new].get(), c, transform, line, header, 0, region, &crossing);
            // Unlinked again so that each record is freed once, by its owner.
            for (std::size_t i = first_new; i < records.size(); ++i) records[i]->next = nullptr;
        }
        c = c->next();
    } while (c != first);
}

void clear_records(face_face_int* list) {
    for (face_face_int* p = list; p; p = p->next) p->low_int = p->high_int = p->primary_int = nullptr;
}

}  // namespace

void trim_line_to_face(FACE* face, const transf* transform, const surface&, surf_surf_int* line, ff_header* header,
                       const surface& crossing) {
    if (!face || !line || !header) return;
    std::vector<std::unique_ptr<edge_face_int>> records;
    for (LOOP* loop = face->loop(); loop; loop = loop->next())
        loop_crossings(loop, transform, crossing, line, header, box::infinite(), records);
    header->ff_list = merge_ff_list(header->ff_list, line, transform);
    // A terminator in the face (inside or on its boundary) is where the curve starts inside or
    // ends inside: (out, in) at the start, (in, out) at the end, at exactly the record's end
    // parameter. A boundary crossing within the parametric tolerance stands for it.
    auto terminal = [&](surf_surf_term* term, double param, bool at_front) {
        if (!term || !line->cur) return;
        point_containment where = point_in_face(term->int_point, face, transform);
        if (where != point_inside && where != point_boundary) return;
        vector d;
        position q;
        line->cur->eval(param, q, &d);
        const double tol = resabs / std::max(d.len(), resnor);
        face_face_int* last = header->ff_list;
        while (last && last->next) last = last->next;
        face_face_int* nearest = at_front ? header->ff_list : last;
        if (nearest && std::fabs(nearest->param - param) <= tol) return;
        auto* p = new face_face_int(param, nullptr, nullptr, cont_in, 1);
        p->int_point = term->int_point;
        if (at_front) {
            p->low_cont = cont_out;
            p->next = header->ff_list;
            header->ff_list = p;
        } else {
            p->high_cont = cont_out;
            if (last) last->next = p;
            else header->ff_list = p;
        }
    };
    terminal(line->start_term, line->start_param, true);
    terminal(line->end_term, line->end_param, false);
    clear_records(header->ff_list);
}

ff_header* zq_trim_curves_to_face(FACE* face, const transf* transform, const surface& face_surface,
                                  const surface& splitting, surf_surf_int* curve_record) {
    auto* header = new ff_header();
    trim_line_to_face(face, transform, face_surface, curve_record, header, splitting);
    return header;
}

void zq_delete_ff_header(ff_header*& headers) {
    while (headers) {
        ff_header* next = headers->next;
        delete headers;
        headers = next;
    }
}

face_face_int* int_loop_surf(LOOP* loop, const transf* transform, const surface& surf, surf_surf_int* curve_record,
                             const box& region) {
    if (!loop || !curve_record) return nullptr;
    std::vector<std::unique_ptr<edge_face_int>> records;
    ff_header header;
    loop_crossings(loop, transform, surf, curve_record, &header, region, records);
    face_face_int* list = merge_ff_list(header.ff_list, curve_record, transform);
    header.ff_list = nullptr;
    clear_records(list);
    return list;
}
