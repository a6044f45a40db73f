// Bounded surfaces, surface vectors and the function value of a surface-surface intersection at
// a pair of them, over the marching intersector's relaxation.
#include "crossor/bounded_surfaces.hxx"

#include <cmath>

#include "solcore/tolerance.hxx"

// Turns each parameter overshoot into a model-space length, to first order, by scaling it with the
// derivative's length at uv: 0.002 past the end of u where that derivative is 5 long counts as
// 0.01.
bool BOUNDED_SURFACE::out_of_bounds(const par_pos& uv, double tol) const {
    position p;
    vector d[2];
    surf_->eval(uv, p, d);
    auto over = [](double x, const interval& r) {
        // A range that is not finite never puts the point outside.
        if (!r.finite()) return 0.0;
        if (x < r.start_pt()) return r.start_pt() - x;
        if (x > r.end_pt()) return x - r.end_pt();
        return 0.0;
    };
    return over(uv.u, range_.u_range()) * d[0].len() > tol || over(uv.v, range_.v_range()) * d[1].len() > tol;
}

BOUNDED_SURFACE* BSF_make_bounded_surface(const surface* sf, const par_box& range) {
    // An empty range in either direction selects the surface's full range in both. The caller owns
    // the result.
    return new BOUNDED_SURFACE(sf, range.u_range().empty() || range.v_range().empty() ? sf->param_range() : range);
}

void SVEC::overwrite(const par_pos& uv) {
    uv_ = uv;
    known_ = true;
}

position SVEC::P() const { return bsf_->surf()->eval_position(uv_); }

unit_vector SVEC::N() const { return bsf_->surf()->eval_normal(uv_); }

void overwrite_svecs(ssi_fval& f) {
    // P() and N() do not test known() themselves, so it is tested here before they are evaluated.
    f.set = f.base && f.other && f.base->known() && f.other->known();
    if (!f.set) return;
    const position a = f.base->P() + f.offset[0] * f.base->N();
    const position b = f.other->P() + f.offset[1] * f.other->N();
    f.point = a + 0.5 * (b - a);
}

bool incomplete(const ssi_fval& f) { return !f.set; }

// Relaxes f's point onto the intersection, starting from both surfaces' current parameters; f is
// unchanged when this returns false.
bool nearpoint(const SSI& ssi, ssi_fval& f, const par_box* region) {
    if (incomplete(f)) return false;
    ssi_point guess;
    guess.pos = f.point;
    guess.uv1 = f.base->uv();
    guess.uv2 = f.other->uv();
    ssi_point found;
    if (!ssi.nearpoint(f.point, found, nullptr, &guess)) return false;
    if (region && (!(region->u_range() >> found.uv1.u) || !(region->v_range() >> found.uv1.v) ||
                   !(region->u_range() >> found.uv2.u) || !(region->v_range() >> found.uv2.v)))
        return false;
    f.base->overwrite(found.uv1);
    f.other->overwrite(found.uv2);
    overwrite_svecs(f);
    // Must follow overwrite_svecs, which sets the point to the midpoint.
    f.point = found.pos;
    return true;
}
