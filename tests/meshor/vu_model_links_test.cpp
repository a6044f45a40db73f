/*
 * Checks how mesh nodes are tied to model points and coedges, how those ties yield coordinates,
 * and how a parameter line is met with an edge curve. Resolving a node draws on the uses around
 * its vertex: a cached position comes first, then the linked chain point, then the surface, while
 * the normal is taken from the surface. The later tests cover the numeric side, from the closest
 * approach of two straight lines to the search along a curve, including what each leaves in its
 * outputs when it fails.
 */
#include "mesh_engine/vu_model_links.hxx"
#include "mesh_engine/vu_boundary_split.hxx"

#include <gtest/gtest.h>

#include <cmath>

#include "meshor/faceter_attribs.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/plane.hxx"
#include "solcore/straight.hxx"
#include "solcore/topology.hxx"
#include "vu_test_shapes.hxx"
#include "mesh_engine/par_values.hxx"
#include "mesh_engine/vu_graph.hxx"
#include "output/face_output.hxx"
#include "pipeline/boundary_exchange.hxx"

namespace {

// Compares without tolerance on purpose: a position that was copied matches exactly, while one
// recomputed from the surface would not.
bool identical(const position& a, const position& b) {
    return a.x() == b.x() && a.y() == b.y() && a.z() == b.z();
}

// A unit square loop in the plane z = 2 whose exterior uses carry chain points and whose
// interior uses carry a coedge.
struct LinkedSquare {
    YF_VU_SET set;
    vu_polygon square;
    YF_POINT points[4];
    // A model entity, so the destructor gives it up through lose() and a flush instead of delete.
    PLANE* surface = new PLANE(position(0, 0, 2), unit_vector(0, 0, 1));

    LinkedSquare() {
        square = make_vu_polygon(set, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true, false);
        for (int i = 0; i < 4; ++i) {
            // Chain points lie a little off the surface, so a test can tell them apart.
            points[i].set_position(position(10 + i, 0, 0));
            // The node stores the address of the array element, so a LinkedSquare must not be
            // copied or moved while its set is in use.
            yf_install_model_ptr(square.outside[i], &points[i]);
        }
    }
    ~LinkedSquare() {
        surface->lose();
        flush_lost_entities();
    }
};

}  // namespace

TEST(VuModelLinks, InstalledPointersReadBackByKind) {
    YF_VU_SET set;
    vu_polygon p = make_vu_polygon(set, {{0, 0}, {1, 0}, {0, 1}}, true, false);
    YF_POINT point;
    COEDGE* coedge = reinterpret_cast<COEDGE*>(&point);  // only its address is stored
    yf_install_model_ptr(p.outside[0], &point);
    yf_install_model_ptr(p.inside[0], coedge);
    EXPECT_EQ(yf_model_point(p.outside[0]), &point);
    EXPECT_EQ(yf_model_coedge(p.inside[0]), coedge);
    // Asking for the other kind of link gives null, not the stored address under a wrong type.
    EXPECT_EQ(yf_model_coedge(p.outside[0]), nullptr);
    // The cast selects the coedge overload; a bare nullptr would fit the point overload equally
    // well. Installing null clears the link.
    yf_install_model_ptr(p.inside[0], static_cast<COEDGE*>(nullptr));
    EXPECT_EQ(p.inside[0]->get_model_ptr(), 0ul);
}

TEST(VuModelLinks, VertexLoopSearchFindsBothSides) {
    LinkedSquare s;
    for (int i = 0; i < 4; ++i) {
        for (YF_VU_NODE* from : {s.square.inside[i], s.square.outside[i]}) {
            // Both results are reset on each pass, so an answer left from the previous start node
            // cannot satisfy the checks.
            YF_VU_NODE *exterior = nullptr, *interior = nullptr;
            EXPECT_EQ(yf_search_vertex_loop_pointers(from, exterior, interior), 1);
            EXPECT_EQ(exterior, s.square.outside[i]);
            EXPECT_EQ(interior, s.square.inside[i]);
        }
    }
}

TEST(VuModelLinks, FirstResolutionTakesTheEdgePointAndThenKeepsTheCache) {
    LinkedSquare s;
    PAR_POS uv;
    position pos;
    unit_vector normal;
    // Corner 2 is at (1, 1) with its chain point at x = 10 + 2 = 12. The surface itself would give
    // z = 2, so the two sources cannot be confused.
    ASSERT_EQ(yf_resolve_coordinates(&s.set, s.surface, 1, s.square.inside[2], uv, pos, normal), 1);
    EXPECT_TRUE(identical(pos, position(12, 0, 0)));  // the chain point, not the surface point
    EXPECT_EQ(uv.u, 1.0);
    EXPECT_EQ(uv.v, 1.0);
    EXPECT_NEAR(normal.z(), 1.0, 1e-12);

    // A cached position wins over the chain point; the normal is always the surface's.
    s.square.outside[1]->set_pos_and_normal(position(7, 7, 7), unit_vector(0, 1, 0));
    // The cache was filled on the exterior use but the interior use is resolved, so a position
    // cached on either side serves the vertex. The chain point would have given (11, 0, 0).
    ASSERT_EQ(yf_resolve_coordinates(&s.set, s.surface, 1, s.square.inside[1], uv, pos, normal), 1);
    EXPECT_TRUE(identical(pos, position(7, 7, 7)));
    EXPECT_NEAR(normal.z(), 1.0, 1e-12);
}

TEST(VuModelLinks, ExteriorUseResolvesWithItsInteriorPartnersParameters) {
    LinkedSquare s;
    s.square.outside[1]->set_par_pos(0.0, 0.75);  // (0, t) of the edge
    PAR_POS uv;
    position pos;
    unit_vector normal;
    ASSERT_EQ(yf_resolve_coordinates(&s.set, s.surface, 1, s.square.outside[1], uv, pos, normal), 1);
    // The answer is corner 1 of the square, (1, 0). The exterior node's own (0, 0.75) is a place
    // along the edge and would be wrong as surface parameters.
    EXPECT_EQ(uv.u, 1.0);
    EXPECT_EQ(uv.v, 0.0);
}

TEST(VuModelLinks, ReversedSenseTurnsTheNormalAndUnlinkedUsesTakeTheSurface) {
    LinkedSquare s;
    // With the chain point unlinked and nothing cached, the position has to come from the plane at
    // z = 2.
    yf_install_model_ptr(s.square.outside[3], static_cast<YF_POINT*>(nullptr));
    PAR_POS uv;
    position pos;
    unit_vector normal;
    ASSERT_EQ(yf_resolve_coordinates(&s.set, s.surface, -1, s.square.inside[3], uv, pos, normal), 1);
    EXPECT_NEAR(normal.z(), -1.0, 1e-12);
    EXPECT_NEAR(pos.z(), 2.0, 1e-12);
    // Resolving also stores the position in the node, so later calls find it there.
    EXPECT_TRUE(identical(s.square.inside[3]->get_pos(), pos));
    // A missing surface is refused with 0 even though this node now has a cached position, since
    // the normal still needs the surface.
    EXPECT_EQ(yf_resolve_coordinates(&s.set, nullptr, 1, s.square.inside[3], uv, pos, normal), 0);
}

TEST(VuBoundarySplit, ClosestApproachOfTwoLines) {
    double a = 9, b = 9;
    // The lines need not meet: at a = 3 and b = 1 they are still 1 apart in z. The parameters
    // count multiples of the direction vectors, so b is 1 although that step is 2 long.
    ASSERT_EQ(closest_approach(position(0, 0, 0), vector(1, 0, 0), position(3, -2, 1),
                               vector(0, 2, 0), a, b), 1);
    EXPECT_DOUBLE_EQ(a, 3.0);
    EXPECT_DOUBLE_EQ(b, 1.0);
    // Opposite directions count as parallel too. There is no single answer, so the result is 0.
    EXPECT_EQ(closest_approach(position(0, 0, 0), vector(1, 0, 0), position(0, 1, 0),
                               vector(-2, 0, 0), a, b), 0);
    EXPECT_DOUBLE_EQ(a, 3.0);  // untouched
}

TEST(VuBoundarySplit, ParameterLineMeetsACircle) {
    const plane surf(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0));
    const ellipse circle(position(0, 0, 0), unit_vector(0, 0, 1), vector(5, 0, 0), 1.0);
    // The line u = 3 meets the circle of radius 5 at (3, 4).
    const PAR_POS start = [&] {
        // The start is obtained by inverting a model point, so the test does not depend on how the
        // plane lays out its parameters.
        const par_pos uv = surf.param(position(3, 0, 0));
        return PAR_POS(uv.u, uv.v);
    }();
    const position up = surf.eval_position(par_pos(start.u, start.v + 1));
    // The line must head for positive y, where the expected crossing lies; the sign comes from the
    // probe one step along v.
    const PAR_VEC direction(0.0, up.y() > 0 ? 1.0 : -1.0);
    PAR_POS found;
    double t = 0, distance = 1;
    position on_surface, on_curve;
    // The guess 0.8 is near the root at about 0.927. The limits 0 to 1.5 shut out the other
    // crossing, (3, -4), at about -0.927.
    ASSERT_EQ(cur_pline_int(40, surf, start, direction, 1, circle, 0.8, 0.0, 1.5, 1, found, t,
                            distance, on_surface, on_curve), 1);
    EXPECT_NEAR(t, std::atan2(4.0, 3.0), 1e-9);
    EXPECT_NEAR(on_curve.x(), 3.0, 1e-9);
    EXPECT_NEAR(on_curve.y(), 4.0, 1e-9);
    EXPECT_LT(distance, 1e-9);
}

TEST(VuBoundarySplit, ParallelLineAndCurveStopUnconvergedAtTheStart) {
    const plane surf(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0));
    const straight line(position(0, 1, 0), unit_vector(1, 0, 0));
    PAR_POS found(9, 9);
    double t = 0, distance = 0;
    position on_surface, on_curve;
    // Neither the line along u at y = 0 nor the curve at y = 1 can close the gap. Unlike
    // closest_approach, a failed search does write its outputs: the start, the guess, and the
    // distance from (0, 0) to (0.5, 1), the root of 0.25 + 1. Only the returned 0 tells them from
    // a solution.
    EXPECT_EQ(cur_pline_int(40, surf, PAR_POS(0, 0), PAR_VEC(1, 0), 1, line, 0.5, 0.0, 2.0, 1,
                            found, t, distance, on_surface, on_curve), 0);
    EXPECT_EQ(found.u, 0.0);
    EXPECT_EQ(found.v, 0.0);
    EXPECT_EQ(t, 0.5);
    EXPECT_NEAR(distance, std::sqrt(1.25), 1e-12);
}

TEST(VuBoundarySplit, CurveParameterStaysWithinItsLimits) {
    const plane surf(position(0, 0, 0), unit_vector(0, 0, 1), vector(1, 0, 0));
    const straight line(position(0, 0, 0), unit_vector(0, 1, 0));
    PAR_POS found;
    double t = 0, distance = 0;
    position on_surface, on_curve;
    // The line u = 3 meets the y axis nowhere: t is held to the limits given in either order.
    const par_pos uv = surf.param(position(3, 0, 0));
    // The result is ignored, because only the range of t is at issue; the limits are passed as 2
    // then 0.
    cur_pline_int(5, surf, PAR_POS(uv.u, uv.v), PAR_VEC(0, 1), 1, line, 0.5, 2.0, 0.0, 1, found,
                  t, distance, on_surface, on_curve);
    EXPECT_GE(t, 0.0);
    EXPECT_LE(t, 2.0);
}
