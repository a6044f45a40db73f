// The error module of the kernel's geometry equations, raised when an equation is asked to do
// what its kind cannot (for instance an analytic surface under a shearing transform).
#pragma once

#include "solcore/export.hxx"

#include "solcore/errors.hxx"

// Path "solcore/geometry/geometry". Entries:
//   0 CANNOT_SHEAR        "analytic curve or surface cannot be sheared"
//   1 SINGULAR_TRANSFORM  "transform collapses the geometry (zero scaling)"
//   2 NO_CONVERGENCE      "geometric iteration reached its limit; the best point found is used"
//                         (a warning: recorded with sys_warning, the call goes on)
//   3 BAD_ELEMENT_MESH    "element mesh is not a single manifold patch with the given corners"
extern SOLCORE_API message_module geometry_errmod;

enum geometry_error_entry {
    GEOMETRY_CANNOT_SHEAR = 0,
    GEOMETRY_SINGULAR_TRANSFORM = 1,
    GEOMETRY_NO_CONVERGENCE = 2,
    GEOMETRY_BAD_ELEMENT_MESH = 3
};
