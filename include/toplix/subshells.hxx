// Expansion of a shell's faces into a tree of subshells by their boxes, and flattening back.
#pragma once

#include "toplix/export.hxx"

class BODY;
class LUMP;
class SHELL;
class SUBSHELL;

// A face list shorter than this is never split into subshells.
inline constexpr int subshell_minimum_faces = 50;

TOPLIX_API void expand_body(BODY* body);
TOPLIX_API void expand_lump(LUMP* lump);
TOPLIX_API void expand_shell(SHELL* shell);
TOPLIX_API void expand_subshell(SUBSHELL* subshell);

TOPLIX_API void flatten_body(BODY* body);
TOPLIX_API void flatten_lump(LUMP* lump);
TOPLIX_API void flatten_shell(SHELL* shell);
TOPLIX_API void flatten_subshell(SUBSHELL* subshell);
