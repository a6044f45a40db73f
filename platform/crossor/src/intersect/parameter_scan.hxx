// A bounded scan of a real function of a curve parameter for the places where it is zero
// within a tolerance: transversal sign changes, touching minima and stretches on which it
// stays within the tolerance. Shared by the curve-surface and curve-curve intersectors; the
// method is described in docs/intersections.md.
#pragma once

#include <functional>
#include <vector>

enum class scan_event_kind { crossing, touch, run_start, run_end };

struct scan_event {
    scan_event_kind kind;
    double t;
};

// g over [t0, t1] sampled at `samples` equal steps; events in ascending t. A stretch that
// reaches an end of the range starts (ends) there.
std::vector<scan_event> scan_parameter_range(const std::function<double(double)>& g, double t0,
                                             double t1, int samples, double tol);
