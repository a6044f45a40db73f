// Where a curve meets a surface: the signed distance of the curve's points from the surface is
// scanned over the bounded range for crossings, touching points and coincident stretches, and
// each point gets the curve's relation to the surface on both sides, its tolerance bracket and
// its surface parameters (contracts in docs/intersections.md).

#include <algorithm>
#include <functional>
#include <cmath>
#include <vector>

#include "crossor/intersections.hxx"
#include "../model_extent.hxx"
#include "implicit_closed_forms.hxx"
#include "parameter_scan.hxx"
#include "solcore/cone.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/options.hxx"
#include "solcore/plane.hxx"
#include "solcore/sphere.hxx"
#include "solcore/straight.hxx"
#include "solcore/tolerance.hxx"

namespace {

// Half-length of the stretch of an unbounded straight that is examined against an unbounded
// surface when neither the region nor the surface gives a box.
constexpr double unbounded_reach = model_extent;

// Signed distance of p from the surface: positive on the side the normal points to (outside
// the material the surface bounds). At a point without a normal (a cone's apex) the distance
// is taken as outside.
double signed_distance(const surface& surf, const position& p, par_pos* uv = nullptr) {
    position foot;
    unit_vector normal;
    par_pos actual;
    surf.point_perp(p, foot, normal, nullptr, &actual);
    if (uv != nullptr) *uv = actual;
    const vector offset = p - foot;
    if (normal.len() == 0.0) return offset.len();
    return offset % normal;
}

// Whether p lies on the surface (not only close to its infinite extension) within tol.
bool on_surface(const surface& surf, const position& p, double tol) {
    position foot;
    surf.point_perp(p, foot);
    return (p - foot).len() <= tol;
}

int sample_count(const curve& cur, double t0, double t1, const surface& surf) {
    int n = 48;
    if (cur.type() == ellipse_type) {
        const double turns = (t1 - t0) / (2.0 * M_PI);
        n = std::max(16, static_cast<int>(std::ceil(96.0 * turns)));
    } else if (cur.type() != straight_type) {
        n = 192;
    }
    if (surf.type() == torus_type || surf.type() == spline_type) n *= 2;
    return n;
}

// The range of an unbounded straight worth examining: its part in the region, else in the
// surface's box, else a stretch of `unbounded_reach` about its point nearest the surface.
interval straight_window(const curve& cur, const surface& surf, const box& region) {
    if (region.finite()) return cur.param_range(&region);
    const box surf_box = surf.bound(par_box(), nullptr, /*tight=*/true);
    if (surf_box.finite()) return cur.param_range(&surf_box);
    position anchor;
    if (surf.type() == plane_type) anchor = static_cast<const plane&>(surf).root_point();
    else if (surf.type() == cone_type) anchor = static_cast<const cone&>(surf).root_point();
    const double centre = cur.param(anchor);
    const straight& line = static_cast<const straight&>(cur);
    const double reach = unbounded_reach / std::max(line.param_scale(), resnor);
    return interval(centre - reach, centre + reach);
}

curve_surf_rel side_relation(double g, bool coincident) {
    if (coincident) return curve_coincident;
    return g < 0.0 ? curve_in : curve_out;
}

curve_surf_rel tangent_form(curve_surf_rel r) {
    return r == curve_in ? curve_in_tangent : r == curve_out ? curve_out_tangent : r;
}

// Roots of a t^2 + b t + c = 0 for a line at distance `gap` from where it would touch (the
// closest approach minus the radius): a touch when the gap is within resabs.
void quadratic_events(double a, double b, double c, double gap, double t0, double t1,
                      std::vector<scan_event>& events) {
    const double w = resabs / std::sqrt(a);
    auto add = [&](scan_event_kind kind, double t) {
        if (t >= t0 - w && t <= t1 + w) events.push_back({kind, std::clamp(t, t0, t1)});
    };
    const double vertex = -b / (2.0 * a);
    if (std::fabs(gap) <= resabs) {
        add(scan_event_kind::touch, vertex);
        return;
    }
    if (gap > 0.0) return;
    const double disc = std::max(b * b - 4.0 * a * c, 0.0);
    // The root of larger magnitude first, the other from the product, to avoid cancellation.
    const double q = -0.5 * (b + std::copysign(std::sqrt(disc), b));
    double r1 = q / a, r2 = q != 0.0 ? c / q : vertex;
    if (r1 > r2) std::swap(r1, r2);
    add(scan_event_kind::crossing, r1);
    add(scan_event_kind::crossing, r2);
}

// Closed forms for a straight against a plane, a sphere and a circular cylinder. Returns false
// for the other pairs, which are scanned.
bool straight_closed_form(const curve& cur, const surface& surf, double t0, double t1,
                          std::vector<scan_event>& events) {
    if (cur.type() != straight_type) return false;
    const straight& line = static_cast<const straight&>(cur);
    const position r = line.eval_position(0.0);
    const vector d = line.eval_deriv(0.0);
    const double speed = d.len();
    if (speed <= 0.0) return false;
    auto whole_run = [&] {
        events.push_back({scan_event_kind::run_start, t0});
        events.push_back({scan_event_kind::run_end, t1});
    };
    if (surf.type() == plane_type) {
        const plane& p = static_cast<const plane&>(surf);
        const double along = p.normal() % d;
        const double height = p.normal() % (r - p.root_point());
        if (std::fabs(along) <= resnor * speed) {
            if (std::fabs(height) <= resabs) whole_run();
            return true;
        }
        const double t = -height / along;
        const double w = resabs / std::fabs(along);
        if (t >= t0 - w && t <= t1 + w) events.push_back({scan_event_kind::crossing, std::clamp(t, t0, t1)});
        return true;
    }
    if (surf.type() == sphere_type) {
        const sphere& s = static_cast<const sphere&>(surf);
        const vector w = r - s.centre();
        const double a = d % d, b = 2.0 * (d % w), c = (w % w) - s.radius() * s.radius();
        const double closest = (w - ((d % w) / a) * d).len();
        quadratic_events(a, b, c, closest - std::fabs(s.radius()), t0, t1, events);
        return true;
    }
    if (surf.type() == cone_type) {
        const cone& k = static_cast<const cone&>(surf);
        if (!k.cylinder() || std::fabs(k.radius_ratio() - 1.0) > resnor) return false;
        const unit_vector& axis = k.direction();
        const double radius = k.major_axis().len();
        const vector w = r - k.root_point();
        const vector dp = d - (d % axis) * axis, wp = w - (w % axis) * axis;
        const double a = dp % dp;
        if (a <= resnor * resnor * (d % d)) {  // along the axis
            if (std::fabs(wp.len() - radius) <= resabs) whole_run();
            return true;
        }
        const double b = 2.0 * (dp % wp), c = (wp % wp) - radius * radius;
        const double closest = (wp - ((dp % wp) / a) * dp).len();
        quadratic_events(a, b, c, closest - radius, t0, t1, events);
        return true;
    }
    return false;
}

// Closed form for an ellipse against a plane: n . (P(t) - root) = h + A cos t + B sin t.
bool ellipse_plane_closed_form(const curve& cur, const surface& surf, double t0, double t1,
                               std::vector<scan_event>& events) {
    if (cur.type() != ellipse_type || surf.type() != plane_type) return false;
    const ellipse& e = static_cast<const ellipse&>(cur);
    const plane& p = static_cast<const plane&>(surf);
    const double h = p.normal() % (e.centre() - p.root_point());
    const double a = p.normal() % e.major_axis(), b = p.normal() % e.minor_axis();
    const double reach = std::hypot(a, b);
    if (reach <= resnor * e.major_radius()) {  // parallel planes
        if (std::fabs(h) <= resabs) {
            events.push_back({scan_event_kind::run_start, t0});
            events.push_back({scan_event_kind::run_end, t1});
        }
        return true;
    }
    const double phase = std::atan2(b, a);
    std::vector<std::pair<scan_event_kind, double>> roots;
    if (std::fabs(std::fabs(h) - reach) <= resabs) {
        roots.push_back({scan_event_kind::touch, h < 0.0 ? phase : phase + M_PI});
    } else if (std::fabs(h) < reach) {
        const double spread = std::acos(-h / reach);
        roots.push_back({scan_event_kind::crossing, phase - spread});
        roots.push_back({scan_event_kind::crossing, phase + spread});
    }
    const double w = resabs / std::max(e.minor_radius(), resabs);
    for (const auto& [kind, root] : roots) {
        // Every copy of the root a whole turn away that falls in the range.
        double t = root - 2.0 * M_PI * std::ceil((root - t0 + w) / (2.0 * M_PI));
        for (t += 2.0 * M_PI; t <= t1 + w; t += 2.0 * M_PI)
            if (t >= t0 - w) events.push_back({kind, std::clamp(t, t0, t1)});
    }
    std::sort(events.begin(), events.end(),
              [](const scan_event& x, const scan_event& y) { return x.t < y.t; });
    return true;
}

struct found_point {
    scan_event_kind kind;
    double t;
};

// An end of a coincident run outside the region is kept when the run itself passes through
// the region: the stretch between its ends lies on the surface there, and without both ends
// the caller could not tell the stretch from a curve that misses the surface.
bool ends_run_in_region(const curve& cur, const std::vector<found_point>& points, std::size_t k, const box& region) {
    const found_point& fp = points[k];
    std::size_t other = k;
    if (fp.kind == scan_event_kind::run_start && k + 1 < points.size()) other = k + 1;
    else if (fp.kind == scan_event_kind::run_end && k > 0) other = k - 1;
    if (other == k) return false;
    const double a = std::min(fp.t, points[other].t), b = std::max(fp.t, points[other].t);
    return static_cast<bool>(cur.bound(interval(a, b)) && region.enlarged(resabs));
}

}  // namespace

curve_surf_int* int_cur_sur(const curve& cur, const surface& surf, const curve_bounds& bounds,
                            const box& region) {
    if (region.empty()) return nullptr;
    double t0 = bounds.start_param, t1 = bounds.end_param;
    if (!std::isfinite(t0) || !std::isfinite(t1) || !(t1 > t0)) {
        interval r = cur.param_range();
        if (!r.finite()) {
            if (cur.type() != straight_type) return nullptr;
            r = straight_window(cur, surf, region);
        }
        if (r.empty() || !r.finite()) return nullptr;
        t0 = r.start_pt();
        t1 = r.end_pt();
    }
    if (!(t1 > t0)) {
        // A single point: on or off.
        const position p = cur.eval_position(t0);
        if (!on_surface(surf, p, resabs) || !region.contains(p, resabs)) return nullptr;
        auto* rec = new curve_surf_int(nullptr, p, t0, curve_unknown, curve_unknown);
        signed_distance(surf, p, &rec->surf_uv);
        return rec;
    }

    const double tol = resabs;
    auto g = [&](double t) { return signed_distance(surf, cur.eval_position(t), nullptr); };
    std::vector<scan_event> events;
    // Set by a closed form whose equation tells the sides (and whose points all lie on the
    // surface).
    std::function<double(double)> side;
    if (straight_closed_form(cur, surf, t0, t1, events) || ellipse_plane_closed_form(cur, surf, t0, t1, events)) {
        // The closed forms' points lie on the surface; without a stretch the equation tells the
        // sides.
        const bool stretch = std::any_of(events.begin(), events.end(),
                                         [](const scan_event& e) { return e.kind == scan_event_kind::run_start; });
        if (!stretch) side = implicit_side_along(cur, surf);
    } else if (!implicit_closed_form(cur, surf, t0, t1, g, events, &side)) {
        // The distance from the surface is 1-Lipschitz along the curve's box: no zero hides
        // in a piece whose middle lies farther from the surface than the piece's box reaches.
        auto distance_at = [&](const position& p) {
            position foot;
            surf.point_perp(p, foot);
            return (p - foot).len();
        };
        if (cur.type() == intcurve_type) {
            // The curve's spline is scanned first and the curve itself only where the spline
            // comes near the surface (docs/intersections.md, "How points are found").
            const intcurve& ic = static_cast<const intcurve&>(cur);
            approximated_scan spline;
            spline.g = [&](double t) { return signed_distance(surf, intcurve_approximation_point(ic, t)); };
            spline.distance = [&](double t) { return distance_at(intcurve_approximation_point(ic, t)); };
            spline.reach = [&](double a, double b) { return intcurve_approximation_reach(ic, a, b); };
            spline.error = ic.approximation_error();
            events = subdivide_approximated_range(g, spline, t0, t1, tol);
        } else {
            auto distance = [&](double t) { return distance_at(cur.eval_position(t)); };
            events = subdivide_parameter_range(g, distance, [&](double a, double b) { return curve_reach(cur, a, b); },
                                               t0, t1, tol);
        }
    }

    std::vector<found_point> points;
    for (const scan_event& e : events) {
        // A sign change where the nearest point jumps across a bounded surface's edge is no
        // meeting: keep only points that lie on the surface.
        if (!side && !on_surface(surf, cur.eval_position(e.t), 10.0 * tol)) continue;
        if (!points.empty() && e.kind != scan_event_kind::run_end &&
            points.back().kind != scan_event_kind::run_start &&
            std::fabs(e.t - points.back().t) * cur.eval_deriv(e.t).len() <= tol)
            continue;  // the same point found twice
        points.push_back({e.kind, e.t});
    }
    // Ends known to lie on the surface take a point there.
    const double step = (t1 - t0) / sample_count(cur, t0, t1, surf);
    auto near_param = [&](double a, double b) {
        return std::fabs(a - b) * std::max(cur.eval_deriv(a).len(), resnor) <= 10.0 * tol;
    };
    if (bounds.start_on) {
        if (points.empty() || !near_param(points.front().t, t0))
            points.insert(points.begin(), {scan_event_kind::crossing, t0});
        else
            points.front().t = t0;  // the caller's end is exact
    }
    if (bounds.end_on) {
        if (points.empty() || !near_param(points.back().t, t1))
            points.push_back({scan_event_kind::crossing, t1});
        else
            points.back().t = t1;
    }
    if (points.empty()) return nullptr;

    const double period = cur.param_period();
    const bool full_turn = period > 0.0 && t1 - t0 >= period - resnor;
    // Over a whole turn the start and the end are one point: found at both, it is one record.
    if (full_turn && points.size() >= 2 && points.back().kind != scan_event_kind::run_end &&
        near_param(points.back().t - period, points.front().t))
        points.pop_back();
    // Class of the curve on the open stretch between two parameters.
    // Beyond the bounds the curve's extension decides; an extension lying on the surface
    // says nothing about the curve itself, so the relation there is unknown.
    auto stretch = [&](double a, double b, bool coincident, bool beyond_bounds) {
        if (!(b > a) && !coincident) return curve_unknown;  // nothing lies between
        if (side && !coincident) return side_relation(side(0.5 * (a + b)), false);
        const double value = g(0.5 * (a + b));
        if (beyond_bounds && !coincident && std::fabs(value) <= tol) return curve_unknown;
        return side_relation(value, coincident);
    };
    const double outer = std::max(step, 1e-3 * (t1 - t0));
    option_header* fuzzy_angle = find_option("fuzzy_angle");

    curve_surf_int* head = nullptr;
    curve_surf_int* tail = nullptr;
    for (std::size_t k = 0; k < points.size(); ++k) {
        const found_point& fp = points[k];
        double prev = k > 0 ? points[k - 1].t
                           : (full_turn ? points.back().t - period : (fp.t - t0 > outer ? t0 : t0 - outer));
        double next = k + 1 < points.size()
                          ? points[k + 1].t
                          : (full_turn ? points.front().t + period : (t1 - fp.t > outer ? t1 : t1 + outer));
        const bool prev_beyond = k == 0 && !full_turn;
        const bool next_beyond = k + 1 == points.size() && !full_turn;
        const bool in_run_before = fp.kind == scan_event_kind::run_end;
        const bool in_run_after = fp.kind == scan_event_kind::run_start;
        curve_surf_rel low = stretch(prev, fp.t, in_run_before, prev_beyond && fp.t <= t0);
        curve_surf_rel high = stretch(fp.t, next, in_run_after, next_beyond && fp.t >= t1);
        const bool touch = fp.kind == scan_event_kind::touch || (low == high && !in_run_before &&
                                                                 !in_run_after && low != curve_coincident);
        if (touch) {
            low = tangent_form(low);
            high = tangent_form(high);
        }

        position p;
        vector d1, d2;
        cur.eval(fp.t, p, &d1, &d2);
        if (!region.contains(p, tol) && !ends_run_in_region(cur, points, k, region)) continue;
        if (k == 0 && bounds.start_on && fp.t == t0) p = bounds.start_point;
        if (k + 1 == points.size() && bounds.end_on && fp.t == t1) p = bounds.end_point;
        auto* rec = new curve_surf_int(nullptr, p, fp.t, low, high);
        // The point lies on the surface: its parameters invert it, the normal is evaluated there.
        rec->surf_uv = surf.param(p);
        const unit_vector normal = surf.eval_normal(rec->surf_uv);
        const double speed = std::max(d1.len(), resnor);
        double half_width = tol / speed;
        const unit_vector tangent = normalise(d1);
        if (touch) {
            const vector curvature = cur.eval_curvature(fp.t);
            const double relative =
                std::fabs(curvature % normal + surf.eval_curvature(rec->surf_uv, tangent));
            half_width = std::sqrt(2.0 * tol / std::max(relative, resnor)) / speed;
            rec->fuzzy = true;
        } else if (!in_run_before && !in_run_after) {
            const double sine = std::fabs(tangent % normal);
            half_width = tol / (speed * std::max(sine, resnor));
            if (fuzzy_angle != nullptr && fuzzy_angle->real_value() > sine) rec->fuzzy = true;
        }
        half_width = std::min(half_width, t1 - t0);
        rec->low_param = fp.t - half_width;
        rec->high_param = fp.t + half_width;
        if (tail == nullptr) head = rec;
        else tail->next = rec;
        tail = rec;
    }
    return head;
}

int test_cs_int_in_box(const curve_surf_int* record, const curve& cur, const box& region) {
    if (record == nullptr || region.empty()) return 0;
    if (region.contains(record->int_point, resabs)) return 1;
    if (!(record->high_param >= record->low_param)) return 0;
    const box piece = cur.bound(interval(record->low_param, record->high_param));
    return (piece && region.enlarged(resabs)) ? 1 : 0;
}
