// The kernel's argument checks for public functions. Each returns when its argument is
// acceptable and otherwise raises an entry of kernel_api_errmod whose detail names the argument
// and its value, as in "radius = -1 (must be positive)". Lengths compare against resabs.
#pragma once

#include "solcore/values.hxx"

class ENTITY;
class BODY;
class LUMP;
class SHELL;
class FACE;
class EDGE;
class VERTEX;
class WIRE;

// Lengths: positive means above resabs, not negative means not below -resabs, not zero means
// farther than resabs from 0. A value that is not finite fails every check.
void check_pos_length(double value, const char* name);
void check_non_neg_length(double value, const char* name);
void check_non_zero_length(double value, const char* name);
// `value` must not be below `limit` (no tolerance).
void check_non_neg_value(double value, const char* name, double limit);
// `value` must lie in [low, high], both bounds allowed (no tolerance).
void check_range(int low, int high, int value, const char* name);
void check_range(double low, double high, double value, const char* name);
// The two vectors must be perpendicular (cosine within resnor); a zero vector fails.
void check_vector_perp(const vector& first, const vector& second);
// A polygon's number of sides: 3 or more.
void check_3sides(int sides);
// An array argument must be given.
void check_array_exists(const void* array, const char* name = "array");
