// The variable-radius blend surface family: the supports a ball rolls on, the slices (the ball
// of radius r(v) touching both supports, its centre in the plane normal to the defining curve
// at v), the ordered list of slices, their rational cross-sections and the fitted surface, the
// spring curves, and the registries of functions keyed by a kind's identifier.
// Conventions: docs/blending.md, "Variable-radius blend surfaces".
#pragma once

#include "solcore/export.hxx"

#include <cstdio>

#include "curvix/bs2_curve.hxx"
#include "curvix/bs3_curve.hxx"
#include "curvix/bs3_surface.hxx"
#include "solcore/blend_splines.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/spline.hxx"
#include "solcore/var_radius.hxx"

class var_cross_section;

// ---- shared objects and registries -----------------------------------------------------------

// An object shared by several holders: each holds one reference, the last remove_ref deletes.
class SOLCORE_API subtype_object {
public:
    virtual ~subtype_object() = default;
    void add_ref() { ++refs_; }
    void remove_ref() {
        if (--refs_ <= 0) delete this;
    }
    int use_count() const { return refs_; }

protected:
    subtype_object() = default;
    subtype_object(const subtype_object&) : refs_(0) {}

private:
    int refs_ = 0;
};

// One entry of a registry of functions keyed by a kind's identifier: constructing links the
// entry into the header's list, destroying unlinks it.
class polyadic_function_header;
class SOLCORE_API monadic_function_entry {
public:
    monadic_function_entry(polyadic_function_header*& header, int key, void* function);
    virtual ~monadic_function_entry();
    monadic_function_entry(const monadic_function_entry&) = delete;
    monadic_function_entry& operator=(const monadic_function_entry&) = delete;
    int key() const { return key_; }
    void* function() const { return function_; }
    monadic_function_entry* next() const { return next_; }

private:
    polyadic_function_header** header_;
    int key_;
    void* function_;
    monadic_function_entry* next_ = nullptr;
    friend class polyadic_function_header;
};

class SOLCORE_API polyadic_function_header {
public:
    // The function of the first entry with this key, or null.
    void* find(int key) const;
    int count() const;
    monadic_function_entry* first() const { return first_; }

private:
    monadic_function_entry* first_ = nullptr;
    friend class monadic_function_entry;
};

// A new identifier for a kind that registries key by (each call gives the next number).
SOLCORE_API int new_kind_id();

// ---- supports ---------------------------------------------------------------------------------

// What a rolling ball touches on one side: a surface, or a curve lying on a surface.
class SOLCORE_API blend_support {
public:
    virtual ~blend_support() = default;
    virtual blend_support* copy() const = 0;
    // The kind's identifier (the key of the support extension registry).
    virtual int type() const = 0;
    virtual const char* type_name() const = 0;
    // The surface the contact lies on (for a curve support, the surface under the curve; may
    // be null).
    virtual const surface* support_surface() const = 0;
    virtual const curve* support_curve() const { return nullptr; }
    // The nearest point of the support to p, with the unit direction from it towards p where
    // p is off the support (else the surface normal) and its surface parameters (a guess
    // picks the branch).
    virtual bool foot(const position& p, const par_pos* guess, position& at, unit_vector& normal,
                      par_pos& uv) const = 0;
    virtual void transform(const transf& t) = 0;
    // Makes the support's geometry unbounded (used where an analytic support is "extended").
    virtual void unlimit() {}
    // The plane of the section being solved (through the defining curve's point, normal to its
    // tangent), told before the centre is searched; supports whose contact does not depend on it
    // ignore it.
    virtual void set_section(const position& /*root*/, const unit_vector& /*normal*/) const {}
    virtual void save() const = 0;
    // Reads what save wrote, starting from the kind's name; SAVE_BAD_IDENT for an unknown one.
    static blend_support* restore();
};

class SOLCORE_API blend_support_surface : public blend_support {
public:
    explicit blend_support_surface(const surface& s);
    blend_support_surface(const blend_support_surface& other);
    ~blend_support_surface() override;
    blend_support* copy() const override { return new blend_support_surface(*this); }
    static int id();
    int type() const override { return id(); }
    const char* type_name() const override { return "surface"; }
    const surface* support_surface() const override { return surf_; }
    surface* surface_for_update() { return surf_; }
    // Replaces the surface (taken).
    void set_surface(surface* s);
    bool foot(const position& p, const par_pos* guess, position& at, unit_vector& normal,
              par_pos& uv) const override;
    void transform(const transf& t) override;
    void save() const override;

private:
    surface* surf_;
};

class SOLCORE_API blend_support_curve_on_surface : public blend_support {
public:
    // The surface may be null.
    blend_support_curve_on_surface(const curve& c, const surface* s);
    blend_support_curve_on_surface(const blend_support_curve_on_surface& other);
    ~blend_support_curve_on_surface() override;
    blend_support* copy() const override { return new blend_support_curve_on_surface(*this); }
    static int id();
    int type() const override { return id(); }
    const char* type_name() const override { return "curve_on_surface"; }
    const surface* support_surface() const override { return surf_; }
    const curve* support_curve() const override { return curve_; }
    curve* curve_for_update() { return curve_; }
    bool foot(const position& p, const par_pos* guess, position& at, unit_vector& normal,
              par_pos& uv) const override;
    void transform(const transf& t) override;
    void unlimit() override;
    void save() const override;

private:
    curve* curve_;
    surface* surf_;
};

// A curve that the ball's section crosses rather than touches: the contact is where the curve
// crosses the section's plane, at distance r from the centre in that plane. A sheet cut along
// such a curve (a round split where it crosses a face) is rolled on by the same sections as the
// whole sheet, where the nearest point of the curve would tilt them.
class SOLCORE_API blend_support_curve_in_section : public blend_support_curve_on_surface {
public:
    blend_support_curve_in_section(const curve& c, const surface* s) : blend_support_curve_on_surface(c, s) {}
    blend_support* copy() const override { return new blend_support_curve_in_section(*this); }
    static int id();
    int type() const override { return id(); }
    const char* type_name() const override { return "curve_in_section"; }
    void set_section(const position& root, const unit_vector& normal) const override;
    // The crossing with the section's plane told last (the nearest point before any).
    bool foot(const position& p, const par_pos* guess, position& at, unit_vector& normal,
              par_pos& uv) const override;

private:
    mutable bool have_section_ = false;
    mutable position root_;
    mutable unit_vector normal_;
};

// ---- slices -------------------------------------------------------------------------------------

// The support surface at a contact: normal, normal curvature along a direction and the
// parameter-space direction of a model-space tangent.
class SOLCORE_API contact_svec {
public:
    contact_svec() = default;
    contact_svec(const surface* s, const par_pos& uv) : surf_(s), uv_(uv) {}
    const par_pos& uv() const { return uv_; }
    bool known() const { return surf_ != nullptr; }
    unit_vector N() const;
    // The normal curvature of the surface along t (0 without a surface or for a zero t).
    double kn(const vector& t) const;
    // (du, dv) with du S_u + dv S_v the tangent part of t (zero without a surface).
    par_vec direction(const vector& t) const;

private:
    const surface* surf_ = nullptr;
    par_pos uv_;
};

// One slice of a variable-radius blend at v: the defining-curve point and tangent, the ball
// centre, the two contacts (side 1 left, side 0 right) with their parameters, and, from level
// 1, the derivatives with respect to v. A negative level marks a failed evaluation.
class SOLCORE_API v_bl_contacts {
public:
    v_bl_contacts() = default;
    // Copies every value; the copy's link is cleared.
    v_bl_contacts(const v_bl_contacts& other);
    v_bl_contacts& operator=(const v_bl_contacts&) = delete;
    ~v_bl_contacts() = default;

    double v = 0.0;
    position def_pt;
    vector def_tan;
    position centre;
    vector centre_deriv;
    position left_pt, right_pt;
    par_pos left_uv, right_uv;
    vector left_tan, right_tan;  // the spring tangents dP/dv (level 1)
    double left_rad = 0.0, right_rad = 0.0;
    double left_rad_deriv = 0.0, right_rad_deriv = 0.0;
    contact_svec left_svec, right_svec;
    int level = -1;
    v_bl_contacts* next = nullptr;

    const position& spring_pt(int side) const { return side ? left_pt : right_pt; }
    const vector& spring_tan(int side) const { return side ? left_tan : right_tan; }
    const par_pos& spring_uv(int side) const { return side ? left_uv : right_uv; }
    void debug(const char* leader, int brief, FILE* fp) const;
};

// Frees the slice and every slice linked after it.
SOLCORE_API void delete_chain(v_bl_contacts* first);

// The slices of one blend in order of v, linked through their own next pointers; the slices
// belong to the list. The first and last slices mark the blend's true ends (may be absent).
class SOLCORE_API list_of_contacts {
public:
    list_of_contacts() = default;
    list_of_contacts(const list_of_contacts& other);
    list_of_contacts& operator=(const list_of_contacts& other);
    ~list_of_contacts() { remove_all(); }

    v_bl_contacts* beginning() const { return head_; }
    v_bl_contacts* end() const;
    v_bl_contacts* first_slice() const { return first_; }
    v_bl_contacts* last_slice() const { return last_; }
    void set_first(v_bl_contacts* s) { first_ = s; }
    void set_last(v_bl_contacts* s) { last_ = s; }
    // Takes the slice (its link is overwritten) and inserts it in order of v; equal v go after.
    void add(v_bl_contacts* s);
    // The slice within tol of v, or null.
    v_bl_contacts* locate(double v, double tol) const;
    int n_contacts() const;
    void remove_all();

private:
    v_bl_contacts* head_ = nullptr;
    v_bl_contacts* first_ = nullptr;
    v_bl_contacts* last_ = nullptr;
};

// ---- sections ---------------------------------------------------------------------------------

// The rational Bézier cross-section of a slice: the circular arc from the left contact to the
// right one about the centre (u from 0 to 1), with an arc of a sixth of it continuing beyond each
// contact (u from -1 to 0 and from 1 to 2), so that the surface crosses the supports' boundary
// lines cleanly. Three rational quadratic spans joined at the contacts; from level 1 the
// derivatives of the homogeneous control points along v.
class SOLCORE_API ratBez_section {
public:
    // Three spans of degree 2 (every form but the thumbweights) or 3 (the thumbweights).
    static constexpr int max_ctrlpts = 10;
    int n_spans = 0;
    int degree = 2;
    int n_ctrlpts() const { return n_spans > 0 ? degree * n_spans + 1 : 0; }
    position ctrlpts[max_ctrlpts];
    double weights[max_ctrlpts] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    int level = 0;
    vector d_ctrlpts[max_ctrlpts];  // d(w P)/dv
    double d_weights[max_ctrlpts] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    double v = 0.0;
    // The index of the control point at the left contact (u = 0) of a quadratic section; the
    // right one is two on.
    static constexpr int left_contact_index = 2;
    // The indices of the contacts for the section's own degree: the arc is the middle of three
    // spans (the left contact ends the first), or the only span.
    int left_contact() const { return n_spans == 3 ? degree : 0; }
    int right_contact() const { return left_contact() + degree; }
};

// Fills the net of the surface through n sections at the parameters v (level 1 sections: a
// cubic Hermite in v, C1 at every section): N_u x N_v control points (u-major), weights, and
// the knot arrays in the count control_count + degree - 1 (new[]; the caller frees them).
// False when fewer than 2 sections, a section without derivatives or the wrong shape.
SOLCORE_API bool cubic_bspline_srf(int n, ratBez_section* const* sections, const double* params, int& n_u, int& n_v,
                                   position*& ctrlpts, double*& weights, int& n_uknots, double*& uknots, int& n_vknots,
                                   double*& vknots);
// The cubic Hermite B-spline through n points with derivatives at the parameters: control
// points and knots (new[]; the caller frees them). False for n < 2 or parameters not increasing.
SOLCORE_API bool cubic_bspline_crv(int n, const position* points, const vector* derivs, const double* params,
                                   int& n_ctrl, position*& ctrlpts, int& n_knots, double*& knots);
// The pole flags of a net (bit 1: the low side collapses to a point within tol, bit 2: the
// high side), in u (rows of constant u index) and in v.
SOLCORE_API void set_poles(const position* ctrlpts, int n_u, int n_v, double tol, int& u_pole, int& v_pole);

// The fit tolerance for approximating a curve over a range: resfit scaled down for a short
// curve (a hundredth of its length when that is smaller).
SOLCORE_API double curve_set_fitol(const curve& c, const interval& range);

// ---- the surfaces -------------------------------------------------------------------------

// The surface swept by a ball of radius r(v) touching two supports, its centre in the plane
// normal to the defining curve at v. u runs from the left contact (u = 0) to the right one
// (u = 1) on the arc about the centre, v is the defining curve's parameter. Shared: holders
// count references (subtype_object). The approximating B-spline is set by the builder
// (set_sur); until then the surface evaluates slices only.
class SOLCORE_API var_blend_spl_sur : public blend_spl_sur, public subtype_object {
public:
    ~var_blend_spl_sur() override;

    // ---- slices ----
    // A new slice at v with derivatives to level (0 or 1), searched from the hint; null when the
    // ball cannot touch both supports there or v is not legal.
    v_bl_contacts* eval_springs(double v, int level, const v_bl_contacts* hint, int = 0, int = 0) const;
    // A new slice at v searched from a guess of its centre (a help position: between two curve
    // supports the defining curve's own point can lie where the ball's conditions do not meet),
    // then from the defining curve's point; null as for eval_springs.
    v_bl_contacts* eval_springs_near(double v, int level, const position& centre_guess) const;
    // The slice where the spring on side (1 left, 0 right) meets the curve, from the hint.
    v_bl_contacts* eval_springs(const curve& c, int side, int level, const v_bl_contacts* hint, int = 0,
                                int = 0) const;
    // A slice owned by the surface (its evaluation cache: valid until the next call).
    v_bl_contacts* get_slice(double v, int level, const v_bl_contacts* hint, int = 0, int = 0);
    // Raises the slice's derivative level (to 1 at most).
    void slice_derivs(int level, v_bl_contacts* slice) const;
    // The cached slice (its chain and level are the cache's state).
    v_bl_contacts& eval_cache() { return cache_; }
    // Frees the chain hanging on the cache, clears its link, marks it invalid.
    void clear_cache();

    // ---- sections and cross curves ----
    // The section of the slice (new, the caller's); null for a failed slice.
    ratBez_section* get_section(const v_bl_contacts* slice, int level) const;
    // The arc of a section as a B-spline curve (the caller's).
    static bs3_curve make_cross_curve(const ratBez_section& section);

    // ---- the definition ----
    const curve* def_curve() const override { return def_curve_; }
    // Replaces the defining curve (taken).
    void set_def_curve(curve* c);
    rb_spine_tracker& def_cvec() override { return tracker_; }
    blend_support* left_support() const { return supports_[0]; }
    blend_support* right_support() const { return supports_[1]; }
    int convex() const { return convex_; }
    var_radius* left_radius() const { return left_rad_; }
    var_radius* right_radius() const { return right_rad_; }
    var_radius* current_radius() const { return left_rad_; }
    // The radius objects (taken; right may be null or the left one).
    void set_radius(var_radius* left, var_radius* right = nullptr);
    // The cross-section the sections take (a copy is kept; null or circular: the ball's arc).
    // Elliptical: the conic touching both supports' tangent lines at the contacts, the affine
    // image of the arc (unequal radii give an ellipse); with a rotational-ellipse radius the
    // ellipse of its semi-axes and angle touching both tangent lines. Thumbweights: the
    // section's arc (or conic) raised to three rational cubic spans, the two inner points of the
    // arc's span drawn towards their contacts by the weights (first the left contact's, second
    // the right's): 1 keeps the arc, 0 leaves position continuity only. Not saved.
    void set_cross_section(const var_cross_section* section);
    const var_cross_section* cross_section() const { return section_; }
    // The loft curve the sections pass through (a copy is kept; null for none): the conic
    // between the contacts, tangent to both supports there, through the point where the curve
    // crosses the section's plane. A section whose plane the curve does not cross inside the
    // corner of the supports' tangent lines is not made. Not saved: the approximation holds the
    // shape.
    void set_loft_curve(const curve* loft);
    const curve* loft_curve() const { return loft_; }
    // The curve support of the side (1 left, 0 right) becomes one that the sections cross
    // (blend_support_curve_in_section); false, and nothing changed, for a surface support.
    bool set_contact_in_section(int side);
    double end_radius(int at_start) const;
    // The radius objects now give their end values at p0 and p1.
    void calibrate_radius(double p0, double p1);

    // ---- ranges ----
    interval param_range_v() const override { return v_range_; }
    void set_v_range(const interval& r);
    void v_range_changed(const interval& r) override { v_range_ = r; }
    bool periodic_v() const { return closure_ == 2; }
    bool closed_v() const { return closure_ >= 1; }
    int closure() const { return closure_; }
    // Whether slices may be made at v.
    bool legal_v_param(double v) const;
    // Narrows the legal range at v: side 0 keeps v and above, side 1 keeps v and below.
    void update_legal_range(double v, int side);
    const interval& legal_range() const { return legal_; }
    // Whether the legal range is bounded below (end 0) or above (end 1).
    bool legal_bounded(int end) const { return bounded_[end]; }
    void set_extended(bool e) { extended_ = e; }
    bool extended() const { return extended_; }
    // Searches from t towards the end (forward 1) or the start for the first v where the ball
    // centre stops moving along the defining curve; found: the legal range ends there.
    int find_stationary_pt(double t, int forward, double& found);

    // ---- the approximation ----
    // Stores the approximating B-spline (taken; the old one is freed).
    void set_sur(bs3_surface s);
    // Detaches the approximating B-spline and returns it (the caller's).
    bs3_surface take_sur();
    // The parameter curves of the springs on the supports (copies taken).
    void set_left_bs2_curve(bs2_curve c);
    void set_right_bs2_curve(bs2_curve c);
    bs2_curve left_bs2_curve() const { return bs2_[0]; }
    bs2_curve right_bs2_curve() const { return bs2_[1]; }
    bs2_curve support_pcur(int index) const override { return bs2_[index]; }
    // Fits the approximating B-spline over [v0, v1] through sections at the given number of
    // evenly spaced slices (at least 2); true on success (the v range becomes [v0, v1]).
    bool make_approximating_surface(double v0, double v1, int count);
    // Fits the approximating B-spline over the surface's v range to within `tol` of the true
    // slices: sections at 3, 5, 9, ... evenly spaced slices (at most 257) until the fit lies
    // within tol of the ball at every span's middle. True with the new approximation stored;
    // false (no approximation stored) when no fit within the bound meets tol.
    bool old_make_approximating_surface(double tol);
    // Extends the approximation from v_from to v_to (either way): the surface is fitted again
    // over its v range united with [v_from, v_to], cut to the legal range. True on success.
    bool extend_approx_sf(double v_from, double v_to, double, int, const box* = nullptr);
    // The parameters of p on the approximation (from the guess).
    par_pos param(const position& p, const par_pos* guess = nullptr) const;

    void compute_section(double v, int spine_derivs, int nderiv, int, rb_section& section, int) const override;
    void transform(const transf& t) override;
    void save_fields() const override;
    void restore_fields() override;
    void debug(const char* leader, FILE* fp) const;

protected:
    var_blend_spl_sur(const blend_support& left, const blend_support& right, int convex, const curve& def,
                      const interval& v_range, var_radius* rad);
    var_blend_spl_sur(const var_blend_spl_sur& other);
    var_blend_spl_sur() = default;
    void copy_definition(const var_blend_spl_sur& other);

private:
    bool solve_slice(double v, const v_bl_contacts* hint, v_bl_contacts& out) const;
    bool solve_slice_around(double v, v_bl_contacts& out) const;
    bool section_of(const v_bl_contacts& slice, ratBez_section& out) const;
    bool centre_at(double v, position& centre, const par_pos* guess_l, const par_pos* guess_r,
                   v_bl_contacts& out) const;
    double radius_at(int side, double v) const;

    curve* def_curve_ = nullptr;
    blend_support* supports_[2] = {nullptr, nullptr};
    var_radius* left_rad_ = nullptr;
    var_radius* right_rad_ = nullptr;  // null: the left one
    int convex_ = 0;
    int closure_ = 0;
    interval v_range_;
    interval legal_;
    bool bounded_[2] = {false, false};
    bool extended_ = false;
    bs2_curve bs2_[2] = {nullptr, nullptr};
    rb_spine_tracker tracker_{nullptr};
    v_bl_contacts cache_;
    // The offset from the defining curve's point to the centre of the last seeded slice (not
    // saved: a restored surface searches from its defining curve).
    var_cross_section* section_ = nullptr;  // owned
    curve* loft_ = nullptr;                 // owned
    mutable vector seed_offset_{0, 0, 0};
    mutable bool has_seed_ = false;
};

// The variable-radius blend between two surfaces.
class SOLCORE_API srf_srf_v_bl_spl_sur : public var_blend_spl_sur {
public:
    // Takes the radius objects; the cross-section is accepted as null only (set_cross_section
    // gives one); the loft curve is copied (set_loft_curve).
    srf_srf_v_bl_spl_sur(const surface& left, const surface& right, int convex, const curve& def,
                         const interval& v_range, var_radius* rad, var_radius* second = nullptr,
                         void* section = nullptr, const curve* extra = nullptr);
    srf_srf_v_bl_spl_sur(const srf_srf_v_bl_spl_sur& other) : var_blend_spl_sur(other) {}
    srf_srf_v_bl_spl_sur() = default;
    spl_sur* copy() const override { return new srf_srf_v_bl_spl_sur(*this); }
    const char* type_name() const override { return "srfsrfvblsur"; }
    static int id();
    int kind_id() const override { return id(); }
};

// The variable-radius blend between a curve and a surface: one side's ball touches a curve
// (lying on its surface, which may be null), the other side's a surface. Exactly one of the two
// curves is given; the side with a curve gets a curve support, the other a surface support.
// The radius objects are taken; the cross-section is accepted as null only; the loft curve is
// copied (set_loft_curve).
// A side with neither a curve nor a surface raises VBL_NO_SURFACE.
class SOLCORE_API crv_srf_v_bl_spl_sur : public var_blend_spl_sur {
public:
    crv_srf_v_bl_spl_sur(const surface* left, const curve* left_curve, const surface* right, const curve* right_curve,
                         int convex, const curve& def, const interval& v_range, var_radius* rad,
                         var_radius* second = nullptr, void* section = nullptr, const curve* extra = nullptr);
    crv_srf_v_bl_spl_sur(const crv_srf_v_bl_spl_sur& other) : var_blend_spl_sur(other) {}
    crv_srf_v_bl_spl_sur() = default;
    spl_sur* copy() const override { return new crv_srf_v_bl_spl_sur(*this); }
    const char* type_name() const override { return "crvsrfvblsur"; }
    static int id();
    int kind_id() const override { return id(); }
};

// The variable-radius blend between two curves, each lying on its own surface (either surface
// may be null). Arguments as for crv_srf_v_bl_spl_sur, both curves given.
class SOLCORE_API crv_crv_v_bl_spl_sur : public var_blend_spl_sur {
public:
    crv_crv_v_bl_spl_sur(const surface* left, const curve* left_curve, const surface* right, const curve* right_curve,
                         int convex, const curve& def, const interval& v_range, var_radius* rad,
                         var_radius* second = nullptr, void* section = nullptr, const curve* extra = nullptr);
    crv_crv_v_bl_spl_sur(const crv_crv_v_bl_spl_sur& other) : var_blend_spl_sur(other) {}
    crv_crv_v_bl_spl_sur() = default;
    spl_sur* copy() const override { return new crv_crv_v_bl_spl_sur(*this); }
    const char* type_name() const override { return "crvcrvvblsur"; }
    static int id();
    int kind_id() const override { return id(); }
};

// A spring curve of a blend: its B-spline, the blend surface it lies on (surface 1, with the
// parameter curve pcur1 on it) and the support (surface 2, pcur2); side 1 left, 0 right.
class SOLCORE_API spring_int_cur : public int_cur {
public:
    spring_int_cur(bs3_curve cur, double fitol, const surface& blend, const surface& support, bs2_curve on_blend,
                   bs2_curve on_support, int side);
    spring_int_cur(const spring_int_cur& other) : int_cur(other), side_(other.side_) {}
    spring_int_cur() = default;
    int_cur* copy() const override { return new spring_int_cur(*this); }
    const char* type_name() const override { return "springintcur"; }
    static int id();
    int kind_id() const override { return id(); }
    // The blend surface the spring lies on (surface 1) and its line on it (pcur1).
    const surface* blend_surface() const { return surf1(); }
    int side() const { return side_; }
    void save_fields() const override;
    void restore_fields() override;

private:
    int side_ = 1;
};
