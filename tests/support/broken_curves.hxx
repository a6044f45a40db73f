// Intersection edges made broken on purpose, for the tests of the checks that must refuse them:
// the edge's spline bent while its exact points, relaxed from the spline onto the surfaces,
// stay on them where they can reach them.
#pragma once

#include "curvix/bs2_curve.hxx"
#include "curvix/bs3_curve.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"

// The first edge of the entity on an intcurve, null when none.
inline EDGE* first_intcurve_edge(ENTITY* entity) {
    ENTITY_LIST edges;
    get_edges(entity, edges);
    for (int i = 0; i < edges.count(); ++i) {
        auto* e = static_cast<EDGE*>(edges[i]);
        if (e->geometry() != nullptr && e->geometry()->equation().type() == intcurve_type) return e;
    }
    return nullptr;
}

// Moves the middle control point of the intcurve edge's spline by `by`.
inline void bend_intcurve_spline(EDGE* edge, const vector& by) {
    auto& curve = static_cast<intcurve&>(edge->geometry()->equation_for_update());
    int dim = 0, degree = 0, rational = 0, count = 0, knot_count = 0;
    position* points = nullptr;
    double* weights = nullptr;
    double* knots = nullptr;
    bs3_curve_to_array(curve.cur(), dim, degree, rational, count, points, weights, knot_count, knots);
    points[count / 2] += by;
    const int periodic = bs3_curve_periodic(curve.cur());
    bs3_curve bent = bs3_curve_from_ctrlpts(degree, rational, periodic, periodic, count, points, weights, 1e-10,
                                            knot_count, knots, 1e-10);
    delete[] points;
    delete[] weights;
    delete[] knots;
    int_cur& kind = curve.get_int_cur_for_update();
    kind.replace(bent, bs2_curve_copy(kind.pcur1()), bs2_curve_copy(kind.pcur2()));
}
