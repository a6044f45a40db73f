// The kernel's saved classes for the round trip: topology (a placed block, a 50-sided prism
// split into subshells, a wire), geometry entities of every kind with -0, subnormal and
// 17-digit reals, parameter curves, text, an element-mesh face, a coordinate system and an
// identity attribute.
#include "round_trip_model.hxx"

#include "../support/element_mesh_patch.hxx"
#include "../support/save_bytes.hxx"
#include "curvix.hxx"
#include "solcore/application_services.hxx"
#include "solcore/cone.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/plane.hxx"
#include "solcore/sphere.hxx"
#include "solcore/spline.hxx"
#include "solcore/straight.hxx"
#include "solcore/torus.hxx"
#include "solcore/copy.hxx"
#include "solcore/wcs.hxx"
#include "toplix/subshells.hxx"

#include <vector>

namespace {

bs3_curve awkward_curve() {
    const position points[4] = {{minus_zero, smallest_subnormal, third},
                                {seventeen_digits, -third, long_subnormal},
                                {1.0, 2.0 / 3.0, minus_zero},
                                {2.0, minus_zero, 3.0000000000000004}};
    const double weights[4] = {1.0, 0.70000000000000007, 1.3, 1.0};
    const double knots[8] = {minus_zero, minus_zero, minus_zero, minus_zero, 1.0, 1.0, 1.0, 1.0};
    return bs3_curve_from_ctrlpts(3, 1, 0, 0, 4, points, weights, 0.0, 8, knots, 0.0);
}

bs3_surface awkward_surface() {
    std::vector<position> points;
    std::vector<double> weights;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            points.emplace_back(i * third, j == 1 ? minus_zero : j * seventeen_digits, (i + j) % 2 ? third : 0.0);
            weights.push_back(i == 1 && j == 1 ? 0.70000000000000007 : 1.0);
        }
    const double u_knots[6] = {minus_zero, minus_zero, minus_zero, third, third, third};
    const double v_knots[6] = {0.0, 0.0, 0.0, 1.0000000000000002, 1.0000000000000002, 1.0000000000000002};
    int u_pole = 0, v_pole = 0;
    return bs3_surface_from_ctrlpts(2, 1, 0, u_pole, 3, 2, 1, 0, v_pole, 3, points.data(), weights.data(), 0.0, 6,
                                    u_knots, 6, v_knots, 0.0);
}

}  // namespace

ROUND_TRIP_BUILDER(kernel_topology) {
    round_trip_block block = model.block();
    EXPECT_TRUE(api_apply_transf(block.body, translate_transf(vector(minus_zero, third, seventeen_digits))).ok());
    new ID_ATTRIB(block.face(0), 4);
    BODY* prism = nullptr;
    EXPECT_TRUE(api_make_prism(2.0, 1.0, 1.0, 48, prism).ok());
    expand_shell(prism->lump()->shell());
    EXPECT_NE(prism->lump()->shell()->subshell(), nullptr);
    model.save(prism);
    position points[3] = {{0, 0, 0}, {1, third, 0}, {2, 1, seventeen_digits}};
    BODY* wire = nullptr;
    EXPECT_TRUE(api_make_wire(nullptr, 3, points, wire).ok());
    model.save(wire);
}

ROUND_TRIP_BUILDER(kernel_geometry) {
    const position awkward(minus_zero, smallest_subnormal, seventeen_digits);
    const unit_vector z(0, 0, 1);
    model.save(new APOINT(awkward));
    model.save(make_curve(straight(awkward, unit_vector(1, 0, 0), third)));
    model.save(make_curve(ellipse(awkward, z, vector(third, minus_zero, 0), 0.70000000000000007)));
    model.save(make_surface(plane(awkward, z)));
    model.save(make_surface(cone(awkward, z, vector(seventeen_digits, 0, 0), 1.0, minus_zero, 1.0)));
    model.save(make_surface(sphere(awkward, third)));
    model.save(make_surface(torus(awkward, z, 1.0000000000000002, third)));
    CURVE* spline_curve = make_curve(intcurve(awkward_curve(), 1e-7));
    model.save(spline_curve);
    model.save(make_surface(spline(awkward_surface(), long_subnormal)));
    const plane ground(position(0, 0, 0), z);
    model.save(new PCURVE(pcurve(bs2_curve_make_line(par_pos(minus_zero, third), par_pos(1.0, seventeen_digits)),
                                 0.0, ground)));
    model.save(new TRANSFORM(transf(rotate_transf(third, vector(0, 0, 1)).affine(), 1.0,
                                    vector(minus_zero, smallest_subnormal, seventeen_digits))));
    model.save(new TEXT_ENT("-0", awkward, seventeen_digits));
    model.save(new WCS(awkward, unit_vector(1, 0, 0), unit_vector(0, 1, 0)));
}

ROUND_TRIP_BUILDER(kernel_element_mesh) { model.save(grid_patch().face()); }
