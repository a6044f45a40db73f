// Regrouping a body's faces into connected shells and its shells into lumps by containment.
#pragma once

#include "toplix/export.hxx"

class BODY;
class SHELL;

#include "solcore/values.hxx"

// Splits every shell of the body into shells of connected faces and wires; the new shells
// follow the shell they came from in its lump.
TOPLIX_API void separate_body_shells(BODY* body);
// Gives every outer shell or open sheet a lump of its own and puts every void into the
// innermost lump whose shell contains it. Raises NO_OUTSIDE_SHELL when a lump of several
// shells has no outer shell.
TOPLIX_API void separate_body_lumps(BODY* body);

// The point below the low corner of the shell's box at which the shell is tested for being a
// void: a tenth of the box diagonal off on every axis for a diagonal under 10, one unit off
// otherwise (and for a box of no size).
TOPLIX_API position shell_outside_test_point(SHELL* shell);
