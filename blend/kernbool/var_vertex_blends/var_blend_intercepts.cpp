// Where a variable-radius blend ends against its faces' other edges: the walk round a support
// face's loop for the first neighbouring blend whose spring crosses this blend's, or the first
// unblended edge that this blend's spring runs into, along the blend and in the right half.
#include <cmath>
#include <memory>

#include "rondix/blending_errors.hxx"
#include "rondix/var_blend_attrib.hxx"
#include "rondix/var_blend_springs.hxx"
#include "solcore/bounded_walks.hxx"
#include "solcore/curve.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/var_blend_surface.hxx"

namespace {

// An accepted intercept lies along the reference slice's defining curve: the direction to it
// makes an angle of at most about 32 degrees with the curve's tangent.
constexpr double along_cosine = 0.85;

bool along_reference(const v_bl_contacts* candidate, const v_bl_contacts* reference) {
    if (!reference) return true;
    const vector to = candidate->def_pt - reference->def_pt;
    if (to.len() < resabs) return true;
    const double tl = reference->def_tan.len();
    if (tl < resmch) return false;
    return std::fabs(to % reference->def_tan) / (to.len() * tl) > along_cosine;
}

// The slice where the spring on `side` meets the edge's curve over the edge, in the coedge's
// loop direction of the edge (reversed for a reversed edge).
v_bl_contacts* meet_edge(EDGE* e, int side, const v_bl_contacts* reference, const var_blend_spl_sur* surf) {
    if (!e->geometry() || !e->geometry()->has_equation() || !reference) return nullptr;
    std::unique_ptr<curve> c(e->geometry()->equation().make_copy());
    interval range = e->param_range();
    if (e->sense() == REVERSED) {
        c->negate();
        range = -range;
    }
    if (range.finite()) c->limit(range);
    return surf->eval_springs(*c, side, 1, reference);
}

// The candidate that a coedge's edge gives: a crossing with the blend on it, or the meeting with
// the edge itself. `stop` is set when the edge's blend continues this one smoothly.
v_bl_contacts* coedge_candidate(ATTRIB_VAR_BLEND* self, COEDGE* c, int forward, int side, int far_half,
                                const v_bl_contacts* reference, var_blend_spl_sur* surf, bool& stop) {
    EDGE* e = c->edge();
    if (!e) return nullptr;
    ATTRIB_FFBLEND* nb = find_ffblend(e);
    if (nb && self && nb != self) {
        const bool reversed = c->sense() == REVERSED;
        const int nb_at_start = (forward != 0) != reversed ? 1 : 0;
        const int nb_side = reversed ? 0 : 1;
        const int at_start = far_half ? 0 : 1;
        if (edges_meet_smoothly(self, at_start, nb, nb_at_start)) {
            stop = true;
            return nullptr;
        }
        self->calibrate_radius(nullptr, nullptr);
        if (is_ATTRIB_VAR_BLEND(nb)) static_cast<ATTRIB_VAR_BLEND*>(nb)->calibrate_radius(nullptr, nullptr);
        v_bl_contacts* theirs = nullptr;
        v_bl_contacts* mine = self->int_spring_crvs(at_start, side, nb, nb_at_start, nb_side, &theirs);
        delete theirs;
        return mine;
    }
    if (nb == self && self) return nullptr;  // this blend's own edge
    return meet_edge(e, side, reference, surf);
}

}  // namespace

v_bl_contacts* vbl_find_intercept(v_bl_contacts* reference, COEDGE* start, FACE*, int forward, int side,
                                  int far_half, double v_mid, var_blend_spl_sur* surf, int skip_start) {
    if (!start || !surf) return nullptr;
    ATTRIB_FFBLEND* own = start->edge() ? find_ffblend(start->edge()) : nullptr;
    ATTRIB_VAR_BLEND* self = is_ATTRIB_VAR_BLEND(own) ? static_cast<ATTRIB_VAR_BLEND*>(own) : nullptr;
    v_bl_contacts* found = nullptr;
    bool stop = false;
    auto examine = [&](COEDGE* c) -> bool {
        std::unique_ptr<v_bl_contacts> cand(coedge_candidate(self, c, forward, side, far_half, reference, surf, stop));
        if (stop) return false;
        if (cand && ((cand->v > v_mid) == (far_half != 0)) && along_reference(cand.get(), reference)) {
            found = cand.release();
            return false;
        }
        return true;
    };
    if (!skip_start && !examine(start)) return found;
    // The walk visits `start` first; it has been examined (or is skipped) already.
    walk_loop(
        start, blending_error_code(BL_NON_MAN_EDVERT), [&](COEDGE* c) { return c == start || examine(c); },
        /*backward=*/forward == 0);
    return found;
}
