// Registers the "blend1" debug switch of blend sheet construction.
#include "rondix/blend_debug.hxx"

#include "solcore/debug.hxx"

module_debug blend1_module_header("blend1");
