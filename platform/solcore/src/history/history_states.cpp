// Delta states and history streams as the application sees them: noting states, rolling them
// back and forward, forgetting them, and the user-step bracket of the application framework.
#include "solcore/api_frame.hxx"
#include "solcore/history.hxx"
#include "solcore/kernel_errors.hxx"

#include "history_engine.hxx"

namespace {

// Never destroyed: at exit the entities its states hold are still reachable, and nothing is
// freed into lists that may already be gone.
HISTORY_STREAM& kernel_stream() {
    static HISTORY_STREAM* stream = new HISTORY_STREAM;
    return *stream;
}

HISTORY_STREAM* default_stream = nullptr;

HISTORY_STREAM& stream_or_default(HISTORY_STREAM* stream) { return stream ? *stream : *get_default_stream(); }

// Brackets opened by start_delta_state and not yet closed.
int open_brackets = 0;

}  // namespace

HISTORY_STREAM* get_default_stream() { return default_stream ? default_stream : &kernel_stream(); }

void set_default_stream(HISTORY_STREAM* stream) { default_stream = stream; }

outcome api_note_state(DELTA_STATE*& state, HISTORY_STREAM* stream) {
    state = nullptr;
    return api_frame("api_note_state", [&] { state = history_engine::note(stream_or_default(stream)); });
}

outcome api_roll_n_states(HISTORY_STREAM* stream, int n, int& rolled) {
    rolled = 0;
    return api_frame("api_roll_n_states", [&] {
        // The frame's own board is open and empty; any other board with changes means a
        // command is half done, and rolling under it would mix two histories.
        if (history_engine::recording_changes())
            sys_error(kernel_history_errmod.message_code(0), "a board with changes is open");
        rolled = history_engine::roll(stream_or_default(stream), n);
    });
}

bool can_roll_back(HISTORY_STREAM* stream) {
    HISTORY_STREAM& s = stream_or_default(stream);
    return s.applied_count() > 0 || s.open_state() != nullptr;
}

bool can_roll_forward(HISTORY_STREAM* stream) {
    HISTORY_STREAM& s = stream_or_default(stream);
    return s.applied_count() < s.state_count() && s.open_state() == nullptr;
}

outcome api_delete_all_states(HISTORY_STREAM* stream) {
    return api_frame("api_delete_all_states", [&] {
        if (history_engine::recording_changes())
            sys_error(kernel_history_errmod.message_code(0), "a board with changes is open");
        history_engine::delete_all(stream_or_default(stream));
    });
}

outcome api_prune_history(HISTORY_STREAM* stream, int keep) {
    return api_frame("api_prune_history", [&] { history_engine::prune(stream_or_default(stream), keep); });
}

void start_delta_state() {
    ++open_brackets;
    api_bb_begin(1);
}

void note_delta_state(const outcome& result) {
    if (open_brackets == 0) return;
    --open_brackets;
    api_bb_end(result, 1);
    if (result.ok() && !bulletin_board_open()) {
        history_engine::note(*get_default_stream());
        // What noting freed (entities made and lost in the step) goes now, as after a call.
        flush_lost_entities();
    }
}
