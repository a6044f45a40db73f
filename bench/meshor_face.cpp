// Face meshing throughput: a sphere patch and a cylinder patch meshed to a surface and normal
// tolerance from boundaries discretised to the same tolerance, and a planar star with a hole.
// Each run reports the triangles made, so that a speed-up is never bought with a coarser mesh.

#include <benchmark/benchmark.h>

#include <cmath>

#include "face_mesher_support.hxx"
#include "solcore/cone.hxx"
#include "solcore/plane.hxx"
#include "solcore/sphere.hxx"
#include "mesh_engine/face_mesher.hxx"
#include "mesh_engine/par_values.hxx"
#include "mesh_engine/vu_array.hxx"
#include "mesh_engine/vu_graph.hxx"
#include "output/face_output.hxx"
#include "pipeline/boundary_exchange.hxx"

namespace {

// Only faces with a loop of exactly three nodes count; a larger polygon adds nothing and is not
// split into triangles.
int count_triangles(YF_VU_SET* set) {
    int n = 0;
    for (YF_VU_NODE* f : interior_faces(set)) n += yf_vu_face_loop_size(f) == 3 ? 1 : 0;
    return n;
}

// Takes a plain function pointer, so the lambdas passed in must capture nothing and return exactly
// a unique_ptr to surface.
void mesh_curved(benchmark::State& state, std::unique_ptr<surface> (*make)(), PAR_POS low, PAR_POS high,
                 int pieces) {
    // The argument is the reciprocal of the tolerance: 200 gives 0.005 and 1000 gives 0.001.
    const double surface_tol = 1.0 / static_cast<double>(state.range(0));
    int triangles = 0;
    for (auto _ : state) {
        // Each iteration builds its own surface, face and boundary, and the timer is never paused,
        // so that setup and the count are in the figure too.
        test_mesh_face face(make(), false);
        // The corners run counter-clockwise in (u, v), starting at low.
        face.add_loop({low, {high.u, low.v}, high, {low.u, high.v}}, pieces);
        meshface(&face, YF_GRID_NONE, YF_TRIANG_ALL, YF_ADJUST_NONE, 0, 0.0, surface_tol, 10.0, 0.0, 1);
        triangles = count_triangles(face.vu_set());
    }
    state.counters["triangles"] = triangles;
    state.counters["surface_tol"] = surface_tol;
}

// The parameter ranges, 2.4 and 5.0, both stay short of a full turn of 2 pi.
void BM_SpherePatch(benchmark::State& state) {
    mesh_curved(state, [] { return std::unique_ptr<surface>(new sphere(position(0, 0, 0), 2.0)); }, {-1.2, -2.5},
                {1.2, 2.5}, 48);
}
BENCHMARK(BM_SpherePatch)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_CylinderPatch(benchmark::State& state) {
    mesh_curved(state, [] { return std::unique_ptr<surface>(new cone()); }, {0, -2.5}, {4, 2.5}, 48);
}
BENCHMARK(BM_CylinderPatch)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_PlanarStarWithHole(benchmark::State& state) {
    const int points = static_cast<int>(state.range(0));
    int triangles = 0;
    for (auto _ : state) {
        test_mesh_face face(std::make_unique<plane>(position(0, 0, 0), unit_vector(0, 0, 1)), true);
        std::vector<PAR_POS> star;
        // Even indices are tips at radius 5 and odd ones notches at radius 3, half a tip spacing
        // apart; 50 points give 100 vertices, counter-clockwise.
        for (int i = 0; i < 2 * points; ++i) {
            const double a = 3.14159265358979 * i / points;
            const double r = (i % 2) ? 3.0 : 5.0;
            star.push_back(PAR_POS(r * std::cos(a), r * std::sin(a)));
        }
        face.add_loop(star, 4);
        // The hole runs clockwise, opposite to the star, and its corners lie about 1.41 from the
        // centre, well inside the notches at 3.
        face.add_loop({{-1, -1}, {-1, 1}, {1, 1}, {1, -1}}, 8);
        meshface(&face, YF_GRID_NONE, YF_TRIANG_ALL, YF_ADJUST_NONE, 0, 0.0, 0.0, 0.0, 0.0, 0);
        triangles = count_triangles(face.vu_set());
    }
    state.counters["triangles"] = triangles;
}
BENCHMARK(BM_PlanarStarWithHole)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
