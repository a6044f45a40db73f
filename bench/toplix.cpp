// Euler operator throughput: growing an n-sided prism (n + 2 faces) from a minimal body with
// adev and aded, killing it face by face with kf, and expanding and flattening its subshells.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "solcore/entity.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/plane.hxx"
#include "solcore/straight.hxx"
#include "solcore/topology.hxx"
#include "toplix.hxx"

namespace {

// Times Euler operators on prisms built from scratch. prism() grows the body: a top loop edge by
// edge, a vertical edge under each top vertex, then one closing edge per side that splits off a
// side face. The benchmarks time that growth, the killing of half the side faces, and repeated
// expanding and flattening of one body. Bodies are disposed of with lose() followed by
// flush_lost_entities(), so they do not pile up between iterations.
CURVE* line_between(const position& a, const position& b) {
    return make_curve(straight(a, normalise(b - a)));
}

// sides must be at least 3: with 2, the midpoint of the bottom points is the origin and gives no
// outward direction. The faces are the starting one, one from closing the top loop and one per
// side, so 98 sides give 100 faces.
BODY* prism(int sides) {
    std::vector<position> top, bottom;
    for (int i = 0; i < sides; ++i) {
        const double a = 2.0 * M_PI * (i + 0.5) / sides;
        top.emplace_back(10 * std::cos(a), 10 * std::sin(a), 1.0);
        bottom.emplace_back(10 * std::cos(a), 10 * std::sin(a), 0.0);
    }
    BODY* body = minob(top[0]);
    COEDGE* c = body->lump()->shell()->face()->loop()->start();
    std::vector<COEDGE*> forward;
    for (int i = 1; i < sides; ++i) {
        c = adev(c, new APOINT(top[i]), line_between(top[i - 1], top[i]), nullptr, nullptr, nullptr, 0);
        forward.push_back(c);
    }
    forward.push_back(aded(c, forward.front(), line_between(top[sides - 1], top[0]),
                           make_surface(plane(top[0], unit_vector(0, 0, 1))), nullptr, nullptr, 0));
    std::vector<COEDGE*> down(sides), up(sides);
    for (int i = 0; i < sides; ++i) {
        down[i] = adev(forward[i]->partner(), new APOINT(bottom[i]), line_between(top[i], bottom[i]),
                       nullptr, nullptr, nullptr, 0);
        // The new edge ends at a free vertex, so the next coedge is the same edge running back up.
        up[i] = down[i]->next();
    }
    for (int i = 0; i < sides; ++i) {
        const int j = (i + 1) % sides;
        // Seen from the origin, the midpoint of a bottom edge lies straight outward: with 4 sides,
        // points at 45 and 135 degrees give the normal (0, 1, 0).
        const vector out = interpolate(0.5, bottom[i], bottom[j]) - position(0, 0, 0);
        aded(down[i], up[j], line_between(bottom[i], bottom[j]),
             make_surface(plane(bottom[i], normalise(out))), nullptr, nullptr, 0);
    }
    return body;
}

int face_count(BODY* body) {
    int n = 0;
    for (FACE* f = body->lump()->shell()->first_face(); f != nullptr; f = f->next_face()) ++n;
    return n;
}

void BM_BuildPrism(benchmark::State& state) {
    const int sides = static_cast<int>(state.range(0));
    int faces = 0;
    for (auto _ : state) {
        BODY* body = prism(sides);
        faces = face_count(body);
        body->lose();
        flush_lost_entities();
    }
    state.counters["faces"] = faces;
}
BENCHMARK(BM_BuildPrism)->Arg(98)->Arg(998);

void BM_KillPrismFaces(benchmark::State& state) {
    const int sides = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // Building and disposal are kept out of the measured time, which covers the kf calls.
        state.PauseTiming();
        BODY* body = prism(sides);
        state.ResumeTiming();
        // Side faces only: each kill leaves the shell connected through the caps.
        for (int i = 0; i < sides / 2; ++i) kf(body->lump()->shell()->face()->next(), 0);
        state.PauseTiming();
        body->lose();
        flush_lost_entities();
        state.ResumeTiming();
    }
    state.counters["faces_killed"] = sides / 2;
}
BENCHMARK(BM_KillPrismFaces)->Arg(998);

void BM_ExpandFlatten(benchmark::State& state) {
    const int sides = static_cast<int>(state.range(0));
    BODY* body = prism(sides);
    for (auto _ : state) {
        expand_body(body);
        flatten_body(body);
    }
    state.counters["faces"] = face_count(body);
    body->lose();
    flush_lost_entities();
}
BENCHMARK(BM_ExpandFlatten)->Arg(998);

}  // namespace
