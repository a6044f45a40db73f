// The volume of a body through the public mass-properties function, about z = 0, to a relative
// accuracy (0: the full accuracy), with the accuracy it reports. The tests' checks and the mass
// benchmarks measure through it; it asserts nothing, so a benchmark can use it too.
#pragma once

#include "makrin/mass_properties.hxx"

inline outcome measure_body_volume(BODY* body, double asked, double& volume, double& accuracy) {
    position centroid;
    tensor inertia;
    return api_body_mass_pr(body, position(0, 0, 0), unit_vector(0, 0, 1), 2, asked, volume, centroid, inertia,
                            nullptr, nullptr, accuracy);
}

inline double body_volume_to(BODY* body, double asked, double& accuracy) {
    double volume = 0;
    measure_body_volume(body, asked, volume, accuracy);
    return volume;
}
