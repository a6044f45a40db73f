// Whole blends through api_blend_edges: a round of radius 1 on one edge of a 10 x 10 x 10
// block, and rounds of radius 0.5 on the 20 top hole edges of a 50 x 40 x 4 plate. Each pass
// blends a fresh copy of the body (made outside the timing); reported with the result's faces
// and edges, so a speed-up never comes from building less.
#include <benchmark/benchmark.h>

#include "makrin.hxx"
#include "plate_with_holes.hxx"
#include "rondix.hxx"
#include "setrix.hxx"
#include "solcore/copy.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/topology_queries.hxx"

namespace {

BODY* block_body(ENTITY_LIST& edges) {
    BODY* body = nullptr;
    api_make_cuboid(10, 10, 10, body);
    ENTITY_LIST all;
    get_edges(body, all);
    edges.add(all[0]);
    return body;
}

BODY* plate_body(ENTITY_LIST& edges) { return plate_with_twenty_holes(edges); }

void blend_whole(benchmark::State& state, BODY* (*make)(ENTITY_LIST&), double radius) {
    initialize_blending();
    int faces = 0, edges_after = 0, blended = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ENTITY_LIST edges;
        BODY* body = make(edges);
        blended = edges.count();
        state.ResumeTiming();
        outcome got = api_blend_edges(edges, radius);
        state.PauseTiming();
        if (!got.ok()) {
            state.SkipWithError(got.error_ident());
            body->lose();
            break;
        }
        ENTITY_LIST f, e;
        get_faces(body, f);
        get_edges(body, e);
        faces = f.iteration_count();
        edges_after = e.iteration_count();
        body->lose();
        flush_lost_entities();
        state.ResumeTiming();
    }
    state.counters["blended_edges"] = blended;
    state.counters["result_faces"] = faces;
    state.counters["result_edges"] = edges_after;
    terminate_blending();
}

void BM_blend_block_edge(benchmark::State& state) { blend_whole(state, block_body, 1.0); }
void BM_blend_plate_twenty_holes(benchmark::State& state) { blend_whole(state, plate_body, 0.5); }

}  // namespace

BENCHMARK(BM_blend_block_edge)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_blend_plate_twenty_holes)->Unit(benchmark::kMillisecond);
