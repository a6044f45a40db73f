// The abstract surface equation of the kernel: evaluation with derivatives, normals and
// curvatures, point inversion, parameter ranges, seams and poles, negation, transformation
// and bounding boxes. Analytic kinds (plane, cone, sphere, torus) and the spline kinds derive
// from it; the conventions every kind keeps are written in docs/geometry.md.
#pragma once

#include "solcore/export.hxx"

#include <cstdio>

#include "solcore/curve.hxx"
#include "solcore/values.hxx"

// Surface type codes returned by surface::type(). They are stored and compared by callers.
constexpr int undefined_surface_type = 0;
constexpr int plane_type = 1;
constexpr int cone_type = 2;  // cylinders included
constexpr int sphere_type = 3;
constexpr int torus_type = 4;
constexpr int spline_type = 10;
constexpr int meshsurf_type = 30;

// Principal curvatures at a point: two orthogonal unit tangent directions and the normal
// curvatures along them. A curvature is positive where the surface bends away from its
// normal (a sphere of positive radius has curvature 1/r everywhere).
struct SOLCORE_API surf_princurv {
    unit_vector dir1;
    double cur1 = 0.0;
    unit_vector dir2;
    double cur2 = 0.0;
};

class SOLCORE_API surface {
public:
    virtual ~surface() = default;

    // ---- identity and copies -----------------------------------------------------------
    virtual surface* make_copy() const = 0;
    // Whether the equation stands for no surface at all (an undefined plane).
    virtual bool undef() const { return false; }
    surface* copy_surf() const { return make_copy(); }
    // A new copy transformed by t and negated when `negate_copy` is set.
    surface* make_transformed_copy(const transf* t, bool negate_copy = false) const;
    virtual int type() const = 0;
    virtual const char* type_name() const = 0;
    // Same kind, the same point set with the same normal and the same parameterisation,
    // within resabs for lengths and resnor for directions.
    virtual bool equal(const surface& other) const = 0;
    bool operator==(const surface& other) const { return equal(other); }
    bool operator!=(const surface& other) const { return !equal(other); }
    // Whether this is a parametric (spline-kind) surface on which parameter-space curves are
    // kept; the analytic kinds answer false although they evaluate parameters too.
    virtual bool parametric() const { return false; }

    // ---- changes -----------------------------------------------------------------------
    // Reverses the normal. The point at each (u, v) stays where it was, so the sense of the
    // parameterisation relative to the normal flips (left_handed_uv changes).
    virtual surface& negate() = 0;
    surface& operator-() { return negate(); }
    // Transforms in place. The point at each (u, v) moves with the transform. Kinds that a
    // shear would take out of their kind raise the kernel's geometry error "CANNOT_SHEAR".
    virtual surface& operator*=(const transf& t) = 0;

    // ---- evaluation --------------------------------------------------------------------
    // Position and, when the pointers are given, first derivatives first[0] = dP/du,
    // first[1] = dP/dv and second derivatives second[0] = uu, second[1] = uv, second[2] = vv.
    virtual void eval(const par_pos& uv, position& pos, vector* first = nullptr,
                      vector* second = nullptr) const = 0;
    position eval_position(const par_pos& uv) const;
    // Unit normal in the surface's sense; zero where it is undefined (a cone's apex).
    virtual unit_vector eval_normal(const par_pos& uv) const = 0;
    // The outward direction: the normal for every kind but mesh surfaces.
    virtual unit_vector eval_outdir(const par_pos& uv) const { return eval_normal(uv); }
    virtual surf_princurv eval_prin_curv(const par_pos& uv) const;
    void eval_prin_curv(const par_pos& uv, unit_vector& dir1, double& cur1, unit_vector& dir2,
                        double& cur2) const;
    // Normal curvature along the tangent direction `dir` (projected on the tangent plane).
    double eval_curvature(const par_pos& uv, const vector& dir) const;
    // Normal curvature across `dir`: along normal x dir.
    double eval_cross(const par_pos& uv, const vector& dir) const;

    // ---- point inversion ---------------------------------------------------------------
    // The foot of the perpendicular from p on the surface (the nearest point of the whole
    // surface, within its parameter range), the unit normal, the principal curvatures and
    // the parameters there. The guess picks among equally near feet and, in a periodic
    // direction, the period.
    virtual void point_perp(const position& p, position& foot, unit_vector& normal,
                            surf_princurv& curvature, const par_pos* guess = nullptr,
                            par_pos* actual = nullptr) const = 0;
    void point_perp(const position& p, position& foot, unit_vector& normal,
                    const par_pos* guess = nullptr, par_pos* actual = nullptr) const;
    void point_perp(const position& p, position& foot, const par_pos* guess = nullptr,
                    par_pos* actual = nullptr) const;
    unit_vector point_normal(const position& p, const par_pos* guess = nullptr) const;
    unit_vector point_outdir(const position& p, const par_pos* guess = nullptr) const;
    surf_princurv point_prin_curv(const position& p, const par_pos* guess = nullptr) const;
    void point_prin_curv(const position& p, unit_vector& dir1, double& cur1, unit_vector& dir2,
                         double& cur2, const par_pos* guess = nullptr) const;
    double point_cross(const position& p, const vector& dir, const par_pos* guess = nullptr) const;
    // The parameter-space direction (du, dv) whose image du P_u + dv P_v is the tangent part of
    // the model-space direction dir at uv (least squares; zero where the derivatives collapse).
    virtual par_vec param_unitvec(const unit_vector& dir, const par_pos& uv) const;
    // Parameters of the foot of p. In a periodic direction the value lies in the primary
    // range unless a guess is given, which selects the period nearest to it. At a pole the
    // free parameter is taken from the guess when given, else it is 0.
    virtual par_pos param(const position& p, const par_pos* guess = nullptr) const;
    // Whether p lies within tol of the surface; its parameters are returned in `actual`.
    virtual bool test_point_tol(const position& p, double tol, const par_pos* guess = nullptr,
                                par_pos* actual = nullptr) const;
    bool test_point(const position& p, const par_pos* guess = nullptr,
                    par_pos* actual = nullptr) const;

    // ---- parameterisation ----------------------------------------------------------------
    // True when du x dv points against the normal.
    virtual bool left_handed_uv() const = 0;
    // Parameter ranges; with a region box given, a range holding the parameters of the part
    // of the surface in the box (unbounded directions are clipped, bounded ones unchanged).
    virtual interval param_range_u(const box* region = nullptr) const = 0;
    virtual interval param_range_v(const box* region = nullptr) const = 0;
    par_box param_range(const box* region = nullptr) const {
        return par_box(param_range_u(region), param_range_v(region));
    }
    // Periods of the equation (0 when not periodic). periodic_u/v also say false once a limit
    // shorter than the period is set.
    virtual double param_period_u() const { return 0.0; }
    virtual double param_period_v() const { return 0.0; }
    bool periodic_u() const { return limited_periodic(param_period_u(), has_subset_u_, subset_u_); }
    bool periodic_v() const { return limited_periodic(param_period_v(), has_subset_v_, subset_v_); }
    // The surface meets itself across the u (or v) range ends.
    virtual bool closed_u() const { return periodic_u(); }
    virtual bool closed_v() const { return periodic_v(); }
    // The whole line of constant u (or v) collapses to one point there (a pole or an apex).
    virtual bool singular_u(double u) const = 0;
    virtual bool singular_v(double v) const = 0;
    // The curve along which u varies at the given v, parameterised by u; and the curve along
    // which v varies at the given u, parameterised by v. New objects owned by the caller;
    // null where the line collapses to a point.
    virtual curve* u_param_line(double v) const = 0;
    virtual curve* v_param_line(double u) const = 0;

    // ---- limits ------------------------------------------------------------------------
    // Restricts the u (or v) range to the equation's range within r: the ranges reported
    // shrink; inversion still works on the whole equation, moving periodic parameters into the
    // limited range where a whole period allows. An empty result is an empty range.
    void limit_u(const interval& r) {
        subset_u_ = r;
        has_subset_u_ = true;
    }
    void limit_v(const interval& r) {
        subset_v_ = r;
        has_subset_v_ = true;
    }
    void unlimit_u() { has_subset_u_ = false; }
    void unlimit_v() { has_subset_v_ = false; }
    // Whether a limit narrows either range.
    bool limited() const { return has_subset_u_ || has_subset_v_; }
    void unlimit() { has_subset_u_ = has_subset_v_ = false; }
    bool subsetted_u() const { return has_subset_u_; }
    bool subsetted_v() const { return has_subset_v_; }

    // ---- boxes -------------------------------------------------------------------------
    // A box holding the part of the surface over the parameter box (over its whole range when
    // the parameter box is empty), transformed first by t when given. With `tight` the box is
    // the smallest axis-aligned box for the kinds that can give it (sphere, torus); without
    // it a cheaper box of the whole closed surface may be returned.
    virtual box bound(const par_box& region, const transf* t = nullptr,
                      bool tight = false) const = 0;

    // ---- output ------------------------------------------------------------------------
    virtual void debug(const char* leader, FILE* fp) const;

protected:
    surface() = default;
    surface(const surface&) = default;
    surface& operator=(const surface&) = default;

    // Newton point inversion from a starting parameter pair, bounded in iterations and
    // clamped to the parameter ranges. Used by kinds without a closed form and as a polish
    // step. Returns false when the iteration bound was reached without convergence (the best
    // point found is still returned).
    bool newton_point_perp(const position& p, par_pos& uv) const;
    // Brings uv into the periodic ranges nearest the guess (or the primary ranges).
    par_pos shift_into_range(const par_pos& uv, const par_pos* guess) const;
    // The ranges of the equation itself, without limits (kinds with limits override these;
    // inversion clamps to them).
    virtual interval natural_range_u() const { return param_range_u(); }
    virtual interval natural_range_v() const { return param_range_v(); }
    // A kind's range of the equation narrowed by the limit (kinds call these from their
    // param_range_u/v).
    interval limited_range_u(const interval& natural) const {
        return has_subset_u_ ? natural & subset_u_ : natural;
    }
    interval limited_range_v(const interval& natural) const {
        return has_subset_v_ ? natural & subset_v_ : natural;
    }

private:
    static bool limited_periodic(double period, bool limited, const interval& subset);

    interval subset_u_, subset_v_;
    bool has_subset_u_ = false;
    bool has_subset_v_ = false;
};

// Principal curvatures from first and second derivatives and the unit normal (shared by the
// analytic kinds' closed forms for checking and by the spline kinds).
SOLCORE_API surf_princurv principal_curvatures(const vector& du, const vector& dv, const vector& duu, const vector& duv,
                                               const vector& dvv, const unit_vector& normal);
