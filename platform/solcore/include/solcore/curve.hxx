// The abstract curve equation of the kernel: evaluation with derivatives, point inversion,
// parameter ranges and subsets, periodicity, negation, transformation and bounding boxes.
// Analytic kinds (straight, ellipse) and the spline kinds derive from it; the conventions every
// kind keeps are written in docs/geometry.md.
#pragma once

#include "solcore/export.hxx"

#include <cstdio>

#include "solcore/values.hxx"

class pcurve;

// Curve type codes returned by curve::type(). They are stored and compared by callers.
constexpr int undefined_curve_type = 0;
constexpr int straight_type = 1;
constexpr int ellipse_type = 2;
constexpr int intcurve_type = 11;
constexpr int compcurv_type = 20;  // composite curves of element meshes

class SOLCORE_API curve {
public:
    virtual ~curve() = default;

    // ---- identity and copies -----------------------------------------------------------
    virtual curve* make_copy() const = 0;
    curve* copy_curve() const { return make_copy(); }
    // Whether the curve lacks a definition (a spline kind not yet made); analytic kinds never.
    virtual bool undef() const { return false; }
    // A new copy transformed by t and negated when `negate_copy` is set.
    curve* make_transformed_copy(const transf* t, bool negate_copy = false) const;
    virtual int type() const = 0;
    virtual const char* type_name() const = 0;
    // Same kind and the same point set traversed the same way with the same parameterisation,
    // within resabs for lengths and resnor for directions. The subset ranges must agree too.
    virtual bool equal(const curve& other) const = 0;
    bool operator==(const curve& other) const { return equal(other); }
    bool operator!=(const curve& other) const { return !equal(other); }

    // ---- changes -----------------------------------------------------------------------
    // Reverses the direction: the point at t moves to -t; the subset range is negated.
    virtual curve& negate() = 0;
    curve& operator-() { return negate(); }
    // Transforms in place. Kinds that a shear would take out of their kind raise the kernel's
    // geometry error "CANNOT_SHEAR".
    virtual curve& operator*=(const transf& t) = 0;

    // ---- evaluation --------------------------------------------------------------------
    // Position and, when the pointers are given, first and second derivatives at t. The
    // parameter is taken as it is: outside the subset range the underlying equation is
    // evaluated (analytic kinds extend naturally; splines decide for themselves).
    virtual void eval(double t, position& pos, vector* first = nullptr,
                      vector* second = nullptr) const = 0;
    position eval_position(double t) const;
    vector eval_deriv(double t) const;
    // The length of the first derivative at t. With `approx_ok` a curve may answer from its
    // approximation where it keeps one; every kind here answers exactly.
    double eval_deriv_len(double t, bool approx_ok = false) const;
    // Unit tangent; zero where the first derivative vanishes.
    unit_vector eval_direction(double t) const;
    // Curvature vector (d1 x d2) x d1 / |d1|^4: points to the centre of curvature, its length
    // is the curvature. Zero where the first derivative vanishes.
    vector eval_curvature(double t) const;

    // ---- point inversion ---------------------------------------------------------------
    // The foot of the perpendicular from p on the curve (the nearest point within the subset
    // range, an end of the range when the perpendicular foot falls outside it), with the unit
    // tangent, the curvature vector and the parameter there. A guess picks, among equally
    // near feet, the one closest to it and, for a periodic curve, the period it lies in.
    virtual void point_perp(const position& p, position& foot, unit_vector& tangent,
                            vector& curvature, const double* guess = nullptr,
                            double* actual = nullptr) const = 0;
    void point_perp(const position& p, position& foot, unit_vector& tangent,
                    const double* guess = nullptr, double* actual = nullptr) const;
    void point_perp(const position& p, position& foot, const double* guess = nullptr,
                    double* actual = nullptr) const;
    unit_vector point_direction(const position& p, const double* guess = nullptr) const;
    vector point_curvature(const position& p, const double* guess = nullptr) const;
    // The parameter of the foot of p. For a periodic curve the value lies in the primary
    // range unless a guess is given, which selects the period nearest to it.
    virtual double param(const position& p, const double* guess = nullptr) const;
    // Whether p lies within tol of the curve (within its subset range); the parameter of the
    // foot is returned in `actual` when given.
    virtual bool test_point_tol(const position& p, double tol, const double* guess = nullptr,
                                double* actual = nullptr) const;
    // test_point_tol with the kernel's distance tolerance.
    bool test_point(const position& p, const double* guess = nullptr,
                    double* actual = nullptr) const;

    // ---- ranges ------------------------------------------------------------------------
    // The range of the equation itself, ignoring any subset (infinite for a straight,
    // [-pi, pi] for an ellipse).
    virtual interval natural_range() const = 0;
    // The parameter range: the subset when one is set, else the natural range. With a region
    // given, the (possibly smaller) range of the part of the curve that lies in the box;
    // straights clip exactly, other kinds return their range.
    virtual interval param_range(const box* region = nullptr) const;
    // Period of the equation (0 when not periodic). A periodic curve with a subset shorter
    // than its period is no longer periodic.
    virtual double natural_period() const { return 0.0; }
    double param_period() const { return periodic() ? natural_period() : 0.0; }
    bool periodic() const;
    // Start and end coincide (a periodic curve, or a subset whose ends meet).
    virtual bool closed() const;
    // Whether a subset range is set.
    bool subsetted() const { return !subset_range_.empty(); }
    const interval& subset_range() const { return subset_range_; }

    // ---- subsets -----------------------------------------------------------------------
    // Restricts the range to r (an empty r removes the limit). The equation is unchanged, so
    // parameters keep their positions.
    virtual void limit(const interval& r);
    virtual void unlimit();
    // A new copy limited to r (to r within the current range for a non-periodic curve).
    virtual curve* subset(const interval& r) const;
    // Splits at t: pieces[0] becomes a new curve over the part below t (null when t is at or
    // below the start), pieces[1] is this curve, limited to the part from t on (null when t is
    // at or above the end, and then this curve is unchanged). A periodic unlimited curve is not
    // cut in two: it is limited to one period starting at t, pieces[0] null, pieces[1] this.
    // The point `at`, when given, is the caller's position for t and is not used to move the
    // split.
    virtual void split(double t, const position* at, curve* pieces[2]);

    // ---- boxes and lengths -------------------------------------------------------------
    // A box holding the curve over r (over its range when r is empty), transformed first by t
    // when given. Boxes are tight for analytic kinds. An unbounded range gives an unbounded
    // box.
    virtual box bound(const interval& r, const transf* t = nullptr) const = 0;
    box bound(const transf* t = nullptr) const { return bound(param_range(), t); }
    // The part of the curve's box within a region box.
    box bound(const box& region) const;
    // Arc length between two parameters (negative when t1 < t0).
    virtual double length(double t0, double t1) const;
    // The parameter at arc length `distance` from t0 (negative distances go backwards).
    virtual double length_param(double t0, double distance) const;

    // ---- parameter curves --------------------------------------------------------------
    // A new copy of the curve's parameter curve on its first (index 1) or second (2) surface,
    // or of the second negated (-2); null when the curve has none there (only intcurves hold
    // parameter curves). The caller owns the result.
    pcurve* pcur(int index) const;

    // ---- output ------------------------------------------------------------------------
    virtual void debug(const char* leader, FILE* fp) const;

protected:
    curve() = default;
    curve(const curve&) = default;
    curve& operator=(const curve&) = default;

    // Helpers for the kinds.
    // Brings t into the periodic range nearest `guess` (or the primary range).
    double shift_into_range(double t, const double* guess) const;
    // Transforms the subset range by negation (used by negate()).
    void negate_subset() {
        if (!subset_range_.empty()) subset_range_ = -subset_range_;
    }
    // The parameter of the nearest point within the subset range, given the unrestricted
    // foot parameter: clamps to the nearer end by distance.
    double clamp_to_subset(const position& p, double t) const;

    interval subset_range_;  // empty: no subset
};

// Makes a temporary shift in a periodic parameter: the value t + k*period nearest `near`.
SOLCORE_API double move_param_near(double t, double period, double near);
