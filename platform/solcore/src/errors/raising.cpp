// Raising errors and warnings, the state of error marks and user interrupts.
#include <new>
#include <vector>

#include "solcore/debug.hxx"
#include "solcore/errors.hxx"
#include "solcore/outcome.hxx"

// Failures become thrown error_exception objects here, and current_error turns whatever exception
// is being handled back into one. Warnings do not throw: they gather in one shared list until
// init_warnings empties it. The mark depth and the harden count are separate nested counters, and
// only the harden count holds back user interrupts.
error_mark_state error_mark;

namespace {

std::vector<err_mess_type>& warning_list() {
    static std::vector<err_mess_type> warnings;
    return warnings;
}

int harden_count = 0;
bool interrupt_requested = false;

std::string describe(err_mess_type code, const std::string& detail) {
    std::string text = find_err_ident(code);
    text += ": ";
    text += find_err_mess(code);
    if (!detail.empty()) text += " (" + detail + ")";
    return text;
}

}  // namespace

// The text is built from the members because the parameter has been moved from; code_ and detail_
// must therefore be declared before text_ in the class.
error_exception::error_exception(err_mess_type code, std::string detail)
    : code_(code), detail_(std::move(detail)), text_(describe(code_, detail_)) {}

void sys_error(err_mess_type code) { throw error_exception(code); }

void sys_error(err_mess_type code, const std::string& detail) {
    throw error_exception(code, detail);
}

void sys_warning(err_mess_type code) { warning_list().push_back(code); }

// The pointer reaches into the live list, so the next sys_warning or init_warnings may invalidate
// it. The overload without arguments returns a copy.
int get_warnings(const err_mess_type*& warnings) {
    const std::vector<err_mess_type>& list = warning_list();
    warnings = list.empty() ? nullptr : list.data();
    return static_cast<int>(list.size());
}

std::vector<err_mess_type> get_warnings() { return warning_list(); }

void init_warnings() { warning_list().clear(); }

void print_warning_mess(err_mess_type code, FILE* fp) {
    vorn_fprintf(fp ? fp : debug_file_ptr, "Warning: %s: %s\n", find_err_ident(code),
                 find_err_mess(code));
}

void error_begin() { ++error_mark.depth; }

void error_end() {
    if (error_mark.depth > 0) --error_mark.depth;
}

void error_harden() { ++harden_count; }

void error_soften() {
    if (harden_count > 0) --harden_count;
}

bool error_hardened() { return harden_count > 0; }

void vorn_request_interrupt() { interrupt_requested = true; }

// A request made while hardened is not lost; it shows once the count is back to 0.
bool vorn_interrupted() { return interrupt_requested && harden_count == 0; }

void vorn_clear_interrupt() { interrupt_requested = false; }

void raise_if_interrupted() {
    if (!vorn_interrupted()) return;
    // Cleared before throwing, so that one request raises one error.
    interrupt_requested = false;
    sys_error(kernel_errors_errmod.message_code(0));
}

// Call this only while an exception is being handled, since a bare throw otherwise terminates the
// program. bad_alloc is caught before std::exception, its base, to keep its own code.
error_exception current_error() {
    try {
        throw;
    } catch (const error_exception& error) {
        return error;
    } catch (const std::bad_alloc&) {
        return error_exception(kernel_errors_errmod.message_code(1));
    } catch (const std::exception& other) {
        return error_exception(kernel_errors_errmod.message_code(2), other.what());
    } catch (...) {
        return error_exception(kernel_errors_errmod.message_code(2), "not a standard exception");
    }
}

void check_outcome(const outcome& result) {
    if (!result.ok()) sys_error(result.error_number(), result.detail());
}
