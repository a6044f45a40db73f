// The triangle distance kit of the clearance search: squared distances between points, lines,
// planes, boxes and triangles, and the disqualification rule against the best distance so far.
// Degenerate triangles and zero-length segments: docs/clearance.md, "Triangle distance kit".
#include "gapsor/triangle_distance.hxx"

#include <cmath>

#include "solcore/tolerance.hxx"

// The corners are transformed before they are boxed, so the box is aligned with the axes of the
// target frame and tight around the triangle there.
box Triangle::make_box(const transf& t) const {
    box b(p1 * t);
    b |= p2 * t;
    b |= p3 * t;
    return b;
}

unit_vector Triangle::normal() const { return normalise((p2 - p1) * (p3 - p1)); }

position Triangle::centroid() const {
    return {(p1.x() + p2.x() + p3.x()) / 3.0, (p1.y() + p2.y() + p3.y()) / 3.0, (p1.z() + p2.z() + p3.z()) / 3.0};
}

void Triangle::debug(FILE* fp, const char* title) const {
    if (fp == nullptr) return;
    std::fprintf(fp, "%s\n", title != nullptr ? title : "");
    std::fprintf(fp, "p1  %g  %g  %g\n", p1.x(), p1.y(), p1.z());
    std::fprintf(fp, "p2  %g  %g  %g\n", p2.x(), p2.y(), p2.z());
    std::fprintf(fp, "p3  %g  %g  %g\n", p3.x(), p3.y(), p3.z());
}

double wvk_len2(const vector& v) { return v.x() * v.x() + v.y() * v.y() + v.z() * v.z(); }

double wvk_distance2(const position& a, const position& b) {
    const double dx = a.x() - b.x(), dy = a.y() - b.y(), dz = a.z() - b.z();
    return dx * dx + dy * dy + dz * dz;
}

position wvk_centroid(const box& b) { return interpolate(0.5, b.low(), b.high()); }

// The operator % is the dot product, so u must have unit length for the step along the line to be
// right. With p (3, 4, 0), o the origin and u (1, 0, 0) the step is 3 and the foot (3, 0, 0), at
// squared distance 16. A zero u gives o itself.
position wvk_cls_pt_on_line(const position& p, const position& o, const unit_vector& u) {
    return o + ((p - o) % u) * u;
}

double wvk_dist2_pt_line(const position& p, const position& o, const unit_vector& u, position& foot) {
    foot = wvk_cls_pt_on_line(p, o, u);
    return wvk_len2(p - foot);
}

// Takes away the part of p - o that runs along n, which must be of unit length; a zero n returns p
// unchanged.
position wvk_cls_pt_on_plane(const position& p, const position& o, const unit_vector& n) {
    return p - ((p - o) % n) * n;
}

double wvk_dist2_pt_plane(const position& p, const position& o, const unit_vector& n, position& foot) {
    foot = wvk_cls_pt_on_plane(p, o, n);
    return wvk_len2(foot - p);
}

// Expects x to lie on the line of a and b already. The projection is compared with the squared
// length, which avoids a division: for a segment of length 2 the allowed range is 0 to 4. Both
// ends count as inside, and when a equals b the range shrinks to 0, which passes.
int wvk_pt_in_seg(const position& x, const position&, const unit_vector&, const position& a, const position& b) {
    const double along = (x - a) % (b - a);
    return along >= 0.0 && along <= wvk_len2(b - a) ? 1 : 0;
}

double wvk_dist2_line_line(const position& p1, const unit_vector& u1, const position& p2, const unit_vector& u2,
                           position& c1, position& c2) {
    // The parallel test is made on the cross product itself: normalised, a short cross product
    // would pass as a unit one, and a zero-length direction (a segment of no length) gives zero.
    const vector cross = u1 * u2;
    // Parallel lines have no single closest pair, so p1 is taken and its foot on the second line.
    if (cross.len() < resnor) {
        c1 = p1;
        return wvk_dist2_pt_line(p1, p2, u2, c2);
    }
    const unit_vector n = normalise(cross);
    const double d = std::fabs((p2 - p1) % n);
    // The second line is projected into the first line's plane, where c lies on it and w is its
    // direction. In the example c is (2, -3, 0) and w is (0, 1, 0).
    const position c = wvk_cls_pt_on_plane(p2, p1, n);
    const position e = wvk_cls_pt_on_plane(p2 + u2, p1, n);
    const unit_vector w = normalise(e - c);
    const unit_vector m = normalise(u1 * n);
    const double t = (m % (p1 - c)) / (m % u2);
    c1 = c + t * w;
    c2 = wvk_cls_pt_on_plane(c1, p2, n);
    return d * d;
}

int wvk_inter_line_plane(const position& p, const unit_vector& u, const position& o, const unit_vector& n,
                         position& x) {
    // A line parallel to the plane, even one lying in it, returns 0 and leaves x as it was; this
    // also keeps the division below away from zero.
    const double along = n % u;
    if (std::fabs(along) < resnor) return 0;
    x = p + ((n % (o - p)) / along) * u;
    return 1;
}

// Each interval must be given low end first. Intervals 5 to 7 and 1 to 3 are 2 apart; touching or
// overlapping ones give 0.
double wvk_inter_interval_distance(double a0, double a1, double b0, double b1) {
    if (a0 > b1) return a0 - b1;
    if (b0 > a1) return b0 - a1;
    return 0.0;
}

double wvk_pt_box_distance2(const position& p, const box& b) {
    double sum = 0.0;
    for (int i = 0; i < 3; ++i) {
        const double c = p.coordinate(i);
        // The point is treated as an interval of no length, so an axis on which it lies within the
        // box adds nothing to the sum.
        const double gap = wvk_inter_interval_distance(c, c, b.range(i).low(), b.range(i).high());
        sum += gap * gap;
    }
    return sum;
}

double wvk_box_box_distance2(const box& a, const box& b) {
    double sum = 0.0;
    for (int i = 0; i < 3; ++i) {
        const double gap =
            wvk_inter_interval_distance(a.range(i).low(), a.range(i).high(), b.range(i).low(), b.range(i).high());
        sum += gap * gap;
    }
    return sum;
}

int wvk_dist2_disqualify(double d2, double best) {
    // wvk_huge means that no pair has been found yet, so every distance is accepted.
    if (best == wvk_huge) return 0;
    if (d2 >= best) return 1;
    // sqrt(best) - sqrt(d2) ~ (best - d2) / (2 sqrt(best)): an improvement below about resabs.
    const double gain = best - d2;
    // With best 4 the test rejects a gain below 4 resabs, which would shorten the distance itself
    // from 2 by less than about resabs.
    return gain * gain < 4.0 * resabs * resabs * best ? 1 : 0;
}

// No two points inside the boxes can be closer than the boxes are, so a result of 1 lets the
// contents be skipped.
int wvk_box_disqualify(const box& a, const box& b, double best) {
    return wvk_dist2_disqualify(wvk_box_box_distance2(a, b), best);
}

void wvk_extract_tri_plane(const Triangle& t, position& o, unit_vector& x, unit_vector& y, unit_vector& n) {
    o = t.p1;
    x = normalise(t.p2 - t.p1);
    // This cross product runs opposite to Triangle::normal, and y, derived from it, points away
    // from p3. The frame is still right-handed and squared distances do not depend on the side.
    n = normalise((t.p3 - t.p1) * x);
    y = normalise(n * x);
}

namespace {

// A triangle whose corners do not span a plane has no frame; its edges alone describe it.
bool has_frame(const unit_vector& n) { return wvk_len2(n) > 0.5; }

// The transform from model space into the triangle's frame, where it lies in z = 0; false for a
// degenerate triangle.
bool into_triangle_frame(const Triangle& t, transf& into) {
    position o;
    unit_vector x, y, n;
    wvk_extract_tri_plane(t, o, x, y, n);
    if (!has_frame(n)) return false;
    // The inverse takes p1 to the origin and p2 onto the x axis.
    into = coordinate_transf(o, x, y).inverse();
    return true;
}

// Dropping z projects the point squarely onto the triangle's plane, so the caller must deal with
// the height above it.
Wvk_pt2 planar(const position& p, const transf& t) {
    const position q = p * t;
    return {q.x(), q.y()};
}

// Holds references to the caller's best distance and points, so each accepted offer at once
// tightens the limit for the next one. The distance and both points change together.
struct improvement {
    double& best;
    position& q1;
    position& q2;
    int found = 0;

    void offer(double d2, const position& a, const position& b) {
        if (wvk_dist2_disqualify(d2, best)) return;
        best = d2;
        q1 = a;
        q2 = b;
        found = 1;
    }
};

void improve_seg_seg(const position& a1, const position& b1, const position& a2, const position& b2,
                     improvement& record) {
    // Only the starts a1 and a2 are tried as corners. The caller goes through all edge pairs of
    // two closed triangles, where every corner is the start of one edge, so no corner pair or
    // corner-to-edge distance is missed.
    record.offer(wvk_len2(a1 - a2), a1, a2);
    const unit_vector u1 = normalise(b1 - a1);
    const unit_vector u2 = normalise(b2 - a2);
    position f1, f2;
    double d2 = wvk_dist2_pt_line(a1, a2, u2, f2);
    if (wvk_pt_in_seg(f2, a2, u2, a2, b2)) record.offer(d2, a1, f2);
    d2 = wvk_dist2_pt_line(a2, a1, u1, f1);
    if (wvk_pt_in_seg(f1, a1, u1, a1, b1)) record.offer(d2, f1, a2);
    position c1, c2;
    d2 = wvk_dist2_line_line(a1, u1, a2, u2, c1, c2);
    // The closest points of the infinite lines count only when both fall within their segments;
    // otherwise the closest pair involves an end point.
    if (wvk_pt_in_seg(c1, a1, u1, a1, b1) && wvk_pt_in_seg(c2, a2, u2, a2, b2)) record.offer(d2, c1, c2);
}

// The segment a..b against the triangle's interior; qs (on the segment) and qt (on the triangle)
// are the record's outputs in that order.
void improve_seg_tri(const position& a, const position& b, const Triangle& t, double& best, position& qs,
                     position& qt, int& found) {
    position o;
    unit_vector x, y, n;
    wvk_extract_tri_plane(t, o, x, y, n);
    if (!has_frame(n)) return;
    improvement record{best, qs, qt};
    position f;
    const double d2 = wvk_dist2_pt_plane(a, o, n, f);
    // The distance is tested first because wvk_pt_in_tri has to build a frame and its inverse.
    if (!wvk_dist2_disqualify(d2, best) && wvk_pt_in_tri(f, t)) record.offer(d2, a, f);
    if (best > resabs * resabs) {
        const unit_vector u = normalise(b - a);
        position hit;
        if (wvk_inter_line_plane(a, u, o, n, hit) && wvk_pt_in_seg(hit, a, u, a, b) && wvk_pt_in_tri(hit, t)) {
            // A crossing is stored directly and not through offer, which would turn down the step
            // to 0 when best is between resabs squared and four times that.
            best = 0.0;
            qs = hit;
            qt = hit;
            record.found = 1;
        }
    }
    found |= record.found;
}

}  // namespace

// Both boxes are made in the frame of t2, where t2 is flat, so a gap along its normal shows in
// full. A degenerate t2 gives 0, meaning the pair must still be examined.
int wvk_triangle_disqualify(Triangle& t1, Triangle& t2, double best) {
    transf into;
    if (!into_triangle_frame(t2, into)) return 0;
    return wvk_dist2_disqualify(wvk_box_box_distance2(t1.make_box(into), t2.make_box(into)), best);
}

int wvk_pt_in_tri(const position& p, const Triangle& t) {
    transf into;
    if (!into_triangle_frame(t, into)) return 0;
    const Wvk_pt2 corner1 = planar(t.p1, into);
    // The first corner is repeated at the end because wvk_pt_in_poly walks consecutive points and
    // does not close the polygon itself.
    const Wvk_pt2 polygon[4] = {corner1, planar(t.p2, into), planar(t.p3, into), corner1};
    return wvk_pt_in_poly(planar(p, into), polygon, 4);
}

int wvk_pt_in_poly(const Wvk_pt2& p, const Wvk_pt2* poly, int count) {
    int crossings = 0;
    for (int i = 0; i + 1 < count; ++i) {
        // The lower end of an edge counts as outside it, so a vertex is never counted twice and
        // horizontal edges never reach the intersection.
        if (p.y == std::fmin(poly[i].y, poly[i + 1].y)) continue;
        Wvk_pt2 x;
        // Counts the edges crossed to the left of p; an odd number means inside. For corners (0,
        // 0), (4, 0), (0, 4) and p (1, 1) the edges are met at x = 3 and x = 0, only the second is
        // to the left, and the result is 1.
        if (wvk_non_horiz_seg_intersects_horiz_line(poly[i], poly[i + 1], p.y, x) && x.x < p.x) ++crossings;
    }
    return crossings % 2 == 1 ? 1 : 0;
}

int wvk_non_horiz_seg_intersects_horiz_line(const Wvk_pt2& s1, const Wvk_pt2& s2, double y, Wvk_pt2& x) {
    if ((s1.y > y && s2.y > y) || (s1.y < y && s2.y < y)) return 0;
    // The division needs ends of different height, which the caller ensures by passing over
    // horizontal edges.
    x = {s1.x + (y - s1.y) * (s2.x - s1.x) / (s2.y - s1.y), y};
    return 1;
}

unit_vector wvk_ortho_vec(const unit_vector& v) {
    const vector x_axis(1.0, 0.0, 0.0);
    // The cross product with the x axis would vanish for a direction along it, so the y axis is
    // used there.
    const bool along_x = (v - x_axis).len() <= resnor || (v + x_axis).len() <= resnor;
    const vector axis = along_x ? vector(0.0, 1.0, 0.0) : x_axis;
    return normalise(v * axis);
}

int wvk_improve_dist2_tri_tri(const Triangle& t1, const Triangle& t2, double& best, position& q1, position& q2) {
    const position c1[4] = {t1.p1, t1.p2, t1.p3, t1.p1};
    const position c2[4] = {t2.p1, t2.p2, t2.p3, t2.p1};
    improvement record{best, q1, q2};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) improve_seg_seg(c1[i], c1[i + 1], c2[j], c2[j + 1], record);
    int found = record.found;
    // Edges against edges cannot see a corner above the other triangle's interior or an edge
    // piercing it, so both directions are tried here. In the second loop the segment belongs to
    // t2, hence q2 comes before q1.
    for (int i = 0; i < 3; ++i) improve_seg_tri(c1[i], c1[i + 1], t2, best, q1, q2, found);
    for (int j = 0; j < 3; ++j) improve_seg_tri(c2[j], c2[j + 1], t1, best, q2, q1, found);
    return found;
}
