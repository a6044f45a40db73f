// The debug switch "zq_split" shared by the face and edge splitting operations.
#include "setrix/loop_containment.hxx"
#include "solcore/debug.hxx"

module_debug zq_split_module_header("zq_split");
