// Green's-theorem integration of a face's moments over its parameter domain.
//
// With H(u, v) = ∫ g(u, v') dv' from a reference v_ref, the integral of g over the domain is
// −∮ H du around the domain's counterclockwise boundary. Lines of constant u (seams) add
// nothing, so a face bounded by circles of constant v needs no seam edges; a boundary that
// runs along a singular side (a pole or an apex, where v = v_ref) adds nothing either. A side
// of the domain that the loops leave out (the pole of a hemisphere) is found from the loops'
// net winding in u and added as a line of constant v. A face whose loops hold only seams and
// point edges covers its surface's whole parameter range.
#include "face_integration.hxx"

#include <cmath>

namespace mass_detail {
namespace {

constexpr int gauss_order = 8;
constexpr double gauss_nodes[gauss_order] = {
    -0.9602898564975363, -0.7966664774136267, -0.5255324099163290, -0.1834346424956498,
    0.1834346424956498,  0.5255324099163290,  0.7966664774136267,  0.9602898564975363};
constexpr double gauss_weights[gauss_order] = {
    0.1012285362903763, 0.2223810344533745, 0.3137066458778873, 0.3626837833783620,
    0.3626837833783620, 0.3137066458778873, 0.2223810344533745, 0.1012285362903763};

// Upper bound on the pieces of one quadrature, so that a huge parameter length cannot make
// the integration run away; reaching it only lowers the accuracy, which the error estimate of
// the caller (two levels compared) reports.
constexpr int max_pieces = 1 << 14;

int piece_count(double length, double step, int level) {
    int base = 1;
    if (step > 0.0 && std::isfinite(length)) {
        double ratio = std::ceil(std::fabs(length) / step);
        base = ratio < 1.0 ? 1 : ratio > max_pieces ? max_pieces : static_cast<int>(ratio);
    }
    long pieces = static_cast<long>(base) << level;
    return pieces > max_pieces ? max_pieces : static_cast<int>(pieces);
}

// Calls visit(x, weight) for the composite Gauss rule on [a, b] (b may be below a: the
// weights then carry the sign of the oriented integral).
template <class Visit>
void composite_gauss(double a, double b, int pieces, Visit&& visit) {
    double width = (b - a) / pieces;
    for (int k = 0; k < pieces; ++k) {
        double mid = a + (k + 0.5) * width, half = 0.5 * width;
        for (int i = 0; i < gauss_order; ++i) visit(mid + half * gauss_nodes[i], half * gauss_weights[i]);
    }
}

void add_scaled(moment_array& sum, const moment_array& term, double weight) {
    for (int i = 0; i < slot_count; ++i) sum[i] += weight * term[i];
}

// The integrand at one surface point: area and the plane-measured moment fluxes.
moment_array integrand(const position& p, const vector& su, const vector& sv, int sign,
                       const integration_plane& plane) {
    vector area_vector = static_cast<double>(sign) * (su * sv);
    const vector& n = plane.normal;
    vector r = p - plane.root;
    double s = r % n;
    vector q = r - s * n;
    double k = n % area_vector;
    moment_array g{};
    g[slot_area] = area_vector.len();
    g[slot_volume] = s * k;
    for (int i = 0; i < 3; ++i) g[slot_first + i] = (r[i] * s - 0.5 * n[i] * s * s) * k;
    static constexpr int pair_i[6] = {0, 1, 2, 1, 2, 0};
    static constexpr int pair_j[6] = {0, 1, 2, 2, 0, 1};
    for (int m = 0; m < 6; ++m) {
        int i = pair_i[m], j = pair_j[m];
        g[slot_second + m] = (q[i] * q[j] * s + 0.5 * (q[i] * n[j] + q[j] * n[i]) * s * s +
                              n[i] * n[j] * s * s * s / 3.0) *
                             k;
    }
    return g;
}

struct green_context {
    const surface_view& surface;
    int sign;
    const integration_plane& plane;
    int level;
    double v_ref;
};

// H(u, v): the integrand integrated in v from v_ref to v.
moment_array inner_integral(const green_context& c, double u, double v) {
    moment_array h{};
    int pieces = piece_count(v - c.v_ref, c.surface.step_v, c.level);
    composite_gauss(c.v_ref, v, pieces, [&](double vv, double w) {
        position p;
        vector su, sv;
        c.surface.eval(u, vv, p, su, sv);
        add_scaled(h, integrand(p, su, sv, c.sign, c.plane), w);
    });
    return h;
}

// ∫ H(u, v) du over one full period of u at constant v.
moment_array line_of_constant_v(const green_context& c, double v) {
    moment_array sum{};
    double u0 = c.surface.range_u.bounded_below() ? c.surface.range_u.low() : 0.0;
    int pieces = piece_count(c.surface.period_u, c.surface.step_u, c.level);
    composite_gauss(u0, u0 + c.surface.period_u, pieces,
                    [&](double u, double w) { add_scaled(sum, inner_integral(c, u, v), w); });
    return sum;
}

double unwrap(double value, double previous, double period) {
    if (period <= 0.0) return value;
    return value + period * std::round((previous - value) / period);
}

// Solves dp = du su + dv sv in the least-squares sense; false at a singular point of the
// surface, where the parameters of a direction are not defined.
bool parameter_rates(const vector& dp, const vector& su, const vector& sv, double& du, double& dv) {
    double e = su % su, f = su % sv, g = sv % sv, det = e * g - f * f;
    if (!(det > 0.0)) return false;
    du = ((dp % su) * g - (dp % sv) * f) / det;
    dv = ((dp % sv) * e - (dp % su) * f) / det;
    return true;
}

// −∫ H du along one coedge; adds the coedge's ∫ du to winding. previous_v carries the
// unwrapped v from node to node (and from coedge to coedge) along a loop; the first node of a
// loop is lifted by start_shift into the period its loop belongs to.
void coedge_contribution(const green_context& c, const coedge_path& path, moment_array& sum,
                         double& winding, double& previous_v, bool& first_node, double start_v) {
    int pieces = piece_count(path.t_end - path.t_start, path.step, c.level);
    composite_gauss(path.t_start, path.t_end, pieces, [&](double t, double w) {
        position p;
        vector dp;
        path.eval(t, p, dp);
        par_pos uv = c.surface.param(p);
        double v = unwrap(uv.v, first_node ? start_v : previous_v, c.surface.period_v);
        first_node = false;
        previous_v = v;
        position on_surface;
        vector su, sv;
        c.surface.eval(uv.u, v, on_surface, su, sv);
        double du, dv;
        if (!parameter_rates(dp, su, sv, du, dv)) return;  // a singular point of the surface
        winding += w * du;
        add_scaled(sum, inner_integral(c, uv.u, v), -w * du);
    });
}

// Where a coedge arrives at (or leaves) a point, with the parameters of a point just before
// (after) it on the tangent line: at a singular point of the surface (a pole, the tip of an
// apple) the point's own u is arbitrary, the approach direction's is not.
struct path_end {
    position point;
    par_pos at, beside;
};

path_end end_of(const surface_view& s, const coedge_path& path, bool arriving) {
    path_end end;
    vector dp;
    double t = arriving ? path.t_end : path.t_start;
    path.eval(t, end.point, dp);
    end.at = s.param(end.point);
    double offset = 1e-6 * (path.t_end - path.t_start);
    end.beside = s.param(end.point + (arriving ? -offset : offset) * dp);
    return end;
}

bool singular_at(const surface_view& s, const par_pos& uv) {
    position p;
    vector su, sv;
    s.eval(uv.u, uv.v, p, su, sv);
    return su.len() <= 1e-9 * sv.len();
}

// Where one coedge ends at a singular point of the surface and the next leaves it along
// another u, the domain's boundary runs along the singular line (of constant v) between the
// two: adds −∫ H du along that stretch and its ∫ du to winding. On the upper side of the
// domain the boundary runs towards lower u (counterclockwise about the domain), on the lower
// side towards higher u; a periodic u takes the stretch within one period, and none when the
// two directions agree (the winding then accounts for a full turn).
void singular_gap(const green_context& c, const coedge_path& from, const coedge_path& to,
                  moment_array& sum, double& winding) {
    path_end in = end_of(c.surface, from, true), out = end_of(c.surface, to, false);
    if (!singular_at(c.surface, in.at)) return;
    double v = in.at.v;
    double period = c.surface.period_u;
    double gap = out.beside.u - in.beside.u;
    if (period > 0.0) {
        double tolerance = 1e-9 * period;
        gap = std::fmod(gap, period);
        if (gap < 0.0) gap += period;
        if (gap < tolerance || gap > period - tolerance) return;
        double side = unwrap(in.beside.v, v, c.surface.period_v);
        bool upper = side < v;  // arriving from below: the singular line tops the domain
        // In the counterclockwise frame (c.sign turns it), the upper side runs to lower u.
        bool towards_lower = upper == (c.sign > 0);
        if (towards_lower) gap -= period;
    }
    if (gap == 0.0) return;
    winding += gap;
    if (v == c.v_ref) return;  // H vanishes there
    double u0 = in.beside.u;
    int pieces = piece_count(gap, c.surface.step_u, c.level);
    composite_gauss(u0, u0 + gap, pieces, [&](double u, double w) { add_scaled(sum, inner_integral(c, u, v), -w); });
}

bool covers_whole_surface(const std::vector<loop_paths>& loops) {
    for (const loop_paths& loop : loops)
        for (const coedge_path* path : loop)
            if (!path->degenerate && !path->seam) return false;
    return true;
}

bool closed_range(const interval& range, double period, double& low, double& high) {
    if (period > 0.0) {
        low = range.bounded_below() ? range.low() : 0.0;
        high = low + period;
        return true;
    }
    if (!range.finite()) return false;
    low = range.low();
    high = range.high();
    return true;
}

moment_array whole_surface(const surface_view& s, int sign, const integration_plane& plane,
                           int level, bool& unbounded) {
    moment_array sum{};
    double u0, u1, v0, v1;
    if (!closed_range(s.range_u, s.period_u, u0, u1) || !closed_range(s.range_v, s.period_v, v0, v1)) {
        unbounded = true;
        return sum;
    }
    int pieces_u = piece_count(u1 - u0, s.step_u, level);
    int pieces_v = piece_count(v1 - v0, s.step_v, level);
    composite_gauss(u0, u1, pieces_u, [&](double u, double wu) {
        composite_gauss(v0, v1, pieces_v, [&](double v, double wv) {
            position p;
            vector su, sv;
            s.eval(u, v, p, su, sv);
            add_scaled(sum, integrand(p, su, sv, sign, plane), wu * wv);
        });
    });
    return sum;
}

// The reference v: a bounded end of a non-periodic v range (so that a singular side there
// adds nothing), otherwise the v of the first boundary point.
// A periodic v has no end that the domain could run along: its reference is taken from the
// loops, so that the loops can be placed in periods relative to it.
double reference_v(const surface_view& s, const std::vector<loop_paths>& loops) {
    if (s.period_v <= 0.0) {
        if (s.range_v.bounded_below()) return s.range_v.low();
        if (s.range_v.bounded_above()) return s.range_v.high();
    }
    for (const loop_paths& loop : loops)
        for (const coedge_path* path : loop) {
            if (path->degenerate) continue;
            position p;
            vector dp;
            path->eval(path->t_start, p, dp);
            return s.param(p).v;
        }
    return 0.0;
}

// The net ∫ du and ∫ dv of one loop (at the coarsest level: only whole turns are read).
void loop_windings(const surface_view& s, const loop_paths& loop, double& around_u, double& around_v) {
    around_u = around_v = 0.0;
    for (const coedge_path* path : loop) {
        if (path->degenerate) continue;
        int pieces = piece_count(path->t_end - path->t_start, path->step, 0);
        composite_gauss(path->t_start, path->t_end, pieces, [&](double t, double w) {
            position p, on_surface;
            vector dp, su, sv;
            path->eval(t, p, dp);
            par_pos uv = s.param(p);
            s.eval(uv.u, uv.v, on_surface, su, sv);
            double du, dv;
            if (!parameter_rates(dp, su, sv, du, dv)) return;
            around_u += w * du;
            around_v += w * dv;
        });
    }
}

double whole_turns(double length, double period) { return period > 0.0 ? std::round(length / period) : 0.0; }

// The directions exchanged, for a surface periodic both ways whose loops wind around v only
// (a band of a ring torus around its axis), so that the inner integral runs across the band.
class exchanged_view : public surface_view {
public:
    explicit exchanged_view(const surface_view& s) : s_(s) {
        period_u = s.period_v;
        period_v = s.period_u;
        range_u = s.range_v;
        range_v = s.range_u;
        step_u = s.step_v;
        step_v = s.step_u;
    }
    void eval(double u, double v, position& p, vector& su, vector& sv) const override { s_.eval(v, u, p, sv, su); }
    par_pos param(const position& p) const override {
        par_pos uv = s_.param(p);
        return par_pos(uv.v, uv.u);
    }

private:
    const surface_view& s_;
};

bool winds_around_v_only(const surface_view& s, const std::vector<loop_paths>& loops) {
    if (!(s.period_u > 0.0 && s.period_v > 0.0)) return false;
    bool around_v = false;
    for (const loop_paths& loop : loops) {
        double wu, wv;
        loop_windings(s, loop, wu, wv);
        if (whole_turns(wu, s.period_u) != 0.0) return false;
        if (whole_turns(wv, s.period_v) != 0.0) around_v = true;
    }
    return around_v;
}

const coedge_path* first_curve(const loop_paths& loop) {
    for (const coedge_path* path : loop)
        if (!path->degenerate) return path;
    return nullptr;
}

moment_array integrate_loops(const surface_view& surface, int sign, const std::vector<loop_paths>& loops,
                             const integration_plane& plane, int level, bool& unbounded) {
    green_context c{surface, sign, plane, level, reference_v(surface, loops)};
    moment_array sum{};
    double winding = 0.0;
    // With v periodic, H depends on which period a loop's v is taken in. A loop that goes
    // around u bounds the domain from below (counterclockwise, +u) or above (−u); the domain
    // lies between such loops, so the others are taken in the period above the reference
    // loop's v when that loop runs +u, below it when it runs −u.
    double reference_turns = 0.0;
    if (surface.period_v > 0.0 && !loops.empty()) {
        double wu, wv;
        loop_windings(surface, loops.front(), wu, wv);
        reference_turns = sign * whole_turns(wu, surface.period_u);
    }
    for (const loop_paths& loop : loops) {
        const coedge_path* first = first_curve(loop);
        if (first == nullptr) continue;
        double start_v = 0.0;
        if (surface.period_v > 0.0) {
            position p;
            vector dp;
            first->eval(first->t_start, p, dp);
            double v = surface.param(p).v, period = surface.period_v;
            double offset = std::fmod(v - c.v_ref, period);
            if (offset < 0.0) offset += period;
            if (reference_turns > 0.0) {
                start_v = c.v_ref + offset;
            } else if (reference_turns < 0.0) {
                start_v = c.v_ref + offset - (offset > 0.0 ? period : 0.0);
            } else {
                start_v = unwrap(v, c.v_ref, period);
            }
        }
        double previous_v = start_v;
        bool first_node = true;
        std::vector<const coedge_path*> curves;
        for (const coedge_path* path : loop)
            if (!path->degenerate) curves.push_back(path);
        for (std::size_t k = 0; k < curves.size(); ++k) {
            coedge_contribution(c, *curves[k], sum, winding, previous_v, first_node, start_v);
            singular_gap(c, *curves[k], *curves[(k + 1) % curves.size()], sum, winding);
        }
    }
    // The loops as given run counterclockwise in the parameter plane when sign is +1.
    for (double& value : sum) value *= sign;
    if (surface.period_u > 0.0) {
        double turns = std::round(sign * winding / surface.period_u);
        if (turns != 0.0) {
            bool top = turns > 0.0;
            const interval& range = surface.range_v;
            if (top ? !range.bounded_above() : !range.bounded_below()) {
                unbounded = true;
                return moment_array{};
            }
            double v_end = top ? range.high() : range.low();
            if (v_end != c.v_ref) add_scaled(sum, line_of_constant_v(c, v_end), turns);
        }
    }
    return sum;
}

}  // namespace

moment_array integrate_face(const surface_view& surface, int sign,
                            const std::vector<loop_paths>& loops, const integration_plane& plane,
                            int level, bool& unbounded) {
    unbounded = false;
    if (covers_whole_surface(loops)) return whole_surface(surface, sign, plane, level, unbounded);
    if (winds_around_v_only(surface, loops))
        return integrate_loops(exchanged_view(surface), -sign, loops, plane, level, unbounded);
    return integrate_loops(surface, sign, loops, plane, level, unbounded);
}

}  // namespace mass_detail
