// Taking a non-manifold body apart into manifold pieces by kind: solids (manifold shells, one
// lump per outer shell with its voids), sheets, laminae (faces lying back to back) and wires.
// Every non-manifold edge and vertex is cut so that each piece has its own.
#pragma once

#include "setrix/export.hxx"

#include "solcore/debug.hxx"
#include "solcore/outcome.hxx"

class BODY;

// The debug switch "unstitch_nm": level 30 prints the steps.
extern SETRIX_API module_debug unstitch_nm_module_header;

// Consumes `body`: its faces, loops, coedges, edges and vertices live on in the four new
// bodies (each null when the body has nothing of that kind), which carry a copy of its
// transform.
SETRIX_API void unstitch_nonmanifold(BODY* body, BODY*& solids, BODY*& sheets, BODY*& laminae, BODY*& wires);

SETRIX_API outcome api_unstitch_nonmani(BODY* body, BODY*& solids, BODY*& sheets, BODY*& laminae, BODY*& wires);
