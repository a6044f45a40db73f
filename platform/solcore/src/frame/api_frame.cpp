// The out-of-line steps of the public-function frame (see api_frame.hxx).
#include "solcore/api_frame.hxx"
#include "solcore/options.hxx"

namespace {

option_header api_checking_option("api_check#ing", 1);

// Trace thresholds of api_module_header for the calling and the leaving line.
constexpr int calling_level = 10;
constexpr int leaving_level = 20;

}  // namespace

bool api_check_on() { return api_checking_option.on(); }

void VORNExceptionCheck(const char* /*where*/) { raise_if_interrupted(); }

namespace api_frame_detail {

frame_state open_frame(const char* name) {
    if (api_module_header.on(calling_level)) vorn_fprintf(debug_file_ptr, "calling %s\n", name);
    frame_state state{error_mark.depth == 0, outcome()};
    // Warnings belong to the outermost public function running.
    if (state.outermost) init_warnings();
    error_begin();
    try {
        api_bb_begin(1);
    } catch (...) {
        state.opening = outcome_of_current_error();
    }
    error_harden();
    error_begin();
    return state;
}

void close_frame(const char* name, outcome& result) {
    error_end();
    // Closing the board may itself fail (a roll back that cannot be done); that error is the
    // result unless the function had already failed.
    try {
        api_bb_end(result, 1);
    } catch (...) {
        outcome closing = outcome_of_current_error();
        if (result.ok()) result = closing;
    }
    error_end();
    if (api_module_header.on(leaving_level))
        vorn_fprintf(debug_file_ptr, "leaving %s: %s\n", name,
                     find_err_ident(result.error_number()));
}

outcome outcome_of_current_error() {
    error_exception error = current_error();
    return outcome(error.code(), error.detail());
}

}  // namespace api_frame_detail
