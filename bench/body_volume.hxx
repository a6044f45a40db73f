// The volume of a body through the public mass-properties function, about z = 0, to a relative
// accuracy, with the accuracy it reports: what the mass benchmarks time.
#pragma once

#include "makrin.hxx"

inline double body_volume_to(BODY* body, double asked, double& accuracy) {
    double volume = 0;
    position centroid;
    tensor inertia;
    api_body_mass_pr(body, position(0, 0, 0), unit_vector(0, 0, 1), 2, asked, volume, centroid, inertia, nullptr, nullptr,
                     accuracy);
    return volume;
}
