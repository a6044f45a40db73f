// Point containment and mass properties on the primitive solids: point_in_body per body kind
// over a fixed cloud of points in and around the body, and body_mass_pr (volume alone and the
// full set of moments) per primitive at a relative accuracy of 1e-6. The counters report the
// share of points found inside, and the correct decimal digits of the volume by its true relative
// error (against its closed form) and by the error the integrator reports; the reported digits
// must never exceed the true ones.

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "closed_spline_bodies.hxx"
#include "crossor/containment.hxx"
#include "crossor/mass_props.hxx"
#include "makrin.hxx"
#include "solcore/plane.hxx"
#include "solcore/sphere.hxx"
#include "solcore/torus.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"

namespace {

constexpr double pi = 3.14159265358979323846;

struct primitive {
    const char* name;
    std::function<BODY*()> make;
    double volume;  // closed form
};

// The whole sphere of radius 2 or 3/1 torus as one spline face (fitted at the spline layer's own
// tolerance, or exact), its normal pointing out of the material.
BODY* closed_spline_sphere(bool exact) {
    double fit = 0.0;
    return one_face_spline_body(closed_whole_surface(sphere(position(0, 0, 0), 2.0), exact, 0.0, fit),
                                [](const position& p) { return (p - position(0, 0, 0)).len() - 2.0; });
}
BODY* closed_spline_torus() {
    double fit = 0.0;
    return one_face_spline_body(
        closed_whole_surface(torus(position(0, 0, 0), unit_vector(0, 0, 1), 3.0, 1.0), false, 0.0, fit),
        [](const position& p) { return std::hypot(std::hypot(p.x(), p.y()) - 3.0, p.z()) - 1.0; });
}

const std::vector<primitive>& primitives() {
    static const std::vector<primitive> list = {
        {"box", [] { return make_parallelepiped(2, 3, 4); }, 24.0},
        {"cylinder", [] { return make_frustum(4, 5, 5, 5); }, pi * 25 * 4},
        {"elliptic_cylinder", [] { return make_frustum(2, 3, 1, 3); }, pi * 3 * 2},
        {"cone", [] { return make_frustum(3, 1, 1, 0); }, pi * 3 / 3},
        {"frustum", [] { return make_frustum(2, 2, 2, 1); }, pi * 2 / 3 * (4 + 1 + 2)},
        {"eccentric_frustum", [] { return make_frustum(7.8276, 0.00083029, 4.14456, 4.50078); },
         // Similar ellipses: h/3 (A1 + A2 + sqrt(A1 A2)), the top scaled by top/rad1.
         [] {
             const double a = 0.00083029, b = 4.14456, k = 4.50078 / a;
             const double A1 = pi * a * b, A2 = A1 * k * k;
             return 7.8276 / 3 * (A1 + A2 + std::sqrt(A1 * A2));
         }()},
        {"sphere", [] { return make_sphere(2); }, 4.0 / 3 * pi * 8},
        {"ring_torus", [] { return make_torus(3, 1); }, 2 * pi * pi * 3 * 1},
        {"apple_torus", [] { return make_torus(1, 1.5); }, 0.0},
        {"thin_torus", [] { return make_torus(10, 0.1); }, 2 * pi * pi * 10 * 0.01},
        // A box with a wavy bicubic top: rays meet a spline face (no closed form for the volume).
        {"wiggle",
         [] {
             BODY* body = nullptr;
             return api_wiggle(4, 6, 2, 1, -1, 2, -2, 1, body).ok() ? body : nullptr;
         },
         0.0},
        // Closed bodies of one spline face with a seam and poles (or two seams).
        {"spline_sphere", [] { return closed_spline_sphere(false); }, 0.0},
        {"rational_sphere", [] { return closed_spline_sphere(true); }, 4.0 / 3 * pi * 8},
        {"spline_torus", [] { return closed_spline_torus(); }, 0.0},
        {"spline_octahedron",
         [] {
             return one_face_spline_body(degree_one_octahedron(), [](const position& p) {
                 return std::fabs(p.x()) + std::fabs(p.y()) + std::fabs(p.z()) - 1.0;
             });
         },
         4.0 / 3},
    };
    return list;
}

// The constructors (and through them the kernel and the intersectors) are started once, on
// the first benchmark run.
void start() {
    static const bool started = initialize_constructors() == 1;
    (void)started;
}

// A fixed cloud of points in and around the body's box.
std::vector<position> point_cloud(BODY* body) {
    const box b = get_body_box(body);
    std::mt19937 random(99);
    std::uniform_real_distribution<double> unit(-0.1, 1.1);
    std::vector<position> points;
    for (int i = 0; i < 1024; ++i)
        points.emplace_back(b.x_range().interpolate(unit(random)), b.y_range().interpolate(unit(random)),
                            b.z_range().interpolate(unit(random)));
    return points;
}

// Containment of the cloud's points one at a time (a query per point), or with `batch` through
// one query kept for all of them (shells gathered once, the void test of each shell made once).
void containment(benchmark::State& state, int which, bool batch) {
    start();
    const primitive& p = primitives()[which];
    BODY* body = p.make();
    const std::vector<position> points = point_cloud(body);
    body_containment_query query(body);
    std::size_t next = 0;
    long inside = 0;
    for (auto _ : state) {
        const point_containment c = batch ? query.classify(points[next]) : point_in_body(points[next], body);
        inside += c == point_inside;
        next = (next + 1) % points.size();
        benchmark::DoNotOptimize(c);
    }
    state.counters["inside_share"] = static_cast<double>(inside) / static_cast<double>(state.iterations());
    body->lose();
}

void mass(benchmark::State& state, int which, int selector) {
    start();
    const primitive& p = primitives()[which];
    BODY* body = p.make();
    const plane base(position(0, 0, 0), unit_vector(0, 0, 1));
    double volume = 0.0, error = 0.0;
    for (auto _ : state) {
        int count = 0;
        mass_property m = body_mass_pr(body, base, selector, 1e-6, count);
        benchmark::DoNotOptimize(m);
        volume = m.zeroth_moment();
        error = m.zeroth_error();
    }
    // Correct decimal digits: minus the decimal logarithm of each relative error, at most 17.
    auto digits = [](double relative) { return relative <= 1e-17 ? 17.0 : -std::log10(relative); };
    if (p.volume > 0.0) state.counters["true_digits"] = digits(std::fabs(volume - p.volume) / p.volume);
    state.counters["reported_digits"] = digits(std::fabs(error / volume));
    body->lose();
}

const bool registered = [] {
    for (int i = 0; i < static_cast<int>(primitives().size()); ++i) {
        const std::string name = primitives()[i].name;
        benchmark::RegisterBenchmark(("point_in_body/" + name).c_str(), containment, i, false)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("point_in_body_batch/" + name).c_str(), containment, i, true)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("mass_volume/" + name).c_str(), mass, i, 2)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("mass_all/" + name).c_str(), mass, i, 0)->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

}  // namespace
