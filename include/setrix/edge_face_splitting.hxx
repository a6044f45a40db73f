// Splitting edges at vertices and faces along curves: edges broken at given vertices or at the
// poles of their faces' surfaces, periodic faces cut along their seams, and faces cut by a
// splitting surface. Choices are written in docs/booleans.md ("Splitting and conversion").
#pragma once

#include "setrix/export.hxx"

#include "solcore/errors.hxx"
#include "solcore/outcome.hxx"
#include "solcore/values.hxx"

class BODY;
class COEDGE;
class CURVE;
class EDGE;
class ENTITY;
class ENTITY_LIST;
class FACE;
class VERTEX;
class curve;
class face_face_int;
class ff_header;
class surf_surf_int;
class surface;

// ---- The error module "boolean/zq_husk/split" ---------------------------------------------
// The enumerators are the entries' places in the module's list; entries are never reordered
// or removed.
extern SETRIX_API message_module boolean_split_errmod;

enum boolean_split_error {
    NO_SPLITTING_SURF = 0,    // "can not calculate splitting surface"
    ILLEGAL_SPLIT_SURF = 1,   // "can not split face with calculated surface"
    BROKEN_SPLIT_LOOP = 2,    // a face's coedge links do not close while it is split
    NO_SPLINE_APPROX = 3      // a face's surface has no spline approximation
};

// The system-wide code of an entry, as sys_error takes it.
inline err_mess_type split_error_code(boolean_split_error entry) { return boolean_split_errmod.message_code(entry); }

// ---- Edges --------------------------------------------------------------------------------

// The vertex (on the edge's curve, inside the edge) becomes the end of the edge and the start
// of a new edge on the same curve running to the old end. Every coedge of the edge gets a new
// coedge on the new edge next to it in its loop or wire; the new coedges form one partner ring
// in the old ring's order and are added to `new_coedges` when it is given.
SETRIX_API void zq_split_edge_at_vertex(EDGE* edge, VERTEX* vertex, ENTITY_LIST* new_coedges = nullptr);
SETRIX_API void zq_split_edge_at_vertex(EDGE* edge, VERTEX* vertex, ENTITY_LIST& new_coedges);

// Puts a vertex on every edge of the face inside which a pole of the surface lies; the surface
// is the face's in the frame of `t` (the null reference: the face's own). 1 when an edge was
// split, else 0.
SETRIX_API int zq_add_poles_to_boundary(const surface& surf, FACE* face, const transf& t);

// ---- Periodic faces -----------------------------------------------------------------------

// Cuts every cone, sphere and torus face of the entity (a face, shell, lump or body; other
// entities supply none) that wraps round a periodic direction of its surface along the seam
// plane: first the faces periodic in v, then, among all faces, those periodic in u.
SETRIX_API void zq_split_periodic_faces(BODY* body);
SETRIX_API void zq_split_periodic_faces(ENTITY* entity);
// Cuts the cone, sphere and torus faces of the list at their seams: direction nonzero at
// constant u, zero at constant v. Faces made are appended to the list.
SETRIX_API void zq_split_along_seam(int direction, ENTITY_LIST& faces);
// Cuts the face along the plane of its surface's parameter line at the given fraction of the
// whole parameter range (0 the end: the seam of a periodic direction; 1 the start; clamped),
// wherever that plane meets the face. Raises NO_SPLITTING_SURF or ILLEGAL_SPLIT_SURF with
// the face unchanged.
SETRIX_API void zq_split_analytic_face_at_p(int direction, double fraction, FACE* face);
// A sheet body of one disc face in the splitting plane of the parameter line, large enough to
// cover the face's box; null for a null surface. Raises as zq_split_analytic_face_at_p.
SETRIX_API BODY* make_splitting_tool(int direction, double fraction, const surface* surf, const box& face_box);
// Gives each edge of the list its own vertex points and curve, and drops its intersection
// attributes and those of its tool partner (removing a curveless partnerless edge that is
// not alone in its loop). Frees the list.
SETRIX_API void tidy_split_edges(ENTITY_LIST* edges);

// The public function: splits the periodic faces of a body; on failure the body is left as it
// was.
SETRIX_API outcome api_split_periodic_faces(BODY* body);

// ---- Faces cut by a surface ---------------------------------------------------------------

// Cuts the face along the curve of `curve_record` (which lies on the face's surface and the
// splitting surface, in the frame of `t`), given its crossings with the face's boundary:
// boundary edges are broken at the crossings, each stretch of the curve inside the face
// becomes an edge with two coedges, the loops are rebuilt and separated into faces. `faces`
// receives the face and every face made from it.
SETRIX_API void zq_split_face(FACE* face, const transf& t, const surface& face_surface, const surface* splitting,
                              surf_surf_int* curve_record, ff_header* crossings, ENTITY_LIST& faces);
// Cuts a spline face along its parameter line at the fraction (as zq_split_analytic_face_at_p).
SETRIX_API void zq_split_spline_face_at_p(int direction, double fraction, FACE* face);

// Adds the stretches of the record's curve inside the face as new edges, whose coedges are
// appended to `coedges`.
SETRIX_API void zq_split_loops(FACE* face, const transf& t, surf_surf_int* curve_record, ff_header* crossings,
                               ENTITY_LIST& coedges);
// Adds one stretch of the curve from crossing `from` to crossing `to` (inverse of the crossings'
// transform in `inverse`); `edge_curve` is the curve entity to use, or null for a new one.
SETRIX_API void zq_split_loop_with_segment(const transf& inverse, face_face_int* crossings, ENTITY_LIST& coedges,
                                           const curve& cur, CURVE* edge_curve, face_face_int* from, face_face_int* to);
// After `old_coedge`'s edge was split at edge parameter `param`, points every crossing that
// named the old coedge at the piece that holds it: `low` the coedge on the part of the edge
// below the parameter (the old edge), `high` the one above it (the new edge).
SETRIX_API void remap(face_face_int* crossings, double param, COEDGE* old_coedge, COEDGE* low, COEDGE* high);

// Notes on the edge that it is to be split at the vertex, at edge parameter `param`; the
// notes are kept in decreasing parameter order.
SETRIX_API void record_edge_split(EDGE* edge, VERTEX* vertex, double param);
// Whether a split within resabs of the edge parameter is already noted.
SETRIX_API bool edge_split_recorded(EDGE* edge, double param);
