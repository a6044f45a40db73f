// The ellipse equation: P(t) = centre + major_axis cos t + minor_axis sin t, with
// minor_axis = radius_ratio * (normal x major_axis). Circles have ratio 1. Periodic with
// period 2 pi over [-pi, pi] unless limited; see docs/geometry.md.
#pragma once

#include "solcore/export.hxx"

#include "solcore/curve.hxx"

class SOLCORE_API ellipse : public curve {
public:
    // The unit circle about the origin in the xy plane.
    ellipse();
    // normal is normalised; major_axis is made perpendicular to it (its length is the major
    // radius); ratio is minor radius over major radius.
    ellipse(const position& centre, const unit_vector& normal, const vector& major_axis,
            double radius_ratio);

    const position& centre() const { return centre_; }
    const unit_vector& normal() const { return normal_; }
    const vector& major_axis() const { return major_axis_; }
    vector minor_axis() const { return radius_ratio_ * (normal_ * major_axis_); }
    double radius_ratio() const { return radius_ratio_; }
    double major_radius() const { return major_axis_.len(); }
    double minor_radius() const { return radius_ratio_ * major_radius(); }
    bool is_circle() const;

    curve* make_copy() const override;
    int type() const override { return ellipse_type; }
    const char* type_name() const override { return "ellipse"; }
    // The same ellipse traversed the same way; for circles the seam position is ignored.
    bool equal(const curve& other) const override;

    curve& negate() override;
    curve& operator*=(const transf& t) override;

    void eval(double t, position& pos, vector* first = nullptr,
              vector* second = nullptr) const override;
    using curve::point_perp;
    void point_perp(const position& p, position& foot, unit_vector& tangent, vector& curvature,
                    const double* guess = nullptr, double* actual = nullptr) const override;

    interval natural_range() const override;
    double natural_period() const override;

    using curve::bound;
    // The tight box of the arc over r.
    box bound(const interval& r, const transf* t = nullptr) const override;
    double length(double t0, double t1) const override;

    void debug(const char* leader, FILE* fp) const override;

private:
    // Parameter of the nearest point of the whole ellipse (no range), tie broken by guess.
    double nearest_param(const position& p, const double* guess) const;
    // Parameter of the nearest point within a limited range.
    double nearest_param_in_range(const position& p, double unlimited_foot,
                                  const interval& r) const;

    position centre_;
    unit_vector normal_;
    vector major_axis_;
    double radius_ratio_ = 1.0;
};
