// Repairing faces whose surface has a hole (a torus, a spline periodic in both directions):
// there a loop can ring the surface without dividing it, and two neighbouring rings bound one
// band. A face holding several such bands is cut into one face per band.
#pragma once

#include "setrix/export.hxx"

class FACE;
class module_debug;
class surface;

// 1 for a torus that is not degenerate and for a spline periodic in both directions, else 0.
int get_surface_genus(const surface& surf);

// On a torus face with four or more rings, pairs neighbouring rings into faces and puts each
// other loop in the face that contains it. Raises ODD_RING_COUNT when the rings cannot be
// paired. A doubly periodic spline face is recognised but left alone.
void fix_non_zero_genus_face(FACE* face);

// Debug switch "bool2" of imprinting (level 30 traces the repair).
extern module_debug bool2_module_header;
