// Change points: spine parameters at which a blend's contact with a support changes kind, as
// roots of functions of the blend spline surface's spine parameter found by the kernel's root
// finder. CHANGE_POINT_FUNCTION: where an edge support's contact moves onto a face beside the
// edge; VTX_CHANGE_POINT_FUNCTION: where the spine crosses the plane through a vertex normal
// to one of its coedges.
#pragma once

#include "rondext/export.hxx"

#include "crossor/bounded_surfaces.hxx"
#include "solcore/curve_functions.hxx"

class COEDGE;
class blend_spl_sur;
class surface;
class CHANGE_POINT_FUNCTION;
class VTX_CHANGE_POINT_FUNCTION;

class RONDEXT_API CHANGE_POINT_FVAL : public CURVE_FVAL {
public:
    CHANGE_POINT_FVAL() : edge_svec_(nullptr) {}
    explicit CHANGE_POINT_FVAL(CHANGE_POINT_FUNCTION& fn);
    CHANGE_POINT_FVAL(const CHANGE_POINT_FVAL&) = default;
    FVAL& operator=(const FVAL& other) override;
    FVAL* copy() const override { return new CHANGE_POINT_FVAL(*this); }
    FVAL* periodic_copy(double period) const override;

    SVEC& edge_svec() { return edge_svec_; }
    int stationary_pt() const { return stationary_pt_; }
    int true_change_pt() const { return true_change_pt_; }
    void set_flags(int stationary, int true_change) {
        stationary_pt_ = stationary;
        true_change_pt_ = true_change;
    }
    CHANGE_POINT_FUNCTION* cpf() const { return fn_; }

private:
    SVEC edge_svec_;
    int stationary_pt_ = 0;
    int true_change_pt_ = 0;
    CHANGE_POINT_FUNCTION* fn_ = nullptr;
};

class RONDEXT_API CHANGE_POINT_FUNCTION : public CURVE_FUNCTION {
public:
    // side non-zero: the section's second contact lies on the face; 0 its first.
    CHANGE_POINT_FUNCTION(blend_spl_sur& s, const surface& f, int side);
    ~CHANGE_POINT_FUNCTION() override;
    CURVE_FVAL& curve_fval(CVEC& c) override;

    CHANGE_POINT_FVAL& cp_fval() { return cp_fval_; }
    blend_spl_sur& blend_surf() const { return *blend_surf_; }
    BOUNDED_SURFACE* edge_bsf() const { return edge_bsf_; }
    int side() const { return side_; }

private:
    CHANGE_POINT_FVAL cp_fval_;
    blend_spl_sur* blend_surf_;
    BOUNDED_SURFACE* edge_bsf_;
    int side_;
};

class RONDEXT_API VTX_CHANGE_POINT_FVAL : public CURVE_FVAL {
public:
    VTX_CHANGE_POINT_FVAL() = default;
    explicit VTX_CHANGE_POINT_FVAL(VTX_CHANGE_POINT_FUNCTION& fn);
    VTX_CHANGE_POINT_FVAL(const VTX_CHANGE_POINT_FVAL&) = default;
    FVAL* copy() const override { return new VTX_CHANGE_POINT_FVAL(*this); }
    VTX_CHANGE_POINT_FUNCTION* vcpf() const { return fn_; }

private:
    VTX_CHANGE_POINT_FUNCTION* fn_ = nullptr;
};

class RONDEXT_API VTX_CHANGE_POINT_FUNCTION : public CURVE_FUNCTION {
public:
    VTX_CHANGE_POINT_FUNCTION(blend_spl_sur& s, const position& vertex, COEDGE* coedge);
    ~VTX_CHANGE_POINT_FUNCTION() override;
    CURVE_FVAL& curve_fval(CVEC& c) override;

    VTX_CHANGE_POINT_FVAL& cp_fval() { return cp_fval_; }
    blend_spl_sur& blend_surf() const { return *blend_surf_; }
    const position& supp_vertex() const { return supp_vertex_; }
    COEDGE* vtx_coedge() const { return vtx_coedge_; }

private:
    VTX_CHANGE_POINT_FVAL cp_fval_;
    blend_spl_sur* blend_surf_;
    position supp_vertex_;
    COEDGE* vtx_coedge_;
    unit_vector direction_;
};
