// The options that ask for tight boxes of sphere and torus faces. The kernel's face boxes of
// spheres and tori are always the tight ones (the surface's extremes over the face's parameter
// rectangle), so either value gives the same box; callers push them on to be sure of it.
#include "solcore/options.hxx"

option_header tight_sphere_box_option("tight_sphere_box", 0);
option_header tight_torus_box_option("tight_torus_box", 0);
