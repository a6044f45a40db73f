// The spine interpolator of marched rounds: each point the fit asks for is moved onto the
// meeting of the two offset tangent planes, and the springs' feet, tangents and parameters
// follow it.
#include "rondix/spine_interp.hxx"

#include <cmath>

#include "../blend_trace.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/offset_projection.hxx"
#include "solcore/debug.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"

// Corrects fitted spine points against two support surfaces. The constructor hands curve_interp
// three point rows (spine, left feet, right feet) and two parameter rows, and true_point reads and
// rewrites the same slots of a point_data. Each pass of true_point drops feet from the current
// point, and while both feet hold it intersects the offset tangent planes and repeats until the
// point settles. The springs come last, because their tangents need the final spine point and
// tangent.
module_debug spine_interp_module_header("spine_interp");

namespace {
// With both feet found, passes 1 to 200 may still move the point; pass 201 raises BL_BAD_SPINE
// before its convergence is tested.
constexpr int spine_step_limit = 200;
}

// Only the addresses of the surfaces are kept, so both must outlive the interpolator. A null
// left_uv or right_uv stops true_point from writing that side's parameters.
spine_int_interp::spine_int_interp(const surface& left, const surface& right, double offset, int reversed, int n,
                                   const position* spine_pos, const vector* spine_dir, const position* left_feet,
                                   const vector* left_tans, const par_pos* left_uv, const par_vec* left_duv,
                                   const position* right_feet, const vector* right_tans, const par_pos* right_uv,
                                   const par_vec* right_duv, double fitol)
    : curve_interp(n, fitol, 3, 2), left_(&left), right_(&right), offset1_(offset), offset2_(offset),
      reversed_(reversed), with_uv_{left_uv != nullptr, right_uv != nullptr} {
    set_obj(0, spine_pos, spine_dir);
    set_obj(1, left_feet, left_tans);
    set_obj(2, right_feet, right_tans);
    set_par(0, &left, left_uv, left_duv);
    set_par(1, &right, right_uv, right_duv);
}

void spine_int_interp::true_point(double tol, point_data& pt) const {
    const bool trace = spine_interp_module_header.on(35);
    const vector given = vector(pt.tan[0]) * (pt.mag[0] > 0.0 ? pt.mag[0] : 1.0);
    position p = pt.pos[0];
    vector t = given;
    par_pos uv1 = pt.uv[0], uv2 = pt.uv[1];
    position f1, f2;
    unit_vector n1, n2;
    bool on1 = false, on2 = false;
    if (trace) {
        vorn_printf("\t\t\tinitial point ");
        blend_trace::debug_position(p, debug_file_ptr);
        vorn_printf(" (%g %g) (%g %g)\n", uv1.u, uv1.v, uv2.u, uv2.v);
    }
    for (int step = 1;; ++step) {
        const position previous = p;
        par_pos found1, found2;
        left_->point_perp(p, f1, n1, &uv1, &found1);
        right_->point_perp(p, f2, n2, &uv2, &found2);
        // A foot counts only when the point lies on the normal line through it to within resabs;
        // otherwise an offset along that normal would not lead back to the point.
        on1 = ((p - f1) * n1).len() < resabs;
        on2 = ((p - f2) * n2).len() < resabs;
        if (trace) {
            vorn_printf("\t\t\t\tfoot1 ");
            blend_trace::debug_position(f1, debug_file_ptr);
            vorn_printf("\n\t\t\t\tfoot2 ");
            blend_trace::debug_position(f2, debug_file_ptr);
            vorn_printf("\n");
        }
        if (on1 && on2) {
            uv1 = found1;
            uv2 = found2;
            const position e = f1 + offset1_ * n1;
            const position f = f2 + offset2_ * n2;
            const vector c = n1 * n2;
            t = reversed_ ? -c : c;
            // Nearly parallel normals define no usable meeting line, and the other branch would
            // divide by a vanishing c % c.
            if (c.len() < resnor) {
                p = e + 0.5 * (f - e);
                t = given - (given % n1) * n1;
            } else {
                const vector h = f - e;
                // The point satisfies both plane equations and sits along c level with the
                // midpoint of e and f. With n1 = x, n2 = y, e = (1,4,0) and f = (3,1,2), h is
                // (2,-3,2) and p becomes (1,1,1).
                p = e + 0.5 * h - (((h % n1) * n2 + (h % n2) * n1) * c) / (2.0 * (c % c));
            }
            if (t.len() > 0.0 && unit_vector(t) % unit_vector(given) < -resnor) {
                if (trace) vorn_printf("\t\t\t(Correcting tangent\n");
                t = -t;
            }
            if (trace) {
                vorn_printf("\t\t\tnext try ");
                blend_trace::debug_position(p, debug_file_ptr);
                vorn_printf("\n");
            }
            if (step > spine_step_limit) sys_error(blending_error_code(BL_BAD_SPINE));
            if ((p - previous).len() > tol) continue;
        } else if (on1) {
            // One foot gives one offset plane, so a single step ends the search and the other
            // spring keeps its old data.
            uv1 = found1;
            p = f1 + offset1_ * n1;
            t = t - (t % n1) * n1;
        } else if (on2) {
            uv2 = found2;
            p = f2 + offset2_ * n2;
            t = t - (t % n2) * n2;
        }
        break;
    }
    pt.pos[0] = p;
    // A zero t has no direction, so the tangent and magnitude passed in then stay in force for the
    // springs too.
    if (t.len() > 0.0) {
        pt.tan[0] = unit_vector(t);
        pt.mag[0] = t.len();
    }
    const unit_vector spine_tangent = pt.tan[0];
    auto set_spring = [&](int obj, int par, const surface& sf, const position& foot, const unit_vector& normal,
                          const par_pos& uv) {
        const vector spring = projected_tangent(p, spine_tangent, sf, foot, normal, &uv);
        pt.pos[obj] = foot;
        if (spring.len() > 0.0) {
            pt.tan[obj] = unit_vector(spring);
            pt.mag[obj] = spring.len();
            if (with_uv_[par]) pt.duv[par] = sf.param_unitvec(unit_vector(spring), uv);
        }
        if (with_uv_[par]) pt.uv[par] = uv;
    };
    if (on1) set_spring(1, 0, *left_, f1, n1, uv1);
    if (on2) set_spring(2, 1, *right_, f2, n2, uv2);
}
