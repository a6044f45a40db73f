// Rounds whose end curves run through a point where their two surfaces touch: unequal rounds
// (radius 1 along y, 1.5 along x) at a corner of the 10-block, whose curve ends where both touch
// the top face, and a round of radius 2 on a top side edge of the block united with the upright
// cylinder tangent to its side faces, whose end curve starts where the round touches the cylinder.
// Reported with the result's faces and failures, so a speed-up never comes from building less.
#include <benchmark/benchmark.h>

#include <cmath>

#include "body_counts.hxx"
#include "makrin.hxx"
#include "rondix.hxx"
#include "setrix.hxx"
#include "solcore/copy.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/topology_queries.hxx"

namespace {

// The edge of the body whose ends both satisfy `at`.
template <class Test>
EDGE* edge_where(BODY* body, Test at) {
    ENTITY_LIST edges;
    get_edges(body, edges);
    for (int i = 0; i < edges.count(); ++i) {
        auto* e = static_cast<EDGE*>(edges[i]);
        if (at(e->start_pos()) && at(e->end_pos())) return e;
    }
    return nullptr;
}

// Times `blend` on the body `make` builds (with the edges it lists), each iteration on a new
// body; reports the result's faces and the failures.
template <class Make>
void time_blend(benchmark::State& state, Make make, outcome (*blend)(ENTITY_LIST&)) {
    initialize_constructors();
    initialize_blending();
    int faces = 0, failures = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ENTITY_LIST edges;
        BODY* body = make(edges);
        state.ResumeTiming();
        const outcome got = blend(edges);
        state.PauseTiming();
        if (!got.ok()) ++failures;
        faces = count_body(body).faces;
        body->lose();
        flush_lost_entities();
        state.ResumeTiming();
    }
    state.counters["faces"] = faces;
    state.counters["failures"] = failures;
    terminate_blending();
}

void unequal_rounds_at_a_mitred_corner(benchmark::State& state) {
    auto make = [](ENTITY_LIST& both) {
        BODY* body = nullptr;
        api_make_cuboid(10, 10, 10, body);
        EDGE* along_y = edge_where(body, [](const position& p) { return std::fabs(p.x() - 5) < 1e-9 && std::fabs(p.z() - 5) < 1e-9; });
        EDGE* along_x = edge_where(body, [](const position& p) { return std::fabs(p.y() - 5) < 1e-9 && std::fabs(p.z() - 5) < 1e-9; });
        ENTITY_LIST first, second;
        first.add(along_y);
        second.add(along_x);
        both.add(along_y);
        both.add(along_x);
        api_set_const_rounds(first, 1.0, 0, 0, 0, 0, 1, 1);
        api_set_const_rounds(second, 1.5, 0, 0, 0, 0, 1, 1);
        return body;
    };
    time_blend(state, make, [](ENTITY_LIST& edges) { return api_fix_blends(edges); });
}
BENCHMARK(unequal_rounds_at_a_mitred_corner)->Unit(benchmark::kMillisecond);

void round_into_a_tangent_cylinder(benchmark::State& state) {
    auto make = [](ENTITY_LIST& edge) {
        BODY* body = nullptr;
        BODY* cylinder = nullptr;
        api_make_cuboid(10, 10, 10, body);
        api_solid_cylinder_cone(position(0, 5, -5), position(0, 5, 5), 5, 5, 5, nullptr, cylinder);
        api_unite(cylinder, body);
        edge.add(edge_where(body, [](const position& p) { return std::fabs(p.x() - 5) < 1e-9 && p.z() > 5 - 1e-9; }));
        return body;
    };
    time_blend(state, make, [](ENTITY_LIST& edges) { return api_blend_edges(edges, 2.0); });
}
BENCHMARK(round_into_a_tangent_cylinder)->Unit(benchmark::kMillisecond);

}  // namespace
