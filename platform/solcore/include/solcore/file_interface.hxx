// The save-file interface: typed writes and reads of one save stream, in a text form and a
// binary form. Entity records are built on top of these operations (save_restore.hxx); the
// layout of both forms is described in docs/save-files.md.
#pragma once

#include "solcore/export.hxx"

#include <cstddef>
#include <cstdio>
#include <string>

// One row of an enumeration's name table; a table ends with a row of value -9999 and a null
// name. From save version 200 on enumerations are written by name.
struct SOLCORE_API enum_table {
    int value;
    const char* name;
};

inline constexpr int enum_table_end = -9999;

// Looks a value up in a table; null when the table does not hold it.
SOLCORE_API const char* enum_table_name(const enum_table* table, int value);
// Looks a name up in a table; false when the table does not hold it.
SOLCORE_API bool enum_table_value(const enum_table* table, const char* name, int& value);

// The kinds of item a save stream holds. The binary form writes the kind as a one-byte tag
// before each item; the text form recognises kinds by the shape of the token.
enum save_data_type {
    save_data_none = 0,
    save_data_char = 1,
    save_data_short = 2,
    save_data_long = 3,
    save_data_float = 4,
    save_data_double = 5,
    save_data_string = 6,
    save_data_logical = 7,
    save_data_enum = 8,
    save_data_pointer = 9,
    save_data_id = 10,
    save_data_subtype_start = 11,
    save_data_subtype_end = 12,
    save_data_terminator = 13,
    save_data_position = 14,
    save_data_vector = 15,
    save_data_literal_string = 16,
    save_data_block = 17,
    save_data_sequence = 18,
    save_data_header = 19,
    save_data_word = 20,   // text form only: a bare word (a logical, an enumeration name)
    save_data_end_of_file = 21
};

// The header written once at the start of a save stream.
struct SOLCORE_API save_file_header {
    int version = 0;       // the save version number the records follow
    long record_count = 0; // records that follow the header
    long list_count = 0;   // the first list_count records are the entities the caller listed
};

// The longest string a save stream may hold; longer ones are refused as damaged data.
inline constexpr std::size_t save_string_limit = std::size_t(1) << 24;

// A save stream. Operations are virtual so that an application can carry the stream through
// its own storage (a document archive, the clipboard) by overriding `read` and `write` of a
// BinaryFile. Every read raises a kernel error (module "solcore/save") on data that is
// missing, of the wrong kind or out of its range; nothing read is ever trusted.
class SOLCORE_API FileInterface {
public:
    virtual ~FileInterface();

    // Logicals are written with the two words given by the caller (false word, true word).
    virtual void write_logical(bool value, const char* false_word = "F", const char* true_word = "T") = 0;
    virtual bool read_logical(const char* false_word = "F", const char* true_word = "T") = 0;
    // Enumerations by name; the value must be in the table.
    virtual void write_enum(int value, const enum_table* table) = 0;
    virtual int read_enum(const enum_table* table) = 0;
    virtual void write_char(char value) = 0;
    virtual char read_char() = 0;
    virtual void write_short(short value) = 0;
    virtual short read_short() = 0;
    virtual void write_long(long value) = 0;
    virtual long read_long() = 0;
    virtual void write_float(float value) = 0;
    virtual float read_float() = 0;
    virtual void write_double(double value) = 0;
    virtual double read_double() = 0;
    virtual void write_string(const char* text) = 0;
    // Reads a string into `buffer` of `size` bytes (size >= 1); a longer string is an error.
    // Returns the length read.
    virtual std::size_t read_string(char* buffer, std::size_t size) = 0;
    // Reads a string of any length up to save_string_limit.
    virtual std::string read_string() = 0;
    virtual void write_literal_string(const char* text) = 0;
    virtual void write_position(const double xyz[3]) = 0;
    virtual void read_position(double xyz[3]) = 0;
    virtual void write_vector(const double xyz[3]) = 0;
    virtual void read_vector(double xyz[3]) = 0;
    // Entity references as indices into the save list; -1 is the null reference.
    virtual void write_pointer(long index) = 0;
    virtual long read_pointer() = 0;
    virtual void write_header(const save_file_header& header) = 0;
    virtual save_file_header read_header() = 0;
    // One class identifier with its derivation level.
    virtual void write_id(const char* id, int level) = 0;
    virtual std::string read_id(int& level) = 0;
    // The index of a record, written before it.
    virtual void write_sequence(long index) = 0;
    virtual long read_sequence() = 0;
    virtual void write_newline(int count = 1) = 0;
    // Ends a record.
    virtual void write_terminator() = 0;
    virtual void write_subtype_start() = 0;
    virtual void read_subtype_start() = 0;
    virtual void write_subtype_end() = 0;
    virtual void read_subtype_end() = 0;
    // A block of raw bytes.
    virtual void write_data(const void* data, std::size_t length) = 0;
    virtual void read_data(void* data, std::size_t length) = 0;
    // Marks are byte offsets of the underlying stream; -1 when the stream cannot seek.
    virtual long set_mark() = 0;
    virtual long goto_mark(long mark) = 0;
    // Whether records of unknown classes may be restored as their nearest known base.
    virtual bool unknown_types_ok();
    // Raw transfer; `swap` asks for byte-order swapping (never needed: both forms are
    // little-endian). `read` returns the bytes delivered, fewer at the end of the data.
    virtual std::size_t read(void* data, std::size_t length, int swap) = 0;
    virtual void write(const void* data, std::size_t length, int swap) = 0;
    virtual void write_tagged(save_data_type type, const void* data, std::size_t length) = 0;
    // The kind of the next item, without consuming it.
    virtual save_data_type read_type() = 0;
    // Consumes the next item of any kind, returning its kind (used to skip the rest of a
    // record whose class the reader does not know).
    virtual save_data_type read_data_type() = 0;
    virtual bool test_type(save_data_type type) = 0;
    // When the next item is a word or string equal to `text`, consumes it and returns true.
    virtual bool read_and_test(const char* text) = 0;
    // The length of the next string, without consuming it.
    virtual std::size_t read_string_length() = 0;

    // Skips items up to and including the end of the current record.
    void skip_to_terminator();
    // Reads a count of items each at least `min_item_bytes` long; raises when the count is
    // negative or larger than the data that remain (when the stream knows how much remains).
    long read_count(std::size_t min_item_bytes = 1);
    // Bytes not yet read, or -1 when the stream does not know.
    virtual long remaining_bytes();
};

// Every operation a concrete file form overrides, declared once for the text and binary forms.
#define FILE_INTERFACE_OVERRIDES \
    void write_logical(bool value, const char* false_word, const char* true_word) override; \
    bool read_logical(const char* false_word, const char* true_word) override; \
    void write_enum(int value, const enum_table* table) override; \
    int read_enum(const enum_table* table) override; \
    void write_char(char value) override; \
    char read_char() override; \
    void write_short(short value) override; \
    short read_short() override; \
    void write_long(long value) override; \
    long read_long() override; \
    void write_float(float value) override; \
    float read_float() override; \
    void write_double(double value) override; \
    double read_double() override; \
    void write_string(const char* text) override; \
    std::size_t read_string(char* buffer, std::size_t size) override; \
    std::string read_string() override; \
    void write_literal_string(const char* text) override; \
    void write_position(const double xyz[3]) override; \
    void read_position(double xyz[3]) override; \
    void write_vector(const double xyz[3]) override; \
    void read_vector(double xyz[3]) override; \
    void write_pointer(long index) override; \
    long read_pointer() override; \
    void write_header(const save_file_header& header) override; \
    save_file_header read_header() override; \
    void write_id(const char* id, int level) override; \
    std::string read_id(int& level) override; \
    void write_sequence(long index) override; \
    long read_sequence() override; \
    void write_newline(int count) override; \
    void write_terminator() override; \
    void write_subtype_start() override; \
    void read_subtype_start() override; \
    void write_subtype_end() override; \
    void read_subtype_end() override; \
    void write_data(const void* data, std::size_t length) override; \
    void read_data(void* data, std::size_t length) override; \
    long set_mark() override; \
    long goto_mark(long mark) override; \
    std::size_t read(void* data, std::size_t length, int swap) override; \
    void write(const void* data, std::size_t length, int swap) override; \
    void write_tagged(save_data_type type, const void* data, std::size_t length) override; \
    save_data_type read_type() override; \
    save_data_type read_data_type() override; \
    bool test_type(save_data_type type) override; \
    bool read_and_test(const char* text) override; \
    std::size_t read_string_length() override; \
    long remaining_bytes() override;

// The text form: whitespace-separated tokens, one record a line. Reads from and writes to a
// C stream that the caller owns.
class SOLCORE_API TextFile : public FileInterface {
public:
    explicit TextFile(std::FILE* stream);
    ~TextFile() override;

    FILE_INTERFACE_OVERRIDES

private:
    std::FILE* stream_;
    bool peeked_ = false;
    std::string token_;  // the token peeked, when peeked_
    void put(const std::string& text);
    void put_word(const char* word);
    const std::string& peek_token();
    std::string next_token();
    long next_integer(long low, long high, const char* what);
    std::string read_counted(const std::string& token);
};

// The binary form: each item is a one-byte kind followed by its little-endian payload. The
// bytes go through the virtual `read` and `write`, which by default use a C stream that the
// caller owns; a subclass may carry them elsewhere.
class SOLCORE_API BinaryFile : public FileInterface {
public:
    explicit BinaryFile(std::FILE* stream = nullptr);
    ~BinaryFile() override;

    FILE_INTERFACE_OVERRIDES

protected:
    std::FILE* stream_;

private:
    int peeked_tag_ = -1;
    unsigned char next_tag();
    void expect(save_data_type type, const char* what);
    void put_tag(save_data_type type);
    void put_raw(const void* data, std::size_t length);
    void get_raw(void* data, std::size_t length, const char* what);
    void put_u32(unsigned long value);
    unsigned long get_u32(const char* what);
    void put_i64(long long value);
    long long get_i64(const char* what);
    void put_f64(double value);
    double get_f64(const char* what);
    std::string get_counted(const char* what);
    std::size_t peek_length();
};
