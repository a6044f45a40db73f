// Boolean stage one on the shapes users compare kernels with: a block against a cylinder
// standing through it, a block against a sphere cutting two of its faces, and two crossing
// cylinders. Each run builds the intersection graph from fresh edge-face records and loses it;
// the counters report the graph's edges and vertices so that a speed-up never comes from a
// smaller graph.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "crossor/containment.hxx"
#include "makrin.hxx"
#include "setrix.hxx"
#include "solcore/copy.hxx"
#include "solcore/entity.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/history.hxx"
#include "solcore/intcurve_checks.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

#include "allocated_bytes.hxx"
#include "body_volume.hxx"
#include "growing_bar.hxx"
#include "boolean_result_check.hxx"
#include "result_check_kept_faces.hxx"

namespace {

struct bodies {
    BODY* tool = nullptr;
    BODY* blank = nullptr;
    ~bodies() {
        for (BODY* b : {tool, blank})
            if (b != nullptr) b->lose();
        flush_lost_entities();
    }
};

void count_graph(BODY* graph, double& edges, double& vertices) {
    std::vector<COEDGE*> coedges;
    std::vector<EDGE*> edge_list;
    std::vector<VERTEX*> vertex_list;
    for (WIRE* w = graph->wire(); w != nullptr; w = w->next()) {
        if (w->coedge() == nullptr) continue;
        coedges.assign(1, w->coedge());
        for (size_t i = 0; i < coedges.size(); ++i)
            for (COEDGE* c : {coedges[i]->next(), coedges[i]->previous(), coedges[i]->partner()})
                if (c != nullptr && std::find(coedges.begin(), coedges.end(), c) == coedges.end()) coedges.push_back(c);
        for (COEDGE* c : coedges) {
            if (std::find(edge_list.begin(), edge_list.end(), c->edge()) == edge_list.end()) edge_list.push_back(c->edge());
            for (VERTEX* v : {c->edge()->start(), c->edge()->end()})
                if (std::find(vertex_list.begin(), vertex_list.end(), v) == vertex_list.end()) vertex_list.push_back(v);
        }
    }
    edges = static_cast<double>(edge_list.size());
    vertices = static_cast<double>(vertex_list.size());
}

void run_stage_one(benchmark::State& state, bodies& b) {
    double edges = 0, vertices = 0;
    for (auto _ : state) {
        init_attrib_efint_list(1);
        BODY* graph = bool_stage_one(b.tool, b.blank);
        state.PauseTiming();
        count_graph(graph, edges, vertices);
        graph->lose();
        flush_lost_entities();
        state.ResumeTiming();
    }
    init_attrib_efint_list(0);
    state.counters["graph_edges"] = edges;
    state.counters["graph_vertices"] = vertices;
}

BODY* cylinder(double height, double radius) {
    BODY* b = nullptr;
    api_make_frustum(height, radius, radius, radius, b);
    return b;
}

BODY* cuboid(double size) {
    BODY* b = nullptr;
    api_make_cuboid(size, size, size, b);
    return b;
}

void BM_StageOneBlockCylinder(benchmark::State& state) {
    initialize_constructors();
    {
        bodies b;
        b.blank = cuboid(20);
        b.tool = cylinder(40, 5);
        api_apply_transf(b.tool, translate_transf(vector(1, 2, 0)));
        run_stage_one(state, b);
    }
    terminate_constructors();
}
BENCHMARK(BM_StageOneBlockCylinder)->Unit(benchmark::kMillisecond);

void BM_StageOneBlockSphere(benchmark::State& state) {
    initialize_constructors();
    {
        bodies b;
        b.blank = cuboid(20);
        api_make_sphere(8, b.tool);
        api_apply_transf(b.tool, translate_transf(vector(10, 5, 1)));
        run_stage_one(state, b);
    }
    terminate_constructors();
}
BENCHMARK(BM_StageOneBlockSphere)->Unit(benchmark::kMillisecond);

void BM_StageOneCrossingCylinders(benchmark::State& state) {
    initialize_constructors();
    {
        bodies b;
        b.blank = cylinder(40, 5);
        b.tool = cylinder(40, 4);
        api_apply_transf(b.tool, rotate_transf(std::numbers::pi / 2, vector(1, 0, 0)));
        api_apply_transf(b.tool, translate_transf(vector(0.5, 0, 0)));
        run_stage_one(state, b);
    }
    terminate_constructors();
}
BENCHMARK(BM_StageOneCrossingCylinders)->Unit(benchmark::kMillisecond);

}  // namespace

// Whole Booleans through the public function. Each run builds fresh bodies (not timed), runs
// the Boolean and measures the result; the counters report the result's faces and volume so
// that a speed-up never comes from a different body.
namespace {

template <class Make>
void run_boolean(benchmark::State& state, BOOL_TYPE type, Make&& make) {
    initialize_booleans();
    double faces = 0, volume = 0, failures = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            bodies b;
            make(b);
            state.ResumeTiming();
            const outcome result = api_boolean(b.tool, b.blank, type);
            state.PauseTiming();
            if (result.ok()) {
                b.tool = nullptr;
                ENTITY_LIST list;
                get_faces(b.blank, list);
                faces = list.iteration_count();
                double accuracy = 0;
                volume = body_volume_to(b.blank, 1e-6, accuracy);
            } else {
                ++failures;
            }
        }  // the bodies go while the clock is stopped
        api_delete_all_states();
        state.ResumeTiming();
    }
    state.counters["faces"] = faces;
    state.counters["volume"] = volume;
    state.counters["failures"] = failures;
    terminate_booleans();
}

void BM_BooleanBlockMinusCylinder(benchmark::State& state) {
    run_boolean(state, bool_subtract, [](bodies& b) {
        b.blank = cuboid(20);
        b.tool = cylinder(40, 5);
    });
}
BENCHMARK(BM_BooleanBlockMinusCylinder)->Unit(benchmark::kMillisecond);

void BM_BooleanUniteShiftedBlocks(benchmark::State& state) {
    run_boolean(state, bool_unite, [](bodies& b) {
        b.blank = cuboid(20);
        b.tool = cuboid(20);
        api_apply_transf(b.tool, translate_transf(vector(10, 10, 10)));
    });
}
BENCHMARK(BM_BooleanUniteShiftedBlocks)->Unit(benchmark::kMillisecond);

void BM_BooleanBlockIntersectSphere(benchmark::State& state) {
    run_boolean(state, bool_intersect, [](bodies& b) {
        b.blank = cuboid(20);
        api_make_sphere(13, b.tool);
    });
}
BENCHMARK(BM_BooleanBlockIntersectSphere)->Unit(benchmark::kMillisecond);

void BM_BooleanUniteCrossingCylinders(benchmark::State& state) {
    run_boolean(state, bool_unite, [](bodies& b) {
        b.blank = cylinder(40, 5);
        b.tool = cylinder(40, 4);
        api_apply_transf(b.tool, rotate_transf(std::numbers::pi / 2, vector(1, 0, 0)));
    });
}
BENCHMARK(BM_BooleanUniteCrossingCylinders)->Unit(benchmark::kMillisecond);

// History bytes per state for 200 unites onto a growing bar: the same unites onto two bars,
// one with logging on (a state noted after each) and one with it off; what the first holds more
// is its history. The counters give the bytes and bulletins per state over each hundred and the
// model's size at the end, so that a saving never comes from a smaller model.
struct bar_run {
    std::size_t bytes = 0;
    long bulletins = 0;
};

bar_run unite_onto_bar(BODY* bar, int first, int count) {
    bar_run run;
    std::size_t before = allocated_bytes();
    for (int i = first; i < first + count; ++i) {
        if (!api_boolean(growing_bar_block(i), bar, bool_unite).ok()) continue;
        DELTA_STATE* state = nullptr;
        api_note_state(state);
        if (state != nullptr) run.bulletins += state->bulletin_count();
    }
    std::size_t after = allocated_bytes();
    run.bytes = after > before ? after - before : 0;
    return run;
}

void BM_HistoryBytesPerBooleanState(benchmark::State& state) {
    initialize_booleans();
    double hundred_bytes[2] = {0, 0}, hundred_bulletins[2] = {0, 0}, faces = 0;
    for (auto _ : state) {
        api_delete_all_states();
        BODY* logged = growing_bar_start();
        BODY* unlogged = growing_bar_start();
        api_delete_all_states();
        for (int hundred = 0; hundred < 2; ++hundred) {
            bar_run on = unite_onto_bar(logged, 100 * hundred, 100);
            set_history_logging(false);
            bar_run off = unite_onto_bar(unlogged, 100 * hundred, 100);
            set_history_logging(true);
            hundred_bytes[hundred] = (static_cast<double>(on.bytes) - static_cast<double>(off.bytes)) / 100;
            hundred_bulletins[hundred] = static_cast<double>(on.bulletins) / 100;
        }
        ENTITY_LIST list;
        get_faces(logged, list);
        faces = list.iteration_count();
        api_delete_all_states();
        for (BODY* bar : {logged, unlogged}) api_del_entity(bar);
        api_delete_all_states();
        flush_lost_entities();
    }
    state.counters["bytes_per_state_1st_100"] = hundred_bytes[0];
    state.counters["bytes_per_state_2nd_100"] = hundred_bytes[1];
    state.counters["bulletins_per_state_1st_100"] = hundred_bulletins[0];
    state.counters["bulletins_per_state_2nd_100"] = hundred_bulletins[1];
    state.counters["faces"] = faces;
    terminate_booleans();
}
BENCHMARK(BM_HistoryBytesPerBooleanState)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

// Curved Booleans, the drilled plate, and what is measured on a curved result: the counters
// report the result's faces and volume as above.
namespace {

BODY* cylinder_along_y(double radius, const vector& offset = vector()) {
    BODY* b = cylinder(40, radius);
    api_apply_transf(b, rotate_transf(std::numbers::pi / 2, vector(1, 0, 0)));
    if (offset.len() > 0) api_apply_transf(b, translate_transf(offset));
    return b;
}

void BM_BooleanSphereMinusTorus(benchmark::State& state) {
    run_boolean(state, bool_subtract, [](bodies& b) {
        api_make_sphere(10, b.blank);
        api_make_torus(10, 3, b.tool);
    });
}
BENCHMARK(BM_BooleanSphereMinusTorus)->Unit(benchmark::kMillisecond);

void BM_BooleanUniteEqualCylindersOffset(benchmark::State& state) {
    run_boolean(state, bool_unite, [](bodies& b) {
        b.blank = cylinder(40, 5);
        b.tool = cylinder_along_y(5, vector(0.5, 0, 0));
    });
}
BENCHMARK(BM_BooleanUniteEqualCylindersOffset)->Unit(benchmark::kMillisecond);

// A plate 10 per hole wide drilled hole by hole: the whole sequence is timed; the growth
// exponent between plates is log(t2 / t1) / log(n2 / n1).
void BM_DrillPlate(benchmark::State& state) {
    initialize_booleans();
    const int holes = static_cast<int>(state.range(0));
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(holes))));
    double faces = 0, failures = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BODY* plate = nullptr;
        api_make_cuboid(10.0 * side, 10.0 * side, 5, plate);
        state.ResumeTiming();
        for (int h = 0; h < holes; ++h) {
            BODY* drill = cylinder(20, 2);
            const double x = 10.0 * (h % side) - 5.0 * (side - 1), y = 10.0 * (h / side) - 5.0 * (side - 1);
            api_apply_transf(drill, translate_transf(vector(x, y, 0)));
            if (!api_boolean(drill, plate, bool_subtract).ok()) {
                ++failures;
                drill->lose();
            }
        }
        state.PauseTiming();
        ENTITY_LIST list;
        get_faces(plate, list);
        faces = list.iteration_count();
        plate->lose();
        flush_lost_entities();
        api_delete_all_states();
        state.ResumeTiming();
    }
    state.counters["faces"] = faces;
    state.counters["failures"] = failures;
    terminate_booleans();
}
BENCHMARK(BM_DrillPlate)->Arg(1)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

// The crossing cylinders' union, made once for the measurements below.
BODY* crossing_cylinders_union() {
    BODY* blank = cylinder(40, 5);
    BODY* tool = cylinder_along_y(4);
    api_boolean(tool, blank, bool_unite);
    return blank;
}

void BM_ContainmentCrossingCylinders(benchmark::State& state) {
    initialize_booleans();
    BODY* body = crossing_cylinders_union();
    // A fixed cloud over the box [-6, 6] x [-21, 21] x [-21, 21].
    std::vector<position> points;
    for (int i = 0; i < 64; ++i)
        points.emplace_back(-6 + 12 * std::fmod(i * 0.618034, 1.0), -21 + 42 * std::fmod(i * 0.414214, 1.0),
                            -21 + 42 * std::fmod(i * 0.732051, 1.0));
    double inside = 0;
    std::size_t k = 0;
    for (auto _ : state) {
        inside += point_in_body(points[k++ % points.size()], body) == point_inside ? 1 : 0;
    }
    state.counters["inside_share"] = inside / static_cast<double>(state.iterations());
    body->lose();
    flush_lost_entities();
    terminate_booleans();
}
BENCHMARK(BM_ContainmentCrossingCylinders)->Unit(benchmark::kMicrosecond);

// The volume of a union at 1e-6 or 1e-9 asked (the argument), against its exact value.
void measure_union(benchmark::State& state, BODY* body, double exact) {
    const double asked = state.range(0) == 6 ? 1e-6 : 1e-9;
    double volume = 0, accuracy = 0;
    for (auto _ : state) volume = body_volume_to(body, asked, accuracy);
    state.counters["volume_error"] = std::fabs(volume - exact);
    state.counters["accuracy"] = accuracy;
    body->lose();
    flush_lost_entities();
    terminate_booleans();
}

void BM_MassCrossingCylinders(benchmark::State& state) {
    initialize_booleans();
    // 1640 pi less 8 times the integral of sqrt(16 - x^2) sqrt(25 - x^2) over [0, 4].
    measure_union(state, crossing_cylinders_union(), 4693.91031627414626);
}
BENCHMARK(BM_MassCrossingCylinders)->Arg(6)->Arg(9)->Unit(benchmark::kMillisecond);

void BM_MassEqualCylindersOffset(benchmark::State& state) {
    initialize_booleans();
    BODY* blank = cylinder(40, 5);
    api_boolean(cylinder_along_y(5, vector(0.5, 0, 0)), blank, bool_unite);
    // 2000 pi less the integral over x of 4 sqrt(25 - x^2) sqrt(25 - (x - 0.5)^2), to 20 digits.
    measure_union(state, blank, 5626.22008742106262);
}
BENCHMARK(BM_MassEqualCylindersOffset)->Arg(6)->Arg(9)->Unit(benchmark::kMillisecond);

}  // namespace

// The result check alone, on the result of each Boolean above: measuring the inputs, copying
// them, and every check of the result, as the Boolean does. Its time over the Boolean's is the
// check's share. The volume terms of faces measured in an earlier run are taken again here as in
// the Boolean, so the share of a first Boolean is larger (docs/booleans.md gives it). The inputs
// here are copies the Boolean never touched, so both are copied whole: the one-call Boolean keeps
// the blank's faces apart from the tool in place instead, and its own share is smaller.
namespace {

template <class Make>
void run_check(benchmark::State& state, BOOL_TYPE type, Make&& make) {
    initialize_booleans();
    {
        bodies b, inputs;
        make(b);
        make(inputs);
        api_boolean(b.tool, b.blank, type);
        b.tool = nullptr;
        for (auto _ : state) {
            std::optional<result_check::fingerprint_scope> inputs_unchanged(std::in_place);
            const boolean_input_volumes volumes = measure_boolean_inputs(
                inputs.tool, inputs.blank, type, /*open_inputs_are_sheets=*/true, coarse_input_volume_accuracy);
            const boolean_input_copies copies(inputs.tool, inputs.blank, volumes);
            inputs_unchanged.reset();
            check_whole_result(b.blank, type, volumes, copies);
        }
    }
    terminate_booleans();
}

void BM_CheckBlockMinusCylinder(benchmark::State& state) {
    run_check(state, bool_subtract, [](bodies& b) {
        b.blank = cuboid(20);
        b.tool = cylinder(40, 5);
    });
}
BENCHMARK(BM_CheckBlockMinusCylinder)->Unit(benchmark::kMillisecond);

void BM_CheckBlockIntersectSphere(benchmark::State& state) {
    run_check(state, bool_intersect, [](bodies& b) {
        b.blank = cuboid(20);
        api_make_sphere(13, b.tool);
    });
}
BENCHMARK(BM_CheckBlockIntersectSphere)->Unit(benchmark::kMillisecond);

void BM_CheckSphereMinusTorus(benchmark::State& state) {
    run_check(state, bool_subtract, [](bodies& b) {
        api_make_sphere(10, b.blank);
        api_make_torus(10, 3, b.tool);
    });
}
BENCHMARK(BM_CheckSphereMinusTorus)->Unit(benchmark::kMillisecond);

void BM_CheckUniteCrossingCylinders(benchmark::State& state) {
    run_check(state, bool_unite, [](bodies& b) {
        b.blank = cylinder(40, 5);
        b.tool = cylinder_along_y(4);
    });
}
BENCHMARK(BM_CheckUniteCrossingCylinders)->Unit(benchmark::kMillisecond);

void BM_CheckUniteEqualCylindersOffset(benchmark::State& state) {
    run_check(state, bool_unite, [](bodies& b) {
        b.blank = cylinder(40, 5);
        b.tool = cylinder_along_y(5, vector(0.5, 0, 0));
    });
}
BENCHMARK(BM_CheckUniteEqualCylindersOffset)->Unit(benchmark::kMillisecond);

}  // namespace

// The intersection-curve check of the result check alone (intcurve_edge_fault on every edge of
// the result, as check_whole_result runs it), on the curved results above: its time over the
// Boolean's is its share, beside the counts of the curves checked.
namespace {

template <class Make>
void run_curve_check(benchmark::State& state, BOOL_TYPE type, Make&& make) {
    initialize_booleans();
    BODY* tool = nullptr;
    BODY* blank = nullptr;
    make(tool, blank);
    api_boolean(tool, blank, type);
    ENTITY_LIST edges;
    get_edges(blank, edges);
    double curves = 0, faults = 0;
    for (int i = 0; i < edges.count(); ++i) {
        auto* e = static_cast<EDGE*>(edges[i]);
        curves += e->geometry() != nullptr && e->geometry()->equation().type() == intcurve_type ? 1 : 0;
    }
    for (auto _ : state) {
        faults = 0;
        for (int i = 0; i < edges.count(); ++i) faults += intcurve_edge_fault(static_cast<EDGE*>(edges[i])).empty() ? 0 : 1;
    }
    state.counters["edges"] = edges.count();
    state.counters["intcurve_edges"] = curves;
    state.counters["faults"] = faults;
    blank->lose();
    flush_lost_entities();
    terminate_booleans();
}

void BM_CurveCheckSphereMinusTorus(benchmark::State& state) {
    run_curve_check(state, bool_subtract, [](BODY*& tool, BODY*& blank) {
        api_make_sphere(10, blank);
        api_make_torus(10, 3, tool);
    });
}
BENCHMARK(BM_CurveCheckSphereMinusTorus)->Unit(benchmark::kMillisecond);

void BM_CurveCheckUniteCrossingCylinders(benchmark::State& state) {
    run_curve_check(state, bool_unite, [](BODY*& tool, BODY*& blank) {
        blank = cylinder(40, 5);
        tool = cylinder_along_y(4);
    });
}
BENCHMARK(BM_CurveCheckUniteCrossingCylinders)->Unit(benchmark::kMillisecond);

void BM_CurveCheckUniteEqualCylindersOffset(benchmark::State& state) {
    run_curve_check(state, bool_unite, [](BODY*& tool, BODY*& blank) {
        blank = cylinder(40, 5);
        tool = cylinder_along_y(5, vector(0.5, 0, 0));
    });
}
BENCHMARK(BM_CurveCheckUniteEqualCylindersOffset)->Unit(benchmark::kMillisecond);

}  // namespace
