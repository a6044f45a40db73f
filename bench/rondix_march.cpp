// Constant rounds along a spline edge of the wiggle solid, per edge: the marched round (ball
// centres, spine, springs and pipe) and the rolling-ball round (offset intersection and
// rolling-ball surface). Reported with the pipe's fit tolerance and the number of spans of the
// spine, so a speed-up never comes from a coarser fit.
#include <benchmark/benchmark.h>

#include "makrin.hxx"
#include "rondix.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/spline.hxx"
#include "solcore/topology_queries.hxx"

namespace {

struct wiggle_edge {
    BODY* body = nullptr;
    EDGE* edge = nullptr;
    wiggle_edge() {
        initialize_constructors();
        api_wiggle(40, 40, 20, 1, 1, 1, 1, 1, body);
        ENTITY_LIST edges;
        get_edges(body, edges);
        for (int i = 0; i < edges.count() && !edge; ++i) {
            auto* e = static_cast<EDGE*>(edges[i]);
            if (e->geometry() && e->geometry()->equation().type() == intcurve_type) edge = e;
        }
    }
    ~wiggle_edge() {
        if (body) body->lose();
        flush_lost_entities();
        terminate_constructors();
    }
};

void report(benchmark::State& state, ffblend_geom* g) {
    if (!g || !g->blend_surf) {
        state.SkipWithError("no round made");
        return;
    }
    state.counters["fitol"] = static_cast<const spline*>(g->blend_surf)->fitol();
    if (g->spine.is_curve() && g->spine.cur()->type() == intcurve_type)
        state.counters["spine_spans"] = bs3_curve_nspans(static_cast<const intcurve*>(g->spine.cur())->cur());
}

// Makes the round with `make` once per iteration, keeping the last one for the report.
template <class Make>
void round_per_edge(benchmark::State& state, const char* name, Make make) {
    wiggle_edge w;
    auto* att = new ATTRIB_CONST_ROUND(w.edge, 1.0);
    ffblend_geom* last = nullptr;
    for (auto _ : state) {
        if (last) last->remove();
        api_frame(name, [&] { last = make(att); });
    }
    report(state, last);
    if (last) last->remove();
}

void marched_round(benchmark::State& state) {
    round_per_edge(state, "march", [](ATTRIB_CONST_ROUND* att) {
        return att->march_ffround_geometry(0, 0, nullptr, nullptr, nullptr);
    });
}

void rolling_ball_round(benchmark::State& state) {
    round_per_edge(state, "rolling_ball",
                   [](ATTRIB_CONST_ROUND* att) { return rb_ffround_geometry(att, 0, 0, nullptr, nullptr, nullptr); });
}

}  // namespace

BENCHMARK(marched_round)->Unit(benchmark::kMillisecond);
BENCHMARK(rolling_ball_round)->Unit(benchmark::kMillisecond);
