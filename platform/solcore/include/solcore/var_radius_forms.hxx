// The radius forms beyond the two-ends and functional ones: a fixed width between the contacts,
// and a rotational ellipse whose semi-axes vary linearly along the blend. Both register their
// saved names with restore_radius. Conventions: docs/blending.md, "Radius objects".
#pragma once

#include "solcore/export.hxx"

#include "solcore/var_radius.hxx"

// A blend whose two contacts stay a fixed width apart. The value the slices take is half the
// width (the ball whose contacts lie the width apart across its diameter); the width itself is
// what the form keeps, compares and saves.
class SOLCORE_API var_rad_fixed_width : public var_radius {
public:
    explicit var_rad_fixed_width(double width = 0.0) : width_(width) {}
    var_radius* copy() const override { return new var_rad_fixed_width(*this); }
    int form() const override { return VAR_RAD_FIXED_WIDTH; }
    const char* form_name() const override { return "fixed_width"; }
    double radius(double) const override { return 0.5 * width_; }
    double slope(double) const override { return 0.0; }
    double width() const { return width_; }
    int is_zero(double tol) const override;
    // A fixed width is not a constant radius: the ball's radius follows the supports' angle.
    int is_constant(double* = nullptr) const override { return 0; }
    void transform(const transf& t) override;
    bool same_as(const var_radius& other) const override;
    void debug(const char* leader, FILE* fp) const override;

protected:
    void save_data() const override;
    void restore_data() override;

private:
    double width_;
};

// An elliptical cross-section of rotation: the major and minor semi-axes run linearly from their
// start values to their end values over the range, the major axis turned by an angle that runs
// from start_angle to end_angle (radians, from the left support's normal), on the left (side 1)
// or right (side 0) support. The value the slices take is the major semi-axis.
class SOLCORE_API var_rad_rot_ellipse : public var_radius {
public:
    var_rad_rot_ellipse(double major_start = 0.0, double major_end = 0.0, double minor_start = 0.0,
                        double minor_end = 0.0, double start_angle = 0.0, double end_angle = 0.0, int side = 1);
    var_radius* copy() const override { return new var_rad_rot_ellipse(*this); }
    int form() const override { return VAR_RAD_ELLIPTICAL; }
    const char* form_name() const override { return "rot_ellipse"; }
    double radius(double v) const override { return major(v); }
    double slope(double v) const override;
    double major(double v) const;
    double minor(double v) const;
    double angle(double v) const;
    int side() const { return side_; }
    int is_zero(double tol) const override;
    // Constant only as a circle: both semi-axes equal and the same everywhere.
    int is_constant(double* r = nullptr) const override;
    void reverse() override;
    void transform(const transf& t) override;
    bool same_as(const var_radius& other) const override;
    void debug(const char* leader, FILE* fp) const override;

protected:
    void save_data() const override;
    void restore_data() override;

private:
    double linear(double a, double b, double v) const;
    double major_[2];
    double minor_[2];
    double angle_[2];
    int side_;
};
