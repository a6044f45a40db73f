// Benchmarks of blending: the closed-form geometry of a constant round and of a chamfer on an
// edge of a block, computed afresh each time (the cache dropped first). Each benchmark reports
// the kind of surface made and the number of its spring curves beside the time.
#include <benchmark/benchmark.h>

#include "makrin.hxx"
#include "rondix.hxx"
#include "solcore/entity.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

namespace {

struct started_library {
    started_library() { initialize_constructors(); }
    ~started_library() { terminate_constructors(); }
};

// A 10 x 10 x 10 block with the blend made by `set` on its first edge.
template <class Set>
void blend_on_block_edge(benchmark::State& state, Set&& set) {
    started_library started;
    BODY* block = make_parallelepiped(10, 10, 10);
    ENTITY_LIST edges;
    get_edges(block, edges);
    auto* edge = static_cast<EDGE*>(edges[0]);
    set(edge);
    auto* blend = find_ffblend(edge);
    int surface_type = -1, springs = 0;
    for (auto _ : state) {
        // Setting the stored face to none drops the cached geometry; the edge's faces serve.
        blend->set_left_face(nullptr);
        ffblend_geom* g = blend->find_ffblend_geometry(0, 0, nullptr, nullptr, NULL_REF);
        if (g == nullptr) {
            state.SkipWithError("no geometry");
            break;
        }
        surface_type = g->blend_surf != nullptr ? g->blend_surf->type() : -1;
        springs = g->left_spring.is_curve() + g->right_spring.is_curve();
        g->remove();
    }
    state.counters["surface_type"] = surface_type;
    state.counters["spring_curves"] = springs;
    block->lose();
}

void BM_RoundOnBlockEdge(benchmark::State& state) {
    blend_on_block_edge(state, [](EDGE* e) { set_const_round(e, 2.0); });
}
BENCHMARK(BM_RoundOnBlockEdge);

void BM_ChamferOnBlockEdge(benchmark::State& state) {
    blend_on_block_edge(state, [](EDGE* e) { set_const_chamfer(e, 2.0, 3.0); });
}
BENCHMARK(BM_ChamferOnBlockEdge);

}  // namespace
