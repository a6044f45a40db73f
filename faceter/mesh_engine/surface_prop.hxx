// SURFACE_PROP: how long a unit of each parameter is on a face's surface and how strongly the
// surface bends in each direction over a parameter box; filled by the curvature estimation and
// read by the ruling set-up. Every number starts at zero and every array empty.
#pragma once

#include "meshor/export.hxx"

#include "mesh_engine/param_arrays.hxx"

struct SURFACE_PROP {
    double v_radius = 0.0;      // radius of curvature for the angle test across v (0: none)
    double u_radius = 0.0;      // the same across u
    double u_speed = 0.0;       // surface length per unit of u for the angle test
    double v_speed = 0.0;
    double u_scale = 0.0;       // surface length per unit of u for the length and sagitta tests
    double v_scale = 0.0;
    double v_sag_radius = 0.0;  // radius for the sagitta test across v
    double u_sag_radius = 0.0;
    double u_max_speed = 0.0;   // largest surface length per unit of u found
    double v_max_speed = 0.0;
    int sense = 0;
    double face_size = 0.0;
    double body_size = 0.0;
    double size_ratio = 0.0;
    PARAMARR u_params;
    PARAMARR v_params;
    DOUBLEARR u_curvatures;
    DOUBLEARR v_curvatures;
    DOUBLEARR u_speeds;
    DOUBLEARR v_speeds;
};
