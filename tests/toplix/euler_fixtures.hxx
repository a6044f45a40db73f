// Bodies built for the Euler operator tests with the operators themselves, and counts of
// what a body holds.
#pragma once

#include <vector>

#include "solcore/values.hxx"

class BODY;
class COEDGE;
class FACE;

// Counts of a body's topology, each entity once.
struct topology_counts {
    int lumps = 0;
    int shells = 0;
    int subshells = 0;
    int faces = 0;
    int loops = 0;
    int coedges = 0;
    int edges = 0;
    int vertices = 0;
    int wires = 0;
};
topology_counts count_topology(BODY* body);

// Whether every edge of every face carries exactly two coedges that are partners, run in
// opposite senses and lie in loops.
bool every_edge_two_coedges(BODY* body);
// Whether every loop is a closed ring whose coedges name the loop as owner and whose
// consecutive coedges meet at a vertex.
bool loops_consistent(BODY* body);

// A prism over a regular n-gon of the given circumradius, from z = 0 to z = height, built with
// minob, adev and aded; its faces lie on planes with outward normals. `phase` turns the
// polygon about the z axis (radians). Optionally moved by `offset`.
BODY* build_prism(int sides, double radius, double height, double phase = 0.0,
                  const vector& offset = vector(0, 0, 0));
// A cube of the given side standing on the square centred at base_centre (axis-aligned).
BODY* build_cube(const position& base_centre, double side);
// A triangular sheet: two faces (one on a plane, one without surface) sharing three edges.
BODY* build_triangle(const position& a, const position& b, const position& c);

// Reverses every face of the body (the loops too), turning an outer shell into a void.
void reverse_body_faces(BODY* body);

// The option "new_dangling_wires": the registered one, or one registered here for the tests.
class option_header;
option_header& dangling_wires_option();

// Kills the body, forgets the history and flushes lost entities.
void discard(BODY* body);
// The coedge of the first face's first loop: on a body fresh from minob, its one coedge.
COEDGE* isolated_coedge(BODY* body);
