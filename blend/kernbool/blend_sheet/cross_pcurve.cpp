// The parameter curve of a segment end's cross edge on a spline blend surface: a straight line
// in the surface's parameters between the two side points, laid on the cross edge's range, or a
// curve fitted to the section where that line strays from it.
#include <algorithm>
#include <memory>

#include "rondix/blend_debug.hxx"
#include "rondix/blend_utilities.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/segment_records.hxx"
#include "solcore/debug.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/spline.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

namespace {

bool tracing(int level) { return blend1_module_header.on(level); }

// The spring's point at parameter s on the blend surface: from its parameter curve on that
// surface, else from its curve's first parameter curve; none when it has neither.
bool spring_uv(const point_cur& spring, double s, par_pos& uv) {
    if (!spring.is_curve()) return false;
    if (const pcurve* on_blend = spring.bl_pcur()) {
        uv = on_blend->eval_position(s);
        return true;
    }
    if (spring.cur() == nullptr) return false;
    std::unique_ptr<pcurve> first(spring.cur()->pcur(1));
    if (!first) return false;
    uv = first->eval_position(s);
    return true;
}

double surface_fitol(const surface& s) { return s.type() == spline_type ? static_cast<const spline&>(s).fitol() : 0.0; }

// A straight parameter curve on s from `from` at parameter t0 to `to` at t1 (either order).
pcurve* straight_pcurve(const surface& s, const par_pos& from, const par_pos& to, double t0, double t1) {
    if (t1 < t0) return straight_pcurve(s, to, from, t1, t0);
    if (!(t1 > t0)) return nullptr;
    auto* pc = new pcurve(bs2_curve_make_line(from, to, 0.0), surface_fitol(s), s);
    pc->reparam(t0, t1);
    return pc;
}

// The straight line between the springs' parameters stands for the section where the
// surface's cross parameter runs evenly along it; on a rational section it strays from it, and
// where a spring's parameters were found on another turn of a closed sequence's surface it lies
// elsewhere altogether (at the joint of a closed variable sequence's two pieces, 9.9 off the
// section, or shrunk to a point). Where the line strays from the section's curve (over
// [t0, t1], the line's own parameters) by more than the surface's fit, a parameter curve fitted
// to the section stands instead; the line stays where no fit within that is found.
pcurve* section_pcurve(const surface& s, pcurve* line, const curve& section, double t0, double t1) {
    if (line == nullptr) return nullptr;
    if (t1 < t0) std::swap(t0, t1);
    const double allowed = std::max(surface_fitol(s), resfit) + resabs;
    double worst = 0.0;
    constexpr int samples = 8;
    for (int k = 0; k <= samples; ++k) {
        const double t = t0 + (t1 - t0) * k / samples;
        worst = std::max(worst, (line->eval_model(t) - section.eval_position(t)).len());
    }
    if (worst <= allowed) return line;
    pcurve* fitted = nullptr;
    if (catch_error([&] { fitted = new pcurve(section, interval(t0, t1), s, std::max(surface_fitol(s), resfit)); }) != 0 ||
        fitted == nullptr)
        return line;
    if (tracing(30)) vorn_fprintf(debug_file_ptr, "\n\tcross pcurve fitted: the straight one strayed %g", worst);
    delete line;
    return fitted;
}

} // namespace

void make_cross_pcurve(segend* end, ffblend_geom* geom, int rev) {
    if (end == nullptr) return;
    bool flip = rev == 0;
    if (tracing(40)) {
        vorn_fprintf(debug_file_ptr, "\nMaking pcurve for cross edge (rev %s) NEW\n", rev != 0 ? "T" : "F");
        vorn_fprintf(debug_file_ptr, " and segend:");
        end->debug(debug_file_ptr);
    }
    ffblend_geom* held = geom != nullptr ? geom->add() : nullptr;
    if (end->cross_ffbl_geom != nullptr) end->cross_ffbl_geom->remove();
    end->cross_ffbl_geom = held;
    delete end->cross_pcurve;
    end->cross_pcurve = nullptr;

    const surface* blend_surf = geom != nullptr ? geom->blend_surf : nullptr;
    bool wide = end->cross_sh_coed != nullptr || (end->left_intercept.pos - end->right_intercept.pos).len() >= resabs;
    if (blend_surf == nullptr || !blend_surf->parametric() || segend_intercepts_at_one_vertex(end) || !wide ||
        !geom->spine.is_curve() || geom->spine.cur() == nullptr) {
        if (tracing(40)) {
            vorn_fprintf(debug_file_ptr, "\n\tmake_cross_pcurve: none made");
            vorn_fprintf(debug_file_ptr, "\n\t\t(blend_surf is not a spline or end is pointy)");
        }
        return;
    }
    const surface& s = *blend_surf;
    position left = end->left_pos(flip);
    position right = end->right_pos(flip);
    position middle = interpolate(0.5, left, right);
    double t = geom->spine.cur()->param(middle);
    if (!s.periodic_v()) {
        interval v = s.param_range_v();
        if (v.bounded_below() && t < v.start_pt()) t = v.start_pt();
        if (v.bounded_above() && t > v.end_pt()) t = v.end_pt();
    }
    par_pos guess_right, guess_left;
    bool have_right = spring_uv(geom->right_spring, t, guess_right);
    // The left spring runs against the spine.
    bool have_left = spring_uv(geom->left_spring, -t, guess_left);
    par_pos uv_left = s.param(left, have_left ? &guess_left : nullptr);
    par_pos uv_right = s.param(right, have_right ? &guess_right : nullptr);
    par_pos from = flip ? uv_left : uv_right;
    par_pos to = flip ? uv_right : uv_left;

    std::unique_ptr<pcurve> made;
    if (COEDGE* coedge = end->cross_sh_coed) {
        EDGE* e = coedge->edge();
        if (e->geometry() != nullptr && e->geometry()->has_equation()) {
            std::unique_ptr<curve> along(e->geometry()->equation().make_copy());
            if (e->sense() == REVERSED) along->negate();
            made.reset(section_pcurve(s, straight_pcurve(s, from, to, e->start_param(), e->end_param()), *along,
                                      e->start_param(), e->end_param()));
        } else {
            made.reset(straight_pcurve(s, from, to, e->start_param(), e->end_param()));
        }
        if (made && coedge->sense() == REVERSED) made->negate();
    } else if (end->cross_curve != nullptr) {
        double t_left = end->cross_curve->param(left);
        double t_right = end->cross_curve->param(right);
        made.reset(section_pcurve(s,
                                  flip ? straight_pcurve(s, from, to, t_left, t_right)
                                       : straight_pcurve(s, from, to, t_right, t_left),
                                  *end->cross_curve, t_left, t_right));
    }
    if (!made || made->cur() == nullptr) sys_error(blending_error_code(BL_NO_X_CURVE));
    if (COEDGE* coedge = end->cross_sh_coed) {
        coedge->set_geometry(new PCURVE(*made));
        if (tracing(30)) {
            vorn_fprintf(debug_file_ptr, "\n\tpcurve reset for coedge ");
            debug_pointer(coedge, debug_file_ptr);
        }
    }
    end->cross_pcurve = made.release();
}
