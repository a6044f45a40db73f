// The "blend1" debug switch: sheet construction and the merging of blended edges trace their
// steps through it (levels 10 to 40).
#pragma once

class module_debug;
extern module_debug blend1_module_header;
