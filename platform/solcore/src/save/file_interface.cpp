// Operations shared by both forms of a save stream: enumeration tables, skipping the rest of
// a record, and counts checked against the data that remain.
#include "solcore/file_interface.hxx"

#include "save_errors.hxx"

#include <cstring>

namespace {
// No count in a save stream may exceed this, whatever the stream claims to hold.
constexpr long count_limit = 1L << 26;
}  // namespace

const char* enum_table_name(const enum_table* table, int value) {
    if (table == nullptr) return nullptr;
    for (const enum_table* row = table; row->value != enum_table_end || row->name != nullptr; ++row)
        if (row->name != nullptr && row->value == value) return row->name;
    return nullptr;
}

bool enum_table_value(const enum_table* table, const char* name, int& value) {
    if (table == nullptr || name == nullptr) return false;
    for (const enum_table* row = table; row->value != enum_table_end || row->name != nullptr; ++row) {
        if (row->name != nullptr && std::strcmp(row->name, name) == 0) {
            value = row->value;
            return true;
        }
    }
    return false;
}

FileInterface::~FileInterface() = default;

bool FileInterface::unknown_types_ok() { return true; }

long FileInterface::remaining_bytes() { return -1; }

void FileInterface::skip_to_terminator() {
    // Every item consumes at least one byte, so this ends on any finite stream.
    for (;;) {
        save_data_type type = read_data_type();
        if (type == save_data_terminator) return;
        if (type == save_data_sequence || type == save_data_header)
            raise_save_fault(save_fault::truncated, "record ends without its terminator");
    }
}

long FileInterface::read_count(std::size_t min_item_bytes) {
    long count = read_long();
    if (count < 0) raise_save_fault(save_fault::bad_count, "negative count " + std::to_string(count));
    if (count > count_limit) raise_save_fault(save_fault::bad_count, "count " + std::to_string(count) + " is larger than allowed");
    long left = remaining_bytes();
    if (left >= 0 && min_item_bytes > 0 && static_cast<unsigned long>(count) > static_cast<unsigned long>(left) / min_item_bytes)
        raise_save_fault(save_fault::bad_count, "count " + std::to_string(count) + " is larger than the data that remain");
    return count;
}
