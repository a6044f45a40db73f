// Closed bodies of one spline face with seams and poles, for the containment and faceting tests
// and benchmarks: whole spheres and tori fitted bicubically or in exact rational form (their
// closed directions marked closed, or periodic), a degree-1 octahedron closed round a seam with a
// pole at each end of the other direction, and a doubly periodic torus pinched to a pole.
#pragma once

#include <functional>
#include <vector>

#include "curvix/bs3_surface.hxx"
#include "curvix/bs_data.hxx"
#include "makrin.hxx"
#include "solcore/spline.hxx"
#include "solcore/spline_convert.hxx"
#include "solcore/surface.hxx"
#include "solcore/torus.hxx"
#include "pinched_torus_spline.hxx"

// The whole of the surface as a spline: fitted within `tolerance` (0: the spline layer's own
// fit), `fit` set to the distance reached, or exact (fit 0).
inline bs3_surface closed_whole_surface(const surface& s, bool exact, double tolerance, double& fit,
                                        bool periodic = false) {
    const par_box range = s.param_range();
    bs3_surface b = exact ? bs3_surface_make_exact(s, range) : bs3_surface_make_sur(s, range, tolerance, &fit);
    if (exact) fit = 0.0;
    if (b == nullptr) return b;
    if (periodic) {
        bs3_surface_set_periodic_u(b);
        bs3_surface_set_periodic_v(b);
    } else {
        bs3_surface_set_closed_u(b);
        bs3_surface_set_closed_v(b);
    }
    return b;
}

// The square ring (1,0), (0,1), (-1,0), (0,-1) round the z axis closed by repeating its first
// corner, with a pole below and above: |x| + |y| + |z| = 1, seam along u, poles at the v ends.
inline bs3_surface degree_one_octahedron() {
    const position ring[5] = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {1, 0, 0}};
    std::vector<position> net;
    for (const position& p : ring) {
        net.emplace_back(0, 0, -1);
        net.push_back(p);
        net.emplace_back(0, 0, 1);
    }
    const double ku[5] = {0, 1, 2, 3, 4}, kv[3] = {0, 1, 2};
    int pole_u = 0, pole_v = 0;
    return bs3_surface_from_ctrlpts(1, 0, /*u_form=*/1, pole_u, 5, 1, 0, /*v_form=*/0, pole_v, 3, net.data(), nullptr,
                                    1e-9, 5, ku, 3, kv, 1e-9);
}

// The body of one face on the spline (which it takes over), its normal turned away from the
// inside of the shape that `level` (negative inside) describes, or towards it when `inward`.
inline BODY* one_face_spline_body(bs3_surface b, const std::function<double(const position&)>& level,
                                  bool inward = false) {
    if (b == nullptr) return nullptr;
    spline s(b);
    const par_pos middle = s.param_range().mid() + par_vec(0.013, 0.017);
    const position on = s.eval_position(middle);
    const vector normal = 1e-3 * vector(s.eval_normal(middle));
    if ((level(on + normal) < level(on - normal)) != inward) s.negate();
    BODY* body = nullptr;
    if (!api_make_spline(s, body).ok()) return nullptr;
    return body;
}
