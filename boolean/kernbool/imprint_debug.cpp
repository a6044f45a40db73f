// The debug switch "bool2" shared by the imprinting stage and the face repairs it calls.
#include "non_zero_genus.hxx"
#include "solcore/debug.hxx"

module_debug bool2_module_header("bool2");
