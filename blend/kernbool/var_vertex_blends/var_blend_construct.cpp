// From the marched slices of a variable-radius blend to its geometry: the fitted surface, the
// spring curves with their parameter curves and strips, and the spine. Layout of the fit:
// docs/blending.md, "Variable-radius blend geometry".
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "rondix/blend_geometry.hxx"
#include "rondix/var_blend_attrib.hxx"
#include "solcore/blend_splines.hxx"
#include "solcore/curve.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/spline.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/var_blend_surface.hxx"

namespace {

// Keeps consecutive support parameters on one branch of a periodic support. Mended: the shift
// is made in one step of whole periods, never a period at a time.
void align_periodic_param(par_pos& p, const par_pos& q, const surface& s) {
    const double tu = s.param_period_u(), tv = s.param_period_v();
    if (tu > 0.0 && std::isfinite(p.u - q.u)) p.u -= tu * std::round((p.u - q.u) / tu);
    if (tv > 0.0 && std::isfinite(p.v - q.v)) p.v -= tv * std::round((p.v - q.v) / tv);
}

vector par_vec_to_vector(const par_vec& d) { return vector(d.du, d.dv, 0.0); }

struct owned_sections {
    std::vector<ratBez_section*> list;
    ~owned_sections() {
        for (auto* s : list) delete s;
    }
};

// The parameter curve of one spring on its support: a cubic through the contacts' parameters
// with their directions; null for a support that is not parametric or a fit that fails.
bs2_curve support_pcurve(const std::vector<position>& pts, const std::vector<vector>& dirs,
                         const std::vector<double>& params, int closed, int periodic) {
    int nc = 0, nk = 0;
    position* cp = nullptr;
    double* knots = nullptr;
    if (!cubic_bspline_crv(static_cast<int>(pts.size()), pts.data(), dirs.data(), params.data(), nc, cp, nk, knots))
        return nullptr;
    bs2_curve c = bs2_curve_from_ctrlpts(3, 0, closed, periodic, nc, cp, nullptr, resabs, nk, knots, resnor);
    delete[] cp;
    delete[] knots;
    return c;
}

// The u = const line of a spring on the blend surface, degree 1 through (u, v_i).
bs2_curve spring_line(double u, const std::vector<double>& params, int closed, int periodic) {
    const int n = static_cast<int>(params.size());
    std::vector<position> pts(n);
    for (int i = 0; i < n; ++i) pts[i] = position(u, params[i], 0.0);
    std::vector<double> knots;
    knots.push_back(params.front());
    knots.insert(knots.end(), params.begin(), params.end());
    knots.push_back(params.back());
    return bs2_curve_from_ctrlpts(1, 0, closed, periodic, n, pts.data(), nullptr, resabs,
                                  static_cast<int>(knots.size()), knots.data(), resnor);
}

}  // namespace

ffblend_geom* ATTRIB_VAR_BLEND::construct_geom() {
    if (cached_geometry() != nullptr) return cached_use();
    list_of_contacts& list = contacts();
    const int n = list.n_contacts();
    if (n < 2 || !blend_surf_) return nullptr;
    const surface* sup[2] = {blend_surf_->left_support()->support_surface(),
                             blend_surf_->right_support()->support_surface()};
    const bool parametric[2] = {sup[0] && sup[0]->parametric(), sup[1] && sup[1]->parametric()};

    owned_sections sections;
    std::vector<double> params;
    std::vector<position> uv_pts[2];
    std::vector<vector> uv_dirs[2];
    for (v_bl_contacts* s = list.beginning(); s && static_cast<int>(params.size()) < n; s = s->next) {
        blend_surf_->slice_derivs(1, s);
        ratBez_section* sec = blend_surf_->get_section(s, 1);
        if (!sec || sec->n_spans < 1) {
            delete sec;
            return nullptr;
        }
        sections.list.push_back(sec);
        for (int k = 0; k < 2; ++k) {
            if (!parametric[k]) continue;
            par_pos uv = k == 0 ? s->left_uv : s->right_uv;
            if (!uv_pts[k].empty()) {
                const position& q = uv_pts[k].back();
                align_periodic_param(uv, par_pos(q.x(), q.y()), *sup[k]);
            }
            uv_pts[k].push_back(position(uv.u, uv.v, 0.0));
            const contact_svec& sv = k == 0 ? s->left_svec : s->right_svec;
            uv_dirs[k].push_back(par_vec_to_vector(sv.direction(k == 0 ? s->left_tan : s->right_tan)));
        }
        params.push_back(s->v);
    }
    if (static_cast<int>(params.size()) < 2) return nullptr;

    int nu = 0, nv = 0, nuk = 0, nvk = 0;
    position* cp = nullptr;
    double *w = nullptr, *uk = nullptr, *vk = nullptr;
    if (!cubic_bspline_srf(static_cast<int>(params.size()), sections.list.data(), params.data(), nu, nv, cp, w, nuk, uk,
                           nvk, vk))
        return nullptr;
    std::unique_ptr<position[]> net(cp);
    std::unique_ptr<double[]> weights(w), uknots(uk), vknots(vk);
    int u_pole = 0, v_pole = 0;
    set_poles(cp, nu, nv, resabs, u_pole, v_pole);
    const int v_form = blend_surf_->periodic_v() ? 2 : (blend_surf_->closed_v() ? 1 : 0);
    // Sections of one surface share their degree (2, or 3 for thumbweights).
    const ratBez_section& first_section = *sections.list.front();
    bs3_surface approx = bs3_surface_from_ctrlpts(first_section.degree, 1, 0, u_pole, nu, 3, 1, v_form, v_pole, nv, cp,
                                                  w, resabs, nuk, uk, nvk, vk, resnor);
    if (!approx) return nullptr;
    blend_surf_->set_sur(approx);

    const curve* dc = blend_surf_->def_curve();
    const int closed = dc->closed() ? 1 : 0, periodic = dc->periodic() ? 1 : 0;
    bs3_curve spring[2];
    for (int k = 0; k < 2; ++k) {
        const int row = k == 0 ? first_section.left_contact() : first_section.right_contact();
        spring[k] = bs3_curve_from_ctrlpts(3, 0, closed, periodic, nv, cp + row * nv, nullptr, resfit, nvk, vk, resnor);
    }
    if (!spring[0] || !spring[1]) {
        bs3_curve_delete(spring[0]);
        bs3_curve_delete(spring[1]);
        return nullptr;
    }

    // The fit error: the springs against true slices halfway between neighbouring slices.
    double err[2] = {0.0, 0.0};
    for (v_bl_contacts* a = list.beginning(); a && a->next; a = a->next) {
        const double m = 0.5 * (a->v + a->next->v);
        v_bl_contacts* mid = blend_surf_->get_slice(m, 0, a);
        if (!mid) continue;
        err[0] = std::max(err[0], (bs3_curve_position(m, spring[0]) - mid->left_pt).len());
        err[1] = std::max(err[1], (bs3_curve_position(m, spring[1]) - mid->right_pt).len());
    }
    blend_surf_->set_fitol(std::max(std::max(err[0], err[1]), 10 * resabs));
    const interval v_range(params.front(), params.back());
    blend_surf_->set_v_range(v_range);

    bs2_curve on_support[2] = {nullptr, nullptr};
    for (int k = 0; k < 2; ++k)
        if (parametric[k]) on_support[k] = support_pcurve(uv_pts[k], uv_dirs[k], params, closed, periodic);
    blend_surf_->set_left_bs2_curve(on_support[0] ? bs2_curve_copy(on_support[0]) : nullptr);
    blend_surf_->set_right_bs2_curve(on_support[1] ? bs2_curve_copy(on_support[1]) : nullptr);

    // The blend surface faces away from the material: towards the ball's centre for a convex
    // blend, away from it for a concave one.
    spline surf(blend_surf_->copy());
    {
        const v_bl_contacts* s = list.beginning();
        const double vm = s->v;
        position p;
        vector d[2];
        surf.eval(par_pos(0.5, vm), p, d);
        const double along = (d[0] * d[1]) % (p - s->centre);
        if ((along > 0.0) != (convex() != 0)) surf.negate();
    }
    point_cur springs[2];
    for (int k = 0; k < 2; ++k) {
        const double u = k == 0 ? 0.0 : 1.0;
        bs2_curve line = spring_line(u, params, closed, periodic);
        bs2_curve line_copy = line ? bs2_curve_copy(line) : nullptr;
        intcurve ic(new spring_int_cur(spring[k], err[k], surf, *sup[k], line, on_support[k], k == 0 ? 1 : 0));
        std::unique_ptr<pcurve> on_sup(on_support[k] ? new pcurve(bs2_curve_copy(on_support[k]), resfit, *sup[k])
                                                     : nullptr);
        std::unique_ptr<spline> strip(stripc(ic, *sup[k], on_sup.get()));
        bs2_curve_delete(line_copy);
        springs[k] = point_cur(ic, v_range, *strip, *sup[k], NULL_REF, NULL_REF);
    }
    point_cur spine(*dc, v_range, NULL_REF, NULL_REF, NULL_REF, NULL_REF);
    auto* g = new ffblend_geom(springs[0], springs[1], spine, &surf);
    // One use for the caller, one for the cache (taken by finish_geometry).
    ffblend_geom* result = finish_geometry(g, "variable radius blend");
    return result;
}
