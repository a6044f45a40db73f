// The angle between two vectors, in [0, pi]; 0 when either is the zero vector.
#pragma once

#include "solcore/export.hxx"

#include <cmath>

#include "solcore/values.hxx"

inline double VEC_angle(const vector& a, const vector& b) { return std::atan2((a * b).len(), a % b); }
