// The crossings of one intersection curve with a face boundary that may hold capping edges
// without geometry: the intersector's points of the edges that have geometry or capping
// information, pruned and merged, with the points at a geometry-less edge moved onto it and
// the start of a closed curve classified (docs/blending.md, "Intersection capping").
#include "rondix/capping_int_state.hxx"

#include <cmath>
#include <vector>

#include "capping_detail.hxx"
#include "crossor/intersections.hxx"
#include "crossor/ssi_boundary.hxx"
#include "crossor/surf_surf.hxx"
#include "rondix/capping_info.hxx"
#include "setrix/edge_face_attrib.hxx"
#include "setrix/efint_lookup.hxx"
#include "solcore/curve.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_differentials.hxx"

namespace {

using capping_detail::for_face_coedges;
using capping_detail::near;

bool edge_has_geometry(const COEDGE* k) { return k != nullptr && k->edge() != nullptr && k->edge()->geometry() != nullptr; }

// The containments at the start of a closed, non-periodic curve, from the curve's direction
// and curvature against the boundary coedge there.
void classify_at_curve_start(face_face_int* r, const curve& C, const transf* tr) {
    COEDGE* k = r->coedge2;
    if (k == nullptr || !edge_has_geometry(k)) return;
    double t = r->edge_param2;
    if (k->sense() == REVERSED) t = -t;
    vector T = C.eval_deriv(r->param);
    if (T.len() < resabs) return;
    unit_vector Tu = normalise(T);
    vector K = C.eval_curvature(r->param);
    unit_vector d = coedge_param_dir(k, t, tr);
    vector kd = coedge_param_curv(k, t, tr);
    vector o = coedge_param_outdir(k, t, tr, nullptr);
    if (o.len() < resabs) {
        r->low_cont = r->high_cont = cont_unknown;
        return;
    }
    vector nv = d * o;
    if (nv.len() < resabs) {
        r->low_cont = r->high_cont = cont_unknown;
        return;
    }
    unit_vector n = normalise(nv);
    double m = (K - kd) % n;
    double tol = std::max(std::sqrt(2.0 * std::fabs(m) * resabs), resnor);
    double s = n % Tu;
    if (s <= -tol) {
        r->low_cont = cont_out;
        r->high_cont = cont_in;
    } else if (s >= tol) {
        r->low_cont = cont_in;
        r->high_cont = cont_out;
    } else if ((Tu * d).len() >= tol) {
        r->low_cont = r->high_cont = cont_unknown;
    } else {
        r->low_cont = r->high_cont = cont_on;
        r->coedge_order = (Tu % d) > 0.0 ? 0 : 2;
    }
    if (tr != nullptr && tr->reflect()) {
        auto swap02 = [](containment c) { return c == cont_in ? cont_out : c == cont_out ? cont_in : c; };
        r->low_cont = swap02(r->low_cont);
        r->high_cont = swap02(r->high_cont);
    }
}

bool in_list(const std::vector<COEDGE*>& list, const COEDGE* c) {
    for (COEDGE* k : list)
        if (k == c) return true;
    return false;
}

// The vertex of the crossing's edge-face record, when it lies at one.
VERTEX* record_vertex(const face_face_int* r) {
    const edge_face_int* e = r->primary_int != nullptr ? r->primary_int : r->low_int != nullptr ? r->low_int : r->high_int;
    return e != nullptr ? e->vertex : nullptr;
}

// A corner point listed more than twice at one vertex is dropped where the coedge beyond the
// vertex has no geometry (the geometry-less edge stands for the capping edge's closure).
face_face_int* prune_crowded_vertices(face_face_int* head) {
    std::vector<face_face_int*> records;
    for (face_face_int* r = head; r != nullptr; r = r->next) records.push_back(r);
    auto at_vertex_count = [&](VERTEX* v) {
        int n = 0;
        for (face_face_int* q : records)
            if (record_vertex(q) == v) ++n;
        return n;
    };
    std::vector<face_face_int*> drop;
    for (face_face_int* r : records) {
        VERTEX* v = record_vertex(r);
        if (v == nullptr || r->coedge1 == nullptr || at_vertex_count(v) <= 2) continue;
        COEDGE* k = r->coedge1;
        bool beyond_end = k->end() == v && k->next() != nullptr && !edge_has_geometry(k->next());
        bool before_start = k->start() == v && k->previous() != nullptr && !edge_has_geometry(k->previous());
        if (beyond_end || before_start) drop.push_back(r);
    }
    if (drop.empty()) return head;
    face_face_int* kept_head = nullptr;
    face_face_int* last = nullptr;
    for (face_face_int* r : records) {
        bool dropped = false;
        for (face_face_int* d : drop) dropped = dropped || d == r;
        if (dropped) {
            r->next = nullptr;
            delete r;
            continue;
        }
        r->next = nullptr;
        if (last == nullptr) kept_head = r;
        else last->next = r;
        last = r;
    }
    return kept_head;
}

// A point inside one coedge at its end next to a geometry-less coedge moves onto that corner.
void move_onto_bare_edges(face_face_int* head, const std::vector<COEDGE*>& bare) {
    for (face_face_int* r = head; r != nullptr; r = r->next) {
        if (r->coedge1 == nullptr || r->coedge1 != r->coedge2) continue;
        COEDGE* k = r->coedge1;
        if (k->next() != nullptr && in_list(bare, k->next()) && near(k->end_pos(), r->int_point)) {
            r->coedge2 = k->next();
            if (r->coedge_order == 0 && r->high_cont == cont_on) r->high_cont = cont_unknown;
            else if (r->coedge_order == 2 && r->low_cont == cont_on) r->low_cont = cont_unknown;
        }
        COEDGE* k2 = r->coedge2;
        if (k2->previous() != nullptr && in_list(bare, k2->previous()) && near(k2->start_pos(), r->int_point)) {
            r->coedge1 = k2->previous();
            if (r->coedge_order == 0 && r->low_cont == cont_on) r->low_cont = cont_unknown;
            else if (r->coedge_order == 2 && r->high_cont == cont_on) r->high_cont = cont_unknown;
        }
    }
}

// On a periodic curve a point at the curve's start stands at both ends of its range.
void close_periodic_list(ff_header* h, const curve& C) {
    face_face_int* f = h->ff_list;
    if (f == nullptr) return;
    face_face_int* l = f;
    while (l->next != nullptr) l = l->next;
    interval I = C.param_range();
    position S = C.eval_position(I.start_pt());
    double mid = I.mid_pt();
    bool f_at_start = f->param < mid && near(f->int_point, S);
    bool l_at_start = l->param > mid && near(l->int_point, S);
    if (f_at_start == l_at_start) return;
    auto* copy = new face_face_int();
    *copy = f_at_start ? *f : *l;
    if (f_at_start) {
        copy->param = I.end_pt();
        copy->next = nullptr;
        l->next = copy;
    } else {
        copy->param = I.start_pt();
        copy->next = h->ff_list;
        h->ff_list = copy;
    }
}

}  // namespace

void cap_make_ff_int_list(FACE* face, const transf& tr, ENTITY* other, surf_surf_int* ssi, ff_header* header,
                          unsigned flags, const box&) {
    if (face == nullptr || ssi == nullptr || header == nullptr || ssi->cur == nullptr) return;
    const curve& C = *ssi->cur;
    const transf* tp = tr.identity() ? nullptr : &tr;
    std::vector<COEDGE*> bare;
    // The header runs alone: the intersector pairs headers with curve records in order.
    surf_surf_int* rest = ssi->next;
    ff_header* rest_headers = header->next;
    ssi->next = nullptr;
    header->next = nullptr;
    for_face_coedges(face, [&](COEDGE* k) {
        bool has_geometry = edge_has_geometry(k);
        if (!has_geometry && find_cap_att(k) == nullptr) {
            bare.push_back(k);
            return;
        }
        ATTRIB_EFINT* known = k->edge() != nullptr ? find_efint(k->edge(), other) : nullptr;
        if (known == nullptr) return;
        edge_face_int* result = edge_ff_int(known->int_list(), k, tp, ssi, header, static_cast<int>(flags), box::infinite());
        known->set_int_list(result);
    });
    ssi->next = rest;
    header->next = rest_headers;
    bool closed = C.closed();
    bool periodic = C.periodic();
    position S = C.eval_position(C.param_range().start_pt());
    for (ff_header* h = header; h != nullptr; h = h->next) {
        if (closed && !periodic)
            for (face_face_int* r = h->ff_list; r != nullptr; r = r->next)
                if (near(r->int_point, S)) classify_at_curve_start(r, C, tp);
        h->ff_list = prune_crowded_vertices(h->ff_list);
        h->ff_list = merge_ff_list(h->ff_list, ssi, tp);
        move_onto_bare_edges(h->ff_list, bare);
        if (periodic) close_periodic_list(h, C);
        // Only this curve's header is filled here.
        break;
    }
}
