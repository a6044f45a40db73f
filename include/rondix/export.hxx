// The export macro of the rondix library. The library is built with hidden default visibility
// (family_library's HIDDEN_SYMBOLS in cmake/family.cmake): a declaration marked RONDIX_API belongs
// to what the library exports, every other symbol stays inside the shared object
// (docs/layout.md, "Public and internal headers").
#pragma once

#define RONDIX_API __attribute__((visibility("default")))
