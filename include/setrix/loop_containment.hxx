// Sorting out loop containment: a face whose loops bound several separate regions of its
// surface becomes one face per region, each oriented to a positive area.
#pragma once

#include "setrix/export.hxx"

class ENTITY_LIST;
class FACE;
class LOOP;
class module_debug;

// A face without loops is left alone. Otherwise the face joins `faces` first; with several
// loops, every region but the last gets a new face on the same surface with the same sense,
// sides and containment (added after it, at the front of its shell's face list). Then every
// face of the list whose area is negative has its sense reversed. A face whose area cannot be
// measured raises FACE_AREA_UNKNOWN.
SETRIX_API void sort_out_ctmt(FACE* face, ENTITY_LIST& faces);

// 1 when the start point of `other` lies inside `loop` (on the side of the loop on which its
// face lies, so outside a hole), else 0.
SETRIX_API int within(LOOP* loop, LOOP* other);

// Debug switch "zq_split" of the face splitting operations.
extern SETRIX_API module_debug zq_split_module_header;
