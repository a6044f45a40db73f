// Start-up and shut-down of the Euler operators library and its public functions.
#pragma once

#include "toplix/export.hxx"

#include "solcore/outcome.hxx"

class BODY;

// Reference-counted: the first call starts the intersectors, the kernel and the spline
// library, in that order. Returns the start-up result (0 when the first start-up failed).
TOPLIX_API int initialize_euler_ops();
// Returns 0 when not started; 1 while other starts remain; on the last call the result of
// stopping the three libraries.
TOPLIX_API int terminate_euler_ops();

TOPLIX_API outcome api_initialize_euler_ops();
TOPLIX_API outcome api_terminate_euler_ops();
// Moves the lumps and wires of `from` into `to`; `from` is lost.
TOPLIX_API outcome api_combine_body(BODY* from, BODY* to);
// Groups the faces of every shell into a tree of subshells.
TOPLIX_API outcome api_expand_body(BODY* body);
// Dissolves every subshell tree of the body.
TOPLIX_API outcome api_flatten_body(BODY* body);
// One body per lump and per body-level wire; the caller owns `bodies` (delete[]).
TOPLIX_API outcome api_separate_body(BODY* body, int& n_bodies, BODY**& bodies);
