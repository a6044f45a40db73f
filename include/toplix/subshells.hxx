// Expansion of a shell's faces into a tree of subshells by their boxes, and flattening back.
#pragma once

class BODY;
class LUMP;
class SHELL;
class SUBSHELL;

// A face list shorter than this is never split into subshells.
inline constexpr int subshell_minimum_faces = 50;

void expand_body(BODY* body);
void expand_lump(LUMP* lump);
void expand_shell(SHELL* shell);
void expand_subshell(SUBSHELL* subshell);

void flatten_body(BODY* body);
void flatten_lump(LUMP* lump);
void flatten_shell(SHELL* shell);
void flatten_subshell(SUBSHELL* subshell);
