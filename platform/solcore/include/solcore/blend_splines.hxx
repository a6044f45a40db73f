// Spline kinds of blend geometry: the pipe about a spine between two spring curves, the
// rolling-ball surface between two supports, the strip along a curve on a surface, the spine
// as the meeting of two offsets and a curve projected onto a surface; with the projection
// interpolator, the spine check and the debug timer. Conventions: docs/geometry.md, "Blend
// splines".
#pragma once

#include "solcore/export.hxx"

#include "curvix/curve_interp.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/spline.hxx"

class pcurve;

// ---- pipe ------------------------------------------------------------------------------------

// The tube of signed radius about a spine curve, limited by two spring curves: v is the spine's
// parameter, u runs round the cross-section from the left spring (u = 0) to the right spring
// (u = 1) the short way. A positive radius gives the normal pointing away from the spine, a
// negative one towards it.
class SOLCORE_API pipe_spl_sur : public spl_sur {
public:
    // The springs must share the spine's parameter range. The parameter curves of the springs
    // on the pipe (the u = 0 and u = 1 lines) are handed back when asked. A spine without a
    // finite range raises SPLINE_BAD_SPLINE; a fit that misses raises SPLINE_FIT_FAILED.
    pipe_spl_sur(double radius, const curve& spine, const curve& left, const curve& right,
                 bs2_curve* left_pcur = nullptr, bs2_curve* right_pcur = nullptr, double tol = 0.0);
    pipe_spl_sur(const pipe_spl_sur& other);
    ~pipe_spl_sur() override;
    pipe_spl_sur() = default;

    spl_sur* copy() const override { return new pipe_spl_sur(*this); }
    const char* type_name() const override { return "pipesur"; }
    void transform(const transf& t) override;
    void save_fields() const override;
    void restore_fields() override;

    double radius() const { return radius_; }
    const curve* spine() const { return spine_; }
    const curve* left_spring() const { return left_; }
    const curve* right_spring() const { return right_; }
    // The true point at (u, v).
    position true_point(const par_pos& uv) const;

private:
    double radius_ = 0.0;
    curve* spine_ = nullptr;
    curve* left_ = nullptr;
    curve* right_ = nullptr;
};

// ---- rolling ball ----------------------------------------------------------------------------

// One cross-section of a rolling-ball surface: the ball centre, its two contacts, the spine
// parameter and, when asked, first derivatives of the contacts along v.
struct SOLCORE_API rb_section {
    double v = 0.0;
    position centre;
    position contact[2];
    vector contact_deriv[2];
    // When asked: the second derivatives of the contacts along v, and the first three
    // derivatives of the spine point (the ball centre).
    vector contact_deriv2[2];
    vector spine_deriv[3];
    // The direction of the locus of centres there (across both supports' normals).
    vector tangent;
    bool valid = false;
};

// The spine tracker of a rolling-ball surface: the spine parameter of a point, found from the
// last one.
class SOLCORE_API rb_spine_tracker {
public:
    explicit rb_spine_tracker(const curve* spine) : spine_(spine) {}
    // Forgets the last point (the arguments are the null position and 0).
    void overwrite(const position* p, int);
    // Starts the next search from spine parameter t; the kernel's null real forgets the last
    // point instead.
    void overwrite(double t, int);
    // Moves to the spine point nearest p.
    void estimate_and_relax(const position& p);
    double t() const { return t_; }
    double base_t() const { return t_; }

private:
    const curve* spine_;
    double t_ = 0.0;
    bool known_ = false;
};

// The base of the blend spline surfaces that roll along a defining curve: their v is the
// defining curve's parameter, and a cross-section at v gives the ball centre and the contacts.
using blend_section = rb_section;
class SOLCORE_API blend_spl_sur : public spl_sur {
public:
    ~blend_spl_sur() override = default;
    // The cross-section at v; nderiv asks for the contacts' derivatives along v.
    virtual void compute_section(double v, int spine_derivs, int nderiv, int, rb_section& section, int) const = 0;
    virtual interval param_range_v() const = 0;
    // The defining curve (the spine of the ball centres).
    virtual const curve* def_curve() const = 0;
    // The evaluator that finds the defining curve's parameter of a point.
    virtual rb_spine_tracker& def_cvec() = 0;
    // The parameter-space curve of support 0 (first, left) or 1 (second, right), or null.
    virtual bs2_curve support_pcur(int index) const = 0;
    // The period of v: the defining curve's when the surface is closed periodically, else 0.
    double param_period_v() const;

protected:
    blend_spl_sur() = default;
    blend_spl_sur(const blend_spl_sur&) = default;
};

// The surface swept by a ball of constant radius touching two supports: the ball centre runs on
// the spine (the meeting of the supports offset by their offsets), u runs round the
// cross-section from the contact with the first support (u = 0) to the contact with the second
// (u = 1) the short way, v is the spine's parameter. The unreversed normal points away from the
// spine.
class SOLCORE_API rb_blend_spl_sur : public blend_spl_sur {
public:
    // Copies the supports, the spine and the supports' parameter curves (which may be null);
    // closure 0 open, 1 closed, 2 periodic. The approximation is made by
    // make_approximating_surface or extend_approx_sf.
    rb_blend_spl_sur(const surface& first, const surface& second, bs2_curve first_pcur, bs2_curve second_pcur,
                     const curve& spine, const interval& range, double offset1, double offset2, int open,
                     int closure);
    // The pipe form: the tube of the given radius about the spine, without supports, whose u
    // runs once round the cross-section from the point of the zero curve (u = 0) and back
    // (u = 1); closure 0 open, 2 periodic. The approximation is made here over the range; a
    // fit that misses raises SPLINE_FIT_FAILED.
    rb_blend_spl_sur(const curve& zero, const curve& spine, const interval& range, double radius, int closure);
    // The forms between edges and vertices: a curve support is touched by the ball (its
    // centre at distance |offset| from the curve), a point support likewise from the point, a
    // surface support as above. The parameter curves are those of surface supports (null for
    // the others). Closure 3 takes the spine's: periodic when the spine is, else open.
    rb_blend_spl_sur(const curve& first, const curve& second, bs2_curve first_pcur, bs2_curve second_pcur,
                     const curve& spine, const interval& range, double offset1, double offset2, int open,
                     int closure);
    rb_blend_spl_sur(const curve& first, const surface& second, bs2_curve first_pcur, bs2_curve second_pcur,
                     const curve& spine, const interval& range, double offset1, double offset2, int open,
                     int closure);
    rb_blend_spl_sur(const curve& first, const position& second, const curve& spine, const interval& range,
                     double offset1, double offset2, int open, int closure);
    rb_blend_spl_sur(const position& first, const surface& second, bs2_curve second_pcur, const curve& spine,
                     const interval& range, double offset1, double offset2, int open, int closure);
    rb_blend_spl_sur(const rb_blend_spl_sur& other);
    ~rb_blend_spl_sur() override;
    rb_blend_spl_sur() = default;
    // The seam curve of the pipe form (null for a blend between supports).
    const curve* zero_curve() const { return zero_; }
    // The curve of a curve support (null for the others); whether a support is a point, and
    // its position.
    const curve* support_curve(int index) const { return curves_[index]; }
    bool support_is_point(int index) const { return is_point_[index]; }
    const position& support_point(int index) const { return points_[index]; }

    spl_sur* copy() const override { return new rb_blend_spl_sur(*this); }
    // "rbblnsur" for the pipe and the blend between surfaces, "rbentsur" for the forms with a
    // curve or point support (their record holds the support kinds).
    const char* type_name() const override { return entity_form() ? "rbentsur" : "rbblnsur"; }
    void transform(const transf& t) override;
    void save_fields() const override;
    void restore_fields() override;

    double radius() const { return offset1_; }
    const curve* spine() const { return spine_; }
    const surface* support(int index) const { return index == 0 ? first_ : second_; }
    bs2_curve support_pcur(int index) const override { return index == 0 ? first_pcur_ : second_pcur_; }
    const curve* def_curve() const override { return spine_; }
    int closure() const { return closure_; }
    void v_range_changed(const interval& range) override { v_range_ = range; }
    void set_closure(int closure) { closure_ = closure; }
    interval param_range_v() const override { return v_range_; }
    rb_spine_tracker& def_cvec() override { return tracker_; }

    // The cross-section at v (the ball moved onto both supports from the spine point). The
    // contacts' derivatives are asked with nderiv 1 or 2, the spine point's with spine_derivs
    // 1 to 3 (the other arguments are the callers' flags).
    void compute_section(double v, int spine_derivs, int nderiv, int, rb_section& section, int) const override;
    // Limits the v range to the run where the ball touches both supports (the argument is the
    // caller's flag; empty when it touches them nowhere) and refits the spine through the true
    // centres there.
    void check_safe_range(int);
    // Approximates the surface over [t0, t1] (the spine's range when the interval is null);
    // true on success.
    bool extend_approx_sf(double t0, double t1, double tol, int, const box& region);
    bool make_approximating_surface(double tol, const interval* range, double t, const box& region);
    // Extends the definition over v range (the spine continues its end spans); true when the
    // approximation covers it.
    bool extend_v(const interval& range);

    // Searches from spine parameter t forwards (forward 1) or backwards (0) for the first place
    // where the ball stops moving along a curve support (the spine's tangent turns
    // perpendicular to the curve at the contact), over the spine's range or, for a periodic
    // spine, one period. Found: the legal range ends there (a periodic surface becomes open),
    // `found` holds it and the result is 1; else 0. With one_sided the legal range also starts
    // (forward) or ends (backward) at t, the blend running one way from t only. The legal range
    // is the v range the approximations then cover.
    int find_stationary_pt(double t, int forward, int one_sided, double& found);
    // The v range the ball may run over: the spine's until a stationary point limits it.
    interval legal_range() const;
    // Whether the surface is periodic along the spine.
    bool periodic_v() const { return closure_ == 2; }
    // An empty object for restoring a record of either type name.
    static rb_blend_spl_sur* make_for_restore(bool entity_form);

private:
    bool entity_form() const { return curves_[0] || curves_[1] || is_point_[0] || is_point_[1]; }
    // The plane that linearises support k's condition on the centre near p (a point of the
    // plane and its normal) and the contact; false where it has no direction there.
    bool support_plane(int k, const position& p, par_pos* guess, position& contact, position& plane_point,
                       unit_vector& plane_normal) const;
    // Sign of the motion along curve support k at v: the spine's tangent against the curve's.
    double stationary_value(int k, double v) const;
    void take_spine_closure(int closure);
    void save_spine_fields() const;
    void restore_spine_fields();
    bool approximate(const interval& range, double tol);
    void refit_spine();
    void pipe_section(double v, int spine_derivs, int nderiv, rb_section& section) const;
    void spine_derivatives(double v, int count, rb_section& section) const;
    surface* first_ = nullptr;
    surface* second_ = nullptr;
    curve* zero_ = nullptr;
    bs2_curve first_pcur_ = nullptr;
    bs2_curve second_pcur_ = nullptr;
    curve* spine_ = nullptr;
    double offset1_ = 0.0;
    double offset2_ = 0.0;
    int closure_ = 0;
    interval v_range_;
    rb_spine_tracker tracker_{nullptr};
    curve* curves_[2] = {nullptr, nullptr};
    bool is_point_[2] = {false, false};
    position points_[2];
    interval legal_range_;
    bool legal_set_ = false;
    bool stationary_found_ = false;  // a search has limited the legal range
    bool entity_record_ = false;  // set for restoring an "rbentsur" record
};

// ---- strip -----------------------------------------------------------------------------------

// The ruled strip along a curve lying on a surface: v is the curve's parameter, u the distance
// along the surface's normal (u in [-w, w], w a tenth of the curve's extent). It crosses the
// surface along the curve.
class SOLCORE_API strip_spl_sur : public spl_sur {
public:
    strip_spl_sur(const curve& c, const surface& sf, const pcurve* pc);
    strip_spl_sur(const strip_spl_sur& other);
    ~strip_spl_sur() override;
    strip_spl_sur() = default;
    spl_sur* copy() const override { return new strip_spl_sur(*this); }
    const char* type_name() const override { return "stripsur"; }
    void eval(const par_pos& uv, position& pos, vector* first, vector* second) const override;
    void transform(const transf& t) override;
    void save_fields() const override;
    void restore_fields() override;
    const curve* along() const { return curve_; }

private:
    curve* curve_ = nullptr;
    surface* surf_ = nullptr;
};

// A new strip surface (owned by the caller) along c on sf, with pc the curve's parameter curve
// on sf when known.
SOLCORE_API spline* stripc(const curve& c, const surface& sf, const pcurve* pc);

// ---- spine and projected curves --------------------------------------------------------------

// The curve where the two surfaces, offset by their offsets along their normals, meet.
class SOLCORE_API off_int_cur : public int_cur {
public:
    off_int_cur(bs3_curve cur, double fitol, const surface& s1, const surface& s2, double offset1, double offset2,
                bs2_curve p1, bs2_curve p2, const interval* range1 = nullptr, const interval* range2 = nullptr);
    off_int_cur() = default;
    int_cur* copy() const override { return new off_int_cur(*this); }
    const char* type_name() const override { return "offintcur"; }
    void save_fields() const override;
    void restore_fields() override;
    double offset(int index) const { return index == 0 ? offset1_ : offset2_; }

private:
    double offset1_ = 0.0;
    double offset2_ = 0.0;
};

// The projection of a curve onto surface 2 (the foot of the curve's point at t is the point
// at t); surface 1, when set, is another surface the curve lies on.
class SOLCORE_API proj_int_cur : public int_cur {
public:
    proj_int_cur(const curve& source, const interval& range, bs3_curve cur, double fitol, const surface* s1,
                 const surface* s2, int flag, bs2_curve p1, bs2_curve p2, const interval* r = nullptr);
    proj_int_cur(const proj_int_cur& other);
    ~proj_int_cur() override;
    proj_int_cur() = default;
    int_cur* copy() const override { return new proj_int_cur(*this); }
    const char* type_name() const override { return "projintcur"; }
    void transform(const transf& t) override;
    void save_fields() const override;
    void restore_fields() override;
    const curve* source() const { return source_; }
    // Surface 1 becomes a copy of sf with the parameter curve pc (taken).
    void set_other_surface(const surface& sf, bs2_curve pc);

private:
    curve* source_ = nullptr;
    interval source_range_;
    int flag_ = 0;
};

// Interpolation of a curve's projection onto a surface through given target points with
// tangents (and parameters on the surface, when given); the result kind is a proj_int_cur.
class SOLCORE_API proj_int_interp : public curve_interp {
public:
    // n points (negative: periodic); flag as for proj_int_cur; uvs may be null.
    proj_int_interp(const curve& source, const interval& range, const surface& target, const surface* other,
                    int flag, int n, const position* pts, const vector* tans, const par_pos* uvs, double fitol);
    void true_point(double tol, point_data& pt) const override;
    int_cur* make_int_cur() override;

private:
    const curve* source_;
    interval range_;
    const surface* target_;
    const surface* other_;
    int flag_;
    bool has_uv_;
};

// Whether the curve runs on without a cusp or a loop, from 64 samples: false, with the
// parameter interval in `bad`, where the tangent reverses between two samples or a sample
// comes back nearer to an earlier one than a fiftieth of the length run between them.
SOLCORE_API bool check_curve_ok(const curve& c, interval& bad);

// ---- timing ----------------------------------------------------------------------------------

// Starts the debug timer; debug_time gives the seconds since the last start or reading.
SOLCORE_API void debug_time_init();
SOLCORE_API double debug_time();
