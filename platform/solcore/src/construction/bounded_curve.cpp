// Bounded curves: the stretch of an equation that an edge or a new curve covers, with its
// parameter normalised to [0, 1], picks against it and its conversions to splines and edges.
#include "solcore/bounded_curves.hxx"

#include <algorithm>
#include <cmath>

#include "curvix/bs3_curve.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/spline_convert.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_queries.hxx"
#include "solcore/wcs.hxx"

namespace {

// Samples of the stretch searched for the point nearest a pick before it is refined.
constexpr int pick_samples = 128;
// Golden-section steps of that refinement: each keeps 0.618 of the bracket, so 80 steps take
// a bracket of 2/128 below 1e-18 of the parameter range.
constexpr int pick_refinement_steps = 80;

double distance_from_ray(const bounded_curve& c, const pick_ray& ray, double t) {
    return ray.distance_to(c.eval_position(t));
}

// The nearest point of a straight stretch to the ray's line, in closed form: the squared
// distance of P(t) from the line is quadratic in t.
double line_pick_param(const bounded_curve& c, const pick_ray& ray) {
    const position a = c.get_start_pt();
    const vector d = c.get_end_pt() - a;
    // A ray without a direction is a plain point, which is projected onto the stretch: for a
    // stretch from (0,0,0) to (10,0,0) the point (4,3,0) gives 40 / 100 = 0.4. A stretch of no
    // length gives 0 instead of dividing by zero.
    if (!ray.is_pick()) {
        const double dd = d % d;
        return dd > 0.0 ? std::clamp(((ray.point() - a) % d) / dd, 0.0, 1.0) : 0.0;
    }
    const unit_vector& u = ray.direction();
    const vector w = a - ray.point();
    // Taking out the parts along the ray leaves the distance at t as the length of w_perp + t *
    // d_perp, which is smallest at t = -(w_perp % d_perp) / dd.
    const vector w_perp = w - (w % u) * u;
    const vector d_perp = d - (d % u) * u;
    const double dd = d_perp % d_perp;
    // The bound is relative to the squared length of the stretch, so it limits the sine of the
    // angle to the ray whatever the size. A zero-length stretch also ends here, since both sides
    // are then 0.
    if (dd <= resnor * resnor * (d % d)) return 0.5;  // the line runs along the ray
    return std::clamp(-(w_perp % d_perp) / dd, 0.0, 1.0);
}

}  // namespace

// ---- pick_ray ---------------------------------------------------------------------------------

position pick_ray::foot(const position& p) const {
    // Without a direction the point itself is the foot, so distance_to becomes the ordinary
    // distance between two points.
    if (!is_pick()) return point_;
    return point_ + ((p - point_) % direction_) * direction_;
}

double pick_ray::distance_to(const position& p) const { return (p - foot(p)).len(); }

// ---- bounded_curve ----------------------------------------------------------------------------

bounded_curve::bounded_curve(const curve& equation, double start, double end)
    : whole_(equation.make_copy()), start_(std::min(start, end)), end_(std::max(start, end)) {
    // This works on the object's own copy, so the caller's equation keeps its limits. The
    // initialisers have already put the ends in order, and the other methods rely on start_ <=
    // end_.
    whole_->unlimit();
}

bounded_curve::bounded_curve(const bounded_curve& other)
    : whole_(other.whole_->make_copy()), start_(other.start_), end_(other.end_) {}

bounded_curve& bounded_curve::operator=(const bounded_curve& other) {
    if (this != &other) {
        // The copy is made before reset releases the old curve, and the range is taken over last,
        // so an exception from make_copy leaves this object as it was.
        whole_.reset(other.whole_->make_copy());
        start_ = other.start_;
        end_ = other.end_;
    }
    return *this;
}

bounded_curve::~bounded_curve() = default;

// The caller owns the copy. Derived classes override this so that the copy keeps their type.
bounded_curve* bounded_curve::make_copy() const { return new bounded_curve(*this); }

// True when the stretch covers a whole turn, give or take the tolerance at its start. With a
// period of 6, a range of 1 to 7 is periodic and 1 to 4 is not.
bool bounded_curve::periodic() const {
    const double period = whole_->natural_period();
    return period > 0.0 && end_ - start_ >= period - param_tolerance(start_);
}

// The period measured in the normalised parameter: a curve of period 6 bounded to a range of
// length 2 repeats every 3. It is 0 for a curve that does not repeat and for an empty stretch.
double bounded_curve::param_period() const {
    const double period = whole_->natural_period();
    if (period <= 0.0 || end_ <= start_) return 0.0;
    return period / (end_ - start_);
}

// Converts the distance resabs into a step of the curve's own parameter by dividing by the speed
// there: at speed 10 the step is resabs / 10. The floor of resnor keeps the division finite where
// the derivative vanishes.
double bounded_curve::param_tolerance(double curve_t) const {
    return resabs / std::max(whole_->eval_deriv(curve_t).len(), resnor);
}

double bounded_curve::curve_param(double t) const { return start_ + t * (end_ - start_); }

// The inverse of curve_param, not clamped: values outside [0, 1] tell callers that the point lies
// off the stretch. With start 1, end 3 and period 6, a curve parameter of 8 is brought back to 2
// and gives 0.5, while 0 is moved on to 6 and gives 2.5.
double bounded_curve::bounded_param(double curve_t) const {
    const double period = whole_->natural_period();
    if (period > 0.0) {
        // Into [start - w, start + period - w): a point at the start within tolerance reads 0.
        const double w = param_tolerance(start_);
        const double turns = std::floor((curve_t - (start_ - w)) / period);
        curve_t -= turns * period;
    }
    // An empty stretch has no scale to divide by, so every parameter on it reads 0.
    if (end_ <= start_) return 0.0;
    return (curve_t - start_) / (end_ - start_);
}

position bounded_curve::get_start_pt() const { return whole_->eval_position(start_); }
position bounded_curve::get_end_pt() const { return whole_->eval_position(end_); }

void bounded_curve::eval(double t, position& pos, vector& deriv) const {
    vector d;
    whole_->eval(curve_param(t), pos, &d);
    // Chain rule: the curve parameter moves by end_ - start_ while t goes from 0 to 1, so a range
    // of 2 to 6 makes the derivative four times as long.
    deriv = d * (end_ - start_);
}

position bounded_curve::eval_position(double t) const { return whole_->eval_position(curve_param(t)); }

// No scaling is needed here: with the ends in order, t runs the same way as the curve.
unit_vector bounded_curve::eval_direction(double t) const { return whole_->eval_direction(curve_param(t)); }

// Straight stretches are solved directly. On others the distance can have several minima, so even
// samples first choose the neighbourhood, and a golden-section search then narrows it.
double bounded_curve::eval_t(const pick_ray& ray) const {
    if (is_line() || whole_->type() == straight_type) return line_pick_param(*this, ray);
    int best = 0;
    double best_distance = distance_from_ray(*this, ray, 0.0);
    for (int i = 1; i <= pick_samples; ++i) {
        const double d = distance_from_ray(*this, ray, static_cast<double>(i) / pick_samples);
        // The strict comparison keeps the lowest parameter when samples tie.
        if (d < best_distance) {
            best_distance = d;
            best = i;
        }
    }
    // The bracket spans the samples on either side of the best one and stops at the ends of the
    // stretch: best = 0 gives [0, 1/128].
    double lo = std::max(0, best - 1) / static_cast<double>(pick_samples);
    double hi = std::min(pick_samples, best + 1) / static_cast<double>(pick_samples);
    const double ratio = 0.5 * (std::sqrt(5.0) - 1.0);
    double a = hi - ratio * (hi - lo), b = lo + ratio * (hi - lo);
    double fa = distance_from_ray(*this, ray, a), fb = distance_from_ray(*this, ray, b);
    for (int step = 0; step < pick_refinement_steps && hi - lo > resmch; ++step) {
        // The inner point that stays falls exactly where the smaller bracket needs one, so a step
        // costs one new evaluation. From [0, 1] with a = 0.382 and b = 0.618, keeping the left
        // part makes 0.382 the new b, and only a = 0.236 is evaluated.
        if (fa <= fb) {
            hi = b;
            b = a;
            fb = fa;
            a = hi - ratio * (hi - lo);
            fa = distance_from_ray(*this, ray, a);
        } else {
            lo = a;
            a = b;
            fa = fb;
            b = lo + ratio * (hi - lo);
            fb = distance_from_ray(*this, ray, b);
        }
    }
    const double t = 0.5 * (lo + hi);
    // A sample at an end may still be nearer than the refined interior point.
    return distance_from_ray(*this, ray, t) <= best_distance ? t : best / static_cast<double>(pick_samples);
}

// The foot is sought on the whole curve, starting from the middle of the stretch, so t may come
// out below 0 or above 1.
void bounded_curve::point_perp(const position& p, position& foot, double& t) const {
    double actual = start_;
    const double guess = 0.5 * (start_ + end_);
    whole_->point_perp(p, foot, &guess, &actual);
    t = bounded_param(actual);
}

double bounded_curve::param(const position& p) const {
    position foot;
    double t = 0.0;
    point_perp(p, foot, t);
    return t;
}

bool bounded_curve::test_point(const position& p) const {
    position foot;
    double t = 0.0;
    point_perp(p, foot, t);
    // Being near the curve is not enough: the foot lies on the whole curve, so its parameter must
    // also fall within the stretch.
    if ((p - foot).len() > resabs) return false;
    // The tolerance in curve parameters is divided by the range to suit t: 0.001 on a range of
    // length 4 allows 0.00025 beyond either end.
    const double w = end_ > start_ ? param_tolerance(curve_param(t)) / (end_ - start_) : 0.0;
    return t >= -w && t <= 1.0 + w;
}

// A zero vector means that no single plane was found. A straight line lies in many planes, so its
// normal is the working z axis made perpendicular to it, and therefore changes with the active
// system.
unit_vector bounded_curve::get_normal() const {
    if (whole_->type() == straight_type) {
        const unit_vector d = whole_->eval_direction(start_);
        const unit_vector z = wcs_z_axis();
        const vector n = z - (z % d) * d;
        // A line along the working z axis leaves nothing of that axis, so some other perpendicular
        // is taken.
        return n.len() > resnor ? normalise(n) : perpendicular(d);
    }
    bs3_curve copy = make_bs3_curve();
    unit_vector normal(0.0, 0.0, 0.0);
    if (copy != nullptr && bs3_curve_planar(copy, normal, resabs) != 1) normal = unit_vector(0.0, 0.0, 0.0);
    bs3_curve_delete(copy);
    return normal;
}

// The caller owns the spline and releases it with bs3_curve_delete, as get_normal does. An empty
// stretch gives null.
bs3_curve bounded_curve::make_bs3_curve() const {
    if (end_ <= start_) return nullptr;
    if (whole_->type() == straight_type) return bs3_curve_make_line(get_start_pt(), get_end_pt(), 0.0, 1.0);
    // Solvers find their points on this copy, so it is fitted well inside the distance
    // tolerance: points found on it then lie on the curve itself within resabs.
    constexpr double copy_fit_ratio = 0.01;
    bs3_curve copy = bs3_curve_make_cur(*whole_, start_, end_, copy_fit_ratio * resabs);
    // The fit is made over the curve's own range, then moved to [0, 1] to match the range of this
    // class's parameter.
    if (copy != nullptr) bs3_curve_reparam(0.0, 1.0, copy);
    return copy;
}

EDGE* bounded_curve::make_edge() const {
    // The negated comparison also rejects a range that is not a number, and it stops the length
    // from being computed on an empty one.
    if (!(end_ > start_) || whole_->length(start_, end_) <= resabs)
        sys_error(kernel_api_errmod.message_code(3), "the curve to make an edge of has zero length");
    const position s = get_start_pt(), e = get_end_pt();
    const double period = whole_->natural_period();
    // A curve without a period can still close on itself, so coincident ends count as well. A
    // closed edge must use one vertex for both ends.
    const bool closed = (period > 0.0 && end_ - start_ >= period - param_tolerance(start_)) || same_point(s, e);
    CURVE* geometry = nullptr;
    // The geometry takes the whole curve; the extent of the stretch reaches the edge only through
    // its vertices.
    switch (whole_->type()) {
    case straight_type: geometry = new STRAIGHT(*whole_); break;
    case ellipse_type: geometry = new ELLIPSE(*whole_); break;
    default: geometry = new INTCURVE(*whole_); break;
    }
    VERTEX* first = new VERTEX(new APOINT(s));
    VERTEX* last = closed ? first : new VERTEX(new APOINT(e));
    return new EDGE(first, last, geometry, FORWARD);
}

// ---- bounded_line -----------------------------------------------------------------------------

namespace {
straight line_through(const position& start, const position& end) {
    // A unit direction with scale 1 makes the parameter a distance, so bounded_line can use 0 to
    // the length as its range: (0,0,0) to (3,4,0) gives 0 to 5. The two points must differ to
    // define a direction.
    return straight(start, normalise(end - start), 1.0);
}
}  // namespace

bounded_line::bounded_line(const position& start, const position& end)
    : bounded_curve(line_through(start, end), 0.0, (end - start).len()) {}

bounded_curve* bounded_line::make_copy() const { return new bounded_line(*this); }

// ---- from edges -------------------------------------------------------------------------------

bounded_curve* get_bounded_curve(EDGE* edge, int model_space) {
    // Null is the answer for an edge that cannot be bounded, so callers must test for it;
    // otherwise they own the result.
    if (edge == nullptr || edge->geometry() == nullptr || !edge->geometry()->has_equation()) return nullptr;
    const interval range = edge->param_range();
    if (!range.finite() || !(range.length() > 0.0)) return nullptr;
    const transf* t = model_space ? get_owner_transf_ptr(edge) : nullptr;
    // A reversed edge gets its curve negated so that the result runs the way the edge does. The
    // edge's range is used with it unchanged.
    std::unique_ptr<curve> c(edge->geometry()->trans_curve(t, edge->sense() == REVERSED ? 1 : 0));
    if (c == nullptr) return nullptr;
    switch (c->type()) {
    case straight_type: return new bounded_line(*c, range.start_pt(), range.end_pt());
    case ellipse_type: return new bounded_arc(*c, range.start_pt(), range.end_pt());
    default: return new bounded_curve(*c, range.start_pt(), range.end_pt());
    }
}
