// What the history keeps for Booleans on a growing model: each unite onto a bar of blocks keeps
// what it changed (the entities it made, changed and lost), not copies of the model, so the
// bytes of its state are bounded by its bulletins and its bulletins by far less than the model.
#include "setrix.hxx"

#include "imprint_checks.hxx"

#include "solcore/copy.hxx"
#include "solcore/history.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

#include "allocated_bytes.hxx"
#include "growing_bar.hxx"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace {

struct run_figures {
    int states = 0;
    long bulletins = 0;              // after condensing: one for each entity the state changed
    int most_faces_changed = 0;      // the most faces a state holds as changed (not made or lost)
    std::size_t bytes = 0;  // what the process holds more after the run
    long model_entities = 0;  // faces, edges and vertices of the bar
};

// Unites `count` blocks onto the bar, noting a state after each.
run_figures unite_onto(BODY* bar, int first, int count) {
    run_figures figures;
    std::size_t before = allocated_bytes();
    DELTA_STATE* state = nullptr;
    for (int i = first; i < first + count; ++i) {
        outcome result = api_boolean(growing_bar_block(i), bar, bool_unite);
        EXPECT_TRUE(result.ok()) << "unite " << i << ": " << result.error_ident();
        EXPECT_TRUE(api_note_state(state).ok());
        if (state == nullptr) continue;
        ++figures.states;
        figures.bulletins += state->bulletin_count();
        int faces_changed = 0;
        for (int b = 0; b < state->board_count(); ++b)
            for (const BULLETIN& bulletin : state->board(b)->bulletins())
                if (bulletin.type() == CHANGE_BULLETIN && is_FACE(bulletin.new_entity_ptr())) ++faces_changed;
        figures.most_faces_changed = std::max(figures.most_faces_changed, faces_changed);
    }
    std::size_t after = allocated_bytes();
    figures.bytes = after > before ? after - before : 0;
    const body_counts counts = count_body(bar);
    figures.model_entities = counts.faces + counts.edges + counts.vertices;
    return figures;
}

// A bulletin, the copy or the lost entity it holds, and their share of the state's arrays.
constexpr std::size_t bytes_per_bulletin_bound = 512;
// A block united onto the bar's end changes the end face and the faces its step meets; the
// disposal marks a unite puts on every face of the bar and takes off again change none.
constexpr int faces_changed_bound = 12;

// The same unites onto two bars, one with logging on and one with it off: what the first holds
// more is its history.
TEST(BooleanHistoryMemory, UnitesOntoAGrowingBarKeepWhatTheyChanged) {
    ASSERT_EQ(initialize_booleans(), 1);
    ASSERT_TRUE(api_delete_all_states().ok());
    BODY* logged = growing_bar_start();
    BODY* unlogged = growing_bar_start();
    ASSERT_NE(logged, nullptr);
    ASSERT_NE(unlogged, nullptr);
    ASSERT_TRUE(api_delete_all_states().ok());
    constexpr int unites = 20;
    long first_part_bulletins = 0;
    for (int part = 0; part < 2; ++part) {
        SCOPED_TRACE(part == 0 ? "first part" : "second part");
        run_figures on = unite_onto(logged, unites * part, unites);
        set_history_logging(false);
        run_figures off = unite_onto(unlogged, unites * part, unites);
        set_history_logging(true);
        ASSERT_EQ(on.states, unites);
        ASSERT_EQ(on.model_entities, off.model_entities);
        std::size_t history = on.bytes > off.bytes ? on.bytes - off.bytes : 0;
        std::printf("%d unites onto a bar of %ld entities: %ld bulletins, %zu bytes of history (%zu per state, "
                    "%zu per entity changed), at most %d faces changed in a state\n",
                    unites, on.model_entities, on.bulletins, history, history / unites,
                    history / static_cast<std::size_t>(std::max(on.bulletins, 1L)), on.most_faces_changed);
        EXPECT_LE(history, bytes_per_bulletin_bound * static_cast<std::size_t>(on.bulletins));
        // Each state records what its unite touched, whatever the size of the bar: the second
        // twenty unites, onto a bar twice the size, change as many entities as the first.
        EXPECT_LE(on.most_faces_changed, faces_changed_bound);
        if (part == 0) first_part_bulletins = on.bulletins;
        else EXPECT_LE(on.bulletins, first_part_bulletins + first_part_bulletins / 20);
    }
    ASSERT_TRUE(api_delete_all_states().ok());
    for (BODY* bar : {logged, unlogged}) ASSERT_TRUE(api_del_entity(bar).ok());
    ASSERT_TRUE(api_delete_all_states().ok());
    flush_lost_entities();
    terminate_booleans();
}

}  // namespace
