// Analytic face makers: one free face (no shell, no body) on a plane, cone, sphere or torus,
// with its loops, coedges, edges, curves, vertices and points, and their public functions.
// The makers raise errors of makrin_face_errmod before making anything; the caller owns the
// face. Choices of the makers are written in docs/makrin.md ("Face makers").
#pragma once

#include "makrin/export.hxx"

#include "solcore/errors.hxx"
#include "solcore/outcome.hxx"
#include "solcore/values.hxx"

class FACE;

// "makrin/zq_husk/face".
extern MAKRIN_API message_module makrin_face_errmod;
enum makrin_face_error {
    ZERO_TORUS = 0,
    ZERO_CONE = 1,
    INVALID_HALF_ANGLE = 2,
    ZERO_SPHERE = 3,
    ZERO_PLANE = 4,
    PLANE_NORMAL_ZERO = 5
};

// The parallelogram p0, p2, p0 + (p1 - p0) + (p2 - p0), p1, bounded in that order, on the plane
// through p0 with normal (p2 - p0) x (p1 - p0).
MAKRIN_API FACE* make_plface(const position& p0, const position& p1, const position& p2);

// A face on the cone with base ellipse (centre, normal, major axis, ratio) and half-angle
// (sine, cosine), between the angles start and end about the axis (radians from the major
// axis), reaching height along the normal (the other side for a negative height). Frustums,
// cylinders, faces ending at the apex and flat discs or sectors.
MAKRIN_API FACE* make_cnface(const position& centre, const unit_vector& normal, const vector& major_axis, double ratio,
                             double sine, double cosine, double start, double end, double height);

// A face on the sphere about centre, between two latitudes and two longitudes (radians; the
// longitude measured about the pole from the reference direction).
MAKRIN_API FACE* make_spface(const position& centre, double radius, const unit_vector& reference,
                             const unit_vector& pole, double latitude_low, double latitude_high, double longitude_low,
                             double longitude_high);

// A face on the torus about centre and normal with major radius `major` (negative for a lemon)
// and minor radius `minor`, between u low and u high around the tube and v low and v high about
// the axis, v counted from the v parameter of `origin`. Null when the normal has no length.
MAKRIN_API FACE* make_trface(const position& centre, const unit_vector& normal, double major, double minor,
                             const position& origin, double u_low, double u_high, double v_low, double v_high);

MAKRIN_API outcome api_make_plface(const position& p0, const position& p1, const position& p2, FACE*& face);
MAKRIN_API outcome api_make_cnface(const position& centre, const unit_vector& normal, const vector& major_axis,
                                   double ratio, double sine, double cosine, double start, double end, double height,
                                   FACE*& face);
MAKRIN_API outcome api_make_spface(const position& centre, double radius, const unit_vector& reference,
                                   const unit_vector& pole, double latitude_low, double latitude_high,
                                   double longitude_low, double longitude_high, FACE*& face);
MAKRIN_API outcome api_make_trface(const position& centre, const unit_vector& normal, double major, double minor,
                                   const position& origin, double u_low, double u_high, double v_low, double v_high,
                                   FACE*& face);
