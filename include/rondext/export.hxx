// The export macro of the rondext library. The library is built with hidden default visibility
// (family_library's HIDDEN_SYMBOLS in cmake/family.cmake): a declaration marked RONDEXT_API belongs
// to what the library exports, every other symbol stays inside the shared object
// (docs/layout.md, "Public and internal headers").
#pragma once

#define RONDEXT_API __attribute__((visibility("default")))
