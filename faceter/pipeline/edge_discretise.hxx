// Edge discretisation: every edge of a faceting run is cut once into a ring of YF_POINTs within
// the refinement's tolerances and the ring is stored on the edge, so that the faces sharing the
// edge take the same boundary points. Choices are written in docs/faceting.md ("Edge
// discretisation and curvature estimation").
#pragma once

#include "meshor/export.hxx"

#include "solcore/curve.hxx"
#include "solcore/errors.hxx"
#include "solcore/topology.hxx"
#include "solcore/values.hxx"

// Receives one point of a discretisation: its running index, curve parameter and position.
// A negative answer stops the discretisation and is handed back.
using YF_EDGE_POINT_FN = int (*)(int index, double t, position p);

// Cuts the edge to the tolerances (not above 0: off; the normal tolerance is in degrees) and
// attaches the new ring to it. Point ids are ++next_id. An edge without a curve gets no ring.
void yf_mark_edge_to_tol(EDGE* edge, int& next_id, double surface_tol, double max_length, double normal_tol);
// On faces whose surface closes both ways (a torus): splits, at its middle, every chord of the
// edge's chain that would cross both seams of such a face, so that each chord of a face
// boundary crosses at most one seam. Returns the number of points added. See docs/faceting.md.
int yf_split_seam_corner_chords(EDGE* edge);
// Splits, at its middle, every chord of the edge's chain that strays on a face the edge bounds:
// the face's normal turns past normal_tol (degrees) between its ends, or the surface along the
// straight line between its ends' parameters lies farther than surface_tol from it (either off
// when not above 0). Each chord is split at most ten times; every face sharing the edge takes
// the same points. Returns the number of points added. See docs/faceting.md.
int yf_split_chords_on_faces(EDGE* edge, double surface_tol, double normal_tol);

// Adds points near the coedge's end vertex so that the segment lengths of the coedge's edge and
// of its successor's edge grow by at most the factor (below 1: its inverse; at least 1.05).
void yf_grade_coedge_head(COEDGE* coedge, double factor);

// Reports the points of a discretisation of the edge to f without storing them; 0, or the first
// negative answer of f.
int yf_discretize_edge(EDGE* edge, double tol, YF_EDGE_POINT_FN f, int min_levels, int max_levels);

// Recursive midpoint subdivision of [t0, t1] on the curve, reporting the interior points in
// order; spans of depth > threshold are always split.
int yf_subdivide_curve(double t0, position p0, double t1, position p1, const curve& equation, double tol_sq,
                                  double max_length_sq, YF_EDGE_POINT_FN f, int& index, int depth, int threshold);

// 1 when another coedge of the coedge's edge lies in a loop of the same face.
int yf_coedge_is_seam(COEDGE* coedge);

// Transforms every point of the edge's ring; 0 when the edge has none.
int yf_edge_transform(EDGE* edge, transf& t);

// The curve parameter at the coedge's end vertex (0 without coedge or edge).
double yf_end_param(COEDGE* coedge);

// Warnings: the subdivision reached its depth limit before the tolerances were met; a segment
// count was capped; grading stopped at its point limit.
extern message_module yf_edge_errors;
enum yf_edge_error_index { YF_EDGE_DEPTH_LIMIT = 0, YF_EDGE_COUNT_LIMIT = 1, YF_EDGE_GRADE_LIMIT = 2 };
inline err_mess_type yf_edge_error(yf_edge_error_index i) { return yf_edge_errors.message_code(i); }

// The largest number of equal segments an edge is cut into, and of grading points added at one
// vertex.
inline constexpr int yf_max_edge_segments = 1 << 16;
inline constexpr int yf_max_grading_points = 256;
