// Steps shared by the Boolean driver's functions: the trace banners, the debug pauses, and the
// tests and disposal of the bodies they pass between stages.
#pragma once

class BODY;

namespace boolean_driver {

// Whether the body is given and has at least one lump.
bool has_lumps(const BODY* body);
// At level 10 of "boolean": with `timed`, the debug timer's reading, then the banner text.
void banner(const char* text, bool timed = true);
// A debug pause: with "boolean" at 30 or above and "boolean_pause" on, writes the question,
// reads an answer line from the debug input and returns true for an answer starting "y" or
// "Y". Otherwise false at once, reading nothing.
bool stop_here(const char* question);
// Loses an intersection graph body (null does nothing) and forgets it as the current graph.
void lose_graph(BODY* graph);

}  // namespace boolean_driver
