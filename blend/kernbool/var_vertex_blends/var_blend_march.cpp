// Marching the contact slices of a variable-radius blend: steps set by the supports' normal
// curvature along the springs, each step refined until a cubic Hermite prediction of the
// contacts at its middle holds. Bounds: docs/blending.md, "Variable-radius blend geometry".
#include <algorithm>
#include <cmath>
#include <memory>

#include "rondix/blending_errors.hxx"
#include "rondix/var_blend_attrib.hxx"
#include "solcore/curve.hxx"
#include "solcore/debug.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/var_blend_surface.hxx"

namespace {

// The smallest step, as a share of the march interval, and the most slices one march may add:
// a step below it or a march past the bound raises error 2 instead of running on.
constexpr double min_step_share = 1e-6;
// The count is shared by the steps and by refine_march, where a midpoint counts even if it is then
// dropped.
constexpr int march_slice_bound = 4096;
// The deepest refinement of one step.
constexpr int refine_depth_limit = 24;

// The state of one march: set by the initialising call, read and updated by the steps.
struct march_state {
    interval range;
    double fitol = 0.0;
    double largest = 0.0;
    // The last v handed out; a step starts from it when the slice there could not be made.
    double last_v = 0.0;
    double last_step = 0.0;
    int slices = 0;
};

// There is one static state for all marches, so one march must end before the next initialising
// call resets it.
march_state& state() {
    static march_state s;
    return s;
}

[[noreturn]] void raise_vrbl(int code) { sys_error(kernel_vrbln_errmod.message_code(code)); }

bool slices_coincide(const v_bl_contacts* a, const v_bl_contacts* b) {
    return a == b || (a->def_pt - b->def_pt).len() < resabs;
}

// The tangents must already be scaled by the step in v. For x = v*v from 0 to 2 the scaled
// tangents are 0 and 8, giving 2 - 8/8 = 1, the exact value at v = 1.
position hermite_mid(const position& p0, const position& p1, const vector& t0, const vector& t1) {
    return interpolate(0.5, p0, p1) + (t0 - t1) / 8.0;
}

bool hermite_mid_differs(const position& p0, const position& p1, const vector& t0, const vector& t1,
                         const position& mid, double tol) {
    return (hermite_mid(p0, p1, t0, t1) - mid).len() > tol;
}

// First derivatives are filled in on a and b only when missing. If they stay unavailable no
// prediction can be made, and the step is accepted as it is.
bool slice_needs_refinement(var_blend_spl_sur* surf, const v_bl_contacts& mid, v_bl_contacts* a, v_bl_contacts* b,
                            double tol) {
    if (a->level < 1) surf->slice_derivs(1, a);
    if (b->level < 1) surf->slice_derivs(1, b);
    if (a->level < 1 || b->level < 1) return false;
    const double h = b->v - a->v;
    if (std::fabs(h) < resabs) return false;
    if (hermite_mid_differs(a->left_pt, b->left_pt, a->left_tan * h, b->left_tan * h, mid.left_pt, tol)) return true;
    return hermite_mid_differs(a->right_pt, b->right_pt, a->right_tan * h, b->right_tan * h, mid.right_pt, tol);
}

// Halves the step from a to b until the prediction holds on both springs. A midpoint slice is
// listed only where it failed; otherwise it is deleted on return.
void refine_march(var_blend_spl_sur* surf, list_of_contacts& list, v_bl_contacts* a, v_bl_contacts* b, double tol,
                  int depth) {
    if (!a || !b || slices_coincide(a, b)) return;
    if (depth > refine_depth_limit || ++state().slices > march_slice_bound) raise_vrbl(2);
    const double m = 0.5 * (a->v + b->v);
    if (list.locate(m, resabs)) return;
    std::unique_ptr<v_bl_contacts> mid(surf->eval_springs(m, 1, a));
    if (!mid || !slice_needs_refinement(surf, *mid, a, b, tol)) return;
    v_bl_contacts* kept = mid.release();
    list.add(kept);
    refine_march(surf, list, a, kept, tol, depth + 1);
    refine_march(surf, list, kept, b, tol, depth + 1);
}

}  // namespace

interval ATTRIB_VAR_BLEND::march_range() const {
    if (!contacts_ || !contacts_->beginning()) return interval();
    return interval(contacts_->beginning()->v, contacts_->end()->v);
}

// One initialising call must come first; later calls advance *v and return 0 once it has reached
// the end of the range.
int ATTRIB_VAR_BLEND::march_step(v_bl_contacts* current, int initialising, double* v) {
    march_state& st = state();
    if (initialising) {
        st = march_state();
        st.fitol = curve_set_fitol(blend_surf_->def_curve() ? *blend_surf_->def_curve() : def_curve_->equation(),
                                   base_v_range());
        st.range = march_range();
        if (st.range.empty() || !(st.range.length() > 0.0) || !std::isfinite(st.range.length())) raise_vrbl(6);
        st.largest = st.range.length() / 8.0;
        *v = st.range.start_pt();
        // Placed a whole range before the start, so that the next call yields the start itself:
        // for 0 to 8 this is -8.
        st.last_v = st.range.start_pt() - st.range.length();
        st.last_step = st.largest;
        return 1;
    }
    const double end = st.range.end_pt();
    if (*v > end - resnor) return 0;
    if (++st.slices > march_slice_bound) raise_vrbl(2);
    if (st.range.start_pt() - resnor > st.last_v) {
        *v = st.range.start_pt();
        st.last_v = *v;
        return 1;
    }
    double s = st.last_step;
    if (current && current->level > 0) {
        const double kl = std::fabs(current->left_svec.kn(current->left_tan));
        const double kr = std::fabs(current->right_svec.kn(current->right_tan));
        // Tested before the comparisons below, since a NaN in kr would make kr >= kl false and go
        // unnoticed.
        if (!std::isfinite(kl) || !std::isfinite(kr)) raise_vrbl(2);
        if (kl <= resabs && kr <= resabs) {
            s = st.largest;
        } else {
            const bool right = kr >= kl;
            const double k = right ? kr : kl;
            const double t = (right ? current->right_tan : current->left_tan).len();
            // A curvature or spring speed that is not a number gives no step at all.
            if (!std::isfinite(k) || !std::isfinite(t)) raise_vrbl(2);
            // The root is half the chord whose sagitta is fitol at curvature k; dividing by t
            // turns length into v. With fitol 0.001, k 0.2 and t 2, the step is 12 * 0.1 / 2 =
            // 0.6, if largest allows it.
            s = t > resmch ? std::min(st.largest, 6.0 * 2.0 * std::sqrt(2.0 * st.fitol / k) / t) : st.largest;
        }
    }
    if (!(s >= min_step_share * st.range.length())) raise_vrbl(2);
    const double from = current ? current->v : st.last_v;
    const double candidate = from + s;
    // Avoids a short last step by halving what remains: from 7 with s = 2 and end 10, v becomes
    // 8.5, then 10.
    if (candidate < end - resnor && candidate + s >= end - resnor) *v = 0.5 * (end + from);
    else if (candidate >= end - resnor) *v = end;
    else *v = candidate;
    st.last_step = s;
    st.last_v = *v;
    return 1;
}

// The tolerance governs only the refinement; step lengths come from the fitol set in march_step.
int ATTRIB_VAR_BLEND::march(double tolerance) {
    backup();
    list_of_contacts& list = contacts();
    v_bl_contacts* current = list.beginning();
    double v = 0.0;
    march_step(current, 1, &v);
    while (march_step(current, 0, &v)) {
        v_bl_contacts* slice = nullptr;
        // A step may not jump over a slice already listed: v is pulled back to it, so the next
        // step starts there.
        if (current && current->next && v + resnor >= current->next->v) {
            slice = current->next;
            v = slice->v;
        } else if ((slice = list.locate(v, resnor)) == nullptr) {
            slice = eval_springs(v, 1, current, 0, 0);
            if (slice) list.add(slice);
        }
        if (blending_module_header.on(30)) {
            vorn_printf("\n\tmarching, this_param = %f :", v);
            if (slice) {
                vorn_printf("Successful: Slice is %p\n", static_cast<void*>(slice));
                slice->debug(blending_module_header.on(40) ? "\t" : "   ", !blending_module_header.on(40),
                             debug_file_ptr);
            } else {
                vorn_printf("Failed\n");
            }
        }
        if (slice) refine_march(blend_surf_, list, current, slice, tolerance, 0);
        // After a failure this is null, so the next step reuses the last length and nothing is
        // refined across the gap.
        current = slice;
    }
    return 1;
}
