// The plane equation: P(u, v) = root + u * u_deriv + v * v_deriv, normal fixed. Infinite in
// both directions; see docs/geometry.md.
#pragma once

#include "solcore/export.hxx"

#include "solcore/surface.hxx"

class SOLCORE_API plane : public surface {
public:
    // The xy plane through the origin, normal +z.
    plane();
    // The plane through root with the given normal; u runs along a reference direction
    // perpendicular to the normal (the global x axis projected, or y when x is along the
    // normal) at unit speed and v along normal x u, so the parameterisation is right-handed.
    plane(const position& root, const unit_vector& normal);
    // Full form: u_deriv must be perpendicular to the normal; v_deriv is normal x u_deriv,
    // negated when reverse_v is set.
    plane(const position& root, const unit_vector& normal, const vector& u_deriv,
          bool reverse_v = false);

    // An undefined plane stands for "no plane": it has no normal and no parameter directions
    // and undef() says so. Saving and restoring keep it undefined.
    static plane undefined_plane();
    bool undef() const override;

    const position& root_point() const { return root_; }
    const unit_vector& normal() const { return normal_; }
    const vector& u_deriv() const { return u_deriv_; }
    const vector& v_deriv() const { return v_deriv_; }
    // Whether v runs along -(normal x u) (a left-handed parameterisation).
    bool reverse_v() const { return left_handed_uv(); }

    surface* make_copy() const override;
    int type() const override { return plane_type; }
    const char* type_name() const override { return "plane"; }
    // The same plane with the same normal (parameterisations may differ).
    bool equal(const surface& other) const override;

    surface& negate() override;
    // Any affine transform, shears included, keeps a plane a plane.
    surface& operator*=(const transf& t) override;

    void eval(const par_pos& uv, position& pos, vector* first = nullptr,
              vector* second = nullptr) const override;
    unit_vector eval_normal(const par_pos&) const override { return normal_; }
    surf_princurv eval_prin_curv(const par_pos& uv) const override;
    using surface::point_perp;
    void point_perp(const position& p, position& foot, unit_vector& normal,
                    surf_princurv& curvature, const par_pos* guess = nullptr,
                    par_pos* actual = nullptr) const override;
    par_pos param(const position& p, const par_pos* guess = nullptr) const override;

    bool left_handed_uv() const override;
    interval param_range_u(const box* region = nullptr) const override;
    interval param_range_v(const box* region = nullptr) const override;
    bool singular_u(double) const override { return false; }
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
    par_pos param_of_offset(const vector& offset) const;
    par_box region_params(const box* region) const;

    position root_;
    unit_vector normal_;
    vector u_deriv_;
    vector v_deriv_;
};

// The reference direction the analytic kinds use for parameter zero about an axis: the
// global x axis made perpendicular to the axis, or the y axis when x lies along it.
SOLCORE_API unit_vector reference_direction(const unit_vector& axis);
