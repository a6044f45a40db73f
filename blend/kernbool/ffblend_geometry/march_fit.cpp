// The fit of a marched round: the ordered ball centres become a spine, two spring curves with
// their parameter curves on the supports, and a pipe about the spine bounded by the springs.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "../blend_trace.hxx"
#include "march_context.hxx"
#include "rondix/blend_geometry.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/const_round_march.hxx"
#include "rondix/spine_interp.hxx"
#include "rondix/spring_points.hxx"
#include "solcore/blend_splines.hxx"
#include "solcore/debug.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/options.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/tolerance.hxx"

// Turns the finished point list into the blend's geometry. march_fit_stage moves the points into
// arrays, fits spine, springs and parameter curves in one interpolation and shifts them all onto
// the spine range. The spine is built first, then the springs that refer to it, then the pipe that
// needs all three, and last the springs are told of the pipe. A list too short to fit gives null,
// while a failed fit or check raises an error. This option, off by default, adds a check of the
// spine for illegal regions.
option_header bl_spine_check("bl_spine_check", 0);

namespace {

// The arrays the interpolator reads; parameter arrays only for parametric supports.
struct fit_arrays {
    // Parameter arrays left empty here reach the interpolator as null through data_or_null, which
    // is how it learns that a support is not parametric.
    explicit fit_arrays(int n, bool left_uv, bool right_uv)
        : spine_pos(n), spine_dir(n), left_feet(n), left_tans(n), right_feet(n), right_tans(n) {
        if (left_uv) {
            left_par.resize(n);
            left_dir.resize(n);
        }
        if (right_uv) {
            right_par.resize(n);
            right_dir.resize(n);
        }
    }
    std::vector<position> spine_pos;
    std::vector<vector> spine_dir;
    std::vector<position> left_feet;
    std::vector<vector> left_tans;
    std::vector<par_pos> left_par;
    std::vector<par_vec> left_dir;
    std::vector<position> right_feet;
    std::vector<vector> right_tans;
    std::vector<par_pos> right_par;
    std::vector<par_vec> right_dir;
};

template <class T>
const T* data_or_null(const std::vector<T>& v) {
    return v.empty() ? nullptr : v.data();
}

// Empties the point list into the arrays, which must have room for every point. On a concave round
// the directions are held reversed, so they are turned back before copying. pop_head deletes p, so
// it comes last.
void copy_out(march_context& ctx, fit_arrays& arrays) {
    const bool trace = blending_module_header.on(30);
    int i = 0;
    while (ctx.head) {
        off_sfsf_pos* p = ctx.head;
        if (ctx.concave) {
            p->off_dir = -p->off_dir;
            p->side[0].dir = -p->side[0].dir;
            p->side[1].dir = -p->side[1].dir;
        }
        if (trace) {
            vorn_printf("%d;\t", i);
            p->debug("\t", debug_file_ptr);
            vorn_printf("\n");
        }
        arrays.spine_pos[i] = p->pos;
        arrays.spine_dir[i] = p->off_dir;
        arrays.left_feet[i] = p->side[0].foot;
        arrays.left_tans[i] = p->side[0].dir;
        arrays.right_feet[i] = p->side[1].foot;
        arrays.right_tans[i] = p->side[1].dir;
        auto param_dir = [](const surf_data& s) {
            // A zero direction cannot be made a unit vector, so it gives a zero parameter
            // direction.
            return s.dir.len() > 0.0 ? s.surf->param_unitvec(unit_vector(s.dir), s.parameter) : par_vec();
        };
        if (!arrays.left_par.empty()) {
            arrays.left_par[i] = p->side[0].parameter;
            arrays.left_dir[i] = param_dir(p->side[0]);
        }
        if (!arrays.right_par.empty()) {
            arrays.right_par[i] = p->side[1].parameter;
            arrays.right_dir[i] = param_dir(p->side[1]);
        }
        ctx.pop_head();
        ++i;
    }
}

// Owns the B-splines taken from the interpolator until they are handed to curves.
struct taken_splines {
    // An entry must be set to null when its spline is handed on, or the destructor would delete a
    // spline that a curve now owns.
    bs3_curve obj[3] = {nullptr, nullptr, nullptr};
    bs2_curve par[2] = {nullptr, nullptr};
    ~taken_splines() {
        for (bs3_curve& c : obj) bs3_curve_delete(c);
        for (bs2_curve& c : par) bs2_curve_delete(c);
    }
};

}  // namespace

// The spline library's own figure is capped by resfit and by a thousandth of the radius, then
// raised to at least resabs. A radius of 0.5 caps it at 0.0005, and a radius of either sign gives
// the same result.
double marched_round_fit_tolerance(int signed_count, const position* points, double radius) {
    double tol = bs3_curve_set_fitol(signed_count, points);
    tol = std::min(tol, resfit);
    tol = std::min(tol, std::fabs(radius) * 0.001);
    return std::max(tol, resabs);
}

ffblend_geom* march_fit_stage(march_context& ctx) {
    if (ctx.n_pnts < 2 || !ctx.head || !ctx.head->next) {
        if (blending_module_header.on(30)) vorn_printf("\n\t blend_cur_rnd returning null (n_pnts %d)", ctx.n_pnts);
        return nullptr;
    }
    int n = 0;
    // The arrays are sized by the points actually linked, so the count is taken afresh from the
    // list.
    for (const off_sfsf_pos* p = ctx.head; p; p = p->next) ++n;
    ctx.n_pnts = n;
    fit_arrays arrays(n, ctx.left_parametric, ctx.right_parametric);
    if (blending_module_header.on(30)) vorn_printf("\n\nOffset point list for blend: %d points\n", n);
    copy_out(ctx, arrays);
    // A negative count marks a periodic fit: 12 points are passed as -12.
    const int signed_count = ctx.periodic_edge ? -n : n;
    const bool trace20 = blending_module_header.on(20);
    if (trace20) vorn_printf("\nstart tube spine interpolation\n");
    debug_time_init();
    const double tol = marched_round_fit_tolerance(signed_count, arrays.spine_pos.data(), ctx.radius);

    spine_int_interp interp(*ctx.left_surf, *ctx.right_surf, -ctx.s_rad, ctx.concave, signed_count,
                            arrays.spine_pos.data(), arrays.spine_dir.data(), arrays.left_feet.data(),
                            arrays.left_tans.data(), data_or_null(arrays.left_par), data_or_null(arrays.left_dir),
                            arrays.right_feet.data(), arrays.right_tans.data(), data_or_null(arrays.right_par),
                            data_or_null(arrays.right_dir), tol);
    if (!interp.fit()) sys_error(blending_error_code(BL_BAD_SPINE));
    taken_splines taken;
    // Object curve 0 is the spine, 1 the left spring and 2 the right; parameter curve 0 belongs to
    // the left support and 1 to the right.
    for (int k = 0; k < 3; ++k) taken.obj[k] = interp.obj_bs(k);
    for (int k = 0; k < 2; ++k) taken.par[k] = interp.par_bs(k);
    // Parameter curves are kept only on parametric supports; the others were fitted to nothing.
    if (!ctx.left_parametric) bs2_curve_delete(taken.par[0]);
    if (!ctx.right_parametric) bs2_curve_delete(taken.par[1]);
    if (!taken.obj[0] || !taken.obj[1] || !taken.obj[2]) sys_error(blending_error_code(BL_BAD_SPINE));
    // Every fitted curve shares the fit's parameter: moved together onto the spine range.
    const double start = ctx.range.start_pt(), end = ctx.range.end_pt();
    for (bs3_curve c : taken.obj) bs3_curve_reparam(c, start, end);
    for (bs2_curve c : taken.par)
        if (c) bs2_curve_reparam(c, start, end);

    // Spine: the meeting of the supports offset by the signed radius.
    const bool convex = !ctx.concave;
    // A concave round takes the supports in the opposite order. The parameter curves below are
    // swapped by the same test, so each stays paired with its own surface.
    const surface& first = convex ? *ctx.left_surf : *ctx.right_surf;
    const surface& second = convex ? *ctx.right_surf : *ctx.left_surf;
    // Copies, because the originals go to the spring curves later and each owner needs its own.
    bs2_curve p_first = bs2_curve_copy(taken.par[convex ? 0 : 1]);
    bs2_curve p_second = bs2_curve_copy(taken.par[convex ? 1 : 0]);
    bs3_curve spine_bs = taken.obj[0];
    // Cleared before the new curve takes the spline over, so that it has one owner.
    taken.obj[0] = nullptr;
    auto spine = std::make_unique<intcurve>(
        new off_int_cur(spine_bs, interp.obj_fitol(0), first, second, -ctx.s_rad, -ctx.s_rad, p_first, p_second));
    if (trace20) vorn_printf("spine interpolation done, %g", debug_time());
    if (blending_module_header.on(30)) {
        vorn_printf(" - spine is\n");
        spine->debug("\t", debug_file_ptr);
    }
    if (trace20) vorn_printf("\nstart left spring curve interpolation\n");
    // Builds a spring curve on its support and hands over its splines. The support goes in the
    // second surface place; the first stays null because the pipe that belongs there does not
    // exist yet.
    auto spring = [&](int obj, int par, const surface& support) {
        bs3_curve c = taken.obj[obj];
        taken.obj[obj] = nullptr;
        bs2_curve p = taken.par[par];
        taken.par[par] = nullptr;
        return std::make_unique<intcurve>(new proj_int_cur(*spine, interval(start, end), c, interp.obj_fitol(obj),
                                                           nullptr, &support, 0, nullptr, p));
    };
    std::unique_ptr<intcurve> left = spring(1, 0, *ctx.left_surf);
    if (trace20) vorn_printf("interpolation done, %g\nstart right spring curve interpolation\n", debug_time());
    std::unique_ptr<intcurve> right = spring(2, 1, *ctx.right_surf);
    if (trace20) vorn_printf("interpolation done, %g\nconstruct pipe surface\n", debug_time());

    if (!check_blgeom_cvtr_ok(left.get(), right.get(), spine.get(), std::fabs(ctx.radius), 8, start, end))
        sys_error(blending_error_code(BL_BLEND_TOO_BIG));
    if (bl_spine_check.count() != 0) {
        interval bad;
        if (!check_curve_ok(*spine, bad)) {
            if (trace20) vorn_printf("Spine has illegal region [%g, %g]\n", bad.start_pt(), bad.end_pt());
            sys_error(blending_error_code(BL_BLEND_TOO_BIG));
        }
    }

    // The pipe is fitted as the kernel fits its surfaces, to resfit or a thousandth of the
    // radius, whichever is smaller (the points' tolerance can be far tighter than a surface
    // fit needs).
    const double pipe_tol = std::max(tol, std::min(resfit, 0.001 * std::fabs(ctx.radius)));
    // Filled by the pipe's constructor with the springs' parameter curves on the pipe. Either may
    // stay null, hence the tests below.
    bs2_curve on_pipe_left = nullptr, on_pipe_right = nullptr;
    auto pipe = std::make_unique<spline>(
        new pipe_spl_sur(ctx.s_rad, *spine, *left, *right, &on_pipe_left, &on_pipe_right, pipe_tol));
    if (trace20) vorn_printf("construction done, %g\n", debug_time());
    // Brought onto the spine range so that they match the springs they are attached to next.
    if (on_pipe_left) bs2_curve_reparam(on_pipe_left, start, end);
    if (on_pipe_right) bs2_curve_reparam(on_pipe_right, start, end);
    // Completes the springs, which had to exist before the pipe could be made. The cast holds
    // because both were built on a proj_int_cur above.
    static_cast<proj_int_cur&>(left->get_int_cur_for_update()).set_other_surface(*pipe, on_pipe_left);
    static_cast<proj_int_cur&>(right->get_int_cur_for_update()).set_other_surface(*pipe, on_pipe_right);

    auto strip_of = [](const intcurve& c, const surface& support) {
        std::unique_ptr<pcurve> on_support;
        // Number 2 is the parameter curve on the support, which was put in the second place when
        // the spring was built. On a support that is not parametric there is none, and stripc gets
        // null.
        if (c.pcur_present(2)) on_support = std::make_unique<pcurve>(c, 2);
        return std::unique_ptr<spline>(stripc(c, support, on_support.get()));
    };
    std::unique_ptr<spline> left_strip = strip_of(*left, *ctx.left_surf);
    std::unique_ptr<spline> right_strip = strip_of(*right, *ctx.right_surf);
    point_cur left_pc(*left, static_cast<const box&>(NULL_REF), *left_strip, *ctx.left_surf, NULL_REF, NULL_REF);
    point_cur right_pc(*right, static_cast<const box&>(NULL_REF), *right_strip, *ctx.right_surf, NULL_REF, NULL_REF);
    point_cur spine_pc(*spine);
    // The new record passes to the caller, while the curves, strips and pipe held here are freed
    // on return.
    return new ffblend_geom(left_pc, right_pc, spine_pc, pipe.get());
}
