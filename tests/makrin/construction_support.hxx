// Helpers of the construction-layer tests: picks as rays looking down the working z axis,
// lines made by the layer, and checks on points and edges.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "makrin.hxx"
#include "solcore.hxx"
#include "solcore/picks.hxx"
#include "solcore/wcs.hxx"

// The pick of `entity` at the working-plane point (x, y): a ray through it along -working z.
inline entity_with_ray pick_at(ENTITY* entity, double x, double y) {
    const position on_plane = to_model(position(x, y, 0.0));
    return entity_with_ray(entity, pick_ray(on_plane + 10.0 * wcs_z_axis(), -wcs_z_axis()));
}

// A line of the working plane from (x0, y0) to (x1, y1).
inline EDGE* working_line(double x0, double y0, double x1, double y1) {
    EDGE* line = nullptr;
    EXPECT_TRUE(api_curve_line(to_model(position(x0, y0, 0)), to_model(position(x1, y1, 0)), line).ok());
    return line;
}

inline void expect_at(const position& got, const position& want, double tol = 1e-6) {
    EXPECT_NEAR(got.x(), want.x(), tol);
    EXPECT_NEAR(got.y(), want.y(), tol);
    EXPECT_NEAR(got.z(), want.z(), tol);
}

// The edge's ends in working coordinates.
inline void expect_ends(EDGE* edge, const position& start, const position& end, double tol = 1e-6) {
    expect_at(to_wcs(edge->start_pos()), start, tol);
    expect_at(to_wcs(edge->end_pos()), end, tol);
}

// The length of an edge along its curve.
inline double edge_length(EDGE* edge) {
    const interval r = edge->param_range();
    return std::fabs(edge->geometry()->equation().length(r.start_pt(), r.end_pt()));
}

// Four lines of the working plane overrunning the corners of the rectangle (0, 0) to (4, 3), and
// the chain picks inside the rectangle, bottom, right, top, left.
struct overrunning_rectangle {
    EDGE* bottom = working_line(-1, 0, 5, 0);
    EDGE* right = working_line(4, -1, 4, 4);
    EDGE* top = working_line(5, 3, -1, 3);
    EDGE* left = working_line(0, 4, 0, -1);
    entity_with_ray picks[4] = {pick_at(bottom, 2, 0), pick_at(right, 4, 1.5), pick_at(top, 2, 3),
                                pick_at(left, 0, 1.5)};
};
