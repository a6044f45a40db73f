// The working face's edge splitter: a boundary edge split by a grid line lands exactly on the
// edge's curve when grid lines are carried to the edges; any other split is at the fraction.
#include "pipeline/boundary_exchange.hxx"
#include "pipeline/edge_discretise.hxx"
#include "meshor/faceting_driver.hxx"
#include "mesh_engine/vu_boundary_split.hxx"
#include "mesh_engine/vu_model_links.hxx"
#include "pipeline/working_face.hxx"
#include "solcore/curve.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/surface.hxx"
#include "solcore/topology.hxx"

namespace {

// Where a grid line meets the coedge's curve, in surface parameters and curve parameter.
bool exact_split(YF_WORKING_FACE* face, COEDGE* coedge, double t0, double t1, PAR_POS at, double fraction,
                 PAR_VEC direction, PAR_POS& uv_found, double& t) {
    YF_VU_SET* set = face->get_vu_set();
    const surface& surf = face->get_surface()->equation();
    const curve& cur = coedge->edge()->geometry()->equation();
    const PAR_POS start = set->external_par_pos(at);
    t = t0 + fraction * (t1 - t0);
    if (yf_coedge_is_seam(coedge)) {
        const position p = surf.eval_position(par_pos(start.u, start.v));
        const double guess = t;
        t = cur.param(p, &guess);
        uv_found = start;
        return true;
    }
    // The direction is mapped into surface parameters as the difference of mapped points.
    const PAR_POS ahead = set->external_par_pos(at + direction);
    const PAR_VEC dir = ahead - start;
    double distance = 0.0;
    position sp, cp;
    double t_found = t;
    if (!cur_pline_int(40, surf, start, dir, 1.0, cur, t, t0, t1, 1.0, uv_found, t_found, distance, sp, cp))
        return false;
    t = t_found;
    return true;
}

}  // namespace

int yf_get_edge_parameter_interval(YF_VU_NODE* node, double& t0, double& t1) {
    if (node == nullptr) return 0;
    YF_VU_NODE* a = node->vpred();
    YF_VU_NODE* b = a->fpred();
    if (node->get_model_ptr() == 0 || !a->get_exterior() || node->get_null()) return 0;
    t0 = a->v();
    if (b->get_vert() || b->vsucc()->get_null()) t1 = yf_end_param(yf_model_coedge(node));
    else t1 = b->v();
    return 1;
}

int yf_split_edge(YF_WORKING_FACE* face, YF_VU_NODE* node, PAR_POS at, double fraction, PAR_VEC direction,
                  YF_VU_NODE*& first, YF_VU_NODE*& second, int boundary_allowed, int interior_allowed) {
    const bool boundary = node->get_exterior() || node->edge_mate()->get_exterior();
    if (boundary ? !boundary_allowed : !interior_allowed) return 0;
    YF_VU_SET* set = face != nullptr ? face->get_vu_set() : nullptr;
    if (set == nullptr) return 0;
    COEDGE* coedge = yf_model_coedge(node);
    double t0 = 0.0, t1 = 0.0;
    bool done = false;
    if (yf_grid_to_edges_flag() && coedge != nullptr && yf_get_edge_parameter_interval(node, t0, t1) &&
        coedge->edge() != nullptr && coedge->edge()->geometry() != nullptr) {
        PAR_POS uv;
        double t = 0.0;
        if (exact_split(face, coedge, t0, t1, at, fraction, direction, uv, t)) {
            YF_VU_NODE* p = node;
            set->split_edge(p, first, second, set->mesh_par_pos(uv), PAR_POS(0.0, t));
            yf_install_model_ptr(first, coedge);
            done = true;
        }
    }
    if (!done) {
        YF_VU_NODE* p = node;
        set->split_edge(p, first, second, fraction);
        first->set_par_pos(at);
        first->set_model_ptr(node->get_model_ptr());
    }
    face->register_split();
    return 1;
}
