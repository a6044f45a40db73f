// The straight line equation: evaluation, exact projection, clipping to a box, transforms.
#include "solcore/straight.hxx"

#include <algorithm>
#include <cmath>

#include "geometry_internal.hxx"
#include "solcore/tolerance.hxx"

// Represents a line as root + t * param_scale * direction, with the parameter limits coming from
// the curve base class. Projection works in lengths along the direction and divides by the scale
// to reach t. Negation and transforms keep points and limits matched, and param_range and bound
// read the limits back to clip or box the line. A transform that collapses the line leaves a zero
// scale, which point_perp and param_range test before dividing.
straight::straight() : root_(0, 0, 0), direction_(1, 0, 0), param_scale_(1.0) {}

straight::straight(const position& root, const unit_vector& direction, double param_scale)
    : root_(root), direction_(direction), param_scale_(param_scale) {}

curve* straight::make_copy() const { return new straight(*this); }

bool straight::equal(const curve& other) const {
    if (other.type() != straight_type) return false;
    const auto& o = static_cast<const straight&>(other);
    if (!are_parallel(direction_, o.direction_) && !(is_zero(direction_) && is_zero(o.direction_)))
        return false;
    // The other root lies on this line.
    vector offset = o.root_ - root_;
    // Removing the part along the direction leaves the distance between the lines. With two zero
    // directions nothing is removed, so the roots themselves must coincide. Scale and limits are
    // not compared.
    return (offset - (offset % direction_) * direction_).len() <= resabs;
}

curve& straight::negate() {
    direction_ = -direction_;
    // Reversing the direction sends the point at t to -t, so the limits must follow: a piece on
    // [1, 3] lies on [-3, -1] afterwards.
    negate_subset();
    return *this;
}

curve& straight::operator*=(const transf& t) {
    // Shears are fine: the line stays a line; the scale absorbs the change of speed so that
    // the point at each parameter moves with the transform.
    root_ = root_ * t;
    vector velocity = (param_scale_ * direction_) * t;
    double speed = velocity.len();
    if (speed > 0.0) {
        // Doubling a line with direction (1, 0, 0) and scale 2 gives velocity (4, 0, 0), hence the
        // same direction and scale 4. Since t keeps its meaning, the limits need no change.
        direction_ = unit_vector(velocity);
        param_scale_ = speed;
    } else {
        param_scale_ = 0.0;
    }
    return *this;
}

void straight::eval(double t, position& pos, vector* first, vector* second) const {
    vector velocity = param_scale_ * direction_;
    pos = root_ + t * velocity;
    if (first) *first = velocity;
    if (second) *second = vector();
}

void straight::point_perp(const position& p, position& foot, unit_vector& tangent,
                          vector& curvature, const double*, double* actual) const {
    // With the root at the origin, direction (1, 0, 0), scale 2 and p = (10, 3, 0), t is 5; limits
    // of [0, 3] then clamp it to 3 and the foot is (6, 0, 0).
    double t = param_scale_ == 0.0 ? 0.0 : ((p - root_) % direction_) / param_scale_;
    // The distance along a line is unimodal, so the nearest point of a limited line is the
    // clamped foot.
    interval r = param_range();
    if (r.bounded_below()) t = std::max(t, r.start_pt());
    if (r.bounded_above()) t = std::min(t, r.end_pt());
    foot = root_ + (t * param_scale_) * direction_;
    tangent = direction_;
    curvature = vector();
    if (actual) *actual = t;
}

double straight::param(const position& p, const double* guess) const {
    return curve::param(p, guess);
}

interval straight::param_range(const box* region) const {
    interval range = curve::param_range();
    if (!region) return range;
    if (region->empty()) return interval();
    // Slab clipping: the parameters at which the line is inside each pair of planes.
    interval clipped = range;
    for (int axis = 0; axis < 3; ++axis) {
        const interval& slab = region->range(axis);
        double speed = param_scale_ * direction_[axis];
        double start = root_[axis];
        // A line that does not move along this axis is within the slab for its whole length or not
        // at all, and there is no speed to divide by.
        if (speed == 0.0) {
            if (!slab.contains(start)) return interval();
            continue;
        }
        interval along;
        if (slab.finite()) {
            along = interval((slab.start_pt() - start) / speed, (slab.end_pt() - start) / speed);
        } else if (slab.infinite_interval()) {
            continue;
        } else {
            // For the slab x >= 4 and start 0, speed 2 gives t >= 2, while speed -2 gives t <= -2.
            double end = slab.bounded_below() ? slab.start_pt() : slab.end_pt();
            double t = (end - start) / speed;
            bool increasing_inside = slab.bounded_below() == (speed > 0.0);
            along = increasing_inside ? interval(interval_finite_below, t)
                                      : interval(interval_finite_above, t);
        }
        clipped &= along;
        if (clipped.empty()) return clipped;
    }
    return clipped;
}

box straight::bound(const interval& r, const transf* t) const {
    interval range = r.empty() ? param_range() : r;
    if (range.empty()) return box();
    if (!range.finite()) {
        // A ray or a whole line: unbounded along the directions it moves in.
        position base = range.bounded_below()   ? eval_position(range.start_pt())
                        : range.bounded_above() ? eval_position(range.end_pt())
                                                : root_;
        vector dir = direction_;
        // A piece bounded only above runs back from its end, so with a positive scale the reversed
        // direction points along it, away from base.
        if (range.bounded_above() && !range.bounded_below()) dir = -dir;
        if (t) {
            base = base * *t;
            dir = dir * *t;
        }
        interval axes[3];
        // A ray from base (1, 2, 3) along (1, -1, 0) gets x >= 1, y <= 2 and z = 3.
        for (int i = 0; i < 3; ++i) {
            if (dir[i] == 0.0)
                axes[i] = interval(base[i]);
            else if (!range.bounded_below() && !range.bounded_above())
                axes[i] = interval::infinite();
            else
                axes[i] = dir[i] > 0 ? interval(interval_finite_below, base[i])
                                     : interval(interval_finite_above, base[i]);
        }
        return box(axes[0], axes[1], axes[2]);
    }
    // A transformed segment is still a segment, so its two moved ends span the box.
    position a = eval_position(range.start_pt()), b = eval_position(range.end_pt());
    if (t) {
        a = a * *t;
        b = b * *t;
    }
    return box(a, b);
}

void straight::debug(const char* leader, FILE* fp) const {
    curve::debug(leader, fp);
    if (!fp) return;
    std::fprintf(fp, "%s  root (%.10g, %.10g, %.10g) direction (%.10g, %.10g, %.10g) scale %.10g\n",
                 leader ? leader : "", root_.x(), root_.y(), root_.z(), direction_.x(),
                 direction_.y(), direction_.z(), param_scale_);
}
