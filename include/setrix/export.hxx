// The export macro of the setrix library. The library is built with hidden default visibility
// (family_library's HIDDEN_SYMBOLS in cmake/family.cmake): a declaration marked SETRIX_API belongs
// to what the library exports, every other symbol stays inside the shared object
// (docs/layout.md, "Public and internal headers").
#pragma once

#define SETRIX_API __attribute__((visibility("default")))
