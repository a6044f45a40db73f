// Points where intersection curves cross a face's boundary, from the edges' intersection
// records, with the curve's containment in the face on either side; and their merging at
// vertices.
#include "crossor/ssi_boundary.hxx"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "crossor/containment.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

namespace {

// The coedge's direction of travel at its edge's parameter, in the curves' space.
vector coedge_direction(COEDGE* c, double edge_param, const transf* t) {
    EDGE* e = c->edge();
    if (!e || !e->geometry()) return vector();
    position p;
    vector d;
    e->geometry()->equation().eval(edge_param, p, &d);
    if (t) d = d * *t;
    if (e->sense() == REVERSED) d = -d;
    if (c->sense() == REVERSED) d = -d;
    return d;
}

// The face's outward normal at p, in the curves' space.
unit_vector face_normal(COEDGE* c, const position& p, const transf* t) {
    LOOP* loop = c->loop();
    FACE* face = loop ? loop->face() : nullptr;
    if (!face || !face->geometry()) return unit_vector();
    std::unique_ptr<surface> s(t ? face->geometry()->equation().make_transformed_copy(t)
                                 : face->geometry()->equation().make_copy());
    unit_vector n = s->point_normal(p);
    return face->sense() == REVERSED ? -n : n;
}

// The parameter of p on the record's curve between its ends, or false when p is not on it.
bool param_on_curve(const surf_surf_int& r, const position& p, double& t) {
    if (!r.cur) return false;
    constexpr int samples = 128;
    double best_t = r.start_param, best_d = INFINITY;
    for (int i = 0; i <= samples; ++i) {
        double ti = r.start_param + (r.end_param - r.start_param) * i / samples;
        position q;
        r.cur->eval(ti, q);
        if ((q - p).len() < best_d) best_d = (q - p).len(), best_t = ti;
    }
    if (!r.cur->test_point_tol(p, resabs, &best_t, &t)) return false;
    double period = r.cur->param_period();
    if (period > 0.0) {
        while (t < r.start_param - resnor) t += period;
        while (t > r.end_param + resnor) t -= period;
    }
    position q;
    vector d;
    r.cur->eval(t, q, &d);
    double tol = d.len() > 0.0 ? resabs / d.len() : resabs;
    return t >= r.start_param - tol && t <= r.end_param + tol;
}

void insert_sorted(ff_header& h, face_face_int* point) {
    face_face_int** at = &h.ff_list;
    while (*at && (*at)->param <= point->param) at = &(*at)->next;
    point->next = *at;
    *at = point;
}

}  // namespace

edge_face_int* edge_ff_int(edge_face_int* list, COEDGE* coedge, const transf* transform, surf_surf_int* curves,
                           ff_header* headers, int, const box& region) {
    if (!coedge) return list;
    for (edge_face_int* e = list; e; e = e->next) {
        if (!region.contains(e->int_point, resabs)) continue;
        ff_header* h = headers;
        for (surf_surf_int* r = curves; r && h; r = r->next, h = h->next) {
            double t = 0.0;
            if (!param_on_curve(*r, e->int_point, t)) continue;
            position q;
            vector along_curve;
            r->cur->eval(t, q, &along_curve);
            vector along_coedge = coedge_direction(coedge, e->param, transform);
            unit_vector n = face_normal(coedge, e->int_point, transform);
            auto* point = new face_face_int(t, e, coedge, cont_unknown, 1);
            point->int_point = e->int_point;
            if (along_curve.len_sq() > 0.0 && along_coedge.len_sq() > 0.0) {
                unit_vector tc(along_curve), dc(along_coedge);
                if ((tc * dc).len() <= 1e3 * resnor) {
                    point->low_cont = point->high_cont = cont_on;
                    point->coedge_order = (tc % dc) > 0.0 ? 0 : 2;
                } else {
                    bool entering = (tc % (n * dc)) > 0.0;
                    point->low_cont = entering ? cont_out : cont_in;
                    point->high_cont = entering ? cont_in : cont_out;
                }
            }
            insert_sorted(*h, point);
        }
    }
    return list;
}

face_face_int* merge_ff_list(face_face_int* list, surf_surf_int*, const transf* transform) {
    std::vector<face_face_int*> points;
    for (face_face_int* p = list; p; p = p->next) points.push_back(p);
    std::stable_sort(points.begin(), points.end(),
                     [](const face_face_int* a, const face_face_int* b) { return a->param < b->param; });
    std::vector<face_face_int*> kept;
    for (face_face_int* p : points) {
        face_face_int* last = kept.empty() ? nullptr : kept.back();
        if (!last || (p->int_point - last->int_point).len() > resabs) {
            kept.push_back(p);
            continue;
        }
        // One point reported by two coedges: the one the loop runs into it first is incoming.
        COEDGE* a = last->coedge1;
        COEDGE* b = p->coedge1;
        bool a_first = a && a->next() == b;
        face_face_int* in = a_first ? last : p;
        face_face_int* out = a_first ? p : last;
        if (a && b && a != b) {
            vector d1 = coedge_direction(in->coedge1, in->edge_param, transform);
            vector d2 = coedge_direction(out->coedge1, out->edge_param, transform);
            unit_vector n = face_normal(in->coedge1, in->int_point, transform);
            bool convex = ((d1 * d2) % n) >= 0.0;
            auto combine = [convex](containment x, containment y) {
                if (x == cont_unknown || y == cont_unknown) return x == cont_unknown ? y : x;
                if (x == cont_on || y == cont_on) return cont_on;
                bool inside = convex ? (x == cont_in && y == cont_in) : (x == cont_in || y == cont_in);
                return inside ? cont_in : cont_out;
            };
            last->low_cont = combine(in->low_cont, out->low_cont);
            last->high_cont = combine(in->high_cont, out->high_cont);
            COEDGE* incoming = in->coedge1;
            COEDGE* outgoing = out->coedge1;
            edge_face_int* low_record = in->low_int;
            edge_face_int* high_record = out->high_int;
            last->coedge1 = incoming;
            last->coedge2 = outgoing;
            last->low_int = low_record;
            last->high_int = high_record;
            last->edge_param2 = out->edge_param;
            last->edge_param = in->edge_param;
        }
        p->next = nullptr;
        delete p;
    }
    for (std::size_t i = 0; i < kept.size(); ++i) kept[i]->next = i + 1 < kept.size() ? kept[i + 1] : nullptr;
    return kept.empty() ? nullptr : kept.front();
}

int expand_ef_int_list(edge_face_int*& list, face_face_int* points, const transf* transform) {
    if (!list || !list->edge || !list->edge->geometry()) return 0;
    EDGE* edge = list->edge;
    std::unique_ptr<curve> c(edge->geometry()->equation().make_copy());
    if (transform) *c *= *transform;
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
            std::unique_ptr<curve> ec(edge->geometry()->equation().make_copy());
            if (transform) *ec *= *transform;
            interval r = edge->param_range();
            position a, b;
            ec->eval(r.start_pt(), a);
            ec->eval(r.end_pt(), b);
            curve_bounds bounds(true, a, r.start_pt(), true, b, r.end_pt());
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
            if (first_new < records.size()) edge_ff_int(records[first_new].get(), c, transform, line, header, 0, region);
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
    auto terminal = [&](surf_surf_term* term, double param, bool at_front) {
        if (!term) return;
        point_containment where = point_in_face(term->int_point, face, transform);
        if (where != point_inside && where != point_boundary) return;
        auto* p = new face_face_int(param, nullptr, nullptr, cont_in, 1);
        p->int_point = term->int_point;
        if (at_front) {
            p->next = header->ff_list;
            header->ff_list = p;
        } else {
            face_face_int** at = &header->ff_list;
            while (*at) at = &(*at)->next;
            *at = p;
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
