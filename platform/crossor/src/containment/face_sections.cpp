// Lines of a face's surface through a point, and their crossings with the face's edges.
//
// On a plane the lines are straights in eight directions; on cones, spheres and tori they are
// the two parameter lines through the point: the generator, meridian or tube circle (u moving)
// in the plane through the axis, and the circle about the axis (v moving) in the plane normal
// to it. Each line is the section of the surface by a plane, so an edge meets it where the
// edge's curve meets that plane: in closed form for straights and ellipses, by the
// curve-surface intersector for other curves, and kept when the point lies on the line's own
// branch (the same plane also cuts the opposite generator or tube circle). At the nearest
// crossing ahead the face lies to the left of the coedge seen from its outward normal, so the
// point is inside when the way back along the line points to that side; at a vertex the sector
// between the two coedges decides. A crossing met at a grazing angle, or an edge lying along
// the line, leaves the direction undecided and the next one is tried.
#include "face_sections.hxx"
#include "crossor/face_loops.hxx"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <limits>

#include "../intersect/parameter_scan.hxx"
#include "crossor/intersections.hxx"
#include "solcore/cone.hxx"
#include "solcore/curve.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/plane.hxx"
#include "solcore/sphere.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/topology_differentials.hxx"
#include "solcore/torus.hxx"

namespace containment_detail {
namespace {

constexpr double two_pi = 6.283185307179586476925286766559;

// Below this cosine between the way back along the line and the face's side of the coedge,
// the line is taken to graze the edge (a touching point is exactly tangent; a shallow crossing
// of this angle is still decided by the next line).
constexpr double graze_cosine = 1e-7;
// Angles of the straight lines tried on a plane, none along a parameter axis.
constexpr std::array<double, 8> plane_line_angles = {1.3127, -1.8289, 0.2817, 2.9023,
                                                     1.0391, -1.1737, 0.6143, -2.4459};

// The cosines and sines of those angles, worked out once.
struct angle_cosines {
    std::array<double, 8> cosine{}, sine{};
};
const angle_cosines& plane_line_cosines() {
    static const angle_cosines table = [] {
        angle_cosines t;
        for (std::size_t i = 0; i < plane_line_angles.size(); ++i) {
            t.cosine[i] = std::cos(plane_line_angles[i]);
            t.sine[i] = std::sin(plane_line_angles[i]);
        }
        return t;
    }();
    return table;
}

struct test_line {
    unit_vector cut_normal;  // the plane through the point that cuts the surface along the line
    int moving = -1;         // 0: u moves along the line, 1: v moves; -1: a straight on a plane
    double fixed = 0.0;      // the parameter that stays fixed along a moving line
    bool cut = true;         // the line is the section by the cutting plane (not on a spline)
    vector direction;        // the straight's direction on a plane
    // Where a moving line in a periodic direction runs through a pole of the surface (the
    // parameter at which the whole other parameter line collapses: a doubly periodic spline
    // pinched at one meridian), NaN where it runs through none.
    double pole = std::numeric_limits<double>::quiet_NaN();
};

// A crossing of the line with an edge. The sides it tells are worked out only for the
// crossings nearest the point (see nearest_verdict).
struct line_crossing {
    double ahead = 0.0;   // distance ahead of the point (parameter or length)
    double behind = 0.0;  // distance behind it
    bool has_ahead = false, has_behind = false;
    COEDGE* coedge = nullptr;
    double t = 0.0;       // the edge curve's parameter at the crossing
    position y;           // the crossing
    par_pos uv_y;         // its surface parameters
    vector travel;        // the line's direction of travel there (zero at a singular point)
};

// Whether the coedge's edge is a seam of the loops being tested: another coedge of its ring lies
// in one of those loops. Such an edge is crossed once each way and decides nothing. An edge whose
// other coedge lies in a loop of the face that is not being tested (a ring imprinted across a
// face, before the face is split along it) bounds the tested loop like any other edge.
bool is_seam(COEDGE* c, const std::vector<LOOP*>& loops) {
    COEDGE* partner = c->partner();
    const FACE* face = c->loop() != nullptr ? c->loop()->face() : nullptr;
    for (int guard = 0; partner != nullptr && partner != c && guard < 64; ++guard) {
        LOOP* l = partner->loop();
        // The tested loops are the face's: a coedge of another face's loop is none of them.
        if (l != nullptr && (face == nullptr || l->face() == face) && std::find(loops.begin(), loops.end(), l) != loops.end())
            return true;
        partner = partner->partner();
    }
    return false;
}

bool has_curve(const COEDGE* c) {
    const EDGE* e = c->edge();
    return e != nullptr && e->geometry() != nullptr && e->geometry()->has_equation();
}

// Exact points of intersection curves, kept between tests: evaluating such a curve relaxes a
// point onto both its surfaces, and one face is tested along many lines. A curve is found again by
// its address, its range and its spline's points at the range's ends and middle (a curve moved
// or refitted since does not match).
constexpr int exact_curve_samples = 64;
constexpr std::size_t kept_exact_curves = 64;

struct exact_curve_points {
    const intcurve* curve = nullptr;
    double t0 = 0.0, t1 = 0.0;
    std::array<position, 3> spline_points;
    std::vector<double> t;
    std::vector<position> p;
    std::vector<vector> d;
};

const exact_curve_points& exact_points_of(const intcurve& ic, const interval& range) {
    thread_local std::vector<exact_curve_points> kept;
    thread_local std::size_t next_slot = 0;
    const double t0 = range.start_pt(), t1 = range.end_pt();
    const std::array<position, 3> spline_points = {intcurve_approximation_point(ic, t0),
                                                   intcurve_approximation_point(ic, 0.5 * (t0 + t1)),
                                                   intcurve_approximation_point(ic, t1)};
    auto same = [&](const position& a, const position& b) { return a.x() == b.x() && a.y() == b.y() && a.z() == b.z(); };
    for (const exact_curve_points& k : kept)
        if (k.curve == &ic && k.t0 == t0 && k.t1 == t1 && same(k.spline_points[0], spline_points[0]) &&
            same(k.spline_points[1], spline_points[1]) && same(k.spline_points[2], spline_points[2]))
            return k;
    exact_curve_points made;
    made.curve = &ic;
    made.t0 = t0;
    made.t1 = t1;
    made.spline_points = spline_points;
    for (int i = 0; i <= exact_curve_samples; ++i) {
        const double t = i == exact_curve_samples ? t1 : t0 + (t1 - t0) * i / exact_curve_samples;
        position p;
        vector d;
        ic.eval(t, p, &d);
        made.t.push_back(t);
        made.p.push_back(p);
        made.d.push_back(d);
    }
    if (kept.size() < kept_exact_curves) {
        kept.push_back(std::move(made));
        return kept.back();
    }
    const std::size_t slot = next_slot;
    next_slot = (next_slot + 1) % kept_exact_curves;
    kept[slot] = std::move(made);
    return kept[slot];
}

// The cubic through two samples with their heights and slopes (over the segment's parameter
// length), at s in [0, 1], and its slope.
double hermite(double ha, double sa, double hb, double sb, double s) {
    const double s2 = s * s, s3 = s2 * s;
    return (2 * s3 - 3 * s2 + 1) * ha + (s3 - 2 * s2 + s) * sa + (-2 * s3 + 3 * s2) * hb + (s3 - s2) * sb;
}
double hermite_slope(double ha, double sa, double hb, double sb, double s) {
    const double s2 = s * s;
    return (6 * s2 - 6 * s) * ha + (3 * s2 - 4 * s + 1) * sa + (-6 * s2 + 6 * s) * hb + (3 * s2 - 2 * s) * sb;
}

// Bounds of the search below.
constexpr int hermite_checks = 16;
constexpr int hermite_bisections = 60;
constexpr int exact_polish_steps = 4;
// How near the cubic may come to the plane without a sign change before the segment is left
// undecided: a share of the segment's chord (what the cubic may be off by) and resabs.
constexpr double hermite_margin_share = 1e-3;

// The parameters in [range] where an intersection curve crosses the plane through x with normal
// n, from the curve's kept exact points: the cubic through each two neighbours tells where the
// height above the plane changes sign, and each crossing is polished on the curve by Newton
// steps. A segment the cubic cannot decide (a sample on the plane, a near approach without a
// sign change, a cubic that turns, a step leaving its segment) joins its undecided neighbours in
// a run of `undecided`, for the general intersector to decide over that run alone: a run's ends
// are samples off the plane, so no crossing lies on them. False when the range cannot be
// sampled: the general intersector decides the whole range then.
bool sampled_plane_params(const intcurve& ic, const interval& range, const position& x, const unit_vector& n,
                          std::vector<double>& params, std::vector<interval>& undecided) {
    if (!range.finite() || !(range.end_pt() > range.start_pt())) return false;
    const exact_curve_points& k = exact_points_of(ic, range);
    const std::size_t count = k.t.size();
    auto leave = [&](std::size_t i) {
        if (!undecided.empty() && undecided.back().end_pt() == k.t[i])
            undecided.back() = interval(undecided.back().start_pt(), k.t[i + 1]);
        else
            undecided.emplace_back(k.t[i], k.t[i + 1]);
    };
    for (std::size_t i = 0; i + 1 < count; ++i) {
        const double dt = k.t[i + 1] - k.t[i];
        const double ha = n % (k.p[i] - x), hb = n % (k.p[i + 1] - x);
        if (std::fabs(ha) <= 10.0 * resabs || std::fabs(hb) <= 10.0 * resabs) {
            leave(i);
            continue;
        }
        const double sa = (n % k.d[i]) * dt, sb = (n % k.d[i + 1]) * dt;
        const bool turns = (hermite_slope(ha, sa, hb, sb, 0.5) > 0.0) != (sa > 0.0) || (sa > 0.0) != (sb > 0.0);
        if ((ha < 0.0) == (hb < 0.0)) {
            if (!turns) continue;  // the height moves one way: no crossing
            const double margin = hermite_margin_share * (k.p[i + 1] - k.p[i]).len() + 10.0 * resabs;
            for (int j = 0; j <= hermite_checks; ++j)
                if (std::fabs(hermite(ha, sa, hb, sb, static_cast<double>(j) / hermite_checks)) <= margin) {
                    leave(i);
                    break;
                }
            continue;
        }
        if (turns) {
            leave(i);
            continue;
        }
        double lo = 0.0, hi = 1.0;
        for (int j = 0; j < hermite_bisections; ++j) {
            const double mid = 0.5 * (lo + hi);
            if ((hermite(ha, sa, hb, sb, mid) < 0.0) == (ha < 0.0)) lo = mid;
            else hi = mid;
        }
        double t = k.t[i] + 0.5 * (lo + hi) * dt;
        bool polished = false, left_segment = false;
        for (int step = 0; step < exact_polish_steps; ++step) {
            position p;
            vector d;
            ic.eval(t, p, &d);
            const double h = n % (p - x), slope = n % d;
            if (std::fabs(h) <= 1e-3 * resabs) {
                polished = true;
                break;
            }
            if (slope == 0.0) break;
            t -= h / slope;
            if (!(t >= k.t[i] && t <= k.t[i + 1])) {
                left_segment = true;
                break;
            }
        }
        if (polished && !left_segment) params.push_back(t);
        else leave(i);
    }
    return true;
}

// The general intersector's meetings of the curve with the plane through x with normal n over
// [range], as curve_plane_params reports them.
void intersector_plane_params(const curve& c, const interval& range, const position& x, const unit_vector& n,
                              std::vector<double>& params, bool& along, bool& touched) {
    const plane cut(x, n);
    curve_surf_int* hits = int_cur_sur(c, cut,
                                       curve_bounds(false, c.eval_position(range.start_pt()), range.start_pt(),
                                                    false, c.eval_position(range.end_pt()), range.end_pt()));
    for (curve_surf_int* h = hits; h != nullptr; h = h->next) {
        if (h->low_rel == curve_coincident || h->high_rel == curve_coincident) along = true;
        const bool touch = (h->low_rel == curve_in_tangent || h->low_rel == curve_out_tangent) &&
                           (h->high_rel == curve_in_tangent || h->high_rel == curve_out_tangent);
        if (touch) touched = true;
        params.push_back(h->param);
    }
    delete_curve_surf_ints(hits);
}

// The curve parameters in [range] where the curve meets the plane through x with normal n;
// `along` is set when the curve lies in the plane over its range, `touched` when it meets the
// plane somewhere without crossing it.
void curve_plane_params(const curve& c, const interval& range, const position& x, const unit_vector& n,
                        std::vector<double>& params, bool& along, bool& touched) {
    along = false;
    touched = false;
    if (c.type() == straight_type) {
        position p0;
        vector d;
        c.eval(0.0, p0, &d);
        const double h = n % (p0 - x), g = n % d;
        const double h0 = h + g * range.start_pt(), h1 = h + g * range.end_pt();
        if (std::fabs(h0) <= resabs && std::fabs(h1) <= resabs) {
            along = true;
            return;
        }
        if (g == 0.0) return;
        const double t = -h / g, tol = resabs / d.len();
        if (range.contains(t, tol)) params.push_back(t);
        return;
    }
    if (c.type() == ellipse_type) {
        const ellipse& e = static_cast<const ellipse&>(c);
        const double h = n % (e.centre() - x), a = n % e.major_axis(), b = n % e.minor_axis();
        const double reach = std::hypot(a, b);
        if (reach <= resabs) {
            along = std::fabs(h) <= resabs;
            return;
        }
        const double phase = std::atan2(b, a);
        const double ratio = -h / reach;
        std::array<double, 2> roots{};
        int count = 0;
        if (std::fabs(ratio) >= 1.0) {
            if (std::fabs(std::fabs(h) - reach) > resabs) return;
            touched = true;
            roots[count++] = ratio > 0.0 ? phase : phase + 0.5 * two_pi;  // a touching point
        } else {
            const double spread = std::acos(ratio);
            roots[count++] = phase - spread;
            roots[count++] = phase + spread;
        }
        const double tol = resabs / std::max(e.minor_radius(), 1e-300);
        for (int i = 0; i < count; ++i) {
            double t = roots[i] + two_pi * std::ceil((range.start_pt() - tol - roots[i]) / two_pi);
            for (int guard = 0; t <= range.end_pt() + tol && guard < 8; ++guard, t += two_pi) params.push_back(t);
        }
        return;
    }
    if (c.type() == intcurve_type) {
        const std::size_t known = params.size();
        std::vector<interval> undecided;
        if (sampled_plane_params(static_cast<const intcurve&>(c), range, x, n, params, undecided)) {
            for (const interval& run : undecided) intersector_plane_params(c, run, x, n, params, along, touched);
            return;
        }
        params.resize(known);
    }
    intersector_plane_params(c, range, x, n, params, along, touched);
}

// Points per edge at which a parameter line of a spline surface is looked for along the edge
// (the sign changes found are then bisected on the true curve).
constexpr int spline_line_samples = 64;
constexpr int bisection_steps = 60;

// The curve parameters in [range] where the edge's curve crosses the parameter line of the
// surface on which parameter `which` (0 u, 1 v) equals `fixed`: the sign changes of that
// parameter, taken near `fixed` modulo its period, between samples of the curve, bisected.
// `along` is set when the curve stays on the line.
void curve_param_line_params(const curve& c, const interval& range, const surface& s, int which, double fixed,
                             const par_pos& guess, std::vector<double>& params, bool& along) {
    const double period = which == 0 ? s.param_period_u() : s.param_period_v();
    par_pos last = guess;
    auto offset = [&](double t) {
        last = s.param(c.eval_position(t), &last);
        double d = (which == 0 ? last.u : last.v) - fixed;
        if (period > 0.0) d -= period * std::round(d / period);
        return d;
    };
    const int n = c.type() == straight_type ? 8 : spline_line_samples;
    double t0 = range.start_pt(), g0 = offset(t0);
    along = std::fabs(g0) <= 1e-12;
    for (int i = 1; i <= n; ++i) {
        const double t1 = range.interpolate(static_cast<double>(i) / n), g1 = offset(t1);
        along = along && std::fabs(g1) <= 1e-12;
        // A jump of about a period is the wrap round the seam, not a crossing.
        const bool wraps = period > 0.0 && std::fabs(g1 - g0) > 0.5 * period;
        if (g0 == 0.0) params.push_back(t0);
        else if (!wraps && (g0 < 0.0) != (g1 < 0.0) && g1 != 0.0) {
            double a = t0, b = t1, ga = g0;
            for (int k = 0; k < bisection_steps; ++k) {
                const double m = 0.5 * (a + b);
                if (m <= std::min(a, b) || m >= std::max(a, b)) break;
                const double gm = offset(m);
                if ((gm < 0.0) == (ga < 0.0)) {
                    a = m;
                    ga = gm;
                } else {
                    b = m;
                }
            }
            params.push_back(0.5 * (a + b));
        }
        t0 = t1;
        g0 = g1;
    }
    if (g0 == 0.0) params.push_back(t0);
    if (along) params.clear();
}

// Whether the plane through x with normal n misses the box.
bool plane_misses_box(const box& b, const position& x, const unit_vector& n) {
    if (b.empty() || !b.finite()) return false;
    // The corners' heights above the plane span the middle's height plus or minus the half
    // sides' reach along the normal.
    const position& low = b.low();
    const position& high = b.high();
    const double middle = n.x() * (0.5 * (low.x() + high.x()) - x.x()) + n.y() * (0.5 * (low.y() + high.y()) - x.y()) +
                          n.z() * (0.5 * (low.z() + high.z()) - x.z());
    const double reach = 0.5 * (std::fabs(n.x()) * (high.x() - low.x()) + std::fabs(n.y()) * (high.y() - low.y()) +
                                std::fabs(n.z()) * (high.z() - low.z()));
    return middle - reach > resabs || middle + reach < -resabs;
}

struct face_context {
    FACE* face;
    const surface& s;
    double outward;  // +1 when the face's outward normal is the surface's, else -1
    const std::vector<LOOP*>& loops;  // the loops being tested
};

unit_vector outward_normal(const face_context& fc, const par_pos& uv) {
    const unit_vector n = fc.s.eval_normal(uv);
    return fc.outward > 0.0 ? n : unit_vector(-n);
}

// The non-seam coedge of the loop next after (or before) c whose start (end) lies at v.
COEDGE* neighbour_at(COEDGE* c, const position& v, const std::vector<LOOP*>& loops, bool after) {
    COEDGE* d = c;
    for (int guard = 0; guard < 100000; ++guard) {
        d = after ? d->next() : d->previous();
        if (d == nullptr) return nullptr;
        if (!has_curve(d) || is_seam(d, loops)) {
            if (d == c) return nullptr;
            continue;
        }
        const position end = after ? d->start_pos() : d->end_pos();
        if ((end - v).len() <= resabs) return d;
        if (d == c) return nullptr;
    }
    return nullptr;
}

// The side at a vertex: the face fills the sector anticlockwise (about the outward normal)
// from the leaving coedge's direction to the arriving one's reversed; `back` points from the
// vertex towards the point.
point_containment vertex_side(COEDGE* arriving, COEDGE* leaving, const vector& normal, const vector& back) {
    if (arriving == nullptr || leaving == nullptr || normal.len() == 0.0) return point_unknown;
    const vector out_dir = coedge_start_dir(leaving);
    const vector in_back = -vector(coedge_end_dir(arriving));
    const double sector = angle_between(out_dir, in_back, normal);
    const double way = angle_between(out_dir, back, normal);
    constexpr double margin = 1e-7;
    if (sector < margin || way < margin || way > two_pi - margin || std::fabs(way - sector) < margin)
        return point_unknown;
    return way < sector ? point_inside : point_outside;
}

// The side the point lies on, seen from the crossing y of coedge c (curve parameter t) along
// the line whose direction of travel at y is `travel`.
point_containment crossing_side(const face_context& fc, COEDGE* c, double t, const position& y, const par_pos& uv_y,
                                const vector& travel) {
    const unit_vector n = outward_normal(fc, uv_y);
    const vector back = -travel;
    if ((y - c->start_pos()).len() <= resabs)
        return vertex_side(neighbour_at(c, y, fc.loops, /*after=*/false), c, n, back);
    if ((y - c->end_pos()).len() <= resabs)
        return vertex_side(c, neighbour_at(c, y, fc.loops, /*after=*/true), n, back);
    const EDGE* e = c->edge();
    vector d = e->geometry()->equation().eval_deriv(t);
    if ((e->sense() == REVERSED) != (c->sense() == REVERSED)) d = -d;
    const vector left = n * d;
    const double scale = left.len() * back.len();
    if (scale == 0.0) return point_unknown;
    const double cosine = (back % left) / scale;
    if (std::fabs(cosine) < graze_cosine) return point_unknown;
    return cosine > 0.0 ? point_inside : point_outside;
}

// Every crossing of the line with the loops' edges, into `out` (`params` is room for each
// edge's curve parameters; both are the caller's, kept from line to line). `clean` is cleared
// when an edge lies along the line.
void line_crossings(const face_context& fc, const std::vector<LOOP*>& loops, const test_line& line, const position& x,
                    const par_pos& uv_x, bool& clean, std::vector<line_crossing>& out, std::vector<double>& params) {
    out.clear();
    clean = true;
    const double period = line.moving == 0 ? fc.s.param_period_u() : line.moving == 1 ? fc.s.param_period_v() : 0.0;
    for (LOOP* loop : loops) {
        // A loop whose box the cutting plane misses has no edge the line can cross (a plate's
        // face is crossed by few of its holes).
        if (line.cut && plane_misses_box(loop_box_of(loop), x, line.cut_normal)) continue;
        COEDGE* first = loop->start();
        COEDGE* c = first;
        for (int guard = 0; c != nullptr && guard < 1000000; ++guard) {
            // The box first: it is kept with the edge, while the seam test walks the ring.
            if (has_curve(c) && !(line.cut && plane_misses_box(get_edge_box(c->edge()), x, line.cut_normal)) &&
                !is_seam(c, loops)) {
                const EDGE* e = c->edge();
                const curve& cur = e->geometry()->equation();
                const interval r = e->sense() == REVERSED ? -e->param_range() : e->param_range();
                params.clear();
                bool along = false, touched = false;
                if (line.cut) curve_plane_params(cur, r, x, line.cut_normal, params, along, touched);
                else curve_param_line_params(cur, r, fc.s, 1 - line.moving, line.fixed, uv_x, params, along);
                // A curve that only touches the cutting plane tells nothing of the line's sides,
                // and where the plane is tangent to the surface along the line (the circle about
                // a torus's axis at the top or bottom of its tube) every curve crossing the line
                // meets the plane so: those meetings are found poorly (one may fall on the other
                // branch of the section and be dropped), so the line cannot decide.
                if (touched) clean = false;
                if (along && !line.cut) {
                    clean = false;
                } else if (along) {
                    // The edge runs in the cutting plane: when it lies on the line itself the
                    // line runs along the boundary and cannot decide.
                    const position mid = cur.eval_position(r.mid_pt());
                    const par_pos uv = fc.s.param(mid, &uv_x);
                    const par_pos on_line = line.moving == 0 ? par_pos(uv.u, line.fixed) : line.moving == 1 ? par_pos(line.fixed, uv.v) : uv;
                    if ((fc.s.eval_position(on_line) - mid).len() <= 10.0 * resabs) clean = false;
                }
                for (double t : params) {
                    const position y = cur.eval_position(t);
                    const par_pos uv_y = fc.s.param(y, &uv_x);
                    line_crossing k;
                    k.coedge = c;
                    k.t = t;
                    k.y = y;
                    k.uv_y = uv_y;
                    vector travel;
                    double along_line = 0.0;
                    if (line.moving < 0) {
                        travel = line.direction;
                        along_line = (y - x) % line.direction;
                    } else {
                        const par_pos on_line = line.moving == 0 ? par_pos(uv_y.u, line.fixed) : par_pos(line.fixed, uv_y.v);
                        position p;
                        vector first_derivs[2];
                        fc.s.eval(on_line, p, first_derivs);
                        // On the other branch of the section: the line's point is not y's foot
                        // on the surface. The foot, not y: an edge may lie off a fitted face by
                        // its fit (a spline blend's spring on the face it rolls on).
                        const position foot = fc.s.eval_position(uv_y);
                        if ((p - foot).len() > 10.0 * resabs) continue;
                        travel = first_derivs[line.moving];
                        along_line = line.moving == 0 ? uv_y.u - uv_x.u : uv_y.v - uv_x.v;
                    }
                    k.travel = travel;
                    if (period > 0.0) {
                        double ahead = std::fmod(along_line, period);
                        if (ahead < 0.0) ahead += period;
                        k.ahead = ahead;
                        k.behind = period - ahead;
                        k.has_ahead = k.has_behind = true;
                        // Through a pole the line passes from one sheet of the surface to the
                        // other (the two cones of a pinch): a crossing beyond it tells nothing
                        // of the point's side, which the line would reach by way of the pole, a
                        // vertex of every face that holds it.
                        if (std::isfinite(line.pole)) {
                            double pole_ahead = std::fmod(line.pole - (line.moving == 0 ? uv_x.u : uv_x.v), period);
                            if (pole_ahead < 0.0) pole_ahead += period;
                            k.has_ahead = ahead < pole_ahead;
                            k.has_behind = k.behind < period - pole_ahead;
                        }
                    } else {
                        k.ahead = along_line;
                        k.behind = -along_line;
                        k.has_ahead = along_line > 0.0;
                        k.has_behind = along_line < 0.0;
                    }
                    out.push_back(k);
                }
            }
            c = c->next();
            if (c == first) break;
        }
    }
}

// The side the point lies on seen from the crossing, moving along the line forward (the way
// the line travels there) or backward; unknown at a singular point of the surface.
point_containment crossing_verdict(const face_context& fc, const line_crossing& k, bool forward) {
    if (k.travel.len() == 0.0) return point_unknown;
    return crossing_side(fc, k.coedge, k.t, k.y, k.uv_y, forward ? k.travel : -k.travel);
}

// The verdict of the nearest crossing in one direction: decided, unknown (ambiguous) or, when
// nothing lies that way, `met` stays false. The crossings met in the order they were found,
// keeping the nearest so far and marking a tie of disagreeing verdicts unknown; the verdicts of
// crossings farther than one already met are never needed and are not worked out.
point_containment nearest_verdict(const face_context& fc, const std::vector<line_crossing>& crossings, bool forward,
                                  bool& met) {
    met = false;
    double best = 0.0;
    point_containment verdict = point_unknown;
    for (const line_crossing& k : crossings) {
        if (!(forward ? k.has_ahead : k.has_behind)) continue;
        const double d = forward ? k.ahead : k.behind;
        const bool nearer = !met || d < best - 1e-12 * std::max(1.0, best);
        const bool tie = !nearer && std::fabs(d - best) <= 1e-12 * std::max(1.0, best);
        if (nearer) {
            best = d;
            verdict = crossing_verdict(fc, k, forward);
        } else if (tie && crossing_verdict(fc, k, forward) != verdict) {
            verdict = point_unknown;  // two crossings at one place that disagree
        }
        met = true;
    }
    return verdict;
}

// The lines through the point on a curved surface (see line_source).
std::vector<test_line> curved_lines_through(const surface& s, const position& x, const par_pos& uv) {
    std::vector<test_line> lines;
    lines.reserve(plane_line_angles.size() + 1);  // the most any surface takes: one allocation
    position axis_root;
    unit_vector axis;
    switch (s.type()) {
        case cone_type: {
            const cone& c = static_cast<const cone&>(s);
            axis_root = c.root_point();
            axis = c.direction();
            break;
        }
        case sphere_type: {
            const sphere& sp = static_cast<const sphere&>(s);
            axis_root = sp.centre();
            axis = sp.pole_dir();
            break;
        }
        case torus_type: {
            const torus& t = static_cast<const torus&>(s);
            axis_root = t.centre();
            axis = t.normal();
            break;
        }
        default: {
            // Spline surfaces: the two parameter lines through the point, crossings found
            // along the edges' true curves.
            for (int moving : {0, 1}) {
                test_line l;
                l.moving = moving;
                l.cut = false;
                l.fixed = moving == 0 ? uv.v : uv.u;
                const interval range = moving == 0 ? s.param_range_u() : s.param_range_v();
                const double start = range.start_pt();
                if ((moving == 0 ? s.param_period_u() : s.param_period_v()) > 0.0 && std::isfinite(start) &&
                    (moving == 0 ? s.singular_u(start) : s.singular_v(start)))
                    l.pole = start;
                lines.push_back(l);
            }
            return lines;
        }
    }
    const vector across = axis * (x - axis_root);
    if (across.len() > resabs) {
        test_line along_axis;
        along_axis.moving = 0;
        along_axis.cut_normal = normalise(across);
        along_axis.fixed = uv.v;
        lines.push_back(along_axis);
    } else {
        // On the axis (an apex, a pole, the tip of an apple): every generator or meridian
        // passes through the point; a few of them, each with its own fixed v.
        unit_vector e1, e2;
        compute_axes_from_z(axis, e1, e2);
        const angle_cosines& cs = plane_line_cosines();
        for (std::size_t i = 0; i < plane_line_angles.size(); ++i) {
            const vector e = cs.cosine[i] * e1 + cs.sine[i] * e2;
            test_line meridian;
            meridian.moving = 0;
            meridian.cut_normal = normalise(axis * e);
            meridian.fixed = s.param(x + e, &uv).v;
            lines.push_back(meridian);
        }
    }
    test_line about_axis;
    about_axis.moving = 1;
    about_axis.cut_normal = axis;
    about_axis.fixed = uv.u;
    lines.push_back(about_axis);
    return lines;
}

// The lines through the point, in the order they are tried: on a plane the straights of
// plane_line_angles, each made when the one before has not decided (the first mostly does); on
// other surfaces those of curved_lines_through.
class line_source {
public:
    line_source(const surface& s, const position& x, const par_pos& uv) {
        if (s.type() == plane_type) {
            const plane& p = static_cast<const plane&>(s);
            on_plane_ = true;
            n_ = p.normal();
            e1_ = normalise(p.u_deriv());
            e2_ = normalise(n_ * e1_);
        } else {
            lines_ = curved_lines_through(s, x, uv);
        }
    }
    bool next(test_line& line) {
        if (!on_plane_) {
            if (next_ >= lines_.size()) return false;
            line = lines_[next_++];
            return true;
        }
        if (next_ >= plane_line_angles.size()) return false;
        const angle_cosines& cs = plane_line_cosines();
        line = test_line();
        line.direction = cs.cosine[next_] * e1_ + cs.sine[next_] * e2_;
        line.cut_normal = normalise(n_ * line.direction);
        ++next_;
        return true;
    }

private:
    bool on_plane_ = false;
    unit_vector n_, e1_, e2_;
    std::vector<test_line> lines_;
    std::size_t next_ = 0;
};

}  // namespace

bool sections_available(const surface& s) {
    const int t = s.type();
    return t == plane_type || t == cone_type || t == sphere_type || t == torus_type || t == spline_type;
}

point_containment side_by_sections(FACE* face, const surface& s, const std::vector<LOOP*>& loops,
                                   const position& x, const par_pos& uv, bool& met_nothing) {
    met_nothing = true;
    const double outward = face->sense() == REVERSED ? -1.0 : 1.0;
    const face_context fc{face, s, outward, loops};
    line_source lines(s, x, uv);
    std::vector<line_crossing> crossings;
    std::vector<double> params;
    crossings.reserve(8);
    params.reserve(4);
    for (test_line line; lines.next(line);) {
        bool clean = true;
        line_crossings(fc, loops, line, x, uv, clean, crossings, params);
        if (!crossings.empty()) met_nothing = false;
        if (!clean) {
            met_nothing = false;
            continue;
        }
        for (bool forward : {true, false}) {
            bool met = false;
            const point_containment v = nearest_verdict(fc, crossings, forward, met);
            if (met && v != point_unknown) return v;
        }
    }
    return point_unknown;
}

}  // namespace containment_detail
