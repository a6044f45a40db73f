// The history's working parts, shared by the board hooks and the state functions: recording,
// rolling a board either way, and discarding boards with the entities no state can bring back.
#pragma once

#include "solcore/history.hxx"

class history_engine {
public:
    // Open boards, innermost last. Boards are opened and closed through push_board and
    // pop_board, which keep innermost() up to date.
    static std::vector<std::unique_ptr<BULLETIN_BOARD>>& board_stack();
    static void push_board(std::unique_ptr<BULLETIN_BOARD> board);
    // The innermost open board, taken off the stack (null when none is open).
    static std::unique_ptr<BULLETIN_BOARD> pop_board();
    static BULLETIN_BOARD* innermost();
    // An empty board with a serial of its own, reused from the boards closed before when one
    // is spare (so that a public function allocates no board and no bulletin array).
    static std::unique_ptr<BULLETIN_BOARD> open_board();
    // Takes back a board emptied by a join, a discard or a keep.
    static void recycle(std::unique_ptr<BULLETIN_BOARD> board);
    // Nonzero while the history itself is changing entities (copying, rolling, discarding):
    // nothing is recorded then.
    static int& suspended();
    static int& rolling();

    // `chain_only`: a change bulletin for the entity's first attribute alone.
    static void record(BULLETIN_TYPE type, ENTITY* entity, bool chain_only = false);
    static void roll_back(BULLETIN_BOARD& board);
    static void roll_forward(BULLETIN_BOARD& board);
    static void roll_back(DELTA_STATE& state);
    static void roll_forward(DELTA_STATE& state);
    // Frees what a board no longer needs. `applied` says whether the board's changes are in the
    // model: then its lost entities are gone for good; otherwise its created ones are.
    static void discard(BULLETIN_BOARD& board, bool applied);
    static void discard(DELTA_STATE& state, bool applied);
    // Appends a closed board's bulletins to the board around it.
    static void join(BULLETIN_BOARD& inner, BULLETIN_BOARD& outer);
    // Puts a successful outermost board into the stream's open state (or discards it when
    // logging is off); states rolled back before it can no longer be rolled forward.
    static void keep(std::unique_ptr<BULLETIN_BOARD> board, HISTORY_STREAM& stream);
    // Noted states after the stream's position are dropped.
    static void drop_forward_states(HISTORY_STREAM& stream);
    static DELTA_STATE* note(HISTORY_STREAM& stream);
    // Reduces the open state to what it changed: an entity's changes after its first record in
    // the state are dropped (its first copy already holds what a roll back must restore), and
    // an entity both made and lost in the state loses both bulletins and is freed.
    // free_made_and_lost: also drop and free the entities made and lost in the state (only
    // when the state is noted: until then callers may still ask a lost entity is_lost()).
    static void condense(DELTA_STATE& state, bool free_made_and_lost);
    static int roll(HISTORY_STREAM& stream, int n);
    static void delete_all(HISTORY_STREAM& stream);
    static void prune(HISTORY_STREAM& stream, int keep);
    // Bulletins referring to an entity (copies excluded) are counted on the entity itself; an
    // entity that is not in the model is freed with its last reference.
    static void unreference(ENTITY* entity);
    static bool referenced(ENTITY* entity);
    // Whether any open board holds bulletins (a roll would then mix two histories).
    static bool recording_changes();
};
