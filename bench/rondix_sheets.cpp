// Blend sheets made by the blend-one driver (make_sheet_from_blend_list): a round on one edge
// of a 10 x 10 x 10 block, and rounds on the 20 top hole edges of a plate. Reported with the
// sheet's faces and edges, so a speed-up never comes from building less.
#include <benchmark/benchmark.h>

#include <cmath>

#include "makrin.hxx"
#include "plate_with_holes.hxx"
#include "rondix.hxx"
#include "setrix/boolean_driver.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/topology_queries.hxx"
#include "solcore/copy.hxx"

namespace {

struct rounded_model {
    BODY* body = nullptr;
    ENTITY_LIST edges;
    explicit rounded_model(bool plate) {
        initialize_constructors();
        if (!plate) {
            api_make_cuboid(10, 10, 10, body);
            ENTITY_LIST all;
            get_edges(body, all);
            edges.add(all[0]);
        } else {
            body = plate_with_twenty_holes(edges);
        }
        api_frame("bench_mark", [&] {
            for (int i = 0; i < edges.count(); ++i) set_const_round(edges[i], 0.5);
        });
    }
    ~rounded_model() {
        if (body) body->lose();
        flush_lost_entities();
        terminate_constructors();
    }
};

void sheets(benchmark::State& state, bool plate) {
    rounded_model m(plate);
    int faces = 0, edges = 0;
    for (auto _ : state) {
        outcome got = api_frame("bench_sheet", [&] {
            ENTITY_LIST list;
            for (int i = 0; i < m.edges.count(); ++i)
                list.add(find_attrib(m.edges[i], ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE, -1, -1));
            BODY* sheet = make_sheet_from_blend_list(list);
            ENTITY_LIST f, e;
            get_faces(sheet, f);
            get_edges(sheet, e);
            faces = f.iteration_count();
            edges = e.iteration_count();
            sheet->lose();
        });
        if (!got.ok()) {
            state.SkipWithError(got.error_ident());
            return;
        }
    }
    state.counters["blends"] = m.edges.count();
    state.counters["sheet_faces"] = faces;
    state.counters["sheet_edges"] = edges;
}

void BM_block_edge_sheet(benchmark::State& state) { sheets(state, false); }
void BM_plate_twenty_hole_sheets(benchmark::State& state) { sheets(state, true); }

}  // namespace

BENCHMARK(BM_block_edge_sheet)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_plate_twenty_hole_sheets)->Unit(benchmark::kMillisecond);
