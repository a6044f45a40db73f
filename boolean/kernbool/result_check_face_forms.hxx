// Point containment in faces whose boundary the result check can follow in closed form: plane
// faces bounded by straights and circular arcs in their plane, and round cylinder faces bounded
// by arcs of circles about the axis (rings) and straights along it. The coverage and face tests
// ask such faces about many points; the general test (crossor point_in_face) inverts points
// and follows its section lines through every loop for each. See docs/booleans.md, "Checking
// the result".
#pragma once

#include <optional>
#include <vector>

#include "crossor/containment.hxx"
#include "solcore/values.hxx"

class FACE;
class LOOP;

namespace result_check {

// The point (in the face's space, on or near its surface) against the face bounded by `loops`
// (the face's own loops when null): inside, on the boundary (within resabs of an edge) or
// outside, as point_in_face classes the point's foot on the surface; none where the face's
// surface or an edge is of another kind, or where the line through the point that decides
// meets the boundary at a vertex or along an edge (the caller asks point_in_face then).
// The side is told by the nearest crossing of one line of the surface through the point with
// the loops' edges (a straight on a plane, the generator on a cylinder), as the general test
// tells it, and holds for faces whose loops do not cross.
std::optional<point_containment> closed_form_in_face(FACE* face, const position& point,
                                                     const std::vector<LOOP*>* loops = nullptr);

// Whether the point (in the face's space) lies on the face (point_on_face): in the face's box,
// within resabs of its surface and in the face; in closed form where closed_form_in_face
// applies, else by point_on_face.
point_containment on_face(FACE* face, const position& point);

// Whether every edge of the face's loops is a straight or an ellipse (or has no curve): its test,
// closed form or not, finds each crossing in closed form, with no search on a fitted curve.
bool plain_edges(FACE* face);

}  // namespace result_check
