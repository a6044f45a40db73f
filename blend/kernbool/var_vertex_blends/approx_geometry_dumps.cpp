// Debug dumps of approximated blend geometry: a spline surface or curve made into a face or an
// edge from its control arrays and saved alone in a text file "apxgeom<n>.zbt". Mended
// behaviours: docs/blending.md, "Variable-radius blend geometry".
#include <cstdio>
#include <memory>

#include "curvix/bs3_curve.hxx"
#include "curvix/bs3_surface.hxx"
#include "curvix/bs_arrays.hxx"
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
    const bs_surface_arrays a = bs3_surface_arrays(s);
    FACE* face = nullptr;
    outcome made = api_mk_fa_spl_ctrlpts(a.degree_u, a.rational_u, a.form_u, a.pole_u, a.num_u, a.degree_v,
                                         a.rational_v, a.form_v, a.pole_v, a.num_v, a.points.get(), a.weights.get(),
                                         resabs, a.num_uknots, a.uknots.get(), a.num_vknots, a.vknots.get(), resabs,
                                         face);
    if (!made.ok() || !face) return;
    dump_entity(face);
}

void write_bs3curv_geometry(bs3_curve_def* c) {
    if (!c) return;
    const bs_curve_arrays a = bs3_curve_arrays(c);
    EDGE* edge = nullptr;
    outcome made = api_mk_ed_int_ctrlpts(a.degree, a.rational, bs3_curve_closed(c), bs3_curve_periodic(c), a.count,
                                         a.points.get(), a.weights.get(), resabs, a.knot_count, a.knots.get(), resabs,
                                         edge);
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
