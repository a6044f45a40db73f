// The registry of error modules: hands out codes to modules on first use and maps a code back
// to its module, identifier and message.
#include <vector>

#include "solcore/errors.hxx"

namespace {

// Codes below this are left to raw codes raised without a module, so they never collide.
constexpr err_mess_type first_module_code = 1000;

struct module_registry {
    std::vector<const message_module*> modules;  // in order of registration
    err_mess_type next_code = first_module_code;
};

module_registry& registry() {
    static module_registry instance;
    return instance;
}

bool is_end_of_list(const err_mess_list& entry) {
    return entry.ident == nullptr || entry.ident[0] == '\0';
}

const message_module* owner_of(err_mess_type code) {
    for (const message_module* module : registry().modules)
        if (module->owns(code)) return module;
    return nullptr;
}

}  // namespace

void message_module::register_module() const {
    if (count_ >= 0) return;
    int count = 0;
    if (entries_)
        while (!is_end_of_list(entries_[count])) ++count;
    module_registry& reg = registry();
    count_ = count;
    base_ = reg.next_code;
    // A module with no entries still takes one code so that bases stay distinct.
    reg.next_code += count > 0 ? count : 1;
    reg.modules.push_back(this);
}

int message_module::entry_count() const {
    register_module();
    return count_;
}

err_mess_type message_module::message_code(int index) const {
    register_module();
    if (index >= 0 && index < count_) return base_ + index;
    // Entry 3 of the kernel's error module is "an error entry outside its module".
    return kernel_errors_errmod.message_code(3);
}

bool message_module::owns(err_mess_type code) const {
    return count_ > 0 && code >= base_ && code < base_ + count_;
}

int message_module::index_of(err_mess_type code) const {
    return owns(code) ? code - base_ : -1;
}

const char* find_err_ident(err_mess_type code) {
    if (code == 0) return "";
    const message_module* module = owner_of(code);
    return module ? module->entry_ident(module->index_of(code)) : "UNKNOWN_ERROR";
}

const char* find_err_mess(err_mess_type code) {
    if (code == 0) return "no error";
    const message_module* module = owner_of(code);
    if (!module) return "unknown error code";
    const char* message = module->entry_message(module->index_of(code));
    return message ? message : "";
}

const char* find_err_module(err_mess_type code) {
    const message_module* module = code == 0 ? nullptr : owner_of(code);
    return module ? module->path() : "";
}
