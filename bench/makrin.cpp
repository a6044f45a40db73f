// Benchmarks of the constructors: making each primitive, and the mass properties of each; and
// making and deleting each solid through its public function with the history on, which is
// what an application pays per primitive. Each benchmark reports the size of what it measured
// (faces, volume) beside the time.
#include <benchmark/benchmark.h>

#include <functional>

#include "makrin.hxx"
#include "solcore/copy.hxx"
#include "solcore/entity.hxx"
#include "solcore/history.hxx"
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

// The solids of the public functions, at the sizes a user would compare with another kernel.
struct public_solid {
    const char* name;
    std::function<outcome(BODY*&)> make;
};

const public_solid public_solids[] = {
    {"block_10x20x30", [](BODY*& b) { return api_solid_block(position(0, 0, 0), position(10, 20, 30), b); }},
    {"cylinder_r5_h20",
     [](BODY*& b) { return api_solid_cylinder_cone(position(0, 0, 0), position(0, 0, 20), 5, 5, 5, nullptr, b); }},
    {"sphere_r10", [](BODY*& b) { return api_solid_sphere(position(0, 0, 0), 10, b); }},
    {"torus_20_5", [](BODY*& b) { return api_solid_torus(position(0, 0, 0), 20, 5, b); }},
};

// One iteration: make the solid (one public call), delete it (another), note the step as an
// application with undo does, and keep the last few steps, so that the history's cost of
// recording, keeping and finally freeing the entities is all in the figure.
void make_and_delete(benchmark::State& state, const public_solid& s) {
    started_library library;
    constexpr int kept_states = 8;
    api_delete_all_states();
    int faces = 0, failures = 0;
    for (auto _ : state) {
        BODY* body = nullptr;
        if (!s.make(body).ok() || body == nullptr) {
            ++failures;
            continue;
        }
        faces = face_count(body);
        if (!api_del_entity(body).ok()) ++failures;
        DELTA_STATE* step = nullptr;
        api_note_state(step);
        api_prune_history(nullptr, kept_states);
    }
    api_delete_all_states();
    state.counters["faces"] = faces;
    state.counters["failures"] = failures;
}

const bool registered = [] {
    for (const public_solid& s : public_solids)
        benchmark::RegisterBenchmark((std::string("make_and_delete/") + s.name).c_str(), make_and_delete, s)
            ->Unit(benchmark::kMicrosecond);
    for (const primitive& p : primitives) {
        benchmark::RegisterBenchmark((std::string("make/") + p.name).c_str(), make_primitive, p);
        benchmark::RegisterBenchmark((std::string("mass/") + p.name).c_str(), mass_of_primitive, p);
    }
    return true;
}();

}  // namespace
