// Writing laws to save files and reading them back. Laws built only from the kernel's own
// kinds (identity, constants, vectors and compositions of them) can be written; a law that
// holds a caller's function cannot. Layout in docs/geometry.md, "Laws in save files".
#pragma once

#include "solcore/export.hxx"

#include "solcore/values.hxx"

class law;

// Whether every part of the law is a kind a file can hold.
SOLCORE_API bool law_savable(const law* l);
// Writes the law (law_savable must hold).
SOLCORE_API void save_law(const law* l);
// Reads a law written by save_law; the caller owns one use of it. Raises the save module's
// errors for an unknown kind or bad counts.
SOLCORE_API law* restore_law();
// A law read by restore_law that must take `take` values and return `ret`; one that does not
// is released and refused with the save module's SAVE_BAD_VALUE naming `what`.
SOLCORE_API law* restore_law_of(int take, int ret, const char* what);
// The fields of a law kind (surface or curve): its placement, then its law. Restoring replaces
// the held law (releasing the old one) by one that takes `take` values and returns `ret`.
SOLCORE_API void save_placed_law(const transf& placement, const law* l);
SOLCORE_API void restore_placed_law(transf& placement, const law*& l, int take, int ret, const char* what);
// A transform as its three matrix rows, its scaling and its translation.
SOLCORE_API void save_transf(const transf& t);
SOLCORE_API transf restore_transf();
