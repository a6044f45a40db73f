// The doubly periodic spline torus pinched to a pole, for the inversion, containment, faceting
// and Boolean tests at a pole on a seam (closed_spline_bodies.hxx makes bodies of it).
#pragma once

#include "curvix/bs3_surface.hxx"
#include "curvix/bs_data.hxx"
#include "solcore/spline_convert.hxx"
#include "solcore/torus.hxx"

// A doubly periodic spline with a pole: the exact rational torus of major radius 3 and minor 1
// about z (u round the tube, v round the axis) with the meridian at v = 0 (the columns of
// control points equal to the first) drawn into one point inside the tube, near (2.89, 0, 0):
// the tube narrows to a pole on the seam line in v.
inline bs3_surface pinched_torus_spline() {
    const torus ring(position(0, 0, 0), unit_vector(0, 0, 1), 3.0, 1.0);
    bs3_surface b = bs3_surface_make_exact(ring, ring.param_range());
    if (b == nullptr) return nullptr;
    bs_surface_data& d = b->data;
    position centre(0, 0, 0);
    for (int i = 0; i < d.count_u; ++i) centre = centre + (d.control_point(i, 0) - position(0, 0, 0)) / d.count_u;
    const bs_surface_data first = d;
    for (int j = 0; j < d.count_v; ++j) {
        bool same = true;
        for (int i = 0; i < d.count_u && same; ++i)
            same = (first.control_point(i, j) - first.control_point(i, 0)).len() < 1e-12;
        if (!same) continue;
        for (int i = 0; i < d.count_u; ++i) {
            double* h = d.hpoint(i, j);
            for (int k = 0; k < 3; ++k) h[k] = h[3] * centre[k];
        }
    }
    d.pole_v = 3;
    bs3_surface_set_periodic_u(b);
    bs3_surface_set_periodic_v(b);
    return b;
}
