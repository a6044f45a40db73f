// Argument checks on numbers and vectors.
#include <cmath>
#include <cstdio>
#include <string>

#include "solcore/checks.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/tolerance.hxx"

namespace {

// kernel_api_errmod entries raised by these checks.
enum api_entry {
    // The values are written out because fail passes the entry itself to message_code, so
    // renumbering one changes the code its check raises.
    not_positive = 1,
    negative_length = 2,
    zero_length = 3,
    below_limit = 4,
    out_of_range = 5,
    not_perpendicular = 6,
    too_few_sides = 7,
    null_array = 8,
    not_a_number = 20,
};

// Seventeen significant digits tell any two doubles apart, so a value just past a limit is not
// shown as equal to it.
std::string number_text(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// Control must not come back from here, since the checks rely on it to stop bad values. A null
// name is shown as "argument", giving text such as "argument = -1 (must be positive)".
[[noreturn]] void fail(api_entry entry, const char* name, const std::string& value,
                       const char* rule) {
    sys_error(kernel_api_errmod.message_code(entry),
              std::string(name ? name : "argument") + " = " + value + " (" + rule + ")");
}

void require_finite(double value, const char* name) {
    // This has to run before a limit is compared: comparisons with NaN are false, so a NaN would
    // pass tests such as value < limit.
    if (!std::isfinite(value)) fail(not_a_number, name, number_text(value), "must be finite");
}

}  // namespace

void check_finite(double value, const char* name) { require_finite(value, name); }

void check_finite(const vector& value, const char* name) {
    for (double c : {value.x(), value.y(), value.z()})
        if (!std::isfinite(c)) {
            // Appended piece by piece: GCC 12 misreads a literal prefixed to a temporary string
            // at -O3 as an overlapping copy.
            std::string shown = "(";
            shown += number_text(value.x());
            shown += ", ";
            shown += number_text(value.y());
            shown += ", ";
            shown += number_text(value.z());
            shown += ")";
            fail(not_a_number, name, shown, "must be finite");
        }
}

// Taking away the origin gives a vector with the same coordinates, which the vector overload can
// check.
void check_finite(const position& value, const char* name) { check_finite(value - position(0, 0, 0), name); }

void check_pos_length(double value, const char* name) {
    require_finite(value, name);
    // The bound is resabs, not zero, so a tiny positive length is refused, and so is resabs
    // itself.
    if (value <= resabs) fail(not_positive, name, number_text(value), "must be positive");
}

void check_non_neg_length(double value, const char* name) {
    require_finite(value, name);
    // A value down to -resabs passes as rounding noise. The caller's number is not changed, so it
    // may still be slightly negative afterwards.
    if (value < -resabs) fail(negative_length, name, number_text(value), "must not be negative");
}

void check_non_zero_length(double value, const char* name) {
    require_finite(value, name);
    if (std::fabs(value) <= resabs) fail(zero_length, name, number_text(value), "must not be zero");
}

void check_non_neg_value(double value, const char* name, double limit) {
    require_finite(value, name);
    // The comparison has no tolerance, and the limit itself passes.
    if (value < limit)
        fail(below_limit, name, number_text(value), ("must be at least " + number_text(limit)).c_str());
}

void check_range(int low, int high, int value, const char* name) {
    // Both ends are allowed: with 1 to 4, the values 1 and 4 pass and 5 fails.
    if (value < low || value > high)
        fail(out_of_range, name, std::to_string(value),
             ("must lie in " + std::to_string(low) + " to " + std::to_string(high)).c_str());
}

void check_range(double low, double high, double value, const char* name) {
    require_finite(value, name);
    if (value < low || value > high)
        fail(out_of_range, name, number_text(value),
             ("must lie in " + number_text(low) + " to " + number_text(high)).c_str());
}

void check_vector_perp(const vector& first, const vector& second) {
    if (!are_perpendicular(first, second, resnor))
        fail(not_perpendicular, "vectors", "(" + number_text(first % second) + " as dot product)",
             "must be perpendicular");
}

void check_3sides(int sides) {
    if (sides < 3) fail(too_few_sides, "number of sides", std::to_string(sides), "must be 3 or more");
}

void check_array_exists(const void* array, const char* name) {
    if (!array) fail(null_array, name, "null", "must be given");
}
