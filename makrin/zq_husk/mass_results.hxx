// Turning the intersectors' moments into the published mass properties of a body.
#pragma once

#include "crossor/mass_props.hxx"

namespace makrin_detail {

struct body_mass_results {
    double volume = 0.0;
    position centroid;
    tensor inertia;
    double principal_moments[3] = {0, 0, 0};
    unit_vector principal_axes[3];
    double achieved_accuracy = 0.0;
};

// count: the number of independent estimates the intersectors summed into the error.
body_mass_results mass_results(const mass_property& props, int selector, int count);

}  // namespace makrin_detail
