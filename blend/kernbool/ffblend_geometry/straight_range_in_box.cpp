// The parameter range of a line whose points project into a box.
#include "rondix/straight_range_in_box.hxx"

#include <algorithm>

#include "solcore/straight.hxx"

// Projects the box onto the line's direction one axis at a time and adds up the extremes. An empty
// box, a zero scale or an unbounded side gives a default interval.
interval straight_range_in_box(const straight& line, const box& b) {
    if (b.empty() || line.param_scale() == 0.0) return interval();
    const position& root = line.root_point();
    const unit_vector& d = line.direction();
    const interval ranges[3] = {b.x_range(), b.y_range(), b.z_range()};
    double lo = 0.0;
    double hi = 0.0;
    for (int i = 0; i < 3; ++i) {
        if (!ranges[i].finite()) return interval();
        double a = (ranges[i].start_pt() - root.coordinate(i)) * d.component(i);
        double c = (ranges[i].end_pt() - root.coordinate(i)) * d.component(i);
        // With the root at 0 and a component of -1, sides 1 and 3 give -1 and -3, so lo gains -3.
        lo += std::min(a, c);
        hi += std::max(a, c);
    }
    return interval(lo / line.param_scale(), hi / line.param_scale());
}
