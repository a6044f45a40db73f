// The kernel's null real: the value that stands for "not set" in a real field or a function
// value. No parameter, length or function value the kernel computes is ever this number.
#pragma once

#include "solcore/export.hxx"

inline constexpr double null_real = -1.0e37;

inline constexpr bool is_null_real(double value) { return value == null_real; }
