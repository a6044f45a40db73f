// The cutting of one face-face blend into the chain of segments along which both spring curves
// lie on their faces, from the crossings of each spring with its face's boundary.
#pragma once

#include "rondix/export.hxx"

class ATTRIB_FFBLEND;
class FACE;
class ff_header;
class ffblend_geom;
class ffsegment;
class segend;
class surf_surf_int;
class surface;

// The chain (through next and prev) of the blend's segments between the given ends (either may
// be null), in the order of the projection curve; null when none can be made. The caller owns
// the chain; each segment holds a use of geom. Raises BL_NO_PROJ_CUR when there is no curve to
// project the crossings onto.
RONDIX_API ffsegment* edge_ffblend_segments(ffblend_geom* geom, ATTRIB_FFBLEND* att, segend* start, segend* end,
                                            int open_at_start, int open_at_end, int univex_at_start, int univex_at_end,
                                            int simple_at_start, int simple_at_end);
// A new header holding the points where line's curve crosses the face's boundary, from the
// crossings of the face's edges with surf recorded against `other`.
RONDIX_API void trim_face_line_to_face(FACE* face, const surface& surf, surf_surf_int* line, ff_header*& result,
                                       FACE* other);
