// The general offset of a surface by fitting the offset points over its parameter range.
#include "crossor/offsetting.hxx"

#include <cmath>

#include "curvix/bs3_surface.hxx"
#include "solcore/spline.hxx"
#include "solcore/tolerance.hxx"

namespace {

int offsetting_starts = 0;

// Carries the surface and distance through the fitter's untyped context pointer; the surface is
// borrowed and must outlive the fit.
struct offset_parts {
    const surface* s;
    double dist;
};

position offset_point(double u, double v, const void* context) {
    const auto* o = static_cast<const offset_parts*>(context);
    position p;
    o->s->eval(par_pos(u, v), p);
    return p + o->dist * o->s->eval_normal(par_pos(u, v));
}

// Whether 1 + κ·dist stays positive at a grid of points: the offset does not fold over itself.
bool offset_regular(const surface& s, const par_box& range, double dist) {
    // Nine values each way, both edges of the range included, give 81 sample points.
    constexpr int grid = 8;
    for (int i = 0; i <= grid; ++i)
        for (int j = 0; j <= grid; ++j) {
            const par_pos uv(range.u_range().interpolate(double(i) / grid), range.v_range().interpolate(double(j) / grid));
            const surf_princurv k = s.eval_prin_curv(uv);
            // With curvature -0.5, a distance of 1 leaves 0.5 and passes, while a distance of 2
            // leaves 0 and is refused.
            if (1.0 + k.cur1 * dist <= resnor || 1.0 + k.cur2 * dist <= resnor) return false;
        }
    return true;
}

}  // namespace

int initialize_offsetting() {
    ++offsetting_starts;
    return 1;
}

int terminate_offsetting() {
    // A call without a matching start returns 0 and keeps the count from going negative.
    if (offsetting_starts <= 0) return 0;
    --offsetting_starts;
    return 1;
}

surface* zq_offset_surface(const surface& s, const box& region, double dist) {
    const par_box range = s.param_range(&region);
    if (!range.u_range().finite() || !range.v_range().finite() || !(range.u_range().length() > 0.0) ||
        !(range.v_range().length() > 0.0))
        return nullptr;
    // Checked before fitting, so a folding offset costs no approximation.
    if (!offset_regular(s, range, dist)) return nullptr;
    offset_parts parts{&s, dist};
    double reached = 0.0;
    bs3_surface made = bs3_surface_approximate(offset_point, &parts, range, resfit, &reached);
    if (!made) return nullptr;
    // Written as a negated comparison so that a NaN error is refused too; the fitted surface is
    // still owned here and must be deleted.
    if (!(reached <= resfit)) {
        bs3_surface_delete(made);
        return nullptr;
    }
    // The caller owns the result, which carries the error actually reached rather than the resfit
    // requested.
    return new spline(made, reached);
}
