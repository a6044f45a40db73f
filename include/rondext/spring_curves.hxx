// Value types of the entity-entity blends: springs (where the blend touches a support) and
// cross curves with their parameter-space forms, the seed of a blend made at an unresolved
// end, and the help and containment records of edge supports. None is saved.
#pragma once

#include "rondext/export.hxx"

#include "curvix/bs2_curve.hxx"
#include "rondext/blend_geom.hxx"
#include "solcore/values.hxx"

class ENTITY;
class blend_spl_sur;
class curve;
class pcurve;
class surface;

// A parameter-space curve or point on a surface: a kernel pcurve, a spline of the spline
// library, or one point. The curves are owned; the surface is not.
class RONDEXT_API bl_pp_pcur {
public:
    bl_pp_pcur(const par_pos& pp, const surface* surf) : pp_(pp), surf_(surf) {}
    bl_pp_pcur(bs2_curve bs2, const surface* surf) : bs2_(bs2), surf_(surf) {}
    bl_pp_pcur(pcurve* pcur, const surface* surf) : surf_(surf), pcur_(pcur) {}
    bl_pp_pcur(const bl_pp_pcur& other);
    bl_pp_pcur& operator=(const bl_pp_pcur&) = delete;
    ~bl_pp_pcur();

    // The pcurve's spline when there is a pcurve, else the held spline (maybe null); not a copy.
    bs2_curve bs2() const;
    // A new pcurve the caller owns: a copy of the held one, else one made on a copy of the
    // spline when both spline and surface are held; else null.
    pcurve* pcur() const;
    par_pos eval_position(double t) const;
    void negate();
    // Deletes the held spline and keeps the new one.
    void set_bs2(bs2_curve bs2);
    par_pos& pp() { return pp_; }
    const surface* surf() const { return surf_; }

private:
    par_pos pp_;
    bs2_curve bs2_ = nullptr;
    const surface* surf_ = nullptr;
    pcurve* pcur_ = nullptr;
};

// A spring or a cross curve: a model-space curve with its parameter-space form on the blend
// surface, or, for a degenerate spring, one point with a parameter interval.
class RONDEXT_API bl_point_curve {
public:
    bl_point_curve(const position& point, const interval& range, int periodic);
    // The curve and its spline form on the blend surface are taken over.
    bl_point_curve(curve* crv, bs2_curve bs2, const surface* surf);
    bl_point_curve(pcurve* pcur, curve* crv, const surface* surf);
    bl_point_curve(const bl_point_curve& other);
    bl_point_curve& operator=(const bl_point_curve&) = delete;
    ~bl_point_curve();

    position eval_position(double t) const;
    // The curve's direction, or the zero vector for a degenerate spring.
    unit_vector eval_tangent(double t) const;
    // The foot of p on the curve and its parameter; a degenerate spring gives its point and
    // leaves t unchanged. guess may be NULL_REF.
    void closest_point(const position& p, position& foot, const double& guess, double& t) const;
    void negate();
    int periodic() const;
    interval param_range() const;
    double param_period() const;
    bl_point_curve* copy() const { return new bl_point_curve(*this); }
    bs2_curve bs2_cur() const { return pcur_.bs2(); }
    pcurve* pcur() const { return pcur_.pcur(); }
    par_pos& pp() { return pcur_.pp(); }
    curve* crv() const { return crv_; }
    bl_pp_pcur& pp_pcur() { return pcur_; }

private:
    position point_;
    curve* crv_ = nullptr;
    bl_pp_pcur pcur_;
    interval range_;
    int periodic_flag_ = 0;
};

// The seed of a blend made where a face-face blend end was left unresolved.
class RONDEXT_API bl_earmark {
public:
    bl_earmark(ENTITY* ent1, const position& pos1, const bl_par_info& par1, ENTITY* ent2, const position& pos2,
               const bl_par_info& par2, const position& ref_point, const position& spine_point,
               const unit_vector& dir, double param);
    // Copies the entities, their points and parameters and the end parameter only; the
    // reference and spine points and the direction start at their defaults.
    bl_earmark(const bl_earmark& other);
    bl_earmark& operator=(const bl_earmark& other) = default;

    ENTITY* ent1 = nullptr;
    position pos1;
    bl_par_info par1;
    ENTITY* ent2 = nullptr;
    position pos2;
    bl_par_info par2;
    position ref_point;
    position spine_point;
    unit_vector dir;
    double param = 0.0;
    int flag = 0;
};

// The help record of an edge support: the blend spline surface (not owned), which of its
// sides the edge lies on (1 or 0) and the blend's convexity flag.
class RONDEXT_API ed_help_pt {
public:
    ed_help_pt(blend_spl_sur* surf, int side, int convex) : surf(surf), side(side), convex(convex) {}
    blend_spl_sur* surf;
    int side;
    int convex;
};

// The containment record carried before and after an edge interference: the local and the
// global containment on that side and the support edge's own parameter.
class RONDEXT_API ed_cont_info {
public:
    ed_cont_info() = default;
    ed_cont_info(bl_containment::cont cont, double param, bl_containment::cont global_cont)
        : cont(cont), global_cont(global_cont), param(param) {}
    bl_containment cont;
    bl_containment global_cont;
    double param = 0.0;
};
