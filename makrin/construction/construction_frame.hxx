// The blocks the construction layer runs its work in: the untraced block (a nested bulletin
// board and error mark, no trace lines) and the outcomes of the kernel's pick and geometry
// entries.
#pragma once

#include <utility>

#include "solcore/api_frame.hxx"
#include "solcore/kernel_errors.hxx"

namespace makrin_construction {

// Runs `body` in its own bulletin board and error mark: an error raised inside becomes the
// result and the board's changes are rolled back, so a failed construction leaves nothing.
// `board` 0 opens a read-only board.
template <class Body>
outcome untraced_block(Body&& body, int board = 1) {
    error_begin();
    outcome result;
    try {
        api_bb_begin(board);
    } catch (...) {
        result = api_frame_detail::outcome_of_current_error();
        error_end();
        return result;
    }
    {
        exception_save saved;
        saved.arm();
        try {
            VORNExceptionCheck("API");
            result = api_frame_detail::run_body(std::forward<Body>(body));
            if (result.ok() && board != 0) update_from_bb();
        } catch (...) {
            result = api_frame_detail::outcome_of_current_error();
        }
    }
    try {
        api_bb_end(result, board);
    } catch (...) {
        outcome closing = api_frame_detail::outcome_of_current_error();
        if (result.ok()) result = closing;
    }
    error_end();
    return result;
}

// The outcome of an entry of the kernel's pick and geometry module, with what was wrong.
inline outcome geomhusk_failure(int entry, const char* detail) {
    return outcome(kernel_geomhusk_errmod.message_code(entry), detail);
}

}  // namespace makrin_construction
