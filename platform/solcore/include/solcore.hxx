// Umbrella header of the solcore platform layer: includes every public header it exports.
#pragma once
#include "solcore/values.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/errors.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/outcome.hxx"
#include "solcore/debug.hxx"
#include "solcore/file_interface.hxx"
#include "solcore/save_restore.hxx"
#include "solcore/save_errors.hxx"
#include "solcore/geometry_errors.hxx"
#include "solcore/curve.hxx"
#include "solcore/surface.hxx"
