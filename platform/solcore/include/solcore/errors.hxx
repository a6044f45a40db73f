// Error modules, raising errors to the innermost error mark, warnings and local error blocks.
// Error marks are C++ exceptions underneath, so destructors run on the way out; the rules are
// written in docs/kernel-frame.md.
#pragma once

#include "solcore/export.hxx"

#include <cstdio>
#include <exception>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// An error code: 0 is success; every other value is one entry of one registered module.
typedef int err_mess_type;

// One entry of a module: its identifier (such as "BL_NO_GEOM") and its fixed message.
// A module's list ends with an empty pair ({nullptr, nullptr} or {"", ""}).
struct SOLCORE_API err_mess_list {
    const char* ident;
    const char* message;
};

// A module of error entries under a path such as "makrin/kernwire/ewire". Codes are handed out
// when the module is first used, so a module may be defined at namespace scope in any library
// and used from any static initialiser. Modules are never unregistered: a code stays valid.
class SOLCORE_API message_module {
public:
    constexpr message_module(const char* path, const err_mess_list* entries)
        : path_(path), entries_(entries) {}
    message_module(const message_module&) = delete;
    message_module& operator=(const message_module&) = delete;

    // The code of entry `index`. An index outside the list gives the kernel's "bad error
    // entry" code, never a code of another module.
    err_mess_type message_code(int index) const;
    // Number of entries before the empty pair.
    int entry_count() const;
    const char* path() const { return path_; }
    // Whether `code` is one of this module's codes; `index_of` gives its entry (-1 if not).
    bool owns(err_mess_type code) const;
    int index_of(err_mess_type code) const;
    // Identifier and message of entry `index` (0 <= index < entry_count()).
    const char* entry_ident(int index) const { return entries_[index].ident; }
    const char* entry_message(int index) const { return entries_[index].message; }

private:
    void register_module() const;
    const char* path_;
    const err_mess_list* entries_;
    mutable err_mess_type base_ = 0;  // first code, 0 until registered
    mutable int count_ = -1;
};

// Identifier and message of a code: "" and "no error" for 0; "UNKNOWN_ERROR" and
// "unknown error code" for a code no module owns.
SOLCORE_API const char* find_err_ident(err_mess_type code);
SOLCORE_API const char* find_err_mess(err_mess_type code);
// Path of the module that owns `code`, or "" when none does.
SOLCORE_API const char* find_err_module(err_mess_type code);

// What `sys_error` throws. Code outside C++ never sees it: the public-function frame catches it.
class SOLCORE_API error_exception : public std::exception {
public:
    explicit error_exception(err_mess_type code, std::string detail = {});
    err_mess_type code() const { return code_; }
    // The argument or entity concerned, when the raiser gave one ("" otherwise).
    const std::string& detail() const { return detail_; }
    const char* what() const noexcept override { return text_.c_str(); }

private:
    err_mess_type code_;
    std::string detail_;
    std::string text_;  // "IDENT: message (detail)"
};

// Raises `code` to the innermost error mark. `detail` says which argument or entity was wrong.
SOLCORE_API [[noreturn]] void sys_error(err_mess_type code);
SOLCORE_API [[noreturn]] void sys_error(err_mess_type code, const std::string& detail);

// Records a warning and returns. The list is emptied when an outermost public function starts.
SOLCORE_API void sys_warning(err_mess_type code);
// The warnings recorded since the list was last emptied, oldest first; returns their number.
SOLCORE_API int get_warnings(const err_mess_type*& warnings);
SOLCORE_API std::vector<err_mess_type> get_warnings();
SOLCORE_API void init_warnings();
// Writes "Warning: IDENT: message\n" for `code` to `fp` (the debug file when null).
SOLCORE_API void print_warning_mess(err_mess_type code, FILE* fp = nullptr);

// The kernel's state of error marks: whether the innermost mark is armed and how deep marks
// are nested. `error_begin`/`error_end` open and close a mark level.
struct SOLCORE_API error_mark_state {
    int armed = 0;
    int depth = 0;
};
extern SOLCORE_API error_mark_state error_mark;
SOLCORE_API void error_begin();
SOLCORE_API void error_end();

// While hardened (a counter: harden and soften nest), a pending interrupt is not reported, so
// that a mark being set up cannot be left half made.
SOLCORE_API void error_harden();
SOLCORE_API void error_soften();
SOLCORE_API bool error_hardened();

// User interrupts. `vorn_request_interrupt` is called by the application (for instance from a
// key handler); `vorn_interrupted` reports a pending interrupt unless hardened. Raising the
// interrupt clears the request.
SOLCORE_API void vorn_request_interrupt();
SOLCORE_API bool vorn_interrupted();
SOLCORE_API void vorn_clear_interrupt();
// Raises the pending interrupt (kernel_errors_errmod entry 0) when there is one.
SOLCORE_API void raise_if_interrupted();

// The kernel's own failures of the error machinery: entry 0 "user interrupt", 1 out of memory,
// 2 an unexpected C++ exception, 3 an error entry outside its module.
extern SOLCORE_API message_module kernel_errors_errmod;

// Saves the error mark on construction and puts it back on destruction, as the frame and local
// blocks do around their work.
class SOLCORE_API exception_save {
public:
    exception_save() : saved_(error_mark) {}
    ~exception_save() { error_mark = saved_; }
    exception_save(const exception_save&) = delete;
    exception_save& operator=(const exception_save&) = delete;
    // Arms the current mark (the frame's "set its flag to 1").
    void arm() { error_mark.armed = 1; }

private:
    error_mark_state saved_;
};

// Turns whatever was thrown below into a kernel error: an error_exception as it is, bad_alloc
// into "out of memory", any other exception into "unexpected exception" with its text. Call
// only from inside a catch block.
SOLCORE_API error_exception current_error();

// A local error block: runs `body`; when an error is raised inside it, runs `cleanup` and
// raises the same error again. With `always_cleanup`, `cleanup` also runs after success. After a
// successful body a pending user interrupt is raised (after the clean-up). `cleanup` may take
// the error code (0 after success) to free differently on failure.
template <class Body, class Cleanup>
SOLCORE_API void error_block(Body&& body, Cleanup&& cleanup, bool always_cleanup = false) {
    exception_save saved;
    error_harden();
    saved.arm();
    error_soften();
    bool failed = false;
    error_exception caught(0);
    try {
        std::forward<Body>(body)();
    } catch (...) {
        failed = true;
        caught = current_error();
    }
    if (failed || always_cleanup) {
        if constexpr (std::is_invocable_v<Cleanup, err_mess_type>)
            std::forward<Cleanup>(cleanup)(failed ? caught.code() : 0);
        else
            std::forward<Cleanup>(cleanup)();
    }
    if (failed) throw caught;
    raise_if_interrupted();
}

// Runs `body` and catches an error raised inside, returning its code (0 when none) without
// raising it again: for callers that deliberately discard an error. A user interrupt is never
// lost: it is raised again.
template <class Body>
SOLCORE_API err_mess_type catch_error(Body&& body, std::string* detail = nullptr) {
    exception_save saved;
    saved.arm();
    try {
        std::forward<Body>(body)();
    } catch (...) {
        error_exception caught = current_error();
        if (caught.code() == kernel_errors_errmod.message_code(0)) throw caught;
        if (detail) *detail = caught.detail();
        return caught.code();
    }
    return 0;
}
