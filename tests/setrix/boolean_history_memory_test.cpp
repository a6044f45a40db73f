// What the history keeps for Booleans on a growing model: each unite onto a bar of blocks keeps
// what it changed (the entities it made, changed and lost), not copies of the model, so the
// bytes of its state are bounded by its bulletins and its bulletins by far less than the model.
#include "setrix.hxx"

#include "solcore/copy.hxx"
#include "solcore/history.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

#include "../support/allocated_bytes.hxx"
#include "../support/growing_bar.hxx"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Faces, edges, coedges and vertices of the body.
long topology_entities(BODY* body) {
    ENTITY_LIST faces, edges, coedges, vertices;
    get_faces(body, faces);
    get_edges(body, edges);
    get_coedges(body, coedges);
    get_vertices(body, vertices);
    return faces.count() + edges.count() + coedges.count() + vertices.count();
}

struct run_figures {
    int states = 0;
    long bulletins = 0;
    std::size_t bytes = 0;  // what the process holds more after the run
    long model_entities = 0;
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
    }
    std::size_t after = allocated_bytes();
    figures.bytes = after > before ? after - before : 0;
    figures.model_entities = topology_entities(bar);
    return figures;
}

// A bulletin, the copy or the lost entity it holds, and their share of the state's arrays.
constexpr std::size_t bytes_per_bulletin_bound = 512;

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
    for (int part = 0; part < 2; ++part) {
        SCOPED_TRACE(part == 0 ? "first thirty" : "second thirty");
        run_figures on = unite_onto(logged, 30 * part, 30);
        set_history_logging(false);
        run_figures off = unite_onto(unlogged, 30 * part, 30);
        set_history_logging(true);
        ASSERT_EQ(on.states, 30);
        ASSERT_EQ(on.model_entities, off.model_entities);
        std::size_t history = on.bytes > off.bytes ? on.bytes - off.bytes : 0;
        std::printf("30 unites onto a bar of %ld entities: %ld bulletins, %zu bytes of history (%zu per state)\n",
                    on.model_entities, on.bulletins, history, history / 30);
        EXPECT_LE(history, bytes_per_bulletin_bound * static_cast<std::size_t>(on.bulletins));
        // Each state records what its unite touched, far less than the model.
        EXPECT_LT(on.bulletins / on.states, on.model_entities / 4);
    }
    ASSERT_TRUE(api_delete_all_states().ok());
    for (BODY* bar : {logged, unlogged}) ASSERT_TRUE(api_del_entity(bar).ok());
    ASSERT_TRUE(api_delete_all_states().ok());
    flush_lost_entities();
    terminate_booleans();
}

}  // namespace
