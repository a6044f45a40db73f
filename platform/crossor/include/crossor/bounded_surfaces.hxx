// Surfaces bounded to a parameter box and surface vectors on them (a point given by its
// parameters, with its position and normal), and the function value of a surface-surface
// intersection at a pair of them: the services the rolling-ball spine search asks of the
// marching intersector (crossor/ssi_marching.hxx).
#pragma once

#include "crossor/export.hxx"

#include "crossor/ssi_marching.hxx"
#include "solcore/surface.hxx"
#include "solcore/values.hxx"

// A surface limited to a parameter box. It does not own the surface.
class CROSSOR_API BOUNDED_SURFACE {
public:
    BOUNDED_SURFACE(const surface* sf, const par_box& range) : surf_(sf), range_(range) {}
    const surface* surf() const { return surf_; }
    const par_box& range() const { return range_; }
    // Whether uv lies outside the box by more than tol in model space (the parameter overshoot
    // scaled by the surface's speed there).
    bool out_of_bounds(const par_pos& uv, double tol) const;

private:
    const surface* surf_;
    par_box range_;
};

// The surface bounded to the parameter box (the whole surface when the box is empty); the
// caller owns the result.
CROSSOR_API BOUNDED_SURFACE* BSF_make_bounded_surface(const surface* sf, const par_box& range);

// A point on a bounded surface given by its parameters; unset until parameters are given.
class CROSSOR_API SVEC {
public:
    explicit SVEC(const BOUNDED_SURFACE* bsf) : bsf_(bsf) {}
    void overwrite(const par_pos& uv);
    // Moves to the foot of p on the surface, searched from the present parameters when they
    // are known. The derivative orders are accepted (99: all that are asked later).
    void overwrite(const position& p, int nu, int nv);
    // The parameters with the derivative orders of the builders' form (99: all).
    void overwrite(const par_pos& uv, int, int) { overwrite(uv); }
    // The unit normal with its partial derivatives: first (N_u, N_v) and second (N_uu, N_uv,
    // N_vv).
    void normals(unit_vector& n, vector first[2], vector second[3]) const;
    // The parameter rates of a point moving on the surface with velocity dp and acceleration
    // ddp: (u', v') and (u'', v'').
    void directions(const vector& dp, const vector& ddp, par_vec& rate, par_vec& rate2) const;
    // The normal curvature of the surface along the tangent t (0 for a zero t or unknown
    // parameters) and the parameter-space direction (du, dv) of t's tangent part.
    double kn(const vector& t) const;
    par_vec direction(const vector& t) const;
    bool known() const { return known_; }
    const par_pos& uv() const { return uv_; }
    const par_pos& base_uv() const { return uv_; }
    position P() const;
    unit_vector N() const;
    bool out_of_bounds(double tol) const { return !known_ || bsf_->out_of_bounds(uv_, tol); }
    const BOUNDED_SURFACE* bounded_surface() const { return bsf_; }

private:
    const BOUNDED_SURFACE* bsf_;
    par_pos uv_;
    bool known_ = false;
};

// The function value of an intersection of the two surfaces offset by d1 and d2 at a pair of
// surface vectors: the point midway between their offset points.
struct CROSSOR_API ssi_fval {
    SVEC* base = nullptr;
    SVEC* other = nullptr;
    double offset[2] = {0.0, 0.0};
    position point;
    bool set = false;
};

// Rebuilds the function value from the two vectors' parameters.
CROSSOR_API void overwrite_svecs(ssi_fval& f);
// Whether the function value lacks a point (a vector without parameters).
CROSSOR_API bool incomplete(const ssi_fval& f);
// A point of the intersection near the function value's point, relaxed by the intersector;
// with a parameter box both vectors are searched inside it. On success both vectors take the
// found parameters. False when none is found.
CROSSOR_API bool nearpoint(const SSI& ssi, ssi_fval& f, const par_box* region = nullptr);
