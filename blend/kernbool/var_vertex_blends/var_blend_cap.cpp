// Stepping a variable-radius blend's slice past a capping surface: along the defining curve's
// tangent from the slice's centre to the cap, then on by the slice's width so that the whole
// section clears the cap.
#include <algorithm>
#include <cmath>
#include <memory>

#include "crossor/intersections.hxx"
#include "rondix/var_blend_attrib.hxx"
#include "solcore/plane.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/var_blend_surface.hxx"

namespace {

// The parameter (in units of the tangent's length) where the line meets the surface nearest the
// centre, and the surface's normal there; false when it does not meet it.
bool nearest_crossing(const straight& line, const surface& s, double& t, unit_vector& normal) {
    curve_surf_int* ints = int_cur_sur(line, s, curve_bounds(line));
    bool found = false;
    for (curve_surf_int* p = ints; p; p = p->next)
        if (!found || std::fabs(p->param) < std::fabs(t)) {
            t = p->param;
            normal = s.point_normal(p->int_point);
            found = true;
        }
    while (ints) {
        curve_surf_int* n = ints->next;
        delete ints;
        ints = n;
    }
    return found;
}

}  // namespace

v_bl_contacts* eval_springs_cap(var_blend_spl_sur* surf, const surface& cap, const position& near, int reverse,
                                double extra, int level, v_bl_contacts* slice, int, int) {
    if (!surf || !slice || slice->level < 0) return nullptr;
    const double speed = slice->def_tan.len();
    // Mended: a slice whose defining curve has no tangent gives no line to step along.
    if (!(speed > resnor)) return nullptr;
    const unit_vector along(slice->def_tan);
    const straight line(slice->centre, along, speed);
    double t = 0.0;
    unit_vector n;
    if (!nearest_crossing(line, cap, t, n)) {
        position foot;
        unit_vector fn;
        cap.point_perp(near, foot, fn);
        if (!nearest_crossing(line, plane(foot, fn), t, n)) return nullptr;
    }
    const double c = along % n;
    const double w = (slice->left_pt - slice->right_pt).len();
    // Mended: 1 - c^2 is clamped at 0, so that rounding never takes the root of a negative.
    double e = (extra + 2 * w * std::sqrt(std::max(0.0, 1.0 - c * c)) + 2 * w) / speed;
    if (reverse) e = -e;
    if (v_bl_contacts* r = surf->eval_springs(slice->v + t + e, level, slice)) return r;
    const double d = t + e;
    for (int k = 1; k <= 12; ++k)
        if (v_bl_contacts* r = surf->eval_springs(slice->v + d - k * d / 12, level, slice)) return r;
    return nullptr;
}
