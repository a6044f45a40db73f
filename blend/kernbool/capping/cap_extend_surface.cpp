// The extension of a surface towards a region about a point, through the parameter steps to
// where the region's box edges cut the tangent plane there.
#include "rondix/capping_extension.hxx"

#include <cmath>

#include "crossor/extension.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"

namespace {

// The corner of the box at the given low/high choice per axis.
double corner(const interval& r, bool high) { return high ? r.end_pt() : r.start_pt(); }

} // namespace

// Returns 1 when s, changed in place, ends with a finite u or v range longer than before by more
// than resnor, otherwise 0.
int cap_extend_surface(surface& s, const position& p, const box& region) {
    par_pos uv = s.param(p);
    position at;
    vector d[2];
    s.eval(uv, at, d);
    vector du = d[0], dv = d[1];
    // Without two independent derivatives there is no tangent plane to cut, so s is left as it is.
    if (du.len() == 0.0 || dv.len() == 0.0 || (unit_vector(du) * unit_vector(dv)).len() < resnor) return 0;
    par_box before = s.param_range();
    par_box grown = before;
    vector normal = du * dv;
    if (region.finite()) {
        for (int axis = 0; axis < 3; ++axis) {
            int next = (axis + 1) % 3, after = (axis + 2) % 3;
            double extent = region.range(axis).length();
            // The two bits of k pick the low or high side of the other two axes, giving the four
            // box edges along this one.
            for (int k = 0; k < 4; ++k) {
                double c[3];
                c[axis] = region.range(axis).start_pt();
                c[next] = corner(region.range(next), (k & 1) != 0);
                c[after] = corner(region.range(after), (k & 2) != 0);
                position q(c[0], c[1], c[2]);
                vector e(axis == 0 ? extent : 0.0, axis == 1 ? extent : 0.0, axis == 2 ? extent : 0.0);
                double en = e % normal;
                if (std::fabs(en) < resnor * du.len() * dv.len() * e.len()) continue;
                double lambda = -((q - p) % normal) / en;
                if (lambda < -resabs / e.len() || lambda > 1.0 + resabs / e.len()) continue;
                // The cut minus p is step_u * du + step_v * dv. Its dot product with dv * e drops
                // the dv part and any shift along e, so q can stand in for the cut.
                double step_u = ((q - p) % (dv * e)) / (du % (dv * e));
                double step_v = ((q - p) % (du * e)) / (dv % (du * e));
                // The step is lengthened by a fifth to pass the cut: from u = 2, a step of 5 asks
                // for 8.
                grown = grown | par_box(interval(uv.u + 1.2 * step_u), interval(uv.v + 1.2 * step_v));
            }
        }
    }
    extend_surface(s, grown, 1, nullptr);
    par_box after_box = s.param_range();
    auto grew = [](const interval& was, const interval& now) {
        return was.finite() && now.finite() && now.length() - was.length() > resnor;
    };
    return grew(before.u_range(), after_box.u_range()) || grew(before.v_range(), after_box.v_range()) ? 1 : 0;
}
