// The torus equation: u is the angle around the tube (0 on the outer equator, rising towards
// +axis), v the angle clockwise about the axis from the reference direction:
//   P(u, v) = centre + (R + |r| cos u) e(v) + |r| sin u axis.
// R may be negative (a lemon) and r is signed (negative is hollow: the normal points into the
// tube). Ring tori are periodic in u; apple, lemon and vortex tori have u in [-s, s] ending at
// the two singular points on the axis. See docs/geometry.md.
#pragma once

#include "solcore/export.hxx"

#include "solcore/surface.hxx"

enum torus_shape { torus_ring, torus_apple, torus_lemon, torus_vortex, torus_degenerate };

class SOLCORE_API torus : public surface {
public:
    // Major radius 2, minor radius 1 about the z axis.
    torus();
    // Reference direction (v = 0) derived from the axis as for the other analytic kinds.
    torus(const position& centre, const unit_vector& axis, double major_radius,
          double minor_radius);
    // Full form: uv_oridir is made perpendicular to the axis; reverse_v makes v run
    // anticlockwise about the axis.
    torus(const position& centre, const unit_vector& axis, double major_radius,
          double minor_radius, const unit_vector& uv_oridir, bool reverse_v = false);

    const position& centre() const { return centre_; }
    const unit_vector& normal() const { return axis_; }
    double major_radius() const { return major_; }
    double minor_radius() const { return minor_; }
    const unit_vector& uv_oridir() const { return uv_oridir_; }
    // The origin direction (where the angle about the axis is zero), as uv_oridir.
    const unit_vector& origin_dir() const { return uv_oridir_; }
    // Sets the origin direction, made perpendicular to the axis; a direction along the axis
    // leaves it as it was (false).
    bool set_origin_dir(const unit_vector& dir);
    bool reverse_v() const { return reverse_v_; }
    // Sets the v sense (the reversal flag of a blend surface made as a torus).
    void set_reverse_v(bool reverse) { reverse_v_ = reverse; }
    // A negative minor radius: the normal points into the tube.
    bool hollow() const { return minor_ < 0.0; }
    // Ring (|r| < R), apple (R >= |r|, R > 0), lemon (R < 0, |R| < |r|), vortex (R = 0) or
    // degenerate (R < 0 with |R| >= |r|: no surface).
    torus_shape shape() const;
    bool degenerate() const { return shape() == torus_degenerate; }
    bool vortex() const { return shape() == torus_vortex; }
    // The angle s at which the tube meets the axis (0 for a ring torus).
    double singular_angle() const;

    surface* make_copy() const override;
    int type() const override { return torus_type; }
    const char* type_name() const override { return "torus"; }
    bool equal(const surface& other) const override;

    surface& negate() override;
    surface& operator*=(const transf& t) override;

    void eval(const par_pos& uv, position& pos, vector* first = nullptr,
              vector* second = nullptr) const override;
    // Zero at the singular points on the axis.
    unit_vector eval_normal(const par_pos& uv) const override;
    using surface::point_perp;
    void point_perp(const position& p, position& foot, unit_vector& normal,
                    surf_princurv& curvature, const par_pos* guess = nullptr,
                    par_pos* actual = nullptr) const override;
    par_pos param(const position& p, const par_pos* guess = nullptr) const override;
    surf_princurv eval_prin_curv(const par_pos& uv) const override;

    bool left_handed_uv() const override { return (minor_ < 0.0) != reverse_v_; }
    interval param_range_u(const box* region = nullptr) const override;
    interval param_range_v(const box* region = nullptr) const override;
    double param_period_u() const override;
    double param_period_v() const override;
    bool singular_u(double u) const override;
    bool singular_v(double) const override { return false; }
    curve* u_param_line(double v) const override;
    curve* v_param_line(double u) const override;

    box bound(const par_box& region, const transf* t = nullptr,
              bool tight = false) const override;
    void debug(const char* leader, FILE* fp) const override;

protected:
    interval natural_range_u() const override;
    interval natural_range_v() const override;

private:
    vector y_axis() const;
    vector along(double v) const;

    position centre_;
    unit_vector axis_;
    double major_ = 2.0;
    double minor_ = 1.0;
    unit_vector uv_oridir_;
    bool reverse_v_ = false;
};
