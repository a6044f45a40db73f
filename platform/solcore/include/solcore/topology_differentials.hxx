// Positions, directions, curvatures and face normals along edges and coedges.
//
// Parameters: an edge parameter runs in the edge's direction (on a reversed edge the curve
// parameter t is the edge parameter -t). A coedge parameter runs in the coedge's direction:
// on a reversed coedge the edge parameter s is the coedge parameter -s. Directions are unit
// vectors along the edge or coedge; curvatures are curvature vectors (pointing to the centre
// of curvature, of length the curvature). Face normals are the face's outward normals (the
// surface normal, negated for a reversed face); where a value is undefined (no curve, no
// face, an apex) the zero vector is returned. Every result is transformed by `t` when given.
// The conventions are written in docs/entities.md.
#pragma once

#include "solcore/export.hxx"

#include "solcore/topology.hxx"

// Edges.
SOLCORE_API position edge_param_pos(EDGE* edge, double s, const transf* t = nullptr);
SOLCORE_API unit_vector edge_param_dir(EDGE* edge, double s, const transf* t = nullptr);
SOLCORE_API vector edge_param_curv(EDGE* edge, double s, const transf* t = nullptr);
SOLCORE_API position edge_mid_pos(EDGE* edge, const transf* t = nullptr);
SOLCORE_API unit_vector edge_start_dir(EDGE* edge, const transf* t = nullptr);
SOLCORE_API unit_vector edge_end_dir(EDGE* edge, const transf* t = nullptr);
SOLCORE_API unit_vector edge_mid_dir(EDGE* edge, const transf* t = nullptr);
SOLCORE_API vector edge_start_curv(EDGE* edge, const transf* t = nullptr);
SOLCORE_API vector edge_end_curv(EDGE* edge, const transf* t = nullptr);

// The edge parameter at the coedge's start: the edge's end parameter when the coedge is
// reversed, else its start parameter.
SOLCORE_API double coedge_start_param(const COEDGE* coedge);
SOLCORE_API double coedge_end_param(const COEDGE* coedge);
// The coedge's own parameter range (see above).
SOLCORE_API interval coedge_param_range(const COEDGE* coedge);

// Coedges at a coedge parameter.
SOLCORE_API position coedge_param_pos(COEDGE* coedge, double t, const transf* tf = nullptr);
SOLCORE_API unit_vector coedge_param_dir(COEDGE* coedge, double t, const transf* tf = nullptr);
SOLCORE_API vector coedge_param_curv(COEDGE* coedge, double t, const transf* tf = nullptr);
// The face normal; the face is the coedge's own unless one is given.
SOLCORE_API unit_vector coedge_param_norm(COEDGE* coedge, double t, const transf* tf = nullptr, FACE* face = nullptr);
// The outward direction of the face's surface (the normal for every analytic kind).
SOLCORE_API unit_vector coedge_param_outdir(COEDGE* coedge, double t, const transf* tf = nullptr, FACE* face = nullptr);
// The curvature vector of the face's normal section across the coedge (perpendicular to its
// direction): the surface's normal curvature in that direction times the unit normal, so that
// it points into the material of a convex solid's face (for a sphere of radius r, from the
// surface towards the centre with length 1/r). Its dot product with the face normal is the
// signed cross curvature: negative where the face bends away from its normal.
SOLCORE_API vector coedge_param_cross(COEDGE* coedge, double t, const transf* tf = nullptr, FACE* face = nullptr);

// The face's outward normal at the foot of p on its surface (the zero vector for a face
// without a surface or at an apex).
SOLCORE_API unit_vector zq_get_face_normal(FACE* face, const position& p);

// The same at the coedge's start, end and middle. The start and end of a coedge whose edge has
// no curve are its vertices' positions.
SOLCORE_API position coedge_start_pos(COEDGE* coedge, const transf* tf = nullptr);
SOLCORE_API position coedge_end_pos(COEDGE* coedge, const transf* tf = nullptr);
SOLCORE_API position coedge_mid_pos(COEDGE* coedge, const transf* tf = nullptr);
SOLCORE_API unit_vector coedge_start_dir(COEDGE* coedge, const transf* tf = nullptr);
SOLCORE_API unit_vector coedge_end_dir(COEDGE* coedge, const transf* tf = nullptr);
SOLCORE_API unit_vector coedge_mid_dir(COEDGE* coedge, const transf* tf = nullptr);
SOLCORE_API vector coedge_start_curv(COEDGE* coedge, const transf* tf = nullptr);
SOLCORE_API vector coedge_end_curv(COEDGE* coedge, const transf* tf = nullptr);
SOLCORE_API vector coedge_mid_curv(COEDGE* coedge, const transf* tf = nullptr);
SOLCORE_API unit_vector coedge_start_norm(COEDGE* coedge, const transf* tf = nullptr, FACE* face = nullptr);
SOLCORE_API unit_vector coedge_end_norm(COEDGE* coedge, const transf* tf = nullptr, FACE* face = nullptr);
SOLCORE_API unit_vector coedge_mid_norm(COEDGE* coedge, const transf* tf = nullptr, FACE* face = nullptr);
SOLCORE_API unit_vector coedge_start_outdir(COEDGE* coedge, FACE* face = nullptr, const transf* tf = nullptr);
SOLCORE_API vector coedge_start_cross(COEDGE* coedge, const transf* tf = nullptr, FACE* face = nullptr);
SOLCORE_API vector coedge_end_cross(COEDGE* coedge, const transf* tf = nullptr, FACE* face = nullptr);
SOLCORE_API vector coedge_mid_cross(COEDGE* coedge, const transf* tf = nullptr, FACE* face = nullptr);
