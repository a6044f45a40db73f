// Benchmarks of blends resting on edges through the blending driver: the block (0, 0, 0)-(10, 8,
// 10)'s two top edges rounded concave with the help above (the segment under the arc taken
// away), radius 5, and the variable form, radius 5 to 6 along x. Each reports the faces and
// edges of the body made and its volume, so that a faster run is never one that made less.
#include <benchmark/benchmark.h>

#include "body_counts.hxx"
#include "body_volume.hxx"
#include "face_lookup.hxx"
#include "makrin.hxx"
#include "rondext.hxx"
#include "rondix/blending_api.hxx"
#include "solcore/copy.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/straight.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"
#include "solcore/var_radius_forms.hxx"

namespace {

struct started_library {
    started_library() { initialize_advanced_blending(); }
    ~started_library() { terminate_advanced_blending(); }
};

void blend_top_edges(benchmark::State& state, bool variable) {
    started_library started;
    int faces = 0, edges = 0;
    double volume = 0.0;
    for (auto _ : state) {
        BODY* b = nullptr;
        api_solid_block(position(0, 0, 0), position(10, 8, 10), b);
        change_body_trans(b, nullptr);
        // The top face's coedges along its edges y = 0 and y = 8.
        EDGE* front = coedge_through_facing(b, position(5, 0, 10), vector(0, 0, 1))->edge();
        EDGE* back = coedge_through_facing(b, position(5, 8, 10), vector(0, 0, 1))->edge();
        const position help(5, 4, 20);
        straight line(position(0, 4, 10), unit_vector(1, 0, 0), 1.0);
        line.limit(interval(0.0, 10.0));
        if (variable)
            api_set_ee_vr_blend(b, front, back, bl_convexity_concave, help, line, new var_rad_two_ends(5.0, 6.0),
                                nullptr, nullptr);
        else
            api_set_ee_cr_blend(b, front, back, bl_convexity_concave, help, 5.0);
        ENTITY_LIST ents;
        ents.add(b);
        const outcome fixed = api_fix_blends(ents);
        if (!fixed.ok()) state.SkipWithError(fixed.error_ident());
        state.PauseTiming();
        const body_counts made = count_body(b);
        faces = made.faces;
        edges = made.edges;
        double accuracy = 0.0;
        if (volume == 0.0) volume = body_volume_to(b, 1e-4, accuracy);
        b->lose();
        state.ResumeTiming();
    }
    state.counters["faces"] = faces;
    state.counters["edges"] = edges;
    state.counters["volume"] = volume;
}

void BM_BlockTopEdgesRoundFixBlends(benchmark::State& state) { blend_top_edges(state, false); }
BENCHMARK(BM_BlockTopEdgesRoundFixBlends)->Unit(benchmark::kMillisecond);

void BM_BlockTopEdgesVariableRoundFixBlends(benchmark::State& state) { blend_top_edges(state, true); }
BENCHMARK(BM_BlockTopEdgesVariableRoundFixBlends)->Unit(benchmark::kMillisecond);

}  // namespace
