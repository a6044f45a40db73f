// Repairing faces whose surface has a hole (a torus, a spline periodic in both directions):
// there a loop can ring the surface without dividing it, and two neighbouring rings bound one
// band. A face holding several such bands is cut into one face per band.
#pragma once

#include "setrix/export.hxx"

class FACE;
class module_debug;
class surface;
struct loop_class_data;

// 1 for a torus that is not degenerate and for a spline periodic in both directions, else 0.
int get_surface_genus(const surface& surf);

// Whether a loop whose parameter polyline winds round a periodic direction (classify_loop_box's
// ring, loop type 3) rings the surface without dividing it. A loop winding round one direction
// alone, on a surface whose line along that direction collapses to a point at an end of the
// other parameter's range (a doubly periodic spline pinched to a pole at one meridian, the
// loop round its tube), slides onto that point: it divides the surface as a loop on a sphere
// does, and is no ring.
bool loop_rings_surface(const surface& surf, const loop_class_data& data);

// On a torus face with four or more rings, pairs neighbouring rings into faces and puts each
// other loop in the face that contains it. Raises ODD_RING_COUNT when the rings cannot be
// paired. A doubly periodic spline face is recognised but left alone.
void fix_non_zero_genus_face(FACE* face);

// Debug switch "bool2" of imprinting (level 30 traces the repair).
extern module_debug bool2_module_header;
