// The debug printers' exact text, and their silence while no log file is set.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "meshor.hxx"
#include "mesh_engine/debug_print.hxx"
#include "mesh_engine/par_values.hxx"

namespace {
// Points the global log_file at a temporary file while print runs, then returns everything
// written. The pointer is set back to null before reading, because the silence test requires it to
// be null on entry.
std::string capture(const std::function<void()>& print) {
    FILE* file = std::tmpfile();
    // This text matches no expected output, so a case fails visibly when no file can be made.
    if (file == nullptr) return "<no temporary file>";
    log_file = file;
    print();
    put_flush();
    log_file = nullptr;
    std::string text;
    // A stream that was just written must be repositioned before it is read, and reading starts
    // from the first character.
    std::rewind(file);
    // c is an int so that EOF stays distinct from every character value.
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) text.push_back(char(c));
    std::fclose(file);
    return text;
}
}  // namespace

TEST(MeshDebugPrintTest, ExactFormats) {
    // Arrays rather than literals, because they decay to non-const char pointers.
    char word[] = "w", tail[] = "t";
    PAR_POS q(3, 4);
    struct Case {
        std::function<void()> print;
        const char* text;
    };
    // In these cases put ends its line and put_ leaves a trailing space, except for an interval,
    // which gets neither. A default interval prints its lower bound 1 above its upper bound 0, a
    // null last string is dropped together with its separator, and a fraction over zero prints
    // 0.000000 instead of dividing.
    const Case cases[] = {
        {[] { put("abc"); }, "abc\n"},
        {[] { put(7); }, "7\n"},
        {[] { put_(-2); }, "-2 "},
        {[] { put_("x"); }, "x "},
        {[] { put_(0.5); }, "0.500000 "},
        {[] { put_(reinterpret_cast<void*>(0x7f12345678abULL)); }, "@0x7f12345678ab "},
        {[] { put_(position(1, 2, 3)); }, "1.000000 2.000000 3.000000 "},
        {[] { put_(PAR_POS(1, 2)); }, "1.000000 2.000000 "},
        {[] { put_(par_pos(1, 2)); }, "1.000000 2.000000 "},
        {[] { put_(INTERVAL(1, 2)); }, "(1.000000,2.000000)"},
        {[] { put_(INTERVAL()); }, "(1.000000,0.000000)"},
        {[] { put("a", "b"); }, "a b\n"},
        {[] { put("p", PAR_POS(1, 2)); }, "p 1.000000 2.000000\n"},
        {[] { put("n", 3, 0.25, PAR_POS(1, 2)); }, "n 3 0.250000 (1.000000,2.000000)\n"},
        {[&q] { put("s", PAR_POS(1, 2), q); },
         "s (1.000000 2.000000)  (3.000000 4.000000)\n"},
        {[] { put("P", position(1, 2, 3)); }, "P 1.000000 2.000000 3.000000\n"},
        {[] { put("V", vector(1, 0, -1)); }, "V 1.000000 0.000000 -1.000000\n"},
        {[] { put("d", 1.5); }, "d 1.500000\n"},
        {[] { put("i", 4); }, "i 4\n"},
        {[] { put("ij", 4, 5); }, "ij 4 5\n"},
        {[&] { put("m", 1, word, 2, tail); }, "m 1 w 2 t\n"},
        {[&] { put("m", 1, word, 2, nullptr); }, "m 1 w 2\n"},
        {[] { put_fraction("f", 1, 4); }, "f (1/4) 0.250000\n"},
        {[] { put_fraction("f", 1, 0); }, "f (1/0) 0.000000\n"},
        {[] { put("dd", 1.0, 2.0); }, "dd 1.000000 2.000000\n"},
        {[] { put("at", position(0, 0, 1), "r", 2.0); },
         "at 0.000000 0.000000 1.000000 r 2.000000 \n"},
        {[] { put(); }, "\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(capture(c.print), c.text);
}

TEST(MeshDebugPrintTest, NullLogFileWritesNothing) {
    // Holds only if whoever used log_file earlier set it back to null, as capture does.
    ASSERT_EQ(log_file, nullptr);
    // Each printer must test the pointer; an unguarded one would crash on the null file.
    put("abc");
    put(1);
    put_(1.0);
    put("a", 1, 2);
    put_fraction("f", 1, 2);
    put("at", position(), "r", 1.0);
    put_flush();
    EXPECT_EQ(log_file, nullptr);
}
