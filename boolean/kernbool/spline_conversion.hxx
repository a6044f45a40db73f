// Conversion of the faces of an entity to B-spline surfaces, with the topology a spline needs
// prepared first: periodic faces cut at their seams and vertices put at the poles of their
// surfaces. Choices are written in docs/booleans.md ("Splitting and conversion").
#pragma once

#include "setrix/export.hxx"

class ENTITY;
class FACE;
class module_debug;
class position;

// Converts the faces of a face, shell or body in place: 1 when every face was converted;
// 0 for any other kind of entity, which is left unchanged. Errors of the splitting and the
// approximation are raised (NO_SPLINE_APPROX when a surface has no approximation).
int convert_to_spline(ENTITY* entity);
// Converts a copy of the entity (handed back through `copy`); the entity is unchanged. The
// result is that of the in-place form for the copy; an entity that cannot be converted gives 0
// and no copy (`copy` null).
int convert_to_spline(ENTITY* entity, ENTITY*& copy);

// Puts a vertex on each edge of a face, shell, lump or body inside which a pole of its face's
// surface lies. Other entities are left alone.
void zq_split_edges_at_poles(ENTITY* entity);
// The per-face step: 1 when an edge of the face was split at one of the poles.
int split_face_edges_at_poles(FACE* face, int count, position* poles);
// Replaces the face's surface by a B-spline approximation (a spline face is left alone), limits
// its periodic edge curves to their edges, gives its coedges pcurves and trims the spline to
// its loops (unless the option "trim_faces" is off).
void convert_face(FACE* face);

// Debug switch "splconvert": banners at 20, details at 30.
extern module_debug splconvert_module_header;
