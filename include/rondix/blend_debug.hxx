// The "blend1" debug switch: sheet construction and the merging of blended edges trace their
// steps through it (levels 10 to 40).
#pragma once

#include "rondix/export.hxx"

class module_debug;
extern RONDIX_API module_debug blend1_module_header;
