// Benchmarks of constant-radius face-face blends: the closed-form cylinder between a plane and
// a parallel cylinder, the rolling-ball spline between the wiggle's top and a plane, and the
// 10-cube's edge round, its stages (geometry, imprints, segment rings) and the whole blend.
// Each reports what it made so that a faster run is never one that made less.
#include <benchmark/benchmark.h>

#include "face_lookup.hxx"
#include "makrin.hxx"
#include "rondext.hxx"
#include "rondix/blend_attrib.hxx"
#include "rondix/blending_api.hxx"
#include "solcore/attrib.hxx"
#include "solcore/blend_splines.hxx"
#include "solcore/cone.hxx"
#include "solcore/copy.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/surface.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_queries.hxx"

namespace {

struct started_library {
    started_library() { initialize_advanced_blending(); }
    ~started_library() { terminate_advanced_blending(); }
};

BODY* made_body(BODY* b) {
    change_body_trans(b, nullptr);
    return b;
}

ATT_BL_CR* request(BODY* owner, FACE* a, FACE* b, bl_convexity cvx, const position& help, double r) {
    api_set_ee_cr_blend(owner, a, b, cvx, help, r);
    return static_cast<ATT_BL_CR*>(find_attrib(owner, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE));
}

// Plane z = 0 and the cylinder of radius 1 along x through (0, 0, 0.5), concave, r = 1.
void BM_PlaneCylinderBlendGeometry(benchmark::State& state) {
    started_library started;
    BODY* slab = nullptr;
    BODY* rod = nullptr;
    api_solid_block(position(-10, -10, -10), position(10, 10, 0), slab);
    api_solid_cylinder_cone(position(-5, 0, 0.5), position(5, 0, 0.5), 1, 1, 1, nullptr, rod);
    made_body(slab);
    made_body(rod);
    ATT_BL_CR* att = request(slab, face_through(slab, plane_type, position(0, 0, 0)),
                             face_through(rod, cone_type, position(0, 0, 1.5)), bl_convexity_concave,
                             position(0, 5, 0), 1.0);
    double radius = 0.0;
    for (auto _ : state) {
        blend_geom* g = att->make_blend_geom();
        radius = static_cast<const cone*>(g->blend_surface())->major_axis().len();
        benchmark::DoNotOptimize(g);
    }
    state.counters["blend_radius"] = radius;
    slab->lose();
    rod->lose();
}
BENCHMARK(BM_PlaneCylinderBlendGeometry)->Unit(benchmark::kMicrosecond);

// The spline top of a 10 x 10 x 2 wiggle against the plane x = 0, r = 0.5, convex.
void BM_SplineFaceFaceBlend(benchmark::State& state) {
    started_library started;
    BODY* wiggle = nullptr;
    BODY* wall = nullptr;
    api_wiggle(10, 10, 2, 1, 1, 1, 1, 1, wiggle);
    api_solid_block(position(0, -10, -10), position(10, 10, 10), wall);
    made_body(wiggle);
    made_body(wall);
    FACE* top = nullptr;
    ENTITY_LIST faces;
    get_faces(wiggle, faces);
    for (int i = 0; i < faces.count(); ++i) {
        auto* f = static_cast<FACE*>(faces[i]);
        if (f->geometry()->equation().type() != spline_type) continue;
        if (top == nullptr || get_face_box(f).high().z() > get_face_box(top).high().z()) top = f;
    }
    ATT_BL_CR* att = request(wiggle, top, face_through(wall, plane_type, position(0, 0, 0)), bl_convexity_convex,
                             position(0, 0, get_face_box(top).high().z()), 0.5);
    double v_length = 0.0;
    for (auto _ : state) {
        blend_geom* g = att->make_blend_geom_spline_ff(att->support(), att->support()->next());
        v_length = g->blend_surface()->param_range_v().length();
        att->set_geometry(g);
    }
    state.counters["spine_v_length"] = v_length;
    wiggle->lose();
    wall->lose();
}
BENCHMARK(BM_SplineFaceFaceBlend)->Unit(benchmark::kMillisecond);

// The 10-cube's convex round of radius 2 between its top and its face x = 10: geometry, the
// two supports' imprints and the segment ring (the sheet faces themselves are not built yet).
void BM_CubeRoundGeometryAndRings(benchmark::State& state) {
    started_library started;
    struct ring_probe : ATT_BL_CR {
        using ATT_BL_CR::ATT_BL_CR;
        using ATT_BL_ENT::make_segments;
    };
    int interferences = 0, segments = 0;
    for (auto _ : state) {
        BODY* cube = nullptr;
        api_solid_block(position(0, 0, 0), position(10, 10, 10), cube);
        made_body(cube);
        auto* att = new ring_probe(cube, bl_convexity_convex, position(9, 5, 9), 2.0);
        att->set_entities(face_through(cube, plane_type, position(5, 5, 10)),
                          face_through(cube, plane_type, position(10, 5, 5)));
        att->make_blend_geom();
        interferences = 0;
        for (support_entity* s = att->support(); s; s = s->next()) {
            s->imprint();
            for (blend_int* i = s->interferences(); i; i = i->next()) ++interferences;
        }
        att->make_segments();
        segments = 0;
        for_each_in_ring(att->segments()->seg_chain()->seg(), [&](blend_seg*) { ++segments; });
        att->end_sheet_making();
        cube->lose();
    }
    state.counters["interferences"] = interferences;
    state.counters["ring_segments"] = segments;
}
BENCHMARK(BM_CubeRoundGeometryAndRings)->Unit(benchmark::kMicrosecond);

// The whole round through the public functions: api_set_ee_cr_blend and api_fix_blends of the
// 10-cube's top and face x = 10 (convex, r = 2), reporting the result's faces and edges.
void BM_CubeRoundFixBlends(benchmark::State& state) {
    started_library started;
    int faces = 0, edges = 0;
    for (auto _ : state) {
        BODY* cube = nullptr;
        api_solid_block(position(0, 0, 0), position(10, 10, 10), cube);
        made_body(cube);
        request(cube, face_through(cube, plane_type, position(5, 5, 10)),
                face_through(cube, plane_type, position(10, 5, 5)), bl_convexity_convex, position(9, 5, 9), 2.0);
        ENTITY_LIST ents;
        ents.add(cube);
        const outcome fixed = api_fix_blends(ents);
        if (!fixed.ok()) state.SkipWithError(fixed.error_ident());
        ENTITY_LIST f, e;
        get_faces(cube, f);
        get_edges(cube, e);
        faces = f.count();
        edges = e.count();
        cube->lose();
    }
    state.counters["faces"] = faces;
    state.counters["edges"] = edges;
}
BENCHMARK(BM_CubeRoundFixBlends)->Unit(benchmark::kMillisecond);

}  // namespace
