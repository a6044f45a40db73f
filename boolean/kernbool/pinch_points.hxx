// Pinch points of a face's surface: a point where the parameter line at the seam of a periodic
// direction collapses (a spline torus drawn into a point at one meridian). Two cone-like sheets
// of the surface meet there, one on each side of the seam, and the surface has no normal: the
// spokes of a graph vertex there go into the corners of their own sheet, ordered about that
// sheet's normal (docs/booleans.md, "Ordering spokes").
#pragma once

#include "solcore/values.hxx"

class COEDGE;
class FACE;
class VERTEX;
class surface;

struct pinch_point {
    const FACE* face = nullptr;
    int direction = 0;  // the closing direction: 0 u, 1 v
    double seam = 0.0, period = 0.0;
};

// Whether the face's body has no transform: the graph's points are then in the face's space.
bool in_working_space(FACE* face);

// Whether p is a pinch point of the face's surface (the face taken as it stands, in its own
// body's space), and where.
bool find_pinch_point(const FACE* face, const position& p, pinch_point& pinch);

// The sheet a coedge leaving the pinch point runs on: 0 just after the seam in the closing
// direction, 1 just before it; -1 when it cannot be told (no curve, no length).
int sheet_of_leaving_coedge(const pinch_point& pinch, const COEDGE* leaving);

// The sheet's normal at the pinch point: the mean of the outward normals round the point on
// that sheet (the axis of its cone).
unit_vector sheet_normal(const pinch_point& pinch, int sheet);

// Gives every graph spoke at the vertex whose body coedge (the corner it goes into) lies on the
// other sheet of a pinch point the body coedge of its own sheet's corner, where that sheet has
// exactly one corner in the face.
void assign_pinch_point_corners(VERTEX* graph_vertex);
