// Intersector throughput: point-in-face on polygon faces with many edges (and a hole), and
// curve-surface intersection per pair of kinds (lines and circles against planes, cylinders,
// cones, spheres and tori). Counts of edges and of points found are reported with the times.

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "crossor.hxx"
#include "polygon_loop.hxx"
#include "solcore/cone.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/entity.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/kernel_init.hxx"
#include "solcore/plane.hxx"
#include "solcore/sphere.hxx"
#include "solcore/straight.hxx"
#include "solcore/topology.hxx"
#include "solcore/torus.hxx"

namespace {

using test_models::polygon_loop;

// A star-shaped polygon of n edges about the origin with an n-sided hole.
BODY* star_face(int n) {
    std::vector<position> outer, hole;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * i / n;
        // Even corners lie at radius 10 and odd ones at 7, so tips and notches alternate all the
        // way round only when n is even. With n = 16, corner 0 is (10, 0) and corner 1, at 22.5
        // degrees, is about (6.47, 2.68).
        const double r = i % 2 == 0 ? 10.0 : 7.0;
        outer.emplace_back(r * std::cos(a), r * std::sin(a), 0.0);
        // The negated angle runs the hole clockwise about +z, against the counter-clockwise outer
        // loop, so the material lies to the left of both.
        hole.emplace_back(2.0 * std::cos(-a), 2.0 * std::sin(-a), 0.0);
    }
    // The hole's loop comes first because making the outer loop takes it as an argument.
    LOOP* inner = polygon_loop(hole, nullptr);
    FACE* f = new FACE(polygon_loop(outer, inner), nullptr, new PLANE(position(), unit_vector(0, 0, 1)), FORWARD);
    return new BODY(new LUMP(new SHELL(f, nullptr, nullptr), nullptr));
}

void BM_point_in_face(benchmark::State& state) {
    initialize_kernel();
    const int n = static_cast<int>(state.range(0));
    BODY* body = star_face(n);
    FACE* face = body->lump()->shell()->first_face();
    const position probes[] = {{5, 0.3, 0}, {0, 0, 0}, {9.5, 0.1, 0}, {-4, 3, 0}};
    int inside = 0;
    for (auto _ : state) {
        for (const position& p : probes) inside += point_in_face(p, face) == point_inside;
    }
    state.counters["edges"] = 2 * n;
    // The sum runs over all the passes, so dividing by their number gives the probes inside per
    // pass.
    state.counters["inside_per_round"] = static_cast<double>(inside) / state.iterations();
    state.SetItemsProcessed(state.iterations() * 4);
    // The body is lost and flushed before the kernel it belongs to is shut down.
    body->lose();
    flush_lost_entities();
    terminate_kernel();
}
BENCHMARK(BM_point_in_face)->Arg(16)->Arg(128)->Arg(1024);

// The pair holds factories rather than objects, so the table itself holds no geometry and each run
// owns the curve and surface it makes.
struct kind_pair {
    const char* name;
    std::function<curve*()> cur;
    std::function<surface*()> surf;
};

const std::vector<kind_pair>& pairs() {
    static const std::vector<kind_pair> list = {
        {"line_plane", [] { return new straight({0, 0, 0}, normalise(vector(1, 1, 1))); },
         [] { return new plane({1, 0, 0}, unit_vector(1, 0, 0)); }},
        {"line_cylinder", [] { return new straight({-3, 0.5, 0.2}, unit_vector(1, 0, 0)); },
         [] { return new cone(); }},
        {"line_cone", [] { return new straight({-5, 0, 2}, unit_vector(1, 0, 0)); },
         [] { return new cone({0, 0, 1}, unit_vector(0, 0, 1), {1, 0, 0}, 1.0, std::sqrt(0.5), std::sqrt(0.5)); }},
        {"line_sphere", [] { return new straight({-3, 0.3, 0.2}, unit_vector(1, 0, 0)); },
         [] { return new sphere({0, 0, 0}, 1.0); }},
        {"line_torus", [] { return new straight({-5, 0.1, 0.2}, unit_vector(1, 0, 0)); },
         [] { return new torus(); }},
        {"circle_plane", [] { return new ellipse({0, 0, 0}, unit_vector(0, 0, 1), {2, 0, 0}, 1.0); },
         [] { return new plane({1, 0, 0}, unit_vector(1, 0, 0)); }},
        {"circle_sphere", [] { return new ellipse({0.5, 0, 0}, unit_vector(0, 1, 0), {1, 0, 0}, 1.0); },
         [] { return new sphere({0, 0, 0}, 1.0); }},
        {"circle_torus", [] { return new ellipse({0, 0, 0}, unit_vector(0, 1, 0), {3, 0, 0}, 1.0); },
         [] { return new torus(); }},
    };
    return list;
}

void BM_int_cur_sur(benchmark::State& state) {
    initialize_kernel();
    const kind_pair& p = pairs()[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(p.name);
    std::unique_ptr<curve> c(p.cur());
    std::unique_ptr<surface> s(p.surf());
    // A curve without a finite range is cut to 0 to 10. Measured as length along the unit
    // direction, the sphere's line then runs from x = -3 to x = 7, past both crossings near x =
    // -0.93 and 0.93.
    const interval r = c->param_range().finite() ? c->param_range() : interval(0.0, 10.0);
    const curve_bounds bounds(false, position(), r.start_pt(), false, position(), r.end_pt());
    int points = 0;
    for (auto _ : state) {
        curve_surf_int* list = int_cur_sur(*c, *s, bounds);
        // The count restarts in each pass, so the counter gives one intersection's points and not
        // a running sum.
        points = 0;
        for (curve_surf_int* x = list; x != nullptr; x = x->next) ++points;
        delete_curve_surf_ints(list);
        benchmark::DoNotOptimize(points);
    }
    state.counters["points"] = points;
    terminate_kernel();
}
// The arguments index the table returned by pairs(), whose last entry is 7; an entry added there
// needs this range widened.
BENCHMARK(BM_int_cur_sur)->DenseRange(0, 7);

}  // namespace
