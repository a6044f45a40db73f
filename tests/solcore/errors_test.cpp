// Error modules, raising to the innermost mark, warnings and local error blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "solcore.hxx"

namespace {

// Exercises the error system from raising to reporting. The tables here become message modules,
// whose codes are mapped back to identifier, text and path. Later tests raise those codes through
// sys_error, check_outcome, error_block and catch_error, or record them as warnings, and look at
// what arrives. The modules are shared and only read. The warning list, the interrupt request and
// error_mark outlive a single test, so a test that changes them must leave them clear for the
// next.
const err_mess_list sample_entries[] = {
    {"SAMPLE_FIRST", "the first sample error"},
    {"SAMPLE_SECOND", "the second sample error"},
    {"SAMPLE_THIRD", "the third sample error"},
    {nullptr, nullptr}};
message_module sample_errmod("tests/errors/sample", sample_entries);

// Two rows, but entry_count is expected to be 1: the last row only ends the table.
const err_mess_list other_entries[] = {{"OTHER_ONLY", "the other module's error"}, {"", ""}};
message_module other_errmod("tests/errors/other", other_entries);

// Gives 0 when the body returns normally. The parameter is a plain function pointer, so a lambda
// passed here cannot capture, and exceptions of other types pass straight through.
err_mess_type raised_code(void (*body)()) {
    try {
        body();
    } catch (const error_exception& error) {
        return error.code();
    }
    return 0;
}

TEST(ErrorModules, CodesMapBackToIdentifierMessageAndPath) {
    ASSERT_EQ(sample_errmod.entry_count(), 3);
    ASSERT_EQ(other_errmod.entry_count(), 1);
    const char* idents[] = {"SAMPLE_FIRST", "SAMPLE_SECOND", "SAMPLE_THIRD"};
    for (int i = 0; i < 3; ++i) {
        err_mess_type code = sample_errmod.message_code(i);
        EXPECT_NE(code, 0);
        EXPECT_STREQ(find_err_ident(code), idents[i]);
        EXPECT_STREQ(find_err_module(code), "tests/errors/sample");
        // index_of undoes message_code, so position i must survive the trip through the code.
        EXPECT_EQ(sample_errmod.index_of(code), i);
        EXPECT_FALSE(other_errmod.owns(code));
    }
    EXPECT_STREQ(find_err_mess(sample_errmod.message_code(1)), "the second sample error");
    EXPECT_STREQ(find_err_ident(other_errmod.message_code(0)), "OTHER_ONLY");
}

TEST(ErrorModules, SuccessAndUnknownCodesHaveFixedTexts) {
    EXPECT_STREQ(find_err_ident(0), "");
    EXPECT_STREQ(find_err_mess(0), "no error");
    // A code that no module owns still gives printable text instead of a null pointer.
    EXPECT_STREQ(find_err_ident(123), "UNKNOWN_ERROR");
    EXPECT_STREQ(find_err_mess(123), "unknown error code");
    EXPECT_STREQ(find_err_module(123), "");
}

const err_mess_list no_entries[] = {{nullptr, nullptr}};
message_module empty_errmod("tests/errors/empty", no_entries);

TEST(ErrorModules, EntryOutsideTheModuleGivesTheBadEntryCode) {
    // Entry 3 of the kernel's own module is the shared answer for an index outside 0 to
    // entry_count - 1. With three sample entries, 3 is the first index past the end and -1 lies
    // below the start; in the empty module even 0 is outside.
    err_mess_type bad = kernel_errors_errmod.message_code(3);
    EXPECT_EQ(empty_errmod.entry_count(), 0);
    EXPECT_EQ(empty_errmod.message_code(0), bad);
    EXPECT_EQ(sample_errmod.message_code(3), bad);
    EXPECT_EQ(sample_errmod.message_code(-1), bad);
    EXPECT_STREQ(find_err_ident(bad), "BAD_ERROR_ENTRY");
}

TEST(ErrorModules, KernelEntriesTheLibrariesRelyOn) {
    struct expected {
        const message_module* module;
        int entry;
        const char* ident;
    };
    // Entry numbers are positions in a module's table. Inserting or removing an entry ahead of one
    // listed here shifts its identifier, and its row then fails.
    const expected table[] = {
        {&kernel_api_errmod, 0, "API_FAILED"},
        {&kernel_api_errmod, 17, "NOT_A_BODY"},
        {&kernel_api_errmod, 18, "NOT_AN_EDGE_LIST"},
        {&kernel_geomhusk_errmod, 11, "EMPTY_INPUT"},
        {&kernel_geomhusk_errmod, 15, "BAD_TORUS_RADII"},
        {&kernel_zqapi_errmod, 19, "EDGE_NOT_CURVATURE_CONTINUOUS"},
        {&kernel_sweep_errmod, 28, "PROFILE_NO_OWNER"},
        {&kernel_sweep_errmod, 38, "PROFILE_COEDGE_PARTNERED"},
        {&kernel_law_errmod, 33, "LAW_NOT_3D"},
        {&kernel_vrbln_errmod, 8, "VBL_END_NOT_EDGE"},
    };
    for (const expected& row : table)
        EXPECT_STREQ(find_err_ident(row.module->message_code(row.entry)), row.ident)
            << row.module->path() << " entry " << row.entry;
}

TEST(SysError, RaisesTheCodeWithItsDetail) {
    err_mess_type code = sample_errmod.message_code(2);
    try {
        sys_error(code, "radius");
        FAIL() << "sys_error returned";
    } catch (const error_exception& error) {
        EXPECT_EQ(error.code(), code);
        EXPECT_EQ(error.detail(), "radius");
        EXPECT_NE(std::strstr(error.what(), "SAMPLE_THIRD"), nullptr);
        EXPECT_NE(std::strstr(error.what(), "radius"), nullptr);
    }
}

TEST(SysError, DestructorsRunOnTheWayToTheMark) {
    int destroyed = 0;
    struct counter {
        int* count;
        // Counts through a pointer, so the total outlives the objects being destroyed.
        ~counter() { ++*count; }
    };
    // Both counters live in the block that raises. A count of 2 shows that the stack was unwound;
    // a plain jump to the mark would leave it at 0.
    EXPECT_THROW(
        {
            counter a{&destroyed};
            counter b{&destroyed};
            sys_error(sample_errmod.message_code(0));
        },
        error_exception);
    EXPECT_EQ(destroyed, 2);
}

TEST(Warnings, AreRecordedInOrderAndCleared) {
    // Starts from an empty list, since code run earlier may have left warnings behind.
    init_warnings();
    sys_warning(sample_errmod.message_code(1));
    sys_warning(other_errmod.message_code(0));
    const err_mess_type* list = nullptr;
    ASSERT_EQ(get_warnings(list), 2);
    EXPECT_EQ(list[0], sample_errmod.message_code(1));
    EXPECT_EQ(list[1], other_errmod.message_code(0));
    init_warnings();
    // The call sets the pointer as well as returning the count: with nothing recorded, it becomes
    // null instead of keeping the old array.
    EXPECT_EQ(get_warnings(list), 0);
    EXPECT_EQ(list, nullptr);
    EXPECT_TRUE(get_warnings().empty());
}

TEST(Warnings, PrintWritesIdentifierAndMessage) {
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    print_warning_mess(sample_errmod.message_code(0), file);
    // A stream open for update must be repositioned between writing and reading, and the text
    // starts at the beginning.
    std::rewind(file);
    char line[128] = {};
    ASSERT_NE(std::fgets(line, sizeof line, file), nullptr);
    EXPECT_STREQ(line, "Warning: SAMPLE_FIRST: the first sample error\n");
    std::fclose(file);
}

TEST(CheckOutcome, ReturnsForSuccessAndRaisesAFailure) {
    EXPECT_NO_THROW(check_outcome(outcome()));
    // The detail given here has to travel through the outcome into the exception, along with the
    // code.
    outcome failed(sample_errmod.message_code(1), "depth");
    try {
        check_outcome(failed);
        FAIL() << "check_outcome returned on a failure";
    } catch (const error_exception& error) {
        EXPECT_EQ(error.code(), failed.error_number());
        EXPECT_EQ(error.detail(), "depth");
    }
}

TEST(Outcome, ReportsItsCode) {
    outcome success;
    EXPECT_TRUE(success.ok());
    EXPECT_EQ(success.error_number(), 0);
    outcome failure(kernel_api_errmod.message_code(0));
    EXPECT_FALSE(failure.ok());
    EXPECT_STREQ(failure.error_ident(), "API_FAILED");
}

// Nested local blocks: each frees its own work, innermost first, and the code reaches the top.
TEST(ErrorBlock, NestedBlocksCleanUpInnermostFirstAndRaiseAgain) {
    std::vector<std::string> events;
    err_mess_type code = sample_errmod.message_code(1);
    // Saved instead of assumed to be zero, so the later check holds whatever marks surround the
    // test.
    int depth_before = error_mark.depth;
    try {
        error_block(
            [&] {
                // The inner block cleans up, then raises the same code again. That skips the next
                // push and starts the outer cleanup, giving "inner" before "outer".
                error_block([&] { sys_error(code); }, [&] { events.push_back("inner"); });
                events.push_back("not reached");
            },
            [&] { events.push_back("outer"); });
        FAIL() << "the error was lost";
    } catch (const error_exception& error) {
        EXPECT_EQ(error.code(), code);
    }
    EXPECT_EQ(events, (std::vector<std::string>{"inner", "outer"}));
    EXPECT_EQ(error_mark.depth, depth_before);
    EXPECT_EQ(error_mark.armed, 0);
}

TEST(ErrorBlock, CleanupRunsAfterSuccessOnlyWhenAskedFor) {
    int cleaned = 0;
    error_block([] {}, [&] { ++cleaned; });
    EXPECT_EQ(cleaned, 0);
    error_block([] {}, [&] { ++cleaned; }, /*always_cleanup=*/true);
    EXPECT_EQ(cleaned, 1);
}

TEST(ErrorBlock, CleanupCanTellFailureFromSuccess) {
    std::vector<err_mess_type> seen;
    // A cleanup may take the code as its argument or, as in the tests above, take nothing. It sees
    // 0 after success and the raised code after a failure.
    auto record = [&](err_mess_type code) { seen.push_back(code); };
    error_block([] {}, record, /*always_cleanup=*/true);
    err_mess_type code = sample_errmod.message_code(2);
    EXPECT_THROW(error_block([&] { sys_error(code); }, record, true), error_exception);
    EXPECT_EQ(seen, (std::vector<err_mess_type>{0, code}));
}

TEST(ErrorBlock, StandardExceptionsBecomeKernelErrors) {
    // Both returns must deduce one type, so this compiles only while err_mess_type is int.
    auto code_of = [](auto thrower) {
        try {
            error_block(thrower, [] {});
        } catch (const error_exception& error) {
            return error.code();
        }
        return 0;
    };
    // bad_alloc is itself a std::exception, so it has to be recognised ahead of the general case
    // to get entry 1 instead of 2.
    EXPECT_EQ(code_of([] { throw std::bad_alloc(); }), kernel_errors_errmod.message_code(1));
    EXPECT_EQ(code_of([] { throw std::runtime_error("boom"); }),
              kernel_errors_errmod.message_code(2));
}

TEST(ErrorBlock, PendingInterruptIsRaisedAfterASuccessfulBody) {
    int cleaned = 0;
    err_mess_type code = 0;
    try {
        // The body only files the request and returns normally; the block finds it afterwards and
        // raises entry 0. Cleanup was asked for on success too, yet must run once, not twice.
        error_block([] { vorn_request_interrupt(); }, [&] { ++cleaned; }, true);
    } catch (const error_exception& error) {
        code = error.code();
    }
    EXPECT_EQ(code, kernel_errors_errmod.message_code(0));
    EXPECT_EQ(cleaned, 1);
    EXPECT_FALSE(vorn_interrupted());  // raising it cleared the request
}

TEST(ErrorBlock, HardenedMarkDefersTheInterrupt) {
    // Hardening hides the request without dropping it, so it shows again after softening.
    vorn_request_interrupt();
    error_harden();
    EXPECT_FALSE(vorn_interrupted());
    error_soften();
    EXPECT_TRUE(vorn_interrupted());
    // Left pending, the request would be raised by the next successful error_block in another
    // test.
    vorn_clear_interrupt();
    EXPECT_FALSE(vorn_interrupted());
}

TEST(CatchError, LosesAnErrorButNeverAnInterrupt) {
    std::string detail;
    err_mess_type code = sample_errmod.message_code(0);
    EXPECT_EQ(catch_error([&] { sys_error(code, "edge 3"); }, &detail), code);
    EXPECT_EQ(detail, "edge 3");
    EXPECT_EQ(catch_error([] {}), 0);
    err_mess_type interrupt = kernel_errors_errmod.message_code(0);
    // The inner lambda looks the code up again because raised_code accepts no captures. Any result
    // other than the interrupt code, 0 included, means catch_error swallowed it.
    EXPECT_EQ(raised_code([] { catch_error([] { sys_error(kernel_errors_errmod.message_code(0)); }); }),
              interrupt);
}

}  // namespace
