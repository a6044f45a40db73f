// The normal curvature and the parameter-space direction of a tangent at a surface vector.
#include "crossor/bounded_surfaces.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/var_blend_surface.hxx"

double SVEC::kn(const vector& t) const {
    if (!known_) return 0.0;
    return contact_svec(bsf_->surf(), uv_).kn(t);
}

par_vec SVEC::direction(const vector& t) const {
    if (!known_) return par_vec(0, 0);
    return contact_svec(bsf_->surf(), uv_).direction(t);
}
