// Boundary point exchange between a face's vertex-use graph and the point chains of its edges:
// points a face lacks come from the chains, and boundary nodes a face added (at grid lines)
// go into the chains, so that every face of an edge ends up with the same boundary points.
// Choices: docs/faceting.md, "Boundary point exchange".
#include <cmath>
#include <vector>

#include "pipeline/boundary_exchange.hxx"
#include "meshor/faceter_attribs.hxx"
#include "mesh_engine/vu_model_links.hxx"
#include "pipeline/working_edges.hxx"
#include "pipeline/working_face.hxx"
#include "solcore/curve.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "pipeline/edge_discretise.hxx"

namespace {

// The chain of the coedge's edge in the coedge's direction.
struct coedge_chain {
    COEDGE* coedge = nullptr;
    YF_POINT* first = nullptr;
    YF_POINT* last = nullptr;
    // 1 when the coedge runs against its edge; it is passed to each chain step so that next
    // follows the coedge.
    int backward = 0;

    // The ends and next may be used only after this returns true; on false, first and last have
    // not been set to a usable chain.
    bool find(COEDGE* c) {
        coedge = c;
        if (c == nullptr || c->edge() == nullptr) return false;
        backward = c->sense() == REVERSED ? 1 : 0;
        return YF_POINT::find(c->edge(), backward, first, last) != 0;
    }
    YF_POINT* next(YF_POINT* p) const { return p->next(backward); }
};

// Walks of the boundary are bounded by the set's size.
int walk_bound(YF_WORKING_FACE* face) { return face->get_vu_set()->node_count() + 1; }

// The uses that stand at model vertices, listed first: the merges insert nodes.
std::vector<YF_VU_NODE*> vertex_uses(YF_VU_SET* set) {
    std::vector<YF_VU_NODE*> uses;
    set->for_each_live([&](YF_VU_NODE* v) {
        if (v->get_vert() && !v->vsucc()->get_null()) uses.push_back(v);
    });
    return uses;
}

void insert_missing_point(YF_WORKING_FACE* face, const coedge_chain& chain, YF_VU_NODE* before, YF_POINT* p) {
    YF_VU_SET* set = face->get_vu_set();
    YF_VU_NODE* at = before->edge_mate();
    YF_VU_NODE* q = nullptr;
    YF_VU_NODE* r = nullptr;
    const PAR_POS uv = face->mesh_par_pos(p->get_position(), at->get_par_pos());
    YF_VU_NODE* start = at;
    // The second parameter pair holds the curve parameter in its v, which merge_to_model later
    // reads back through v(). The surface parameters go in separately as uv.
    set->split_edge(start, q, r, uv, PAR_POS(0.0, p->get_parameter()));
    // The two uses made by the split take different links: q the coedge and r the chain point.
    // Later walks need both, to find the edge and to recognise the point as present.
    yf_install_model_ptr(q, chain.coedge);
    yf_install_model_ptr(r, p);
}

// Walks the face boundary and the chain together from the same vertex. With chain A, P1, P2, B and
// a face that has only A, P2, B, the first step stops at P2, inserts P1 before it, and the next
// step reaches B and ends.
void merge_from_model(YF_WORKING_FACE* face, YF_VU_NODE* v, const coedge_chain& chain) {
    YF_POINT* p = chain.first;
    YF_VU_NODE* q = v;
    const int bound = walk_bound(face);
    for (int step = 0; step < bound && p != chain.last; ++step) {
        q = q->fpred();
        p = chain.next(p);
        // Uses the mesher made (without a point) are passed over.
        for (int skip = 0; skip < bound && yf_model_point(q) == nullptr && !q->get_vert(); ++skip) q = q->fpred();
        YF_POINT* at_q = yf_model_point(q);
        // Stopping at chain.last keeps the end vertex from being inserted as a boundary point.
        for (int k = 0; k < bound && p != chain.last && p != at_q; ++k) {
            insert_missing_point(face, chain, q, p);
            p = chain.next(p);
        }
        // The walk has reached a vertex without a point, and the loop above has already inserted
        // the rest of the chain. Going on would enter the next edge.
        if (at_q == nullptr) return;
    }
}

void merge_to_model(YF_WORKING_FACE* face, YF_VU_NODE* v, const coedge_chain& chain, int& next_id) {
    const bool seam = yf_coedge_is_seam(chain.coedge) != 0;
    YF_POINT* current = chain.first;
    // The vertex itself corresponds to chain.first, so the walk begins one use further on.
    YF_VU_NODE* r = v->fpred();
    const int bound = walk_bound(face);
    for (int step = 0; step < bound && current != chain.last && !r->get_vert(); ++step, r = r->fpred()) {
        if (YF_POINT* own = yf_model_point(r)) {
            current = own;
            continue;
        }
        if (r->vsucc()->get_null()) continue;
        const double t = r->v();
        // A seam is walked twice on the same face, once for each coedge. The second walk meets the
        // parameters the first has added, so a match within resabs links to the existing point
        // instead of adding a duplicate.
        if (seam && std::fabs(t - current->get_parameter()) < resabs) {
            yf_install_model_ptr(r, current);
            continue;
        }
        YF_POINT* following = chain.next(current);
        if (seam && std::fabs(t - following->get_parameter()) < resabs) {
            current = following;
            yf_install_model_ptr(r, current);
            continue;
        }
        auto* point = new YF_POINT(static_cast<unsigned long>(++next_id), current, chain.backward);
        point->set_position(face->external_position(r->vsucc()));
        point->set_parameter(t);
        // The new point becomes the place to insert after, so that several new nodes in a row
        // enter the chain in walking order.
        current = point;
        yf_install_model_ptr(r, current);
    }
}

}  // namespace

void yf_vu_model_merge(YF_WORKING_FACE* face, YF_WORKING_EDGE_SET* edges, int& next_point_id, YF_MERGE_CODE code) {
    if (face == nullptr || face->get_vu_set() == nullptr) return;
    for (YF_VU_NODE* v : vertex_uses(face->get_vu_set())) {
        coedge_chain chain;
        // A vertex use whose coedge or chain cannot be found is passed over, and the other edges
        // are still merged.
        if (!chain.find(yf_model_coedge(v->vsucc()))) continue;
        if (code == YF_MERGE_FROM_MODEL) {
            merge_from_model(face, v, chain);
        } else {
            YF_WORKING_EDGE* w = edges != nullptr ? edges->find(chain.coedge->edge()) : nullptr;
            // A locked edge takes no new points. The lock matters only in this direction, and a
            // null edge set means no lock is consulted.
            if (w != nullptr && w->get_lock()) continue;
            merge_to_model(face, v, chain, next_point_id);
        }
    }
}

void yf_vu_subdivide_edges_to_ruling(YF_WORKING_FACE* face, double spacing, YF_PAR_TRANS* frame) {
    if (face == nullptr || spacing <= 0.0) return;
    YF_VU_SET* set = face->get_vu_set();
    // The uses are listed before any split, since splitting adds nodes to the set being walked.
    std::vector<YF_VU_NODE*> exterior;
    set->for_each_live([&](YF_VU_NODE* e) {
        if (e->get_exterior() && !e->vsucc()->get_null()) exterior.push_back(e);
    });
    for (YF_VU_NODE* e : exterior) {
        YF_VU_NODE* n = e->fsucc();
        YF_VU_NODE* i1 = n->vsucc();
        YF_VU_NODE* i2 = i1->fsucc();
        COEDGE* c = yf_model_coedge(i1);
        // The frame serves only to measure the edge; the splits below use the untransformed
        // parameters.
        const PAR_POS f1 = frame != nullptr ? frame->xform(i1->get_par_pos()) : i1->get_par_pos();
        const PAR_POS f2 = frame != nullptr ? frame->xform(i2->get_par_pos()) : i2->get_par_pos();
        const double a = f2.v - f1.v;
        YF_POINT* p0 = yf_model_point(n);
        // Length is measured along v alone and with its sign, so an edge running down in v is not
        // split. The one percent margin leaves edges of about one spacing whole.
        if (c == nullptr || !(a > 1.01 * spacing) || p0 == nullptr || yf_model_point(e) == nullptr) continue;
        if (c->edge() == nullptr || c->edge()->geometry() == nullptr) continue;
        const int backward = c->sense() == REVERSED ? 1 : 0;
        YF_POINT* p1 = p0->next(backward);
        const double t0 = p0->get_parameter();
        double t1 = p1->get_parameter();
        double dt = t1 - t0;
        if (c->edge()->sense() == REVERSED) dt = -dt;
        // An interval whose parameters run against the coedge, after allowing for the edge's own
        // sense, is left unsplit.
        if ((c->sense() == FORWARD && dt < 0.0) || (c->sense() == REVERSED && dt > 0.0)) continue;
        // k counts the splits, so there are k + 1 pieces. A length of 2.5 at spacing 1 gives two
        // splits and three pieces; a length of 1.5 gives k = 1, raised to 2, and also three
        // pieces.
        int k = static_cast<int>(a / spacing);
        if (k == 1) k = 2;
        const curve& cur = c->edge()->geometry()->equation();
        PAR_POS uv1 = i1->get_par_pos(), uv2 = i2->get_par_pos();
        for (int j = 0; j < k; ++j) {
            // Splits come from the far end towards p0. With k = 2 and parameters 0 to 1, r is 2/3
            // and then 1/2 of what remains, giving t = 2/3 and 1/3, which are even thirds.
            const double r = static_cast<double>(k - j) / static_cast<double>(k - j + 1);
            const double t = t0 + r * (t1 - t0);
            const PAR_POS estimate = uv1 + r * (uv2 - uv1);
            const position point = cur.eval_position(t);
            // The straight-line estimate only guides the search; the parameters come from the
            // point on the curve.
            const PAR_POS uv = face->mesh_par_pos(point, estimate);
            YF_VU_NODE* start = i1;
            YF_VU_NODE* q = nullptr;
            YF_VU_NODE* rr = nullptr;
            set->split_edge(start, q, rr, uv, PAR_POS(0.0, t));
            yf_install_model_ptr(q, c);
            // Each point is inserted next to p0, which stays in order only because the splits move
            // towards p0.
            auto* added = new YF_POINT(0, p0, backward);
            added->set_parameter(t);
            added->set_position(point);
            yf_install_model_ptr(rr, added);
            // Shortens the interval to the part still unsplit; t1 and uv2 must move together, or
            // the next estimate would not match its point.
            t1 = t;
            uv2 = uv;
        }
    }
}
