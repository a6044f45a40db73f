// The export macro of the host class library layer hostkit. The layer is built with hidden default
// visibility (family_library's HIDDEN_SYMBOLS in cmake/family.cmake): a declaration marked
// HOSTKIT_API belongs to what the layer exports, every other symbol stays inside the shared object
// (docs/layout.md, "Public and internal headers").
#pragma once

#define HOSTKIT_API __attribute__((visibility("default")))
