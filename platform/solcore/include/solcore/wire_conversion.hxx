// The two forms a body's wires take: hanging on the body itself, or held in a shell of a lump
// of their own. Operations that walk lumps and shells (the Booleans) bring the wires into the
// second form on entry and back on exit (docs/booleans.md, "Wire conversion").
#pragma once

#include "solcore/export.hxx"

class BODY;

// Moves every wire hanging on the body itself into a shell of a new lump of its own, put at the
// head of the body's lumps in the wires' order. A null body, or one without such wires, is left.
SOLCORE_API void forward_convert_body_wires(BODY* body);

// When the option "new_dangling_wires" is registered and off (wires hang on the body), moves the
// wires of every lump whose shells hold wires only (no face, no subshell) back onto the body and
// loses those lumps; otherwise leaves the body as it is. A null body does nothing.
SOLCORE_API void convert_new_entity_wires(BODY* body);
