// The Euler operators' error modules and debug switches, registered when the library loads. An
// entry's place in its list is its code: entries are never reordered or removed.

#include "toplix/errors.hxx"

namespace {
const err_mess_list euler_entries[] = {
    {"COEDS_DIFF_FACE", "given coedges must belong to the same face"},
    {"LOOP_BRIDGE", "bridge to and from closed-edge vertex - not handled"},
    {"PCUR_TOO_SHORT", "given pcurve too short for edge"},
    {"OWNER_NOT_LOOP", "owner of coedge must be of type LOOP"},
    {"SPUR_AT_BOTH_ENDS", "spur at both ends - not yet handled"},
    {"TOO_MANY_LOOPS", "trying to delete face with >1 loop"},
    {nullptr, nullptr},
};

const err_mess_list seplumps_entries[] = {
    {"NO_OUTSIDE_SHELL", "infinite body - no bounding shell found"},
    {nullptr, nullptr},
};
}  // namespace

message_module euler_errmod("euler/kerndata/euler", euler_entries);
message_module seplumps_errmod("euler/kerndata/seplumps", seplumps_entries);

module_debug seplumps_module_header("seplumps");
module_debug subshell_module_header("subshell");
module_debug euler_module_header("euler");
module_debug bodylump_module_header("bodylump");

namespace {
// Both modules take their codes when the library loads, as the kernel's own modules do.
struct register_at_load {
    register_at_load() {
        euler_errmod.entry_count();
        seplumps_errmod.entry_count();
    }
} const registered;
}  // namespace
