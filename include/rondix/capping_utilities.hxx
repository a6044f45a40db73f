// Helpers of the capping machinery that stand on their own: the convexity bits of an edge,
// where a direction points against a face corner, the open-boundary test of a boundary
// crossing, the capping face of a coedge and the coedge on the other side of a partner ring.
#pragma once

#include "rondix/export.hxx"

#include "crossor/edge_convexity.hxx"
#include "solcore/values.hxx"

class COEDGE;
class EDGE;
class FACE;
class face_face_int;
class pcurve;

// Bit 1 convex, 2 concave, 4 smooth, 8 cusp (a convex cusp is 1 | 8); an undefined edge is 0.
enum cap_convexity_bits { cap_cvx_convex = 1, cap_cvx_concave = 2, cap_cvx_smooth = 4, cap_cvx_cusp = 8 };
RONDIX_API int cap_edge_convexity(EDGE* edge);
RONDIX_API int cap_convexity_bits_of(bl_ed_convexity convexity);

// Where a direction points at a face corner or along a coedge.
enum cap_dir_face_containment {
    cap_dir_degenerate = 0,     // the corner's two boundary directions coincide
    cap_dir_into_face = 1,
    cap_dir_out_of_face = 2,
    cap_dir_along_coedge = 3,
    cap_dir_along_previous = 4  // at a vertex only
};
// At c's start vertex, against the corner of c's face.
RONDIX_API cap_dir_face_containment cap_dir_compute_face_containment(const unit_vector& dir, COEDGE* c, double tol);
// At parameter t of c.
RONDIX_API cap_dir_face_containment cap_dir_compute_face_containment(const unit_vector& dir, COEDGE* c, double t,
                                                                     double tol);
// Compares two angles given by cosine and sine: 0 equal, -1 the first smaller, 1 larger.
RONDIX_API int cap_compare_angles(double cos1, double sin1, double cos2, double sin2, double tol);

// Whether the crossing lies on an open boundary of its body: inside an edge without partner,
// or at a vertex round which a coedge has none. 0 for null.
RONDIX_API int cap_ff_int_on_open_boundary(const face_face_int* record);
// Whether a walk round start's start vertex (to the partner of the previous coedge, once
// round) meets a coedge without partner.
RONDIX_API int cap_vertex_fan_open(COEDGE* start);
// The face named by c's capping information, else c's own face.
RONDIX_API FACE* cap_get_face(COEDGE* c);
// c's partner when dir is 1 for a forward c (0 for a reversed one), otherwise the coedge of
// the ring whose partner is c.
RONDIX_API COEDGE* cap_partner(COEDGE* c, int dir);
// The part of pc inside range; pc itself is consumed (freed). Null for null.
RONDIX_API pcurve* cap_trim_pcurve(pcurve* pc, const interval& range);
