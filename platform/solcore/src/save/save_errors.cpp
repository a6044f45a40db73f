// The save-file layer's error module, "solcore/save". A fault is raised with the record being
// read (when one is) in front of its detail, so the outcome says where and what.
#include "save_errors.hxx"

#include "save_context.hxx"
#include "solcore/errors.hxx"
#include "solcore/save_errors.hxx"

namespace {
const err_mess_list save_messages[] = {
    {"SAVE_TRUNCATED", "save data ended too soon"},
    {"SAVE_WRONG_TYPE", "save data holds an item of the wrong kind"},
    {"SAVE_BAD_IDENT", "save data holds an unknown or malformed class identifier"},
    {"SAVE_BAD_ENUM", "save data holds an enumeration value outside its table"},
    {"SAVE_BAD_POINTER", "save data holds an entity reference out of range or of the wrong type"},
    {"SAVE_BAD_COUNT", "save data holds a count larger than the data"},
    {"SAVE_BAD_STRING", "save data holds a string without its end"},
    {"SAVE_CYCLE", "save data holds entity links that form a cycle"},
    {"SAVE_BAD_HEADER", "save data has no valid header"},
    {"SAVE_BAD_VERSION", "save version not supported"},
    {"SAVE_BAD_VALUE", "save data holds a value out of its range"},
    {"SAVE_WRITE_FAILED", "save data could not be written"},
    {nullptr, nullptr}};
}  // namespace

message_module kernel_save_errmod("solcore/save", save_messages);

err_mess_type save_fault_code(save_fault fault) {
    return kernel_save_errmod.message_code(static_cast<int>(fault));
}

void raise_save_fault(save_fault fault, const std::string& detail) {
    std::string where = current_restore_record_label();
    sys_error(save_fault_code(fault), where.empty() ? detail : where + ": " + detail);
}
