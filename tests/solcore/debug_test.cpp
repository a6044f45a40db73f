// Debug switches, the debug file and the debug writers.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "solcore.hxx"

namespace {

// Lives at file scope, so it exists before the tests run, and lookup by its name must give the
// address of this very object.
module_debug sample_module("tst_debug_sample");

// Flushes pending output, then reads from the start whatever the position was. Lines longer than
// the buffer arrive in pieces and are joined again.
std::string read_all(FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string all;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, file)) all += buffer;
    return all;
}

TEST(ModuleDebug, LevelsGateByThreshold) {
    EXPECT_EQ(find_module_debug("tst_debug_sample"), &sample_module);
    EXPECT_EQ(find_module_debug("api"), &api_module_header);
    EXPECT_EQ(find_module_debug("no_such_switch"), nullptr);
    EXPECT_FALSE(sample_module.on(10));
    // A level of 25 turns on threshold 20 but not 30. Before this call not even threshold 10 was
    // on.
    ASSERT_TRUE(set_module_debug("tst_debug_sample", 25));
    EXPECT_TRUE(sample_module.on(20));
    EXPECT_FALSE(sample_module.on(30));
    EXPECT_FALSE(set_module_debug("no_such_switch", 10));
    // The switch outlives the test, so its level is put back to 0.
    sample_module.set_level(0);
}

TEST(DebugFile, StandardErrorByDefaultAndAfterReset) {
    EXPECT_EQ(debug_file_ptr, stderr);
    FILE* file = std::tmpfile();
    set_debug_file(file);
    EXPECT_EQ(debug_file_ptr, file);
    vorn_printf("%s %d\n", "to the debug file", 3);
    // Null selects standard error again. This comes before fclose, or debug_file_ptr would be left
    // pointing at a closed file.
    set_debug_file(nullptr);
    EXPECT_EQ(debug_file_ptr, stderr);
    EXPECT_EQ(read_all(file), "to the debug file 3\n");
    std::fclose(file);
}

TEST(DebugWriters, WriteLabelledLinesAndNothingToANullFile) {
    FILE* file = std::tmpfile();
    debug_title("Containment", file);
    // The title pads its text to 24 columns and leaves the line open; this call completes it.
    vorn_fprintf(file, "%s %s\n", "inside", "confirmed");
    debug_int("count", 3, file);
    debug_real("radius", 0.25, file);
    debug_string("mode", "grid", file);
    debug_string("name", nullptr, file);
    debug_newline(file);
    EXPECT_EQ(read_all(file),
              "Containment             inside confirmed\n"
              "count                   3\n"
              "radius                  0.25\n"
              "mode                    grid\n"
              "name                    (null)\n"
              "\n");
    std::fclose(file);
    EXPECT_EQ(vorn_fprintf(nullptr, "%d", 5), 0);
    debug_int("ignored", 1, nullptr);  // must not crash
}

TEST(DebugWriters, PointersPrintAsPercentP) {
    FILE* file = std::tmpfile();
    int target = 0;
    char expected[64];
    // The text of an address differs from run to run, so the expected string is made with the same
    // %p conversion.
    std::snprintf(expected, sizeof expected, "%p", static_cast<void*>(&target));
    debug_pointer(&target, file);
    debug_pointer(nullptr, file);
    vorn_fprintf(file, "\n");
    debug_old_pointer("owner", &target, file);
    debug_new_pointer("next", &target, file);
    std::string label_owner = "owner";
    // Labels fill 24 columns: 5 letters and 19 spaces here, 4 and 20 for the next one.
    label_owner.append(19, ' ');
    std::string label_next = "next";
    label_next.append(20, ' ');
    EXPECT_EQ(read_all(file), std::string(expected) + "(nil)\n" + label_owner + expected + "\n" +
                                  label_next + expected + " (new)\n");
    std::fclose(file);
}

}  // namespace

namespace {

TEST(DebugInput, ReadsTheSetFileAndGoesBackToStandardInput) {
    EXPECT_EQ(debug_input_ptr, stdin);
    FILE* input = std::tmpfile();
    ASSERT_NE(input, nullptr);
    std::fputs("y\n", input);
    std::rewind(input);
    set_debug_input(input);
    EXPECT_EQ(vorn_getchar(), 'y');
    EXPECT_EQ(vorn_getchar(), '\n');
    // At the end of the set file the reader reports EOF and does not carry on with standard input.
    EXPECT_EQ(vorn_getchar(), EOF);
    // Reset before the file is closed, so that debug_input_ptr does not keep a closed file.
    set_debug_input(nullptr);
    EXPECT_EQ(debug_input_ptr, stdin);
    std::fclose(input);
}

}  // namespace
