// The two concrete blend geometries: an analytic blend surface (a cylinder made as a cone, or
// a torus) and a spline surface wrapping a rolling-ball blend surface definition.
#pragma once

#include "rondext/export.hxx"

#include "rondext/blend_geom.hxx"

class blend_spl_sur;

class RONDEXT_API blend_geom_par : public blend_geom {
public:
    // along_v 1: the surface's v runs along the blend (tori); 0: its u does (cylinders).
    blend_geom_par(ATT_BL_ENT* att, surface* sf, int along_v, double tolerance);

    bl_point_curve* cross_curve(blend_int* i) override;
    void eval_xcrv_info(blend_int* i, position& first, position& second, unit_vector& normal) const override;
    void eval_ent_ent(double t, position& first, position& second, unit_vector& normal) const override;
    interval range() const override;
    double period() const override;
    double ref_param(const position& p, const double& guess) const override;
    int along_v() const { return along_v_; }

private:
    int along_v_;
};

class RONDEXT_API blend_geom_spl : public blend_geom {
public:
    // bl_sur belongs to the spline surface sf.
    blend_geom_spl(ATT_BL_ENT* att, surface* sf, blend_spl_sur* bl_sur, double tolerance);

    bl_point_curve* cross_curve(blend_int* i) override;
    void eval_xcrv_info(blend_int* i, position& first, position& second, unit_vector& normal) const override;
    void eval_ent_ent(double t, position& first, position& second, unit_vector& normal) const override;
    interval range() const override;
    double period() const override;
    double ref_param(const position& p, const double& guess) const override;
    // Extends the surface and both springs over v; raises ABL_INTERNAL_ERROR while the side of
    // the supports is unset.
    int extend(const interval& v) override;

    blend_spl_sur* bl_sur() const { return bl_sur_; }
    // 1: the attribute's first support lies on the u = 0 side; 0: its second; -1 unset.
    int first_at_u0() const { return first_at_u0_; }
    void set_first_at_u0(int first) { first_at_u0_ = first; }

private:
    blend_spl_sur* bl_sur_;
    int first_at_u0_ = -1;
};
