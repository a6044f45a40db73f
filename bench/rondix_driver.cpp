// Blend stage two and completion on their own, on a planar sheet that cuts the corner edge of a
// 10 x 10 x 10 block off as a chamfer of range 1 (a sheet face marked as a convex blend face).
// Reported with the graph's coedges and the result's faces, so a speed-up never comes from
// doing less.
#include <benchmark/benchmark.h>

#include "makrin.hxx"
#include "rondix.hxx"
#include "setrix.hxx"
#include "solcore/topology_queries.hxx"

namespace {

struct corner_sheet {
    BODY* blank = nullptr;
    BODY* sheet = nullptr;
    corner_sheet() {
        api_make_cuboid(10, 10, 10, blank);
        FACE* face = nullptr;
        api_make_plface(position(3, -7, 6), position(3, 7, 6), position(7, -7, 2), face);
        sheet = sheet_from_face(face);
        face->lose();
        new ATTRIB_EXPBLEND(sheet->lump()->shell()->first_face(), nullptr, bl_ed_convex);
    }
    ~corner_sheet() {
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
        corner_sheet model;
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
        corner_sheet model;
        init_attrib_efint_list(1);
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
