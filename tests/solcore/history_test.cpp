// The model's history: a public function that fails leaves the model as it was; noted states
// roll back and forward; rolls tell the callbacks and the entities; lost entities live while a
// state can bring them back.
#include <gtest/gtest.h>

#include "save_box_fixture.hxx"

#include "solcore/api_frame.hxx"
#include "solcore/copy.hxx"
#include "solcore/history.hxx"
#include "solcore/kernel_errors.hxx"

#include <vector>

namespace {

// Everything a roll must put back, read from the model.
struct model_snapshot {
    topology_counts counts;
    std::vector<position> points;
    int body_label_number = 0;
    label_side body_label_side = side_unknown;
    // Counts the whole attribute chain of the body, so an attribute added or lost shows up even
    // when the label that was found reads the same.
    int body_attributes = 0;
    // Exact on purpose: the tolerance is 0.0, because a roll has to give back the very coordinates
    // it noted. The sizes are compared first, so the loop can index both vectors.
    bool operator==(const model_snapshot& other) const {
        if (counts != other.counts || points.size() != other.points.size()) return false;
        for (std::size_t i = 0; i < points.size(); ++i)
            if (!same_point(points[i], other.points[i], 0.0)) return false;
        return body_label_number == other.body_label_number && body_label_side == other.body_label_side &&
               body_attributes == other.body_attributes;
    }
};

// Reads the model without changing it. A body with no label keeps the defaults, number 0 and
// side_unknown, so a label that a roll failed to bring back makes the snapshots differ.
model_snapshot snapshot_of(BODY* body) {
    model_snapshot s;
    s.counts = count_topology(body);
    s.points = vertex_positions(body);
    if (ATTRIB_TEST_LABEL* label = find_label(body)) {
        s.body_label_number = label->number();
        s.body_label_side = label->side();
    }
    for (ATTRIB* a = body->attrib(); a != nullptr; a = a->next()) ++s.body_attributes;
    return s;
}

// A public function that edits the box in every way history records (fields changed, an
// entity made, an attribute lost, a face removed) and then, when asked, fails.
outcome edit_box(geometric_box& box, double shift, bool fail) {
    // The edits come first and the error last, so a failing call has changes, a creation and
    // deletions to undo. The error does not leave the function: api_frame turns it into the failed
    // outcome that is returned.
    return api_frame("edit_box", [&] {
        VERTEX* v = box.vertices[7];
        v->geometry()->set_coords(v->geometry()->coords() + vector(shift, shift, shift));
        // Adds 1 to the number of the box's own label, which starts at 7, so tests can count
        // applied calls: 8 after one, 9 after two. They rely on find_label still finding that
        // label once "extra" labels numbered 99 hang on the same body.
        find_label(box.body)->set_number(find_label(box.body)->number() + 1);
        find_label(box.body)->set_side(side_inside);
        // The constructor attaches the label to the body, so no pointer is kept. Each call that
        // succeeds leaves the body with one attribute more.
        new ATTRIB_TEST_LABEL(box.body, 99, 0.0, side_outside, "extra");
        if (fail) {
            remove_face(box.faces[5]);
            if (ATTRIB_TEST_LABEL* top = find_label(box.faces[1])) top->lose();
            sys_error(kernel_api_errmod.message_code(0), "edit_box asked to fail");
        }
    });
}

class HistoryTest : public ::testing::Test {
protected:
    // Starts each test with no states, since several tests check can_roll_back() or count states.
    // TearDown runs after the test's local box is destroyed, so it also clears whatever that
    // destruction recorded.
    void SetUp() override { ASSERT_TRUE(api_delete_all_states().ok()); }
    void TearDown() override { api_delete_all_states(); }
};

TEST_F(HistoryTest, FailedFunctionLeavesTheModelAsItWas) {
    geometric_box box;
    model_snapshot before = snapshot_of(box.body);
    // Frees entities that earlier work lost, before the baseline is taken. Otherwise they could be
    // freed during the test and upset the comparison of live counts.
    flush_lost_entities();
    long live = live_entity_count();
    outcome result = edit_box(box, 0.5, /*fail=*/true);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.detail(), "edit_box asked to fail");
    EXPECT_EQ(snapshot_of(box.body), before);
    // The pointers in the box are from before the call, so these checks also show that the same
    // objects came back and not copies of them.
    EXPECT_FALSE(box.faces[5]->is_lost());
    ASSERT_NE(find_label(box.faces[1]), nullptr);
    EXPECT_EQ(find_label(box.faces[1])->name(), "top");
    EXPECT_EQ(box.faces[1]->attrib()->entity(), box.faces[1]);
    // The attribute made inside is gone for good; no copy of the history is left over.
    EXPECT_EQ(live_entity_count(), live);
    EXPECT_FALSE(can_roll_back());
}

TEST_F(HistoryTest, InnerFailureRollsBackOnlyTheInnerFunction) {
    geometric_box box;
    model_snapshot before = snapshot_of(box.body);
    outcome inner;
    // The number goes from 7 to 50 in the outer function and to 51 in the inner one. The inner
    // failure must bring back 50, the value at its own start, and not 7. The outer function still
    // succeeds because the inner error reaches it as a returned outcome.
    outcome outer = api_frame("outer", [&] {
        find_label(box.body)->set_number(50);
        inner = edit_box(box, 1.0, /*fail=*/true);
    });
    EXPECT_TRUE(outer.ok());
    EXPECT_FALSE(inner.ok());
    model_snapshot after = snapshot_of(box.body);
    EXPECT_EQ(after.body_label_number, 50);
    ASSERT_EQ(after.points.size(), before.points.size());
    for (std::size_t i = 0; i < after.points.size(); ++i) EXPECT_TRUE(same_point(after.points[i], before.points[i], 0.0));
    EXPECT_EQ(after.counts, before.counts);
    // The outer change is one step that can be undone.
    int rolled = 0;
    // No state was noted before this call: the roll takes the changes still open as one state and
    // reports -1.
    ASSERT_TRUE(api_roll_n_states(nullptr, -1, rolled).ok());
    EXPECT_EQ(rolled, -1);
    EXPECT_EQ(snapshot_of(box.body), before);
}

TEST_F(HistoryTest, ThreeStatesRollBackAndForward) {
    geometric_box box;
    // states[i] is the model after i edits, with states[0] the untouched box. Stepping back from
    // the end therefore meets states[2], states[1] and states[0].
    std::vector<model_snapshot> states{snapshot_of(box.body)};
    long first_id = 0;
    for (int step = 1; step <= 3; ++step) {
        ASSERT_TRUE(edit_box(box, 0.25 * step, /*fail=*/false).ok());
        DELTA_STATE* state = nullptr;
        ASSERT_TRUE(api_note_state(state).ok());
        ASSERT_NE(state, nullptr);
        if (step == 1) first_id = state->id();
        EXPECT_EQ(state->id(), first_id + step - 1);
        states.push_back(snapshot_of(box.body));
    }
    // The box starts with one attribute on its body, and three edits add one each.
    EXPECT_EQ(states[3].body_attributes, 4);
    for (int back = 1; back <= 3; ++back) {
        int rolled = 0;
        ASSERT_TRUE(api_roll_n_states(nullptr, -1, rolled).ok());
        EXPECT_EQ(rolled, -1);
        EXPECT_EQ(snapshot_of(box.body), states[static_cast<std::size_t>(3 - back)]) << back;
    }
    EXPECT_FALSE(can_roll_back());
    EXPECT_TRUE(can_roll_forward());
    int rolled = 0;
    // Asking for more states than there are is no error: the roll goes as far as it can and
    // `rolled` tells how far that was.
    ASSERT_TRUE(api_roll_n_states(nullptr, 5, rolled).ok());
    EXPECT_EQ(rolled, 3);  // only three states to roll forward
    EXPECT_EQ(snapshot_of(box.body), states[3]);
    ASSERT_TRUE(api_roll_n_states(nullptr, -2, rolled).ok());
    EXPECT_EQ(rolled, -2);
    EXPECT_EQ(snapshot_of(box.body), states[1]);
    // A new change after rolling back discards the states that could be rolled forward.
    ASSERT_TRUE(edit_box(box, 3.0, /*fail=*/false).ok());
    // Checked before any note: the open change alone is enough to drop states 2 and 3.
    EXPECT_FALSE(can_roll_forward());
    ASSERT_TRUE(api_roll_n_states(nullptr, -1, rolled).ok());
    EXPECT_EQ(snapshot_of(box.body), states[1]);
}

TEST_F(HistoryTest, LostBodyComesBackAndIsFreedOnceNoStateNeedsIt) {
    geometric_box box;
    flush_lost_entities();
    long live = live_entity_count();
    BODY* body = box.body;
    ASSERT_TRUE(api_del_entity(body).ok());
    DELTA_STATE* state = nullptr;
    ASSERT_TRUE(api_note_state(state).ok());
    EXPECT_TRUE(body->is_lost());
    // Kept by the history, not freed (the history's copies of changed entities count too).
    EXPECT_GE(live_entity_count(), live);
    int rolled = 0;
    ASSERT_TRUE(api_roll_n_states(nullptr, -1, rolled).ok());
    EXPECT_FALSE(body->is_lost());
    // A box has 6 faces with one loop each, 4 coedges to a loop making 24, 12 edges and 8
    // vertices.
    EXPECT_EQ(count_topology(body), (topology_counts{6, 6, 24, 12, 8}));
    ASSERT_TRUE(api_roll_n_states(nullptr, 1, rolled).ok());
    EXPECT_TRUE(body->is_lost());
    // The order matters. The state that deleted the body can still bring it back, so it has to go
    // before the flush can free the body. From then on `body` dangles and must not be read.
    ASSERT_TRUE(api_delete_all_states().ok());
    flush_lost_entities();
    // Everything of the box is freed now: the lost body and what it held.
    EXPECT_LT(live_entity_count(), live - 50);
    box.body = nullptr;  // freed: the fixture must not lose it again
}

// Every coedge of the body in a closed partner ring that names it, on an edge that points into
// that ring, between vertices that still list an edge.
bool rings_whole(BODY* body) {
    // Walks down from the lumps to each loop and round its coedges. The inner walk ends when it is
    // back at the loop's start, so it needs a closed chain of next() pointers.
    for (LUMP* l = body->lump(); l != nullptr; l = l->next())
        for (SHELL* sh = l->shell(); sh != nullptr; sh = sh->next())
            for (FACE* f = sh->first_face(); f != nullptr; f = f->next_face())
                for (LOOP* lp = f->loop(); lp != nullptr; lp = lp->next()) {
                    COEDGE* c = lp->start();
                    do {
                        COEDGE* p = c->partner();
                        // Two coedges must name each other as partners, as on a closed solid. An
                        // edge with one face, or with three, would fail here.
                        if (p == nullptr || p->is_lost() || p->partner() != c) return false;
                        EDGE* e = c->edge();
                        // The edge names one coedge of its pair, and either of the two will do.
                        if (e->is_lost() || (e->coedge() != c && e->coedge() != p)) return false;
                        if (e->start()->count_edges() == 0 || e->end()->count_edges() == 0) return false;
                        c = c->next();
                    } while (c != lp->start());
                }
    return true;
}

TEST_F(HistoryTest, DeletingAWholeBodyBacksUpNothingAndRollsBackWhole) {
    geometric_box box;
    flush_lost_entities();
    const long live = live_entity_count();
    BODY* body = box.body;
    ASSERT_TRUE(api_del_entity(body).ok());
    DELTA_STATE* state = nullptr;
    ASSERT_TRUE(api_note_state(state).ok());
    ASSERT_NE(state, nullptr);
    // The body goes as it was: no coedge, edge or vertex of it is unhooked from another, so
    // none is changed (only the use counts of its geometry drop).
    EXPECT_GE(live_entity_count(), live);
    int topology_changes = 0, deletions = 0;
    // A state holds a list of boards and each board its bulletins, so both levels are walked to
    // see all that the deletion recorded. The entity's type is asked just for change bulletins,
    // after the bulletin type has been tested.
    for (int i = 0; i < state->board_count(); ++i)
        for (const BULLETIN& b : state->board(i)->bulletins()) {
            if (b.type() == DELETE_BULLETIN) ++deletions;
            ENTITY* e = b.new_entity_ptr();
            if (b.type() == CHANGE_BULLETIN && (is_COEDGE(e) || is_EDGE(e) || is_VERTEX(e) || is_LOOP(e)))
                ++topology_changes;
        }
    EXPECT_EQ(topology_changes, 0);
    // At least 56, not exactly: the body, lump, shell, geometry and attributes may add deletions
    // of their own.
    EXPECT_GE(deletions, 6 + 6 + 24 + 12 + 8);
    int rolled = 0;
    ASSERT_TRUE(api_roll_n_states(nullptr, -1, rolled).ok());
    ASSERT_FALSE(body->is_lost());
    EXPECT_EQ(count_topology(body), (topology_counts{6, 6, 24, 12, 8}));
    // Matching counts would not reveal a wrong link, so the pointers between coedges, edges and
    // vertices are checked as well.
    EXPECT_TRUE(rings_whole(body));
    ASSERT_TRUE(api_delete_all_states().ok());
}

struct recording_roll_callback : roll_callback {
    std::vector<int> events;
    void execute(int type) override { events.push_back(type); }
};

struct recording_entity_callback : entity_callback {
    std::vector<std::pair<int, ENTITY*>> events;
    // Set by a notice that arrives while restoring_history() is 0 and never cleared, so one such
    // notice among many is enough to be seen.
    bool outside_roll = false;
    void execute(int type, ENTITY* entity) override {
        events.emplace_back(type, entity);
        if (restoring_history() == 0) outside_roll = true;
    }
};

TEST_F(HistoryTest, RollsTellTheCallbacksWhatHappened) {
    geometric_box box;
    ATTRIB_TEST_LABEL* made = nullptr;
    ASSERT_TRUE(api_frame("label_it", [&] {
                    made = new ATTRIB_TEST_LABEL(box.faces[2], 1, 1.0, side_inside, "made");
                    find_label(box.body)->set_number(8);
                }).ok());
    recording_roll_callback rolls;
    recording_entity_callback entities;
    // Registered after the change, so that what they record comes from the roll. The lists hold
    // the addresses of local objects, which must be taken out again before those objects go.
    get_roll_callback_list().add(&rolls);
    get_entity_callback_list().add(&entities);
    int rolled = 0;
    ASSERT_TRUE(api_roll_n_states(nullptr, -1, rolled).ok());
    get_roll_callback_list().remove(&rolls);
    get_entity_callback_list().remove(&entities);
    EXPECT_EQ(rolls.events, (std::vector<int>{0, 1}));
    bool made_went = false, label_changed = false;
    for (auto& [type, entity] : entities.events) {
        // Undoing a creation is reported as type 3 for the entity that goes, undoing a change as
        // type 4 for the entity restored. The order of the notices is left open.
        if (entity == made && type == 3) made_went = true;
        if (entity == box.body_label && type == 4) label_changed = true;
    }
    EXPECT_TRUE(made_went);
    EXPECT_TRUE(label_changed);
    EXPECT_FALSE(entities.outside_roll);  // every notice came while the history was rolling
    EXPECT_EQ(restoring_history(), 0);
    EXPECT_TRUE(made->is_lost());
    EXPECT_EQ(find_label(box.body)->number(), 7);
}

TEST_F(HistoryTest, DeltaStateBracketNotesOneStateOrRollsBack) {
    geometric_box box;
    // Two edits inside one bracket take the number from 7 to 9 and make one state. The third edit
    // reaches 10, but its bracket closes with an error, so it is undone to 9 and the applied count
    // stays 1. The last roll undoes the first two together, back to 7.
    start_delta_state();
    ASSERT_TRUE(edit_box(box, 1.0, false).ok());
    ASSERT_TRUE(edit_box(box, 1.0, false).ok());
    note_delta_state(outcome());
    EXPECT_EQ(get_default_stream()->applied_count(), 1);
    EXPECT_EQ(find_label(box.body)->number(), 9);
    start_delta_state();
    ASSERT_TRUE(edit_box(box, 1.0, false).ok());
    note_delta_state(outcome(kernel_api_errmod.message_code(0)));
    EXPECT_EQ(find_label(box.body)->number(), 9);
    EXPECT_EQ(get_default_stream()->applied_count(), 1);
    int rolled = 0;
    ASSERT_TRUE(api_roll_n_states(nullptr, -1, rolled).ok());
    EXPECT_EQ(find_label(box.body)->number(), 7);
}

TEST_F(HistoryTest, TextOfATextEntityRollsBack) {
    TEXT_ENT* text = nullptr;
    ASSERT_TRUE(api_frame("make_text", [&] { text = new TEXT_ENT("a short note", position(1, 2, 3), 0.5); }).ok());
    // Both fields change before the error, so the undo has to cover the text as well as the
    // height.
    outcome failed = api_frame("rename_then_fail", [&] {
        text->set_text("a much longer text that no longer fits in a short string buffer");
        text->set_height(2.0);
        sys_error(kernel_api_errmod.message_code(0));
    });
    EXPECT_FALSE(failed.ok());
    EXPECT_STREQ(text->text(), "a short note");
    EXPECT_EQ(text->height(), 0.5);
    ASSERT_TRUE(api_frame("rename", [&] { text->set_text("renamed"); }).ok());
    int rolled = 0;
    ASSERT_TRUE(api_roll_n_states(nullptr, -1, rolled).ok());
    EXPECT_TRUE(text->is_lost());  // both steps were one open state: back to before the text
    ASSERT_TRUE(api_roll_n_states(nullptr, 1, rolled).ok());
    // Rolling forward brings the entity back with its latest text, not the one it was made with.
    EXPECT_STREQ(text->text(), "renamed");
    api_del_entity(text);
}

TEST_F(HistoryTest, EachStreamRollsOnlyItsOwnStates) {
    geometric_box box;
    HISTORY_STREAM drawing;
    DELTA_STATE* state = nullptr;
    // Changes are recorded in whichever stream is the default when they are made. The face step
    // therefore goes to `drawing`, and the body step to the usual stream that nullptr puts back.
    set_default_stream(&drawing);
    ASSERT_TRUE(api_frame("face_step", [&] { box.face_label->set_number(20); }).ok());
    ASSERT_TRUE(api_note_state(state).ok());
    EXPECT_EQ(state->stream(), &drawing);
    set_default_stream(nullptr);
    ASSERT_TRUE(api_frame("body_step", [&] { box.body_label->set_number(30); }).ok());
    ASSERT_TRUE(api_note_state(state).ok());
    EXPECT_EQ(state->stream(), get_default_stream());
    int rolled = 0;
    ASSERT_TRUE(api_roll_n_states(&drawing, -1, rolled).ok());
    EXPECT_EQ(rolled, -1);
    // The face label returns from 20 to 3 while the body label keeps its 30, although the body
    // step was the later one.
    EXPECT_EQ(box.face_label->number(), 3);
    EXPECT_EQ(box.body_label->number(), 30);
    EXPECT_FALSE(can_roll_back(&drawing));
    EXPECT_TRUE(can_roll_back());
    // The fixture's own clean-up names no stream, and `drawing` is gone by the time it runs, so
    // its states are deleted here.
    ASSERT_TRUE(api_delete_all_states(&drawing).ok());
}

TEST_F(HistoryTest, PrunedStatesCanNoLongerBeRolledBack) {
    geometric_box box;
    for (int step = 0; step < 3; ++step) {
        ASSERT_TRUE(edit_box(box, 1.0, false).ok());
        DELTA_STATE* state = nullptr;
        ASSERT_TRUE(api_note_state(state).ok());
    }
    EXPECT_EQ(find_label(box.body)->number(), 10);
    // Keeps the latest state and drops the two older ones. A roll of -3 then gets just one step,
    // from 10 to 9.
    ASSERT_TRUE(api_prune_history(nullptr, 1).ok());
    EXPECT_EQ(get_default_stream()->state_count(), 1);
    int rolled = 0;
    ASSERT_TRUE(api_roll_n_states(nullptr, -3, rolled).ok());
    EXPECT_EQ(rolled, -1);
    EXPECT_EQ(find_label(box.body)->number(), 9);
}

TEST_F(HistoryTest, RollingInsideACommandIsRefused) {
    geometric_box box;
    start_delta_state();
    ASSERT_TRUE(edit_box(box, 1.0, false).ok());
    int rolled = 0;
    outcome result = api_roll_n_states(nullptr, -1, rolled);
    EXPECT_EQ(result.error_number(), kernel_history_errmod.message_code(0));
    EXPECT_EQ(rolled, 0);
    // Closes the bracket opened above, so that it does not stay open for the tests that follow.
    note_delta_state(outcome());
}

TEST_F(HistoryTest, LoggingOffKeepsNoStatesButStillRollsBackFailures) {
    geometric_box box;
    set_history_logging(false);
    // EXPECT and not ASSERT until logging is on again: an early return would leave it off for
    // later tests.
    EXPECT_TRUE(edit_box(box, 1.0, false).ok());
    EXPECT_FALSE(can_roll_back());
    model_snapshot before = snapshot_of(box.body);
    EXPECT_FALSE(edit_box(box, 1.0, true).ok());
    set_history_logging(true);
    EXPECT_EQ(snapshot_of(box.body), before);
}

}  // namespace
