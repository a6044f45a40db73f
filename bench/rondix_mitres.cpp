// Mitred block corners: api_blend_edges with radius 1 on the two edges along x and y at the
// corner of a 10 x 10 x 10 block whose third edge is unblended. Reported with the result's
// faces, edges and vertices, so a speed-up never comes from building less.
#include <benchmark/benchmark.h>

#include "body_counts.hxx"
#include "makrin.hxx"
#include "rondix.hxx"
#include "solcore/copy.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/topology_queries.hxx"

namespace {

// The edge from the corner (0, 0, 0) along the direction.
EDGE* edge_along(BODY* body, const vector& dir) {
    ENTITY_LIST edges;
    get_edges(body, edges);
    const position origin(0, 0, 0);
    for (int i = 0; i < edges.count(); ++i) {
        auto* e = static_cast<EDGE*>(edges[i]);
        position a = e->start_pos(), b = e->end_pos();
        if ((a - origin).len() > 1e-9) std::swap(a, b);
        if ((a - origin).len() < 1e-9 && ((b - a) - 10.0 * dir).len() < 1e-9) return e;
    }
    return nullptr;
}

void mitred_corner(benchmark::State& state) {
    initialize_constructors();
    initialize_blending();
    int faces = 0, edges = 0, vertices = 0, failures = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BODY* body = nullptr;
        api_make_cuboid(10, 10, 10, body);
        api_transform_entity(body, translate_transf(vector(5, 5, 5)));
        ENTITY_LIST two;
        two.add(edge_along(body, vector(1, 0, 0)));
        two.add(edge_along(body, vector(0, 1, 0)));
        state.ResumeTiming();
        outcome got = api_blend_edges(two, 1.0);
        state.PauseTiming();
        if (!got.ok()) ++failures;
        const body_counts n = count_body(body);
        faces = n.faces;
        edges = n.edges;
        vertices = n.vertices;
        body->lose();
        flush_lost_entities();
        state.ResumeTiming();
    }
    state.counters["faces"] = faces;
    state.counters["edges"] = edges;
    state.counters["vertices"] = vertices;
    state.counters["failures"] = failures;
    terminate_blending();
    terminate_constructors();
}
BENCHMARK(mitred_corner)->Unit(benchmark::kMillisecond);

}  // namespace
