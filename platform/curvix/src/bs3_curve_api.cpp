// The public operations on model-space B-spline curves.
#include <algorithm>
#include <cmath>

#include "bs_construction.hxx"
#include "curvix/bs3_curve.hxx"
#include "curvix/spline_library.hxx"

using namespace bs_detail;

namespace {
// The last step of a successful operation: it clears the error code, so a caller that wants to
// report a problem along with a curve must set its code after this call, as bs3_curve_approximate
// does. The fitol is a record kept with the curve and changes nothing in its data.
bs3_curve wrap(bs_curve_data d, double fitol = 0.0) {
    auto* c = new bs3_curve_def(std::move(d));
    c->fitol = fitol;
    bs_set_error(bs_ok);
    return c;
}

// Shared gate of the interpolators. It sets the error code itself, so callers just return null.
// Only neighbours are compared: a path may pass through the same place twice, as long as the two
// points are not consecutive.
bool check_points(int n, const position* pts, int minimum) {
    if (!pts || n < minimum) {
        bs_set_error(bs_too_few_points);
        return false;
    }
    // Coincident neighbours would give a chord of almost no length, and parameters taken from
    // chord lengths would then hardly increase.
    for (int i = 1; i < n; ++i)
        if (same_point(pts[i], pts[i - 1], bs_point_tolerance())) {
            bs_set_error(bs_coincident_points);
            return false;
        }
    return true;
}

// A zero vector counts as no direction at all, the same as a null pointer, so callers can pass a
// default-made vector for an end they leave free.
bool given(const vector* v) { return v && v->len_sq() > 0.0; }
}  // namespace

bs3_curve bs3_curve_from_ctrlpts(int degree, int rational, int closed, int periodic, int num_ctrlpts,
                                 const position ctrlpts[], const double weights[], double point_tol,
                                 int num_knots, const double knots[], double knot_tol, const int*) {
    // Periodic takes precedence over closed when both flags are set.
    int form = periodic ? bs_form_periodic : closed ? bs_form_closed : bs_form_open;
    bs_curve_data d;
    if (!make_curve_data(degree, rational, form, num_ctrlpts, ctrlpts, weights, point_tol, num_knots,
                         knots, knot_tol, d))
        return nullptr;
    return wrap(std::move(d));
}

// Hands out arrays that the caller owns; bs3_curve_arrays wraps this call so that they are freed
// on the error paths too.
void bs3_curve_to_array(bs3_curve bs, int& dim, int& deg, int& rat, int& num_ctrlpts, position*& ctrlpts,
                        double*& weights, int& num_knots, double*& knots) {
    dim = 3;
    curve_to_arrays(bs->data, deg, rat, num_ctrlpts, ctrlpts, weights, num_knots, knots);
}

bs3_curve bs3_curve_interp(int n, const position pts[], const unit_vector* start_dir,
                           const unit_vector* end_dir, double fitol, double* actual_tol) {
    if (!check_points(n, pts, 2)) return nullptr;
    std::vector<position> points(pts, pts + n);
    // Parameters follow the distances between the points, so unevenly spaced points get unevenly
    // spaced parameters.
    std::vector<double> params = chord_params(points);
    bs_curve_data d;
    if (!interpolate_curve(points, params, given(start_dir) ? start_dir : nullptr,
                           given(end_dir) ? end_dir : nullptr, d)) {
        bs_set_error(bs_singular_system);
        return nullptr;
    }
    // The curve goes through the points themselves, so the error reported is zero. The fitol
    // passed in does not steer the interpolation; it is just stored with the curve.
    if (actual_tol) *actual_tol = 0.0;
    return wrap(std::move(d), fitol);
}

bs3_curve bs3_curve_interp(int n, const position pts[], const unit_vector& start_dir,
                           const unit_vector& end_dir, double fitol, double* actual_tol) {
    return bs3_curve_interp(n, pts, &start_dir, &end_dir, fitol, actual_tol);
}

// Like bs3_curve_interp but on the caller's parameters, which must strictly increase. The end
// conditions are plain vectors here, so their length reaches the interpolation as well as their
// direction.
bs3_curve bs3_curve_interp_knots(int n, const position pts[], const double params[],
                                 const vector* start_deriv, const vector* end_deriv, double fitol,
                                 double* actual_tol) {
    if (!check_points(n, pts, 2) || !params) return nullptr;
    std::vector<double> t(params, params + n);
    for (int i = 1; i < n; ++i)
        if (!(t[i] > t[i - 1])) {
            bs_set_error(bs_bad_knots);
            return nullptr;
        }
    bs_curve_data d;
    if (!interpolate_curve(std::vector<position>(pts, pts + n), t, given(start_deriv) ? start_deriv : nullptr,
                           given(end_deriv) ? end_deriv : nullptr, d)) {
        bs_set_error(bs_singular_system);
        return nullptr;
    }
    if (actual_tol) *actual_tol = 0.0;
    return wrap(std::move(d), fitol);
}

bs3_curve bs3_curve_interp_periodic(int n, const position pts[], double fitol, double* actual_tol) {
    // Accepts the closing point given or left out: a square passed as 4 corners, or as 5 points
    // with the first repeated, gives n = 4 either way. The minimum of 3 below is tested after
    // this, so it counts distinct corners.
    if (pts && n > 1 && same_point(pts[0], pts[n - 1], bs_point_tolerance())) --n;
    if (!check_points(n, pts, 3)) return nullptr;
    std::vector<position> points(pts, pts + n);
    std::vector<position> closed = points;
    // The closing chord needs a length of its own, so the parameters are taken over the closed
    // polygon: n points give n + 1 parameters, the last one ending the period.
    closed.push_back(points.front());
    std::vector<double> params = chord_params(closed);
    bs_curve_data d;
    if (!interpolate_periodic(points, params, d)) {
        bs_set_error(bs_singular_system);
        return nullptr;
    }
    if (actual_tol) *actual_tol = 0.0;
    return wrap(std::move(d), fitol);
}

double bs3_curve_set_fitol(int n, const position pts[]) {
    box b;
    for (int i = 0; pts && i < n; ++i) b |= pts[i];
    // A thousandth of the points' box diagonal, but never below the point tolerance: a diagonal of
    // 50 gives 0.05, while one of 0.0001 gives 1e-7 and is raised to the default 1e-6.
    return std::max(1e-3 * b.diagonal(), bs_point_tolerance());
}

bs3_curve bs3_curve_make_line(const position& start, const position& end, double t0, double t1) {
    if (!(t1 > t0)) {
        bs_set_error(bs_bad_knots);
        return nullptr;
    }
    bs_curve_data d;
    d.degree = 1;
    d.knots = {t0, t0, t1, t1};
    // Sizes the array for two control points of 4 numbers, which set_control_point needs before it
    // can write into it.
    d.hpoints.assign(8, 1.0);
    d.set_control_point(0, start, 1.0);
    d.set_control_point(1, end, 1.0);
    return wrap(std::move(d));
}

bs3_curve bs3_curve_make_rho_conic(const position& start, const position& shoulder, const position& end,
                                   double rho, double, double* actual_tol) {
    if (!(rho > 0.0 && rho < 1.0)) {
        bs_set_error(bs_bad_argument);
        return nullptr;
    }
    bs_curve_data d;
    d.degree = 2;
    d.knots = {0, 0, 0, 1, 1, 1};
    d.hpoints.assign(12, 1.0);
    // Turns rho into the shoulder's weight, the end weights being 1. With rho = 0.5 it is 1 and
    // the conic is a plain parabola; 0.75 gives 3, a hyperbola pulled towards the shoulder; 0.25
    // gives 1/3, an ellipse. The open range keeps the weight positive and finite.
    double w = rho / (1.0 - rho);
    d.set_control_point(0, start, 1.0);
    d.set_control_point(1, shoulder, w);
    d.set_control_point(2, end, 1.0);
    // A weight of exactly 1 leaves an ordinary polynomial quadratic, so the flag stays off.
    d.rational = w != 1.0;
    if (actual_tol) *actual_tol = 0.0;
    return wrap(std::move(d));
}

bs3_curve bs3_curve_approximate(bs3_curve_evaluator f, const void* context, double t0, double t1,
                                double tol, double* actual_tol, int initial_spans) {
    if (!f || !(t1 > t0)) {
        bs_set_error(bs_bad_argument);
        return nullptr;
    }
    // Zero, a negative value and NaN all mean the default fit tolerance.
    if (!(tol > 0.0)) tol = bs_default_fit_tolerance();
    bs_curve_data d;
    double reached = fit_function([&](double t) { return f(t, context); }, t0, t1, tol, initial_spans, d);
    // A negative result means that the tolerance was missed, its size being the error reached. A
    // curve may exist all the same, so null is returned just when there are no control points.
    if (reached < 0.0 && d.hpoints.empty()) {
        bs_set_error(bs_singular_system);
        return nullptr;
    }
    if (actual_tol) *actual_tol = std::fabs(reached);
    // Records the worse of the error reached and the tolerance. With tol 1e-6 and a result of
    // -3e-5 the caller gets a curve whose fitol is 3e-5.
    bs3_curve c = wrap(std::move(d), std::max(std::fabs(reached), tol));
    // Must follow wrap, which clears the code. A non-null result can therefore carry
    // bs_fit_failed, and callers that need the tolerance met have to check for it.
    if (reached < 0.0) bs_set_error(bs_fit_failed);
    return c;
}

bs3_curve bs3_curve_copy(bs3_curve bs) { return bs ? new bs3_curve_def(*bs) : nullptr; }

void bs3_curve_delete(bs3_curve& bs) {
    delete bs;
    bs = nullptr;
}

interval bs3_curve_range(bs3_curve bs) { return interval(bs->data.start_param(), bs->data.end_param()); }
int bs3_curve_nspans(bs3_curve bs) { return bs->data.span_count(); }
int bs3_curve_degree(bs3_curve bs) { return bs->data.degree; }
int bs3_curve_rational(bs3_curve bs) { return bs->data.rational ? 1 : 0; }
int bs3_curve_num_ctlpts(bs3_curve bs) { return bs->data.control_count(); }
// Nonzero for periodic curves too, since a periodic curve is also closed.
int bs3_curve_closed(bs3_curve bs) { return bs->data.form != bs_form_open; }
int bs3_curve_periodic(bs3_curve bs) { return bs->data.form == bs_form_periodic; }
int bs3_curve_open(bs3_curve bs) { return bs->data.form == bs_form_open; }
double bs3_curve_knottol() { return 1e-10; }

// The box of the control points. With positive weights it holds the whole curve, but it is usually
// larger: the middle control points of a bent curve lie off it.
box bs3_curve_box(bs3_curve bs) {
    box b;
    for (int i = 0; i < bs->data.control_count(); ++i) b |= bs->data.control_point(i);
    return b;
}

namespace {

// The homogeneous point of the curve's polynomial piece on knot span `span` at the blossom
// arguments t[0..degree-1] (de Boor's recurrence with one argument per level). With all
// arguments equal it is the point at that parameter; with s repeated degree - j times and e
// j times it is Bezier control point j of the piece over [s, e].
void blossom(const bs_curve_data& c, int span, const double* t, double out[4]) {
    // The piece on a span depends on degree + 1 control points, numbers span - p to span.
    const int p = c.degree;
    double d[16][4];  // degree + 1 homogeneous points; degrees above 15 are not built here
    for (int k = 0; k <= p; ++k)
        for (int m = 0; m < 4; ++m) d[k][m] = c.hpoints[4 * (span - p + k) + m];
    for (int r = 1; r <= p; ++r)
        for (int k = p; k >= r; --k) {
            const int knot = span - p + k;
            const double low = c.knots[knot], high = c.knots[knot + p + 1 - r];
            // Equal knots give 0 instead of a division by zero. For arguments inside the span
            // alpha stays within [0, 1], so a positive weight stays positive through the
            // recurrence.
            const double alpha = high > low ? (t[r - 1] - low) / (high - low) : 0.0;
            for (int m = 0; m < 4; ++m) d[k][m] = (1.0 - alpha) * d[k - 1][m] + alpha * d[k][m];
        }
    for (int m = 0; m < 4; ++m) out[m] = d[p][m];
}

// The box of the Bezier control points of span `span`'s piece over [s, e].
box piece_box(const bs_curve_data& c, int span, double s, double e) {
    const int p = c.degree;
    box b;
    double t[16];
    for (int j = 0; j <= p; ++j) {
        // For degree 2 the argument lists are (s, s), (s, e) and (e, e), which give the three
        // Bezier points in order. These hug the piece more closely than the curve's own control
        // points do.
        for (int k = 0; k < p; ++k) t[k] = k < p - j ? s : e;
        double h[4];
        blossom(c, span, t, h);
        b |= position(h[0] / h[3], h[1] / h[3], h[2] / h[3]);
    }
    return b;
}

// The span (degree <= i < control count) whose knot interval holds t, the last one for the end.
int span_of(const bs_curve_data& c, double t) {
    const int n = c.control_count();
    const auto first = c.knots.begin() + c.degree + 1, last = c.knots.begin() + n;
    // Looks for the first interior knot above t and steps back one. With degree 2 and knots 0 0 0
    // 1 2 2 2, t = 0.5 gives span 2 and t = 1 gives span 3. At a repeated knot it lands on the
    // last copy, which skips the empty spans.
    const int span = static_cast<int>(std::upper_bound(first, last, t) - c.knots.begin()) - 1;
    return std::clamp(span, c.degree, n - 1);
}

// The box over [t0, t1] clamped to the curve's own range (the whole curve's when that leaves
// nothing).
box clamped_piece_box(bs3_curve bs, double t0, double t1) {
    const bs_curve_data& c = bs->data;
    t0 = std::max(t0, c.start_param()), t1 = std::min(t1, c.end_param());
    // The second test guards the fixed arrays of blossom and piece_box, which hold degrees up to
    // 15. The whole curve's box is larger but still contains the piece.
    if (!(t1 > t0) || c.degree > 15) return bs3_curve_box(bs);
    const int first = span_of(c, t0), last = span_of(c, t1);
    if (first == last) return piece_box(c, first, t0, t1);
    // The first and last spans are cut at t0 and t1; the spans between them are taken whole,
    // leaving out those of zero length.
    box b = piece_box(c, first, t0, c.knots[first + 1]) | piece_box(c, last, c.knots[last], t1);
    for (int i = first + 1; i < last; ++i)
        if (c.knots[i + 1] > c.knots[i]) b |= piece_box(c, i, c.knots[i], c.knots[i + 1]);
    return b;
}

}  // namespace

box bs3_curve_box(bs3_curve bs, const interval& range) {
    const bs_curve_data& c = bs->data;
    double t0 = range.start_pt(), t1 = range.end_pt();
    const double s = c.start_param(), e = c.end_param();
    // A periodic curve's range may lie periods away from its own, or run across its end: the
    // range is moved by whole periods to start inside the curve's, and a range that then runs
    // past the end takes the piece from the start too. Clamped instead, a range a period on
    // gave the whole curve's box (a subdivision on it never ends) and one across the end lost
    // the part past it (a box too small to hold the piece).
    if (c.form == bs_form_periodic && e > s && t1 > t0 && std::isfinite(t0) && std::isfinite(t1)) {
        const double period = e - s;
        if (t1 - t0 >= period) return bs3_curve_box(bs);
        // On a curve over [0, 4] the range [9, 11] moves down by 8 to [1, 3]. The range [3, 5]
        // stays where it is and is split below into [3, 4] and [0, 1].
        const double shift = std::floor((t0 - s) / period) * period;
        t0 -= shift, t1 -= shift;
        if (t1 > e) return clamped_piece_box(bs, t0, e) | clamped_piece_box(bs, s, t1 - period);
    }
    return clamped_piece_box(bs, t0, t1);
}

// Compares the representation, not the shape: the same path with another degree or an extra knot
// counts as different. One tolerance serves knots, points and weights alike.
int bs3_curve_same(bs3_curve a, bs3_curve b, double tol) {
    if (!a || !b) return a == b;
    const bs_curve_data &x = a->data, &y = b->data;
    if (x.degree != y.degree || x.control_count() != y.control_count() || x.form != y.form) return 0;
    // Equal degree and control count imply equal knot counts, so y.knots can be indexed alongside.
    for (std::size_t i = 0; i < x.knots.size(); ++i)
        if (std::fabs(x.knots[i] - y.knots[i]) > tol) return 0;
    for (int i = 0; i < x.control_count(); ++i) {
        if (!same_point(x.control_point(i), y.control_point(i), tol)) return 0;
        if (std::fabs(x.weight(i) - y.weight(i)) > tol) return 0;
    }
    return 1;
}

// Returns 1 with the normal set when the control points lie in one plane, 0 when they do not, and
// 2 when they are all one point or on one line, where the plane is undetermined and normal is left
// untouched.
int bs3_curve_planar(bs3_curve bs, unit_vector& normal, double tol) {
    if (!(tol > 0.0)) tol = bs_point_tolerance();
    const bs_curve_data& c = bs->data;
    int n = c.control_count();
    position p0 = c.control_point(0);
    int far = 0;
    double best = 0.0;
    // The farthest point from the first gives the steadiest direction for the axis; a near
    // neighbour would magnify rounding.
    for (int i = 1; i < n; ++i) {
        double d = (c.control_point(i) - p0).len();
        if (d > best) best = d, far = i;
    }
    if (best <= tol) return 2;
    unit_vector axis(c.control_point(far) - p0);
    int off = -1;
    best = 0.0;
    for (int i = 0; i < n; ++i) {
        vector r = c.control_point(i) - p0;
        // The distance from the axis line: what remains of r once its part along the axis is taken
        // away.
        double d = (r - (r % axis) * axis).len();
        if (d > best) best = d, off = i;
    }
    if (best <= tol) return 2;
    // Built from the point farthest off the axis, so the cross product is well away from zero.
    unit_vector nrm(axis * (c.control_point(off) - p0));
    for (int i = 0; i < n; ++i)
        if (std::fabs((c.control_point(i) - p0) % nrm) > tol) return 0;
    normal = nrm;
    return 1;
}

// Counts the sample points of a walk along the curve, the start included. A straight line takes
// ten steps of a tenth of the range, so it counts 11.
int bs3_curve_complexity(bs3_curve bs) {
    // Steps of at most 0.15 radian of turning, each step length from the local curvature.
    const double theta = 0.15, pi = rounded_half_turn;
    const double flat = 1e-10;
    double s = bs->data.start_param(), e = bs->data.end_param();
    auto frame = [&](double t, unit_vector& tan, double& k) {
        vector d[4];
        bs->data.evaluate(t, 2, d);
        tan = unit_vector(d[1]);
        double speed = d[1].len();
        vector normal_part = d[2] - (d[2] % tan) * tan;
        // The turning rate in radians per unit of parameter: the part of the second derivative
        // across the tangent, over the speed. On a circle parametrised by its angle this is 1, so
        // the step is 0.15.
        k = speed > 0.0 ? normal_part.len() / speed : 0.0;
    };
    int count = 1;
    double t = s, h = -1.0, k;
    unit_vector tan;
    frame(t, tan, k);
    // Bounded: every accepted step moves by at least a 1e-6 share of the range.
    int guard = 0;
    while (t != e && guard++ < 1000000) {
        // On a flat stretch the previous step length is kept; the tenth of the range serves just
        // when there is no earlier step.
        if (k > flat) h = theta / k;
        else if (h < 0.0) h = (e - s) / 10.0;
        h = std::max(h, (e - s) * 1e-6);
        double t2 = t, k2 = k;
        unit_vector tan2 = tan;
        for (int tries = 0; tries < 3; ++tries) {
            // A step ending within rounding of the end takes the end.
            t2 = (t + h >= e - 1e-9 * h) ? e : t + h;
            frame(t2, tan2, k2);
            // The cross product's length is the sine of the turn, which is near the angle itself
            // for small turns. A turn beyond a right angle has a negative dot product and is
            // mirrored on the next line.
            double phi = (tan2 * tan).len();
            if (tan2 % tan < 0.0) phi = pi - phi;
            // Accepts up to a fifth over the target, 0.18 radian. Otherwise the step shrinks in
            // proportion: a turn of 0.3 halves it.
            if (1.2 * theta > phi) break;
            h *= theta / phi;
        }
        t = t2;
        tan = tan2;
        k = k2;
        ++count;
    }
    return count;
}

void bs3_curve_eval(double t, bs3_curve bs, position& pos, vector* d1, vector* d2) {
    vector d[4];
    // Evaluates no further than the highest derivative wanted; d2 may be asked for without d1.
    bs->data.evaluate(t, d2 ? 2 : d1 ? 1 : 0, d);
    pos = position(0, 0, 0) + d[0];
    if (d1) *d1 = d[1];
    if (d2) *d2 = d[2];
}

void bs3_curve_eval(double t, bs3_curve bs, position& pos, vector& d1, vector& d2) {
    bs3_curve_eval(t, bs, pos, &d1, &d2);
}

position bs3_curve_position(double t, bs3_curve bs) { return bs->data.point_at(t); }

vector bs3_curve_deriv(double t, bs3_curve bs) {
    vector d[4];
    bs->data.evaluate(t, 1, d);
    return d[1];
}

unit_vector bs3_curve_tangent(double t, bs3_curve bs) { return unit_vector(bs3_curve_deriv(t, bs)); }

vector bs3_curve_curvature(double t, bs3_curve bs) {
    vector d[4];
    bs->data.evaluate(t, 2, d);
    double l2 = d[1].len_sq();
    // The curvature is undefined where the curve stands still, so a zero vector is returned there.
    if (l2 == 0.0) return {};
    // The curvature vector, pointing to the centre of the bend with length 1 / radius. On a circle
    // of radius 2 parametrised by angle both derivatives have length 2, so this is 8 / 16 = 0.5.
    return ((d[1] * d[2]) * d[1]) / (l2 * l2);
}

// The clamped knots make the curve start and end exactly at its first and last control points, so
// no evaluation is needed.
position bs3_curve_start(bs3_curve bs) { return bs->data.control_point(0); }
position bs3_curve_end(bs3_curve bs) { return bs->data.control_point(bs->data.control_count() - 1); }

double bs3_curve_invert(const position& pt, bs3_curve bs, const double* guess) {
    return invert_curve(bs->data, pt, guess);
}

// Inverts once and evaluates at the result, so foot, tangent and param belong to the same
// parameter.
void bs3_curve_perp(const position& pt, bs3_curve bs, position& foot, unit_vector& tangent, double& param,
                    const double* guess) {
    param = invert_curve(bs->data, pt, guess);
    vector d[4];
    bs->data.evaluate(param, 1, d);
    foot = position(0, 0, 0) + d[0];
    tangent = unit_vector(d[1]);
}

void bs3_curve_reparam(double start, double end, bs3_curve bs) {
    // The negated test refuses NaN as well as an empty or reversed range.
    if (!(end > start)) {
        bs_set_error(bs_bad_knots);
        return;
    }
    reparam_curve(bs->data, start, end);
}
void bs3_curve_reparam(bs3_curve bs, double start, double end) { bs3_curve_reparam(start, end, bs); }

void bs3_curve_reverse(bs3_curve bs) { reverse_curve(bs->data); }
void bs3_curve_trans(bs3_curve bs, const transf& t) { transform_curve(bs->data, t); }

bs3_curve bs3_curve_split(bs3_curve& bs, double t) {
    bs_curve_data low, high;
    if (!bs || !split_curve(bs->data, t, low, high)) {
        bs_set_error(bs_not_interior);
        return nullptr;
    }
    // The caller's object keeps the low part and its own fitol. It is changed after the split has
    // succeeded, with the high part handed back as a new curve.
    bs->data = std::move(low);
    return wrap(std::move(high), bs->fitol);
}

bs3_curve bs3_curve_subset(bs3_curve bs, const interval& range, double, double* actual_tol) {
    // Clamps without wrapping: on a curve over [0, 1] the range [0.5, 3] gives [0.5, 1], and a
    // periodic curve is treated the same way.
    double t0 = std::max(range.start_pt(), bs->data.start_param());
    double t1 = std::min(range.end_pt(), bs->data.end_param());
    if (!(t1 > t0)) {
        bs_set_error(bs_not_interior);
        return nullptr;
    }
    if (actual_tol) *actual_tol = 0.0;
    return wrap(subset_curve(bs->data, t0, t1), bs->fitol);
}

bs3_curve bs3_curve_join(bs3_curve a, bs3_curve b) {
    if (!a || !b || !same_point(bs3_curve_end(a), bs3_curve_start(b), bs_point_tolerance())) {
        bs_set_error(bs_not_connected);
        return nullptr;
    }
    // The joined curve is no better than the worse of its two parts, so it takes the larger fitol.
    return wrap(join_curves(a->data, b->data), std::max(a->fitol, b->fitol));
}

bs3_curve bs3_curve_connect(bs3_curve a, bs3_curve b, double tol) {
    if (!(tol > 0.0)) tol = bs_point_tolerance();
    if (!a || !b || !same_point(bs3_curve_end(a), bs3_curve_start(b), tol)) {
        bs_set_error(bs_not_connected);
        return nullptr;
    }
    double gap = (bs3_curve_end(a) - bs3_curve_start(b)).len();
    // The gap bridged counts as error too: ends 0.002 apart record a fitol of at least 0.001.
    return wrap(join_curves(a->data, b->data), std::max({a->fitol, b->fitol, 0.5 * gap}));
}

void bs3_curve_set_open(bs3_curve bs) { bs->data.form = bs_form_open; }
void bs3_curve_set_closed(bs3_curve bs) {
    // The form is left as it was, with no error set, when the ends do not meet within the point
    // tolerance. A caller that depends on it should ask bs3_curve_closed afterwards.
    if (curve_is_closed(bs->data, bs_point_tolerance())) bs->data.form = bs_form_closed;
}
void bs3_curve_set_periodic(bs3_curve bs) {
    if (curve_is_closed(bs->data, bs_point_tolerance())) bs->data.form = bs_form_periodic;
}

void bs3_curve_extend(bs3_curve bs, const interval& range) {
    if (!range.finite()) {
        bs_set_error(bs_bad_argument);
        return;
    }
    extend_curve(bs->data, range.start_pt(), range.end_pt());
}

int bs3_curve_degree_elevate(bs3_curve bs, int degree) {
    // The current degree is accepted and returns success; lowering the degree is refused.
    if (degree < bs->data.degree || degree > max_degree) {
        bs_set_error(bs_bad_degree);
        return 0;
    }
    elevate_curve(bs->data, degree);
    return 1;
}

bs3_curve bs3_curve_project(bs3_curve bs, const position& root, const unit_vector& normal,
                            const unit_vector& dir) {
    // How far a unit step along dir moves across the plane. Near zero the direction runs along the
    // plane and would not reach it.
    double along = dir % normal;
    if (std::fabs(along) < 1e-10) {
        bs_set_error(bs_bad_argument);
        return nullptr;
    }
    bs_curve_data d = bs->data;
    for (int i = 0; i < d.control_count(); ++i) {
        position p = d.control_point(i);
        // Moving the control points and keeping their weights projects the curve exactly, since a
        // parallel projection is affine. With the plane z = 0, the point (0, 0, 2) and direction
        // (0.6, 0, 0.8), the step is 2 / 0.8 = 2.5 and the point lands at (-1.5, 0, 0).
        d.set_control_point(i, p - (((p - root) % normal) / along) * dir, d.weight(i));
    }
    return wrap(std::move(d), bs->fitol);
}

bs3_curve bs3_curve_project(bs3_curve bs, const unit_vector& dir, const position& root,
                            const unit_vector& normal) {
    return bs3_curve_project(bs, root, normal, dir);
}

bs3_curve bs3_curve_offset_by_dist(bs3_curve bs, double dist, int side, const unit_vector& normal) {
    // A unit vector has length 1 or, when unset, 0, so the coarse 0.5 simply tells the two apart.
    if (!bs || is_zero(normal, 0.5)) {
        bs_set_error(bs_bad_argument);
        return nullptr;
    }
    // The evaluator is a plain function pointer, so the lambda can capture nothing and its inputs
    // travel through this struct. It lives on the stack, which suffices because the fit finishes
    // before this function returns.
    struct context {
        const bs_curve_data* curve;
        double dist;
        int side;
        unit_vector normal;
    } ctx{&bs->data, dist, side, normal};
    auto f = [](double t, const void* p) {
        const auto* c = static_cast<const context*>(p);
        vector d[4];
        c->curve->evaluate(t, 1, d);
        // With the normal along z and the curve running along x, a nonzero side offsets towards +y
        // and zero towards -y. A negative dist swaps them.
        unit_vector off = c->side ? unit_vector(c->normal * d[1]) : unit_vector(d[1] * c->normal);
        return position(0, 0, 0) + d[0] + c->dist * off;
    };
    // An offset is generally not a spline, so it is fitted to the default tolerance. Starting from
    // at least twice the curve's spans gives the fit a knot layout fine enough for its shape. The
    // result can come with bs_fit_failed set.
    return bs3_curve_approximate(f, &ctx, bs->data.start_param(), bs->data.end_param(),
                                 bs_default_fit_tolerance(), nullptr,
                                 std::max(8, 2 * bs->data.span_count()));
}

void bs3_curve_debug(bs3_curve bs, const char* leader, FILE* fp) {
    if (!fp) return;
    if (!leader) leader = "";
    if (!bs) {
        std::fprintf(fp, "%sNULL bs3_curve\n", leader);
        return;
    }
    const bs_curve_data& c = bs->data;
    // Indexed by the form, so the order must match bs_form.
    static const char* forms[] = {"open", "closed", "periodic"};
    std::fprintf(fp, "%sbs3_curve degree %d %s %s, %d control points, range [%.10g, %.10g]\n", leader,
                 c.degree, c.rational ? "rational" : "polynomial", forms[c.form], c.control_count(),
                 c.start_param(), c.end_param());
    for (int i = 0; i < c.control_count(); ++i) {
        position p = c.control_point(i);
        std::fprintf(fp, "%s  %d: %.10g %.10g %.10g", leader, i, p.x(), p.y(), p.z());
        // Weights are printed for rational curves alone, as they are all 1 otherwise.
        if (c.rational) std::fprintf(fp, " w %.10g", c.weight(i));
        std::fprintf(fp, "\n");
    }
    std::fprintf(fp, "%s  knots:", leader);
    for (double k : c.knots) std::fprintf(fp, " %.10g", k);
    std::fprintf(fp, "\n");
}
