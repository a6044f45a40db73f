// The sphere equation: u is latitude in [-pi/2, pi/2] (poles at the ends), v longitude in
// [-pi, pi) about the pole from the reference direction. A negative radius is a hollow sphere
// (normal towards the centre); see docs/geometry.md.
#pragma once

#include "solcore/export.hxx"

#include "solcore/surface.hxx"

class SOLCORE_API sphere : public surface {
public:
    // The unit sphere about the origin, pole +z, longitude 0 along +x.
    sphere();
    // Pole +z and longitude 0 along +x.
    sphere(const position& centre, double radius);
    // Full form: uv_oridir (longitude 0, made perpendicular to the pole) and pole_dir;
    // reverse_v makes longitude run clockwise about the pole.
    sphere(const position& centre, double radius, const unit_vector& uv_oridir,
           const unit_vector& pole_dir, bool reverse_v = false);

    const position& centre() const { return centre_; }
    double radius() const { return radius_; }
    bool hollow() const { return radius_ < 0.0; }
    const unit_vector& uv_oridir() const { return uv_oridir_; }
    const unit_vector& pole_dir() const { return pole_dir_; }
    bool reverse_v() const { return reverse_v_; }

    surface* make_copy() const override;
    int type() const override { return sphere_type; }
    const char* type_name() const override { return "sphere"; }
    // Same centre and signed radius (the parameterisation frame may differ).
    bool equal(const surface& other) const override;

    surface& negate() override;
    surface& operator*=(const transf& t) override;

    void eval(const par_pos& uv, position& pos, vector* first = nullptr,
              vector* second = nullptr) const override;
    unit_vector eval_normal(const par_pos& uv) const override;
    surf_princurv eval_prin_curv(const par_pos& uv) const override;
    using surface::point_perp;
    void point_perp(const position& p, position& foot, unit_vector& normal,
                    surf_princurv& curvature, const par_pos* guess = nullptr,
                    par_pos* actual = nullptr) const override;
    par_pos param(const position& p, const par_pos* guess = nullptr) const override;

    bool left_handed_uv() const override { return (radius_ > 0.0) != reverse_v_; }
    interval param_range_u(const box* region = nullptr) const override;
    interval param_range_v(const box* region = nullptr) const override;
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
    vector y_axis() const;  // longitude pi/2

    position centre_;
    double radius_ = 1.0;
    unit_vector uv_oridir_;
    unit_vector pole_dir_;
    bool reverse_v_ = false;
};
