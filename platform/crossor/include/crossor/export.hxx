// The export macro of the intersector layer crossor. The layer is built with hidden default
// visibility (family_library's HIDDEN_SYMBOLS in cmake/family.cmake): a declaration marked
// CROSSOR_API belongs to what the layer exports, every other symbol stays inside the shared object
// (docs/layout.md, "Public and internal headers").
#pragma once

#define CROSSOR_API __attribute__((visibility("default")))
