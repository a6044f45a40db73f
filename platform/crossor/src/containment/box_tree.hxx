// A tree of boxes for the containment queries: a shell's face boxes, grouped so that a ray or
// a point tests only the faces whose boxes it can meet. Each node's box is the union of its
// children's; a leaf lists up to four boxes. A leaf box is tested exactly as a scan of every
// box would test it, and a node box holds its leaves' boxes, so the tree reports the same
// boxes as the scan (in another order). See docs/intersections.md, "Shells, lumps, bodies".
#pragma once

#include <vector>

#include "ray_hits.hxx"
#include "solcore/values.hxx"

namespace containment_detail {

// Whether the box grown by d >= 0 holds p, as b.enlarged(d).contains(p) tells it (an unbounded
// side is not grown), without making the grown box.
inline bool grown_box_holds(const box& b, const position& p, double d) {
    if (d == 0.0 || b.empty()) return b.contains(p);
    return b.finite() ? b.contains(p, d) : b.enlarged(d).contains(p);
}

class box_tree {
public:
    box_tree() = default;
    // The tree over `boxes` (their indices are what the walks report).
    explicit box_tree(const std::vector<box>& boxes);

    // Calls visit(i) for each box i that the segment from `from` along `dir` over [0, length]
    // meets (segment_meets_box).
    template <class Visit>
    void along_segment(const position& from, const unit_vector& dir, double length, Visit&& visit) const {
        if (nodes_.empty()) return;
        int stack[64];
        int top = 0;
        stack[top++] = 0;
        while (top > 0) {
            const node& n = nodes_[stack[--top]];
            if (!segment_meets_box(from, dir, length, n.bounds)) continue;
            if (n.left < 0) {
                for (int k = n.first; k < n.first + n.count; ++k)
                    if (segment_meets_box(from, dir, length, boxes_[order_[k]])) visit(order_[k]);
                continue;
            }
            stack[top++] = n.left;
            stack[top++] = n.right;
        }
    }

    // Calls visit(i) for each box i that, grown by d, holds p, until visit returns false; false
    // when it did.
    template <class Visit>
    bool holding(const position& p, double d, Visit&& visit) const {
        if (nodes_.empty()) return true;
        int stack[64];
        int top = 0;
        stack[top++] = 0;
        while (top > 0) {
            const node& n = nodes_[stack[--top]];
            if (!grown_box_holds(n.bounds, p, d)) continue;
            if (n.left < 0) {
                for (int k = n.first; k < n.first + n.count; ++k)
                    if (grown_box_holds(boxes_[order_[k]], p, d) && !visit(order_[k])) return false;
                continue;
            }
            stack[top++] = n.left;
            stack[top++] = n.right;
        }
        return true;
    }

private:
    struct node {
        box bounds;
        int first = 0, count = 0;  // a leaf's run of order_
        int left = -1, right = -1;
    };
    int build(int first, int count, int depth);

    std::vector<box> boxes_;
    std::vector<position> middles_;  // while building
    std::vector<int> order_;
    std::vector<node> nodes_;
};

}  // namespace containment_detail
