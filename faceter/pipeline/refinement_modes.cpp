// Name tables of the refinement enumerations and the value helpers (see docs/faceting.md).
#include "meshor/refinement_modes.hxx"

#include <cmath>
#include <cstring>

namespace {

// One row of a name table. Rows are scanned in order until a row with an empty name, so each table
// must keep that last row or the scans run past its end.
struct mode_name {
    const char* name;
    int value;
};

// (name, value) pairs ended by an empty name, one list per enumeration.
const mode_name grid_names[] = {
    {"YF_GRID_NONE", YF_GRID_NONE}, {"YF_GRID_INTERIOR", YF_GRID_INTERIOR}, {"YF_GRID_TO_EDGES", YF_GRID_TO_EDGES}, {"", 0}};
const mode_name triang_names[] = {{"YF_TRIANG_NONE", YF_TRIANG_NONE},         {"YF_TRIANG_ALL", YF_TRIANG_ALL},
                                  {"YF_TRIANG_FRINGE_1", YF_TRIANG_FRINGE_1}, {"YF_TRIANG_FRINGE_2", YF_TRIANG_FRINGE_2},
                                  {"YF_TRIANG_FRINGE_3", YF_TRIANG_FRINGE_3}, {"YF_TRIANG_FRINGE_4", YF_TRIANG_FRINGE_4},
                                  {"", 0}};
const mode_name adjust_names[] = {
    {"YF_ADJUST_NONE", YF_ADJUST_NONE}, {"YF_ADJUST_NON_GRID", YF_ADJUST_NON_GRID}, {"YF_ADJUST_ALL", YF_ADJUST_ALL}, {"", 0}};
// The array dimension is listed beside the modes, so its name converts both ways although
// YF_SURF_MODE_MANAGER::valid refuses its value.
const mode_name surf_names[] = {{"YF_SURF_ALL", YF_SURF_ALL},
                                {"YF_SURF_REGULAR", YF_SURF_REGULAR},
                                {"YF_SURF_IRREGULAR", YF_SURF_IRREGULAR},
                                {"YF_SURF_PLANE", YF_SURF_PLANE},
                                {"YF_SURF_CONE", YF_SURF_CONE},
                                {"YF_SURF_SPHERE", YF_SURF_SPHERE},
                                {"YF_SURF_TORUS", YF_SURF_TORUS},
                                {"YF_SURF_SPLINE", YF_SURF_SPLINE},
                                {"YF_SURF_MODE_ARRAY_DIM", YF_SURF_MODE_ARRAY_DIM},
                                {"", 0}};

// Exact, case-sensitive lookup. A null, empty or unknown name gives 0, which a caller cannot tell
// from a listed name whose value is 0.
int name_to_value(const mode_name* table, const char* name) {
    if (name == nullptr) return 0;
    for (const mode_name* entry = table; entry->name[0] != '\0'; ++entry)
        if (std::strcmp(entry->name, name) == 0) return entry->value;
    return 0;
}

// Reverse lookup that does not return null: a value with no row gives the name of the row valued
// 0, or the table's first name if no row has 0.
const char* value_to_name(const mode_name* table, int value) {
    const char* zero_name = table[0].name;
    for (const mode_name* entry = table; entry->name[0] != '\0'; ++entry) {
        if (entry->value == value) return entry->name;
        if (entry->value == 0) zero_name = entry->name;
    }
    return zero_name;
}

}  // namespace

int yf_grid_mode_int(const char* name) { return name_to_value(grid_names, name); }
int yf_triang_mode_int(const char* name) { return name_to_value(triang_names, name); }
int yf_surf_mode_int(const char* name) { return name_to_value(surf_names, name); }
int yf_adjust_mode_int(const char* name) { return name_to_value(adjust_names, name); }

const char* yf_grid_mode_str(int value) { return value_to_name(grid_names, value); }
const char* yf_triang_mode_str(int value) { return value_to_name(triang_names, value); }
const char* yf_surf_mode_str(int value) { return value_to_name(surf_names, value); }
const char* yf_adjust_mode_str(int value) { return value_to_name(adjust_names, value); }

// Fringe modes map to their number, 1 to 4. The -1 for YF_TRIANG_ALL is no count and must be
// tested before comparing depths; YF_TRIANG_NONE and unlisted values give 0.
int yf_triang_depth(YF_TRIANG_MODE mode) {
    switch (mode) {
    case YF_TRIANG_ALL: return -1;
    case YF_TRIANG_FRINGE_1: return 1;
    case YF_TRIANG_FRINGE_2: return 2;
    case YF_TRIANG_FRINGE_3: return 3;
    case YF_TRIANG_FRINGE_4: return 4;
    default: return 0;
    }
}

void set_to_greater(int& target, int value) {
    if (value > target) target = value;
}
void set_to_greater(double& target, double value) {
    if (value > target) target = value;
}
// Merging keeps the larger grid-line and level limits, hence the same test as set_to_greater.
void set_to_lesser(int& target, int value) {
    if (value > target) target = value;
}
void set_to_lesser(double& target, double value) {
    if (value > target) target = value;
}
// Lowers target only to values at or above the cutoff. With target 5 and cutoff 1, a value of 3 or
// 1 is taken, while 0.5 leaves 5 in place.
void set_to_lesser_above_cutoff(double& target, double value, double cutoff) {
    if (value < target && !(value < cutoff)) target = value;
}
int same_value(int a, int b) { return a == b ? 1 : 0; }
// The comparison is strict: a difference equal to tol counts as different, so a tol of 0 matches
// nothing, and neither does a NaN.
int same_value(double a, double b, double tol) { return std::fabs(a - b) < tol ? 1 : 0; }

int YF_SURF_MODE_MANAGER::valid(YF_SURF_MODE mode) {
    const int value = static_cast<int>(mode);
    // The upper bound is exclusive because the modes index arrays of YF_SURF_MODE_ARRAY_DIM
    // entries.
    return value >= 0 && value < YF_SURF_MODE_ARRAY_DIM ? 1 : 0;
}

// One step up the mode tree: plane to regular to all, spline to irregular to all. YF_SURF_ALL is
// its own parent, so a loop climbing the tree must stop there.
YF_SURF_MODE YF_SURF_MODE_MANAGER::get_parent(YF_SURF_MODE mode) {
    switch (static_cast<int>(mode)) {
    case YF_SURF_PLANE:
    case YF_SURF_CONE:
    case YF_SURF_SPHERE:
    case YF_SURF_TORUS: return YF_SURF_REGULAR;
    case YF_SURF_SPLINE: return YF_SURF_IRREGULAR;
    default: return YF_SURF_ALL;
    }
}
