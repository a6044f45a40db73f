// Joining two radius objects end to end: a blend that continues a tangent neighbour evaluates
// the neighbour's radius past its own end. The result is one functional radius over both ranges.
#include <cmath>
#include <memory>

#include "solcore/tolerance.hxx"
#include "curvix/bs_arrays.hxx"
#include "solcore/var_radius.hxx"

namespace {

// The radius over its range as a parameter-plane spline whose first coordinate is the radius
// and whose second is 0 (so that two pieces meet in the plane where their radii meet); null for
// a form without a function.
bs2_curve radius_piece(const var_radius& r) {
    const interval range = r.param_range();
    if (range.empty() || !(range.length() > 0.0)) return nullptr;
    if (r.form() == VAR_RAD_TWO_ENDS) {
        const position pts[2] = {position(r.start_rad(), 0, 0), position(r.end_rad(), 0, 0)};
        const double knots[4] = {range.start_pt(), range.start_pt(), range.end_pt(), range.end_pt()};
        return bs2_curve_from_ctrlpts(1, 0, 0, 0, 2, pts, nullptr, resabs, 4, knots, resnor);
    }
    if (r.form() != VAR_RAD_FUNCTIONAL) return nullptr;
    bs2_curve f = static_cast<const var_rad_functional&>(r).fcn();
    if (f == nullptr) return nullptr;
    const interval fr = bs2_curve_range(f);
    bs2_curve piece = (std::fabs(fr.start_pt() - range.start_pt()) < resnor &&
                       std::fabs(fr.end_pt() - range.end_pt()) < resnor)
                          ? bs2_curve_copy(f)
                          : bs2_curve_subset(f, range);
    if (piece == nullptr) return nullptr;
    bs_curve_arrays a = bs2_curve_arrays(piece);
    bs2_curve_delete(piece);
    const int deg = a.degree, rat = a.rational, n = a.count;
    position* pts = a.points.get();
    for (int i = 0; i < n; ++i) pts[i] = position(pts[i].x(), 0, 0);
    return n > deg ? bs2_curve_from_ctrlpts(deg, rat, 0, 0, n, pts, rat ? a.weights.get() : nullptr, resabs,
                                            a.knot_count, a.knots.get(), resnor)
                   : nullptr;
}

}  // namespace

var_radius* var_radius_connect(const var_radius* first, const var_radius* second) {
    if (first == nullptr || second == nullptr) return nullptr;
    const interval a = first->param_range(), b = second->param_range();
    if (a.empty() || b.empty() || std::fabs(a.end_pt() - b.start_pt()) > resnor) return nullptr;
    if (!(std::fabs(first->end_rad() - second->start_rad()) <= resabs)) return nullptr;
    bs2_curve p = radius_piece(*first);
    bs2_curve q = radius_piece(*second);
    bs2_curve joined = (p && q) ? bs2_curve_connect(p, q, resabs) : nullptr;
    bs2_curve_delete(p);
    bs2_curve_delete(q);
    if (joined == nullptr) return nullptr;
    return new var_rad_functional(joined);
}
