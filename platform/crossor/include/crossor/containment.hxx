// Point containment in a shell: whether a point lies inside, on or outside the region a closed
// shell bounds, and a point lying on a shell.
#pragma once

#include "solcore/errors.hxx"
#include "solcore/values.hxx"

class SHELL;

// Results of the containment tests.
enum point_containment {
    point_unknown = 0,
    point_inside = 1,
    point_boundary = 2,
    point_outside = 3,
};

// Classifies the point against the region bounded by the shell, taking the shell's
// orientation into account: a void shell (faces pointing into the cavity) contains the points
// outside its cavity. `shell_type` 0 asks about a shell whose role is not yet known, 1 about
// the bounding shell of a lump; both are classified the same way. Shells whose faces are not
// all planar raise CONTAINMENT_NON_PLANAR (planar faces with curved edges are handled).
point_containment point_in_shell(const position& point, SHELL* shell, int shell_type = 0);

// A point on the shell: the first vertex of its first face (or of its first wire).
position find_shell_point(SHELL* shell);

// "crossor/containment": 0 CONTAINMENT_NON_PLANAR, 1 CONTAINMENT_AMBIGUOUS.
extern message_module containment_errmod;
