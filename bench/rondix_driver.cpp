// Blend stage two and completion on their own, on the sheet of a round of radius 1 on one edge
// of a 10 x 10 x 10 block, made as api_fix_blends makes it (the blend-one driver over the edge's
// round). Reported with the graph's coedges and the result's faces, so a speed-up never comes
// from doing less.
#include <benchmark/benchmark.h>

#include "makrin.hxx"
#include "rondix.hxx"
#include "setrix.hxx"
#include "solcore/topology_queries.hxx"

namespace {

struct round_sheet {
    BODY* blank = nullptr;
    BODY* sheet = nullptr;
    round_sheet() {
        api_make_cuboid(10, 10, 10, blank);
        ENTITY_LIST edges, one;
        get_edges(blank, edges);
        one.add(edges[0]);
        api_set_const_rounds(one, 1.0, 0, 0, 0, 0, 1, 1);
        ENTITY_LIST blends;
        blends.add(find_ffblend(edges[0]));
        init_attrib_efint_list(1);
        sheet = make_sheet_from_blend_list(blends);
    }
    ~round_sheet() {
        if (sheet != nullptr && !sheet->is_lost()) sheet->lose();
        if (blank != nullptr && !blank->is_lost()) blank->lose();
        init_attrib_efint_list(1);
        flush_lost_entities();
    }
};

int graph_coedges(BODY* graph) {
    ENTITY_LIST coedges;
    get_coedges(graph, coedges);
    return coedges.iteration_count();
}

void BM_blend_stage_two(benchmark::State& state) {
    initialize_blending();
    int coedges = 0;
    for (auto _ : state) {
        state.PauseTiming();
        round_sheet model;
        state.ResumeTiming();
        BODY* graph = blend_stage_two(model.sheet, model.blank);
        state.PauseTiming();
        coedges = graph_coedges(graph);
        graph->lose();
        state.ResumeTiming();
    }
    state.counters["graph_coedges"] = coedges;
    terminate_blending();
}
BENCHMARK(BM_blend_stage_two)->Unit(benchmark::kMicrosecond);

void BM_complete_blends(benchmark::State& state) {
    initialize_blending();
    int faces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        round_sheet model;
        BODY* graph = blend_stage_two(model.sheet, model.blank);
        state.ResumeTiming();
        complete_blends(graph, model.sheet, model.blank);
        state.PauseTiming();
        model.sheet = nullptr;
        ENTITY_LIST list;
        get_faces(model.blank, list);
        faces = list.iteration_count();
        state.ResumeTiming();
    }
    state.counters["result_faces"] = faces;
    terminate_blending();
}
BENCHMARK(BM_complete_blends)->Unit(benchmark::kMicrosecond);

}  // namespace
