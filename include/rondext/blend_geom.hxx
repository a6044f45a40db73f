// The geometry of one entity-entity blend (blend_geom) and two small values of the framework:
// a parameter on a support entity (bl_par_info) and a containment against a support
// (bl_containment).
#pragma once

#include "rondext/export.hxx"

#include "solcore/values.hxx"

class ATT_BL_ENT;
class blend_int;
class bl_point_curve;
class surface;

// Nothing, a curve parameter or a surface parameter pair.
class RONDEXT_API bl_par_info {
public:
    bl_par_info() = default;
    explicit bl_par_info(double t) : kind_(1), a_(t) {}
    explicit bl_par_info(const par_pos& uv) : kind_(2), a_(uv.u), b_(uv.v) {}

    bool none() const { return kind_ == 0; }
    bool param() const { return kind_ == 1; }
    bool pp() const { return kind_ == 2; }
    double t() const { return a_; }
    par_pos uv() const { return par_pos(a_, b_); }
    int kind() const { return kind_; }

private:
    int kind_ = 0;
    double a_ = 0.0;
    double b_ = 0.0;
};

// Where the blend lies against a support at a point.
class RONDEXT_API bl_containment {
public:
    enum cont { out_cont = 0, on_cont = 1, in_cont = 2, unk_cont = 3 };
    bl_containment() = default;
    bl_containment(cont c) : c_(c) {}

    bool out() const { return c_ == out_cont; }
    bool on() const { return c_ == on_cont; }
    bool in() const { return c_ == in_cont; }
    bool in_on() const { return c_ == on_cont || c_ == in_cont; }
    bool unk() const { return c_ == unk_cont; }
    cont value() const { return c_; }
    bool operator==(const bl_containment& other) const { return c_ == other.c_; }

private:
    cont c_ = unk_cont;
};

// The blend surface (owned) with the evaluations the framework asks of it. Its parameter
// tolerance (every maker passes resabs) is the distance below which two interferences of a
// support are one. Never copied.
class RONDEXT_API blend_geom {
public:
    blend_geom(ATT_BL_ENT* owner, surface* sf, double tolerance);
    virtual ~blend_geom();
    blend_geom(const blend_geom&) = delete;
    blend_geom& operator=(const blend_geom&) = delete;

    // A new cross-section curve at the interference's parameter; the caller owns it.
    virtual bl_point_curve* cross_curve(blend_int* i) = 0;
    // eval_ent_ent at the interference's parameter.
    virtual void eval_xcrv_info(blend_int* i, position& first, position& second, unit_vector& normal) const = 0;
    // The contacts with the first and second support and the spine direction at spine
    // parameter t; each output may be NULL_REF. The base raises ABL_INTERNAL_ERROR.
    virtual void eval_ent_ent(double t, position& first, position& second, unit_vector& normal) const;
    virtual interval range() const = 0;
    // 0 when the blend is not periodic.
    virtual double period() const = 0;
    // The spine parameter of the cross-section through p; guess may be NULL_REF.
    virtual double ref_param(const position& p, const double& guess) const = 0;
    // Extends the surface over v; 0 when it cannot. The base raises ABL_INTERNAL_ERROR.
    virtual int extend(const interval& v);

    surface* blend_surface() const { return surface_; }
    double tolerance() const { return tolerance_; }
    ATT_BL_ENT* att() const { return owner_; }

protected:
    surface* surface_;
    double tolerance_;
    ATT_BL_ENT* owner_;
};
