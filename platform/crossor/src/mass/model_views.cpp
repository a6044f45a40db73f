// Adapters from the kernel's faces, coedges and equations to the face integrator.
#include "model_views.hxx"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "solcore/geometry_entities.hxx"
#include "curvix/bs3_curve.hxx"
#include "curvix/bs3_surface.hxx"
#include "curvix/bs_arrays.hxx"
#include "solcore/cone.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/plane.hxx"
#include "solcore/sphere.hxx"
#include "solcore/spline.hxx"
#include "solcore/torus.hxx"
#include "solcore/tolerance.hxx"

namespace mass_detail {

namespace {
// Pieces per period (or per bounded range) of a curved direction at level 0; each carries a
// 15-point Kronrod rule. See docs/intersections.md.
constexpr double pieces_per_range = 4.0;

// Fit tolerance above which a parameter curve is taken as a fit rather than exact.
constexpr double fitted_pcurve = 1e-12;

// The highest degree a line of constant u is contracted for (the spline layer's own bound).
constexpr int max_line_degree = 15;
// Slots for the basis functions kept by the value of v (a face's inner rules use a few hundred
// values): a power of two.
constexpr int kept_basis_bits = 10;
constexpr std::size_t kept_basis_slots = std::size_t{1} << kept_basis_bits;

// The span [knots[s], knots[s + 1]) of a clamped knot vector holding t, t clamped to the range
// (the last span of non-zero length at its end).
int span_of(const std::vector<double>& knots, int degree, int count, double& t) {
    t = std::clamp(t, knots[degree], knots[count]);
    const auto first = knots.begin() + degree, last = knots.begin() + count;
    int span = static_cast<int>(std::upper_bound(first, last, t) - knots.begin()) - 1;
    while (span > degree && !(knots[span + 1] > knots[span])) --span;
    return span;
}

// The degree + 1 basis functions non-zero on the span, and their first derivatives, at t: the
// triangle of Cox and de Boor, whose last row's shares (the functions of one degree less over
// their supports' lengths) give the derivatives too.
void basis_and_rates(const std::vector<double>& knots, int degree, int span, double t, double* n, double* dn) {
    double left[max_line_degree + 1], right[max_line_degree + 1], shares[max_line_degree + 1];
    n[0] = 1.0;
    shares[0] = 0.0;
    for (int j = 1; j <= degree; ++j) {
        left[j] = t - knots[span + 1 - j];
        right[j] = knots[span + j] - t;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            const double share = n[r] / (right[r + 1] + left[j - r]);
            if (j == degree) shares[r] = share;
            n[r] = saved + right[r + 1] * share;
            saved = left[j - r] * share;
        }
        n[j] = saved;
    }
    if (degree == 0) {
        dn[0] = 0.0;
        return;
    }
    for (int r = 0; r <= degree; ++r) dn[r] = degree * ((r >= 1 ? shares[r - 1] : 0.0) - (r < degree ? shares[r] : 0.0));
}

// Whether two surfaces are one geometry, in either sense.
bool same_geometry(const surface& a, const surface& b) {
    if (a.type() != b.type()) return false;
    if (a == b) return true;
    std::unique_ptr<surface> turned(a.make_copy());
    turned->negate();
    return *turned == b;
}

double step_of(double period, const interval& range) {
    if (period > 0.0) return period / pieces_per_range;
    if (range.finite() && range.length() > 0.0) return range.length() / pieces_per_range;
    return 0.0;
}
}  // namespace

kernel_surface_view::kernel_surface_view(const surface& s, const transf* t)
    : surface_(s), transform_(t && !t->identity() ? t : nullptr) {
    if (transform_) inverse_ = transform_->inverse();
    exchanged_ = s.periodic_v() && !s.periodic_u();
    double pu = s.param_period_u(), pv = s.param_period_v();
    interval ru = s.param_range_u(), rv = s.param_range_v();
    if (exchanged_) {
        std::swap(pu, pv);
        std::swap(ru, rv);
    }
    period_u = pu;
    period_v = pv;
    range_u = ru;
    range_v = rv;
    // A plane is linear in both parameters: its integrands are polynomials.
    bool linear = s.type() == plane_type;
    polynomial_boundary = linear || s.type() == cone_type;
    step_u = linear ? 0.0 : step_of(pu, ru);
    step_v = linear ? 0.0 : step_of(pv, rv);
    // Spheres and ring tori are trigonometric of degree 1 in each parameter (docs/intersections.md,
    // "Quadrature and accuracy"); the area element of an apple or lemon torus changes sign
    // along the tube, so its absolute value is not one.
    if (s.type() == sphere_type) {
        const sphere& round = static_cast<const sphere&>(s);
        sphere_centre_ = transform_ ? transform_->transform(round.centre()) : round.centre();
        position p;
        vector su, sv;
        eval(0.0, 0.0, p, su, sv);
        sphere_radius_ = (p - sphere_centre_).len();
        if (sphere_radius_ > 0.0) {
            sphere_sign_ = (su * sv) % (p - sphere_centre_) < 0.0 ? -1.0 : 1.0;
            trig_degree_u = trig_degree_v = 3;
        }
    } else if (s.type() == cone_type && exchanged_) {
        cone_ = &static_cast<const cone&>(s);
    } else if (s.type() == torus_type) {
        const torus& ring = static_cast<const torus&>(s);
        if (std::fabs(ring.major_radius()) > std::fabs(ring.minor_radius())) trig_degree_u = trig_degree_v = 3;
    } else if (s.type() == spline_type) {
        spline_knots(static_cast<const spline&>(s));
    }
}

void kernel_surface_view::spline_knots(const spline& s) {
    if (s.sur() == nullptr) return;
    const bs_surface_arrays net = bs3_surface_arrays(s.sur());
    // The knots strictly inside the range, each once.
    auto inner = [](const double* knots, int count, const interval& range) {
        std::vector<double> out;
        const double margin = 1e-12 * std::max(1.0, range.length());
        for (int i = 0; i < count; ++i)
            if (knots[i] > range.low() + margin && knots[i] < range.high() - margin &&
                (out.empty() || knots[i] > out.back() + margin))
                out.push_back(knots[i]);
        return out;
    };
    std::vector<double> along_u = inner(net.uknots.get(), net.num_uknots, s.param_range_u()),
                        along_v = inner(net.vknots.get(), net.num_vknots, s.param_range_v());
    breaks_u = exchanged_ ? along_v : along_u;
    breaks_v = exchanged_ ? along_u : along_v;
    // A non-rational B-spline evaluated as itself (every kind but a law's) is a polynomial
    // between its knots.
    const auto* law = dynamic_cast<const law_spl_sur*>(&s.get_spl_sur());
    if (net.rational_u == 0 && net.rational_v == 0 && law == nullptr) {
        span_degree_u = exchanged_ ? net.degree_v : net.degree_u;
        span_degree_v = exchanged_ ? net.degree_u : net.degree_v;
        const bs_surface_data& data = s.sur()->data;
        if (!data.rational && data.form_u != bs_form_periodic && data.form_v != bs_form_periodic &&
            std::max(data.degree_u, data.degree_v) <= max_line_degree)
            line_net_ = &data;
    }
}

bool kernel_surface_view::line_at_u(double u, constant_u_line& line) const {
    if (line_net_ == nullptr) return false;
    const bs_surface_data& net = *line_net_;
    // The view's u is the spline's v when the directions are exchanged.
    const bool fixed_is_u = !exchanged_;
    const int degree = fixed_is_u ? net.degree_u : net.degree_v;
    const std::vector<double>& knots = fixed_is_u ? net.knots_u : net.knots_v;
    const int count = fixed_is_u ? net.count_u : net.count_v, running = fixed_is_u ? net.count_v : net.count_u;
    double n[max_line_degree + 1], dn[max_line_degree + 1];
    const int span = span_of(knots, degree, count, u);
    basis_and_rates(knots, degree, span, u, n, dn);
    line.degree = fixed_is_u ? net.degree_v : net.degree_u;
    line.knots = fixed_is_u ? &net.knots_v : &net.knots_u;
    line.keep_basis_for_knots();
    line.transform = transform_;
    line.points.assign(3 * static_cast<std::size_t>(running), 0.0);
    line.u_rates.assign(3 * static_cast<std::size_t>(running), 0.0);
    for (int k = 0; k <= degree; ++k) {
        const int i = span - degree + k;
        for (int j = 0; j < running; ++j) {
            const double* h = fixed_is_u ? net.hpoint(i, j) : net.hpoint(j, i);
            for (int x = 0; x < 3; ++x) {
                line.points[3 * j + x] += n[k] * h[x];
                line.u_rates[3 * j + x] += dn[k] * h[x];
            }
        }
    }
    return true;
}

void constant_u_line::keep_basis_for_knots() {
    if (basis_degree_ == degree && basis_knots_ == *knots) return;
    basis_knots_ = *knots;
    basis_degree_ = degree;
    kept_ = 0;
    kept_v_.assign(kept_basis_slots, std::numeric_limits<double>::quiet_NaN());
    kept_span_.assign(kept_basis_slots, 0);
    kept_values_.assign(kept_basis_slots * 2 * static_cast<std::size_t>(degree + 1), 0.0);
}

void constant_u_line::eval(double v, position& p, vector& su, vector& sv) const {
    const int count = static_cast<int>(points.size() / 3);
    const std::size_t stride = 2 * static_cast<std::size_t>(degree + 1);
    std::size_t slot = (std::bit_cast<std::uint64_t>(v) * 0x9E3779B97F4A7C15ull) >> (64 - kept_basis_bits);
    while (!std::isnan(kept_v_[slot]) && kept_v_[slot] != v) slot = (slot + 1) & (kept_basis_slots - 1);
    double* n = &kept_values_[slot * stride];
    double* dn = n + degree + 1;
    int span = kept_span_[slot];
    if (std::isnan(kept_v_[slot])) {
        double at = v;
        span = span_of(*knots, degree, count, at);
        basis_and_rates(*knots, degree, span, at, n, dn);
        // Half full: start again rather than probe long runs.
        if (2 * ++kept_ < static_cast<int>(kept_basis_slots)) {
            kept_v_[slot] = v;
            kept_span_[slot] = span;
        } else {
            kept_ = 0;
            std::fill(kept_v_.begin(), kept_v_.end(), std::numeric_limits<double>::quiet_NaN());
        }
    }
    double point[3] = {0, 0, 0}, rate_u[3] = {0, 0, 0}, rate_v[3] = {0, 0, 0};
    for (int k = 0; k <= degree; ++k) {
        const std::size_t j = 3 * static_cast<std::size_t>(span - degree + k);
        for (int x = 0; x < 3; ++x) {
            point[x] += n[k] * points[j + x];
            rate_u[x] += n[k] * u_rates[j + x];
            rate_v[x] += dn[k] * points[j + x];
        }
    }
    p = position(point[0], point[1], point[2]);
    su = vector(rate_u[0], rate_u[1], rate_u[2]);
    sv = vector(rate_v[0], rate_v[1], rate_v[2]);
    if (transform != nullptr) {
        p = transform->transform(p);
        su = transform->transform(su);
        sv = transform->transform(sv);
    }
}

double kernel_surface_view::area_element(const position& p, const vector& su, const vector& sv) const {
    if (sphere_radius_ > 0.0) return sphere_sign_ * ((su * sv) % (p - sphere_centre_)) / sphere_radius_;
    return (su * sv).len();
}

void kernel_surface_view::eval(double u, double v, position& p, vector& su, vector& sv) const {
    vector first[2];
    surface_.eval(exchanged_ ? par_pos(v, u) : par_pos(u, v), p, first);
    su = first[exchanged_ ? 1 : 0];
    sv = first[exchanged_ ? 0 : 1];
    if (transform_) {
        p = transform_->transform(p);
        su = transform_->transform(su);
        sv = transform_->transform(sv);
    }
}

bool kernel_surface_view::u_of(const position& p, double& u) const {
    if (cone_ == nullptr) return false;
    // The point is the base centre plus a positive multiple of cos u major + sin u minor (the
    // half of the cone its range holds), plus a part along the axis.
    const ellipse& base = cone_->base();
    const vector offset = (transform_ ? inverse_.transform(p) : p) - base.centre();
    const vector &major = base.major_axis(), &minor = base.minor_axis();
    const double a = major % major, b = minor % minor;
    if (!(a > 0.0 && b > 0.0)) return false;
    u = std::atan2((offset % minor) / b, (offset % major) / a);
    // In the cone's own period, as its inversion gives it.
    const interval angles = cone_->param_range_v();
    if (angles.bounded_below() && u < angles.low()) u += 2.0 * M_PI;
    if (angles.bounded_above() && u >= angles.high()) u -= 2.0 * M_PI;
    return true;
}

par_pos kernel_surface_view::param(const position& p) const {
    position local = transform_ ? inverse_.transform(p) : p;
    // A point on a cone (a boundary point, to its rounding) has its parameters in closed form:
    // its angle, and its place along that angle's generator, on which the cone is linear in its
    // other parameter (the cone's inversion searches for the foot of an eccentric cone's point).
    if (double angle = 0.0; cone_ != nullptr && u_of(p, angle)) {
        position start;
        vector first[2];
        cone_->eval(par_pos(0.0, angle), start, first);
        const double rate = first[0] % first[0];
        if (rate > 0.0) {
            const par_pos uv(((local - start) % first[0]) / rate, angle);
            if (cone_->param_range_u().contains(uv.u) && (cone_->eval_position(uv) - local).len() <= 1e-6 * resabs)
                return par_pos(uv.v, uv.u);
        }
    }
    par_pos uv = surface_.param(local);
    // The boundary points lie on the surface, so a foot away from the point is a local
    // minimum of the inversion (near the closing side of a closed spline, for instance):
    // start again from the nearest point of a grid over the bounded parameter ranges.
    double tolerance = 10.0 * resabs;
    if ((surface_.eval_position(uv) - local).len() > tolerance) {
        interval ru = surface_.param_range_u(), rv = surface_.param_range_v();
        if (ru.finite() && rv.finite()) {
            constexpr int grid = 16;
            par_pos best = uv;
            double best_distance = (surface_.eval_position(uv) - local).len();
            for (int i = 0; i <= grid; ++i)
                for (int j = 0; j <= grid; ++j) {
                    par_pos candidate(ru.interpolate(double(i) / grid), rv.interpolate(double(j) / grid));
                    double d = (surface_.eval_position(candidate) - local).len();
                    if (d < best_distance) {
                        best_distance = d;
                        best = candidate;
                    }
                }
            par_pos retry = surface_.param(local, &best);
            if ((surface_.eval_position(retry) - local).len() < best_distance) best = retry;
            uv = best;
        }
    }
    return exchanged_ ? par_pos(uv.v, uv.u) : uv;
}

kernel_coedge_path::kernel_coedge_path(const COEDGE* coedge, const FACE* face, const transf* t,
                                       const kernel_surface_view& view)
    : transform_(t && !t->identity() ? t : nullptr) {
    if (transform_) inverse_ = transform_->inverse();
    const EDGE* edge = coedge->edge();
    if (edge == nullptr || edge->geometry() == nullptr || !edge->geometry()->has_equation()) {
        degenerate = true;
        return;
    }
    curve_ = &edge->geometry()->equation();
    edge_reversed_ = edge->sense() == REVERSED;
    interval range = edge->param_range();
    bool coedge_reversed = coedge->sense() == REVERSED;
    t_start = coedge_reversed ? range.end_pt() : range.start_pt();
    t_end = coedge_reversed ? range.start_pt() : range.end_pt();
    if (curve_->type() == straight_type) {
        step = 0.0;
    } else if (curve_->natural_period() > 0.0) {
        step = curve_->natural_period() / pieces_per_range;
        // Once round a closed curve the integrand is periodic in t: the periodic rule applies.
        if (std::fabs(range.length() - curve_->natural_period()) <= 1e-12 * curve_->natural_period())
            period = curve_->natural_period();
    } else {
        step = range.length() / pieces_per_range;
    }
    face_surface_ = &view.kernel_surface();
    if (curve_->type() == intcurve_type) {
        const intcurve& ic = static_cast<const intcurve&>(*curve_);
        collect_knots(ic);
        spline_sign_ = (edge_reversed_ ? -1.0 : 1.0) * (ic.reversed() ? -1.0 : 1.0);
    }
    // Analytic curves give their tangents to the last bits; an intcurve's is its fit's.
    exact_tangent = curve_->type() == straight_type || curve_->type() == ellipse_type;
    fitted_curve = curve_->type() == intcurve_type;
    const COEDGE* partner = coedge->partner();
    for (int guard = 0; partner != nullptr && partner != coedge && guard < 64; ++guard) {
        const LOOP* loop = partner->loop();
        if (loop != nullptr && loop->face() == face) {
            seam = true;
            break;
        }
        partner = partner->partner();
    }
    adopt_parameter_curve(coedge, view.kernel_surface(), view.exchanged());
    // A seam adds nothing to the integrals: its crossings are not needed.
    if (!degenerate && !seam && (!view.breaks_u.empty() || !view.breaks_v.empty())) collect_knot_crossings(view);
}

void kernel_coedge_path::collect_knot_crossings(const kernel_surface_view& view) {
    // The path's parameters in the view's order: its parameter curve's, or its points inverted.
    auto at = [&](double t) {
        par_pos uv;
        par_vec duv;
        if (parameters(t, uv, duv)) return uv;
        position p;
        vector dp;
        eval(t, p, dp);
        return view.param(p);
    };
    // Which span of the knots a value lies in.
    auto span = [](const std::vector<double>& knots, double x) {
        return static_cast<int>(std::upper_bound(knots.begin(), knots.end(), x) - knots.begin());
    };
    struct direction {
        const std::vector<double>* knots;
        bool u;
    };
    std::vector<direction> directions;
    if (!view.breaks_u.empty() && view.period_u == 0.0) directions.push_back({&view.breaks_u, true});
    if (!view.breaks_v.empty() && view.period_v == 0.0) directions.push_back({&view.breaks_v, false});
    if (directions.empty()) return;
    // Samples along the path, then bisection inside every sample step whose span changes (one
    // crossing found per step and direction: the samples are finer than the knots a path
    // meets in practice, and a missed crossing only costs the rule digits, never the result).
    constexpr int samples = 64, halvings = 40;
    const double dt = (t_end - t_start) / samples;
    std::vector<double> found;
    par_pos previous = at(t_start);
    for (int i = 1; i <= samples; ++i) {
        const double t1 = t_start + dt * i;
        const par_pos next = at(t1);
        for (const direction& d : directions) {
            const int s0 = span(*d.knots, d.u ? previous.u : previous.v), s1 = span(*d.knots, d.u ? next.u : next.v);
            if (s0 == s1) continue;
            double a = t1 - dt, b = t1;
            for (int h = 0; h < halvings; ++h) {
                const double m = 0.5 * (a + b);
                const par_pos mid = at(m);
                (span(*d.knots, d.u ? mid.u : mid.v) == s0 ? a : b) = m;
            }
            found.push_back(0.5 * (a + b));
        }
        previous = next;
    }
    const double low = std::min(t_start, t_end), high = std::max(t_start, t_end), margin = 1e-9 * (high - low);
    for (double t : found)
        if (t > low + margin && t < high - margin) breaks.push_back(t);
    std::sort(breaks.begin(), breaks.end());
    breaks.erase(std::unique(breaks.begin(), breaks.end(),
                             [&](double x, double y) { return std::fabs(x - y) <= margin; }),
                 breaks.end());
    if (t_start > t_end) std::reverse(breaks.begin(), breaks.end());
    if (!found.empty()) crosses_surface_knots = true;
}

void kernel_coedge_path::collect_knots(const intcurve& ic) {
    const bs_curve_arrays spline = bs3_curve_arrays(ic.cur());
    const int knot_count = spline.knot_count;
    const double* knots = spline.knots.get();
    // The spline's own knots, as parameters of the edge's curve, then of the path (-t on a
    // reversed edge); on a closed curve every copy a whole period away is taken too.
    const double period = ic.get_int_cur().periodic() ? ic.get_int_cur().range().length() : 0.0;
    const double low = std::min(t_start, t_end), high = std::max(t_start, t_end);
    const double margin = 1e-9 * (high - low);
    for (int i = 0; i < knot_count; ++i) {
        const double curve_t = ic.reversed() ? -knots[i] : knots[i];
        const double t = edge_reversed_ ? -curve_t : curve_t;
        const double first = period > 0.0 ? t - period * std::ceil((t - low) / period) : t;
        for (double at = first; at < high; at += period > 0.0 ? period : 2.0 * (high - low) + 1.0)
            if (at > low + margin && at < high - margin) breaks.push_back(at);
    }
    std::sort(breaks.begin(), breaks.end());
    breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
    if (t_start > t_end) std::reverse(breaks.begin(), breaks.end());
}

void kernel_coedge_path::adopt_parameter_curve(const COEDGE* coedge, const surface& s, bool exchanged) {
    const PCURVE* entity = coedge->geometry();
    if (entity == nullptr || !entity->has_equation() || entity->equation().empty()) return;
    const pcurve& pc = entity->equation();
    // The parameter curve is used only where its surface points are the edge's own (within
    // 10 resabs, as for the inverted points) at both ends and between: a curve fitted more
    // loosely, or one parameterised otherwise, leaves the inversion in charge. On a spline,
    // which stands within its fit tolerance for the true surface the edge lies on, the points
    // are the edge's own within that fit tolerance.
    double tolerance = 10.0 * resabs;
    if (const auto* fitted = dynamic_cast<const spline*>(&s)) tolerance = std::max(tolerance, fitted->fitol());
    // The edge's points at the check parameters, each found once (an intersection curve's point
    // is relaxed onto both its surfaces) for both senses and the other surface's test.
    check_points edge_points;
    for (double sign : {1.0, -1.0}) {
        bool follows = true;
        for (int i = 0; i <= check_points::count && follows; ++i) {
            const double t = edge_points.parameter(*this, i);
            follows = (s.eval_position(pc.eval_position(sign * t)) - edge_points.point(*this, i)).len() <= tolerance;
        }
        if (follows) {
            pcurve_ = &pc;
            surface_ = &s;
            pcurve_sign_ = sign;
            pcurve_exchanged_ = exchanged;
            // A fitted curve meets the edge at its fitting points and strays from it between
            // (by its fit tolerance): its values only pick the branch of the inversion.
            pcurve_fitted_ = pc.fitol() > fitted_pcurve;
            if (pcurve_fitted_) adopt_other_surface(coedge, edge_points);
            return;
        }
    }
}

bool kernel_coedge_path::parameters(double t, par_pos& uv, par_vec& duv) const {
    node_stand_off off;
    return parameters_and_stand_off(t, uv, duv, off);
}

bool kernel_coedge_path::parameters_and_stand_off(double t, par_pos& uv, par_vec& duv, node_stand_off& off) const {
    off.distance = 0.0;
    if (pcurve_ == nullptr) return false;
    par_vec d;
    pcurve_->eval(pcurve_sign_ * t, uv, &d);
    duv = par_vec(pcurve_sign_ * d.du, pcurve_sign_ * d.dv);
    if (pcurve_fitted_) follow_edge(t, uv, duv, &off);
    if (pcurve_exchanged_) {
        uv = par_pos(uv.v, uv.u);
        duv = par_vec(duv.dv, duv.du);
    }
    return true;
}

const position& kernel_coedge_path::check_points::point(const kernel_coedge_path& path, int i) {
    if (!known[i]) {
        const double t = parameter(path, i);
        path.curve_->eval(path.edge_reversed_ ? -t : t, points[i]);
        known[i] = true;
    }
    return points[i];
}

void kernel_coedge_path::adopt_other_surface(const COEDGE* coedge, check_points& edge_points) {
    if (curve_->type() != intcurve_type) return;
    const intcurve& ic = static_cast<const intcurve&>(*curve_);
    if (ic.cur() == nullptr) return;
    intersection_ = &ic;
    const double tolerance = 10.0 * resabs;
    for (const surface* candidate : {ic.surf1(), ic.surf2()}) {
        if (candidate == nullptr) continue;
        other_ = candidate;
        bool follows = measure_end_slides(coedge);
        for (int i = 0; i <= check_points::count && follows; ++i) {
            const double t = edge_points.parameter(*this, i);
            par_pos uv = pcurve_->eval_position(pcurve_sign_ * t);
            follows = settle_on_section(t, uv, nullptr, nullptr) &&
                      (surface_->eval_position(uv) - edge_points.point(*this, i)).len() <= tolerance;
        }
        if (follows) {
            rates_kink_at_breaks = true;
            return;
        }
    }
    other_ = nullptr;
    intersection_ = nullptr;
}

bool kernel_coedge_path::measure_end_slides(const COEDGE* coedge) {
    const double ends[2] = {t_start, t_end};
    const VERTEX* vertices[2] = {coedge->start(), coedge->end()};
    for (int k = 0; k < 2; ++k) {
        position b;
        vector rate, turn;
        spline_at(ends[k], b, rate, turn);
        if (!(rate.len() > 0.0)) return false;
        // The vertex, where it has a point; else the edge's own end.
        position end;
        if (vertices[k] != nullptr && vertices[k]->geometry() != nullptr) end = vertices[k]->geometry()->coords();
        else curve_->eval(edge_reversed_ ? -ends[k] : ends[k], end);
        end_slide_[k] = (end - b) % rate;
    }
    return true;
}

void kernel_coedge_path::spline_at(double t, position& b, vector& rate, vector& turn) const {
    bs3_curve_eval(spline_sign_ * t, intersection_->cur(), b, &rate, &turn);
    rate = spline_sign_ * rate;
}

namespace {

// The signed distance from p to a plane, a sphere, a circular cylinder or a torus and the
// surface's unit normal at the foot (up to its sign), in closed form; false for other kinds or
// where the normal is not defined (on an axis, at a centre), and the kernel's foot answers.
bool distance_and_normal(const surface& s, const position& p, double& distance, unit_vector& normal) {
    auto radial = [&](const vector& offset, double radius) {
        const double length = offset.len();
        if (!(length > 0.0)) return false;
        distance = length - radius;
        normal = unit_vector(offset / length);
        return true;
    };
    switch (s.type()) {
    case plane_type: {
        const plane& flat = static_cast<const plane&>(s);
        normal = flat.normal();
        distance = (p - flat.root_point()) % normal;
        return true;
    }
    case sphere_type: {
        const sphere& round = static_cast<const sphere&>(s);
        return radial(p - round.centre(), std::fabs(round.radius()));
    }
    case cone_type: {
        const cone& tube = static_cast<const cone&>(s);
        if (tube.sine_angle() != 0.0 || tube.radius_ratio() != 1.0) return false;
        const vector offset = p - tube.root_point();
        const vector& axis = tube.direction();
        return radial(offset - (offset % axis) * axis, tube.major_axis().len());
    }
    case torus_type: {
        // The tube's centre on the point's side of the axis for a ring or an apple, across it for
        // a lemon (its major radius negative): the part of the tube that is the surface.
        const torus& ring = static_cast<const torus&>(s);
        const vector offset = p - ring.centre();
        const vector& axis = ring.normal();
        const vector across = offset - (offset % axis) * axis;
        const double reach = across.len();
        if (!(reach > 0.0)) return false;
        const double major = std::fabs(ring.major_radius()) > std::fabs(ring.minor_radius()) ? std::fabs(ring.major_radius())
                                                                                            : ring.major_radius();
        const position tube_centre = ring.centre() + (major / reach) * across;
        return radial(p - tube_centre, std::fabs(ring.minor_radius()));
    }
    default: return false;
    }
}

}  // namespace

bool kernel_coedge_path::settle_on_section(double t, par_pos& uv, par_vec* duv, node_stand_off* off) const {
    // The steps converge quadratically from a fitted value; a few settle it to the last bits.
    constexpr int steps = 6;
    const double settled = 1e-3 * resabs;
    position b;
    vector rate, turn;
    spline_at(t, b, rate, turn);
    const double speed = rate.len();
    if (!(speed > 0.0)) return false;
    const double span = t_end - t_start;
    const double w = span != 0.0 ? (t - t_start) / span : 0.0;
    const double offset = (1.0 - w) * end_slide_[0] + w * end_slide_[1];
    const double offset_rate = span != 0.0 ? (end_slide_[1] - end_slide_[0]) / span : 0.0;
    double last_residual = std::numeric_limits<double>::infinity();
    for (int step = 0;; ++step) {
        position p;
        vector first[2];
        surface_->eval(uv, p, first);
        const vector &su = first[0], &sv = first[1];
        // A node off the curve by the gap is off in the parameter along the curve by the gap
        // over that parameter's rate, and in its rate by the gap over the rate squared: next to a
        // singular point (an apple's axis point, where one rate vanishes) a thousandth of resabs
        // left the thin apple's meridian arcs' nodes 1e-3 off in their rates and its half's
        // volume 1.2e-7 off. There the gap is taken down by the rates' ratio squared, to the
        // rounding of the point.
        const double rate_low = std::min(su.len(), sv.len()), rate_high = std::max(su.len(), sv.len());
        const double ratio = rate_high > 0.0 ? rate_low / rate_high : 0.0;
        const double rounding = 8.0 * std::numeric_limits<double>::epsilon() * (std::fabs(p.x()) + std::fabs(p.y()) + std::fabs(p.z()));
        const double tight = std::max(settled * std::min(1.0, ratio * ratio), rounding);
        const vector n1 = su * sv;
        unit_vector n2;
        double gap = 0.0;
        if (!distance_and_normal(*other_, p, gap, n2)) {
            position foot;
            other_->point_perp(p, foot, n2);
            gap = (p - foot) % n2;
        }
        const vector across = n1 * vector(n2);
        if (!(across.len() > 1e-6 * n1.len())) return false;  // tangent surfaces: no crossing to follow
        // How far the point lies along the curve from the section plane.
        const double lag = ((p - b) % rate - offset) / speed;
        const double residual = std::max(std::fabs(gap), std::fabs(lag));
        // Done when tight, or when the steps no longer gain (rounding) within the bound.
        const bool done = residual <= tight || (residual <= settled && residual >= 0.5 * last_residual);
        if (done || step == steps) {
            if (!done && !(residual <= settled)) return false;
            if (duv == nullptr) return true;
            // The path's tangent, along its travel, and its speed from the plane's motion:
            // (x' - b') . b' + (x - b) . b'' = c', x' = sigma along.
            vector along = across / across.len();
            if (along % rate < 0.0) along = -along;
            const double sigma = (offset_rate + rate % rate - (p - b) % turn) / (along % rate);
            const vector dp = sigma * along;
            const double e = su % su, f = su % sv, g = sv % sv, det = e * g - f * f;
            if (!(det > 1e-18 * e * g && e > 0.0 && g > 0.0)) return false;
            *duv = par_vec(((dp % su) * g - (dp % sv) * f) / det, ((dp % sv) * e - (dp % su) * f) / det);
            // Off the other surface by the gap, so off the intersection within the face's
            // surface by the gap over the sine of the surfaces' angle.
            if (off != nullptr) record_stand_off(p, su, sv, dp, std::fabs(gap) * n1.len() / across.len(), *off);
            return true;
        }
        last_residual = residual;
        // Within the face's surface, to the other surface's tangent plane and the section plane:
        // the move a su + c sv with n2 . move = -gap and rate . move / |rate| = -lag.
        const double a11 = vector(n2) % su, a12 = vector(n2) % sv;
        const double a21 = (rate % su) / speed, a22 = (rate % sv) / speed;
        const double det = a11 * a22 - a12 * a21;
        if (!(std::fabs(det) > 1e-12 * su.len() * sv.len())) return false;
        uv = par_pos(uv.u + (-gap * a22 + lag * a12) / det, uv.v + (-lag * a11 + gap * a21) / det);
    }
}

namespace {

// Across a surface tangent to the face where they meet (a round's spring), the first-order
// distance (the gap over the sine) is the wrong one: the gap grows as the square of the distance
// across, and so does the sine linearly. With D the gap as a function of the distance x back
// towards the meeting, D = gap - sine x + k x^2 / 2 (k the gap's second derivative across: the
// surfaces' relative normal curvature), the meeting is its nearer root,
// x = 2 gap / (sine + sqrt(sine^2 - 2 k gap)). Where rounding leaves no root (a node on the
// meeting itself, where gap and sine vanish together), the distance at which a gap that touches
// with no slope closes, sqrt(2 gap / k), the smaller of the two. Infinite where neither slope nor
// curvature closes the gap.
double tangent_stand_off(double gap, double sine, double k) {
    gap = std::fabs(gap);
    if (!(gap > 0.0)) return 0.0;
    const double root = sine + std::sqrt(std::max(0.0, sine * sine - 2.0 * k * gap));
    double across = root > 0.0 ? 2.0 * gap / root : std::numeric_limits<double>::infinity();
    if (k > 0.0) across = std::min(across, std::sqrt(2.0 * gap / k));
    return across;
}

// The normal curvature of a surface in the unit tangent direction w (sign: positive where the
// surface bends away from its normal).
double normal_curvature(const surf_princurv& c, const vector& w) {
    const double a = w % vector(c.dir1), b = w % vector(c.dir2);
    return c.cur1 * a * a + c.cur2 * b * b;
}

}  // namespace

void kernel_coedge_path::foot_on(int which, double t, const position& q, position& foot, unit_vector& normal,
                                 surf_princurv* curvature) const {
    const intcurve& ic = static_cast<const intcurve&>(*curve_);
    const surface& s = *(which == 0 ? ic.surf1() : ic.surf2());
    // The edge's parameter curve on the surface lies within its fit of the foot: Newton steps
    // from it settle the foot (a search over the surface costs twenty times as much on a spline).
    par_pos guess;
    bool guessed = false;
    if (const bs2_curve on = which == 0 ? ic.pcur1() : ic.pcur2(); on != nullptr) {
        guess = bs2_curve_position(spline_sign_ * t, on);
        guessed = true;
    } else if (has_last_foot_[which]) {
        guess = last_foot_[which];
        guessed = true;
    }
    par_pos at;
    surf_princurv unused;
    s.point_perp(q, foot, normal, curvature != nullptr ? *curvature : unused, guessed ? &guess : nullptr, &at);
    last_foot_[which] = at;
    has_last_foot_[which] = true;
}

double kernel_coedge_path::intersection_stand_off(double t, const position& q, const vector& n, const vector& along,
                                                  double floor, const par_pos* face_uv) const {
    if (curve_->type() != intcurve_type) return floor;
    const intcurve& ic = static_cast<const intcurve&>(*curve_);
    // An intcurve without a fit tolerance is its spline: the edge's own points are the edge, and
    // the distance from them stands (the wiggle's top edges, its spline's own parameter lines,
    // cost a spline foot per node for that).
    if (!(ic.fitol() > 0.0)) return floor;
    // Below this sine of the angle between the surfaces a surface is tangent to the face.
    constexpr double crossing = 1e-3;
    double across = 0.0;
    bool measured = false;
    const surface* surfaces[2] = {ic.surf1(), ic.surf2()};
    // Which are the face's own, found when first asked (a comparison copies a spline).
    if (!own_surface_known_) {
        for (int k = 0; k < 2; ++k) own_surface_[k] = surfaces[k] != nullptr && same_geometry(*surfaces[k], *face_surface_);
        own_surface_known_ = true;
    }
    for (int k = 0; k < 2; ++k) {
        const surface* s = surfaces[k];
        if (s == nullptr || own_surface_[k]) continue;
        double gap = 0.0;
        unit_vector normal;
        position foot;
        surf_princurv bend_other;
        // Other analytic kinds (cones) and splines from their foot: a fit standing off a cone's
        // intersection with a plane once measured nothing across, and one standing off a
        // spline's, where the distance from the edge's point stood, reported 1e-9 as met while
        // 0.025 off.
        bool footed = false;
        if (!distance_and_normal(*s, q, gap, normal)) {
            foot_on(k, t, q, foot, normal, &bend_other);
            footed = true;
            gap = (q - foot).len();
            if (!(normal.len() > 0.0)) continue;
        }
        const double sine = (n * vector(normal)).len();
        if (sine > crossing) {
            across = std::max(across, std::fabs(gap) / sine);
            measured = true;
            continue;
        }
        // Tangent to the face: to second order, across the edge (along n x tangent).
        vector w = n * along;
        if (!(w.len() > 0.0)) continue;
        w = w / w.len();
        if (!footed) foot_on(k, t, q, foot, normal, &bend_other);
        surf_princurv bend_face;
        unit_vector face_normal;
        if (face_uv != nullptr) {
            bend_face = face_surface_->eval_prin_curv(*face_uv);
            face_normal = face_surface_->eval_normal(*face_uv);
        } else {
            position on_face;
            face_surface_->point_perp(q, on_face, face_normal, bend_face);
        }
        const double tangent_sine = (n * vector(normal)).len();
        const double signed_gap = (q - foot) % n;
        // Heights above the common tangent plane along n: -c/2 x^2 for a normal curvature c
        // taken against n.
        const double face_bend = (vector(face_normal) % n < 0.0 ? -1.0 : 1.0) * normal_curvature(bend_face, w);
        const double other_bend = (vector(normal) % n < 0.0 ? -1.0 : 1.0) * normal_curvature(bend_other, w);
        const double relative = other_bend - face_bend;
        // The face's own geometry under another description (same place, slope and bend): no
        // meeting to measure.
        if (tangent_sine <= 1e-9 && std::fabs(relative) <= 1e-9 * (std::fabs(face_bend) + std::fabs(other_bend)) &&
            std::fabs(signed_gap) <= resabs)
            continue;
        const double k_across = (signed_gap < 0.0 ? -1.0 : 1.0) * relative;
        // The gap less its rounding: a node on the meeting itself reads its point's rounding as a
        // gap, which the square root would turn into a distance of some 1e-8.
        const double rounding =
            8.0 * std::numeric_limits<double>::epsilon() * (std::fabs(q.x()) + std::fabs(q.y()) + std::fabs(q.z()));
        const double gap_left = std::max(0.0, std::fabs(signed_gap) - rounding);
        // Surfaces that stand apart across the line (the least gap along it, gap - sine^2 / 2 k,
        // above resabs, or no slope or bend to close it) do not meet here: the model's edge
        // bridges them within its tolerance (a variable round's spring 1e-4 off its support), and
        // the edge's own point stands for where they meet.
        const bool apart = k_across > 0.0 ? gap_left - tangent_sine * tangent_sine / (2.0 * k_across) > resabs
                                          : !(std::isfinite(tangent_stand_off(gap_left, tangent_sine, k_across)));
        // Where the gap closes farther off than the edge's point can lie from the meeting (the
        // node's distance from it, the fit's tolerance and how far the curve's points may lie
        // from its fit), the model's gap, not the fit, sets the root (a variable round's support
        // 1.6e-4 off its spring, curving back to it 0.019 away): that reach bounds it.
        const double reach = floor + ic.fitol() + ic.approximation_error();
        across = std::max(across, apart ? floor : std::min(reach, tangent_stand_off(gap_left, tangent_sine, k_across)));
        measured = true;
    }
    return measured ? across : floor;
}

double kernel_coedge_path::stand_off_of(double t, const position& p, const vector& dp, const position& on_surface,
                                        const vector& normal) const {
    const double foot = (on_surface - p).len();
    if (!transform_) return intersection_stand_off(t, on_surface, normal, dp, foot, nullptr);
    const double scale = std::fabs(transform_->scaling());
    const vector local_normal = normal.len() > 0.0 ? vector(inverse_.transform_normal(unit_vector(normal))) : vector();
    return scale * intersection_stand_off(t, inverse_.transform(on_surface), local_normal, inverse_.transform(dp),
                                          foot / scale, nullptr);
}

void kernel_coedge_path::record_stand_off(const position& p, const vector& su, const vector& sv, const vector& rate,
                                          double distance, node_stand_off& off) const {
    const vector n = su * sv;
    off.distance = transform_ ? distance * std::fabs(transform_->scaling()) : distance;
    off.point = transform_ ? transform_->transform(p) : p;
    off.normal = n.len() > 0.0 ? n / n.len() : vector();
    if (transform_ && n.len() > 0.0) off.normal = transform_->transform_normal(unit_vector(off.normal));
    off.speed = (transform_ ? transform_->transform(rate) : rate).len();
}

bool kernel_coedge_path::tangent_normal(double t, unit_vector& normal) const {
    if (other_ == nullptr) return false;
    position p;
    curve_->eval(edge_reversed_ ? -t : t, p);
    double gap = 0.0;
    if (!distance_and_normal(*other_, p, gap, normal)) {
        position foot;
        other_->point_perp(p, foot, normal);
    }
    if (transform_) normal = transform_->transform_normal(normal);
    return true;
}

void kernel_coedge_path::follow_edge(double t, par_pos& uv, par_vec& duv, node_stand_off* off) const {
    if (other_ != nullptr) {
        // The fitted value settled onto the intersection in the edge's section plane at t.
        // Settling only across the curve (with the fitted rates' part along it) once left the
        // path's rates off the motion of its points by the fit's stray times the curve's
        // curvature (5e-8 of the speed), the pit's round against its plate's sides 1.2e-5 off
        // in volume and the crossing cylinders 6e-7, each reported at 1e-13.
        par_pos settled = uv;
        par_vec rates;
        if (settle_on_section(t, settled, &rates, off)) {
            uv = settled;
            duv = rates;
            return;
        }
    }
    position p;
    vector dp;
    curve_->eval(edge_reversed_ ? -t : t, p, &dp);
    if (edge_reversed_) dp = -dp;
    // The node stands off the edge by its surface point's distance from the edge's point.
    auto stand_off_at = [&](const par_pos& at) {
        if (off == nullptr) return;
        position on;
        vector first[2];
        surface_->eval(at, on, first);
        const vector n = first[0] * first[1];
        record_stand_off(on, first[0], first[1], dp,
                         intersection_stand_off(t, on, n.len() > 0.0 ? n / n.len() : vector(), dp, (on - p).len(), &at),
                         *off);
    };
    const par_pos foot = surface_->param(p, &uv);
    // A foot in another branch (across the closing side of a closed spline) or farther from
    // the point than the curve's own value is not taken.
    const par_box range = surface_->param_range();
    const double reach_u = 0.25 * range.u_range().length(), reach_v = 0.25 * range.v_range().length();
    if (!(std::fabs(foot.u - uv.u) <= reach_u && std::fabs(foot.v - uv.v) <= reach_v) ||
        (surface_->eval_position(foot) - p).len() > (surface_->eval_position(uv) - p).len()) {
        stand_off_at(uv);
        return;
    }
    vector first[2];
    position on;
    surface_->eval(foot, on, first);
    // At a singular point of the surface (a pole: one parameter's rate vanishes) the foot's
    // parameter along the collapsed line is arbitrary: the curve's own values stand.
    const vector &su = first[0], &sv = first[1];
    const double e = su % su, f = su % sv, g = sv % sv, det = e * g - f * f;
    if (!(e > 1e-18 * g) || !(g > 1e-18 * e) || !(det > 1e-18 * e * g)) {
        stand_off_at(uv);
        return;
    }
    uv = foot;
    duv = par_vec(((dp % su) * g - (dp % sv) * f) / det, ((dp % sv) * e - (dp % su) * f) / det);
    if (off != nullptr) {
        const vector n = su * sv;
        record_stand_off(on, su, sv, dp,
                         intersection_stand_off(t, on, n.len() > 0.0 ? n / n.len() : vector(), dp, (on - p).len(), &foot),
                         *off);
    }
}

void kernel_coedge_path::eval(double t, position& p, vector& dp) const {
    curve_->eval(edge_reversed_ ? -t : t, p, &dp);
    if (edge_reversed_) dp = -dp;
    if (transform_) {
        p = transform_->transform(p);
        dp = transform_->transform(dp);
    }
}

face_view::face_view(const FACE* face, const transf* t) {
    const surface& s = face->geometry()->equation();
    geometry = std::make_unique<kernel_surface_view>(s, t);
    // The outward normal is su × sv unless the surface is left-handed, the face reversed or
    // the directions exchanged (each turns it over); a reflecting transform turns it too.
    sign = 1;
    if (s.left_handed_uv()) sign = -sign;
    if (face->sense() == REVERSED) sign = -sign;
    if (geometry->exchanged()) sign = -sign;
    if (t && t->reflect()) sign = -sign;
    for (const LOOP* loop = face->loop(); loop != nullptr; loop = loop->next()) {
        loop_paths ring;
        const COEDGE* first = loop->start();
        const COEDGE* c = first;
        // A loop holds fewer coedges than this bound; a broken ring cannot make it spin.
        for (int guard = 0; c != nullptr && guard < 1000000; ++guard) {
            paths.push_back(std::make_unique<kernel_coedge_path>(c, face, t, *geometry));
            ring.push_back(paths.back().get());
            c = c->next();
            if (c == first) break;
        }
        loops.push_back(std::move(ring));
    }
}

const transf* body_transform(const ENTITY* entity) {
    const ENTITY* e = entity;
    for (int guard = 0; e != nullptr && guard < 16; ++guard) {
        if (const BODY* b = dynamic_cast<const BODY*>(e)) {
            return b->transform() ? &b->transform()->transform() : nullptr;
        }
        e = e->owner();
    }
    return nullptr;
}

}  // namespace mass_detail
