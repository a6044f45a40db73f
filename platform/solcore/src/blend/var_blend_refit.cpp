// Fitting a variable-radius blend surface's approximation to a tolerance: the Hermite fit over
// more and more sections until it lies within the tolerance of the true slices between them.
#include <algorithm>
#include <cmath>
#include <memory>

#include "solcore/tolerance.hxx"
#include "solcore/var_blend_surface.hxx"

namespace {

// The most sections one fit takes (2^8 spans): the bound of the refinement.
constexpr int section_limit = 257;

// How far the approximation strays from the ball at v: at the contacts and the arc's middle,
// the distance off the ball's sphere and off the plane normal to the defining curve, and at the
// contacts (u = 0 and 1) the distance from the true contact points. Mended: only the sphere and
// the plane were measured, so a fit whose u = 0 and u = 1 lines slid round the ball, away from
// the springs, passed, and the springs' parameter curves on the surface then lay off their edges.
double deviation(const var_blend_spl_sur& s, double v, const v_bl_contacts& slice) {
    const double tl = slice.def_tan.len();
    double worst = 0.0;
    for (double u : {0.0, 0.5, 1.0}) {
        const position p = bs3_surface_position(par_pos(u, v), s.sur());
        const vector d = p - slice.centre;
        worst = std::max(worst, std::fabs(d.len() - 0.5 * (slice.left_rad + slice.right_rad)));
        if (tl > resmch) worst = std::max(worst, std::fabs(d % slice.def_tan) / tl);
        if (u == 0.0) worst = std::max(worst, (p - slice.left_pt).len());
        if (u == 1.0) worst = std::max(worst, (p - slice.right_pt).len());
    }
    return worst;
}

}  // namespace

bool var_blend_spl_sur::old_make_approximating_surface(double tol) {
    const interval r = v_range_;
    if (!r.finite() || !(r.length() > 0.0) || !(tol > 0.0)) return false;
    const double v0 = r.start_pt(), v1 = r.end_pt();
    for (int count = 3; count <= section_limit; count = 2 * count - 1) {
        if (!make_approximating_surface(v0, v1, count)) break;
        double worst = 0.0;
        std::unique_ptr<v_bl_contacts> hint;
        for (int i = 0; i + 1 < count && worst <= tol; ++i) {
            const double v = v0 + (v1 - v0) * (i + 0.5) / (count - 1);
            std::unique_ptr<v_bl_contacts> slice(eval_springs(v, 0, hint.get()));
            if (!slice) {
                worst = 2 * tol + 1.0;
                break;
            }
            worst = std::max(worst, deviation(*this, v, *slice));
            hint = std::move(slice);
        }
        if (worst <= tol) return true;
    }
    bs3_surface left_over = take_sur();
    bs3_surface_delete(left_over);
    v_range_ = r;
    return false;
}
