// Saving and restoring curve and surface equations inside the records of their entities. Each
// kind of equation registers a writer and a reader under its name; the spline kinds register
// theirs the same way. Layout in docs/save-files.md.
#pragma once

#include "solcore/export.hxx"

class curve;
class surface;
class bs2_curve_def;

using curve_save_function = void (*)(const curve& equation);
using curve_restore_function = curve* (*)();
using surface_save_function = void (*)(const surface& equation);
using surface_restore_function = surface* (*)();

// Registers (or replaces) the writer and reader of the kind whose type_name() is `name`.
SOLCORE_API void register_curve_kind(const char* name, curve_save_function save, curve_restore_function restore);
SOLCORE_API void register_surface_kind(const char* name, surface_save_function save, surface_restore_function restore);

// Writes the kind's name, its fields, then the subset range. A kind nobody registered cannot
// be saved (SAVE_BAD_IDENT).
SOLCORE_API void save_curve(const curve& equation);
SOLCORE_API void save_surface(const surface& equation);
// Reads what save_curve wrote; the caller owns the result. An unknown kind is SAVE_BAD_IDENT.
SOLCORE_API curve* restore_curve();
SOLCORE_API surface* restore_surface();

// A parameter-plane B-spline inside a record: a logical (present or not) and, when present,
// the spline. The restored spline is the caller's (null when none was saved); damaged data
// raise SAVE_BAD_VALUE.
SOLCORE_API void save_bs2_curve(bs2_curve_def* c);
SOLCORE_API bs2_curve_def* restore_bs2_curve();
