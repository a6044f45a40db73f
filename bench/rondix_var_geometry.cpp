// Benchmarks of variable-radius blend geometry: one slice of the kernel's blend surface on
// plane-plane, plane-cylinder and cylinder-spline supports, and the whole geometry of a radius
// 1 to 2 blend on a block edge and of one swelling from 1 and back on a cylinder's circular edge. The slice count and the fit
// error are reported with the times.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "makrin.hxx"
#include "rondix.hxx"
#include "rondix/blend_geometry.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/cone.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/plane.hxx"
#include "solcore/spline.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"
#include "solcore/var_blend_surface.hxx"

namespace {

struct started_library {
    started_library() { initialize_blending(); }
    ~started_library() { terminate_blending(); }
};

// The floor z = 0 as a bicubic spline over [-10, 10]^2 with a gentle bump, for a spline support.
spline bumped_floor() {
    position net[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            net[i * 4 + j] = position(-10 + 20.0 * i / 3, -10 + 20.0 * j / 3, (i == 1 || i == 2) && j == 1 ? 0.2 : 0.0);
    const double knots[6] = {0, 0, 0, 1, 1, 1};
    int up = 0, vp = 0;
    return spline(bs3_surface_from_ctrlpts(3, 0, 0, up, 4, 3, 0, 0, vp, 4, net, nullptr, resabs, 6, knots, 6, knots,
                                           resnor));
}

void slice_bench(benchmark::State& state, var_blend_spl_sur& surf, double v0, double v1) {
    int n = 0;
    for (auto _ : state) {
        const double v = v0 + (v1 - v0) * ((n++ % 64) + 0.5) / 64.0;
        std::unique_ptr<v_bl_contacts> s(surf.eval_springs(v, 1, nullptr));
        benchmark::DoNotOptimize(s.get());
        if (!s) state.SkipWithError("no slice");
    }
}

void BM_get_slice_plane_plane(benchmark::State& state) {
    plane top(position(0, 0, 5), unit_vector(0, 0, 1)), side(position(5, 0, 0), unit_vector(1, 0, 0));
    straight edge(position(5, 0, 5), unit_vector(0, 1, 0));
    auto* rad = new var_rad_two_ends(1.0, 2.0);
    rad->calibrate(-5, 5);
    srf_srf_v_bl_spl_sur s(top, side, 1, edge, interval(-5, 5), rad);
    slice_bench(state, s, -5, 5);
}
BENCHMARK(BM_get_slice_plane_plane);

// A concave round of radius 0.5 to 1 round a boss of radius 2 standing on the floor.
void boss_round_bench(benchmark::State& state, const surface& floor, bool boss_first) {
    cone boss(position(0, 0, 0), unit_vector(0, 0, 1), vector(2, 0, 0), 1.0, 0.0, 1.0);
    ellipse circle(position(0, 0, 0), unit_vector(0, 0, 1), vector(2, 0, 0), 1.0);
    auto* rad = new var_rad_two_ends(0.5, 1.0);
    rad->calibrate(0, 2 * std::numbers::pi);
    const surface& left = boss_first ? static_cast<const surface&>(boss) : floor;
    const surface& right = boss_first ? floor : static_cast<const surface&>(boss);
    srf_srf_v_bl_spl_sur s(left, right, 0, circle, interval(0, 2 * std::numbers::pi), rad);
    slice_bench(state, s, 0, 2 * std::numbers::pi);
}

void BM_get_slice_plane_cylinder(benchmark::State& state) {
    boss_round_bench(state, plane(position(0, 0, 0), unit_vector(0, 0, 1)), false);
}
BENCHMARK(BM_get_slice_plane_cylinder);

void BM_get_slice_cylinder_spline(benchmark::State& state) { boss_round_bench(state, bumped_floor(), true); }
BENCHMARK(BM_get_slice_cylinder_spline);

// The whole geometry of a radius 1 to 2 blend on the body's edge picked by `pick`.
template <class Pick>
void geometry_bench(benchmark::State& state, BODY* (*make)(), Pick pick, bool closed) {
    started_library lib;
    int slices = 0;
    double fit = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        BODY* body = make();
        ENTITY_LIST edges, one;
        get_edges(body, edges);
        one.add(pick(edges));
        api_set_var_blends(one, 1.0, 2.0, 0.0, 0.0, nullptr, nullptr, nullptr);
        ATTRIB_FFBLEND* a = find_ffblend(one[0]);
        auto* att = static_cast<ATTRIB_VAR_BLEND*>(a);
        if (closed) {
            // All round a closed edge the radius swells from 1 and comes back to 1.
            const interval v = att->v_param_range();
            const double up = 0.3, down = -0.3;
            att->set_radius(functional, make_cubic_radius_function(1.0, 1.0, &up, &down, v.start_pt(), v.end_pt()));
        }
        ffblend_geom* g = nullptr;
        state.ResumeTiming();
        outcome o = api_frame("bench", [&] { g = att->find_ffblend_geometry(0, 0, nullptr, nullptr, box::infinite()); });
        state.PauseTiming();
        if (!o.ok() || !g) {
            state.SkipWithError(o.error_ident());
            body->lose();
            break;
        }
        slices = att->contact_list()->n_contacts();
        fit = att->blend_splsur()->fitol();
        g->remove();
        body->lose();
        flush_lost_entities();
        state.ResumeTiming();
    }
    state.counters["slices"] = slices;
    state.counters["fit_error"] = fit;
}

BODY* block() {
    BODY* b = nullptr;
    api_make_cuboid(10, 10, 10, b);
    return b;
}
BODY* cylinder() {
    BODY* b = nullptr;
    api_make_frustum(10, 5, 5, 5, b);
    return b;
}

// The first edge with both ends at the top, z = 5.
ENTITY* first_top_edge(ENTITY_LIST& edges) {
    for (int i = 0; i < edges.count(); ++i) {
        auto* e = static_cast<EDGE*>(edges[i]);
        if (std::fabs(e->start_pos().z() - 5) < 1e-9 && std::fabs(e->end_pos().z() - 5) < 1e-9) return edges[i];
    }
    return edges[0];
}

void BM_find_ffblend_geometry_block_edge(benchmark::State& state) {
    geometry_bench(state, block, first_top_edge, false);
}
BENCHMARK(BM_find_ffblend_geometry_block_edge)->Unit(benchmark::kMillisecond);

void BM_find_ffblend_geometry_circular_edge(benchmark::State& state) {
    geometry_bench(state, cylinder, [](ENTITY_LIST& edges) {
        for (int i = 0; i < edges.count(); ++i) {
            auto* e = static_cast<EDGE*>(edges[i]);
            if (e->start() == e->end() && e->start_pos().z() > 1.0) return edges[i];
        }
        return edges[0];
    }, true);
}
BENCHMARK(BM_find_ffblend_geometry_circular_edge)->Unit(benchmark::kMillisecond);

BODY* hexagonal_prism() {
    BODY* b = nullptr;
    api_make_prism(10, 5, 5, 6, b);
    return b;
}

// A top edge of a hexagonal prism: both ends by intercepts with the next top edges.
void BM_find_ffblend_geometry_prism_edge_intercepts(benchmark::State& state) {
    geometry_bench(state, hexagonal_prism, first_top_edge, false);
}
BENCHMARK(BM_find_ffblend_geometry_prism_edge_intercepts)->Unit(benchmark::kMillisecond);

}  // namespace
