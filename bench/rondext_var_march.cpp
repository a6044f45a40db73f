// Benchmark of variable-radius entity-entity blending: the 10-cube's round between its top and
// the face x = 10, radius 1 to 2 along the edge, marched across both faces, approximated and
// given its springs; and the blend between the two top edges of the block (0, 0, 0)-(10, 8, 10),
// radius 5 to 6, on the kernel's curve-curve surface. Reports the slices marched.
#include <benchmark/benchmark.h>

#include "makrin.hxx"
#include "rondext.hxx"
#include "solcore/attrib.hxx"
#include "solcore/copy.hxx"
#include "solcore/straight.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_queries.hxx"
#include "solcore/var_blend_surface.hxx"

namespace {

EDGE* edge_at(BODY* body, const position& middle) {
    ENTITY_LIST edges;
    get_edges(body, edges);
    for (int i = 0; i < edges.count(); ++i) {
        auto* e = static_cast<EDGE*>(edges[i]);
        if (((e->start_pos() - middle) + (e->end_pos() - middle)).len() < 1e-6) return e;
    }
    return nullptr;
}

FACE* face_at(BODY* body, const position& middle) {
    ENTITY_LIST faces;
    get_faces(body, faces);
    for (int i = 0; i < faces.count(); ++i)
        if ((get_face_box(static_cast<FACE*>(faces[i])).mid() - middle).len() < 1e-6) return static_cast<FACE*>(faces[i]);
    return nullptr;
}

// Times the geometry of the variable blend that `request` sets on the body it makes, and
// reports the slices marched.
template <class Request>
void time_variable_geometry(benchmark::State& state, Request&& request) {
    initialize_advanced_blending();
    int slices = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BODY* body = request();
        auto* att = static_cast<ATT_BL_VR*>(find_attrib(body, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE));
        state.ResumeTiming();
        att->make_blend_geom();
        state.PauseTiming();
        slices = att->contact_list() ? att->contact_list()->n_contacts() : 0;
        body->lose();
        flush_lost_entities();
        state.ResumeTiming();
    }
    state.counters["slices"] = slices;
    terminate_advanced_blending();
}

BODY* block_between(const position& low, const position& high) {
    BODY* b = nullptr;
    api_solid_block(low, high, b);
    change_body_trans(b, nullptr);
    return b;
}

}  // namespace

void BM_CubeVariableRadiusMarch(benchmark::State& state) {
    straight edge_line(position(10, 0, 10), unit_vector(0, 1, 0), 1.0);
    edge_line.limit(interval(0.0, 10.0));
    time_variable_geometry(state, [&] {
        BODY* cube = block_between(position(0, 0, 0), position(10, 10, 10));
        var_radius* r = nullptr;
        api_make_radius_two_ends(1.0, 2.0, r);
        api_set_ee_vr_blend(cube, face_at(cube, position(5, 5, 10)), face_at(cube, position(10, 5, 5)),
                            bl_convexity_convex, position(9, 5, 9), edge_line, r, nullptr, nullptr);
        return cube;
    });
}
BENCHMARK(BM_CubeVariableRadiusMarch)->Unit(benchmark::kMillisecond);

void BM_EdgeEdgeVariableRadiusMarch(benchmark::State& state) {
    straight centre_line(position(0, 4, 10), unit_vector(1, 0, 0), 1.0);
    centre_line.limit(interval(0.0, 10.0));
    time_variable_geometry(state, [&] {
        BODY* b = block_between(position(0, 0, 0), position(10, 8, 10));
        var_radius* r = nullptr;
        api_make_radius_two_ends(5.0, 6.0, r);
        api_set_ee_vr_blend(b, edge_at(b, position(5, 0, 10)), edge_at(b, position(5, 8, 10)), bl_convexity_convex,
                            position(5, 4, 20), centre_line, r, nullptr, nullptr);
        return b;
    });
}
BENCHMARK(BM_EdgeEdgeVariableRadiusMarch)->Unit(benchmark::kMillisecond);
