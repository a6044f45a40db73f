// Clearance benchmarks: a block against a sphere and a torus against a sphere, at three
// resolutions. Each reports the error of the distance against its closed form, so that speed
// is never bought by a wrong answer.
#include <benchmark/benchmark.h>

#include <cmath>

#include "gapsor.hxx"
#include "makrin.hxx"
#include "solcore/copy.hxx"
#include "solcore/topology.hxx"

namespace {

struct clearance_session {
    clearance_session() { api_initialize_clearance(); }
    ~clearance_session() { api_terminate_clearance(); }
};

BODY* placed(BODY* body, const vector& offset) {
    api_apply_transf(body, translate_transf(offset));
    return body;
}

void measure(benchmark::State& state, BODY* a, BODY* b, double expected) {
    const double resolution = static_cast<double>(state.range(0)) * 1e-3;
    position p1, p2;
    double distance = 0.0;
    for (auto _ : state) {
        if (!api_check_solid_clearance(a, b, 0.0, resolution, p1, p2, distance).ok())
            state.SkipWithError("clearance failed");
        benchmark::DoNotOptimize(distance);
    }
    state.counters["resolution"] = resolution;
    state.counters["distance_error"] = std::fabs(distance - expected);
}

// A 2 x 2 x 2 block about the origin and a unit sphere off its top face: 1.5 apart.
void BM_BlockSphere(benchmark::State& state) {
    clearance_session session;
    BODY* block = nullptr;
    BODY* ball = nullptr;
    api_make_cuboid(2, 2, 2, block);
    api_make_sphere(1, ball);
    placed(ball, vector(0.3, 0.2, 3.5));
    measure(state, block, ball, 1.5);
    api_del_entity(block);
    api_del_entity(ball);
}

// A torus of radii 3 and 1 and a unit sphere beside it: sqrt(16.25) - 2 apart.
void BM_TorusSphere(benchmark::State& state) {
    clearance_session session;
    BODY* ring = nullptr;
    BODY* ball = nullptr;
    api_make_torus(3, 1, ring);
    api_make_sphere(1, ball);
    placed(ball, vector(0, -7, 0.5));
    measure(state, ring, ball, std::sqrt(16.25) - 2.0);
    api_del_entity(ring);
    api_del_entity(ball);
}

}  // namespace

// Resolution in thousandths: 0 (a 32nd of each face's box), 0.1 and 0.01.
BENCHMARK(BM_BlockSphere)->Arg(0)->Arg(100)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TorusSphere)->Arg(0)->Arg(100)->Arg(10)->Unit(benchmark::kMillisecond);
