// What the history keeps for small changes on large geometry: a use count taken on a 300 x 300
// spline surface, or a pcurve negated on a shared equation, costs a few hundred bytes of state,
// not a copy of the equation; and the shared equation comes back exactly on a roll. Models made
// and deleted in one state leave nothing behind in it.
#include <gtest/gtest.h>

#include "save_box_fixture.hxx"

#include "solcore/api_frame.hxx"
#include "solcore/copy.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/history.hxx"
#include "solcore/spline.hxx"
#include "solcore/topology_queries.hxx"

#include "allocated_bytes.hxx"
#include "large_spline.hxx"

#include <cstddef>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// A bicubic spline surface entity over an n x n net.
SURFACE* large_spline_surface(int n) {
    bs3_surface sur = wavy_bicubic_net(n);
    EXPECT_NE(sur, nullptr);
    return make_surface(spline(sur));
}

class HistoryMemory : public ::testing::Test {
protected:
    void SetUp() override { api_delete_all_states(); }
    void TearDown() override {
        api_delete_all_states();
        flush_lost_entities();
    }

    // Bytes a noted state keeps after `change` ran in a public function. A first change of the
    // same kind warms up the history's tables, so that only the state itself is measured.
    template <class Change>
    std::size_t state_bytes(Change change) {
        DELTA_STATE* state = nullptr;
        api_frame("warm up", [&] { change(); });
        api_note_state(state);
        std::size_t before = allocated_bytes();
        api_frame("change", [&] { change(); });
        api_note_state(state);
        EXPECT_NE(state, nullptr);
        std::size_t after = allocated_bytes();
        return after > before ? after - before : 0;
    }
};

// A state of one bulletin: the entity's copy without its equation, the board and the state.
constexpr std::size_t small_state_bound = 2048;

TEST_F(HistoryMemory, UseCountChangeOnALargeSplineCostsNoCopyOfTheSurface) {
    SURFACE* surface = nullptr;
    api_frame("make", [&] { surface = large_spline_surface(300); });
    ASSERT_NE(surface, nullptr);
    std::size_t bytes = state_bytes([&] { surface->add(); });
    EXPECT_LT(bytes, small_state_bound) << "a use count change kept " << bytes << " bytes";
    std::printf("a use count change on a 300 x 300 spline kept %zu bytes\n", bytes);
    EXPECT_EQ(surface->use_count(), 2);

    int rolled = 0;
    ASSERT_TRUE(api_roll_n_states(nullptr, -1, rolled).ok());
    EXPECT_EQ(surface->use_count(), 1);
    ASSERT_TRUE(api_roll_n_states(nullptr, 1, rolled).ok());
    EXPECT_EQ(surface->use_count(), 2);
    api_frame("drop", [&] { surface->lose(); });
}

TEST_F(HistoryMemory, ChangingASharedEquationGivesTheChangerItsOwnAndRollsBack) {
    SURFACE* surface = nullptr;
    api_frame("make", [&] { surface = large_spline_surface(20); });
    position before = surface->equation().eval_position(par_pos(3.5, 4.25));
    DELTA_STATE* state = nullptr;
    api_note_state(state);
    api_frame("move", [&] { surface->equation_for_update() *= translate_transf(vector(0, 0, 1)); });
    api_note_state(state);
    position moved = surface->equation().eval_position(par_pos(3.5, 4.25));
    EXPECT_DOUBLE_EQ(moved.z(), before.z() + 1.0);

    int rolled = 0;
    ASSERT_TRUE(api_roll_n_states(nullptr, -1, rolled).ok());
    EXPECT_EQ(surface->equation().eval_position(par_pos(3.5, 4.25)).z(), before.z());
    ASSERT_TRUE(api_roll_n_states(nullptr, 1, rolled).ok());
    EXPECT_EQ(surface->equation().eval_position(par_pos(3.5, 4.25)).z(), moved.z());
    api_frame("drop", [&] { surface->lose(); });
}

// A box with geometry and attributes made in one public function and deleted in another.
void make_and_delete_box() {
    std::unique_ptr<geometric_box> box;
    ASSERT_TRUE(api_frame("make", [&] { box = std::make_unique<geometric_box>(); }).ok());
    ASSERT_TRUE(api_del_entity(box->body).ok());
    box->body = nullptr;  // made and lost in the open state, it is freed by the history
}

// Entities of one box as the fixture makes it, and the bytes its entities' own objects take.
// The bytes are summed from the entities rather than read from the allocator: the entities'
// free lists may hold blocks that earlier work left, and a box made from them takes nothing
// new from the allocator.
struct box_cost {
    long entities;
    std::size_t bytes;
};

std::size_t entity_bytes_below(BODY* body) {
    ENTITY_LIST all;
    all.add(body);
    for (auto get : {get_lumps, get_shells, get_faces, get_loops, get_coedges, get_edges, get_vertices}) {
        ENTITY_LIST found;
        get(body, found);
        all.add(found);
    }
    for (int i = 0, n = all.count(); i < n; ++i) {
        ENTITY* e = all[i];
        if (is_FACE(e)) all.add(static_cast<FACE*>(e)->geometry());
        else if (is_EDGE(e)) all.add(static_cast<EDGE*>(e)->geometry());
        else if (is_VERTEX(e)) all.add(static_cast<VERTEX*>(e)->geometry());
    }
    for (int i = 0, n = all.count(); i < n; ++i)
        for (ATTRIB* a = all[i]->attrib(); a != nullptr; a = a->next()) all.add(a);
    std::size_t bytes = 0;
    for (int i = 0; i < all.count(); ++i) bytes += static_cast<std::size_t>(all[i]->size());
    return bytes;
}

box_cost cost_of_one_box() {
    long live = live_entity_count();
    auto box = std::make_unique<geometric_box>();
    return box_cost{live_entity_count() - live, entity_bytes_below(box->body)};
}

TEST_F(HistoryMemory, AThousandMakesAndDeletesInOneStateKeepNothingOnceItIsNoted) {
    const box_cost box = cost_of_one_box();
    ASSERT_GT(box.entities, 50);
    for (int i = 0; i < 20; ++i) make_and_delete_box();  // warms up free lists and spare boards
    DELTA_STATE* state = nullptr;
    api_note_state(state);
    const long live = live_entity_count();

    // A box made and lost in the open state stays readable (its caller may still ask it
    // is_lost()) until the state is noted; then it is in the model neither before nor after
    // the state, and the history keeps nothing of it.
    for (int i = 0; i < 1000; ++i) make_and_delete_box();
    ASSERT_TRUE(api_note_state(state).ok());
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->bulletin_count(), 0);
    EXPECT_EQ(live_entity_count(), live);

    // The freed boxes go back to the entities' free lists, so a second thousand reuse that
    // memory: what the history holds does not grow with the calls.
    const std::size_t before = allocated_bytes();
    for (int i = 0; i < 1000; ++i) make_and_delete_box();
    ASSERT_TRUE(api_note_state(state).ok());
    EXPECT_EQ(state->bulletin_count(), 0);
    EXPECT_EQ(live_entity_count(), live);
    const std::size_t grown = allocated_bytes() > before ? allocated_bytes() - before : 0;
    EXPECT_LT(grown, 8 * box.bytes) << "a second 1000 makes and deletes kept " << grown << " bytes; one box is "
                                    << box.bytes;
}

}  // namespace
