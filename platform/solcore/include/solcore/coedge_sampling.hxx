// Samples of a coedge for fitting surfaces to it: points at equal steps of the coedge's
// parameter and, where the coedge lies in a face, the directions across it in the face's
// tangent plane. The meaning of the two flags is written in docs/geometry.md, "Coedge samples".
#pragma once

#include "solcore/export.hxx"

#include "solcore/outcome.hxx"
#include "solcore/values.hxx"

class COEDGE;

// count (at least 2) positions and unit directions along the coedge. `along` 1 lists them from
// the coedge's start to its end, 0 from its end to its start. `outward` 1 gives each direction
// pointing out of the coedge's face (coedge direction x face normal), 0 into it; a coedge
// without a face gives zero vectors (a fit then takes its chords). Refuses a missing coedge,
// one without a curve, a count below 2 and missing arrays.
SOLCORE_API outcome api_extract_coed_info(COEDGE* coedge, int along, int outward, int count, position* points,
                                          unit_vector* directions);
