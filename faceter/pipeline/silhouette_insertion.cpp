// Silhouette insertion: crossings of the silhouette function along the boundary loops of a face,
// bisected to the crossing point, matched to the face's silhouette curves, paired and joined by
// new silhouette edges refined along the curves. Choices: docs/faceting.md, "Silhouettes".
#include "pipeline/silhouette_insertion.hxx"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "crossor/silhouette.hxx"
#include "pipeline/edge_discretise.hxx"
#include "mesh_engine/view_environment.hxx"
#include "mesh_engine/vu_array.hxx"
#include "mesh_engine/vu_model_links.hxx"
#include "pipeline/working_face.hxx"
#include "solcore/curve.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/surface.hxx"
#include "solcore/topology.hxx"

namespace {

// A boundary edge, from node to its successor, on which the silhouette function changes sign or is
// zero at one end; f0 and f1 are the values at the two ends.
struct crossing {
    YF_VU_NODE* node;
    double f0, f1;
};

// One crossing matched to one silhouette curve. A crossing near several curves gives several hits
// on the same edge, and the successor is kept so that split_at_hit can tell whether an earlier hit
// has already split it.
struct hit {
    YF_VU_NODE* node;
    YF_VU_NODE* successor;
    PAR_POS uv;       // surface parameters of the crossing
    double fraction;  // along the edge
    surf_surf_int* record;
    double t;         // silhouette curve parameter of the foot
    position foot;
    int direction;    // +1 when f rises along the edge
};

// Work storage kept between faces of a run and freed by yf_silh_free_storage.
struct silhouette_storage {
    std::vector<crossing> crossings;
    std::vector<hit> hits;
};
// Allocated on the first insertion and reused by later ones. The node pointers inside belong to
// the face in hand, so the lists are cleared before they are refilled.
silhouette_storage* storage = nullptr;

// Expects surface parameters, so callers first convert mesh parameters with external_par_pos.
double silhouette_value(const view_spec& view, const surface& s, const PAR_POS& uv) {
    const par_pos p(uv.u, uv.v);
    return view.silhouette_value(s.eval_position(p), s.eval_normal(p));
}

// Bisection of the bracket [uv0, uv1]; code 2 no crossing, 1 a zero hit exactly, 0 narrowed.
int find_crossing(const view_spec& view, const surface& s, PAR_POS& uv0, double f0, PAR_POS& uv1, double f1,
                  double& t0, double& t1) {
    // t0 and t1 follow uv0 and uv1 as fractions of the original edge, so the caller can split the
    // mesh edge at the same place.
    t0 = 0.0;
    t1 = 1.0;
    const double eps = std::numeric_limits<double>::epsilon();
    // The tolerance scales with the size of the parameters, since a bracket at large values cannot
    // narrow below their rounding.
    const double tol_u = eps * std::max({std::fabs(uv0.u), std::fabs(uv1.u - uv0.u), std::fabs(uv1.u)});
    const double tol_v = eps * std::max({std::fabs(uv0.v), std::fabs(uv1.v - uv0.v), std::fabs(uv1.v)});
    if (f0 * f1 > 0.0) return 2;
    // A zero at an end collapses the bracket onto that end, so uv0 and t0 hold the answer
    // whichever end it was.
    if (f0 == 0.0) {
        uv1 = uv0;
        t1 = 0.0;
        return 1;
    }
    if (f1 == 0.0) {
        uv0 = uv1;
        t0 = 1.0;
        return 1;
    }
    // Each halving narrows the bracket; 200 halvings reach any double tolerance.
    for (int i = 0; i < 200 && (std::fabs(uv1.u - uv0.u) > tol_u || std::fabs(uv1.v - uv0.v) > tol_v); ++i) {
        const PAR_POS mid(0.5 * (uv0.u + uv1.u), 0.5 * (uv0.v + uv1.v));
        const double tm = 0.5 * (t0 + t1);
        const double fm = silhouette_value(view, s, mid);
        if (fm == 0.0) {
            uv0 = uv1 = mid;
            t0 = t1 = tm;
            return 1;
        }
        // The end with the sign of f0 stays in uv0, so the crossing stays bracketed. With f0 = -2
        // and f1 = 3, a middle value of -1 moves t0 to 0.5; a next value of 0.5 moves t1 to 0.75.
        if ((fm < 0.0) == (f0 < 0.0)) {
            uv0 = mid;
            t0 = tm;
        } else {
            uv1 = mid;
            t1 = tm;
        }
    }
    return 0;
}

// Inserts points along the silhouette curve between the two ends of the new edge.
void refine_silhouette_edge(YF_WORKING_FACE* face, const hit& a, const hit& b, YF_VU_NODE* start,
                            YF_ENVIRONMENT* environment) {
    // Both hits belong to the same record, and hits are made only for records with a curve, so cur
    // is not null here.
    const curve& cur = *a.record->cur;
    const double tol = face->get_silhouette_tol();
    struct collected {
        std::vector<std::pair<double, position>> points;
    };
    // The callback captures nothing, so it reaches the local list through this static pointer,
    // which is reset after the subdivision because the list dies with the call.
    static collected* sink = nullptr;
    collected local;
    sink = &local;
    int index = 0;
    yf_subdivide_curve(
        a.t, a.foot, b.t, b.foot, cur, tol * tol, 0.0,
        [](int, double t, position p) {
            sink->points.emplace_back(t, p);
            return 0;
        },
        index, 8, 6);
    sink = nullptr;
    YF_VU_SET* set = face->get_vu_set();
    YF_VU_NODE* current = start;
    // Each split leaves q at the start of the remaining piece, which the next point splits in
    // turn. The points must therefore come in order from a to b.
    for (const auto& [t, p] : local.points) {
        const PAR_POS uv = face->mesh_par_pos(p);
        if (environment != nullptr) environment->boxtest_point(p);
        YF_VU_NODE* q = nullptr;
        YF_VU_NODE* r = nullptr;
        YF_VU_NODE* at = current;
        set->split_edge(at, q, r, uv, uv);
        q->set_silh(1);
        r->set_silh(1);
        current = q;
    }
}

// The two new uses at a hit: the edge is split there, or the use of an earlier split is taken.
YF_VU_NODE* split_at_hit(YF_WORKING_FACE* face, const hit& h) {
    YF_VU_SET* set = face->get_vu_set();
    YF_VU_NODE* p = h.node;
    // An earlier hit has changed this edge. If just one node was put in, that node is reused where
    // it stands; otherwise null makes the caller drop the pair.
    if (p->fsucc() != h.successor) {
        if (p->fsucc()->fsucc() == h.successor) return p->fsucc();
        return nullptr;
    }
    YF_VU_NODE* a = nullptr;
    YF_VU_NODE* b = nullptr;
    set->split_edge(p, a, b, h.fraction);
    // On a boundary edge the inner use takes the bisected surface parameters instead of the
    // interpolated ones, and the exterior use takes the model edge's curve parameter, found from
    // the crossing point, as its second coordinate.
    if (b->get_exterior()) {
        a->set_par_pos(set->mesh_par_pos(h.uv));
        COEDGE* c = yf_model_coedge(h.node);
        if (c != nullptr && c->edge() != nullptr && c->edge()->geometry() != nullptr) {
            const surface& s = face->get_surface()->equation();
            const position x = s.eval_position(par_pos(h.uv.u, h.uv.v));
            b->set_par_pos(0.0, c->edge()->geometry()->equation().param(x));
        }
    }
    return a;
}

// Works in three passes: bisect each crossing and match it to curves, order the hits along the
// curves, then join them in pairs. Splitting starts only after all hits are gathered, so the
// stored nodes and successors still describe whole edges while matching.
void insert_edges(view_spec* view, YF_WORKING_FACE* face, YF_ENVIRONMENT* environment) {
    std::vector<hit>& hits = storage->hits;
    hits.clear();
    YF_VU_SET* set = face->get_vu_set();
    const surface& s = face->get_surface()->equation();
    for (const crossing& c : storage->crossings) {
        YF_VU_NODE* n = c.node;
        YF_VU_NODE* succ = n->fsucc();
        PAR_POS uv0 = set->external_par_pos(n->get_par_pos());
        PAR_POS uv1 = set->external_par_pos(succ->get_par_pos());
        // Measured before find_crossing narrows uv0 and uv1, because the matching distance below
        // depends on the whole edge's length.
        const double length = (s.eval_position(par_pos(uv1.u, uv1.v)) - s.eval_position(par_pos(uv0.u, uv0.v))).len();
        const double f0 = silhouette_value(*view, s, uv0), f1 = silhouette_value(*view, s, uv1);
        // An edge with a zero at an end is not split, as the crossing is already at a node.
        if (f0 == 0.0 || f1 == 0.0) continue;
        const int direction = f1 > f0 ? 1 : -1;
        double t0 = 0.0, t1 = 1.0;
        if (find_crossing(*view, s, uv0, f0, uv1, f1, t0, t1) == 2) continue;
        const position p = s.eval_position(par_pos(uv0.u, uv0.v));
        for (surf_surf_int* rec = face->get_silhouettes(); rec != nullptr; rec = rec->next) {
            if (rec->cur == nullptr) continue;
            position foot;
            double t = 0.0;
            rec->cur->point_perp(p, foot, nullptr, &t);
            // A curve is accepted when its foot lies within a tenth of the edge's chord: for a
            // chord of 2, less than 0.2 away.
            if ((p - foot).len() < 0.1 * length) hits.push_back({n, succ, uv0, t0, rec, t, foot, direction});
        }
    }
    auto by_parameter = [](const hit& a, const hit& b) {
        // Feet closer than 1e-10 count as the same parameter, and the falling hit then goes before
        // the rising one.
        if (std::fabs(a.t - b.t) > 1e-10) return a.t < b.t;
        return a.direction < b.direction;
    };
    std::stable_sort(hits.begin(), hits.end(), by_parameter);
    for (surf_surf_int* rec = face->get_silhouettes(); rec != nullptr; rec = rec->next) {
        std::vector<hit> own;
        for (const hit& h : hits)
            if (h.record == rec) own.push_back(h);
        if (own.size() < 2) continue;
        // On a closed curve a falling first hit and a rising last hit are the two ends of one
        // piece across the curve's start. With period 6.28 and hits at 0.5, 2, 4 and 6, the first
        // moves to 6.78, giving the pairs 2 to 4 and 6 to 6.78.
        if (rec->cur->periodic() && own.front().direction == -1 && own.back().direction == 1) {
            own.front().t += rec->cur->param_period();
            std::stable_sort(own.begin(), own.end(), by_parameter);
        }
        // Pairs are taken two by two, so an odd last hit stays unjoined, and a pair whose
        // directions agree is passed over without shifting the later pairs.
        for (std::size_t i = 0; i + 1 < own.size(); i += 2) {
            if (own[i].direction == own[i + 1].direction) continue;
            YF_VU_NODE* a = split_at_hit(face, own[i]);
            YF_VU_NODE* b = split_at_hit(face, own[i + 1]);
            if (a == nullptr || b == nullptr) continue;
            YF_VU_NODE* p = nullptr;
            YF_VU_NODE* q = nullptr;
            // The refinement goes on from p with the hits in the same order, so p must be the use
            // that runs from a to b.
            set->join(a, b, p, q);
            p->set_silh(1);
            q->set_silh(1);
            refine_silhouette_edge(face, own[i], own[i + 1], p, environment);
        }
    }
}

}  // namespace

void yf_insert_silhouettes(view_spec* view, YF_WORKING_FACE* face, YF_ENVIRONMENT* environment) {
    if (view == nullptr || face == nullptr || face->get_silhouettes() == nullptr) return;
    if (storage == nullptr) storage = new silhouette_storage;
    storage->crossings.clear();
    YF_VU_SET* set = face->get_vu_set();
    const surface& s = face->get_surface()->equation();
    YF_VU_ARRAY loops;
    yf_vu_collect_faces(set, &loops, /*interior=*/1, /*clear_first=*/1, /*skip_back=*/1);
    loops.reset_traversal();
    YF_VU_NODE* start = nullptr;
    while (loops.read(start)) {
        YF_VU_NODE* n = start;
        // The node count bounds the walk in case a loop does not come back to its start.
        for (int i = 0; i < set->node_count(); ++i) {
            YF_VU_NODE* succ = n->fsucc();
            const double f0 = silhouette_value(*view, s, set->external_par_pos(n->get_par_pos()));
            const double f1 = silhouette_value(*view, s, set->external_par_pos(succ->get_par_pos()));
            // An edge with zeros at both ends is left out, since it has no single crossing to
            // bisect.
            if (!(f0 == 0.0 && f1 == 0.0) && f0 * f1 <= 0.0) storage->crossings.push_back({n, f0, f1});
            n = succ;
            if (n == start) break;
        }
    }
    // The mesh is changed only after every loop has been walked, so the traversal above does not
    // meet split edges.
    if (!storage->crossings.empty()) insert_edges(view, face, environment);
}

// Resetting the pointer lets a later insertion allocate again, and a second call does nothing.
void yf_silh_free_storage() {
    delete storage;
    storage = nullptr;
}
