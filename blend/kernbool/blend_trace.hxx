// Trace writers shared by the blending sources: positions, vectors and boxes in the forms the
// blending traces print them. Internal to the library.
#pragma once

#include <cstdio>

#include "solcore/values.hxx"

namespace blend_trace {

// "(x y z)" with %g.
void debug_position(const position& p, FILE* fp);
void debug_vector(const vector& v, FILE* fp);
// The title, then three intervals ("[low, high]", "(-inf" and "inf)" for open ends) or
// "empty", and a new line.
void debug_box(const char* title, const box& b, FILE* fp);
// "[low, high]", with "(-inf" and "inf)" for open ends, or "empty".
void debug_interval(const interval& r, FILE* fp);

}  // namespace blend_trace
