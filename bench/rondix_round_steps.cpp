// Rounds on the tangent pieces of one edge: the 10-block's top edge along y at x = z = 5 split
// at y = 0 and y = 2.5, the first two pieces rounded through api_fix_blends. A variable round
// running level into a round of its own end radius (one smooth run) beside variable rounds that
// step to rounds of other radii (both end flat, one flat face between the sections), and one
// variable round set over two pieces at once that steps only at the round beside it; and the
// top loop of a block with rounded uprights, lines and arcs rounded apart (or the lines
// chamfered), stepping across the joints' tangent edges. Each pass
// blends a fresh body made outside the timing; reported with the result's faces and volume,
// so a speed-up never comes from building less.
#include <benchmark/benchmark.h>

#include <cmath>

#include "blending_timing.hxx"
#include "body_volume.hxx"
#include "makrin.hxx"
#include "rondix.hxx"
#include "rondix/sheet_face_topology.hxx"
#include "rounded_upright_block.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/topology_queries.hxx"

namespace {

// A round on one piece: constant when the two radii agree, else variable along the piece.
struct piece_round {
    double start, end;
};

// The block's top edge along y at x = z = 5, in the pieces y < 0, 0 < y < 2.5 and y > 2.5.
struct split_top_edge {
    BODY* body = nullptr;
    EDGE* pieces[3] = {nullptr, nullptr, nullptr};
    split_top_edge() {
        api_make_cuboid(10, 10, 10, body);
        auto on_line = [](EDGE* e) {
            const position a = e->start_pos(), b = e->end_pos();
            return std::fabs(a.x() - 5) < 1e-9 && std::fabs(a.z() - 5) < 1e-9 && std::fabs(b.x() - 5) < 1e-9 &&
                   std::fabs(b.z() - 5) < 1e-9;
        };
        auto edges_on_line = [&](ENTITY_LIST& found) {
            ENTITY_LIST all;
            get_edges(body, all);
            for (int i = 0; i < all.count(); ++i)
                if (on_line(static_cast<EDGE*>(all[i]))) found.add(all[i]);
        };
        for (double y : {0.0, 2.5}) {
            ENTITY_LIST line;
            edges_on_line(line);
            for (int i = 0; i < line.count(); ++i) {
                auto* e = static_cast<EDGE*>(line[i]);
                const double y0 = std::min(e->start_pos().y(), e->end_pos().y());
                const double y1 = std::max(e->start_pos().y(), e->end_pos().y());
                if (y0 < y && y < y1) bl_split_edge(e, position(5, y, 5));
            }
        }
        ENTITY_LIST line;
        edges_on_line(line);
        for (int i = 0; i < line.count(); ++i) {
            auto* e = static_cast<EDGE*>(line[i]);
            const double mid = 0.5 * (e->start_pos().y() + e->end_pos().y());
            pieces[mid < 0 ? 0 : mid < 2.5 ? 1 : 2] = e;
        }
    }
};

void set_round(EDGE* e, const piece_round& r) {
    ENTITY_LIST one;
    one.add(e);
    if (r.start == r.end)
        api_set_const_rounds(one, r.start, 0, 0, 0, 0, 1, 1);
    else
        api_set_var_blends(one, r.start, r.end, 0, 0, nullptr, nullptr, nullptr);
}

// Times api_fix_blends on fresh bodies that `make` builds (untimed), giving their edges their
// rounds and listing the edges to fix; reported with the result's faces and volume.
template <class Make> void time_fix_blends(benchmark::State& state, Make make) {
    time_blending(state, make, [](ENTITY_LIST& listed) { return api_fix_blends(listed); }, true);
}

void round_first_two_pieces(benchmark::State& state, piece_round first, piece_round middle) {
    time_fix_blends(state, [&](ENTITY_LIST& listed) {
        split_top_edge block;
        set_round(block.pieces[0], first);
        set_round(block.pieces[1], middle);
        listed.add(block.pieces[0]);
        listed.add(block.pieces[1]);
        return block.body;
    });
}

// One variable round set over the first two pieces at once (1 to 2 along their 7.5, so 5/3 at
// the inner vertex) beside a round on the last piece: the radius is shared out along the
// pieces and the sequence steps only at the last joint.
void round_sequence_beside_round(benchmark::State& state, double last_round) {
    time_fix_blends(state, [&](ENTITY_LIST& listed) {
        split_top_edge block;
        ENTITY_LIST sequence;
        sequence.add(block.pieces[0]);
        sequence.add(block.pieces[1]);
        api_set_var_blends(sequence, 1.0, 2.0, 0, 0, nullptr, nullptr, nullptr);
        set_round(block.pieces[2], {last_round, last_round});
        for (EDGE* e : block.pieces) listed.add(e);
        return block.body;
    });
}

void BM_variable_sequence_steps_to_larger_round(benchmark::State& state) { round_sequence_beside_round(state, 3.0); }
void BM_variable_sequence_steps_to_smaller_round(benchmark::State& state) { round_sequence_beside_round(state, 1.5); }

void BM_variable_round_runs_level_into_round_of_its_radius(benchmark::State& state) {
    round_first_two_pieces(state, {1, 2}, {2, 2});
}
void BM_variable_round_steps_to_larger_round(benchmark::State& state) { round_first_two_pieces(state, {1, 2}, {3, 3}); }
void BM_round_steps_to_smaller_variable_round(benchmark::State& state) { round_first_two_pieces(state, {3, 3}, {2, 1}); }
void BM_variable_round_steps_to_variable_round(benchmark::State& state) {
    round_first_two_pieces(state, {1, 2}, {3, 2.5});
}

// The 10-block with its four upright edges rounded (radius 2), its top loop's lines rounded 1
// and its arcs `arc_radius`: the rounds step in the planes across the joints' tangent edges.
// The rounded-upright block with its top loop, and the loop's lines and arcs apart.
BODY* upright_block_lines_and_arcs(ENTITY_LIST& loop, ENTITY_LIST& lines, ENTITY_LIST& arcs) {
    BODY* body = rounded_upright_block_with_top_loop(loop);
    for (int i = 0; i < loop.count(); ++i) {
        auto* e = static_cast<EDGE*>(loop[i]);
        (e->geometry()->equation().type() == ellipse_type ? arcs : lines).add(e);
    }
    return body;
}

void BM_unequal_rounds_step_across_tangent_joints(benchmark::State& state) {
    const double arc_radius = static_cast<double>(state.range(0)) / 10.0;
    time_fix_blends(state, [&](ENTITY_LIST& loop) {
        ENTITY_LIST lines, arcs;
        BODY* body = upright_block_lines_and_arcs(loop, lines, arcs);
        api_set_const_rounds(lines, 1.0, 0, 0, 0, 0, 1, 1);
        api_set_const_rounds(arcs, arc_radius, 0, 0, 0, 0, 1, 1);
        return body;
    });
}

// The same block with its top loop's lines chamfered d (tenths of the argument) and its arcs
// rounded 1: the chamfer's chord and the round's arc step in the planes across the joints, the
// step faces lenses at d = 1.
void BM_chamfers_step_to_rounds_across_tangent_joints(benchmark::State& state) {
    const double d = static_cast<double>(state.range(0)) / 10.0;
    time_fix_blends(state, [&](ENTITY_LIST& loop) {
        ENTITY_LIST lines, arcs;
        BODY* body = upright_block_lines_and_arcs(loop, lines, arcs);
        api_set_const_chamfers(lines, d, d, 0, 0, 0, 0, 1, 1);
        api_set_const_rounds(arcs, 1.0, 0, 0, 0, 0, 1, 1);
        return body;
    });
}

// The same block with its top loop's lines chamfered 1 and its arcs chamfered d (tenths of the
// argument) on both faces: the two chords step in the planes across the joints.
void BM_chamfers_step_to_chamfers_across_tangent_joints(benchmark::State& state) {
    const double d = static_cast<double>(state.range(0)) / 10.0;
    time_fix_blends(state, [&](ENTITY_LIST& loop) {
        ENTITY_LIST lines, arcs;
        BODY* body = upright_block_lines_and_arcs(loop, lines, arcs);
        api_set_const_chamfers(lines, 1.0, 1.0, 0, 0, 0, 0, 1, 1);
        api_set_const_chamfers(arcs, d, d, 0, 0, 0, 0, 1, 1);
        return body;
    });
}

}  // namespace

BENCHMARK(BM_variable_round_runs_level_into_round_of_its_radius)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_variable_round_steps_to_larger_round)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_round_steps_to_smaller_variable_round)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_variable_round_steps_to_variable_round)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_variable_sequence_steps_to_larger_round)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_variable_sequence_steps_to_smaller_round)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_unequal_rounds_step_across_tangent_joints)->Arg(5)->Arg(15)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_chamfers_step_to_rounds_across_tangent_joints)->Arg(10)->Arg(15)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_chamfers_step_to_chamfers_across_tangent_joints)->Arg(10)->Arg(5)->Unit(benchmark::kMillisecond);
