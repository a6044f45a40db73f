// Spline surfaces: `spline` is the kernel surface whose shape is a B-spline surface (`sur`)
// standing for a true surface defined by its kind (`spl_sur`), with a fit tolerance. The family
// of kinds is open; `exact_spl_sur` is the B-spline itself and `law_spl_sur` approximates a law.
#pragma once

#include "solcore/export.hxx"

#include <cstdio>

#include "curvix/bs3_surface.hxx"
#include "solcore/surface.hxx"

class law;

class SOLCORE_API spl_sur {
public:
    // Takes the B-spline surface.
    spl_sur(bs3_surface sur, double fitol);
    spl_sur(const spl_sur& other);
    spl_sur& operator=(const spl_sur&) = delete;
    virtual ~spl_sur();

    virtual spl_sur* copy() const = 0;
    virtual const char* type_name() const = 0;
    // The kind's identifier in the registries keyed by kind (0 for kinds no registry knows).
    virtual int kind_id() const { return 0; }
    virtual void eval(const par_pos& uv, position& pos, vector* first, vector* second) const;
    virtual void transform(const transf& t);
    virtual void save_fields() const {}
    virtual void restore_fields() {}
    // Whether a file can hold the kind's own fields (a law surface whose law is code cannot).
    virtual bool savable() const { return true; }

    bs3_surface sur() const { return sur_; }
    double fitol() const { return fitol_; }
    void set_fitol(double f) { fitol_ = f; }
    void replace(bs3_surface sur);
    // Told that the B-spline now spans `range` in v (after a split or a moved seam).
    virtual void v_range_changed(const interval&) {}
    void save_common() const;
    void restore_common();

protected:
    spl_sur() = default;
    bs3_surface sur_ = nullptr;
    double fitol_ = 0.0;
};

class SOLCORE_API exact_spl_sur : public spl_sur {
public:
    explicit exact_spl_sur(bs3_surface sur, double fitol = 0.0) : spl_sur(sur, fitol) {}
    exact_spl_sur() = default;
    spl_sur* copy() const override { return new exact_spl_sur(*this); }
    const char* type_name() const override { return "exactsur"; }
};

// A surface given by a law of (u, v) with three values, approximated over a parameter box
// within tol (0: the kernel's fit tolerance). The law is shared (a use is taken).
class SOLCORE_API law_spl_sur : public spl_sur {
public:
    law_spl_sur(const law* surface_law, const interval& u_range, const interval& v_range, double tol = 0.0);
    law_spl_sur(const law_spl_sur& other);
    ~law_spl_sur() override;
    spl_sur* copy() const override { return new law_spl_sur(*this); }
    const char* type_name() const override { return "lawsur"; }
    void eval(const par_pos& uv, position& pos, vector* first, vector* second) const override;
    // A transformed law surface keeps its law and applies the transform after it.
    void transform(const transf& t) override;
    const law* surface_law() const { return law_; }
    // Saved as "lawsur" with its law and placement when the law can be written
    // (solcore/law_io.hxx); else as its B-spline approximation.
    law_spl_sur() = default;
    bool savable() const override;
    void save_fields() const override;
    void restore_fields() override;

private:
    const law* law_ = nullptr;
    transf placement_;
};

SOLCORE_API void register_spl_sur_kind(const char* name, spl_sur* (*make)());

class SOLCORE_API spline : public surface {
public:
    // An exact spline on the B-spline surface (taken).
    explicit spline(bs3_surface sur, double fitol = 0.0);
    explicit spline(spl_sur* kind, bool reversed = false);
    spline(const spline& other);
    spline& operator=(const spline& other);
    ~spline() override;

    const spl_sur& get_spl_sur() const { return *kind_; }
    spl_sur& get_spl_sur_for_update() { return *kind_; }
    bs3_surface sur() const { return kind_->sur(); }
    double fitol() const { return kind_->fitol(); }
    bool reversed() const { return reversed_; }

    surface* make_copy() const override { return new spline(*this); }
    int type() const override { return spline_type; }
    const char* type_name() const override { return "spline"; }
    bool equal(const surface& other) const override;
    bool parametric() const override { return true; }
    surface& negate() override;
    surface& operator*=(const transf& t) override;
    void eval(const par_pos& uv, position& pos, vector* first = nullptr, vector* second = nullptr) const override;
    unit_vector eval_normal(const par_pos& uv) const override;
    using surface::point_perp;
    void point_perp(const position& p, position& foot, unit_vector& normal, surf_princurv& curvature,
                    const par_pos* guess = nullptr, par_pos* actual = nullptr) const override;
    par_pos param(const position& p, const par_pos* guess = nullptr) const override;
    bool left_handed_uv() const override { return reversed_; }
    interval param_range_u(const box* region = nullptr) const override;
    interval param_range_v(const box* region = nullptr) const override;
    double param_period_u() const override;
    double param_period_v() const override;
    bool closed_u() const override;
    bool closed_v() const override;
    bool singular_u(double u) const override;
    bool singular_v(double v) const override;
    // Parameter lines as intcurves on the surface (exact for an exact surface).
    curve* u_param_line(double v) const override;
    curve* v_param_line(double u) const override;
    using surface::bound;
    box bound(const par_box& region, const transf* t = nullptr, bool tight = false) const override;
    void debug(const char* leader, FILE* fp) const override;

    // Splits at v. A surface periodic in v keeps its whole shape with the seam moved to v (the
    // B-spline is fitted again over [v, v + period] within its fit tolerance) and the result is
    // null; another keeps [start, v] and returns the rest, a spline of the same kind. Null
    // and no change when v is not inside the v range.
    spline* split_v(double v);

private:
    spl_sur* kind_;
    bool reversed_ = false;
};
