// Benchmarks of the kernel's analytic geometry: evaluation with derivatives and point
// inversion (param and point_perp) for each curve and surface kind, one point per iteration
// over a fixed set of points scattered near the geometry.
#include <benchmark/benchmark.h>

#include <memory>
#include <solcore.hxx>
#include <vector>

namespace {

constexpr int point_count = 1024;

// Points around a box, from a fixed linear congruential sequence so that runs compare.
std::vector<position> scattered_points(const box& around) {
    std::vector<position> points;
    unsigned long long state = 12345;
    auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return double(state >> 11) / double(1ull << 53);
    };
    position lo = around.low(), hi = around.high();
    for (int i = 0; i < point_count; ++i)
        points.push_back(position(lo.x() + (hi.x() - lo.x()) * next(),
                                  lo.y() + (hi.y() - lo.y()) * next(),
                                  lo.z() + (hi.z() - lo.z()) * next()));
    return points;
}

std::unique_ptr<curve> make_curve(int kind) {
    switch (kind) {
    case 0: return std::make_unique<straight>(position(1, 2, 3), unit_vector(1, 1, 1), 2.0);
    case 1: return std::make_unique<ellipse>(position(0, 0, 0), unit_vector(0, 0, 1), vector(3, 0, 0), 1.0);
    default: return std::make_unique<ellipse>(position(0, 0, 0), unit_vector(1, 2, 3), vector(3, -3, 1), 0.4);
    }
}
const char* curve_names[] = {"straight", "circle", "ellipse"};

std::unique_ptr<surface> make_surface(int kind) {
    switch (kind) {
    case 0: return std::make_unique<plane>(position(0, 0, 1), unit_vector(1, 1, 1));
    case 1: return std::make_unique<cone>(position(0, 0, 0), unit_vector(0, 0, 1), vector(2, 0, 0), 1.0, 0.0, 1.0);
    case 2: return std::make_unique<cone>(position(0, 0, 0), unit_vector(0, 0, 1), vector(2, 0, 0), 1.0, 0.5, 1.0);
    case 3: return std::make_unique<cone>(position(0, 0, 0), unit_vector(0, 0, 1), vector(2, 0, 0), 0.5, 0.5, 1.0);
    case 4: return std::make_unique<sphere>(position(1, 0, 0), 2.0);
    case 5: return std::make_unique<torus>(position(0, 0, 0), unit_vector(0, 0, 1), 5.0, 1.0);
    default: return std::make_unique<torus>(position(0, 0, 0), unit_vector(0, 0, 1), -1.0, 2.0);
    }
}
const char* surface_names[] = {"plane", "cylinder", "cone", "elliptic cone", "sphere", "ring torus", "lemon torus"};

box region_near(const surface& s) {
    interval u = s.param_range_u(), v = s.param_range_v();
    if (!u.finite()) u = u & interval(-2, 2);
    if (!u.finite()) u = interval(-2, 2);
    if (!v.finite()) v = interval(-2, 2);
    return s.bound(par_box(u, v), nullptr, true).enlarged(1.0);
}

void curve_eval(benchmark::State& state) {
    std::unique_ptr<curve> c = make_curve(int(state.range(0)));
    state.SetLabel(curve_names[state.range(0)]);
    double t = 0.0;
    for (auto _ : state) {
        position p;
        vector d1, d2;
        c->eval(t, p, &d1, &d2);
        benchmark::DoNotOptimize(p);
        benchmark::DoNotOptimize(d2);
        t += 0.001;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(curve_eval)->DenseRange(0, 2);

void curve_point_perp(benchmark::State& state) {
    std::unique_ptr<curve> c = make_curve(int(state.range(0)));
    state.SetLabel(curve_names[state.range(0)]);
    std::vector<position> points = scattered_points(c->bound(interval(-3, 3)).enlarged(1.0));
    size_t i = 0;
    for (auto _ : state) {
        position foot;
        unit_vector tangent;
        double t;
        c->point_perp(points[i++ % points.size()], foot, tangent, nullptr, &t);
        benchmark::DoNotOptimize(t);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(curve_point_perp)->DenseRange(0, 2);

void surface_eval(benchmark::State& state) {
    std::unique_ptr<surface> s = make_surface(int(state.range(0)));
    state.SetLabel(surface_names[state.range(0)]);
    par_pos uv(0.1, 0.2);
    for (auto _ : state) {
        position p;
        vector d[2], dd[3];
        s->eval(uv, p, d, dd);
        benchmark::DoNotOptimize(p);
        benchmark::DoNotOptimize(dd[2]);
        uv.v += 0.001;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(surface_eval)->DenseRange(0, 6);

void surface_param(benchmark::State& state) {
    std::unique_ptr<surface> s = make_surface(int(state.range(0)));
    state.SetLabel(surface_names[state.range(0)]);
    // Points on the surface: inversion of evaluated points.
    std::vector<position> on_surface;
    for (position p : scattered_points(region_near(*s))) on_surface.push_back(s->eval_position(s->param(p)));
    size_t i = 0;
    for (auto _ : state) {
        par_pos uv = s->param(on_surface[i++ % on_surface.size()]);
        benchmark::DoNotOptimize(uv);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(surface_param)->DenseRange(0, 6);

void surface_point_perp(benchmark::State& state) {
    std::unique_ptr<surface> s = make_surface(int(state.range(0)));
    state.SetLabel(surface_names[state.range(0)]);
    std::vector<position> points = scattered_points(region_near(*s));
    size_t i = 0;
    for (auto _ : state) {
        position foot;
        unit_vector normal;
        par_pos uv;
        s->point_perp(points[i++ % points.size()], foot, normal, nullptr, &uv);
        benchmark::DoNotOptimize(uv);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(surface_point_perp)->DenseRange(0, 6);

}  // namespace
