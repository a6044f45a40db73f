// Interpolation of several curves at once through given points: model-space curves through
// positions with tangents, and parameter-space curves through surface parameters with
// directions, all on one parameter. A derived class supplies the true point for a parameter
// between the given ones (true_point); fit refines until every curve is within the tolerance.
#pragma once

#include "curvix/export.hxx"

#include <vector>

#include "curvix/bs2_curve.hxx"
#include "curvix/bs3_curve.hxx"

class surface;  // the kernel's surface: only carried here for the derived classes
class int_cur;  // the kernel's intersection-curve kind, made by derived classes

class CURVIX_API curve_interp {
public:
    // The point being corrected: per model-space curve a position, a unit tangent and the
    // tangent's magnitude; per parameter-space curve a parameter pair and a direction.
    struct point_data {
        std::vector<position> pos;
        std::vector<unit_vector> tan;
        std::vector<double> mag;
        std::vector<par_pos> uv;
        std::vector<par_vec> duv;
    };

    // n given points (a negative n: a periodic fit, the first point not repeated at the end),
    // the fit tolerance, and the numbers of model-space and parameter-space curves.
    curve_interp(int n, double fitol, int num_obj, int num_par);
    // One model-space curve bound to the arrays at once, and num_par parameter curves.
    curve_interp(int n, const position* pts, const vector* dirs, double fitol, int num_par);
    curve_interp(const curve_interp& other);
    curve_interp& operator=(const curve_interp& other);
    virtual ~curve_interp();

    // Binding of the caller's arrays (they must outlive the fit). Tangents and directions may
    // be null or hold zero vectors: those are estimated from the neighbouring points.
    void set_obj(int index, const position* pts, const vector* dirs);
    void set_par(int index, const surface* sf, const par_pos* uvs, const par_vec* duvs);

    // Moves the approximate point `pt` onto the true curves, to within tol. The base keeps it.
    virtual void true_point(double tol, point_data& pt) const;
    // The kernel curve kind the fit stands for; null from the base.
    virtual int_cur* make_int_cur();

    // Fits every curve, refining between given points where a curve is further than the fit
    // tolerance from the true point. True when every curve met the tolerance (the bound on
    // refinement is 12 rounds and 4096 points; the error reached is in obj_fitol/par_fitol).
    bool fit();

    int point_count() const { return count_; }
    bool periodic() const { return periodic_; }
    double fitol() const { return fitol_; }
    int num_obj() const { return static_cast<int>(obj_.size()); }
    int num_par() const { return static_cast<int>(par_.size()); }
    const surface* par_surface(int index) const { return par_[index].sf; }
    // The fitted curves. Each is handed over once: the caller owns it, a second call gives
    // null. Fitted curves not taken are freed with the interpolator.
    bs3_curve obj_bs(int index);
    bs2_curve par_bs(int index);
    double obj_fitol(int index) const { return obj_[index].reached; }
    double par_fitol(int index) const { return par_[index].reached; }
    // The parameters of the points the fit went through (given and added).
    const std::vector<double>& params() const { return params_; }

private:
    struct obj_binding {
        const position* pts = nullptr;
        const vector* dirs = nullptr;
        std::vector<position> work_pos;
        std::vector<vector> work_dir;
        bs3_curve fitted = nullptr;
        double reached = 0.0;
    };
    struct par_binding {
        const surface* sf = nullptr;
        const par_pos* uvs = nullptr;
        const par_vec* duvs = nullptr;
        std::vector<position> work_pos;  // (u, v, 0)
        std::vector<vector> work_dir;
        bs2_curve fitted = nullptr;
        double reached = 0.0;
    };
    void free_fitted();
    void copy_from(const curve_interp& other);
    bool build_curves();

    int count_ = 0;
    bool periodic_ = false;
    double fitol_ = 0.0;
    std::vector<obj_binding> obj_;
    std::vector<par_binding> par_;
    std::vector<double> params_;
};
