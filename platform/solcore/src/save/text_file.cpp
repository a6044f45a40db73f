// The text form of a save stream: whitespace-separated tokens, strings counted ("@5 hello"),
// entity references as "$n", records ended by "#". Layout in docs/save-files.md.
#include "solcore/file_interface.hxx"

#include "save_errors.hxx"

#include <cctype>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Writes and reads save data as text tokens on a C stream that the object uses but does not close.
// Writers end each item with whitespace, and readers rely on that to find where a token stops.
// Reading goes through peek_token, which holds one token of lookahead in token_ and peeked_, and
// next_token, which consumes it; this is how an item's kind can be tested before it is read. The
// first character marks strings, references, data blocks and record numbers. Malformed input is
// raised as a save fault that quotes the offending token.
constexpr const char* text_magic = "solcore_save_text";
// Longest bare token accepted; anything longer is damaged data, not a word.
constexpr std::size_t token_limit = 4096;

// Spelled out as ASCII ranges so the answer does not depend on the locale. Blanks, braces and the
// marks '@', '$', '%' and '#' are left out, since they have a meaning of their own in the stream.
bool is_word_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.' || c == '-' || c == '+';
}

// A word may be written bare when it cannot be mistaken for another kind of token.
bool bare_word_ok(const char* word) {
    // An empty word would vanish among the separators, so put_word has to write it as a counted
    // string.
    if (word == nullptr || *word == '\0') return false;
    for (const char* p = word; *p; ++p)
        if (!is_word_char(*p)) return false;
    return true;
}

bool is_space(int c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

bool parse_long(const std::string& token, long& value) {
    if (token.empty()) return false;
    // strtol reports overflow only through errno and does not reset it on success, so an old error
    // would otherwise make a good number fail.
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(token.c_str(), &end, 10);
    // The whole token has to be used up: "12x" and "1.5" are not integers. On failure value is
    // left untouched.
    if (errno != 0 || end == token.c_str() || *end != '\0') return false;
    value = v;
    return true;
}

bool parse_double(const std::string& token, double& value) {
    if (token.empty()) return false;
    char* end = nullptr;
    double v = std::strtod(token.c_str(), &end);
    // Overflow gives an infinity, which is refused here along with "inf" and "nan". Unlike in
    // parse_long, errno is not consulted, because strtod may set it for subnormal values, which
    // are valid data.
    if (end == token.c_str() || *end != '\0' || !std::isfinite(v)) return false;
    value = v;
    return true;
}

// Reals are written in the shortest form that reads back to the same bits (-0 as "-0",
// subnormals included), then the separating blank.
template <class Real>
std::string shortest_text(Real value) {
    char text[64];
    // One byte less than the buffer is offered, so there is room for the blank stored at end.ptr
    // afterwards.
    const std::to_chars_result end = std::to_chars(text, text + sizeof text - 1, value);
    *end.ptr = ' ';
    return std::string(text, end.ptr + 1);
}

std::string shown(const std::string& token) {
    // Keeps a long damaged token from swamping the error message.
    if (token.size() > 40) return "\"" + token.substr(0, 40) + "...\"";
    return "\"" + token + "\"";
}

// "<sigil><number> ", the form of a string's length, a pointer and a sequence number. Built by
// appending: GCC 12 misreads a literal prefixed to a temporary string at -O3 as an overlapping copy.
std::string marked_number(char sigil, long long number) {
    // The arguments are a count and then a character. With '@' and 5 the result is "@5 ".
    std::string word(1, sigil);
    word += std::to_string(number);
    word += ' ';
    return word;
}

}  // namespace

TextFile::TextFile(std::FILE* stream) : stream_(stream) {}
TextFile::~TextFile() = default;

void TextFile::put(const std::string& text) {
    if (stream_ == nullptr || std::fwrite(text.data(), 1, text.size(), stream_) != text.size())
        raise_save_fault(save_fault::write_failed, "text save stream refused the data");
}

// Words with blanks or other special characters, and null or empty ones, fall back to the counted
// form: "not closed" becomes "@10 not closed ". Readers of such words must therefore accept both
// forms, as read_logical and read_enum do.
void TextFile::put_word(const char* word) {
    if (bare_word_ok(word)) {
        put(std::string(word) + " ");
    } else {
        write_string(word ? word : "");
    }
}

// Loads the next token unless one is already held, so repeated peeks return the same one. At the
// end of the data the token is empty and no fault is raised; next_token turns that into one. The
// returned reference is to token_ and changes with the next token read.
const std::string& TextFile::peek_token() {
    if (peeked_) return token_;
    token_.clear();
    if (stream_ == nullptr) raise_save_fault(save_fault::truncated, "no text stream to read");
    int c = std::fgetc(stream_);
    while (c != EOF && is_space(c)) c = std::fgetc(stream_);
    while (c != EOF && !is_space(c)) {
        // A token of exactly 4096 characters is accepted and the next character raises the fault,
        // so a stream without whitespace cannot grow the token without bound.
        if (token_.size() >= token_limit)
            raise_save_fault(save_fault::bad_string, "token longer than " + std::to_string(token_limit) + " characters");
        token_.push_back(static_cast<char>(c));
        c = std::fgetc(stream_);
    }
    // The one separator after a counted-string token belongs to the token; any other
    // whitespace that ended the token is simply consumed.
    peeked_ = true;
    return token_;
}

// Callers can count on a token of at least one character, and get a copy that survives later
// reads.
std::string TextFile::next_token() {
    peek_token();
    peeked_ = false;
    if (token_.empty()) raise_save_fault(save_fault::truncated, "text save data ended");
    return token_;
}

// Text that is no integer, or one too large for a long, is a wrong_type fault; an integer outside
// low to high, both allowed, is a bad_value fault.
long TextFile::next_integer(long low, long high, const char* what) {
    std::string token = next_token();
    long value = 0;
    if (!parse_long(token, value))
        raise_save_fault(save_fault::wrong_type, std::string("expected ") + what + ", found " + shown(token));
    if (value < low || value > high)
        raise_save_fault(save_fault::bad_value, std::string(what) + " " + token + " out of range");
    return value;
}

// Expects the length token to be consumed already, with the stream at the first character of the
// text. For "@5 hello " the token is "@5", peek_token has swallowed the single blank after it, and
// the next five characters are taken as they are. Blanks, newlines and '#' inside the text are
// thus plain data.
std::string TextFile::read_counted(const std::string& token) {
    long length = 0;
    if (token.size() < 2 || token[0] != '@' || !parse_long(token.substr(1), length))
        raise_save_fault(save_fault::wrong_type, "expected a string, found " + shown(token));
    if (length < 0 || static_cast<std::size_t>(length) > save_string_limit)
        raise_save_fault(save_fault::bad_string, "string length " + token.substr(1) + " out of range");
    long left = remaining_bytes();
    // Stops a damaged length before memory is reserved for it. On a stream that cannot seek, left
    // is -1 and the check is skipped; the end-of-file test in the loop then catches a short
    // string.
    if (left >= 0 && length > left)
        raise_save_fault(save_fault::bad_string, "string of " + std::to_string(length) + " characters runs past the end of the data");
    std::string text;
    text.reserve(static_cast<std::size_t>(length));
    for (long i = 0; i < length; ++i) {
        int c = std::fgetc(stream_);
        if (c == EOF) raise_save_fault(save_fault::bad_string, "string without its end");
        text.push_back(static_cast<char>(c));
    }
    return text;
}

// Measures by seeking to the end and back. Returns -1 when the stream cannot seek and 0 when there
// is none. A peeked token has already been read from the stream, so it is not counted.
long TextFile::remaining_bytes() {
    if (stream_ == nullptr) return 0;
    long here = std::ftell(stream_);
    if (here < 0 || std::fseek(stream_, 0, SEEK_END) != 0) return -1;
    long end = std::ftell(stream_);
    std::fseek(stream_, here, SEEK_SET);
    return end < here ? 0 : end - here;
}

void TextFile::write_logical(bool value, const char* false_word, const char* true_word) {
    put_word(value ? true_word : false_word);
}

bool TextFile::read_logical(const char* false_word, const char* true_word) {
    const std::string& peek = peek_token();
    // The word is copied because peek refers to token_, which the next read overwrites. A leading
    // '@' means put_word used the counted form.
    std::string word = (!peek.empty() && peek[0] == '@') ? read_string() : next_token();
    if (word == true_word) return true;
    if (word == false_word) return false;
    raise_save_fault(save_fault::bad_value, "logical " + shown(word) + " is neither \"" + false_word + "\" nor \"" + true_word + "\"");
}

void TextFile::write_enum(int value, const enum_table* table) {
    const char* name = enum_table_name(table, value);
    // The stream stores the name and not the number, so a value without a name could not be read
    // back.
    if (name == nullptr)
        raise_save_fault(save_fault::bad_enum, "value " + std::to_string(value) + " is not in its enumeration table");
    put_word(name);
}

int TextFile::read_enum(const enum_table* table) {
    const std::string& peek = peek_token();
    std::string word = (!peek.empty() && peek[0] == '@') ? read_string() : next_token();
    int value = 0;
    if (!enum_table_value(table, word.c_str(), value))
        raise_save_fault(save_fault::bad_enum, "name " + shown(word) + " is not in its enumeration table");
    return value;
}

// Saved as its code from 0 to 255, so a blank or a mark character cannot upset the tokens: 'A' is
// written as "65 ". Going through unsigned char keeps negative chars in that range, and read_char
// casts them back.
void TextFile::write_char(char value) { put(std::to_string(static_cast<int>(static_cast<unsigned char>(value))) + " "); }
char TextFile::read_char() { return static_cast<char>(next_integer(0, 255, "a character")); }
void TextFile::write_short(short value) { put(std::to_string(value) + " "); }
short TextFile::read_short() {
    return static_cast<short>(next_integer(std::numeric_limits<short>::min(), std::numeric_limits<short>::max(), "a short integer"));
}
void TextFile::write_long(long value) { put(std::to_string(value) + " "); }
long TextFile::read_long() {
    return next_integer(std::numeric_limits<long>::min(), std::numeric_limits<long>::max(), "an integer");
}

void TextFile::write_float(float value) {
    put(shortest_text(value));
}

float TextFile::read_float() {
    double value = read_double();
    if (std::fabs(value) > std::numeric_limits<float>::max())
        raise_save_fault(save_fault::bad_value, "real " + std::to_string(value) + " too large for a float");
    return static_cast<float>(value);
}

void TextFile::write_double(double value) {
    // parse_double refuses infinities and NaN, so writing one would give a stream that cannot be
    // loaded.
    if (!std::isfinite(value)) raise_save_fault(save_fault::bad_value, "cannot save a real that is not finite");
    put(shortest_text(value));
}

double TextFile::read_double() {
    // Whole numbers are accepted too: 2.0 is written as "2", which read_type reports as a long.
    std::string token = next_token();
    double value = 0.0;
    if (!parse_double(token, value)) raise_save_fault(save_fault::wrong_type, "expected a real, found " + shown(token));
    return value;
}

// A null pointer is saved as an empty string and reads back as one. The length counts bytes up to
// the terminating null: "hello" gives "@5 hello ".
void TextFile::write_string(const char* text) {
    std::size_t length = text ? std::strlen(text) : 0;
    put(marked_number('@', static_cast<long long>(length)));
    if (length) put(std::string(text, length));
    put(" ");
}

std::string TextFile::read_string() { return read_counted(next_token()); }

std::size_t TextFile::read_string(char* buffer, std::size_t size) {
    std::string text = read_string();
    // The buffer needs one byte more than the text for its terminator, so five characters need a
    // size of 6. The string is already consumed when this fault is raised.
    if (buffer == nullptr || size == 0 || text.size() >= size)
        raise_save_fault(save_fault::bad_string, "string of " + std::to_string(text.size()) + " characters does not fit its buffer");
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return text.size();
}

void TextFile::write_literal_string(const char* text) { write_string(text); }

// The coordinates are three plain reals with no mark around them; a reader has to know that a
// position or vector comes next.
void TextFile::write_position(const double xyz[3]) {
    for (int i = 0; i < 3; ++i) write_double(xyz[i]);
}
void TextFile::read_position(double xyz[3]) {
    for (int i = 0; i < 3; ++i) xyz[i] = read_double();
}
void TextFile::write_vector(const double xyz[3]) { write_position(xyz); }
void TextFile::read_vector(double xyz[3]) { read_position(xyz); }

void TextFile::write_pointer(long index) { put(marked_number('$', index)); }

// Checks only the form "$n". Negative numbers pass, and whether the index fits the records is left
// to the caller.
long TextFile::read_pointer() {
    std::string token = next_token();
    long value = 0;
    if (token.size() < 2 || token[0] != '$' || !parse_long(token.substr(1), value))
        raise_save_fault(save_fault::wrong_type, "expected an entity reference, found " + shown(token));
    return value;
}

// The order of magic word, version, record count and listed count is the one read_header expects.
void TextFile::write_header(const save_file_header& header) {
    put(std::string(text_magic) + " " + std::to_string(header.version) + " " + std::to_string(header.record_count) + " " +
        std::to_string(header.list_count) + "\n");
}

save_file_header TextFile::read_header() {
    std::string magic;
    // Peeks instead of calling next_token so that an empty stream is reported as a bad header and
    // not as truncated data.
    peek_token();
    peeked_ = false;
    magic = token_;
    if (magic != text_magic) raise_save_fault(save_fault::bad_header, "not a text save stream (it starts with " + shown(magic) + ")");
    save_file_header header;
    // The upper bound keeps the cast to int in range; it does not say that the version can be
    // read.
    header.version = static_cast<int>(next_integer(0, 1000000, "the save version"));
    header.record_count = next_integer(0, std::numeric_limits<long>::max(), "the record count");
    header.list_count = next_integer(0, std::numeric_limits<long>::max(), "the listed count");
    return header;
}

void TextFile::write_id(const char* id, int level) {
    if (!bare_word_ok(id)) raise_save_fault(save_fault::bad_identifier, "class identifier is not a plain word");
    put(std::string(id) + " " + std::to_string(level) + " ");
}

std::string TextFile::read_id(int& level) {
    std::string id = next_token();
    // The first character must be a letter or an underscore, so a number standing where an
    // identifier belongs is not taken for a class name.
    if (!bare_word_ok(id.c_str()) || !(std::isalpha(static_cast<unsigned char>(id[0])) || id[0] == '_'))
        raise_save_fault(save_fault::bad_identifier, "expected a class identifier, found " + shown(id));
    level = static_cast<int>(next_integer(1, 64, "a derivation level"));
    return id;
}

void TextFile::write_sequence(long index) { put(marked_number('-', index)); }

// Record 3 is written as "-3", which read_type would report as a long, so only its place in the
// record tells it apart. The sign is a mark and is cut off before parsing; a second one, as in
// "--3", gives a negative value and is refused.
long TextFile::read_sequence() {
    std::string token = next_token();
    long value = 0;
    if (token.size() < 2 || token[0] != '-' || !parse_long(token.substr(1), value) || value < 0)
        raise_save_fault(save_fault::wrong_type, "expected a record number, found " + shown(token));
    return value;
}

// Readers skip newlines like any other whitespace, so these affect only the layout. A count of
// zero or less writes nothing.
void TextFile::write_newline(int count) {
    for (int i = 0; i < count; ++i) put("\n");
}

void TextFile::write_terminator() { put("#\n"); }
// The blank after each brace makes it a token of its own, which read_subtype_start and
// read_subtype_end compare as a whole.
void TextFile::write_subtype_start() { put("{ "); }
void TextFile::write_subtype_end() { put("} "); }

void TextFile::read_subtype_start() {
    std::string token = next_token();
    if (token != "{") raise_save_fault(save_fault::wrong_type, "expected the start of a subtype, found " + shown(token));
}

void TextFile::read_subtype_end() {
    std::string token = next_token();
    if (token != "}") raise_save_fault(save_fault::wrong_type, "expected the end of a subtype, found " + shown(token));
}

// Writes a single token of two hex digits per byte, high half first: the byte 175 becomes "af".
// The length is not stored, so the reader must know it, and a length of zero leaves just "%".
void TextFile::write_data(const void* data, std::size_t length) {
    static const char digits[] = "0123456789abcdef";
    std::string text = "%";
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < length; ++i) {
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 15]);
    }
    put(text + " ");
}

void TextFile::read_data(void* data, std::size_t length) {
    std::string token = next_token();
    // One mark and two digits per byte: three bytes need a token of exactly 7 characters. This
    // check also keeps the indexing below inside the token.
    if (token.empty() || token[0] != '%' || token.size() != 1 + 2 * length)
        raise_save_fault(save_fault::wrong_type, "expected a data block of " + std::to_string(length) + " bytes, found " + shown(token));
    unsigned char* bytes = static_cast<unsigned char*>(data);
    for (std::size_t i = 0; i < length; ++i) {
        auto nibble = [&](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            // Only lower-case digits are accepted, the form write_data produces.
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            raise_save_fault(save_fault::bad_value, "data block holds a character that is not a hex digit");
        };
        // Byte i sits at characters 1 + 2i and 2 + 2i of the token. For "%0a" that is 0 * 16 + 10
        // = 10.
        bytes[i] = static_cast<unsigned char>(nibble(token[1 + 2 * i]) * 16 + nibble(token[2 + 2 * i]));
    }
}

// Gives the raw stream position. If a token has been peeked, the position is already past it, so
// take a mark before peeking at the item to come back to.
long TextFile::set_mark() { return stream_ ? std::ftell(stream_) : -1; }

long TextFile::goto_mark(long mark) {
    if (stream_ == nullptr || mark < 0 || std::fseek(stream_, mark, SEEK_SET) != 0) return -1;
    // The held token belongs to the old position; if it were kept, the next read would return it
    // instead of the text at the mark.
    peeked_ = false;
    return std::ftell(stream_);
}

// Takes raw bytes from the stream position, ignoring any peeked token. A short read is reported by
// the returned count and raises no fault, unlike a short write.
std::size_t TextFile::read(void* data, std::size_t length, int) {
    return stream_ ? std::fread(data, 1, length, stream_) : 0;
}

void TextFile::write(const void* data, std::size_t length, int) {
    if (stream_ == nullptr || std::fwrite(data, 1, length, stream_) != length)
        raise_save_fault(save_fault::write_failed, "text save stream refused the data");
}

void TextFile::write_tagged(save_data_type type, const void* data, std::size_t length) {
    switch (type) {
        case save_data_terminator: write_terminator(); break;
        case save_data_subtype_start: write_subtype_start(); break;
        case save_data_subtype_end: write_subtype_end(); break;
        case save_data_end_of_file: put("end_of_save\n"); break;
        // Kinds without a case here are written as a hex block, whatever type was given, so they
        // read back as save_data_block.
        default: write_data(data, length); break;
    }
}

// Classifies the next token without consuming it. Running out of data and the word "end_of_save"
// give the same answer.
save_data_type TextFile::read_type() {
    const std::string& token = peek_token();
    if (token.empty()) return save_data_end_of_file;
    char c = token[0];
    if (token == "#") return save_data_terminator;
    if (token == "{") return save_data_subtype_start;
    if (token == "}") return save_data_subtype_end;
    if (token == "end_of_save") return save_data_end_of_file;
    if (c == '@') return save_data_string;
    if (c == '$') return save_data_pointer;
    if (c == '%') return save_data_block;
    long l = 0;
    // Integers are tried before reals because each integer also parses as a real. So "12" is a
    // long, "1.5" a double, and what parses as neither is a word.
    if (parse_long(token, l)) return save_data_long;
    double d = 0;
    if (parse_double(token, d)) return save_data_double;
    return save_data_word;
}

// Skips one item and returns its kind, which lets a caller pass over data it does not understand.
save_data_type TextFile::read_data_type() {
    save_data_type type = read_type();
    if (type == save_data_end_of_file) raise_save_fault(save_fault::truncated, "text save data ended inside a record");
    std::string token = next_token();
    // The token of a string holds only its length; its characters must be read as well, or they
    // would be taken for the next items.
    if (type == save_data_string) read_counted(token);
    return type;
}

bool TextFile::test_type(save_data_type type) { return read_type() == type; }

// Consumes the token only when it matches, so a caller can try several words in turn.
bool TextFile::read_and_test(const char* text) {
    const std::string& token = peek_token();
    if (token.empty() || text == nullptr) return false;
    if (token[0] == '@') {
        // A counted string cannot be put back once read, so only bare words are tested.
        return false;
    }
    if (token == text) {
        peeked_ = false;
        return true;
    }
    return false;
}

// Leaves the length token in place, so a caller can size a buffer, with one byte added for the
// terminator, and then call read_string. The upper limit on lengths is applied only by that later
// read.
std::size_t TextFile::read_string_length() {
    const std::string& token = peek_token();
    long length = 0;
    if (token.size() < 2 || token[0] != '@' || !parse_long(token.substr(1), length) || length < 0)
        raise_save_fault(save_fault::wrong_type, "expected a string, found " + shown(token));
    return static_cast<std::size_t>(length);
}
