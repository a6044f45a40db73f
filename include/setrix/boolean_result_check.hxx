// The check a regularised Boolean of two closed solids makes of its result before it reports
// success: the result must be closed, its faces bounded and its volume within the bounds the
// inputs' volumes allow, so that a wrong body is reported as a failure and rolled back rather
// than returned.
#pragma once

#include "setrix/boolean_enums.hxx"

#include <string>

class BODY;

// Why the body is not a closed solid, or empty when it is: every edge with a curve has as many
// forward as reversed coedges (two, or more at a non-manifold edge), all in loops; every loop's
// coedges chain back to its first, each next starting where its coedge ends; no face is
// double-sided. An edge without a curve (an apex) is passed over.
std::string solid_closure_fault(BODY* body);

// The volumes of a Boolean's inputs, measured before it starts; `measured` is false when
// either input is not a closed solid or cannot be measured (then nothing is checked).
struct boolean_input_volumes {
    bool measured = false;
    double blank = 0;
    double tool = 0;
    double tolerance = 0;  // absolute, from the measurements' accuracy and the sizes
};
boolean_input_volumes measure_boolean_inputs(BODY* tool, BODY* blank, BOOL_TYPE type);

// Raises INTERNAL_INCONS (with the reason as detail) when the result of the Boolean is not a
// closed solid, has a face without a bounded box, or has a volume outside the bounds the
// inputs allow: union between the larger input and their sum, intersection between 0 and the
// smaller, difference between blank minus tool and blank.
void check_boolean_result(BODY* result, BOOL_TYPE type, const boolean_input_volumes& inputs);
