// How the save-file layer raises its faults (module "solcore/save", whose table is in
// errors/solcore_errors.cpp). A fault is raised with the record being read (when one is) in
// front of its detail, so the outcome says where and what.
#include "save_errors.hxx"

#include "save_context.hxx"
#include "solcore/errors.hxx"
#include "solcore/save_errors.hxx"

err_mess_type save_fault_code(save_fault fault) {
    return kernel_save_errmod.message_code(static_cast<int>(fault));
}

void raise_save_fault(save_fault fault, const std::string& detail) {
    std::string where = current_restore_record_label();
    sys_error(save_fault_code(fault), where.empty() ? detail : where + ": " + detail);
}
