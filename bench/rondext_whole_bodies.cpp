// Benchmark of advanced-blending requests carried through to the body: a block's top edge
// projected and imprinted on the top; a round carried over the edge that divides the top (the
// transition blend sharing its cross edge), constant and variable; and the cube's variable round
// with a thumbweights section and with a loft edge; a round about the apex of a spike on a
// plate narrower than its contact circle, and about the apex of a pit in such a plate; about the
// apex of a spike on a plate with a domed spline top. Reports the faces of the result.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "body_counts.hxx"
#include "face_lookup.hxx"
#include "makrin.hxx"
#include "rondext.hxx"
#include "rondix/blending_api.hxx"
#include "setrix/boolean_driver.hxx"
#include "makrin/primitives.hxx"
#include "makrin/spline_bodies.hxx"
#include "solcore/copy.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/straight.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_queries.hxx"
#include "solcore/var_cross_section.hxx"
#include "solcore/var_radius_forms.hxx"

namespace {

BODY* cube() {
    BODY* b = nullptr;
    api_solid_block(position(0, 0, 0), position(10, 10, 10), b);
    change_body_trans(b, nullptr);
    return b;
}

EDGE* edge_at(BODY* body, const position& middle) { return edge_with_middle(body, middle); }

const straight& cube_edge_line() {
    static straight line(position(10, 0, 10), unit_vector(0, 1, 0), 1.0);
    static bool limited = (line.limit(interval(0.0, 10.0)), true);
    (void)limited;
    return line;
}

outcome fix_blends_of(BODY* b) {
    ENTITY_LIST ents;
    ents.add(b);
    return api_fix_blends(ents);
}

// Times `operate` on a body `make` gives (made outside the timing), and reports its faces
// after; a failed operation stops the benchmark with its error.
template <class Make, class Operate>
void time_on_body(benchmark::State& state, Make&& make, Operate&& operate) {
    initialize_advanced_blending();
    int faces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BODY* body = make();
        state.ResumeTiming();
        const outcome result = operate(body);
        state.PauseTiming();
        if (!result.ok()) {
            state.SkipWithError(result.error_ident());
            body->lose();
            break;
        }
        faces = count_body(body).faces;
        body->lose();
        flush_lost_entities();
        state.ResumeTiming();
    }
    state.counters["faces"] = faces;
    terminate_advanced_blending();
}

// The cube with its top divided along y = 5.
BODY* divided_cube() {
    BODY* b = cube();
    api_qel_edge_project(b, edge_at(b, position(5, 0, 10)), 0, 5.0, 1, vector(0, 0, 1));
    return b;
}

// The convex round of radius 2 between the top face holding `top_middle` and the face x = 10,
// fixed.
outcome top_and_side_round(BODY* b, const position& top_middle, const position& help) {
    outcome set = api_set_ee_cr_blend(b, face_holding(b, top_middle), face_holding(b, position(10, 5, 5)),
                                      bl_convexity_convex, help, 2.0);
    return set.ok() ? fix_blends_of(b) : set;
}

// The cube with its top divided along x = 8 (the edge x = z = 10 projected 2 into the top).
BODY* top_divided_along_x() {
    BODY* b = cube();
    api_qel_edge_project(b, edge_at(b, position(10, 5, 10)), 0, 2.0, 1, vector(0, 0, 1));
    return b;
}

// The advanced blend of constant radius r on the edge x = z = 10 with the dividing edge x = 8 as
// the top side's bound, smooth or sharp.
outcome bounded_advanced_blend(BODY* b, double r, int smooth) {
    EDGE* edge = edge_at(b, position(10, 5, 10));
    ENTITY_LIST edges;
    edges.add(edge);
    var_radius* radius = nullptr;
    api_make_radius_two_ends(r, r, radius);
    outcome set = api_set_qel_blends(edges, radius, nullptr, nullptr, edge->geometry(), edge, edge,
                                     edge_at(b, position(8, 5, 10)), nullptr, smooth, 0, 0.0, 0.0, nullptr);
    return set.ok() ? api_fix_blends(edges) : set;
}

// The cube with its front y = 0 divided along x = 8, so that a round's spring x = 8 on the top
// leaves it through the vertex (8, 0, 10).
BODY* front_divided_along_z() {
    BODY* b = cube();
    api_qel_edge_project(b, edge_at(b, position(10, 0, 5)), 0, 2.0, 0, vector(0, -1, 0));
    return b;
}

// The square pyramid of height 4 (base corners 1 from its axis) standing on the plate
// (-5, -5, -2)-(5, 5, 0), its apex (0, 0, 4), or pointing down into the plate
// (-5, -5, -14)-(5, 5, 0), its apex (0, 0, -4).
BODY* apex_on_narrow_plate(bool pit) {
    BODY* plate = nullptr;
    api_solid_block(position(-5, -5, pit ? -14 : -2), position(5, 5, 0), plate);
    change_body_trans(plate, nullptr);
    BODY* pyramid = nullptr;
    api_make_pyramid(4.0, 1.0, 1.0, 0.0, 4, pyramid);
    api_apply_transf(pyramid, pit ? rotate_transf(M_PI, vector(1, 0, 0)) * translate_transf(vector(0, 0, -2))
                                  : translate_transf(vector(0, 0, 2)));
    change_body_trans(pyramid, nullptr);
    if (pit) api_subtract(pyramid, plate);
    else api_unite(pyramid, plate);
    return plate;
}

BODY* spike_on_narrow_plate() { return apex_on_narrow_plate(/*pit=*/false); }
BODY* pit_in_narrow_plate() { return apex_on_narrow_plate(/*pit=*/true); }

// The plate (-15, -15, -2)-(15, 15, 0) whose top is the wiggle's domed bicubic patch (its top at
// z = 0 on the axis), with the square pyramid of height 5 (base corners 1.25 from its axis) from
// z = -1 through it, its apex (0, 0, 4).
BODY* spike_on_domed_spline_plate() {
    BODY* plate = nullptr;
    api_wiggle(30, 30, 2, 1, 1, 1, 1, 1, plate);
    api_apply_transf(plate, translate_transf(vector(0, 0, -1.8)));
    change_body_trans(plate, nullptr);
    BODY* pyramid = nullptr;
    api_make_pyramid(5.0, 1.25, 1.25, 0.0, 4, pyramid);
    api_apply_transf(pyramid, translate_transf(vector(0, 0, 1.5)));
    change_body_trans(pyramid, nullptr);
    api_unite(pyramid, plate);
    return plate;
}

// The square pyramid of height 8 (base corners 1 from its axis) standing 4 out of the top line
// of a cylinder of radius 30 lying along y, or over the pole of a sphere of radius 30.
BODY* spike_on_curved_solid(bool sphere) {
    BODY* solid = nullptr;
    if (sphere) api_solid_sphere(position(0, 0, -30), 30.0, solid);
    else api_solid_cylinder_cone(position(0, -15, -30), position(0, 15, -30), 30.0, 30.0, 30.0, nullptr, solid);
    change_body_trans(solid, nullptr);
    BODY* pyramid = nullptr;
    api_make_pyramid(8.0, 1.0, 1.0, 0.0, 4, pyramid);
    change_body_trans(pyramid, nullptr);
    api_unite(pyramid, solid);
    return solid;
}

// The first face of the body that `wanted` takes, or null.
template <class Wanted>
FACE* face_where(BODY* body, Wanted&& wanted) {
    ENTITY_LIST faces;
    get_faces(body, faces);
    for (int i = 0; i < faces.count(); ++i)
        if (auto* f = static_cast<FACE*>(faces[i]); wanted(f)) return f;
    return nullptr;
}

// The curved face of such a solid under the spike: the one face that is not a plane (the
// pyramid's and the cylinder's ends are planes).
FACE* curved_face_of(BODY* solid) {
    return face_where(solid, [](FACE* f) { return f->geometry()->equation().type() != plane_type; });
}

// The plate's spline top: the face across the whole plate whose box lies round z = 0.
FACE* domed_top(BODY* plate) {
    return face_where(plate, [](FACE* f) {
        const box b = get_face_box(f);
        return b.low().z() > -1.0 && b.high().x() - b.low().x() > 29.0;
    });
}

}  // namespace

void BM_EdgeProjectionImprint(benchmark::State& state) {
    time_on_body(state, cube, [](BODY* b) {
        return api_qel_edge_project(b, edge_at(b, position(5, 0, 10)), 0, 2.0, 1, vector(0, 0, 1));
    });
}
BENCHMARK(BM_EdgeProjectionImprint)->Unit(benchmark::kMillisecond);

void BM_TransitionOverTheCrossEdgeConstant(benchmark::State& state) {
    time_on_body(state, divided_cube,
                 [](BODY* b) { return top_and_side_round(b, position(5, 2.5, 10), position(9, 2, 9)); });
}
BENCHMARK(BM_TransitionOverTheCrossEdgeConstant)->Unit(benchmark::kMillisecond);

void BM_TransitionOverTheCrossEdgeVariable(benchmark::State& state) {
    time_on_body(state, divided_cube, [](BODY* b) {
        outcome set = api_set_ee_vr_blend(b, face_holding(b, position(5, 2.5, 10)), face_holding(b, position(10, 5, 5)),
                                          bl_convexity_convex, position(9, 2, 9), cube_edge_line(),
                                          new var_rad_two_ends(1.0, 2.0), nullptr, nullptr);
        return set.ok() ? fix_blends_of(b) : set;
    });
}
BENCHMARK(BM_TransitionOverTheCrossEdgeVariable)->Unit(benchmark::kMillisecond);

void BM_ThumbweightSectionRound(benchmark::State& state) {
    time_on_body(state, cube, [](BODY* b) {
        outcome set = api_set_ee_vr_blend(b, face_holding(b, position(5, 5, 10)), face_holding(b, position(10, 5, 5)),
                                          bl_convexity_convex, position(9, 5, 9), cube_edge_line(),
                                          new var_rad_two_ends(2.0, 2.0), nullptr,
                                          new var_cross_section(VAR_SECTION_THUMBWEIGHTS, 0.5, 0.5));
        return set.ok() ? fix_blends_of(b) : set;
    });
}
BENCHMARK(BM_ThumbweightSectionRound)->Unit(benchmark::kMillisecond);

void BM_LoftedAdvancedBlend(benchmark::State& state) {
    const position from(9.6, -1, 9.6), to(9.6, 11, 9.6);
    time_on_body(state, cube, [&](BODY* b) {
        EDGE* edge = edge_at(b, position(10, 5, 10));
        std::unique_ptr<EDGE, void (*)(EDGE*)> loft(
            new EDGE(new VERTEX(new APOINT(from)), new VERTEX(new APOINT(to)),
                     make_curve(straight(from, unit_vector(0, 1, 0), 1.0)), FORWARD),
            [](EDGE* e) { delete_entity(e); });
        ENTITY_LIST edges;
        edges.add(edge);
        var_radius* radius = nullptr;
        api_make_radius_two_ends(2.0, 2.0, radius);
        outcome set = api_set_qel_blends(edges, radius, nullptr, nullptr, edge->geometry(), edge, edge, nullptr, nullptr,
                                         0, 0, 0.0, 0.0, loft.get());
        return set.ok() ? api_fix_blends(edges) : set;
    });
}
BENCHMARK(BM_LoftedAdvancedBlend)->Unit(benchmark::kMillisecond);

void BM_SmoothBoundAdvancedBlend(benchmark::State& state) {
    time_on_body(state, top_divided_along_x, [](BODY* b) { return bounded_advanced_blend(b, 1.5, 1); });
}
BENCHMARK(BM_SmoothBoundAdvancedBlend)->Unit(benchmark::kMillisecond);

void BM_SharpBoundAdvancedBlend(benchmark::State& state) {
    time_on_body(state, top_divided_along_x, [](BODY* b) { return bounded_advanced_blend(b, 3.0, 0); });
}
BENCHMARK(BM_SharpBoundAdvancedBlend)->Unit(benchmark::kMillisecond);

void BM_RoundCappedThroughABoundaryVertex(benchmark::State& state) {
    time_on_body(state, front_divided_along_z,
                 [](BODY* b) { return top_and_side_round(b, position(5, 5, 10), position(9, 5, 9)); });
}
BENCHMARK(BM_RoundCappedThroughABoundaryVertex)->Unit(benchmark::kMillisecond);

// The concave round of radius 6 about the spike's apex with the plate's top: its contact circle
// (radius sqrt(32)) runs off the top over the plate's four sides, which cap the tent (10 faces).
void BM_VertexRestCappedByThePlatesSides(benchmark::State& state) {
    time_on_body(state, spike_on_narrow_plate, [](BODY* b) {
        outcome set = api_set_ee_cr_blend(b, vertex_at_point(b, position(0, 0, 4)), face_holding(b, position(4, 4, 0)),
                                          bl_convexity_concave, position(4, 0, 5), 6.0);
        return set.ok() ? fix_blends_of(b) : set;
    });
}
BENCHMARK(BM_VertexRestCappedByThePlatesSides)->Unit(benchmark::kMillisecond);

// The convex round of radius 6 about the pit's apex with the plate's top: the flare breaks out
// through the plate's four sides, which cut the sheet (the capping intersects the spindle torus
// with each side; 10 faces).
void BM_VertexRestCutByThePlatesSides(benchmark::State& state) {
    time_on_body(state, pit_in_narrow_plate, [](BODY* b) {
        outcome set = api_set_ee_cr_blend(b, vertex_at_point(b, position(0, 0, -4)), face_holding(b, position(4, 4, 0)),
                                          bl_convexity_convex, position(4, 0, -5), 6.0);
        return set.ok() ? fix_blends_of(b) : set;
    });
}
BENCHMARK(BM_VertexRestCutByThePlatesSides)->Unit(benchmark::kMillisecond);

// The concave round of radius 6 about the spike's apex with the plate's domed spline top: the
// rolling-ball spline closed round the apex (7 faces).
void BM_VertexRestOverASplineTop(benchmark::State& state) {
    time_on_body(state, spike_on_domed_spline_plate, [](BODY* b) {
        outcome set = api_set_ee_cr_blend(b, vertex_at_point(b, position(0, 0, 4)), domed_top(b),
                                          bl_convexity_concave, position(4, 0, 5), 6.0);
        return set.ok() ? fix_blends_of(b) : set;
    });
}
BENCHMARK(BM_VertexRestOverASplineTop)->Unit(benchmark::kMillisecond);

// The concave round of radius 6 about the spike's apex over a cylinder's side (4 faces) and
// over a sphere's pole (2 faces): the rolling-ball spline closed round the apex.
void BM_VertexRestOverACurvedFace(benchmark::State& state) {
    const bool sphere = state.range(0) != 0;
    time_on_body(state, [sphere] { return spike_on_curved_solid(sphere); }, [](BODY* b) {
        outcome set = api_set_ee_cr_blend(b, vertex_at_point(b, position(0, 0, 4)), curved_face_of(b),
                                          bl_convexity_concave, position(4, 0, 5), 6.0);
        return set.ok() ? fix_blends_of(b) : set;
    });
}
BENCHMARK(BM_VertexRestOverACurvedFace)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
