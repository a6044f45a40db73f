// Turning topology round in place (faces, bodies, wires) and bridging two coedges with a
// spline sheet.
#pragma once

#include "makrin/export.hxx"

#include "solcore/outcome.hxx"

class BODY;
class COEDGE;
class FACE;
class WIRE;

// Every coedge of the face's loops swaps next and previous, toggles its sense and negates its
// pcurve; the face's sense toggles. The face is handed back (null is a failure).
MAKRIN_API outcome api_reverse_face(FACE*& face);
// Turns the body inside out where it stands (its transform is kept).
MAKRIN_API void zq_reverse_body(BODY* body);
MAKRIN_API outcome api_reverse_body(BODY* body);
// Every coedge of the wire toggles its sense, negates its pcurve and swaps next and previous;
// an open chain then starts at its old last coedge.
MAKRIN_API void zq_reverse_wire(WIRE* wire);
MAKRIN_API outcome api_reverse_wire(WIRE* wire);
// A new sheet body of one face fitted through `count` samples of each coedge (count >= 2),
// leaving the first coedge's face and entering the second's; null when sampling or fitting
// fails.
MAKRIN_API BODY* zq_bridge(COEDGE* first, COEDGE* second, int count);
