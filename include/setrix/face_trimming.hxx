// Shrinking faces' spline surfaces to the parameter box that their loops cover, so that later
// evaluation, bounding and faceting work on a small surface.
#pragma once

#include "setrix/export.hxx"

class BODY;
class FACE;
class module_debug;

// Replaces the face's spline surface by its piece over the union of the boxes of the face's
// parameter curves; loops are first made continuous across periodic seams by shifting
// parameter curves. A face that cannot or need not be trimmed keeps its surface; the reason
// goes to the debug file at level 30 of "trimface".
SETRIX_API void trim_face(FACE* face);

// trim_face on every face of every shell of every lump of the body, in list order.
SETRIX_API void trim_body_faces(BODY* body);

// The debug switch "trimface".
extern SETRIX_API module_debug trimface_module_header;
