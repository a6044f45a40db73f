// The rolling-ball round: its spine from the intersection of the offset supports, the kernel's
// rolling-ball surface over the supports' boxes, and springs on its u boundaries.
#include "rondix/rolling_ball_round.hxx"

#include <algorithm>

namespace {

// x folded back inside [s, e] by k times its overshoot, never past the middle.
bool fold_value(double& x, const interval& range, double k) {
    const double s = range.start_pt(), e = range.end_pt(), mid = 0.5 * (s + e);
    if (x < s) {
        x = std::min(s + k * (s - x), mid);
        return true;
    }
    if (x > e) {
        x = std::max(e - k * (x - e), mid);
        return true;
    }
    return false;
}

}  // namespace

bool fold_par_into_range(par_pos& uv, const par_box& range, double k) {
    const bool moved_u = fold_value(uv.u, range.u_range(), k);
    const bool moved_v = fold_value(uv.v, range.v_range(), k);
    return moved_u || moved_v;
}
