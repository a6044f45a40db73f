// Vertex blends: api_blend_edges on every edge of a 10 x 10 x 10 block (eight corner spheres)
// and of a 12-sided prism (twelve-sided top and bottom corners), the top loop of a block with
// rounded uprights through its bi-blend joints (flat, tilted so that the joints slope, and with
// its top split by an oblique edge from a joint, where one round runs round the vertex), the
// cuspate vertex of a boss flush with a face, a round ending where a cylinder runs on from its
// face tangentially, and the n-sided patch alone with 3, 4 and 6
// sides. Reported with the faces made and the patch's control points, so a speed-up never comes
// from building less.
#include <benchmark/benchmark.h>

#include "blending_timing.hxx"

#include <cmath>
#include <memory>

#include "face_lookup.hxx"
#include "curvix/bs3_surface.hxx"
#include "curvix/bs_arrays.hxx"
#include "makrin.hxx"
#include "rondix.hxx"
#include "rondix/vblend_geometry.hxx"
#include "rounded_upright_block.hxx"
#include "setrix/boolean_driver.hxx"
#include "solcore/copy.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/cone.hxx"
#include "solcore/plane.hxx"
#include "solcore/spline.hxx"
#include "solcore/surface.hxx"
#include "solcore/topology_queries.hxx"

namespace {

// Times api_blend_edges at the given radius on the edges that `prepare` picks.
void time_blend_edges(benchmark::State& state, double radius, BODY* (*prepare)(ENTITY_LIST& edges)) {
    time_blending(state, prepare, [radius](ENTITY_LIST& edges) { return api_blend_edges(edges, radius); });
}

BODY* block_with_all_edges(ENTITY_LIST& edges) {
    BODY* body = nullptr;
    api_make_cuboid(10, 10, 10, body);
    get_edges(body, edges);
    return body;
}

BODY* prism_with_all_edges(ENTITY_LIST& edges) {
    BODY* body = nullptr;
    api_make_prism(10, 5, 5, 12, body);
    get_edges(body, edges);
    return body;
}

void BM_blend_top_loop_through_bi_blend_joints(benchmark::State& state) {
    time_blend_edges(state, 1.0, rounded_upright_block_with_top_loop);
}

// The same block cut by a plane tilted 0.2 about y: its top loop's joints slope.
BODY* tilted_block_with_top_loop(ENTITY_LIST& loop) {
    ENTITY_LIST flat_loop;
    BODY* body = rounded_upright_block_with_top_loop(flat_loop);
    BODY* cutter = nullptr;
    api_solid_block(position(-20, -20, 0), position(20, 20, 20), cutter);
    api_apply_transf(cutter, rotate_transf(0.2, vector(0, 1, 0)) * translate_transf(vector(0, 0, 3)));
    api_subtract(cutter, body);
    ENTITY_LIST all;
    get_edges(body, all);
    for (int i = 0; i < all.count(); ++i) {
        auto* e = static_cast<EDGE*>(all[i]);
        const bool high = e->start_pos().z() > 0 && e->end_pos().z() > 0;
        if (high && std::fabs(e->start_pos().z() - e->end_pos().z()) < 5.0) loop.add(e);
    }
    return body;
}

void BM_blend_tilted_top_loop_through_sloping_joints(benchmark::State& state) {
    time_blend_edges(state, 1.0, tilted_block_with_top_loop);
}

// The same block imprinted by the vertical plane through the joint (5, 3) turned `angle` about
// z. Turned 0.3, that joint and the vertex where the plane cuts the far line edge each have two
// smooth edges, so their bi-blend vertices are not simple and one round is run round each; not
// turned, the line runs across both joints at y = 3 along the sections, and the second round
// of each joint meets the first's section beyond the vertex.
BODY* imprinted_block_with_top_loop(ENTITY_LIST& loop, double angle) {
    ENTITY_LIST flat_loop;
    BODY* body = rounded_upright_block_with_top_loop(flat_loop);
    BODY* cutter = nullptr;
    api_solid_block(position(-20, 0, -20), position(20, 20, 20), cutter);
    api_apply_transf(cutter, rotate_transf(angle, vector(0, 0, 1)) * translate_transf(vector(5, 3, 0)));
    api_imprint(cutter, body);
    cutter->lose();
    ENTITY_LIST all;
    get_edges(body, all);
    auto level = [](FACE* f) {
        const surface& s = f->geometry()->equation();
        return s.type() == plane_type && std::fabs(static_cast<const plane&>(s).normal().z()) > 0.9;
    };
    for (int i = 0; i < all.count(); ++i) {
        auto* e = static_cast<EDGE*>(all[i]);
        if (std::fabs(e->start_pos().z() - 5) > 1e-9 || std::fabs(e->end_pos().z() - 5) > 1e-9) continue;
        if (!(level(e->coedge()->loop()->face()) && level(e->coedge()->partner()->loop()->face()))) loop.add(e);
    }
    return body;
}

BODY* obliquely_imprinted_block_with_top_loop(ENTITY_LIST& loop) { return imprinted_block_with_top_loop(loop, 0.3); }
BODY* block_imprinted_across_joints_with_top_loop(ENTITY_LIST& loop) { return imprinted_block_with_top_loop(loop, 0.0); }

void BM_blend_top_loop_round_non_simple_bi_blend_joints(benchmark::State& state) {
    time_blend_edges(state, 1.0, obliquely_imprinted_block_with_top_loop);
}
void BM_blend_top_loop_split_across_joint_sections(benchmark::State& state) {
    time_blend_edges(state, 1.0, block_imprinted_across_joints_with_top_loop);
}

// The block with a boss of radius 2 flush with its front face: the three edges at the cusp
// where the boss's base circle touches the front top edge rounded 0.5, with a flat vertex
// blend there; the list is the blend graph.
BODY* flush_boss_with_cusp_blends(ENTITY_LIST& graph) {
    BODY* body = nullptr;
    BODY* boss = nullptr;
    api_make_cuboid(10, 10, 10, body);
    api_solid_cylinder_cone(position(0, -3, 4), position(0, -3, 8), 2, 2, 2, nullptr, boss);
    api_unite(boss, body);
    VERTEX* cusp = vertex_at_point(body, position(0, -5, 5));
    if (cusp == nullptr) return body;
    ENTITY_LIST edges;
    get_edges(cusp, edges);
    api_set_const_rounds(edges, 0.5, 0, 0, 0, 0, 1, 1);
    api_set_vblend(cusp, 0.0, 0.0, slope_continuous, bl_v_unset);
    api_blend_graph(edges[0], graph);
    return body;
}

void BM_round_flush_boss_cusp(benchmark::State& state) {
    time_blending(state, flush_boss_with_cusp_blends, [](ENTITY_LIST& graph) { return api_fix_blends(graph); });
}

// The block raised by 3 on its left half with a boss of radius 2 whose base circle touches the
// lower front top edge at the foot of the step: the front edge and the base circle rounded 0.5,
// the line up the cusp left sharp, a flat vertex blend at the cusp (the face wrapping round it).
BODY* stepped_boss_with_cusp_blends(ENTITY_LIST& graph) {
    BODY* body = nullptr;
    BODY* raised = nullptr;
    BODY* boss = nullptr;
    api_make_cuboid(10, 10, 10, body);
    api_solid_block(position(-5, -5, 4), position(0, 5, 8), raised);
    api_unite(raised, body);
    api_solid_cylinder_cone(position(0, -3, 4), position(0, -3, 7), 2, 2, 2, nullptr, boss);
    api_unite(boss, body);
    VERTEX* cusp = vertex_at_point(body, position(0, -5, 5));
    if (cusp == nullptr) return body;
    ENTITY_LIST edges, rounded;
    get_edges(cusp, edges);
    for (int i = 0; i < edges.count(); ++i) {
        auto* e = static_cast<EDGE*>(edges[i]);
        if (std::fabs((e->start() == cusp ? e->end_pos() : e->start_pos()).z() - 7.0) > 1e-6) rounded.add(e);
    }
    api_set_const_rounds(rounded, 0.5, 0, 0, 0, 0, 1, 1);
    api_set_vblend(cusp, 0.0, 0.0, slope_continuous, bl_v_unset);
    if (rounded.count() > 0) api_blend_graph(rounded[0], graph);
    return body;
}

void BM_round_stepped_boss_cusp(benchmark::State& state) {
    time_blending(state, stepped_boss_with_cusp_blends, [](ENTITY_LIST& graph) { return api_fix_blends(graph); });
}

// The block united with a cylinder of radius 5 on its back face, whose wall runs on from the
// side faces tangentially: the top edge of the side face x = 5, whose round ends where the
// cylinder meets that face.
BODY* tangent_cylinder_block_with_side_edge(ENTITY_LIST& edges) {
    BODY* body = nullptr;
    BODY* cylinder = nullptr;
    api_make_cuboid(10, 10, 10, body);
    api_solid_cylinder_cone(position(0, 5, -5), position(0, 5, 5), 5, 5, 5, nullptr, cylinder);
    api_unite(cylinder, body);
    ENTITY_LIST all;
    get_edges(body, all);
    for (int i = 0; i < all.count(); ++i) {
        auto* e = static_cast<EDGE*>(all[i]);
        const position a = e->start_pos(), b = e->end_pos();
        if (std::fabs(a.x() - 5) < 1e-9 && std::fabs(b.x() - 5) < 1e-9 && a.z() > 5 - 1e-9 && b.z() > 5 - 1e-9) edges.add(e);
    }
    return body;
}

void BM_round_into_tangent_cylinder(benchmark::State& state) {
    time_blend_edges(state, 2.0, tangent_cylinder_block_with_side_edge);
}

void BM_blend_all_block_edges(benchmark::State& state) { time_blend_edges(state, 1.0, block_with_all_edges); }
void BM_blend_all_prism_edges(benchmark::State& state) { time_blend_edges(state, 0.5, prism_with_all_edges); }

// A ring of n half circles standing on the sides of the regular n-gon inscribed in the unit
// circle: each runs from one polygon corner to the next, up through the vertical plane of its
// side, on a cylinder about that side, so that the ring closes like the rim of a tent.
vsegend* ring_of(int n, std::vector<std::unique_ptr<curve>>& keep) {
    vsegend* first = nullptr;
    vsegend* last = nullptr;
    cone side_surface(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0), 1.0, 0.0, 1.0);
    for (int i = 0; i < n; ++i) {
        const double a0 = 2 * M_PI * i / n, a1 = 2 * M_PI * (i + 1) / n;
        const position p0(std::cos(a0), std::sin(a0), 0), p1(std::cos(a1), std::sin(a1), 0);
        const position mid = position(0, 0, 0) + 0.5 * ((p0 - position(0, 0, 0)) + (p1 - position(0, 0, 0)));
        const position centre = mid;
        const vector major = p0 - centre;
        auto arc = std::make_unique<ellipse>(centre, normalise(major * vector(0, 0, 1)), major, 1.0);
        arc->limit(interval(0.0, M_PI));
        auto* v = new vsegend(p0, p1, unit_vector(0, 0, 0), unit_vector(0, 0, 0), arc.get(), nullptr, nullptr,
                              &side_surface, nullptr, slope_continuous, nullptr, nullptr, nullptr);
        keep.push_back(std::move(arc));
        if (last == nullptr)
            first = v;
        else
            last->next = v;
        last = v;
    }
    return first;
}

void BM_make_vertex_spline_surface(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<curve>> keep;
    vsegend* ring = ring_of(n, keep);
    int controls = 0;
    double fit = 0.0;
    for (auto _ : state) {
        std::unique_ptr<surface> s(make_vertex_spline_surface(ring, 1.0, 0.0));
        if (!s) {
            state.SkipWithError("no patch");
            break;
        }
        const bs_surface_arrays net = bs3_surface_arrays(static_cast<spline*>(s.get())->sur());
        controls = net.num_u * net.num_v;
        fit = static_cast<spline*>(s.get())->fitol();
    }
    state.counters["control_points"] = controls;
    state.counters["fit"] = fit;
    delete_vsegend_chain(ring);
}

}  // namespace

BENCHMARK(BM_blend_all_block_edges)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_blend_all_prism_edges)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_blend_top_loop_through_bi_blend_joints)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_blend_tilted_top_loop_through_sloping_joints)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_blend_top_loop_round_non_simple_bi_blend_joints)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_blend_top_loop_split_across_joint_sections)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_round_flush_boss_cusp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_round_stepped_boss_cusp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_round_into_tangent_cylinder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_make_vertex_spline_surface)->Arg(3)->Arg(4)->Arg(6)->Unit(benchmark::kMillisecond);
