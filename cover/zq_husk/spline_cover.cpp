// Spline covers of a single non-planar loop: an n-sided patch over the loop's edge curves, or
// (with the option "new_cov#er" off) a patch through three or four boundary curves.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <memory>
#include <vector>

#include "cover_internal.hxx"
#include "curvix/bs2_curve.hxx"
#include "curvix/bs3_curve.hxx"
#include "curvix/bs3_surface.hxx"
#include "makrin/pcurves.hxx"
#include "skinor/cover_surfaces.hxx"
#include "skinor/covering.hxx"
#include "solcore/curve.hxx"
#include "solcore/debug.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/options.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/spline.hxx"
#include "solcore/spline_convert.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/vbl_surf.hxx"

namespace {

// Fit tolerance of the n-sided cover patch: the kernel's fit tolerance, so that the patch holds
// its sides and corners as closely as any fitted surface of the kernel holds its data.
double n_sided_cover_tolerance() { return resfit; }

// The loop's coedges when the face has exactly one closed loop whose edges all have curves;
// empty (with the reason traced) otherwise.
std::vector<COEDGE*> single_loop(FACE* face) {
    auto refuse = [](const char* why) {
        if (cover_trace_on(30)) vorn_printf("...%s\n", why);
        return std::vector<COEDGE*>();
    };
    if (face->loop() == nullptr) return refuse("no (exterior) boundary on  face");
    if (face->loop()->next() != nullptr) return refuse("interior loops on face");
    std::vector<COEDGE*> coedges;
    ring_walk walk("a loop");
    COEDGE* start = face->loop()->start();
    for (COEDGE* c = start;;) {
        if (c == nullptr) return refuse("open loop on face");
        walk.visit(c);
        if (c->edge()->geometry() == nullptr) return refuse("loop has an edge with no geometry");
        coedges.push_back(c);
        c = c->next();
        if (c == start) break;
    }
    return coedges;
}

void free_curves(std::vector<bs3_curve>& curves) {
    for (bs3_curve& c : curves)
        if (c != nullptr) bs3_curve_delete(c);
    curves.clear();
}

// Coedge k runs along side i of the n-sided patch, over [start, end] of its curve taken along
// the loop. The side is a straight line in the patch's parameter plane, met linearly in that
// parameter, so the coedge's pcurve is written down rather than fitted (docs/covering.md).
void set_side_pcurve(COEDGE* k, int i, int n, const surface& on, double start, double end) {
    const double a = std::numbers::pi / n;
    auto corner = [a](int c) { return par_pos(std::cos(c * a) / std::cos(a), std::sin(c * a) / std::cos(a)); };
    const par_pos p0 = corner(2 * i - 1), p1 = corner(2 * i + 1);
    // In the edge curve's own parameter when the coedge runs against its edge.
    const bool against = k->sense() != k->edge()->sense();
    bs2_curve line = against ? bs2_curve_make_line(p1, p0, 0.0) : bs2_curve_make_line(p0, p1, 0.0);
    if (against)
        bs2_curve_reparam(-end, -start, line);
    else
        bs2_curve_reparam(start, end, line);
    pcurve pc(line, 0.0, on);
    if (against) pc.negate();
    k->set_geometry(new PCURVE(pc));
}

int n_sided_cover(FACE* face, const std::vector<COEDGE*>& coedges) {
    int n = static_cast<int>(coedges.size());
    if (cover_trace_on(30)) vorn_printf("...boundary has %d sides\n", n);
    std::vector<std::unique_ptr<curve>> copies;
    std::vector<const curve*> curves;
    std::vector<double> starts, ends;
    for (COEDGE* k : coedges) {
        EDGE* e = k->edge();
        copies.emplace_back(e->geometry()->equation().make_copy());
        if (k->sense() != e->sense()) copies.back()->negate();
        double t0 = e->start_param(), t1 = e->end_param();
        if (k->sense() == REVERSED) {
            double t = t0;
            t0 = -t1;
            t1 = -t;
        }
        curves.push_back(copies.back().get());
        starts.push_back(t0);
        ends.push_back(t1);
    }
    std::unique_ptr<spline> patch(qz_n_sided_sf(n, curves.data(), starts.data(), ends.data(), n_sided_cover_tolerance()));
    if (patch == nullptr) return 0;
    face->set_geometry(new SPLINE(*patch));
    const surface& on = face->geometry()->equation();
    for (int i = 0; i < n; ++i) set_side_pcurve(coedges[i], i, n, on, starts[i], ends[i]);
    return 1;
}

// Three or four boundary curves: curves 0 and 1 run along the loop, 2 and 3 against it.
int boundary_curve_cover(FACE* face, const std::vector<COEDGE*>& coedges) {
    int n = static_cast<int>(coedges.size());
    std::vector<bs3_curve> curves;
    bs3_surface sur = nullptr;
    error_block(
        [&] {
            for (int j = 0; j < n; ++j) {
                COEDGE* k = coedges[j];
                EDGE* e = k->edge();
                double t0 = e->start_param(), t1 = e->end_param();
                if (e->sense() == REVERSED) {
                    t0 = -t0;
                    t1 = -t1;
                }
                bs3_curve bs = bs3_curve_make_cur(e->geometry()->equation(), std::min(t0, t1), std::max(t0, t1));
                curves.push_back(bs);
                if (bs == nullptr) return;
                if (e->sense() == REVERSED) bs3_curve_reverse(bs);
                bool against = k->sense() == REVERSED;
                if (j >= 2) against = !against;
                if (against) bs3_curve_reverse(bs);
            }
            sur = n == 3 ? bs3_surface_3crv(curves[0], curves[1], curves[2])
                         : bs3_surface_4crv(curves[0], curves[1], curves[2], curves[3]);
        },
        [&] { free_curves(curves); }, /*always_cleanup=*/true);
    if (sur == nullptr) return 0;
    face->set_geometry(new SPLINE(spline(sur)));
    const surface& on = face->geometry()->equation();
    for (COEDGE* k : coedges) {
        k->set_geometry(nullptr);
        EDGE* e = k->edge();
        if (is_INTCURVE(e->geometry())) {
            // The edge's spline curve is made to lie on the new patch (and on nothing else), so
            // that its pcurve is found along the patch's parameter boundary.
            const auto& old = static_cast<const intcurve&>(e->geometry()->equation());
            intcurve remade(bs3_curve_copy(old.cur()), 0.0, &on, nullptr);
            if (old.reversed()) remade.negate();
            e->set_geometry(new INTCURVE(remade));
        }
        zq_add_pcurve_to_coedge(k, 1, bndy_find);
    }
    return 1;
}

}  // namespace

int spline_from_face(FACE* face) {
    if (cover_trace_on(20)) vorn_printf("spline_from_face\n");
    std::vector<COEDGE*> coedges = single_loop(face);
    if (coedges.empty()) return 0;
    int n = static_cast<int>(coedges.size());
    int made = (n == 3 || n == 4) && !new_cover_option.on() ? boundary_curve_cover(face, coedges)
                                                             : n_sided_cover(face, coedges);
    if (made && cover_trace_on(30)) debug_entity(face, debug_file_ptr);
    return made;
}

spline* qz_n_sided_sf(int n, const curve* const curves[], const double starts[], const double ends[],
                      double tolerance) {
    if (n < 3) return nullptr;
    for (int i = 0; i < n; ++i) {
        int j = (i + 1) % n;
        if (are_parallel(curves[i]->eval_direction(ends[i]), curves[j]->eval_direction(starts[j]), resnor))
            return nullptr;
    }
    // The n-sided vertex-blend surface over the boundaries, with no cross tangents and no
    // fullness: the patch blends the boundary points themselves (docs/covering.md).
    std::unique_ptr<spline> patch;
    VBL_SURF* definition = nullptr;
    error_block(
        [&] {
            definition = new VBL_SURF(n);
            patch = std::make_unique<spline>(definition);
            for (int i = 0; i < n; ++i)
                definition->set_geometry(i, *curves[i], starts[i], ends[i], /*fullness=*/0.0, /*tangent=*/0);
            // A kernel spline has no shape until it is approximated, so a tolerance of 0 asks
            // for the kernel's fit tolerance rather than no approximation.
            if (definition->make_sur(std::max(tolerance, 0.0), NULL_REF, 0, -1.0) == nullptr) patch.reset();
        },
        [&] {
            // Until the spline owns it, the definition is freed on its own.
            if (patch == nullptr) delete definition;
        },
        /*always_cleanup=*/false);
    return patch.release();
}
