// The blending benchmarks' timing loop: each pass blends a fresh body made outside the timing,
// and the result's faces (and, where asked, its volume) are reported, so a speed-up never comes
// from building less.
#pragma once

#include <benchmark/benchmark.h>

#include "body_volume.hxx"
#include "makrin.hxx"
#include "rondix.hxx"
#include "solcore/topology_queries.hxx"

// Times `run` on the list that `prepare` fills on the body it makes (untimed), and reports the
// result's faces, and its volume when `with_volume` is set.
template <class Prepare, class Run>
void time_blending(benchmark::State& state, Prepare prepare, Run run, bool with_volume = false) {
    initialize_constructors();
    initialize_blending();
    int faces = 0;
    double volume = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        ENTITY_LIST list;
        BODY* body = prepare(list);
        state.ResumeTiming();
        outcome done = run(list);
        state.PauseTiming();
        if (!done.ok()) {
            state.SkipWithError(done.error_ident());
            body->lose();
            break;
        }
        ENTITY_LIST f;
        get_faces(body, f);
        faces = f.iteration_count();
        if (with_volume) {
            double accuracy = 0.0;
            volume = body_volume_to(body, 0.0, accuracy);
        }
        body->lose();
        state.ResumeTiming();
    }
    state.counters["faces"] = faces;
    if (with_volume) state.counters["volume"] = volume;
    terminate_blending();
}
