// The rendering extension's error state and its interface error module.
#include "shadix/errors.hxx"

#include <string>

namespace {

// Codes of the interface module start here so that they never collide with code 0 of other
// modules; entry n has code base + n.
constexpr int interface_code_base = 0x5300;

struct interface_entry {
  int index;
  const char* message;
};

constexpr interface_entry interface_entries[] = {
    {0, "no error"},
    {1, "rasteriser report"},
    {24, "light without handle"},
    {25, "environment map without handle"},
    {26, "supplementary shaders requested before initialisation"},
    {33, "render mode out of range"},
    {35, "output mode out of range"},
    {36, "control variable out of range"},
    {40, "rendering stopped"},
    {41, "image size is not positive"},
    {42, "image row out of order"},
    {43, "image file could not be written"},
};

std::string last_error_text;

}  // namespace

const shadix_error_module shadix_intrface_errmod{};

int rh_errno = interface_code_base;
int rh_errsev = 0;
const char* rh_errstr = nullptr;

int shadix_error_module::message_code(int n) const { return interface_code_base + n; }

const char* shadix_error_module::message(int code) const {
  for (const interface_entry& entry : interface_entries) {
    if (interface_code_base + entry.index == code) return entry.message;
  }
  return "unknown interface error";
}

void rh_error_notify(int code, int severity, const char* text) {
  rh_errno = code;
  rh_errsev = severity;
  last_error_text = text ? text : "";
  rh_errstr = last_error_text.c_str();
}

void rh_error_reset() {
  rh_errno = shadix_intrface_errmod.message_code(0);
  rh_errsev = 0;
  rh_errstr = nullptr;
}

int rh_check_interrupt() { return 0; }
