// Radius objects of variable-radius blends: the radius as a function of the blend's parameter v
// along its defining curve. The base holds the v range the radius is calibrated to; each form
// (two ends, functional, and the forms other libraries derive) gives its value and slope at v.
// A saved radius starts with its form's name, so that restore_radius makes the right class.
// Conventions: docs/blending.md, "Radius objects".
#pragma once

#include "solcore/export.hxx"

#include <cstdio>

#include "curvix/bs2_curve.hxx"
#include "solcore/values.hxx"

// Form identifiers. Forms defined outside the kernel take values from VAR_RAD_FIRST_EXTERNAL on.
enum var_radius_form {
    VAR_RAD_UNKNOWN = -1,
    VAR_RAD_TWO_ENDS = 0,
    VAR_RAD_FUNCTIONAL = 1,
    VAR_RAD_FIXED_WIDTH = 2,
    VAR_RAD_ROT_ELLIPSE = 3,
    // The rotational-ellipse form's identifier under the name its callers test.
    VAR_RAD_ELLIPTICAL = VAR_RAD_ROT_ELLIPSE,
    VAR_RAD_FIRST_EXTERNAL = 16
};

class SOLCORE_API var_radius {
public:
    virtual ~var_radius() = default;
    var_radius& operator=(const var_radius&) = delete;

    // A new copy of the same form (the caller's).
    virtual var_radius* copy() const = 0;
    virtual int form() const = 0;
    // The form's saved name, which restore_radius looks up.
    virtual const char* form_name() const = 0;

    // The radius and its derivative with respect to v.
    virtual double radius(double v) const = 0;
    virtual double slope(double v) const = 0;
    double start_rad() const { return radius(range_.start_pt()); }
    double end_rad() const { return radius(range_.end_pt()); }

    // The v range the radius is defined over (empty until set).
    const interval& param_range() const { return range_; }
    // Range setting: the form keeps its values at the ends of the new range.
    virtual void set_param_range(double start, double end);
    // Calibration: the form's end values now apply at start and end.
    virtual void calibrate(double start, double end);
    // Moves one end of the range alone: the values along v stay where they are, so the form's
    // start (end) value becomes its value at the new start (end). A connected radius reaches
    // past its own stretch this way.
    void set_start_param(double v);
    void set_end_param(double v);

    // Whether the radius is within tol of 0 over its whole range.
    virtual int is_zero(double tol) const = 0;
    // Whether the radius is the same everywhere; its value in r when it is.
    virtual int is_constant(double* r = nullptr) const = 0;
    // Turns the radius to run along -v: the value at -v is the old value at v.
    virtual void reverse();
    // Radii scale with the size of the transform's scaling (a mirror keeps them positive).
    virtual void transform(const transf& t) = 0;
    // The same form with the same values within resabs (the comparison of forms).
    virtual bool same_as(const var_radius& other) const;
    bool operator==(const var_radius& other) const { return same_as(other); }
    bool operator!=(const var_radius& other) const { return !same_as(other); }

    // Writes the form's name, the range and the form's data.
    void save() const;
    virtual void debug(const char* leader, FILE* fp) const;

protected:
    var_radius() = default;
    var_radius(const var_radius&) = default;
    virtual void save_data() const = 0;
    virtual void restore_data() = 0;
    friend var_radius* restore_radius();

    interval range_;
};

// The radius linear in v between a start radius at the start of the range and an end radius
// at its end (the start radius throughout while the range is empty or a point).
class SOLCORE_API var_rad_two_ends : public var_radius {
public:
    var_rad_two_ends(double start_radius = 0.0, double end_radius = 0.0);
    var_radius* copy() const override { return new var_rad_two_ends(*this); }
    int form() const override { return VAR_RAD_TWO_ENDS; }
    const char* form_name() const override { return "two_ends"; }
    double radius(double v) const override;
    double slope(double v) const override;
    double start_radius() const { return start_; }
    double end_radius() const { return end_; }
    int is_zero(double tol) const override;
    int is_constant(double* r = nullptr) const override;
    void reverse() override;
    void transform(const transf& t) override;
    bool same_as(const var_radius& other) const override;
    void debug(const char* leader, FILE* fp) const override;

protected:
    void save_data() const override;
    void restore_data() override;

private:
    double start_;
    double end_;
};

// The radius as the first coordinate of a parameter-plane B-spline in v (owned).
class SOLCORE_API var_rad_functional : public var_radius {
public:
    // Takes the curve; the range is the curve's.
    explicit var_rad_functional(bs2_curve fcn = nullptr);
    var_rad_functional(const var_rad_functional& other);
    ~var_rad_functional() override;
    var_radius* copy() const override { return new var_rad_functional(*this); }
    int form() const override { return VAR_RAD_FUNCTIONAL; }
    const char* form_name() const override { return "functional"; }
    double radius(double v) const override;
    double slope(double v) const override;
    bs2_curve fcn() const { return fcn_; }
    // The curve is reparameterised to the new range.
    void set_param_range(double start, double end) override;
    void calibrate(double start, double end) override;
    int is_zero(double tol) const override;
    int is_constant(double* r = nullptr) const override;
    void reverse() override;
    void transform(const transf& t) override;
    bool same_as(const var_radius& other) const override;
    void debug(const char* leader, FILE* fp) const override;

protected:
    void save_data() const override;
    void restore_data() override;

private:
    bs2_curve fcn_ = nullptr;
};

// The radius that runs along `first` and then along `second` (the end of first's range within
// resnor of the start of second's, the radii there within resabs): a new functional radius over
// both ranges (the caller's); null when either is missing, has no range, the two do not meet or
// a form has no function (forms other than two ends and functional).
SOLCORE_API var_radius* var_radius_connect(const var_radius* first, const var_radius* second);

// Registers the maker of a form under its saved name (the kernel registers its own two).
using var_radius_maker = var_radius* (*)();
SOLCORE_API void register_var_radius_form(const char* name, var_radius_maker make);
// Reads what var_radius::save wrote; the caller owns the result. An unknown form name raises
// SAVE_BAD_IDENT, damaged data SAVE_BAD_VALUE.
SOLCORE_API var_radius* restore_radius();

// The radius function scaled: a new curve with the first coordinate of every control point
// multiplied by `factor`, degree, knots and weights kept.
SOLCORE_API bs2_curve bs2_radius_scaled(bs2_curve fcn, double factor);
// Turns a radius function to run along -v: reversed and re-ranged from [a, b] to [-b, -a].
SOLCORE_API void bs2_radius_reverse(bs2_curve fcn);
