// Point containment in a face along lines of the face's surface through the point: the
// exact crossings of each line with the face's edges tell the side. See
// docs/intersections.md, "Faces and loops".
#pragma once

#include <vector>

#include "crossor/containment.hxx"
#include "solcore/surface.hxx"

namespace containment_detail {

// Whether side_by_sections applies: planes, cones and cylinders, spheres and tori, whose
// parameter lines are plane sections, and spline surfaces, whose parameter lines are met along
// the edges' true curves by a bounded search.
bool sections_available(const surface& s);

// The side of the loops on which the point x (on the face's surface, at parameters uv, not
// within resabs of any edge) lies: inside or outside as the first line through it that meets
// the boundary cleanly decides; unknown when none does. `met_nothing` is set when no line met
// any edge at all.
point_containment side_by_sections(FACE* face, const surface& s, const std::vector<LOOP*>& loops,
                                   const position& x, const par_pos& uv, bool& met_nothing);

}  // namespace containment_detail
