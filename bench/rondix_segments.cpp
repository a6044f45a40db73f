// Cutting a constant round into segments (edge_ffblend_segments): on one edge of a 10 x 10 x 10
// block (an analytic cylinder round, one segment) and along a spline edge of the wiggle solid
// (a marched round on spline supports). Reported with the number of segments and of side
// intercepts, so a speed-up never comes from cutting less.
#include <benchmark/benchmark.h>

#include "makrin.hxx"
#include "rondix.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/topology_queries.hxx"

namespace {

struct round_on_edge {
    BODY* body = nullptr;
    EDGE* edge = nullptr;
    ATTRIB_CONST_ROUND* att = nullptr;
    ffblend_geom* geom = nullptr;
    round_on_edge(bool spline_edge) {
        initialize_constructors();
        if (spline_edge)
            api_wiggle(40, 40, 20, 1, 1, 1, 1, 1, body);
        else
            api_make_cuboid(10, 10, 10, body);
        ENTITY_LIST edges;
        get_edges(body, edges);
        for (int i = 0; i < edges.count() && edge == nullptr; ++i) {
            auto* e = static_cast<EDGE*>(edges[i]);
            bool curved = e->geometry() && e->geometry()->equation().type() == intcurve_type;
            if (curved == spline_edge) edge = e;
        }
        att = new ATTRIB_CONST_ROUND(edge, 1.0);
        api_frame("bench_geometry", [&] { geom = get_ffblend_geometry(att); });
    }
    ~round_on_edge() {
        if (geom) geom->remove();
        if (body) body->lose();
        flush_lost_entities();
        terminate_constructors();
    }
};

void segments(benchmark::State& state, bool spline_edge) {
    round_on_edge r(spline_edge);
    if (r.geom == nullptr) {
        state.SkipWithError("no round geometry");
        return;
    }
    int pieces = 0, intercepts = 0;
    for (auto _ : state) {
        ffsegment* chain = nullptr;
        api_frame("bench_segments",
                  [&] { chain = edge_ffblend_segments(r.geom, r.att, nullptr, nullptr, 0, 0, 0, 0, 0, 0); });
        pieces = intercepts = 0;
        for (ffsegment* s = chain; s != nullptr; s = s->next) {
            ++pieces;
            if (s->left_segside) intercepts += s->left_segside->num_incpts();
            if (s->right_segside) intercepts += s->right_segside->num_incpts();
        }
        for (ffsegment* s = chain; s != nullptr;) {
            ffsegment* next = s->next;
            delete s;
            s = next;
        }
    }
    state.counters["segments"] = pieces;
    state.counters["side_intercepts"] = intercepts;
}

void BM_SegmentsBlockEdgeRound(benchmark::State& state) { segments(state, false); }
void BM_SegmentsWiggleSplineEdgeRound(benchmark::State& state) { segments(state, true); }

} // namespace

BENCHMARK(BM_SegmentsBlockEdgeRound)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SegmentsWiggleSplineEdgeRound)->Unit(benchmark::kMicrosecond);
