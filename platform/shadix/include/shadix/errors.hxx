// Error state of the rendering extension: every back-end operation resets it; a report of
// severity 3 means that the operation failed. The interface error module is a kernel error
// module, so its codes travel in outcomes and are raised with sys_error like any other.
#pragma once

#include "shadix/export.hxx"

#include "solcore/errors.hxx"

// Entries of the interface module (shadix_intrface_errmod.message_code(n) is entry n); the
// entries are listed in docs/rasteriser.md.
extern SHADIX_API message_module shadix_intrface_errmod;

extern SHADIX_API int rh_errno;
extern SHADIX_API int rh_errsev;
extern SHADIX_API const char* rh_errstr;

// Records an error with its severity (2 warning or error, 3 failure) and keeps a copy of the
// text until the next report.
SHADIX_API void rh_error_notify(int code, int severity, const char* text);

// Clears the error state (code entry 0, severity 0, no text).
SHADIX_API void rh_error_reset();

// Polled by back ends that can be interrupted; this extension never interrupts.
SHADIX_API int rh_check_interrupt();

// Raises interface entry `entry` (46 for a scene setting, 33, 35 and 36 for the render mode,
// output mode and control variables) with the setting named; setters raise it before anything
// changes.
[[noreturn]] SHADIX_API void rh_refuse_setting(int entry, const char* what);
