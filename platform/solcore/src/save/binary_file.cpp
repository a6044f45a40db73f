// The binary form of a save stream: each item is a one-byte kind and a little-endian payload,
// so a reader always knows what comes next and can skip what it does not understand.
// Layout in docs/save-files.md.
#include "solcore/file_interface.hxx"

#include "save_errors.hxx"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Typed write methods put a tag and then a payload, and the matching read methods check the tag
// with expect before they take the payload, so items must be read in the order they were written.
// A reader may look one tag ahead: read_type takes the byte off the stream and keeps it in
// peeked_tag_, where next_tag finds it before touching the stream again. While a tag is peeked,
// the stream therefore already stands at that item's payload. Bad data and failed writes end in
// raise_save_fault, and the code after such a call relies on it not returning.
constexpr char binary_magic[8] = {'S', 'O', 'L', 'C', 'O', 'R', 'E', 'B'};

// Takes an int because expect hands it raw tag bytes, which may be no known kind at all. The words
// are phrased to fit into messages such as "expected a real, found a string".
const char* type_word(int tag) {
    switch (tag) {
        case save_data_char: return "a character";
        case save_data_short: return "a short integer";
        case save_data_long: return "an integer";
        case save_data_float: return "a float";
        case save_data_double: return "a real";
        case save_data_string: return "a string";
        case save_data_logical: return "a logical";
        case save_data_enum: return "an enumeration";
        case save_data_pointer: return "an entity reference";
        case save_data_id: return "a class identifier";
        case save_data_subtype_start: return "a subtype start";
        case save_data_subtype_end: return "a subtype end";
        case save_data_terminator: return "a record end";
        case save_data_position: return "a position";
        case save_data_vector: return "a vector";
        case save_data_literal_string: return "a string";
        case save_data_block: return "a data block";
        case save_data_sequence: return "a record number";
        case save_data_header: return "a header";
        case save_data_end_of_file: return "the end of the data";
        default: return "an unknown item";
    }
}

}  // namespace

BinaryFile::BinaryFile(std::FILE* stream) : stream_(stream) {}
BinaryFile::~BinaryFile() = default;

// A null stream reads as zero bytes, which callers see as the end of the data; a null stream on
// the write side is a fault instead.
std::size_t BinaryFile::read(void* data, std::size_t length, int) {
    return stream_ ? std::fread(data, 1, length, stream_) : 0;
}

void BinaryFile::write(const void* data, std::size_t length, int) {
    if (stream_ == nullptr || std::fwrite(data, 1, length, stream_) != length)
        raise_save_fault(save_fault::write_failed, "binary save stream refused the data");
}

// Measures by seeking to the end and back to where it was. A result of -1 means the size cannot be
// told, as on a pipe, and must not be taken for an empty rest.
long BinaryFile::remaining_bytes() {
    if (stream_ == nullptr) return -1;
    long here = std::ftell(stream_);
    if (here < 0 || std::fseek(stream_, 0, SEEK_END) != 0) return -1;
    long end = std::ftell(stream_);
    std::fseek(stream_, here, SEEK_SET);
    return end < here ? 0 : end - here;
}

void BinaryFile::put_raw(const void* data, std::size_t length) {
    // An empty payload may come with a null pointer, as from write_string(nullptr), so nothing is
    // passed on for length 0.
    if (length) write(data, length, 0);
}

void BinaryFile::get_raw(void* data, std::size_t length, const char* what) {
    if (length == 0) return;
    if (read(data, length, 0) != length)
        raise_save_fault(save_fault::truncated, std::string("binary save data ended inside ") + what);
}

void BinaryFile::put_tag(save_data_type type) {
    unsigned char tag = static_cast<unsigned char>(type);
    put_raw(&tag, 1);
}

// Consumes the tag, peeked or fresh. Running out of data here is a truncation fault, whereas
// read_type reports the same situation as save_data_end_of_file.
unsigned char BinaryFile::next_tag() {
    if (peeked_tag_ >= 0) {
        unsigned char tag = static_cast<unsigned char>(peeked_tag_);
        peeked_tag_ = -1;
        return tag;
    }
    unsigned char tag = 0;
    get_raw(&tag, 1, "a record");
    return tag;
}

// Leaves the tag in peeked_tag_, so repeated calls give the same answer until next_tag or
// goto_mark clears it. At the end of the data nothing is kept.
save_data_type BinaryFile::read_type() {
    if (peeked_tag_ < 0) {
        unsigned char tag = 0;
        if (read(&tag, 1, 0) != 1) return save_data_end_of_file;
        peeked_tag_ = tag;
    }
    // save_data_word lies inside the range of kinds but has no binary form, so it counts as
    // unknown. The odd tag stays peeked, which lets read_data_type name its number in the message.
    if (peeked_tag_ < save_data_char || peeked_tag_ > save_data_end_of_file || peeked_tag_ == save_data_word)
        return save_data_none;
    return static_cast<save_data_type>(peeked_tag_);
}

void BinaryFile::expect(save_data_type type, const char* what) {
    unsigned char tag = next_tag();
    // A literal string is accepted where a string is wanted, since both have the same payload; the
    // reverse is not accepted. The tag is consumed even when the check fails.
    bool string_kinds = (type == save_data_string && tag == save_data_literal_string);
    if (tag != type && !string_kinds)
        raise_save_fault(save_fault::wrong_type, std::string("expected ") + what + ", found " + type_word(tag));
}

void BinaryFile::put_u32(unsigned long value) {
    unsigned char bytes[4];
    // Shifting fixes the byte order whatever the machine's own is: 0x01020304 goes out as 04 03 02
    // 01.
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
    put_raw(bytes, 4);
}

unsigned long BinaryFile::get_u32(const char* what) {
    unsigned char bytes[4];
    get_raw(bytes, 4, what);
    unsigned long value = 0;
    // The cast comes before the shift because a plain byte would be promoted to int, and 0x80
    // shifted by 24 does not fit a 32-bit int.
    for (int i = 0; i < 4; ++i) value |= static_cast<unsigned long>(bytes[i]) << (8 * i);
    return value;
}

void BinaryFile::put_i64(long long value) {
    // Working on the unsigned form keeps the shifts well defined for negative numbers; -1 becomes
    // eight FF bytes and get_i64 turns them back into -1.
    unsigned long long bits = static_cast<unsigned long long>(value);
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
    put_raw(bytes, 8);
}

long long BinaryFile::get_i64(const char* what) {
    unsigned char bytes[8];
    get_raw(bytes, 8, what);
    unsigned long long bits = 0;
    for (int i = 0; i < 8; ++i) bits |= static_cast<unsigned long long>(bytes[i]) << (8 * i);
    return static_cast<long long>(bits);
}

void BinaryFile::put_f64(double value) {
    if (!std::isfinite(value)) raise_save_fault(save_fault::bad_value, "cannot save a real that is not finite");
    unsigned long long bits = 0;
    // The bit pattern is copied and not converted, so a double comes back exactly as saved, and it
    // shares the byte order of put_i64.
    std::memcpy(&bits, &value, 8);
    put_i64(static_cast<long long>(bits));
}

double BinaryFile::get_f64(const char* what) {
    unsigned long long bits = static_cast<unsigned long long>(get_i64(what));
    double value = 0.0;
    std::memcpy(&value, &bits, 8);
    // Eight bytes from a stream can hold any bit pattern, including infinities and NaN, so the
    // rule put_f64 keeps is checked again here.
    if (!std::isfinite(value)) raise_save_fault(save_fault::bad_value, std::string(what) + " is not a finite real");
    return value;
}

std::string BinaryFile::get_counted(const char* what) {
    unsigned long length = get_u32(what);
    // The length is tested against the fixed limit first and then, where the stream can tell its
    // size, against the bytes left. If left is negative the second test is skipped and the loop
    // below finds a short stream itself.
    if (length > save_string_limit)
        raise_save_fault(save_fault::bad_string, std::string(what) + " of " + std::to_string(length) + " bytes is longer than allowed");
    long left = remaining_bytes();
    if (left >= 0 && static_cast<long>(length) > left)
        raise_save_fault(save_fault::bad_string, std::string(what) + " of " + std::to_string(length) + " bytes runs past the end of the data");
    std::string text;
    // Read in pieces so that a damaged length on a stream of unknown size cannot make us
    // allocate more than the data really hold.
    char piece[4096];
    while (text.size() < length) {
        // A length of 10000 is read as 4096, 4096 and 1808 bytes. The first short piece ends the
        // loop with a fault.
        std::size_t want = std::min<std::size_t>(sizeof piece, length - text.size());
        std::size_t got = read(piece, want, 0);
        text.append(piece, got);
        if (got != want) raise_save_fault(save_fault::bad_string, std::string(what) + " without its end");
    }
    return text;
}

void BinaryFile::write_logical(bool value, const char*, const char*) {
    put_tag(save_data_logical);
    unsigned char byte = value ? 1 : 0;
    put_raw(&byte, 1);
}

bool BinaryFile::read_logical(const char*, const char*) {
    expect(save_data_logical, "a logical");
    unsigned char byte = 0;
    get_raw(&byte, 1, "a logical");
    // Only the two bytes write_logical produces are accepted, so a reader that has lost its place
    // is more likely to be noticed than if any nonzero byte meant true.
    if (byte > 1) raise_save_fault(save_fault::bad_value, "logical byte " + std::to_string(byte) + " is neither 0 nor 1");
    return byte == 1;
}

void BinaryFile::write_enum(int value, const enum_table* table) {
    // The name is saved and not the number, so a file stays readable when the table's numbers
    // change but not when its names do. The lookup comes before the tag, so a value missing from
    // the table writes nothing.
    const char* name = enum_table_name(table, value);
    if (name == nullptr)
        raise_save_fault(save_fault::bad_enum, "value " + std::to_string(value) + " is not in its enumeration table");
    put_tag(save_data_enum);
    std::size_t length = std::strlen(name);
    put_u32(length);
    put_raw(name, length);
}

int BinaryFile::read_enum(const enum_table* table) {
    expect(save_data_enum, "an enumeration");
    std::string name = get_counted("an enumeration name");
    int value = 0;
    if (!enum_table_value(table, name.c_str(), value))
        raise_save_fault(save_fault::bad_enum, "name \"" + name.substr(0, 40) + "\" is not in its enumeration table");
    return value;
}

void BinaryFile::write_char(char value) {
    put_tag(save_data_char);
    put_raw(&value, 1);
}

char BinaryFile::read_char() {
    expect(save_data_char, "a character");
    char value = 0;
    get_raw(&value, 1, "a character");
    return value;
}

void BinaryFile::write_short(short value) {
    put_tag(save_data_short);
    unsigned short bits = static_cast<unsigned short>(value);
    unsigned char bytes[2] = {static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8)};
    put_raw(bytes, 2);
}

short BinaryFile::read_short() {
    expect(save_data_short, "a short integer");
    unsigned char bytes[2];
    get_raw(bytes, 2, "a short integer");
    // The bytes are joined as unsigned and only then turned into a short, which restores negative
    // values: -2 is saved as FE FF, joined to 0xFFFE and read as -2.
    return static_cast<short>(static_cast<unsigned short>(bytes[0] | (bytes[1] << 8)));
}

void BinaryFile::write_long(long value) {
    put_tag(save_data_long);
    // The payload is eight bytes whatever the size of long on the platform, so the layout does not
    // depend on it.
    put_i64(value);
}

long BinaryFile::read_long() {
    expect(save_data_long, "an integer");
    return static_cast<long>(get_i64("an integer"));
}

void BinaryFile::write_float(float value) {
    // Tested before the tag is put, so a refused float leaves nothing in the stream.
    if (!std::isfinite(value)) raise_save_fault(save_fault::bad_value, "cannot save a real that is not finite");
    put_tag(save_data_float);
    unsigned int bits = 0;
    std::memcpy(&bits, &value, 4);
    put_u32(bits);
}

float BinaryFile::read_float() {
    expect(save_data_float, "a float");
    unsigned int bits = static_cast<unsigned int>(get_u32("a float"));
    float value = 0;
    std::memcpy(&value, &bits, 4);
    if (!std::isfinite(value)) raise_save_fault(save_fault::bad_value, "float is not finite");
    return value;
}

void BinaryFile::write_double(double value) {
    put_tag(save_data_double);
    put_f64(value);
}

double BinaryFile::read_double() {
    expect(save_data_double, "a real");
    return get_f64("a real");
}

void BinaryFile::write_string(const char* text) {
    // A null pointer is saved as an empty string, so the reader cannot tell the two apart.
    std::size_t length = text ? std::strlen(text) : 0;
    put_tag(save_data_string);
    put_u32(length);
    put_raw(text, length);
}

std::string BinaryFile::read_string() {
    expect(save_data_string, "a string");
    return get_counted("a string");
}

std::size_t BinaryFile::read_string(char* buffer, std::size_t size) {
    std::string text = read_string();
    // One byte is kept for the closing zero, so 8 characters need a buffer of at least 9. The
    // string has already been consumed when this fails, and the buffer is untouched.
    if (buffer == nullptr || size == 0 || text.size() >= size)
        raise_save_fault(save_fault::bad_string, "string of " + std::to_string(text.size()) + " characters does not fit its buffer");
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return text.size();
}

void BinaryFile::write_literal_string(const char* text) {
    std::size_t length = text ? std::strlen(text) : 0;
    put_tag(save_data_literal_string);
    put_u32(length);
    put_raw(text, length);
}

void BinaryFile::write_position(const double xyz[3]) {
    // Positions and vectors have the same payload of three reals, 24 bytes, and differ only by
    // tag; that is how reading one as the other is caught.
    put_tag(save_data_position);
    for (int i = 0; i < 3; ++i) put_f64(xyz[i]);
}

void BinaryFile::read_position(double xyz[3]) {
    expect(save_data_position, "a position");
    for (int i = 0; i < 3; ++i) xyz[i] = get_f64("a position");
}

void BinaryFile::write_vector(const double xyz[3]) {
    put_tag(save_data_vector);
    for (int i = 0; i < 3; ++i) put_f64(xyz[i]);
}

void BinaryFile::read_vector(double xyz[3]) {
    expect(save_data_vector, "a vector");
    for (int i = 0; i < 3; ++i) xyz[i] = get_f64("a vector");
}

void BinaryFile::write_pointer(long index) {
    put_tag(save_data_pointer);
    // The index is stored as given, negative values included, whereas read_sequence refuses
    // negative record numbers.
    put_i64(index);
}

long BinaryFile::read_pointer() {
    expect(save_data_pointer, "an entity reference");
    return static_cast<long>(get_i64("an entity reference"));
}

void BinaryFile::write_header(const save_file_header& header) {
    // The magic goes out raw, without a tag, ahead of the tagged header: 8 bytes, 1 tag and three
    // 8-byte numbers make 33 bytes.
    put_raw(binary_magic, sizeof binary_magic);
    put_tag(save_data_header);
    put_i64(header.version);
    put_i64(header.record_count);
    put_i64(header.list_count);
}

save_file_header BinaryFile::read_header() {
    char magic[sizeof binary_magic];
    // The magic is read straight from the stream, so no tag may have been peeked before this call:
    // read_type would already have taken the first letter.
    if (read(magic, sizeof magic, 0) != sizeof magic || std::memcmp(magic, binary_magic, sizeof magic) != 0)
        raise_save_fault(save_fault::bad_header, "not a binary save stream");
    expect(save_data_header, "the header");
    save_file_header header;
    long long version = get_i64("the header");
    long long count = get_i64("the header");
    long long flags = get_i64("the header");
    // The range is tested on the 64-bit values, before version is narrowed to int.
    if (version < 0 || version > 1000000 || count < 0 || flags < 0)
        raise_save_fault(save_fault::bad_header, "header holds a negative or impossible value");
    header.version = static_cast<int>(version);
    header.record_count = static_cast<long>(count);
    header.list_count = static_cast<long>(flags);
    return header;
}

void BinaryFile::write_id(const char* id, int level) {
    std::size_t length = id ? std::strlen(id) : 0;
    // The length is saved in a single byte, hence the limit of 255. read_id is stricter: it takes
    // only letters, digits and underscores and a level from 1 to 64, so callers must keep to that
    // when writing.
    if (length == 0 || length > 255) raise_save_fault(save_fault::bad_identifier, "class identifier empty or too long");
    put_tag(save_data_id);
    unsigned char bytes[2] = {static_cast<unsigned char>(length), static_cast<unsigned char>(level)};
    put_raw(bytes, 1);
    put_raw(id, length);
    // The level byte follows the name, so the payload is length, characters, level.
    put_raw(bytes + 1, 1);
}

std::string BinaryFile::read_id(int& level) {
    expect(save_data_id, "a class identifier");
    unsigned char length = 0;
    get_raw(&length, 1, "a class identifier");
    if (length == 0) raise_save_fault(save_fault::bad_identifier, "empty class identifier");
    std::string id(length, '\0');
    get_raw(id.data(), length, "a class identifier");
    for (char c : id)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            raise_save_fault(save_fault::bad_identifier, "class identifier holds a character that is not a letter, digit or underscore");
    unsigned char saved_level = 0;
    get_raw(&saved_level, 1, "a class identifier");
    if (saved_level < 1 || saved_level > 64)
        raise_save_fault(save_fault::bad_identifier, "derivation level " + std::to_string(saved_level) + " out of range");
    // Set only after every check has passed, so the caller's level is unchanged when the
    // identifier is refused.
    level = saved_level;
    return id;
}

void BinaryFile::write_sequence(long index) {
    put_tag(save_data_sequence);
    put_i64(index);
}

long BinaryFile::read_sequence() {
    expect(save_data_sequence, "a record number");
    long long value = get_i64("a record number");
    if (value < 0) raise_save_fault(save_fault::bad_value, "negative record number");
    return static_cast<long>(value);
}

// The binary form has no lines, so layout requests write nothing.
void BinaryFile::write_newline(int) {}

// Record ends and subtype marks are bare tags without a payload, which is why read_data_type has
// nothing to skip for them.
void BinaryFile::write_terminator() { put_tag(save_data_terminator); }
void BinaryFile::write_subtype_start() { put_tag(save_data_subtype_start); }
void BinaryFile::read_subtype_start() { expect(save_data_subtype_start, "the start of a subtype"); }
void BinaryFile::write_subtype_end() { put_tag(save_data_subtype_end); }
void BinaryFile::read_subtype_end() { expect(save_data_subtype_end, "the end of a subtype"); }

void BinaryFile::write_data(const void* data, std::size_t length) {
    put_tag(save_data_block);
    put_u32(length);
    // The bytes go out as they lie in memory, unlike the numeric items, so multi-byte values
    // inside a block keep the writing machine's byte order.
    put_raw(data, length);
}

void BinaryFile::read_data(void* data, std::size_t length) {
    expect(save_data_block, "a data block");
    unsigned long saved = get_u32("a data block");
    // The saved length must equal the caller's exactly; a shorter block is refused too, so the
    // buffer is never left partly filled by a mismatch.
    if (saved != length)
        raise_save_fault(save_fault::bad_count, "data block of " + std::to_string(saved) + " bytes where " + std::to_string(length) + " were expected");
    get_raw(data, length, "a data block");
}

long BinaryFile::set_mark() { return stream_ ? std::ftell(stream_) : -1; }

long BinaryFile::goto_mark(long mark) {
    if (stream_ == nullptr || mark < 0 || std::fseek(stream_, mark, SEEK_SET) != 0) return -1;
    // A peeked tag belongs to the place just left. If the mark was itself taken while a tag was
    // peeked, it points at the payload, and the tag has to be put back as read_string_length does.
    peeked_tag_ = -1;
    return std::ftell(stream_);
}

void BinaryFile::write_tagged(save_data_type type, const void* data, std::size_t length) {
    put_tag(type);
    // Nothing is converted here, so the caller must supply the payload in the layout that the
    // readers of this kind expect.
    put_raw(data, length);
}

// Takes the four length bytes off the stream, so a caller who still wants the string must seek
// back.
std::size_t BinaryFile::peek_length() {
    // Only used after read_type() reported a counted kind: the length follows the tag.
    unsigned long length = get_u32("a string");
    return length;
}

// Skips one whole item of whatever kind and returns that kind. The end of the data is a fault
// here, though read_type allows it, because the caller is inside a record.
save_data_type BinaryFile::read_data_type() {
    save_data_type type = read_type();
    if (type == save_data_end_of_file) raise_save_fault(save_fault::truncated, "binary save data ended inside a record");
    if (type == save_data_none)
        raise_save_fault(save_fault::wrong_type, "unknown item kind " + std::to_string(peeked_tag_) + " in binary save data");
    next_tag();
    // Large enough for the longest fixed payload, three 8-byte numbers.
    unsigned char scratch[24];
    switch (type) {
        case save_data_char:
        case save_data_logical: get_raw(scratch, 1, type_word(type)); break;
        case save_data_short: get_raw(scratch, 2, type_word(type)); break;
        case save_data_float: get_raw(scratch, 4, type_word(type)); break;
        case save_data_long:
        case save_data_double:
        case save_data_pointer:
        case save_data_sequence: get_raw(scratch, 8, type_word(type)); break;
        case save_data_position:
        case save_data_vector: get_raw(scratch, 24, type_word(type)); break;
        case save_data_string:
        case save_data_literal_string:
        case save_data_enum:
        case save_data_block: get_counted(type_word(type)); break;
        case save_data_id: {
            unsigned char length = 0;
            get_raw(&length, 1, "a class identifier");
            // The extra byte is the level after the name: a length of 4 skips 5 bytes.
            std::string skipped(length + 1u, '\0');
            get_raw(skipped.data(), skipped.size(), "a class identifier");
            break;
        }
        case save_data_header: get_raw(scratch, 24, "a header"); break;
        default: break;
    }
    return type;
}

// Only peeks, so the item can still be read in full afterwards, whatever the answer.
bool BinaryFile::test_type(save_data_type type) { return read_type() == type; }

bool BinaryFile::read_and_test(const char* text) {
    // Strings cannot be put back once their bytes are read; the binary form has no bare words.
    (void)text;
    return false;
}

std::size_t BinaryFile::read_string_length() {
    save_data_type type = read_type();
    if (type != save_data_string && type != save_data_literal_string)
        raise_save_fault(save_fault::wrong_type, std::string("expected a string, found ") + type_word(type));
    // read_type has already taken the tag, so the mark stands at the length field.
    long mark = set_mark();
    if (mark < 0) raise_save_fault(save_fault::wrong_type, "string length cannot be peeked on a stream that cannot seek");
    std::size_t length = peek_length();
    goto_mark(mark);
    // Must come after goto_mark, which clears the peeked tag. With the tag restored and the stream
    // back at the length, read_string can follow as if nothing had been read.
    peeked_tag_ = type;
    return length;
}
