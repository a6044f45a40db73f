// The debug print of a point, shared by the attributes' debug output: "(x, y, z)".
#pragma once

#include <cstdio>

#include "solcore/debug.hxx"
#include "solcore/values.hxx"

inline void debug_point_value(const position& p, FILE* fp) { vorn_fprintf(fp, "(%g, %g, %g)", p.x(), p.y(), p.z()); }
