// The public functions of the Euler operators library, each in the kernel's public-function
// frame: trace lines, argument checks when checking is on, roll back on failure.

#include "solcore/api_frame.hxx"
#include "solcore/checks.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/topology.hxx"
#include "toplix/body_division.hxx"
#include "toplix/startup.hxx"
#include "toplix/subshells.hxx"

namespace {
// A start or stop that reports failure by 0 becomes kernel_api_errmod entry 0.
outcome from_flag(int result) {
    return result != 0 ? outcome() : outcome(kernel_api_errmod.message_code(0));
}
}  // namespace

outcome api_initialize_euler_ops() {
    return api_frame("api_initialize_euler_ops", [] { return from_flag(initialize_euler_ops()); });
}

outcome api_terminate_euler_ops() {
    return api_frame("api_terminate_euler_ops", [] { return from_flag(terminate_euler_ops()); });
}

outcome api_combine_body(BODY* from, BODY* to) {
    return api_frame(
        "api_combine_body",
        [&] {
            check_body(from);
            check_body(to);
        },
        [&] {
            // Combining a body with itself would lose it; refuse before anything changes.
            if (from == to) sys_error(kernel_api_errmod.message_code(0), "from and to are one body");
            amalgamate_bodies(from, to);
        });
}

outcome api_expand_body(BODY* body) {
    return api_frame("api_expand_body", [&] { check_body(body); }, [&] { expand_body(body); });
}

outcome api_flatten_body(BODY* body) {
    return api_frame("api_flatten_body", [&] { check_body(body); }, [&] { flatten_body(body); });
}

outcome api_separate_body(BODY* body, int& n_bodies, BODY**& bodies) {
    return api_frame("api_separate_body", [&] { check_body(body); },
                     [&] { n_bodies = divide_body(body, bodies); });
}
