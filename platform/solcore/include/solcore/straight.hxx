// The straight line equation: P(t) = root + t * param_scale * direction. Infinite unless
// limited; see docs/geometry.md.
#pragma once

#include "solcore/export.hxx"

#include "solcore/curve.hxx"

class SOLCORE_API straight : public curve {
public:
    // The x axis through the origin.
    straight();
    // The line through root along direction (normalised here; a zero direction is kept as the
    // zero vector and gives a degenerate line). param_scale is the speed |dP/dt|.
    straight(const position& root, const unit_vector& direction, double param_scale = 1.0);

    const position& root_point() const { return root_; }
    const unit_vector& direction() const { return direction_; }
    double param_scale() const { return param_scale_; }

    curve* make_copy() const override;
    int type() const override { return straight_type; }
    const char* type_name() const override { return "straight"; }
    // Same infinite line traversed the same way (root and scale may differ).
    bool equal(const curve& other) const override;

    curve& negate() override;
    curve& operator*=(const transf& t) override;

    void eval(double t, position& pos, vector* first = nullptr,
              vector* second = nullptr) const override;
    using curve::point_perp;
    void point_perp(const position& p, position& foot, unit_vector& tangent, vector& curvature,
                    const double* guess = nullptr, double* actual = nullptr) const override;
    double param(const position& p, const double* guess = nullptr) const override;

    interval natural_range() const override { return interval::infinite(); }
    // With a region, the parameters of the part of the line inside the box (exact clipping).
    interval param_range(const box* region = nullptr) const override;
    bool closed() const override { return false; }

    using curve::bound;
    box bound(const interval& r, const transf* t = nullptr) const override;
    double length(double t0, double t1) const override { return (t1 - t0) * param_scale_; }
    double length_param(double t0, double distance) const override {
        return param_scale_ == 0.0 ? t0 : t0 + distance / param_scale_;
    }

    void debug(const char* leader, FILE* fp) const override;

private:
    position root_;
    unit_vector direction_;
    double param_scale_ = 1.0;
};
