// Intersection and spline curves: `intcurve` is the kernel curve whose shape is a B-spline
// approximation (`cur`) of a true curve defined by its kind (`int_cur`), with a fit tolerance,
// up to two surfaces the curve lies on and its parameter curves on them. The family of kinds
// is open: each registers its name for saving. Conventions: docs/geometry.md, "Splines".
#pragma once

#include "solcore/export.hxx"

#include <cstdio>

#include "curvix/bs2_curve.hxx"
#include "curvix/bs3_curve.hxx"
#include "solcore/curve.hxx"
#include "solcore/surface.hxx"

class curve_interp;

// The kind of an intcurve: the B-spline and what it stands for. It owns its spline, its
// parameter curves and copies of its surfaces.
class SOLCORE_API int_cur {
public:
    // Takes cur, p1 and p2 (null allowed for the parameter curves); copies the surfaces.
    int_cur(bs3_curve cur, double fitol, const surface* s1, const surface* s2, bs2_curve p1, bs2_curve p2);
    int_cur(const int_cur& other);
    int_cur& operator=(const int_cur&) = delete;
    virtual ~int_cur();

    virtual int_cur* copy() const = 0;
    virtual const char* type_name() const = 0;
    // The kind's identifier in the registries keyed by kind (0 for kinds no registry knows).
    virtual int kind_id() const { return 0; }
    // The true curve at t (in the kind's own parameter); by default the spline itself.
    virtual void eval(double t, position& pos, vector* first, vector* second) const;
    // Moves everything the kind holds.
    virtual void transform(const transf& t);
    // The kind's own fields after the common ones (for saving); the base has none.
    virtual void save_fields() const {}
    virtual void restore_fields() {}
    // Whether a file can hold the kind's own fields (a law curve whose law is code cannot).
    virtual bool savable() const { return true; }
    // How far the true curve (eval) may lie from the spline: the fit tolerance, unless the kind
    // bounds its evaluation otherwise.
    virtual double approximation_error() const { return fitol_; }
    // How far p lies from the surfaces the true curve is defined to lie on (the farther of
    // them), for kinds defined so: 0 for the others. The curve check reads it at its samples.
    virtual double surface_gap(const position&) const { return 0.0; }

    bs3_curve cur() const { return cur_; }
    double fitol() const { return fitol_; }
    void set_fitol(double f) { fitol_ = f; }
    const surface* surf1() const { return surf1_; }
    const surface* surf2() const { return surf2_; }
    bs2_curve pcur1() const { return pcur1_; }
    bs2_curve pcur2() const { return pcur2_; }
    interval range() const { return bs3_curve_range(cur_); }
    bool periodic() const { return bs3_curve_periodic(cur_) != 0; }

    // Replaces the spline and parameter curves (taking them), e.g. after splitting.
    void replace(bs3_curve cur, bs2_curve p1, bs2_curve p2);
    void save_common() const;
    void restore_common();

protected:
    int_cur() = default;

    bs3_curve cur_ = nullptr;
    double fitol_ = 0.0;
    surface* surf1_ = nullptr;
    surface* surf2_ = nullptr;
    bs2_curve pcur1_ = nullptr;
    bs2_curve pcur2_ = nullptr;
};

// A kind whose spline is the curve.
class SOLCORE_API exact_int_cur : public int_cur {
public:
    exact_int_cur(bs3_curve cur, double fitol = 0.0, const surface* s1 = nullptr, const surface* s2 = nullptr,
                  bs2_curve p1 = nullptr, bs2_curve p2 = nullptr);
    exact_int_cur() = default;
    int_cur* copy() const override { return new exact_int_cur(*this); }
    const char* type_name() const override { return "exactcur"; }
};

// A curve defined by a parameter curve on a surface: the true point at t is the surface at
// the parameter curve's point; the spline approximates it within fitol. The parameter curve
// is pcur1 on surf1.
class SOLCORE_API par_int_cur : public int_cur {
public:
    par_int_cur(bs3_curve cur, double fitol, const surface& sf, bs2_curve pcur, int on_first = 1);
    par_int_cur() = default;
    int_cur* copy() const override { return new par_int_cur(*this); }
    const char* type_name() const override { return "parcur"; }
    void eval(double t, position& pos, vector* first, vector* second) const override;
};

// Registers the kind called `name` for restoring: `make` returns an empty kind that
// restore_common and restore_fields then fill.
SOLCORE_API void register_int_cur_kind(const char* name, int_cur* (*make)());

class SOLCORE_API intcurve : public curve {
public:
    // An exact intcurve on the spline (taken), with optional surfaces and parameter curves.
    intcurve(bs3_curve cur, double fitol = 0.0, const surface* s1 = nullptr, const surface* s2 = nullptr,
             bs2_curve p1 = nullptr, bs2_curve p2 = nullptr, const interval* range = nullptr);
    // On a kind (taken), reversed or not.
    explicit intcurve(int_cur* kind, bool reversed = false);
    // The curve the interpolator fits: its kind from make_int_cur, else an exact curve on its
    // first fitted spline. A fit that misses its tolerance raises SPLINE_FIT_FAILED.
    explicit intcurve(curve_interp& interp, const box* region = nullptr);
    intcurve(const intcurve& other);
    intcurve& operator=(const intcurve& other);
    ~intcurve() override;

    const int_cur& get_int_cur() const { return *kind_; }
    int_cur& get_int_cur_for_update() { return *kind_; }
    bool reversed() const { return reversed_; }
    // The spline in the kind's direction (the intcurve runs the other way when reversed).
    bs3_curve cur() const { return kind_->cur(); }
    double fitol() const { return kind_->fitol(); }
    double approximation_error() const { return kind_->approximation_error(); }
    const surface* surf1() const { return kind_->surf1(); }
    const surface* surf2() const { return kind_->surf2(); }
    bs2_curve pcur1() const { return kind_->pcur1(); }
    bs2_curve pcur2() const { return kind_->pcur2(); }
    // Whether parameter curve 1 or 2 exists.
    bool pcur_present(int index) const;

    curve* make_copy() const override { return new intcurve(*this); }
    int type() const override { return intcurve_type; }
    const char* type_name() const override { return "intcurve"; }
    bool equal(const curve& other) const override;
    curve& negate() override;
    curve& operator*=(const transf& t) override;
    void eval(double t, position& pos, vector* first = nullptr, vector* second = nullptr) const override;
    using curve::point_perp;
    void point_perp(const position& p, position& foot, unit_vector& tangent, vector& curvature,
                    const double* guess = nullptr, double* actual = nullptr) const override;
    interval natural_range() const override;
    double natural_period() const override;
    bool closed() const override;
    using curve::bound;
    box bound(const interval& r, const transf* t = nullptr) const override;
    void debug(const char* leader, FILE* fp) const override;

    // Extends the curve to cover r (in the intcurve's parameter): the spline and its
    // parameter curves continue their end spans' polynomials. Exact kinds stay exact.
    void extend(const interval& r);
    // The range over which the curve is its own and not an extension: the range before the
    // first `extend`, else the whole natural range (docs/geometry.md, "Safe range of an
    // intcurve"). A reparameterised curve counts as unextended again.
    interval safe_range() const;
    // Moves the curve's parameter linearly onto [start, end] (start < end): the spline, its
    // parameter curves and any subset follow. Only kinds whose true curve is their spline or
    // their parameter curve (exact and parameter-curve kinds) can be moved; false, and no
    // change, for other kinds or an empty target.
    bool reparam(double start, double end);
    // Marks a curve whose ends meet periodic again (after a split limited it to one period,
    // or a fit left it closed): any subset is removed and the spline becomes periodic. False,
    // and no change, when the ends do not meet.
    bool set_periodic();

private:
    double kind_param(double t) const { return reversed_ ? -t : t; }
    int_cur* kind_;
    bool reversed_ = false;
    interval safe_kind_range_;  // in the kind's parameter; empty when never extended
};

// A new curve (the caller's) continuing c beyond its ends over `range` (null: the range grown
// by its own length at each end): an unlimited copy of an analytic curve, an intcurve
// extended by its end spans. A periodic curve or one without a finite range is copied as it
// is.
SOLCORE_API curve* extended_curve(const curve& c, const interval* range = nullptr);
