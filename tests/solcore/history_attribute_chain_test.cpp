// What a state keeps of an entity whose first attribute changed: nothing when the chain begins
// as it did once the state is noted (a mark put on and taken off again), the entity as it was
// when anything else of it changed too, in the same board, in a board nested in it or in a
// later board of the state.
#include <gtest/gtest.h>

#include "solcore/api_frame.hxx"
#include "solcore/attrib.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/history.hxx"

namespace {

class HistoryAttributeChain : public ::testing::Test {
protected:
    void SetUp() override {
        api_delete_all_states();
        api_frame("make", [&] { point = new APOINT(1, 2, 3); });
        DELTA_STATE* made = nullptr;
        api_note_state(made);
    }
    void TearDown() override {
        api_frame("drop", [&] { point->lose(); });
        api_delete_all_states();
        flush_lost_entities();
    }

    // The number of change bulletins the noted state holds for the point.
    static int point_changes(const DELTA_STATE* state, const APOINT* point) {
        int count = 0;
        for (int b = 0; state != nullptr && b < state->board_count(); ++b)
            for (const BULLETIN& bulletin : state->board(b)->bulletins())
                if (bulletin.type() == CHANGE_BULLETIN && bulletin.new_entity_ptr() == point) ++count;
        return count;
    }

    APOINT* point = nullptr;
};

TEST_F(HistoryAttributeChain, AMarkPutOnAndTakenOffInOneStateKeepsNothing) {
    ATTRIB_SYS* mark = nullptr;
    ASSERT_TRUE(api_frame("mark", [&] { mark = new ATTRIB_SYS(point); }).ok());
    ASSERT_TRUE(api_frame("unmark", [&] { mark->lose(); }).ok());
    DELTA_STATE* state = nullptr;
    ASSERT_TRUE(api_note_state(state).ok());
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->bulletin_count(), 0);
    EXPECT_EQ(point->attrib(), nullptr);
}

TEST_F(HistoryAttributeChain, AMarkLeftOnKeepsTheChangeAndRollsBack) {
    ATTRIB_SYS* mark = nullptr;
    ASSERT_TRUE(api_frame("mark", [&] { mark = new ATTRIB_SYS(point); }).ok());
    DELTA_STATE* state = nullptr;
    ASSERT_TRUE(api_note_state(state).ok());
    EXPECT_EQ(point_changes(state, point), 1);
    int rolled = 0;
    ASSERT_TRUE(api_roll_n_states(nullptr, -1, rolled).ok());
    EXPECT_EQ(point->attrib(), nullptr);
    ASSERT_TRUE(api_roll_n_states(nullptr, 1, rolled).ok());
    EXPECT_EQ(point->attrib(), mark);
}

// A mark put on and taken off, with a change of the point's position made after the mark in
// each of the places a change can be recorded: the position must roll back and forward.
TEST_F(HistoryAttributeChain, AnotherChangeAfterTheMarkIsKeptWhereverItIsRecorded) {
    enum where { same_board, nested_board, later_board };
    for (where place : {same_board, nested_board, later_board}) {
        SCOPED_TRACE(place);
        const position before = point->coords();
        const position moved(before.x() + 1, before.y(), before.z());
        ATTRIB_SYS* mark = nullptr;
        auto move = [&] { point->set_coords(moved); };
        ASSERT_TRUE(api_frame("mark and move", [&] {
                        mark = new ATTRIB_SYS(point);
                        if (place == same_board) move();
                        if (place == nested_board) {
                            EXPECT_TRUE(api_frame("move", move).ok());
                        }
                    }).ok());
        if (place == later_board) {
            ASSERT_TRUE(api_frame("move", move).ok());
        }
        ASSERT_TRUE(api_frame("unmark", [&] { mark->lose(); }).ok());
        DELTA_STATE* state = nullptr;
        ASSERT_TRUE(api_note_state(state).ok());
        EXPECT_EQ(point_changes(state, point), 1);
        int rolled = 0;
        ASSERT_TRUE(api_roll_n_states(nullptr, -1, rolled).ok());
        EXPECT_EQ(point->coords().x(), before.x());
        EXPECT_EQ(point->attrib(), nullptr);
        ASSERT_TRUE(api_roll_n_states(nullptr, 1, rolled).ok());
        EXPECT_EQ(point->coords().x(), moved.x());
        EXPECT_EQ(point->attrib(), nullptr);
    }
}

// A failed function that put a mark on rolls back to the chain it found.
TEST_F(HistoryAttributeChain, AFailedFunctionTakesItsMarkOff) {
    ATTRIB_SYS* kept = nullptr;
    ASSERT_TRUE(api_frame("first mark", [&] { kept = new ATTRIB_SYS(point); }).ok());
    outcome failed = api_frame("mark and fail", [&]() -> outcome {
        new ATTRIB_SYS(point);
        point->set_coords(position(9, 9, 9));
        sys_error(kernel_api_errmod.message_code(0), "asked to fail");
    });
    EXPECT_FALSE(failed.ok());
    EXPECT_EQ(point->attrib(), kept);
    EXPECT_EQ(kept->next(), nullptr);
    EXPECT_EQ(point->coords().x(), 1.0);
}

}  // namespace
