// Grid spacing on spheres and tori: the count of the lines round the axis and the altitudes of
// the lines along it chosen together from the surface tolerance and the surface's bending, so
// that every grid cell meets the tolerance with the fewest cells. See docs/faceting.md,
// "Ladders and grids".
#pragma once

#include "meshor/export.hxx"

#include <vector>

#include "mesh_engine/face_mesher.hxx"

struct YF_REVOLUTION_GRID {
    int v_count = 0;             // cells of the ladder across v (round the axis)
    std::vector<double> u_lines;  // the u ladder's lines, both ends of the range included
    std::vector<double> v_lines;  // the v ladder's lines when they are not evenly spaced (splines)
};

// For a face whose surface is a sphere or a torus (u along the meridians, v round the axis, in
// the mesh frame too); prop is the face's curvature record. v_floor and u_floor are the least counts the other limits (edge length,
// angle, step) ask of each direction, max_lines the most lines a ladder may have. Returns 0 when
// no grid within max_lines meets the tolerance, or the face is not such a face; the caller then
// keeps the uniform rulings.
int yf_revolution_grid(YF_MESH_ENGINE_FACE* face, const PAR_BOX& box, const SURFACE_PROP& prop,
                                  double surface_tol, int v_floor, int u_floor, int max_lines,
                                  YF_REVOLUTION_GRID& grid);
// The same choice on a spline face, whose bending is sampled both ways: the v lines follow the
// largest bending round the other way and the u lines what the v cells leave of the tolerance,
// each cell taking the whole tolerance where the surface bends opposite ways. Returns 0 when the
// face is no spline face or no grid within max_lines meets the tolerance.
int yf_spline_grid(YF_MESH_ENGINE_FACE* face, const PAR_BOX& box, const SURFACE_PROP& prop, double surface_tol,
                   int v_floor, int u_floor, int max_lines, YF_REVOLUTION_GRID& grid);
