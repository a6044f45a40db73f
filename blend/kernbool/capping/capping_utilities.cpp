// Capping helpers that stand on their own: convexity bits, direction against a face corner,
// angle comparison, the open-boundary test of a crossing, the capping face of a coedge and
// the partner ring walk, and trimming a parameter curve.
#include "rondix/capping_utilities.hxx"

#include <cmath>

#include "crossor/edge_convexity.hxx"
#include "crossor/intersections.hxx"
#include "rondix/capping_info.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_differentials.hxx"

// Answers small geometric and topological questions for capping, each from its arguments alone.
// Directions are turned into cosine and sine pairs about a coedge's start and ranked by quadrant,
// without computing an angle, and the sign of the ranking places a direction in or out of a face
// corner. Walks round vertices and partner rings are cut off after 1024 steps, so damaged links
// cannot hang them. The curve trim alone takes over and deletes what it is given.
int cap_edge_convexity(EDGE* edge) { return cap_convexity_bits_of(bl_edge_mid_cvx(edge)); }

// Side and smoothness are separate bits, so a caller can test one without the other: a smooth
// concave edge gives cap_cvx_concave | cap_cvx_smooth. Unlisted values give 0.
int cap_convexity_bits_of(bl_ed_convexity convexity) {
    switch (convexity) {
    case bl_ed_convex: return cap_cvx_convex;
    case bl_ed_concave: return cap_cvx_concave;
    case bl_ed_convex_smooth: return cap_cvx_convex | cap_cvx_smooth;
    case bl_ed_concave_smooth: return cap_cvx_concave | cap_cvx_smooth;
    case bl_ed_smooth: return cap_cvx_smooth;
    case bl_ed_convex_cusp: return cap_cvx_convex | cap_cvx_cusp;
    case bl_ed_concave_cusp: return cap_cvx_concave | cap_cvx_cusp;
    case bl_ed_cusp: return cap_cvx_cusp;
    default: return 0;
    }
}

namespace {

int first_quadrant(double cos1, double sin1, double cos2, double sin2) {
    // Up to about 45 degrees the sine separates angles better, above it the cosine does. 30
    // against 60 degrees compares 0.5 with 0.866 and gives -1; 80 against 60 compares cosines 0.17
    // and 0.5 and gives 1.
    if (sin1 < 0.707) return sin1 <= sin2 ? -1 : 1;
    (void)sin2;
    return cos1 < cos2 ? 1 : -1;
}

int upper_half(double cos1, double sin1, double cos2, double sin2) {
    if (cos1 >= 0 && cos2 >= 0) return first_quadrant(cos1, sin1, cos2, sin2);
    if (cos1 > 0 || cos2 > 0) return cos1 >= 0 ? -1 : 1;
    // Mirroring into the first quadrant reverses the order, hence the minus: 120 against 150
    // degrees becomes 60 against 30, which gives 1, so the result is -1.
    return -first_quadrant(-cos1, sin1, -cos2, sin2);
}

}  // namespace

// Orders two directions by angle from 0 up to 360 degrees: -1 when the first is smaller, 1 when
// larger, 0 when they agree. The positive dot product keeps opposite directions, whose cross term
// is also zero, from counting as equal.
int cap_compare_angles(double cos1, double sin1, double cos2, double sin2, double tol) {
    if (cos1 * cos2 + sin1 * sin2 > 0 && std::fabs(sin1 * cos2 - cos1 * sin2) <= tol) return 0;
    if (sin1 >= 0 && sin2 >= 0) return upper_half(cos1, sin1, cos2, sin2);
    if (sin1 >= 0) return -1;
    if (sin2 >= 0) return 1;
    return -upper_half(cos1, -sin1, cos2, -sin2);
}

// Measures dir and the way back along the previous coedge as angles from x's start direction about
// the face normal; a smaller angle for dir means into the face. With a square corner, dir at 45
// degrees comes before 90 and lies inside, at 270 it lies outside. The two early tests are needed
// because a direction just short of x would otherwise rank near 360 degrees.
cap_dir_face_containment cap_dir_compute_face_containment(const unit_vector& dir, COEDGE* x, double tol) {
    unit_vector d1 = coedge_start_dir(x);
    unit_vector d0 = -coedge_end_dir(x->previous());
    unit_vector n = coedge_start_norm(x);
    if (d1 % d0 > 0 && (d1 * d0).len() < tol) return cap_dir_degenerate;
    if (dir % d1 > 0 && (dir * d1).len() < tol) return cap_dir_along_coedge;
    int c = cap_compare_angles(dir % d1, (d1 * dir) % n, d0 % d1, (d1 * d0) % n, tol);
    return c < 0 ? cap_dir_into_face : c > 0 ? cap_dir_out_of_face : cap_dir_along_previous;
}

// Inside an edge the corner is a half plane, so the sign of one triple product decides. A
// direction straight back along the edge also gives zero and counts as along the coedge.
cap_dir_face_containment cap_dir_compute_face_containment(const unit_vector& dir, COEDGE* c, double t, double tol) {
    unit_vector d = coedge_param_dir(c, t);
    unit_vector n = coedge_param_norm(c, t);
    double m = (d * dir) % n;
    if (m > tol) return cap_dir_into_face;
    if (m < -tol) return cap_dir_out_of_face;
    return cap_dir_along_coedge;
}

int cap_ff_int_on_open_boundary(const face_face_int* r) {
    if (r == nullptr) return 0;
    // The same coedge at the same parameter twice means a point inside an edge; anything else is
    // treated as a vertex.
    if (r->coedge1 == r->coedge2 && r->edge_param == r->edge_param2)
        return r->coedge1 != nullptr && r->coedge1->partner() == nullptr ? 1 : 0;
    return cap_vertex_fan_open(r->coedge2);
}

int cap_vertex_fan_open(COEDGE* start) {
    if (start == nullptr) return 0;
    // Round the vertex: each step to the partner of the previous coedge, at most once round.
    COEDGE* c = start;
    for (int step = 0; step < 1024; ++step) {
        COEDGE* prev = c->previous();
        if (prev == nullptr || prev->partner() == nullptr) return 1;
        c = prev->partner();
        if (c == start) return 0;
    }
    return 0;
}

FACE* cap_get_face(COEDGE* c) {
    if (ATT_CAP_INFO* i = find_cap_att(c); i != nullptr && i->face() != nullptr) return i->face();
    return c->loop() != nullptr ? c->loop()->face() : nullptr;
}

// In a ring a, b, c with a forward, direction 1 from a gives b and any other gives c, found by
// walking until a partner is a. A reversed coedge swaps the two.
COEDGE* cap_partner(COEDGE* c, int dir) {
    if ((dir == 1) == (c->sense() == FORWARD)) return c->partner();
    // The ring's other direction: the coedge whose partner is c, at most once round.
    COEDGE* k = c->partner();
    for (int step = 0; k != nullptr && step < 1024; ++step) {
        if (k->partner() == c) return k;
        k = k->partner();
    }
    return nullptr;
}

// Takes ownership of pc: it is deleted and a new curve returned, so the caller must drop the old
// pointer. Range ends on or beyond the curve's own are ignored: 0.2 to 1.5 on a curve over 0 to 1
// cuts at 0.2 only.
pcurve* cap_trim_pcurve(pcurve* pc, const interval& range) {
    if (pc == nullptr) return nullptr;
    pcurve piece(*pc);
    interval r = piece.param_range();
    if (r.start_pt() < range.start_pt() && range.start_pt() < r.end_pt()) piece = piece.split(range.start_pt());
    interval r2 = piece.param_range();
    if (r2.start_pt() < range.end_pt() && range.end_pt() < r2.end_pt()) piece.split(range.end_pt());
    delete pc;
    return new pcurve(piece);
}
