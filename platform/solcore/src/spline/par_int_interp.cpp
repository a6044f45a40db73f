// par_int_interp: the surface image of a pcurve fitted as an intcurve of kind "parcur".
#include "solcore/par_int_interp.hxx"

#include <vector>

#include "curvix/bs2_curve.hxx"
#include "curvix/bs3_curve.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/tolerance.hxx"

namespace {

// The largest number of points tried before the fit is given up.
constexpr int max_points = 1 << 12;

}  // namespace

// Interpolates the surface image of the pcurve at evenly spaced parameters, measures the error
// between them and refines until it is within tolerance. A null return covers both unusable input
// and a fit that never gets there.
intcurve* par_int_interp(const pcurve& pc, int n, const interval& range, double fitol, int flag) {
    (void)flag;
    if (pc.empty() || pc.surf() == nullptr || range.empty() || !range.finite() ||
        !(range.end_pt() > range.start_pt()))
        return nullptr;
    double tol = fitol > 0.0 ? fitol : resfit;
    int count = n < 2 ? 2 : n;
    double t0 = range.start_pt(), t1 = range.end_pt();
    // Each pass halves the spacing and keeps the earlier parameters: 5 points become 9, then 17.
    // Starting from 2, the last pass tried has 2049, and an n above max_points gets no pass.
    for (; count <= max_points; count = 2 * count - 1) {
        std::vector<position> pts(count);
        std::vector<double> params(count);
        for (int i = 0; i < count; ++i) {
            params[i] = t0 + (t1 - t0) * i / (count - 1);
            pts[i] = pc.eval_model(params[i]);
        }
        bs3_curve fit = bs3_curve_interp_knots(count, pts.data(), params.data(), nullptr, nullptr);
        if (fit == nullptr) return nullptr;
        double worst = 0.0;
        for (int i = 0; i + 1 < count; ++i) {
            // The fit passes through its samples, so the error is measured midway between
            // neighbours.
            double tm = 0.5 * (params[i] + params[i + 1]);
            position on_fit;
            bs3_curve_eval(tm, fit, on_fit);
            double d = (on_fit - pc.eval_model(tm)).len();
            if (d > worst) worst = d;
        }
        if (worst <= tol) {
            // The fit goes to the new kind and is not deleted here, unlike after a failed pass.
            auto* kind = new par_int_cur(fit, tol, *pc.surf(), bs2_curve_copy(pc.cur()));
            return new intcurve(kind);
        }
        bs3_curve_delete(fit);
    }
    return nullptr;
}
