// Writing laws to save files and reading them back. Laws built only from the kernel's own
// kinds (identity, constants, vectors and compositions of them) can be written; a law that
// holds a caller's function cannot. Layout in docs/geometry.md, "Laws in save files".
#pragma once

#include "solcore/values.hxx"

class law;

// Whether every part of the law is a kind a file can hold.
bool law_savable(const law* l);
// Writes the law (law_savable must hold).
void save_law(const law* l);
// Reads a law written by save_law; the caller owns one use of it. Raises the save module's
// errors for an unknown kind or bad counts.
law* restore_law();
// A law read by restore_law that must take `take` values and return `ret`; one that does not
// is released and refused with the save module's SAVE_BAD_VALUE naming `what`.
law* restore_law_of(int take, int ret, const char* what);
// The fields of a law kind (surface or curve): its placement, then its law. Restoring replaces
// the held law (releasing the old one) by one that takes `take` values and returns `ret`.
void save_placed_law(const transf& placement, const law* l);
void restore_placed_law(transf& placement, const law*& l, int take, int ret, const char* what);
// A transform as its three matrix rows, its scaling and its translation.
void save_transf(const transf& t);
transf restore_transf();
