// Convexity of an edge between its two faces: convex, concave, smooth (the faces meet with a
// common tangent plane) with the side they bend to, or a cusp (the faces fold back on each
// other). The rules are in docs/intersections.md, "Edge convexity".
#pragma once

#include "crossor/export.hxx"

class EDGE;

// The values are stored in save files and compared by callers.
enum bl_ed_convexity {
    bl_ed_undefined_cvxty = 0,
    bl_ed_convex = 1,
    bl_ed_concave = 2,
    bl_ed_convex_smooth = 3,
    bl_ed_concave_smooth = 4,
    bl_ed_smooth = 5,
    bl_ed_convex_cusp = 6,
    bl_ed_concave_cusp = 7,
    bl_ed_cusp = 8,
};
// "undefined", "convex", ... "cusp"; null for a value out of range.
CROSSOR_API const char* bl_ed_convexity_name(bl_ed_convexity cvx);

// The convexity at edge parameter `param` (in the edge's own direction). Undefined for an edge
// without two faces (a wire or sheet boundary edge) or without geometry. Faces whose normals
// there differ by an angle whose sine is at most `smooth_tol` count as smooth or cusp.
CROSSOR_API bl_ed_convexity bl_edge_param_convex(EDGE* edge, double param, double smooth_tol = 0.0);
// At the middle of the edge's parameter range.
CROSSOR_API bl_ed_convexity bl_edge_mid_convex(EDGE* edge);
// At the middle, with the caller's smoothness tolerance (0: the kernel's resnor).
CROSSOR_API bl_ed_convexity bl_edge_mid_cvx(EDGE* edge, double smooth_tol = 0.0);
