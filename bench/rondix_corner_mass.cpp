// Mass properties over the n-sided corner patch: a 10 block whose corner edges take rounds of
// 1, 1.5 and 2 meeting in a vertex blend, a spline patch at the corner, measured by
// api_body_mass_pr (volume alone) at relative accuracies of 1e-4, 1e-6 and 1e-9. The counters
// report the body's faces, the volume and the reported error, so that a speed-up never comes
// from measuring less.
#include <benchmark/benchmark.h>

#include <cmath>

#include "body_volume.hxx"
#include "makrin.hxx"
#include "rondix.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/topology_queries.hxx"

namespace {

// The block with its corner at (5, 5, 5) rounded 1, 1.5 and 2 on its three edges there and a
// vertex blend at the corner; null when the blend fails.
BODY* block_with_patch_corner() {
    BODY* body = nullptr;
    if (!api_make_cuboid(10, 10, 10, body).ok()) return nullptr;
    const position corner(5, 5, 5);
    ENTITY_LIST all, three;
    get_edges(body, all);
    VERTEX* vertex = nullptr;
    for (int i = 0; i < all.count(); ++i) {
        auto* e = static_cast<EDGE*>(all[i]);
        for (VERTEX* v : {e->start(), e->end()})
            if ((v->geometry()->coords() - corner).len() < 1e-9) {
                three.add(e);
                vertex = v;
            }
    }
    const double radii[3] = {1.0, 1.5, 2.0};
    bool made = three.count() == 3 && vertex != nullptr;
    for (int i = 0; made && i < 3; ++i) {
        ENTITY_LIST one;
        one.add(three[i]);
        made = api_set_const_rounds(one, radii[i], 0, 0, 0, 0, 1, 1).ok();
    }
    made = made && api_set_vblend(vertex, 1.0, 0.0, slope_continuous, bl_v_unset).ok();
    ENTITY_LIST graph;
    made = made && api_blend_graph(three[0], graph).ok() && api_fix_blends(graph).ok();
    if (!made) {
        body->lose();
        return nullptr;
    }
    return body;
}

void BM_mass_n_sided_corner(benchmark::State& state) {
    initialize_constructors();
    initialize_blending();
    BODY* body = block_with_patch_corner();
    if (body == nullptr) {
        state.SkipWithError("the corner did not blend");
        return;
    }
    const double asked = std::pow(10.0, -static_cast<double>(state.range(0)));
    double volume = 0, accuracy = 0;
    for (auto _ : state) volume = body_volume_to(body, asked, accuracy);
    ENTITY_LIST faces;
    get_faces(body, faces);
    state.counters["faces"] = faces.count();
    state.counters["volume"] = volume;
    state.counters["accuracy"] = accuracy;
    body->lose();
    terminate_blending();
}

}  // namespace

BENCHMARK(BM_mass_n_sided_corner)->Arg(4)->Arg(6)->Arg(9)->Unit(benchmark::kMillisecond);
