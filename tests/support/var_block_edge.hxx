// The supports of a variable round on the 10-cube's edge x = z = 5 along y: the top z = 5, the
// side x = 5, the edge line, and the radius running from 1 at y = -5 to 2 at y = 5, for the tests
// of the variable blend surfaces and of their extension.
#pragma once

#include "solcore/plane.hxx"
#include "solcore/straight.hxx"
#include "solcore/var_radius.hxx"

struct var_block_edge_supports {
    plane top{position(0, 0, 5), unit_vector(0, 0, 1)};
    plane side{position(5, 0, 0), unit_vector(1, 0, 0)};
    straight edge{position(5, 0, 5), unit_vector(0, 1, 0)};
    // A new radius 1 to 2 calibrated over y in [-5, 5]; the surface made with it takes it over.
    static var_radius* radius_one_to_two() {
        auto* rad = new var_rad_two_ends(1.0, 2.0);
        rad->calibrate(-5.0, 5.0);
        return rad;
    }
};
