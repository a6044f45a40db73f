// Edge convexity from the face normals at a point of the edge: with D the direction of the
// edge's first coedge and N1, N2 the outward normals of its face and its partner's face, the
// edge is convex when (N1 x N2) . D > 0. Where the normals agree (smooth) or oppose (cusp)
// within the tolerance, the normals are taken again a little way into each face, and the same
// test on those tells which way the faces bend.

#include <cmath>

#include "crossor/edge_convexity.hxx"
#include "solcore/curve.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_differentials.hxx"

namespace {

// How far into the faces the second look goes, relative to the model's distance tolerance:
// far enough that the normals' change there outweighs the rounding of point inversion.
constexpr double offset_in_resabs = 1000.0;

bool outward_normal(FACE* face, const position& p, unit_vector& normal) {
    if (face == nullptr || face->geometry() == nullptr || !face->geometry()->has_equation()) return false;
    normal = face->geometry()->equation().point_normal(p);
    if (normal.len() == 0.0) return false;
    if (face->sense() == REVERSED) normal = unit_vector(-normal);
    return true;
}

FACE* face_of(COEDGE* c) {
    LOOP* l = c ? c->loop() : nullptr;
    return l ? l->face() : nullptr;
}

}  // namespace

const char* bl_ed_convexity_name(bl_ed_convexity cvx) {
    static const char* names[] = {"undefined", "convex", "concave", "convex_smooth", "concave_smooth",
                                  "smooth", "convex_cusp", "concave_cusp", "cusp"};
    const int i = static_cast<int>(cvx);
    return i >= 0 && i <= 8 ? names[i] : nullptr;
}

bl_ed_convexity bl_edge_param_convex(EDGE* edge, double param, double smooth_tol) {
    if (edge == nullptr || edge->geometry() == nullptr || !edge->geometry()->has_equation())
        return bl_ed_undefined_cvxty;
    COEDGE* c1 = edge->coedge();
    COEDGE* c2 = c1 ? c1->partner() : nullptr;
    if (c2 == nullptr || c2 == c1 || c2->partner() != c1) return bl_ed_undefined_cvxty;  // not two faces
    FACE* f1 = face_of(c1);
    FACE* f2 = face_of(c2);
    const position p = edge_param_pos(edge, param);
    unit_vector n1, n2;
    if (!outward_normal(f1, p, n1) || !outward_normal(f2, p, n2)) return bl_ed_undefined_cvxty;
    unit_vector d = edge_param_dir(edge, param);
    if (c1->sense() == REVERSED) d = unit_vector(-d);
    const double tol = smooth_tol > 0.0 ? smooth_tol : resnor;
    const double turn = (n1 * n2) % d;
    if (std::fabs(turn) > tol) return turn > 0.0 ? bl_ed_convex : bl_ed_concave;
    const bool cusp = (n1 % n2) < 0.0;
    // Into face 1 is left of its coedge seen from outside (n1 x d); into face 2 likewise with
    // its coedge running the other way.
    const double h = offset_in_resabs * resabs;
    const position q1 = p + h * normalise(n1 * d);
    const position q2 = p + h * normalise(n2 * vector(-d));
    unit_vector m1, m2;
    if (!outward_normal(f1, q1, m1) || !outward_normal(f2, q2, m2))
        return cusp ? bl_ed_cusp : bl_ed_smooth;
    const double bend = (m1 * m2) % d;
    // The bend over the offset is of order h times the curvature difference; below the
    // rounding of the normals it counts as none.
    const double bend_tol = 1e3 * resnor;
    if (cusp) return bend > bend_tol ? bl_ed_convex_cusp : bend < -bend_tol ? bl_ed_concave_cusp : bl_ed_cusp;
    return bend > bend_tol ? bl_ed_convex_smooth : bend < -bend_tol ? bl_ed_concave_smooth : bl_ed_smooth;
}

bl_ed_convexity bl_edge_mid_convex(EDGE* edge) { return bl_edge_mid_cvx(edge, 0.0); }

bl_ed_convexity bl_edge_mid_cvx(EDGE* edge, double smooth_tol) {
    if (edge == nullptr) return bl_ed_undefined_cvxty;
    const double mid = 0.5 * (edge->start_param() + edge->end_param());
    return bl_edge_param_convex(edge, mid, smooth_tol);
}
