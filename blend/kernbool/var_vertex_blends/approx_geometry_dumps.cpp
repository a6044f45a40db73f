// Debug dumps of approximated blend geometry: a spline surface or curve made into a face or an
// edge from its control arrays and saved alone in a text file "apxgeom<n>.zbt". Mended
// behaviours: docs/blending.md, "Variable-radius blend geometry".
#include <cstdio>
#include <memory>

#include "curvix/bs3_curve.hxx"
#include "curvix/bs3_surface.hxx"
#include "makrin/spline_faces.hxx"
#include "rondix/var_blend_attrib.hxx"
#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/options.hxx"
#include "solcore/outcome.hxx"
#include "solcore/save_restore.hxx"
#include "solcore/spline.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"

// Off by default; looked up by its full name "output_qel_vr_blend_geom".
option_header output_qel_vr_blend_geom("output_qel#_vr_blend_geom", 0);

namespace {

int& counter() {
    static int n = 1;
    return n;
}

// Saves the entity alone in the next dump file; an unopenable file is reported and nothing is
// written; the entity is lost either way.
void dump_entity(ENTITY* e) {
    if (!e) return;
    char name[64];
    std::snprintf(name, sizeof name, "%s%d%s", "apxgeom", counter(), ".zbt");
    vorn_printf("  Approx geom. output file name is : %s\n", name);
    std::FILE* fp = std::fopen(name, "w");
    if (!fp) {
        vorn_printf("  Approx geom. output file %s cannot be opened\n", name);
    } else {
        ENTITY_LIST one;
        one.add(e);
        api_save_entity_list(fp, true, one);
        std::fclose(fp);
        ++counter();
    }
    e->lose();
}

}  // namespace

int approx_geometry_file_counter() { return counter(); }

void write_bs3surf_geometry(bs3_surface_def* s) {
    if (!s) return;
    int dim = 0, rat_u = 0, rat_v = 0, form_u = 0, form_v = 0, pole_u = 0, pole_v = 0, nu = 0, nv = 0, du = 0,
        nuk = 0, dv = 0, nvk = 0;
    position* cp = nullptr;
    double *w = nullptr, *uk = nullptr, *vk = nullptr;
    bs3_surface_to_array(s, dim, rat_u, rat_v, form_u, form_v, pole_u, pole_v, nu, nv, cp, w, du, nuk, uk, dv, nvk,
                         vk);
    std::unique_ptr<position[]> hold_cp(cp);
    std::unique_ptr<double[]> hold_w(w), hold_uk(uk), hold_vk(vk);
    FACE* face = nullptr;
    outcome made = api_mk_fa_spl_ctrlpts(du, rat_u, form_u, pole_u, nu, dv, rat_v, form_v, pole_v, nv, cp, w, resabs,
                                         nuk, uk, nvk, vk, resabs, face);
    if (!made.ok() || !face) return;
    dump_entity(face);
}

void write_bs3curv_geometry(bs3_curve_def* c) {
    if (!c) return;
    int dim = 0, deg = 0, rat = 0, n = 0, nk = 0;
    position* cp = nullptr;
    double *w = nullptr, *k = nullptr;
    bs3_curve_to_array(c, dim, deg, rat, n, cp, w, nk, k);
    std::unique_ptr<position[]> hold_cp(cp);
    std::unique_ptr<double[]> hold_w(w), hold_k(k);
    EDGE* edge = nullptr;
    outcome made = api_mk_ed_int_ctrlpts(deg, rat, bs3_curve_closed(c), bs3_curve_periodic(c), n, cp, w, resabs, nk, k,
                                         resabs, edge);
    if (!made.ok() || !edge) return;
    dump_entity(edge);
}

void write_approx_geometry(const surface* s) {
    if (!s) {
        vorn_printf("write_approx_geometry: surface is NULL\n");
        return;
    }
    if (s->type() != spline_type) {
        vorn_printf("write_approx_geometry: surface is not a spline\n");
        return;
    }
    write_bs3surf_geometry(static_cast<const spline*>(s)->sur());
}

void write_approx_geometry(const curve* c) {
    if (!c) {
        vorn_printf("write_approx_geometry: curve is NULL\n");
        return;
    }
    if (c->type() != intcurve_type) {
        vorn_printf("write_approx_geometry: curve is not a spline\n");
        return;
    }
    write_bs3curv_geometry(static_cast<const intcurve*>(c)->cur());
}
