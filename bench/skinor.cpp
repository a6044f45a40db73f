// Benchmarks of covering: capping the two rims of an open tube with planes, covering a square
// wire with a hole, and spanning a non-planar n-gon of straight edges with a spline patch.
// Each reports the size of what it made (faces, area or volume) beside the time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "makrin.hxx"
#include "setrix.hxx"
#include "skinor.hxx"
#include "solcore.hxx"

namespace {

// Each benchmark first creates a started_library, which keeps covering initialised until the
// function returns: as the first local it is destroyed last. Every iteration then builds fresh
// input with the clock stopped, times one covering call, and stops the clock again to measure the
// result, lose the body and flush. The counters therefore hold the values of the last iteration.
struct started_library {
    started_library() { initialize_covering(); }
    ~started_library() { terminate_covering(); }
};

BODY* open_tube() {
    // Height 2 and radius 1. With the two flat ends removed below, only the curved side is left,
    // open at both rims; closed again it encloses 2 pi, about 6.28.
    BODY* body = make_frustum(2, 1, 1, 1);
    ENTITY_LIST faces;
    get_faces(body, faces);
    for (int i = 0; i < faces.count(); ++i)
        if (is_PLANE(static_cast<FACE*>(faces[i])->geometry())) api_remove_face(static_cast<FACE*>(faces[i]));
    return body;
}

double area_of(ENTITY* entity) {
    double area = 0, accuracy = 0;
    api_ent_area(entity, 1e-3, area, accuracy);
    return area;
}

void cap_tube(benchmark::State& state) {
    started_library library;
    double volume = 0;
    int faces_made = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BODY* tube = open_tube();
        state.ResumeTiming();
        ENTITY_LIST faces;
        api_cover_sheet(tube, NULL_REF, faces);
        faces_made = faces.iteration_count();
        state.PauseTiming();
        double accuracy = 0;
        position centroid;
        tensor inertia;
        api_body_mass_pr(tube, position(), unit_vector(0, 0, 1), 2, 0.0, volume, centroid, inertia, nullptr, nullptr,
                         accuracy);
        tube->lose();
        flush_lost_entities();
        state.ResumeTiming();
    }
    state.counters["faces"] = faces_made;
    state.counters["volume"] = volume;
}

void cover_square_with_hole(benchmark::State& state) {
    started_library library;
    double area = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Five points make four sides, as the last repeats the first to close the wire. The 3 x 3
        // outline less the 1 x 1 hole leaves an area of 9 - 1 = 8.
        position outer[5] = {{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {0, 3, 0}, {0, 0, 0}};
        position inner[5] = {{1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}, {1, 1, 0}};
        BODY* body = make_poly_wire(nullptr, 5, outer);
        // Passing the body puts the inner wire beside the outer one, so that a single covering
        // call gets both.
        make_poly_wire(body, 5, inner);
        state.ResumeTiming();
        ENTITY_LIST faces;
        api_cover_wires(body, NULL_REF, faces);
        state.PauseTiming();
        area = area_of(body);
        body->lose();
        flush_lost_entities();
        state.ResumeTiming();
    }
    state.counters["area"] = area;
}

void spline_cover_ngon(benchmark::State& state) {
    started_library library;
    const int n = static_cast<int>(state.range(0));
    double area = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<EDGE*> edges;
        for (int i = 0; i < n; ++i) {
            double a = 2 * std::numbers::pi * i / n, b = 2 * std::numbers::pi * (i + 1) / n;
            EDGE* e = nullptr;
            // Corners lie on the unit circle at heights alternating between 0 and 0.3. The last
            // edge ends at corner n, which has the height of corner 0 only when n is even: for n =
            // 4 the heights run 0, 0.3, 0, 0.3 and back to 0.
            api_curve_line(position(std::cos(a), std::sin(a), i % 2 ? 0.3 : 0.0),
                           position(std::cos(b), std::sin(b), (i + 1) % 2 ? 0.3 : 0.0), e);
            edges.push_back(e);
        }
        BODY* body = nullptr;
        api_make_ewire(n, edges.data(), body);
        ENTITY_LIST circuit;
        for (EDGE* e : edges) circuit.add(e);
        ENTITY_LIST* circuits[1] = {&circuit};
        state.ResumeTiming();
        ENTITY_LIST faces;
        api_cover_circuits(1, circuits, NULL_REF, faces);
        state.PauseTiming();
        // The counter is 0 when no face was made; otherwise the first face is measured and the
        // sign dropped.
        area = faces.iteration_count() > 0 ? std::fabs(area_of(faces[0])) : 0.0;
        body->lose();
        flush_lost_entities();
        state.ResumeTiming();
    }
    state.counters["sides"] = n;
    state.counters["area"] = area;
}

BENCHMARK(cap_tube)->Unit(benchmark::kMicrosecond);
BENCHMARK(cover_square_with_hole)->Unit(benchmark::kMicrosecond);
BENCHMARK(spline_cover_ngon)->Arg(4)->Arg(6)->Unit(benchmark::kMicrosecond);

}  // namespace
