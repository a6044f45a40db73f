// Bulletin boards opened and closed by the public-function frame: a failed public function
// leaves the model as it was before the call; a successful one joins the board around it or,
// when outermost, the open state of the default history stream.
#include "solcore/api_frame.hxx"
#include "solcore/history.hxx"

#include "../history/history_engine.hxx"

void api_bb_begin(int /*flag*/) {
    history_engine::push_board(history_engine::open_board());
}

void api_bb_end(const outcome& result, int /*flag*/) {
    std::unique_ptr<BULLETIN_BOARD> board = history_engine::pop_board();
    if (!board) return;
    BULLETIN_BOARD* outer = history_engine::innermost();
    if (!result.ok()) {
        history_engine::roll_back(*board);
        history_engine::discard(*board, /*applied=*/false);
        history_engine::recycle(std::move(board));
    } else if (outer != nullptr) {
        history_engine::join(*board, *outer);
        history_engine::recycle(std::move(board));
    } else {
        history_engine::keep(std::move(board), *get_default_stream());
    }
    // Lost entities stay readable until the outermost operation is over.
    if (outer == nullptr) flush_lost_entities();
}

// The changes of a successful function are already in its board; nothing more to note.
void update_from_bb() {}
