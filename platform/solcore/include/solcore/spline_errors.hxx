// The error module of the kernel's spline kinds (intcurves, spline surfaces, pcurves, laws).
#pragma once

#include "solcore/export.hxx"

#include "solcore/errors.hxx"

// Path "solcore/geometry/spline". Entries:
//   0 NO_SPLINE         "spline curve or surface missing"
//   1 BAD_SPLINE        "spline data not valid"
//   2 FIT_FAILED        "spline fit could not reach its tolerance"
//   3 NO_PCURVE         "intcurve has no parameter curve of that index"
//   4 BAD_LAW           "law dimensions do not fit"
extern SOLCORE_API message_module spline_errmod;

enum spline_error_entry {
    SPLINE_NO_SPLINE = 0,
    SPLINE_BAD_SPLINE = 1,
    SPLINE_FIT_FAILED = 2,
    SPLINE_NO_PCURVE = 3,
    SPLINE_BAD_LAW = 4
};
