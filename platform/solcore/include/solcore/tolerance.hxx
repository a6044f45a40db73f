// The kernel's tolerances: distance (resabs), direction (resnor), fit (resfit) and machine
// (resmch). They are read as `resabs` ... and changed only through the setters, so every
// library sees one value. Also the comparison helpers with these tolerances as defaults.
#pragma once

#include "solcore/export.hxx"

#include "solcore/values.hxx"

// Current values (read-only views of the kernel's storage).
extern SOLCORE_API const double& resabs;   // distance below which two points are one (default 1e-6)
extern SOLCORE_API const double& resnor;   // sine/cosine below which directions count as aligned (1e-10)
extern SOLCORE_API const double& resfit;   // accuracy of fitted approximations (default 1e-3)
extern SOLCORE_API const double& resmch;   // relative machine resolution for cancellation tests (1e-11)

SOLCORE_API double get_resabs();
SOLCORE_API double get_resnor();
SOLCORE_API double get_resfit();
SOLCORE_API double get_resmch();
// Setters take a positive, finite value and return the previous one; anything else is refused
// (the tolerance stays as it was and the current value is returned).
SOLCORE_API double set_resabs(double value);
SOLCORE_API double set_resnor(double value);
SOLCORE_API double set_resfit(double value);
SOLCORE_API double set_resmch(double value);

inline bool is_zero(const vector& v) { return is_zero(v, resabs); }
inline bool is_zero(double d) { return is_zero(d, resabs); }
inline bool is_equal(double a, double b) { return is_equal(a, b, resabs); }
inline bool same_point(const position& a, const position& b) { return same_point(a, b, resabs); }
inline bool is_equal(const position& a, const position& b) { return same_point(a, b, resabs); }
inline bool is_equal(const vector& a, const vector& b) { return is_equal(a, b, resabs); }
inline bool are_parallel(const vector& a, const vector& b) { return are_parallel(a, b, resnor); }
inline bool antiparallel(const vector& a, const vector& b) { return antiparallel(a, b, resnor); }
inline bool biparallel(const vector& a, const vector& b) { return biparallel(a, b, resnor); }
inline bool are_perpendicular(const vector& a, const vector& b) {
    return are_perpendicular(a, b, resnor);
}
