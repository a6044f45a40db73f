// The capping search: cap_open_coedge closing the open end of a block-edge round's sheet (one
// face crossed), and the one-edge block round with "bl_new_c#apping" on, where the intercept
// capping finishes both ends, against the same round with it off. Reported with the nodes
// expanded and the result's faces and edges, so a speed-up never comes from building less.
#include <benchmark/benchmark.h>

#include <cmath>

#include "face_lookup.hxx"

#include "makrin.hxx"
#include "setrix.hxx"
#include "rondix.hxx"
#include "rondix/capping_search.hxx"
#include "rondix/sheet_face_from_segment.hxx"
#include "solcore/api_frame.hxx"
#include "solcore/bounded_walks.hxx"
#include "solcore/copy.hxx"
#include "solcore/curve.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/surface.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

namespace {

// The top edge of the block along x at y = z = 5.
EDGE* top_edge(BODY* body) {
    ENTITY_LIST edges;
    get_edges(body, edges);
    for (int i = 0; i < edges.count(); ++i) {
        auto* e = static_cast<EDGE*>(edges[i]);
        position a = e->start_pos(), b = e->end_pos();
        if (std::fabs(a.y() - 5) + std::fabs(b.y() - 5) + std::fabs(a.z() - 5) + std::fabs(b.z() - 5) < 1e-9) return e;
    }
    return nullptr;
}

void cap_open_end(benchmark::State& state) {
    initialize_constructors();
    initialize_blending();
    int nodes = 0, caps = 0, failures = 0, sheet_edges = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BODY* body = nullptr;
        api_make_cuboid(10, 10, 10, body);
        EDGE* edge = top_edge(body);
        outcome got = api_frame("capping", [&] {
            set_const_round(edge, 1.0);
            ENTITY_LIST list;
            list.add(find_attrib(edge, ATTRIB_SYS_TYPE, ATTRIB_BLEND_TYPE, -1, -1));
            BODY* sheet = make_sheet_from_blend_list(list);
            ENTITY_LIST faces;
            get_faces(sheet, faces);
            auto* sheet_face = static_cast<FACE*>(faces[0]);
            COEDGE* open = nullptr;
            walk_loop(sheet_face->loop()->start(), blending_error_code(BL_NON_MAN_EDVERT), [&](COEDGE* c) {
                if (open == nullptr && c->edge()->geometry()->equation().type() == ellipse_type) open = c;
                return true;
            });
            open->edge()->set_geometry(nullptr);
            open->set_geometry(nullptr);
            // The block's coedge at the open coedge's start on the end face (normal along x).
            position p = open->start_pos();
            COEDGE* body_coedge = coedge_through_facing(body, p, vector(1, 0, 0));
            cap_info info(body, sheet, nullptr, sheet_face, 1, 1, box(position(-20, -20, -20), position(20, 20, 20)),
                          nullptr);
            cap_scorer first;
            ENTITY_LIST coedges;
            state.ResumeTiming();
            caps += cap_open_coedge(open, body_coedge, &info, &first, coedges, nodes);
            state.PauseTiming();
            ENTITY_LIST after;
            get_edges(sheet, after);
            sheet_edges = after.iteration_count();
            sheet->lose();
            // The records the search leaves for the Boolean stage are lost here, as the blending
            // driver loses them after each blend: otherwise the library-wide record list grows
            // with every iteration and the search's time with it.
            init_attrib_efint_list(1);
        });
        if (!got.ok()) ++failures;
        body->lose();
        flush_lost_entities();
        state.ResumeTiming();
    }
    state.counters["nodes"] = nodes;
    state.counters["faces_crossed"] = 1;
    state.counters["sheet_edges"] = sheet_edges;
    state.counters["failures"] = failures + static_cast<int>(state.iterations()) - caps;
    terminate_blending();
    terminate_constructors();
}
BENCHMARK(cap_open_end)->Unit(benchmark::kMicrosecond);

// Times api_blend_edges radius 1 on the edges `pick` chooses of the body `make` builds, with
// "bl_new_c#apping" set to the benchmark's argument.
template <class Make, class Pick> void blend_with_capping(benchmark::State& state, Make make, Pick pick) {
    initialize_constructors();
    initialize_blending();
    int faces = 0, edges = 0, failures = 0;
    bl_new_capping.push(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        BODY* body = make();
        ENTITY_LIST chosen = pick(body);
        state.ResumeTiming();
        outcome got = api_blend_edges(chosen, 1.0);
        state.PauseTiming();
        if (!got.ok()) ++failures;
        ENTITY_LIST f, e;
        get_faces(body, f);
        get_edges(body, e);
        faces = f.iteration_count();
        edges = e.iteration_count();
        body->lose();
        flush_lost_entities();
        state.ResumeTiming();
    }
    bl_new_capping.pop();
    state.counters["faces"] = faces;
    state.counters["edges"] = edges;
    state.counters["failures"] = failures;
    terminate_blending();
    terminate_constructors();
}

void block_edge_round(benchmark::State& state) {
    blend_with_capping(
        state,
        [] {
            BODY* body = nullptr;
            api_make_cuboid(10, 10, 10, body);
            return body;
        },
        [](BODY* body) {
            ENTITY_LIST one;
            one.add(top_edge(body));
            return one;
        });
}
BENCHMARK(block_edge_round)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The block's top edge at y = z = 5 rounded after both vertical edges at y = 5 are chamfered by
// 0.5: each end's cap runs over the end face and the chamfer, two steps of the search, the
// second on its own copy of the first's capping sheet.
void round_between_chamfers(benchmark::State& state) {
    blend_with_capping(
        state,
        [] {
            BODY* body = nullptr;
            api_make_cuboid(10, 10, 10, body);
            ENTITY_LIST all, corners;
            get_edges(body, all);
            for (int i = 0; i < all.count(); ++i) {
                auto* e = static_cast<EDGE*>(all[i]);
                position a = e->start_pos(), b = e->end_pos();
                if (std::fabs(a.x() - b.x()) + std::fabs(std::fabs(a.x()) - 5) + std::fabs(a.y() - 5) + std::fabs(b.y() - 5) <
                    1e-9)
                    corners.add(e);
            }
            api_chamfer_edges(corners, 0.5);
            return body;
        },
        [](BODY* body) {
            ENTITY_LIST one;
            one.add(top_edge(body));
            return one;
        });
}
BENCHMARK(round_between_chamfers)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The L-shaped block (the union of a 20 x 10 x 10 and a 10 x 10 x 10 block on top), and its
// concave edge along y at x = 0, z = 5.
BODY* l_shaped_block() {
    BODY* base = nullptr;
    BODY* upper = nullptr;
    api_make_cuboid(20, 10, 10, base);
    api_make_cuboid(10, 10, 10, upper);
    api_apply_transf(upper, translate_transf(vector(-5, 0, 10)));
    api_unite(upper, base);
    return base;
}

ENTITY_LIST concave_edge(BODY* body) {
    ENTITY_LIST all, one;
    get_edges(body, all);
    for (int i = 0; i < all.count(); ++i) {
        auto* e = static_cast<EDGE*>(all[i]);
        if (std::fabs(e->start_pos().x()) + std::fabs(e->end_pos().x()) + std::fabs(e->start_pos().z() - 5) +
                std::fabs(e->end_pos().z() - 5) < 1e-9)
            one.add(e);
    }
    return one;
}

// The concave round of the L-shaped block: each end is capped by a face on the L's end face.
void concave_l_round(benchmark::State& state) { blend_with_capping(state, l_shaped_block, concave_edge); }
BENCHMARK(concave_l_round)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same round with a cylindrical notch of radius 1.5 about (2, -5) cut into the end face
// beside the concave corner: that end's cap lies on the end plane and the notch's cylinder.
void concave_notched_l_round(benchmark::State& state) {
    blend_with_capping(
        state,
        [] {
            BODY* body = l_shaped_block();
            BODY* tool = nullptr;
            api_solid_cylinder_cone(position(2, -5, -6), position(2, -5, 6), 1.5, 1.5, 1.5, nullptr, tool);
            api_subtract(tool, body);
            return body;
        },
        concave_edge);
}
BENCHMARK(concave_notched_l_round)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same round with a box notch [0.5, 3.5] x [-6, -3.5] x [-6, 6] cut into the end: that end's
// cap lies on the notch's back face, its side wall and the end plane, turning round a vertex of
// the body at each of the notch's two corners.
void concave_box_notched_l_round(benchmark::State& state) {
    blend_with_capping(
        state,
        [] {
            BODY* body = l_shaped_block();
            BODY* tool = nullptr;
            api_make_cuboid(3, 2.5, 12, tool);
            api_apply_transf(tool, translate_transf(vector(2.0, -4.75, 0)));
            api_subtract(tool, body);
            return body;
        },
        concave_edge);
}
BENCHMARK(concave_box_notched_l_round)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
