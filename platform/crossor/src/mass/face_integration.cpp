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

// −∫ H du along one coedge; adds the coedge's ∫ du to winding. previous_v carries the
// unwrapped v from node to node (and from coedge to coedge) along a loop.
void coedge_contribution(const green_context& c, const coedge_path& path, moment_array& sum,
                         double& winding, double& previous_v, bool& first_node) {
    int pieces = piece_count(path.t_end - path.t_start, path.step, c.level);
    composite_gauss(path.t_start, path.t_end, pieces, [&](double t, double w) {
        position p;
        vector dp;
        path.eval(t, p, dp);
        par_pos uv = c.surface.param(p);
        double v = first_node ? uv.v : unwrap(uv.v, previous_v, c.surface.period_v);
        first_node = false;
        previous_v = v;
        position on_surface;
        vector su, sv;
        c.surface.eval(uv.u, v, on_surface, su, sv);
        double e = su % su, f = su % sv, g = sv % sv, det = e * g - f * f;
        if (!(det > 0.0)) return;  // a singular point of the surface: du is not defined
        double du = ((dp % su) * g - (dp % sv) * f) / det;
        winding += w * du;
        add_scaled(sum, inner_integral(c, uv.u, v), -w * du);
    });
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

// The reference v: a bounded end of the v range (so that a singular side there adds
// nothing), otherwise the v of the first boundary point.
double reference_v(const surface_view& s, const std::vector<loop_paths>& loops) {
    if (s.range_v.bounded_below()) return s.range_v.low();
    if (s.range_v.bounded_above()) return s.range_v.high();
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

}  // namespace

moment_array integrate_face(const surface_view& surface, int sign,
                            const std::vector<loop_paths>& loops, const integration_plane& plane,
                            int level, bool& unbounded) {
    unbounded = false;
    if (covers_whole_surface(loops)) return whole_surface(surface, sign, plane, level, unbounded);

    green_context c{surface, sign, plane, level, reference_v(surface, loops)};
    moment_array sum{};
    double winding = 0.0;
    for (const loop_paths& loop : loops) {
        double previous_v = 0.0;
        bool first_node = true;
        for (const coedge_path* path : loop)
            if (!path->degenerate) coedge_contribution(c, *path, sum, winding, previous_v, first_node);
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

}  // namespace mass_detail
