// Fitting a curve's image in a surface's parameter plane: samples of the curve taken to
// parameters, kept in one continuous band across periodic seams, and interpolated in the plane
// z = 0 with corrections onto the true image.
#include <cmath>
#include <memory>
#include <vector>

#include "makrin/pcurves.hxx"
#include "solcore/curve.hxx"
#include "solcore/debug.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"

module_debug pcurve_interp_debug("pcurve_interp");

namespace {

// The parameter direction whose image is nearest the model-space direction d at uv (least
// squares on the two first derivatives).
par_vec param_direction(const surface& sf, const vector& d, const par_pos& uv) {
    position p;
    vector D[2];
    sf.eval(uv, p, D);
    double a = D[0] % D[0], b = D[0] % D[1], c = D[1] % D[1];
    double det = a * c - b * b;
    if (std::fabs(det) <= resnor * resnor * (a * c + 1e-300)) return par_vec(0, 0);
    double x = d % D[0], y = d % D[1];
    return par_vec((c * x - b * y) / det, (a * y - b * x) / det);
}

// Moves value by whole periods towards reference when it lies more than half a period away.
double near_period(double value, double reference, double period) {
    if (period <= 0) return value;
    if (value - reference > period / 2) return value - period;
    if (value - reference < -period / 2) return value + period;
    return value;
}

}  // namespace

pcurve_interp::pcurve_interp(const curve* crv, const surface* surf, int n, const position* points,
                             const vector* directions, double fit_tol)
    : curve_interp(n, points, directions, fit_tol, 0), crv_(crv), surf_(surf) {}

pcurve_interp::pcurve_interp(const pcurve_interp& other) = default;
pcurve_interp& pcurve_interp::operator=(const pcurve_interp& other) = default;
pcurve_interp::~pcurve_interp() = default;

void pcurve_interp::true_point(double, point_data& data) const {
    position& trial = data.pos[0];
    if (pcurve_interp_debug.on(35))
        vorn_fprintf(debug_file_ptr, "\t\tinitial point %g %g %g\n", trial.x(), trial.y(), trial.z());
    par_pos uv(trial.x(), trial.y());
    position P = surf_->eval_position(uv);
    position foot;
    unit_vector tangent;
    crv_->point_perp(P, foot, tangent);
    par_pos moved = surf_->param(foot, &uv);
    moved.u = near_period(moved.u, uv.u, surf_->param_period_u());
    moved.v = near_period(moved.v, uv.v, surf_->param_period_v());
    par_vec duv = param_direction(*surf_, tangent, moved);
    trial = position(moved.u, moved.v, 0);
    data.tan[0] = normalise(vector(duv.du, duv.dv, 0));
    if (pcurve_interp_debug.on(35))
        vorn_fprintf(debug_file_ptr, "\t\ttrue point %g %g 0\n", moved.u, moved.v);
}

int_cur* pcurve_interp::make_int_cur() {
    bs3_curve fitted = obj_bs(0);
    return fitted ? new exact_int_cur(fitted, obj_fitol(0)) : nullptr;
}

pcurve* zq_make_pcurve(const curve* crv, interval range, const surface* surf, int n, double fit_tol) {
    if (range.length() < resnor) {
        double period = crv->param_period();
        if (period <= 0) return nullptr;
        double end = range.end_pt();
        for (int turns = 0; end - range.start_pt() < resnor && turns < 2; ++turns) end += period;
        range = interval(range.start_pt(), end);
    }
    bool closed = crv->periodic() && std::fabs(crv->param_period() - range.length()) < resnor;
    std::vector<position> points(n);
    std::vector<vector> directions(n);
    double step = range.length() / (n - 1);
    for (int i = 0; i < n; ++i) {
        if (closed && i == n - 1) {
            points[i] = points[0];
            directions[i] = directions[0];
            break;
        }
        double t = i == n - 1 ? range.end_pt() : range.start_pt() + i * step;
        position p;
        vector d;
        crv->eval(t, p, &d);
        par_pos uv = surf->param(p);
        par_vec duv = param_direction(*surf, d, uv);
        if (i > 0) {
            uv.u = near_period(uv.u, points[i - 1].x(), surf->param_period_u());
            uv.v = near_period(uv.v, points[i - 1].y(), surf->param_period_v());
        }
        points[i] = position(uv.u, uv.v, 0);
        directions[i] = normalise(vector(duv.du, duv.dv, 0));
    }
    // A periodic fit takes the points without the closing repeat.
    pcurve_interp interp(crv, surf, closed ? -(n - 1) : n, points.data(), directions.data(), fit_tol);
    intcurve fitted(interp);
    bs2_curve bs2 = bs3_curve_to_bs2_curve(fitted.cur());
    auto* result = new pcurve(bs2, fit_tol, *surf);
    result->reparam(range.start_pt(), range.end_pt());
    return result;
}
