// The free-ended variable-radius blend between two surfaces with its bounding curves: copies,
// transforms, its saved fields (the common ones, then each bound behind a logical) and its
// registration for restore.
#include "solcore/var_blend_free_surface.hxx"

#include "solcore/curve.hxx"
#include "solcore/geometry_save.hxx"
#include "solcore/save_restore.hxx"
#include "solcore/spline.hxx"

// Builds a variable-radius blend on two surface supports and adds two optional bounding curves.
// Each bound is the object's own copy, or null when absent, and the destructor frees both.
// Transform, save and restore handle the shared blend first and then the bounds, left before
// right; the saved order and the restored order must stay the same. On restore, the registered
// factory supplies an empty object whose fields are then read in.
sfcv_free_bl_spl_sur::sfcv_free_bl_spl_sur(const surface& left, const curve* left_curve, const surface& right,
                                           const curve* right_curve, int convex, const curve& def,
                                           const interval& v_range, var_radius* rad, var_radius* second, void*,
                                           const curve* loft)
    : var_blend_spl_sur(blend_support_surface(left), blend_support_surface(right), convex, def, v_range, rad),
      bounds_{left_curve ? left_curve->make_copy() : nullptr, right_curve ? right_curve->make_copy() : nullptr} {
    // The base received only `rad`; a second radius is paired here with the left one it already
    // holds.
    if (second) set_radius(left_radius(), second);
    if (loft) set_loft_curve(loft);
}

sfcv_free_bl_spl_sur::sfcv_free_bl_spl_sur(const sfcv_free_bl_spl_sur& other)
    : var_blend_spl_sur(other),
      bounds_{other.bounds_[0] ? other.bounds_[0]->make_copy() : nullptr,
              other.bounds_[1] ? other.bounds_[1]->make_copy() : nullptr} {}

sfcv_free_bl_spl_sur::~sfcv_free_bl_spl_sur() {
    delete bounds_[0];
    delete bounds_[1];
}

int sfcv_free_bl_spl_sur::id() {
    // The number is drawn on the first call and then fixed for the run.
    static const int value = new_kind_id();
    return value;
}

void sfcv_free_bl_spl_sur::transform(const transf& t) {
    var_blend_spl_sur::transform(t);
    for (curve* c : bounds_)
        if (c) *c *= t;
}

void sfcv_free_bl_spl_sur::save_fields() const {
    var_blend_spl_sur::save_fields();
    for (const curve* c : bounds_) {
        write_logical(c != nullptr, "no_bound", "bound");
        if (c) save_curve(*c);
    }
}

void sfcv_free_bl_spl_sur::restore_fields() {
    var_blend_spl_sur::restore_fields();
    // The loop variable is a reference to the pointer, so the new curve lands in bounds_ itself.
    for (curve*& c : bounds_) {
        delete c;
        c = read_logical("no_bound", "bound") ? restore_curve() : nullptr;
    }
}

namespace {

const bool registered = [] {
    register_spl_sur_kind("sfcvfreevblsur", []() -> spl_sur* { return new sfcv_free_bl_spl_sur(); });
    return true;
}();

}  // namespace
