// The spline kinds' error module.
#include "solcore/spline_errors.hxx"

namespace {
// Entries are picked by spline_error_entry values, so keep the order in step with that enum and
// the null pair last.
const err_mess_list spline_entries[] = {
    {"NO_SPLINE", "spline curve or surface missing"},
    {"BAD_SPLINE", "spline data not valid"},
    {"FIT_FAILED", "spline fit could not reach its tolerance"},
    {"NO_PCURVE", "intcurve has no parameter curve of that index"},
    {"BAD_LAW", "law dimensions do not fit"},
    {nullptr, nullptr},
};
}  // namespace

message_module spline_errmod("solcore/geometry/spline", spline_entries);
