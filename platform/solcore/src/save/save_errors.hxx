// Errors of the save-file layer. Every fault found in save data is raised through one
// function so that the reason (which record, what was wrong) reaches the caller's outcome.
#pragma once

#include <string>

enum class save_fault {
    truncated,       // the data ended inside an item or before the last record
    wrong_type,      // an item of another kind than the reader expected
    bad_identifier,  // a class identifier the reader cannot use
    bad_enum,        // an enumeration value or name outside its table
    bad_pointer,     // an entity reference out of range or of the wrong class
    bad_count,       // a count larger than the data that remain
    bad_string,      // a string without its end, or longer than allowed
    cycle,           // entity links that loop back on themselves
    bad_header,      // a missing or damaged header
    bad_version,     // a save version this kernel cannot read or write
    bad_value,       // a value outside its range
    write_failed     // the stream refused the bytes
};

// Raises the kernel error for `fault` with `detail`; the detail, prefixed by the record being
// read when one is, can be read back with `restore_error_detail()`.
[[noreturn]] void raise_save_fault(save_fault fault, const std::string& detail);
