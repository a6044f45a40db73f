// The public-function frame: checks become the outcome, errors raised deep below reach it,
// trace lines at their levels, warnings and bulletin-board balance.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "solcore.hxx"

namespace {

// Runs small public functions through api_frame and checks the returned outcome, the trace text
// and the state left behind. The checks run before the body, and an error raised in either comes
// back as the outcome instead of leaving the frame. Counters, the error mark, the warning list,
// the debug file and the option values are shared between tests, so the tests reset the counters
// they read and put back the switches they change.
const err_mess_list deep_entries[] = {{"DEEP_FAILURE", "a failure deep below"}, {nullptr, nullptr}};
message_module deep_errmod("tests/frame/deep", deep_entries);

int body_runs = 0;

// Counts its runs so that a test can tell whether a failed check kept the body from starting. A
// radius over 100 gives null, which drives the null-result case.
int* make_thing(double radius) {
    static int thing = 0;
    ++body_runs;
    return radius > 100 ? nullptr : &thing;
}

// A public function written as the libraries write theirs.
outcome api_make_thing(double radius, int*& thing) {
    // The check has its own lambda so that the frame can skip it when checking is off. The pointer
    // is assigned only inside the body, so a failed check leaves the caller's value alone.
    return api_frame(
        "api_make_thing", [&] { check_pos_length(radius, "radius"); },
        [&] {
            thing = make_thing(radius);
            return thing;
        });
}

// Three calls below the body, holding an object whose destructor must run.
int unwound = 0;
struct unwinding_witness {
    ~unwinding_witness() { ++unwound; }
};
void level_three() { sys_error(deep_errmod.message_code(0), "level three"); }
void level_two() {
    unwinding_witness witness;
    level_three();
}
// Its witness and the one in level_two make up the count of 2 that the deep error test expects.
void third_level(int) {
    unwinding_witness witness;
    level_two();
}

outcome api_fail_deep() {
    return api_frame("api_fail_deep", [] { third_level(3); });
}

// Collects what the frame writes to the debug file.
class captured_debug_file {
public:
    captured_debug_file() : file_(std::tmpfile()) { set_debug_file(file_); }
    ~captured_debug_file() {
        // Detach before closing, or the frame could still write to a closed file.
        set_debug_file(nullptr);
        std::fclose(file_);
    }
    std::string text() {
        std::fflush(file_);
        // A stream that was just written must be flushed or repositioned before it is read.
        std::rewind(file_);
        std::string all;
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, file_)) all += buffer;
        return all;
    }

private:
    FILE* file_;
};

// Restores the API switch after a test.
struct api_level {
    explicit api_level(int level) { api_module_header.set_level(level); }
    ~api_level() { api_module_header.set_level(0); }
};

TEST(Frame, FailingCheckBecomesTheOutcomeAndAssignsNothing) {
    body_runs = 0;
    int* thing = nullptr;
    outcome result = api_make_thing(-1.0, thing);
    EXPECT_EQ(result.error_number(), kernel_api_errmod.message_code(1));
    EXPECT_STREQ(result.error_ident(), "NOT_POSITIVE");
    EXPECT_NE(result.detail().find("radius"), std::string::npos);
    EXPECT_EQ(thing, nullptr);
    EXPECT_EQ(body_runs, 0);
}

TEST(Frame, ResultOfTheBody) {
    int* thing = nullptr;
    EXPECT_TRUE(api_make_thing(2.0, thing).ok());
    EXPECT_NE(thing, nullptr);
    // A null result is the generic failure.
    EXPECT_EQ(api_make_thing(200.0, thing).error_number(), kernel_api_errmod.message_code(0));
    // An int result is a success when it is not zero, while a returned outcome keeps its own error
    // number.
    EXPECT_FALSE(api_frame("api_zero", [] { return 0; }).ok());
    EXPECT_TRUE(api_frame("api_one", [] { return 1; }).ok());
    outcome given(deep_errmod.message_code(0));
    EXPECT_EQ(api_frame("api_given", [&] { return given; }).error_number(), given.error_number());
}

TEST(Frame, ErrorRaisedDeepBelowReachesTheFrame) {
    // The error skips the normal return path, so the mark's depth is compared with its value
    // before the call to show that the frame undid its own entry.
    int depth_before = error_mark.depth;
    unwound = 0;
    outcome result = api_fail_deep();
    EXPECT_EQ(unwound, 2);
    EXPECT_EQ(result.error_number(), deep_errmod.message_code(0));
    EXPECT_EQ(result.detail(), "level three");
    EXPECT_EQ(error_mark.depth, depth_before);
    EXPECT_EQ(error_mark.armed, 0);
    EXPECT_FALSE(error_hardened());
}

TEST(Frame, NestedLocalBlocksCleanUpAndTheFrameGetsTheCode) {
    std::string order;
    outcome result = api_frame("api_nested", [&] {
        // Each block runs its cleanup and passes the error on, so the inner cleanup comes first
        // and the frame still receives the original code.
        error_block(
            [&] {
                error_block([&] { third_level(1); }, [&] { order += "inner "; });
            },
            [&] { order += "outer"; });
    });
    EXPECT_EQ(order, "inner outer");
    EXPECT_EQ(result.error_number(), deep_errmod.message_code(0));
}

TEST(Frame, StandardExceptionsDoNotCrossTheFrame) {
    outcome result = api_frame("api_throws", [] { throw std::logic_error("broken invariant"); });
    EXPECT_EQ(result.error_number(), kernel_errors_errmod.message_code(2));
    EXPECT_EQ(result.detail(), "broken invariant");
}

TEST(Frame, NestedPublicFunctionsKeepTheirOwnOutcomes) {
    outcome inner;
    outcome outer = api_frame("api_outer", [&] {
        // The inner failure arrives as a plain value, not as a raised error, so the outer body
        // carries on and its 1 decides the outer outcome.
        inner = api_fail_deep();
        return 1;
    });
    EXPECT_TRUE(outer.ok());
    EXPECT_EQ(inner.error_number(), deep_errmod.message_code(0));
}

TEST(Frame, WithCheckingOffNoCheckRuns) {
    option_header* checking = find_option("api_checking");
    ASSERT_NE(checking, nullptr);
    checking->push(0);
    body_runs = 0;
    int* thing = nullptr;
    outcome result = api_make_thing(-1.0, thing);
    // Popped before the expectations, so the last one can confirm that checking is on again.
    checking->pop();
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(body_runs, 1);
    EXPECT_TRUE(api_check_on());
}

TEST(Frame, PendingInterruptStopsThePublicFunction) {
    body_runs = 0;
    vorn_request_interrupt();
    int* thing = nullptr;
    outcome result = api_make_thing(1.0, thing);
    EXPECT_EQ(result.error_number(), kernel_errors_errmod.message_code(0));
    EXPECT_EQ(body_runs, 0);
    // Stopping the function also uses up the request, so the next call is not interrupted by it.
    EXPECT_FALSE(vorn_interrupted());
}

TEST(Frame, WarningsAreClearedWhenAnOutermostFunctionStarts) {
    // Raised outside a frame, this warning must be gone once api_warns starts. The nested frame
    // must not clear the list, which leaves the inner and the outer warning: 2.
    sys_warning(deep_errmod.message_code(0));
    outcome result = api_frame("api_warns", [] {
        api_frame("api_inner_warns", [] { sys_warning(deep_errmod.message_code(0)); });
        sys_warning(deep_errmod.message_code(0));
    });
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(get_warnings().size(), 2u);
}

TEST(FrameTrace, LinesAppearAtTheirLevels) {
    struct row {
        int level;
        const char* expected;
    };
    const row table[] = {
        {0, ""},
        {9, ""},
        {10, "calling api_fail_deep\n"},
        {15, "calling api_fail_deep\n"},
        {19, "calling api_fail_deep\n"},
        {20, "calling api_fail_deep\nleaving api_fail_deep: DEEP_FAILURE\n"},
    };
    for (const row& case_row : table) {
        captured_debug_file capture;
        // Declared after the capture and so destroyed first: the level drops to 0 while the debug
        // file is still attached.
        api_level level(case_row.level);
        api_fail_deep();
        EXPECT_EQ(capture.text(), case_row.expected) << "level " << case_row.level;
    }
}

TEST(FrameTrace, LeavingLineOfASuccessHasAnEmptyIdentifier) {
    captured_debug_file capture;
    api_level level(20);
    int* thing = nullptr;
    api_make_thing(1.0, thing);
    EXPECT_EQ(capture.text(), "calling api_make_thing\nleaving api_make_thing: \n");
}

}  // namespace
