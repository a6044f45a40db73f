// The cone equation (cylinders are cones with sine 0). The base ellipse E(v) = M cos v +
// m sin v about the root and axis gives v; u runs along the generators in units of the major
// radius R:  P(u, v) = root + (1 + s w) E(v) + (c R w) axis,  w = u (or -u when the u sense
// is reversed), with (s, c) the half-angle's sine and cosine taken with c >= 0. A stored
// negative cosine reverses the normal only. See docs/geometry.md.
#pragma once

#include "solcore/export.hxx"

#include <cmath>

#include "solcore/ellipse.hxx"
#include "solcore/surface.hxx"

class SOLCORE_API cone : public surface {
public:
    // The unit cylinder about the z axis.
    cone();
    // sine and cosine of the half-angle need not be normalised together (only their ratio and
    // signs count). The normal points away from the axis when cosine > 0 (for a flat cone,
    // sine 1 and cosine 0, along -axis) and the other way when cosine < 0.
    cone(const position& root, const unit_vector& axis, const vector& major_axis,
         double radius_ratio, double sine, double cosine, bool reverse_u = false);

    const ellipse& base() const { return base_; }
    const position& root_point() const { return base_.centre(); }
    const unit_vector& direction() const { return base_.normal(); }
    const vector& major_axis() const { return base_.major_axis(); }
    double radius_ratio() const { return base_.radius_ratio(); }
    double sine_angle() const { return sine_angle_; }
    double cosine_angle() const { return cosine_angle_; }
    bool reverse_u() const { return reverse_u_; }
    // Sets the u sense (the reversal flag of a blend surface made as a cone).
    void set_reverse_u(bool reverse) { reverse_u_ = reverse; }
    bool cylinder() const;
    // Whether the base is a circle (radius ratio 1 within resnor).
    bool circular() const;
    // Whether the normal points towards the axis (a stored negative cosine).
    bool hollow() const { return reversed(); }
    // The parameter u of the apex (meaningless for a cylinder), and the apex itself.
    double apex_param() const;
    position apex() const;
    // Distance from the root to the apex along the axis, signed (infinite for a cylinder).
    double apex_height() const;

    surface* make_copy() const override;
    int type() const override { return cone_type; }
    const char* type_name() const override { return "cone"; }
    // The same cone surface with the same normal (parameterisations may differ).
    bool equal(const surface& other) const override;

    surface& negate() override;
    surface& operator*=(const transf& t) override;

    void eval(const par_pos& uv, position& pos, vector* first = nullptr,
              vector* second = nullptr) const override;
    // Zero within resabs of the apex, where the cone has no tangent plane.
    unit_vector eval_normal(const par_pos& uv) const override;
    using surface::point_perp;
    void point_perp(const position& p, position& foot, unit_vector& normal,
                    surf_princurv& curvature, const par_pos* guess = nullptr,
                    par_pos* actual = nullptr) const override;
    par_pos param(const position& p, const par_pos* guess = nullptr) const override;
    surf_princurv eval_prin_curv(const par_pos& uv) const override;

    bool left_handed_uv() const override;
    // u: infinite for a cylinder, else bounded at the apex on the side the cone opens to.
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
    // Whether the normal points towards the axis: the stored cosine is negative. A flat cone's
    // zero cosine keeps its sign through negation, so the sign bit decides.
    bool reversed() const { return std::signbit(cosine_angle_); }
    // The half-angle pair with a non-negative cosine, and the u sign.
    double opening_sine() const { return reversed() ? -sine_angle_ : sine_angle_; }
    double opening_cosine() const { return std::fabs(cosine_angle_); }
    double u_sign() const { return reverse_u_ ? -1.0 : 1.0; }
    // The closed-form foot for a circular cone.
    par_pos circular_foot(const position& p, const par_pos* guess) const;

    ellipse base_;
    double sine_angle_ = 0.0;
    double cosine_angle_ = 1.0;
    bool reverse_u_ = false;
};
