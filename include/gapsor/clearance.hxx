// Clearance between two bodies or two faces: the two closest points, one on each, and their
// distance, found from the facets of copies and refined on the true surfaces. The search stops
// at the first pair closer than the required clearance (0 asks for the minimum). The steps and
// the choices made are written in docs/clearance.md.
#pragma once

#include "gapsor/export.hxx"

#include "solcore/outcome.hxx"
#include "solcore/values.hxx"

class BODY;
class FACE;

GAPSOR_API outcome api_check_solid_clearance(BODY* body1, BODY* body2, double clearance, double resolution,
                                             position& p1, position& p2, double& distance);
GAPSOR_API outcome api_check_face_clearance(FACE* face1, FACE* face2, double clearance, double resolution, position& p1,
                                            position& p2, double& distance);

// The same without the public-function frame: errors are raised. A caller that catches one
// calls wvk_clearance_cleanup after its own roll-back has removed the copies.
GAPSOR_API void wvk_check_solid_clearance(BODY* body1, BODY* body2, double clearance, double resolution, position& p1,
                                          position& p2, double& distance);
GAPSOR_API void wvk_check_face_clearance(FACE* face1, FACE* face2, double clearance, double resolution, position& p1,
                                         position& p2, double& distance);
// Ends a check: deletes the copies of a finished check (only forgets those of a failed one),
// frees the facet cache, switches the box options back and gives the application back the mesh
// manager it had.
GAPSOR_API void wvk_clearance_cleanup();
