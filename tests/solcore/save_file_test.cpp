// The save-file layer on raw items: every kind of item written and read back in both forms,
// enumerations by version, and the errors damaged data must give.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "solcore/errors.hxx"
#include "solcore/file_interface.hxx"
#include "solcore/save_errors.hxx"
#include "solcore/save_restore.hxx"

namespace {

// Writes raw items to a temporary file through the free write functions and reads them back with
// the matching read functions. Those functions take no file argument: a save_stream_scope names
// the file, direction and version they work with, so a scope must be alive around every such call.
// The format is sequential, which means that reads must follow the order of the writes. Damaged
// data is put straight into the stream, and the error it raises is turned into an index that a
// test can compare.
const enum_table relation_table[] = {{0, "unknown"}, {1, "inside"},  {2, "outside"},
                                     {3, "symmetric"}, {4, "antisymmetric"}, {enum_table_end, nullptr}};

// Owns one anonymous file that is closed with the object. Readers and writers are built on the
// bare handle, so they must be made after replace, which closes the old handle and puts a new one
// in fp.
struct temp_stream {
    std::FILE* fp = std::tmpfile();
    ~temp_stream() {
        if (fp) std::fclose(fp);
    }
    // Returns the whole file from its start and then puts the position back, so a caller can look
    // at the bytes between other operations. The flush comes first so that buffered output is in
    // the file.
    std::string contents() {
        std::fflush(fp);
        long here = std::ftell(fp);
        std::rewind(fp);
        std::string text;
        // An int, not a char, so that a data byte of 255 stays distinct from EOF.
        int c;
        while ((c = std::fgetc(fp)) != EOF) text.push_back(static_cast<char>(c));
        std::fseek(fp, here, SEEK_SET);
        return text;
    }
    // Starts a new file instead of overwriting, so no tail of longer earlier data is left behind.
    // The size is passed explicitly because binary data holds zero bytes, as in the 4-byte length
    // of a 5-character string.
    void replace(const std::string& text) {
        std::fclose(fp);
        fp = std::tmpfile();
        std::fwrite(text.data(), 1, text.size(), fp);
        std::rewind(fp);
    }
};

std::unique_ptr<FileInterface> make_file(bool binary, std::FILE* fp) {
    if (binary) return std::make_unique<BinaryFile>(fp);
    return std::make_unique<TextFile>(fp);
}

// The save-module entry raised by `body`, or -1 when it raises nothing.
int fault_of(const std::function<void()>& body) {
    try {
        // Only error_exception is turned into an index; an exception of another type passes
        // through and fails the test.
        body();
    } catch (const error_exception& e) {
        int index = kernel_save_errmod.index_of(e.code());
        return index;
    }
    return -1;
}

// The parameter picks the form through make_file: true is binary, false is text.
class SaveItems : public ::testing::TestWithParam<bool> {};

TEST_P(SaveItems, EveryItemKindRoundTrips) {
    temp_stream stream;
    auto file = make_file(GetParam(), stream.fp);
    {
        save_stream_scope scope(*file, /*restoring=*/false, SAVE_VERSION_CURRENT);
        // The record count of 3 is only echoed back. A single terminator follows, and reading the
        // header does not compare the two.
        file->write_header({SAVE_VERSION_CURRENT, 3, 0});
        file->write_sequence(0);
        write_id_level("intcoed", 3);
        write_int(-42);
        // 2 to the 40th needs more than 32 bits, so a path that narrowed the value to 32 bits
        // would return 0.
        write_long(1L << 40);
        write_short(-7);
        write_char('q');
        write_real(0.1);
        write_float(2.5f);
        write_logical(true, "forward", "reversed");
        write_logical(false, "forward", "reversed");
        write_enum(3, relation_table);
        write_string("grid ");  // a trailing blank must survive
        // An empty string must stay distinct from the end of the record: reading this one into a
        // buffer returns 1, while the same call at the terminator returns 0.
        write_string("");
        write_position(position(1.5, -2.25, 1e-300));
        write_vector(vector(0, 0, -1));
        write_subtype_start();
        write_interval(-1.0, 3.0);
        write_subtype_end();
        const unsigned char bytes[3] = {0, 255, 16};
        write_data(bytes, 3);
        file->write_terminator();
    }
    // Writer and reader share one handle, so the position must go back to the start before
    // reading. The writing scope has already ended here, which leaves the restoring scope as the
    // only one.
    std::rewind(stream.fp);
    auto in = make_file(GetParam(), stream.fp);
    save_stream_scope scope(*in, /*restoring=*/true, SAVE_VERSION_CURRENT);
    save_file_header header = in->read_header();
    EXPECT_EQ(header.version, SAVE_VERSION_CURRENT);
    EXPECT_EQ(header.record_count, 3);
    EXPECT_EQ(in->read_sequence(), 0);
    int level = 0;
    EXPECT_EQ(in->read_id(level), "intcoed");
    EXPECT_EQ(level, 3);
    EXPECT_EQ(read_int(), -42);
    EXPECT_EQ(read_long(), 1L << 40);
    EXPECT_EQ(read_short(), -7);
    EXPECT_EQ(read_char(), 'q');
    EXPECT_EQ(read_real(), 0.1);  // exact: reals are written so that they read back bit for bit
    EXPECT_EQ(read_float(), 2.5f);
    EXPECT_TRUE(read_logical("forward", "reversed"));
    EXPECT_FALSE(read_logical("forward", "reversed"));
    EXPECT_EQ(read_enum(relation_table), 3);
    EXPECT_EQ(read_string(), "grid ");
    char buffer[8];
    EXPECT_EQ(read_string(buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "");
    position p = read_position();
    EXPECT_EQ(p.x(), 1.5);
    EXPECT_EQ(p.y(), -2.25);
    EXPECT_EQ(p.z(), 1e-300);
    vector v = read_vector();
    EXPECT_EQ(v.z(), -1.0);
    read_subtype_start();
    double low = 0, high = 0;
    read_interval(low, high);
    EXPECT_EQ(low, -1.0);
    EXPECT_EQ(high, 3.0);
    read_subtype_end();
    unsigned char bytes[3] = {};
    read_data(bytes, 3);
    // Compared as unsigned: a byte passed through a signed char would come back as -1 instead of
    // 255.
    EXPECT_EQ(bytes[1], 255);
    EXPECT_EQ(bytes[2], 16);
    EXPECT_EQ(in->read_type(), save_data_terminator);
    // A keyword loop reading strings learns that the record has ended.
    EXPECT_EQ(read_string(buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
}

TEST_P(SaveItems, SkippingARecordStopsAtItsTerminator) {
    temp_stream stream;
    auto file = make_file(GetParam(), stream.fp);
    {
        save_stream_scope scope(*file, false, SAVE_VERSION_CURRENT);
        write_int(1);
        write_string("a # b");  // a terminator inside a string is not a terminator
        write_subtype_start();
        write_real(2.0);
        write_subtype_end();
        file->write_terminator();
        write_int(99);
    }
    std::rewind(stream.fp);
    auto in = make_file(GetParam(), stream.fp);
    save_stream_scope scope(*in, true, SAVE_VERSION_CURRENT);
    // The skip has to step over the integer, string, subtype and real by their own extents,
    // without being told which kinds to expect.
    in->skip_to_terminator();
    // Getting 99 shows that the skip consumed the terminator and nothing after it.
    EXPECT_EQ(read_int(), 99);
}

INSTANTIATE_TEST_SUITE_P(Forms, SaveItems, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "binary" : "text"; });

TEST(SaveEnums, IntegersBefore200AndNamesFrom200) {
    struct version_case {
        int version;
        // The same value 3 is stored as its number at 199 and as its table name from 200 on; the
        // blank that ends a text item is part of the expected output.
        const char* expected_text;
    } cases[] = {{199, "3 "}, {200, "symmetric "}, {SAVE_VERSION_CURRENT, "symmetric "}};
    for (const auto& c : cases) {
        temp_stream stream;
        TextFile file(stream.fp);
        {
            save_stream_scope scope(file, false, c.version);
            write_enum(3, relation_table);
        }
        EXPECT_EQ(stream.contents(), c.expected_text) << c.version;
        std::rewind(stream.fp);
        TextFile in(stream.fp);
        save_stream_scope scope(in, true, c.version);
        EXPECT_EQ(read_enum(relation_table), 3) << c.version;
    }
}

TEST(SaveEnums, ValueOutsideItsTableIsRefusedOnBothSides) {
    temp_stream stream;
    TextFile file(stream.fp);
    {
        save_stream_scope scope(file, false, 200);
        // The table runs from 0 to 4, so 9 has no name to write and is refused before any damaged
        // file can arise.
        EXPECT_EQ(fault_of([] { write_enum(9, relation_table); }), SAVE_BAD_ENUM);
    }
    // Numbers are tried above and below the table at 199, and names at 200. In the last case the
    // text is a counted string, and "out" is only the beginning of "outside", so a prefix must not
    // match.
    struct bad_case {
        int version;
        const char* text;
    } cases[] = {{199, "17 "}, {199, "-1 "}, {200, "sideways "}, {200, "@3 out "}};
    for (const auto& c : cases) {
        stream.replace(c.text);
        TextFile in(stream.fp);
        save_stream_scope scope(in, true, c.version);
        EXPECT_EQ(fault_of([] { read_enum(relation_table); }), SAVE_BAD_ENUM) << c.text;
    }
}

TEST(SaveVersion, OnlyVersionsInRangeCanBeChosen) {
    EXPECT_FALSE(set_save_version(SAVE_VERSION_CURRENT + 1));
    EXPECT_FALSE(set_save_version(SAVE_VERSION_OLDEST - 1));
    // The two refused calls must leave the chosen version as it was.
    EXPECT_EQ(get_save_version(), SAVE_VERSION_CURRENT);
    EXPECT_TRUE(set_save_version(107));
    EXPECT_EQ(get_save_version(), 107);
    // The chosen version outlives the test, so it is put back for whatever runs next in the same
    // process.
    EXPECT_TRUE(set_save_version(SAVE_VERSION_CURRENT));
}

// Damaged text data: each case is read with one reader and must give its error.
TEST(SaveDamagedText, EachFaultGivesItsError) {
    // The readers use the current file, so they run only inside the scope opened in the loop.
    // Limits worked out: 99999999999 is above the 32-bit maximum of 2147483647; "abcde" needs 6
    // bytes with its ending zero but the buffer has 4; a count of 1000 cannot be met by the two
    // numbers left.
    struct damaged_case {
        const char* name;
        const char* text;
        std::function<void()> read;
        int fault;
    } cases[] = {
        {"truncated integer", "", [] { read_int(); }, SAVE_TRUNCATED},
        {"word for integer", "abc ", [] { read_int(); }, SAVE_WRONG_TYPE},
        {"integer overflow", "99999999999 ", [] { read_int(); }, SAVE_BAD_VALUE},
        {"real for pointer", "1.5 ", [] { current_restore_file()->read_pointer(); }, SAVE_WRONG_TYPE},
        {"string without end", "@10 abc", [] { read_string(); }, SAVE_BAD_STRING},
        {"negative string", "@-3 abc", [] { read_string(); }, SAVE_BAD_STRING},
        {"string too long", "@99999999999 x", [] { read_string(); }, SAVE_BAD_STRING},
        {"string over buffer", "@5 abcde ", [] { char b[4]; read_string(b, sizeof b); }, SAVE_BAD_STRING},
        {"count over data", "1000 1 2 ", [] { read_count(); }, SAVE_BAD_COUNT},
        {"negative count", "-2 ", [] { read_count(); }, SAVE_BAD_COUNT},
        {"logical word", "maybe ", [] { read_logical("F", "T"); }, SAVE_BAD_VALUE},
        {"infinite real", "inf ", [] { read_real(); }, SAVE_WRONG_TYPE},
        {"bad identifier", "$3 1 ", [] { int l; current_restore_file()->read_id(l); }, SAVE_BAD_IDENT},
        {"level out of range", "body 0 ", [] { int l; current_restore_file()->read_id(l); }, SAVE_BAD_VALUE},
        {"header magic", "hello 200 1 0\n", [] { current_restore_file()->read_header(); }, SAVE_BAD_HEADER},
        {"unended record", "1 2 3", [] { current_restore_file()->skip_to_terminator(); }, SAVE_TRUNCATED},
    };
    for (const auto& c : cases) {
        temp_stream stream;
        stream.replace(c.text);
        TextFile in(stream.fp);
        save_stream_scope scope(in, true, SAVE_VERSION_CURRENT);
        EXPECT_EQ(fault_of(c.read), c.fault) << c.name;
    }
}

// Damaged binary data, made by cutting or altering bytes of a good stream.
TEST(SaveDamagedBinary, EachFaultGivesItsError) {
    temp_stream good;
    {
        BinaryFile file(good.fp);
        save_stream_scope scope(file, false, SAVE_VERSION_CURRENT);
        write_string("hello");
    }
    std::string bytes = good.contents();  // tag, 4-byte length, 5 characters
    // One tag byte, 4 length bytes and 5 characters make 10. The cuts below depend on this layout,
    // so the test stops here if it changes.
    ASSERT_EQ(bytes.size(), 10u);
    // Where the cut falls decides the error. Seven bytes keep the tag, the length and 2 of 5
    // characters, giving a bad string; three bytes keep the tag and half the length, giving
    // truncation.
    struct damaged_case {
        const char* name;
        std::string data;
        std::function<void()> read;
        int fault;
    } cases[] = {
        {"cut inside string", bytes.substr(0, 7), [] { read_string(); }, SAVE_BAD_STRING},
        {"cut inside length", bytes.substr(0, 3), [] { read_string(); }, SAVE_TRUNCATED},
        {"huge length", std::string("\x06\xff\xff\xff\x7f", 5) + "abc", [] { read_string(); }, SAVE_BAD_STRING},
        {"string read as integer", bytes, [] { read_int(); }, SAVE_WRONG_TYPE},
        {"unknown kind", std::string("\x7f", 1), [] { current_restore_file()->skip_to_terminator(); }, SAVE_WRONG_TYPE},
        {"empty", std::string(), [] { read_real(); }, SAVE_TRUNCATED},
        {"logical byte", std::string("\x07\x05", 2), [] { read_logical(); }, SAVE_BAD_VALUE},
        {"no magic", std::string("SOLCOREX", 8), [] { current_restore_file()->read_header(); }, SAVE_BAD_HEADER},
    };
    for (const auto& c : cases) {
        temp_stream stream;
        stream.replace(c.data);
        BinaryFile in(stream.fp);
        save_stream_scope scope(in, true, SAVE_VERSION_CURRENT);
        EXPECT_EQ(fault_of(c.read), c.fault) << c.name;
    }
}

}  // namespace
