// Start-up and shut-down of the Euler operators library and its public functions.
#pragma once

#include "solcore/outcome.hxx"

class BODY;

// Reference-counted: the first call starts the intersectors, the kernel and the spline
// library, in that order. Returns the start-up result (0 when the first start-up failed).
int initialize_euler_ops();
// Returns 0 when not started; 1 while other starts remain; on the last call the result of
// stopping the three libraries.
int terminate_euler_ops();

outcome api_initialize_euler_ops();
outcome api_terminate_euler_ops();
// Moves the lumps and wires of `from` into `to`; `from` is lost.
outcome api_combine_body(BODY* from, BODY* to);
// Groups the faces of every shell into a tree of subshells.
outcome api_expand_body(BODY* body);
// Dissolves every subshell tree of the body.
outcome api_flatten_body(BODY* body);
// One body per lump and per body-level wire; the caller owns `bodies` (delete[]).
outcome api_separate_body(BODY* body, int& n_bodies, BODY**& bodies);
