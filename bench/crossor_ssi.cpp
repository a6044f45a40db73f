// Benchmarks of surface-surface intersection: one per pair of kinds, the pairs the Booleans
// meet most first. Each reports the curves found and the points sampled on them, so that a
// speed-up is never bought by finding less.
#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include <crossor.hxx>
#include "curvix/bs3_surface.hxx"
#include "solcore/cone.hxx"
#include "solcore/plane.hxx"
#include "solcore/sphere.hxx"
#include "solcore/spline.hxx"
#include "solcore/torus.hxx"

namespace {

using surface_ptr = std::shared_ptr<surface>;

surface_ptr plane_at(double z, vector n = vector(0, 0, 1)) {
    return std::make_shared<plane>(position(0, 0, z), unit_vector(n));
}
surface_ptr cylinder(position root, vector axis, double r) {
    unit_vector a(axis);
    return std::make_shared<cone>(root, a, r * perpendicular(a), 1.0, 0.0, 1.0);
}
surface_ptr cone45() {
    return std::make_shared<cone>(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0,
                                  std::sqrt(0.5), std::sqrt(0.5));
}
surface_ptr ball(position c, double r) { return std::make_shared<sphere>(c, r); }
surface_ptr ring(position c, vector axis, double big, double small) {
    return std::make_shared<torus>(c, unit_vector(axis), big, small);
}
surface_ptr hill() {
    constexpr int n = 9;
    std::vector<position> pts;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            double x = -2.0 + 4.0 * i / (n - 1), y = -2.0 + 4.0 * j / (n - 1);
            pts.emplace_back(x, y, 0.5 * std::cos(x) * std::cos(y));
        }
    return std::make_shared<spline>(bs3_surface_intp(n, n, pts.data(), nullptr, nullptr, nullptr, nullptr));
}

const box region(position(-3, -3, -3), position(3, 3, 3));

void run_pair(benchmark::State& state, const surface_ptr& a, const surface_ptr& b, const box& where = region) {
    int curves = 0;
    for (auto _ : state) {
        surf_surf_int* list = int_surf_surf(*a, nullptr, nullptr, *b, nullptr, nullptr, where);
        curves = 0;
        for (surf_surf_int* r = list; r; r = r->next) ++curves;
        benchmark::DoNotOptimize(list);
        zq_delete_ss_list(list);
    }
    state.counters["curves"] = curves;
}

#define SSI_PAIR(name, first, second)                                               \
    void name(benchmark::State& state) { run_pair(state, first, second); }          \
    BENCHMARK(name)

// The pairs the Booleans meet most.
SSI_PAIR(plane_plane, plane_at(0), plane_at(0.2, vector(1, 0, 1)));
SSI_PAIR(plane_cylinder, plane_at(0.1, vector(0.3, 0, 1)), cylinder(position(0, 0, 0), vector(0, 0, 1), 1));
SSI_PAIR(cylinder_cylinder, cylinder(position(0, 0, 0), vector(0, 0, 1), 1),
         cylinder(position(0, 0, 0.2), vector(1, 0, 0), 0.4));
SSI_PAIR(plane_sphere, plane_at(0.5), ball(position(0, 0, 0), 1));
SSI_PAIR(cylinder_torus, cylinder(position(2, 0, 0), vector(1, 0, 0.2), 0.3), ring(position(0, 0, 0), vector(0, 0, 1), 2, 0.5));
// The other pairs of kinds.
SSI_PAIR(plane_cone, plane_at(1), cone45());
SSI_PAIR(plane_torus, plane_at(0, vector(0.3, 0, 1)), ring(position(0, 0, 0), vector(0, 0, 1), 2, 0.5));
SSI_PAIR(plane_spline, hill(), plane_at(0.25));
SSI_PAIR(cylinder_cylinder_equal, cylinder(position(0, 0, 0), vector(0, 0, 1), 1),
         cylinder(position(0, 0, 0), vector(1, 0, 0), 1));
SSI_PAIR(cylinder_sphere, cylinder(position(0.3, 0, 0), vector(0, 0, 1), 0.5), ball(position(0, 0, 0), 1));
SSI_PAIR(cylinder_cone, cylinder(position(0.5, 0, 0), vector(1, 0, 0), 0.4), cone45());
SSI_PAIR(cylinder_spline, hill(), cylinder(position(0, 0, 0), vector(0, 0, 1), 1));
SSI_PAIR(cone_cone, cone45(), std::make_shared<cone>(position(0.5, 0, 1), unit_vector(1, 0, 0), vector(0, 0, 0.6), 1.0, 0.2, 1.0));
SSI_PAIR(cone_sphere, cone45(), ball(position(1.5, 0, 1), 1));
SSI_PAIR(cone_torus, cone45(), ring(position(0, 0, 1), vector(1, 0, 0), 1.5, 0.4));
SSI_PAIR(cone_spline, hill(), cone45());
SSI_PAIR(sphere_sphere, ball(position(0, 0, 0), 1), ball(position(1, 0.5, 0), 0.8));
SSI_PAIR(sphere_torus, ball(position(2, 0, 0), 0.8), ring(position(0, 0, 0), vector(0, 0, 1), 2, 0.5));
SSI_PAIR(sphere_spline, hill(), ball(position(0, 0, 0.5), 0.7));
SSI_PAIR(torus_torus, ring(position(0, 0, 0), vector(0, 0, 1), 2, 0.5), ring(position(2, 0, 0), vector(0, 1, 0), 0.6, 0.3));
SSI_PAIR(torus_spline, hill(), ring(position(0, 0, 0.2), vector(0, 0, 1), 1, 0.3));
// The hill against itself turned upside down and lifted: one loop.
surface_ptr upside_down_hill() {
    transf flip = rotate_transf(M_PI, vector(1, 0, 0)) * translate_transf(vector(0, 0, 0.4));
    return surface_ptr(hill()->make_transformed_copy(&flip));
}
SSI_PAIR(spline_spline, hill(), upside_down_hill());

// A pin of radius 0.05 through a cylinder of radius 1: two small loops, the same in the box of
// half-size 3, in one of half-size 1e5 and with no box at all.
void pin_cylinder(benchmark::State& state) {
    const double half = static_cast<double>(state.range(0));
    const box cube = half > 0.0 ? box(position(-half, -half, -half), position(half, half, half)) : box::infinite();
    run_pair(state, cylinder(position(0, 0, 0), vector(0, 0, 1), 1), cylinder(position(0, -3, 0.2), vector(0, 1, 0), 0.05),
             cube);
}
BENCHMARK(pin_cylinder)->Arg(3)->Arg(100000)->Arg(0);

// A spindle torus (centre (0, 0, -6), major sqrt(32), minor 6) against the plane y = 5 beside
// its axis, in the side's box: two arcs (the pit's round against its plate's side).
void spindle_torus_plane(benchmark::State& state) {
    const box side(position(-5 - 1e-6, 5 - 1e-6, -12 - 1e-6), position(5 + 1e-6, 5 + 1e-6, 1e-6));
    run_pair(state,
             std::make_shared<torus>(position(0, 0, -6), unit_vector(0, 0, -1), std::sqrt(32.0), 6.0, unit_vector(1, 0, 0),
                                     /*reverse_v=*/true),
             std::make_shared<plane>(position(0, 5, -7), unit_vector(0, 1, 0)), side);
}
BENCHMARK(spindle_torus_plane);

// A bicubic patch whose side v = 0, the cubic (0, 2u, 0.6 u (1 - u)), lies in the plane x = 0,
// which the patch touches along it (no derivative across the plane: the first row beyond the
// side also at x = 0) or leaves at an angle (that row at x = 0.4): one curve along the side.
void patch_side_in_plane(benchmark::State& state) {
    const double row_x[4] = {0.0, state.range(0) == 0 ? 0.0 : 0.4, 0.8, 1.2};
    const double side_z[4] = {0.0, 0.2, 0.2, 0.0};
    std::vector<position> net;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            net.emplace_back(row_x[j], 2.0 * i / 3.0 + 0.1 * j * (i - 1.5), side_z[i] + 0.3 * j * j / 9.0);
    const double knots[] = {0, 0, 0, 1, 1, 1};
    int u_pole = 0, v_pole = 0;
    bs3_surface b = bs3_surface_from_ctrlpts(3, 0, 0, u_pole, 4, 3, 0, 0, v_pole, 4, net.data(), nullptr, 0, 6, knots,
                                             6, knots, 0);
    run_pair(state, std::make_shared<spline>(b), plane_at(0, vector(1, 0, 0)));
}
BENCHMARK(patch_side_in_plane)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
