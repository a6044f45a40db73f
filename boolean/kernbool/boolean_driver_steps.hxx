// Steps shared by the Boolean driver's functions: the trace banners, the debug pauses, and the
// tests and disposal of the bodies they pass between stages.
#pragma once

#include "setrix/boolean_enums.hxx"
#include "solcore/errors.hxx"

#include <string>

class BODY;
class ENTITY_LIST;

namespace boolean_driver {

// Whether the body is given and has at least one lump.
bool has_lumps(const BODY* body);
// Whether the body holds a wire: on the body itself or in a shell or subshell of a lump.
bool holds_wires(const BODY* body);
// An open body (a sheet) bounds no volume: its single-sided faces become double-sided with
// nothing on either side, so that the stages keep or drop its parts against the other body
// rather than take each face as bounding material behind it.
void take_open_sheet_as_two_sided(BODY* body);
// At level 10 of "boolean": with `timed`, the debug timer's reading, then the banner text.
void banner(const char* text, bool timed = true);
// A debug pause: with "boolean" at 30 or above and "boolean_pause" on, writes the question,
// reads an answer line from the debug input and returns true for an answer starting "y" or
// "Y". Otherwise false at once, reading nothing.
bool stop_here(const char* question);
// Loses an intersection graph body (null does nothing) and forgets it as the current graph.
void lose_graph(BODY* graph);
// Refuses a Boolean type that is not one of the six BOOL_TYPE values (bool_unite ..
// bool_nonreg_subtract), before anything changes.
void check_bool_type(BOOL_TYPE type);
// Refuses a tool that is the blank (kernel_geomhusk_errmod's WRONG_ENTITY_KIND).
void check_distinct_bodies(BODY* tool, BODY* blank);

// Merges the edges and vertices round the listed intersection edges (in a local error block)
// and drops from the list every entity the merge lost.
void merge_round_intersection(ENTITY_LIST& edges);
// Loses the listed intersection edges that were not joined into the model.
void lose_unjoined_edges(const ENTITY_LIST& edges);
// Moves the result's lumps to the front of the blank's lump list and clears the blank's box.
void lumps_into_blank(BODY* result, BODY* blank);

// Runs one step of a Boolean; an error raised inside leaves with the same code and a detail
// that starts with the step's name, so that the outcome says where the Boolean failed.
template <class Step>
void run_step(const char* name, Step&& step) {
    try {
        step();
    } catch (...) {
        error_exception e = current_error();
        std::string detail = name;
        if (!e.detail().empty()) detail += ": " + e.detail();
        throw error_exception(e.code(), detail);
    }
}

}  // namespace boolean_driver
