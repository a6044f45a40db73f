// Benchmarks of the constructors: making each primitive, and the mass properties of each.
// Each benchmark reports the size of what it measured (faces, volume) beside the time.
#include <benchmark/benchmark.h>

#include <functional>

#include "makrin.hxx"
#include "solcore/entity.hxx"
#include "solcore/topology.hxx"

namespace {

struct primitive {
    const char* name;
    std::function<BODY*()> make;
};

const primitive primitives[] = {
    {"box", [] { return make_parallelepiped(2, 4, 6); }},
    {"prism12", [] { return make_prism(2, 1, 1, 12); }},
    {"pyramid8", [] { return make_pyramid(2, 1, 1, 0, 8); }},
    {"frustum", [] { return make_frustum(2, 2, 1, 1); }},
    {"cone", [] { return make_frustum(2, 1, 1, 0); }},
    {"cylinder", [] { return make_cylinder(2, 1, 1); }},
    {"sphere", [] { return make_sphere(1); }},
    {"ring_torus", [] { return make_torus(3, 1); }},
    {"apple_torus", [] { return make_torus(1, 2); }},
};

int face_count(BODY* body) {
    int n = 0;
    for (FACE* f = body->lump()->shell()->first_face(); f; f = f->next_face()) ++n;
    return n;
}

struct started_library {
    started_library() { initialize_constructors(); }
    ~started_library() { terminate_constructors(); }
};

void make_primitive(benchmark::State& state, const primitive& p) {
    started_library library;
    int faces = 0;
    for (auto _ : state) {
        BODY* body = p.make();
        faces = face_count(body);
        body->lose();
        flush_lost_entities();
    }
    state.counters["faces"] = faces;
}

void mass_of_primitive(benchmark::State& state, const primitive& p) {
    started_library library;
    BODY* body = p.make();
    double volume = 0, accuracy = 0, moments[3];
    position centroid;
    tensor inertia;
    unit_vector axes[3];
    for (auto _ : state) {
        api_body_mass_pr(body, position(), unit_vector(0, 0, 1), 0, 1e-9, volume, centroid, inertia, moments, axes,
                         accuracy);
        benchmark::DoNotOptimize(volume);
    }
    state.counters["faces"] = face_count(body);
    state.counters["volume"] = volume;
    state.counters["accuracy"] = accuracy;
    body->lose();
}

const bool registered = [] {
    for (const primitive& p : primitives) {
        benchmark::RegisterBenchmark((std::string("make/") + p.name).c_str(), make_primitive, p);
        benchmark::RegisterBenchmark((std::string("mass/") + p.name).c_str(), mass_of_primitive, p);
    }
    return true;
}();

}  // namespace
