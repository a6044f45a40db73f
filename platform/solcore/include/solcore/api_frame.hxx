// The frame every public `api_` function runs in: trace lines, error marks, bulletin board,
// argument checks and the turning of raised errors into the returned outcome. A public function
// writes only its checks and its body:
//
//     outcome api_make_sphere(double radius, BODY*& body) {
//         return api_frame("api_make_sphere",
//             [&] { check_pos_length(radius, "radius"); },
//             [&] { body = make_sphere(radius); return body; });
//     }
//
// The steps and the rules for bodies are written in docs/kernel-frame.md.
#pragma once

#include "solcore/export.hxx"

#include <type_traits>
#include <utility>

#include "solcore/debug.hxx"
#include "solcore/errors.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/outcome.hxx"

// Bulletin boards (the model's history of one public function). The frame opens one at the
// start, notes the changes on success and closes it on the way out; closing with a failed
// outcome rolls the board's changes back.
SOLCORE_API void api_bb_begin(int flag);
SOLCORE_API void api_bb_end(const outcome& result, int flag);
SOLCORE_API void update_from_bb();

// Raises a pending user interrupt (`where` names the caller, "API" for the frame).
SOLCORE_API void VORNExceptionCheck(const char* where);

// Whether public functions check their arguments: the kernel option "api_check#ing", on by
// default.
SOLCORE_API bool api_check_on();

namespace api_frame_detail {

// Turns what a body returned into the function's result: nothing is success; an outcome is
// itself; a pointer is a failure when null; a number or a flag is a failure when zero.
// Failures take the code of kernel_api_errmod entry 0.
template <class Result>
SOLCORE_API outcome result_of(Result&& value) {
    using plain = std::remove_cvref_t<Result>;
    if constexpr (std::is_same_v<plain, outcome>) {
        return std::forward<Result>(value);
    } else if constexpr (std::is_pointer_v<plain> || std::is_arithmetic_v<plain>) {
        return value ? outcome() : outcome(kernel_api_errmod.message_code(0));
    } else {
        static_assert(std::is_same_v<plain, void>, "a public function's body returns void, "
                                                   "an outcome, a pointer or a number");
    }
}

template <class Body>
SOLCORE_API outcome run_body(Body&& body) {
    if constexpr (std::is_void_v<decltype(std::forward<Body>(body)())>) {
        std::forward<Body>(body)();
        return outcome();
    } else {
        return result_of(std::forward<Body>(body)());
    }
}

// The frame's steps before and after the body; kept out of line so each public function stays
// small.
struct SOLCORE_API frame_state {
    bool outermost;
    outcome opening;  // an error raised while opening the bulletin board
};
SOLCORE_API frame_state open_frame(const char* name);
SOLCORE_API void close_frame(const char* name, outcome& result);
SOLCORE_API outcome outcome_of_current_error();

}  // namespace api_frame_detail

// Runs one public function: `checks` only when argument checking is on, then `body`.
template <class Checks, class Body>
SOLCORE_API outcome api_frame(const char* name, Checks&& checks, Body&& body) {
    api_frame_detail::frame_state state = api_frame_detail::open_frame(name);
    outcome result = state.opening;
    if (result.ok()) {
        exception_save saved;
        saved.arm();
        error_soften();
        try {
            VORNExceptionCheck("API");
            if (api_check_on()) std::forward<Checks>(checks)();
            result = api_frame_detail::run_body(std::forward<Body>(body));
            if (result.ok()) update_from_bb();
        } catch (...) {
            result = api_frame_detail::outcome_of_current_error();
        }
    } else {
        error_soften();
    }
    api_frame_detail::close_frame(name, result);
    return result;
}

// A public function without argument checks.
template <class Body>
SOLCORE_API outcome api_frame(const char* name, Body&& body) {
    return api_frame(name, [] {}, std::forward<Body>(body));
}
