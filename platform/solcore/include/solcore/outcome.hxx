// The result of a public function: an error code (0 for success) and, for the kernel's own
// argument checks, which argument or entity was wrong.
#pragma once

#include "solcore/export.hxx"

#include <string>

#include "solcore/errors.hxx"

class SOLCORE_API outcome {
public:
    outcome(err_mess_type code = 0) : quit_code_(code) {}
    outcome(err_mess_type code, std::string detail) : quit_code_(code), detail_(std::move(detail)) {}

    bool ok() const { return quit_code_ == 0; }
    err_mess_type error_number() const { return quit_code_; }
    // The argument or entity concerned by the failure, "" when the raiser named none.
    const std::string& detail() const { return detail_; }
    // Identifier and message of the error ("" and "no error" on success).
    const char* error_ident() const { return find_err_ident(quit_code_); }
    const char* error_message() const { return find_err_mess(quit_code_); }

private:
    err_mess_type quit_code_;
    std::string detail_;
};

// Returns when `result` is a success; otherwise raises its error (with its detail).
SOLCORE_API void check_outcome(const outcome& result);
