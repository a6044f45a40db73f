// The interpolator of a marched round: fits the spine, both springs and the springs' parameter
// curves in one pass, moving each point it asks for onto the locus of ball centres at the
// offset from both supports. Traced under the debug switch "spine_interp" at level 35.
#pragma once

#include "rondix/export.hxx"

#include "curvix/curve_interp.hxx"

class surface;
class module_debug;

extern RONDIX_API module_debug spine_interp_module_header;

class RONDIX_API spine_int_interp : public curve_interp {
public:
    // Curve 0 the spine, 1 the left spring, 2 the right spring; parameter curve 0 on the left
    // support, 1 on the right. The arrays must outlive the interpolator; a negative n is a
    // periodic fit. `reversed`: the spine runs along N2 × N1.
    spine_int_interp(const surface& left, const surface& right, double offset, int reversed, int n,
                     const position* spine_pos, const vector* spine_dir, const position* left_feet,
                     const vector* left_tans, const par_pos* left_uv, const par_vec* left_duv,
                     const position* right_feet, const vector* right_tans, const par_pos* right_uv,
                     const par_vec* right_duv, double fitol);
    spine_int_interp(const spine_int_interp&) = default;
    spine_int_interp& operator=(const spine_int_interp&) = default;
    ~spine_int_interp() override = default;

    // Raises BL_BAD_SPINE after 200 steps without convergence.
    void true_point(double tol, point_data& pt) const override;
    // Null: the caller builds its curves from the fitted B-splines.
    int_cur* make_int_cur() override { return nullptr; }

private:
    const surface* left_;
    const surface* right_;
    double offset1_;
    double offset2_;
    int reversed_;
    // Whether parameters are kept for the support (only for parametric supports).
    bool with_uv_[2];
};
