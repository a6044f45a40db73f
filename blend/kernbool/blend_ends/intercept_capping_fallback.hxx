// The fallback of intercept capping: one curve laid across the sheet face between two open
// ends of the body (docs/blending.md, "Intercept capping").
#pragma once

class ATTRIB_FFBLEND;
class BODY;
class COEDGE;
class FACE;

// Where the sheet coedge (an edge without geometry carrying an ATTRIB_INTERCEPT) has open body
// boundaries at both neighbouring ends, lays a curve on the sheet face's surface between them
// in place of the edge. 1 when the sheet was changed (result is then the sheet face), 0 with
// the sheet unchanged otherwise.
int cap_intercept_across_face(COEDGE* sheet_coedge, ATTRIB_FFBLEND* blend, BODY* sheet, FACE*& result);
