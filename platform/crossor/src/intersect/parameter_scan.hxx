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

// The same with samples placed by subdivision so that no zero can lie unseen between two of
// them: a piece of the range is halved until the distance at its middle exceeds its reach
// (how far any point of the piece can be from the middle one: `reach(a, b)`, from the curve's
// box over the piece) plus tol, or its ends and middle all lie within tol, or its reach is
// below 4 tol. `distance` is a lower bound of the distance at t (the 1-Lipschitz function whose
// sign g carries). At most 20000 evaluations; reaching them raises SSI_BUDGET_EXHAUSTED.
std::vector<scan_event> subdivide_parameter_range(const std::function<double(double)>& g,
                                                  const std::function<double(double)>& distance,
                                                  const std::function<double(double, double)>& reach, double t0,
                                                  double t1, double tol);

// A cheap approximation of g (on the spline of an intersection curve whose evaluation refines
// the spline's point) that lies within `error` of g everywhere, with its own distance and reach.
struct approximated_scan {
    std::function<double(double)> g;
    std::function<double(double)> distance;
    std::function<double(double, double)> reach;
    double error = 0.0;
};

// The events of g, found in two levels: the approximation is subdivided with the tolerance
// tol + error (its box shrinks with the piece, so the subdivision stops), and g itself is
// sampled only in the windows where the approximation comes within tol + error of zero.
std::vector<scan_event> subdivide_approximated_range(const std::function<double(double)>& g,
                                                     const approximated_scan& approximation, double t0, double t1,
                                                     double tol);

class curve;
// How far any point of the curve over [a, b] can be from its middle point: the farthest
// corner of the curve's box over the piece (the reach subdivide_parameter_range needs).
double curve_reach(const curve& cur, double a, double b);

class intcurve;
class position;
// The point of an intcurve's spline at t (in the intcurve's parameter) and the reach of the
// spline over [a, b], from the hull of its control points without the fit tolerance.
position intcurve_approximation_point(const intcurve& cur, double t);
double intcurve_approximation_reach(const intcurve& cur, double a, double b);

// The events of g from samples (ts ascending, gs = g(ts)): sign changes bisected to crossings,
// single near samples refined to touches, runs of near samples made stretches, and hidden
// approaches between samples refined.
std::vector<scan_event> sample_events(const std::function<double(double)>& g, const std::vector<double>& ts,
                                      const std::vector<double>& gs, double tol);
