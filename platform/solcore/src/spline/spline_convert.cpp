// Conversion of kernel curves and surfaces to B-splines through the spline layer's fitting.
#include "solcore/spline_convert.hxx"

#include <algorithm>
#include <cmath>

#include "solcore/intcurve.hxx"
#include "solcore/spline.hxx"

namespace {
position curve_point(double t, const void* c) { return static_cast<const curve*>(c)->eval_position(t); }
position surface_point(double u, double v, const void* s) {
    return static_cast<const surface*>(s)->eval_position(par_pos(u, v));
}
}  // namespace

bs3_curve bs3_curve_make_cur(const curve& c, double start, double end, double tol, double* actual) {
    if (!(end > start) || !std::isfinite(start) || !std::isfinite(end)) return nullptr;
    if (actual) *actual = 0.0;
    if (c.type() == straight_type) return bs3_curve_make_str(static_cast<const straight&>(c), start, end, tol, actual);
    if (c.type() == intcurve_type) {
        const auto& ic = static_cast<const intcurve&>(c);
        bs3_curve copy = bs3_curve_copy(ic.cur());
        if (ic.reversed()) {
            interval r = bs3_curve_range(copy);
            bs3_curve_reverse(copy);
            bs3_curve_reparam(-r.end_pt(), -r.start_pt(), copy);
        }
        interval have = bs3_curve_range(copy);
        if (start > have.start_pt() || end < have.end_pt()) {
            bs3_curve piece = bs3_curve_subset(copy, interval(start, end));
            bs3_curve_delete(copy);
            copy = piece;
        }
        if (copy && actual) *actual = ic.fitol();
        return copy;
    }
    // Any other kind: fitted, one initial span per quarter turn of an ellipse-like curve.
    int spans = std::max(8, static_cast<int>(std::ceil((end - start) / 0.4)));
    return bs3_curve_approximate(curve_point, &c, start, end, tol, actual, std::min(spans, 256));
}

bs3_curve bs3_curve_make_str(const straight& s, double start, double end, double, double* actual) {
    if (!(end > start)) return nullptr;
    if (actual) *actual = 0.0;
    return bs3_curve_make_line(s.eval_position(start), s.eval_position(end), start, end);
}

bs3_surface bs3_surface_make_sur(const surface& s, const par_box& range, double tol, double* actual) {
    if (!range.finite()) return nullptr;
    if (s.type() == spline_type && s.param_range() >> range) {
        if (actual) *actual = static_cast<const spline&>(s).fitol();
        return bs3_surface_copy(static_cast<const spline&>(s).sur());
    }
    return bs3_surface_approximate(surface_point, &s, range, tol, actual);
}

bs3_surface bs3_surface_make_sur(const surface& s, const box& region, double tol, double* actual) {
    par_box range = s.param_range(&region);
    if (s.type() == spline_type) range = s.param_range();
    return bs3_surface_make_sur(s, range, tol, actual);
}
