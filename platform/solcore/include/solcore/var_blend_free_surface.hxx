// The variable-radius blend between two surfaces that runs free across a smooth bounding
// curve on one side: the ball rolls on both surfaces, and the bounding curves are kept with the
// surface (as bounds, not as supports) for the faces built on it.
// Conventions: docs/blending.md, "Variable-radius blend surfaces".
#pragma once

#include "solcore/export.hxx"

#include "solcore/var_blend_surface.hxx"

class SOLCORE_API sfcv_free_bl_spl_sur : public var_blend_spl_sur {
public:
    // Takes the radius objects; the curves (either may be null) are copied. The section and the
    // loft curve are accepted and not used (the section is circular).
    sfcv_free_bl_spl_sur(const surface& left, const curve* left_curve, const surface& right, const curve* right_curve,
                         int convex, const curve& def, const interval& v_range, var_radius* rad,
                         var_radius* second = nullptr, void* section = nullptr, const curve* loft = nullptr);
    sfcv_free_bl_spl_sur(const sfcv_free_bl_spl_sur& other);
    sfcv_free_bl_spl_sur() = default;
    ~sfcv_free_bl_spl_sur() override;
    spl_sur* copy() const override { return new sfcv_free_bl_spl_sur(*this); }
    const char* type_name() const override { return "sfcvfreevblsur"; }
    static int id();
    int kind_id() const override { return id(); }
    // The bounding curve on the left (side 1) or right (side 0), or null.
    const curve* bound_curve(int side) const { return bounds_[side ? 0 : 1]; }
    void transform(const transf& t) override;
    void save_fields() const override;
    void restore_fields() override;

private:
    curve* bounds_[2] = {nullptr, nullptr};  // left, right
};
