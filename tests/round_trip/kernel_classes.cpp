// The kernel's saved classes for the round trip: topology (a placed block, a 50-sided prism
// split into subshells, a wire), geometry entities of every kind with -0, subnormal and
// 17-digit reals, parameter curves, text, an element-mesh face, a coordinate system, an
// identity attribute and a tolerant edge and vertex.
#include "round_trip_model.hxx"

#include "awkward_splines.hxx"
#include "element_mesh_patch.hxx"
#include "save_bytes.hxx"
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
#include "solcore/topology_tolerance.hxx"
#include "solcore/wcs.hxx"
#include "toplix/subshells.hxx"

#include <vector>

ROUND_TRIP_BUILDER(kernel_topology) {
    round_trip_block block = model.block();
    EXPECT_TRUE(api_apply_transf(block.body, translate_transf(vector(minus_zero, third, seventeen_digits))).ok());
    new ID_ATTRIB(block.face(0), 4);
    // A tolerant edge and vertex, their tolerance an awkward real.
    EDGE* tolerant = block.face(0)->loop()->start()->edge();
    set_tolerance(tolerant, third * 1e-3);
    set_tolerance(tolerant->start(), seventeen_digits * 1e-3);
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
    ENTITY_LIST geometry = awkward_geometry();
    for (int i = 0; i < geometry.count(); ++i) model.save(geometry[i]);
    const plane ground(position(0, 0, 0), unit_vector(0, 0, 1));
    model.save(new PCURVE(pcurve(bs2_curve_make_line(par_pos(minus_zero, third), par_pos(1.0, seventeen_digits)),
                                 0.0, ground)));
    const position awkward(minus_zero, smallest_subnormal, seventeen_digits);
    model.save(new WCS(awkward, unit_vector(1, 0, 0), unit_vector(0, 1, 0)));
}

ROUND_TRIP_BUILDER(kernel_element_mesh) { model.save(grid_patch().face()); }
