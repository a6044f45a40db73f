// Enclosure from a face: whether the faces connected to a face close round a region, and
// whether that region is a void or material; optionally the closed set becomes a shell of its
// own. The meaning is written in docs/intersections.md, "Enclosure from a face".
#pragma once

#include "crossor/export.hxx"

class FACE;

// What the faces connected to the face enclose.
enum enclosure_kind { enclosure_open = 0, enclosure_void = 1, enclosure_solid = 2 };

// Collects the faces of the face's shell reachable from it across edges. When every edge of
// them lies between exactly two of them with opposite coedge senses, the set is closed and
// its signed volume says what it encloses (negative: a void, positive: material); otherwise,
// or when the volume is too small to tell, the answer is enclosure_open. With `separate` 1 a
// closed set that is only part of its shell moves into a new shell of the same lump, when it
// encloses a void or, with `voids_only` 0, either kind; nothing else is ever changed.
CROSSOR_API int zq_enclose_from_face(FACE* face, int separate, int voids_only);
