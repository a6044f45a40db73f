// Error state of the rendering extension: every back-end operation resets it; a report of
// severity 3 means that the operation failed.
#pragma once

// Codes of the extension's interface error module, one per entry index.
struct shadix_error_module {
  // The code of entry n of the module.
  int message_code(int n) const;
  // The fixed message of a code, or "unknown interface error".
  const char* message(int code) const;
};
extern const shadix_error_module shadix_intrface_errmod;

extern int rh_errno;
extern int rh_errsev;
extern const char* rh_errstr;

// Records an error with its severity (2 warning or error, 3 failure) and keeps a copy of the
// text until the next report.
void rh_error_notify(int code, int severity, const char* text);

// Clears the error state (code entry 0, severity 0, no text).
void rh_error_reset();

// Polled by back ends that can be interrupted; this extension never interrupts.
int rh_check_interrupt();
