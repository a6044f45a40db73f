// Meshing-mode enumerations of the faceter's refinements, their names as text, the surface-mode
// parent chain and iterator, and the small value-combining helpers used when refinements merge.
#pragma once

#include "meshor/export.hxx"

enum YF_GRID_MODE : int { YF_GRID_NONE = 0, YF_GRID_INTERIOR = 1, YF_GRID_TO_EDGES = 2 };

enum YF_TRIANG_MODE : int {
    YF_TRIANG_NONE = 0,
    YF_TRIANG_ALL = 1,
    YF_TRIANG_FRINGE_1 = 2,
    YF_TRIANG_FRINGE_2 = 3,
    YF_TRIANG_FRINGE_3 = 4,
    YF_TRIANG_FRINGE_4 = 5
};

enum YF_ADJUST_MODE : int { YF_ADJUST_NONE = 0, YF_ADJUST_NON_GRID = 1, YF_ADJUST_ALL = 2 };

enum YF_SURF_MODE : int {
    YF_SURF_ALL = 0,
    YF_SURF_REGULAR = 1,
    YF_SURF_IRREGULAR = 2,
    YF_SURF_PLANE = 3,
    YF_SURF_CONE = 4,
    YF_SURF_SPHERE = 5,
    YF_SURF_TORUS = 6,
    YF_SURF_SPLINE = 7,
    YF_SURF_MODE_ARRAY_DIM = 8
};

// Name to value: exact, case-sensitive match; 0 when no name matches (or the name is null).
MESHOR_API int yf_grid_mode_int(const char* name);
MESHOR_API int yf_triang_mode_int(const char* name);
MESHOR_API int yf_surf_mode_int(const char* name);
MESHOR_API int yf_adjust_mode_int(const char* name);

// Value to name (library-owned text); the name of value 0 when no entry has the value.
MESHOR_API const char* yf_grid_mode_str(int value);
MESHOR_API const char* yf_triang_mode_str(int value);
MESHOR_API const char* yf_surf_mode_str(int value);
MESHOR_API const char* yf_adjust_mode_str(int value);

// Fringe depth of a triangulation mode: -1 for all, 1..4 for the fringes, 0 otherwise.
MESHOR_API int yf_triang_depth(YF_TRIANG_MODE mode);

// target = value when value > target.
MESHOR_API void set_to_greater(int& target, int value);
MESHOR_API void set_to_greater(double& target, double value);
// Same test as set_to_greater: the merged value keeps the greater one.
MESHOR_API void set_to_lesser(int& target, int value);
MESHOR_API void set_to_lesser(double& target, double value);
// target = value when value < target and value is not below cutoff.
MESHOR_API void set_to_lesser_above_cutoff(double& target, double value, double cutoff);
MESHOR_API int same_value(int a, int b);
// 1 when |a - b| < tol (strictly).
MESHOR_API int same_value(double a, double b, double tol);

// The validity test and fallback chain of surface modes.
class MESHOR_API YF_SURF_MODE_MANAGER {
public:
    static int valid(YF_SURF_MODE mode);
    // Analytic surfaces fall back to YF_SURF_REGULAR, splines to YF_SURF_IRREGULAR, the rest
    // (invalid values included) to YF_SURF_ALL.
    static YF_SURF_MODE get_parent(YF_SURF_MODE mode);
};

// Walks the eight surface modes in increasing order, so parents come before their children.
class MESHOR_API YF_SURF_MODE_ITERATOR {
public:
    YF_SURF_MODE_ITERATOR() = default;
    void init() { mode_ = YF_SURF_ALL; }
    int valid() const { return mode_ >= 0 && mode_ < YF_SURF_MODE_ARRAY_DIM ? 1 : 0; }
    void advance() { ++mode_; }
    YF_SURF_MODE get_mode() const { return valid() ? static_cast<YF_SURF_MODE>(mode_) : YF_SURF_ALL; }

private:
    int mode_ = YF_SURF_ALL;
};
