// Benchmarks of variable-radius blends: the defining curve of a smooth chain of 1,000 edges
// (a circle cut into arcs, listed out of order, and a straight line cut into pieces), and the
// save and restore of 1,000 variable-radius blend attributes. Sizes are reported with the times.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "rondix.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/outcome.hxx"
#include "solcore/save_restore.hxx"
#include "solcore/straight.hxx"
#include "solcore/topology.hxx"

namespace {

// Each benchmark builds its edge_chain once and then times repeated calls on it, with no pause in
// the timing, so disposing of each iteration's results is timed too. The smooth-chain runs pass
// the reordered edges to smooth_edges_to_curve, while the save and restore run hangs a blend
// attribute on each edge and sends the list through a temporary file. The library guard has to be
// declared before the chain, because destruction runs in reverse and the edges must be lost and
// flushed before blending is terminated.
struct started_library {
    started_library() { initialize_blending(); }
    ~started_library() { terminate_blending(); }
};

// n free edges in a chain: arcs of the unit circle (closed) or pieces of the x axis.
struct edge_chain {
    std::vector<EDGE*> edges;
    edge_chain(int n, bool circle) {
        std::vector<VERTEX*> vertices;
        // A closed chain has as many vertices as edges, an open one needs one more: for n = 1000,
        // 1000 on the circle and 1001 on the line.
        int count = circle ? n : n + 1;
        for (int i = 0; i < count; ++i) {
            double a = 2.0 * std::numbers::pi * i / n;
            position p = circle ? position(std::cos(a), std::sin(a), 0) : position(i, 0, 0);
            vertices.push_back(new VERTEX(new APOINT(p)));
        }
        CURVE* shared = circle ? make_curve(ellipse(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0))
                               : make_curve(straight(position(0, 0, 0), unit_vector(1, 0, 0)));
        // The remainder closes the circle: with n = 1000, edge 999 runs from vertex 999 back to
        // vertex 0. On the line the count is 1001, so edge 999 ends at vertex 1000 and nothing
        // wraps.
        for (int i = 0; i < n; ++i) edges.push_back(new EDGE(vertices[i], vertices[(i + 1) % count], shared));
    }
    ~edge_chain() {
        for (EDGE* e : edges) e->lose();
        flush_lost_entities();
    }
    // Every other edge first, then the rest: the order the chain must be found in.
    ENTITY_LIST shuffled() const {
        // For 1000 edges the order is 0, 2, ..., 998, 1, 3, ..., 999, so neighbours in the list
        // share no vertex.
        ENTITY_LIST list;
        for (std::size_t i = 0; i < edges.size(); i += 2) list.add(edges[i]);
        for (std::size_t i = 1; i < edges.size(); i += 2) list.add(edges[i]);
        return list;
    }
};

void smooth_chain(benchmark::State& state, bool circle) {
    started_library started;
    edge_chain chain(static_cast<int>(state.range(0)), circle);
    ENTITY_LIST list = chain.shuffled();
    bool periodic = false, ends_right = false;
    for (auto _ : state) {
        CURVE* curve = nullptr;
        EDGE* first = nullptr;
        EDGE* last = nullptr;
        smooth_edges_to_curve(list, curve, first, last);
        if (curve == nullptr) {
            state.SkipWithError("no curve");
            // SkipWithError does not leave the loop by itself, so the break is needed before the
            // null curve is used.
            break;
        }
        periodic = curve->equation().periodic();
        ends_right = first != nullptr && last != nullptr && first != last;
        curve->lose();
        flush_lost_entities();
    }
    state.counters["edges"] = static_cast<double>(chain.edges.size());
    // Worked out from the edge count, not read from the curve: 1000 edges give 4001.
    state.counters["points"] = 4.0 * static_cast<double>(chain.edges.size()) + 1.0;
    state.counters["periodic"] = periodic ? 1 : 0;
    state.counters["chain_found"] = ends_right ? 1 : 0;
}

void BM_smooth_edges_to_curve_circle(benchmark::State& state) { smooth_chain(state, /*circle=*/true); }
void BM_smooth_edges_to_curve_line(benchmark::State& state) { smooth_chain(state, /*circle=*/false); }
BENCHMARK(BM_smooth_edges_to_curve_circle)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_smooth_edges_to_curve_line)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_save_restore_var_blends(benchmark::State& state) {
    started_library started;
    int n = static_cast<int>(state.range(0));
    edge_chain chain(n, /*circle=*/false);
    ENTITY_LIST list;
    for (int i = 0; i < n; ++i) {
        auto* a = new ATTRIB_VAR_BLEND(chain.edges[i]);
        // The first radius differs from edge to edge, from 1.0 at i = 0 to 1.999 at i = 999.
        a->set_radius(two_ends, 1.0 + i * 1e-3, 2.0);
        list.add(chain.edges[i]);
    }
    long bytes = 0;
    int restored_blends = 0;
    for (auto _ : state) {
        std::FILE* fp = std::tmpfile();
        if (!api_save_entity_list(fp, /*text_mode=*/false, list).ok()) {
            state.SkipWithError("save failed");
            std::fclose(fp);
            break;
        }
        // The position after saving serves as the size, so it must be read before the rewind.
        bytes = std::ftell(fp);
        std::rewind(fp);
        ENTITY_LIST back;
        outcome o = api_restore_entity_list(fp, false, back);
        // Closed before the outcome is tested, so a failed restore does not leak the file.
        std::fclose(fp);
        if (!o.ok()) {
            state.SkipWithError("restore failed");
            break;
        }
        restored_blends = 0;
        for (int i = 0; i < back.count(); ++i) {
            // Counted before the entity is lost; the restored entities are separate from the chain
            // and must go in each iteration.
            if (find_ffblend(back[i]) != nullptr) ++restored_blends;
            back[i]->lose();
        }
        flush_lost_entities();
    }
    state.counters["attributes"] = restored_blends;
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_save_restore_var_blends)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
