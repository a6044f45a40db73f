// The clearance search's geometry kit: triangles, squared distances between points, lines,
// planes, boxes and intervals, the rule that tells whether a candidate can still improve the best
// squared distance, the closest pair of two triangles, and point-in-triangle and point-in-polygon
// tests. Everything is in squared distances. Degenerate input is described in docs/clearance.md.
#pragma once

#include "gapsor/export.hxx"

#include <cfloat>
#include <cstdio>

#include "solcore/values.hxx"

// The "nothing found yet" value of a best squared distance.
inline constexpr double wvk_huge = DBL_MAX;

class GAPSOR_API Triangle {
  public:
    position p1, p2, p3;

    Triangle() = default;
    Triangle(const position& a, const position& b, const position& c) : p1(a), p2(b), p3(c) {}
    explicit Triangle(const position corners[3]) : p1(corners[0]), p2(corners[1]), p3(corners[2]) {}
    Triangle(const Triangle&) = default;
    Triangle& operator=(const Triangle&) = default;

    // The box of the three corners, each mapped by the transform.
    box make_box(const transf& t) const;
    // normalise((p2 - p1) x (p3 - p1)); the zero vector for a degenerate triangle.
    unit_vector normal() const;
    position centroid() const;
    void debug(FILE* fp, const char* title) const;
};

struct GAPSOR_API Wvk_pt2 {
    double x = 0.0;
    double y = 0.0;
};

GAPSOR_API double wvk_len2(const vector& v);
GAPSOR_API double wvk_distance2(const position& a, const position& b);
GAPSOR_API position wvk_centroid(const box& b);
GAPSOR_API position wvk_cls_pt_on_line(const position& p, const position& o, const unit_vector& u);
GAPSOR_API double wvk_dist2_pt_line(const position& p, const position& o, const unit_vector& u, position& foot);
GAPSOR_API position wvk_cls_pt_on_plane(const position& p, const position& o, const unit_vector& n);
GAPSOR_API double wvk_dist2_pt_plane(const position& p, const position& o, const unit_vector& n, position& foot);
// 1 when x projects into the segment a..b (o and u are not used).
GAPSOR_API int wvk_pt_in_seg(const position& x, const position& o, const unit_vector& u, const position& a,
                             const position& b);
GAPSOR_API double wvk_dist2_line_line(const position& p1, const unit_vector& u1, const position& p2,
                                      const unit_vector& u2, position& c1, position& c2);
GAPSOR_API int wvk_inter_line_plane(const position& p, const unit_vector& u, const position& o, const unit_vector& n,
                                    position& x);
GAPSOR_API double wvk_inter_interval_distance(double a0, double a1, double b0, double b1);
GAPSOR_API double wvk_pt_box_distance2(const position& p, const box& b);
GAPSOR_API double wvk_box_box_distance2(const box& a, const box& b);
// 1 when a candidate at squared distance d2 cannot improve best by about resabs or more.
GAPSOR_API int wvk_dist2_disqualify(double d2, double best);
GAPSOR_API int wvk_box_disqualify(const box& a, const box& b, double best);
GAPSOR_API void wvk_extract_tri_plane(const Triangle& t, position& o, unit_vector& x, unit_vector& y, unit_vector& n);
GAPSOR_API int wvk_triangle_disqualify(Triangle& t1, Triangle& t2, double best);
GAPSOR_API int wvk_pt_in_tri(const position& p, const Triangle& t);
GAPSOR_API int wvk_pt_in_poly(const Wvk_pt2& p, const Wvk_pt2* poly, int count);
GAPSOR_API int wvk_non_horiz_seg_intersects_horiz_line(const Wvk_pt2& s1, const Wvk_pt2& s2, double y, Wvk_pt2& x);
GAPSOR_API unit_vector wvk_ortho_vec(const unit_vector& v);
// Lowers best to the squared distance of the closest pair of the two triangles found, with q1 on
// t1 and q2 on t2; 1 when best was lowered.
GAPSOR_API int wvk_improve_dist2_tri_tri(const Triangle& t1, const Triangle& t2, double& best, position& q1,
                                         position& q2);
