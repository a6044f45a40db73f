// Faceting benchmarks on the shapes users compare against other kernels: a sphere of radius 10
// at three surface tolerances, a torus 10/2, a cone and a block, and a block with a cylindrical
// hole face set (a tube: block faces and a cylinder), each with the refinement's defaults (a
// grid) and with every face triangulated. Each reports its triangles and the measured largest
// deviation from the true surfaces, so that speed is never bought by doing less.
#include <benchmark/benchmark.h>

#include <cmath>

#include "closed_spline_bodies.hxx"
#include "pinched_torus_spline.hxx"
#include "faceting_checks.hxx"
#include "makrin.hxx"
#include "meshor.hxx"
#include "setrix.hxx"
#include "solcore/values.hxx"
#include "solcore/copy.hxx"
#include "solcore/sphere.hxx"

namespace {

struct faceter_session {
    faceter_session() { api_initialize_faceter(); }
    ~faceter_session() { api_terminate_faceter(); }
};

// With `grid` the refinement keeps its defaults (a grid inside each face, triangles at its
// fringe); otherwise every face is triangulated and refined without a grid.
// With `measure` the deviation is measured against that surface rather than the faces' own.
void facet_body(benchmark::State& state, BODY* body, double surface_tol, double normal_tol, bool grid = false,
                const surface* measure = nullptr) {
    faceter_session session;
    REFINEMENT* r = nullptr;
    api_create_refinement(r);
    if (!grid) {
        r->set_triang_mode(YF_TRIANG_ALL);
        r->set_grid_mode(YF_GRID_NONE);
    }
    r->set_surface_tol(surface_tol);
    r->set_normal_tol(normal_tol);
    api_set_default_refinement(r);
    global_mesh_collector last;
    for (auto _ : state) {
        global_mesh_collector mesh;
        api_set_mesh_manager(&mesh);
        if (!api_facet_entity(body).ok()) state.SkipWithError("faceting failed");
        api_set_mesh_manager(nullptr);
        benchmark::DoNotOptimize(mesh.polygons.data());
        state.PauseTiming();
        last = std::move(mesh);
        state.ResumeTiming();
    }
    state.counters["triangles"] = last.triangle_count();
    int split = 0;  // triangles with every polygon split into triangles (a grid face gives two)
    for (const auto& p : last.polygons) split += static_cast<int>(p.nodes.size()) - 2;
    state.counters["triangles_split"] = split;
    state.counters["max_deviation"] = last.max_deviation_from(measure);
    state.counters["open_edges"] = last.open_or_misoriented_edges();
    api_set_default_refinement(nullptr);
    r->remove(1);
    api_del_entity(body);
}

void BM_FacetSphere(benchmark::State& state) {
    BODY* sphere = nullptr;
    api_make_sphere(10, sphere);
    const double tol = state.range(0) == 0 ? 0.1 : state.range(0) == 1 ? 0.01 : 0.001;
    facet_body(state, sphere, tol, 28.65);
}
BENCHMARK(BM_FacetSphere)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_FacetTorus(benchmark::State& state) {
    BODY* torus = nullptr;
    api_make_torus(10, 2, torus);
    facet_body(state, torus, 0.01, 28.65);
}
BENCHMARK(BM_FacetTorus)->Unit(benchmark::kMillisecond);

void BM_FacetSphereGrid(benchmark::State& state) {
    BODY* sphere = nullptr;
    api_make_sphere(10, sphere);
    const double tol = state.range(0) == 0 ? 0.1 : state.range(0) == 1 ? 0.01 : 0.001;
    facet_body(state, sphere, tol, 28.65, /*grid=*/true);
}
BENCHMARK(BM_FacetSphereGrid)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The torus 10/2 at 0.1 (argument 0), 0.01 (argument 1) and 0.001 (argument 2).
void BM_FacetTorusGrid(benchmark::State& state) {
    BODY* torus = nullptr;
    api_make_torus(10, 2, torus);
    const double tol = state.range(0) == 0 ? 0.1 : state.range(0) == 1 ? 0.01 : 0.001;
    facet_body(state, torus, tol, 28.65, /*grid=*/true);
}
BENCHMARK(BM_FacetTorusGrid)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A spline face: the torus 10/2 with its face's surface replaced by a doubly periodic B-spline
// fitted exactly to it, at 0.1 (argument 0) and 0.01 (argument 1) with the spline defaults.
void BM_FacetSplineTorusGrid(benchmark::State& state) {
    BODY* torus = nullptr;
    api_make_torus(10, 2, torus);
    if (!put_face_on_periodic_spline(torus)) state.SkipWithError("no spline fitted");
    facet_body(state, torus, state.range(0) == 0 ? 0.1 : 0.01, 28.65, /*grid=*/true);
}
BENCHMARK(BM_FacetSplineTorusGrid)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The cone of a frustum r8 to r3, h20, and a block, at 0.01 with the defaults: grids on planes
// and on the cone's circles.
void BM_FacetConeAndBlockGrid(benchmark::State& state) {
    BODY* body = nullptr;
    if (state.range(0) == 0) api_make_frustum(20, 8, 8, 3, body);
    else api_make_cuboid(40, 30, 20, body);
    facet_body(state, body, 0.01, 28.65, /*grid=*/true);
}
BENCHMARK(BM_FacetConeAndBlockGrid)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A cylinder r5 h20 and a cone r6 to its apex h20 (with their planar ends), at 0.01 with the
// defaults.
void BM_FacetCylinderAndConeGrid(benchmark::State& state) {
    BODY* body = nullptr;
    if (state.range(0) == 0) api_make_frustum(20, 5, 5, 5, body);
    else api_make_frustum(20, 6, 6, 0, body);
    facet_body(state, body, 0.01, 28.65, /*grid=*/true);
}
BENCHMARK(BM_FacetCylinderAndConeGrid)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The torus 10/2 cut by a block (a block 30 x 30 x 30 moved 20 along x taken away: its face
// x = 5 cuts the tube twice): torus faces bounded by model edges, at 0.1 (argument 0) and 0.01
// (argument 1) with the defaults.
void BM_FacetTorusCutByBlockGrid(benchmark::State& state) {
    BODY* torus = nullptr;
    BODY* block = nullptr;
    api_make_torus(10, 2, torus);
    api_make_cuboid(30, 30, 30, block);
    api_apply_transf(block, translate_transf(vector(20, 0, 0)));
    if (!api_subtract(block, torus).ok()) state.SkipWithError("no cut torus");
    facet_body(state, torus, state.range(0) == 0 ? 0.1 : 0.01, 28.65, /*grid=*/true);
}
BENCHMARK(BM_FacetTorusCutByBlockGrid)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The half (x < 0) of a thin lemon torus (major -0.6, minor 1) left by a block taken away through
// its two axis points: a torus face with a collapsed side at each axis point and a plane face,
// at 0.1 (argument 0) and 0.01 (argument 1) with the defaults.
void BM_FacetThinLemonHalfGrid(benchmark::State& state) {
    BODY* lemon = nullptr;
    BODY* block = nullptr;
    api_make_torus(-0.6, 1, lemon);
    api_make_cuboid(10, 10, 10, block);
    api_apply_transf(block, translate_transf(vector(5, 0, 0)));
    if (!api_subtract(block, lemon).ok()) state.SkipWithError("no lemon half");
    facet_body(state, lemon, state.range(0) == 0 ? 0.1 : 0.01, 28.65, /*grid=*/true);
}
BENCHMARK(BM_FacetThinLemonHalfGrid)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The doubly periodic spline torus pinched to a pole, less the 10-cube below the plane through
// the x axis (and so the pole) at 30 degrees to z = 0: a spline face bounded by a loop round the
// tube and the seam's piece from it to the pole, and a plane face, at 0.01 (argument 0) and 0.001
// (argument 1) with the defaults.
void BM_FacetPinchedTorusHalfAtAnAngleGrid(benchmark::State& state) {
    BODY* torus = one_face_spline_body(pinched_torus_spline(), [](const position& p) {
        return std::hypot(std::hypot(p.x(), p.y()) - 3.0, p.z()) - 0.5;
    });
    BODY* block = nullptr;
    api_make_cuboid(10, 10, 10, block);
    api_apply_transf(block, translate_transf(vector(0, 0, -5)));
    api_apply_transf(block, rotate_transf(M_PI / 6, vector(1, 0, 0)));
    if (torus == nullptr || !api_subtract(block, torus).ok()) state.SkipWithError("no pinched torus half");
    facet_body(state, torus, state.range(0) == 0 ? 0.01 : 0.001, 28.65, /*grid=*/true);
}
BENCHMARK(BM_FacetPinchedTorusHalfAtAnAngleGrid)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Splines with a pole on two sides of their box: the sphere r10 as an exact rational spline
// (arguments 0 and 1, at 0.1 and 0.01) and fitted bicubically within 1e-4 (arguments 2 and 3),
// their u ends poles, with the defaults.
void BM_FacetSplineSphereGrid(benchmark::State& state) {
    double fit = 0.0;
    const sphere round(position(0, 0, 0), 10.0);
    const bool exact = state.range(0) < 2;
    BODY* body = one_face_spline_body(closed_whole_surface(round, exact, exact ? 0.0 : 1e-4, fit, /*periodic=*/false),
                                      [](const position& p) { return (p - position(0, 0, 0)).len() - 10.0; });
    if (body == nullptr) {
        state.SkipWithError("no spline sphere");
        return;
    }
    // Measured against the sphere itself, the surface the spline stands for (the fit adds at most
    // 1e-4; the measure on the spline agrees within it, tests/meshor/pole_on_seam_test.cpp).
    facet_body(state, body, state.range(0) % 2 == 0 ? 0.1 : 0.01, 28.65, /*grid=*/true, &round);
}
BENCHMARK(BM_FacetSplineSphereGrid)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// Whole apple (major 5, minor 10; argument 0 at 0.1, 1 at 0.01) and lemon (major -5, minor 10;
// arguments 2 and 3) tori with the defaults: each meets its axis at two cone-like points.
void BM_FacetAppleAndLemonGrid(benchmark::State& state) {
    BODY* torus = nullptr;
    api_make_torus(state.range(0) < 2 ? 5.0 : -5.0, 10.0, torus);
    facet_body(state, torus, state.range(0) % 2 == 0 ? 0.1 : 0.01, 28.65, /*grid=*/true);
}
BENCHMARK(BM_FacetAppleAndLemonGrid)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// No Boolean exists yet to cut the hole, so the block with a hole is measured as its face set:
// a block and the cylinder of the hole through it, faceted in one run.
void BM_FacetBlockAndHoleCylinder(benchmark::State& state) {
    faceter_session session;
    BODY* block = nullptr;
    BODY* hole = nullptr;
    api_make_cuboid(40, 40, 20, block);
    api_make_frustum(20, 8, 8, 8, hole);
    REFINEMENT* r = nullptr;
    api_create_refinement(r);
    r->set_triang_mode(YF_TRIANG_ALL);
    r->set_grid_mode(YF_GRID_NONE);
    r->set_surface_tol(0.01);
    r->set_normal_tol(28.65);
    api_set_default_refinement(r);
    ENTITY_LIST both;
    both.add(block);
    both.add(hole);
    int triangles = 0;
    double deviation = 0.0;
    for (auto _ : state) {
        global_mesh_collector mesh;
        api_set_mesh_manager(&mesh);
        if (!api_facet_entities(block, &both).ok()) state.SkipWithError("faceting failed");
        api_set_mesh_manager(nullptr);
        state.PauseTiming();
        triangles = mesh.triangle_count();
        deviation = mesh.max_surface_deviation();
        state.ResumeTiming();
    }
    state.counters["triangles"] = triangles;
    state.counters["max_deviation"] = deviation;
    api_set_default_refinement(nullptr);
    r->remove(1);
    api_del_entity(block);
    api_del_entity(hole);
}
BENCHMARK(BM_FacetBlockAndHoleCylinder)->Unit(benchmark::kMillisecond);

}  // namespace
