// The rendering extension's error state and its interface error module.
#include "shadix/errors.hxx"

#include <string>

namespace {

// Entry n is the interface code n. Codes 2..23 and 27..39 are not used by this extension; they
// keep their places so that the numbers of the others stay fixed.
constexpr err_mess_list interface_entries[] = {
    {"RH_NO_ERROR", "no error"},
    {"RH_RASTER_REPORT", "rasteriser report"},
    {"RH_UNUSED_2", "unused interface code"},
    {"RH_UNUSED_3", "unused interface code"},
    {"RH_UNUSED_4", "unused interface code"},
    {"RH_UNUSED_5", "unused interface code"},
    {"RH_UNUSED_6", "unused interface code"},
    {"RH_UNUSED_7", "unused interface code"},
    {"RH_UNUSED_8", "unused interface code"},
    {"RH_UNUSED_9", "unused interface code"},
    {"RH_UNUSED_10", "unused interface code"},
    {"RH_UNUSED_11", "unused interface code"},
    {"RH_UNUSED_12", "unused interface code"},
    {"RH_UNUSED_13", "unused interface code"},
    {"RH_UNUSED_14", "unused interface code"},
    {"RH_UNUSED_15", "unused interface code"},
    {"RH_UNUSED_16", "unused interface code"},
    {"RH_UNUSED_17", "unused interface code"},
    {"RH_UNUSED_18", "unused interface code"},
    {"RH_UNUSED_19", "unused interface code"},
    {"RH_UNUSED_20", "unused interface code"},
    {"RH_UNUSED_21", "unused interface code"},
    {"RH_UNUSED_22", "unused interface code"},
    {"RH_UNUSED_23", "unused interface code"},
    {"RH_LIGHT_NO_HANDLE", "light without handle"},
    {"RH_ENV_MAP_NO_HANDLE", "environment map without handle"},
    {"RH_SUPL_SHADERS_EARLY", "supplementary shaders requested before initialisation"},
    {"RH_UNUSED_27", "unused interface code"},
    {"RH_UNUSED_28", "unused interface code"},
    {"RH_UNUSED_29", "unused interface code"},
    {"RH_UNUSED_30", "unused interface code"},
    {"RH_UNUSED_31", "unused interface code"},
    {"RH_UNUSED_32", "unused interface code"},
    {"RH_BAD_RENDER_MODE", "render mode out of range"},
    {"RH_UNUSED_34", "unused interface code"},
    {"RH_BAD_OUTPUT_MODE", "output mode out of range"},
    {"RH_BAD_CONTROL_VARIABLE", "control variable out of range"},
    {"RH_UNUSED_37", "unused interface code"},
    {"RH_UNUSED_38", "unused interface code"},
    {"RH_UNUSED_39", "unused interface code"},
    {"RH_RENDERING_STOPPED", "rendering stopped"},
    {"RH_BAD_IMAGE_SIZE", "image size is not positive"},
    {"RH_IMAGE_ROW_ORDER", "image row out of order"},
    {"RH_IMAGE_NOT_WRITTEN", "image file could not be written"},
    {"RH_NO_BACKEND", "no rendering back end is registered"},
    {"RH_NOT_INITIALISED", "the rendering back end is not initialised"},
    {"RH_BAD_SCENE_VALUE", "scene setting out of range"},
    {nullptr, nullptr},
};

// Owns the characters rh_errstr points at, so the pointer stays valid until the next report
// replaces the text.
std::string last_error_text;

}  // namespace

// A position in the table is the number given to message_code(), so inserting or removing an entry
// would shift every later code; the null pair ends the table.
message_module shadix_intrface_errmod("shadix/intrface/intrface", interface_entries);

// Holds a plain 0 until the first report or reset, whereas a reset stores the module's code for
// entry 0; a reader has to accept both as no error.
int rh_errno = 0;
int rh_errsev = 0;
const char* rh_errstr = nullptr;

// Each report overwrites the one before, so the latest stands. The text is copied, which lets the
// caller free its buffer, and the pointer is taken after the assignment because that may move the
// string's storage. A null text becomes an empty string, so rh_errstr is not null after a report.
void rh_error_notify(int code, int severity, const char* text) {
  rh_errno = code;
  rh_errsev = severity;
  last_error_text = text ? text : "";
  rh_errstr = last_error_text.c_str();
}

// Sets rh_errstr to null, which tells a cleared state from a report with an empty text.
void rh_error_reset() {
  rh_errno = shadix_intrface_errmod.message_code(0);
  rh_errsev = 0;
  rh_errstr = nullptr;
}

// Answers 0 on every call, so a renderer that polls it runs on.
int rh_check_interrupt() { return 0; }

// Takes the table position, not a finished code: 33 selects RH_BAD_RENDER_MODE. Callers rely on it
// not returning, for they go on to use the value they have just checked.
void rh_refuse_setting(int entry, const char* what) { sys_error(shadix_intrface_errmod.message_code(entry), what); }
