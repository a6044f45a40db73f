// Families of Boolean cases for the random-case runs, drawn from fixed seeds: each case is a
// blank and one or more (tool, Boolean type) steps, with the volume of the final body known in
// closed form or estimated by Monte Carlo (five standard deviations), and is judged right,
// refused (an error that left the bodies as they were) or wrong (any other outcome).
#pragma once

#include "random_solids.hxx"
#include "setrix/boolean_enums.hxx"

#include <functional>
#include <string>
#include <vector>

class BODY;

enum class boolean_family { mixed, coincident, near_degenerate, scale, self, sequences, sheets_wires };
inline constexpr boolean_family all_boolean_families[] = {
    boolean_family::mixed,     boolean_family::coincident, boolean_family::near_degenerate, boolean_family::scale,
    boolean_family::self,      boolean_family::sequences,  boolean_family::sheets_wires};
const char* family_name(boolean_family family);

// A body of a case: how to make it, and for a solid its inside test, box and volume. A sheet or
// a wire has no inside and no volume.
struct case_body {
    std::function<BODY*()> make;
    std::function<bool(const position&)> contains;  // null for sheets and wires
    box bounds;
    double volume = 0;
    std::string text;
};
case_body body_of(const random_solid& solid);

struct boolean_step {
    case_body tool;
    BOOL_TYPE type = bool_unite;
};

struct boolean_case {
    std::string name;
    case_body blank;
    std::vector<boolean_step> steps;
    volume_estimate expected;  // of the blank after the last step
};

// The case of the family at `index`: the same index gives the same case, run after run.
boolean_case family_case(boolean_family family, int index);

enum class case_verdict { right, refused, wrong };
struct case_result {
    case_verdict verdict = case_verdict::right;
    std::string why;  // the error or the fault
    double seconds = 0;
};
// Runs the case through api_boolean step by step; a refused step must leave both bodies as they
// were (the case then counts as refused). A right body is closed, has the expected volume and
// saves and restores to the same volume.
case_result run_boolean_case(const boolean_case& c);

struct family_tally {
    int cases = 0, right = 0, refused = 0, wrong = 0;
    std::vector<double> seconds;
    double median_seconds() const;
};
// Runs cases [from, to) of the family; `report` (when set) is called with each case's result.
family_tally run_family(boolean_family family, int from, int to,
                        const std::function<void(int, const boolean_case&, const case_result&)>& report = {});
