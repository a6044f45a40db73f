// Green's-theorem integration of a face's moments over its parameter domain.
//
// With H(u, v) = ∫ g(u, v') dv' from a reference v_ref, the integral of g over the domain is
// −∮ H du around the domain's counterclockwise boundary. Lines of constant u (seams) add
// nothing, so a face bounded by circles of constant v needs no seam edges; a boundary that
// runs along a singular side (a pole or an apex, where v = v_ref) adds nothing either. A side
// of the domain that the loops leave out (the pole of a hemisphere) is found from the loops'
// net winding in u and added as a line of constant v. A face whose loops hold only seams and
// point edges covers its surface's whole parameter range.
//
// Every integral runs by a rule with an embedded coarser one on the same nodes: a composite
// 15-point Kronrod rule with the 7-point Gauss rule inside it, or over a whole period (a closed
// coedge, a periodic direction of a face without loops) the trapezoidal rule with the same
// rule on every other node. The two results together give the error estimate without a
// second integration.
#include "face_integration.hxx"

#include <algorithm>
#include <numeric>
#include <tuple>
#include <utility>
#include <cmath>
#include <numbers>
#include <memory>
#include <limits>

#include "solcore/tolerance.hxx"

namespace mass_detail {
namespace {

// The 15-point Kronrod rule on [-1, 1] and the 7-point Gauss rule on its odd nodes (the
// nodes are symmetric: index 7 is the middle).
constexpr double kronrod_nodes[8] = {
    0.991455371120812639206854697526329, 0.949107912342758524526189684047851,
    0.864864423359769072789712788640926, 0.741531185599394439863864773280788,
    0.586087235467691130294144845693013, 0.405845151377397166906606412076961,
    0.207784955007898467600689403773245, 0.0};
constexpr double kronrod_weights[8] = {
    0.022935322010529224963732008058970, 0.063092092629978553290700663189204,
    0.104790010322250183839876322541518, 0.140653259715525918745189590510238,
    0.169004726639267902826583426598550, 0.190350578064785409913256402421014,
    0.204432940075298892414161999234649, 0.209482141084727828012999174891714};
constexpr double gauss_weights[8] = {0.0, 0.129484966168869693270611432679082,
                                     0.0, 0.279705391489276667901467771423780,
                                     0.0, 0.381830050505118944950369775488975,
                                     0.0, 0.417959183673469387755102040816327};

// Nodes of the periodic (trapezoidal) rule over one period at level 0; the coarse rule takes
// every other node.
constexpr int periodic_nodes = 16;

// Upper bound on the pieces of one quadrature, so that a huge parameter length cannot make
// the integration run away; reaching it only lowers the accuracy, which the error estimate
// reports.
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

// Calls visit(x, fine_weight, coarse_weight) for the composite Kronrod rule on [a, b] (b may be
// below a: the weights then carry the sign of the oriented integral); the coarse weight is the
// embedded Gauss rule's, 0 at the Kronrod-only nodes.
// One piece of a Kronrod rule with its embedded Gauss rule, centred at mid with half-width
// half: the tables hold the nodes' magnitudes from the outermost in to the middle (the last
// entry, node 0), and the rule visits the nodes left to right, mirrored past the middle.
template <int Half, class Visit>
void symmetric_rule_piece(double mid, double half, const double (&nodes)[Half], const double (&fine)[Half],
                          const double (&coarse)[Half], Visit&& visit) {
    constexpr int count = 2 * Half - 1;
    for (int i = 0; i < count; ++i) {
        const int j = i < Half ? i : count - 1 - i;
        const double x = i < Half ? -nodes[j] : nodes[j];
        visit(mid + half * x, half * fine[j], half * coarse[j]);
    }
}

template <class Visit>
void composite_rule(double a, double b, int pieces, Visit&& visit) {
    double width = (b - a) / pieces;
    for (int k = 0; k < pieces; ++k)
        symmetric_rule_piece(a + (k + 0.5) * width, 0.5 * width, kronrod_nodes, kronrod_weights, gauss_weights, visit);
}

// The 7-point Kronrod rule on [-1, 1] (exact to degree 11) with the 3-point Gauss rule (exact
// to degree 5) on its nodes 0 and ±sqrt(3/5), for the short smooth spans of a path whose rates
// kink at its spline's knots: half the nodes of the 15-point pair where a coarse accuracy asks
// for no more.
constexpr double kronrod7_nodes[4] = {0.960491268708020283423507092629080, 0.774596669241483377035853079956480,
                                      0.434243749346802558002071502844628, 0.0};
constexpr double kronrod7_weights[4] = {0.104656226026467265193823857192073, 0.268488089868333440728569280666710,
                                        0.401397414775962222905051818618432, 0.450916538658474142345110087045571};
constexpr double gauss3_weights[4] = {0.0, 0.555555555555555555555555555555556, 0.0,
                                      0.888888888888888888888888888888889};

template <class Visit>
void kronrod7_rule(double a, double b, Visit&& visit) {
    symmetric_rule_piece(0.5 * (a + b), 0.5 * (b - a), kronrod7_nodes, kronrod7_weights, gauss3_weights, visit);
}

// The 4-point Gauss rule, exact to degree 7, for the polynomial integrands (degree 4 at most)
// of planes and cones along straight edges: its coarse result is the fine one.
constexpr double gauss4_nodes[4] = {-0.861136311594052575223946488892809, -0.339981043584856264802665759103245,
                                    0.339981043584856264802665759103245, 0.861136311594052575223946488892809};
constexpr double gauss4_weights[4] = {0.347854845137453857373063949221999, 0.652145154862546142626936050778001,
                                      0.652145154862546142626936050778001, 0.347854845137453857373063949221999};

template <class Visit>
void polynomial_rule(double a, double b, Visit&& visit) {
    const double mid = 0.5 * (a + b), half = 0.5 * (b - a);
    for (int i = 0; i < 4; ++i) visit(mid + half * gauss4_nodes[i], half * gauss4_weights[i], half * gauss4_weights[i]);
}

// The periodic rule over the whole period [a, a + period] (or its negative), level doubling
// the nodes.
template <class Visit>
void periodic_rule(double a, double period, int level, Visit&& visit) {
    const long n = std::min<long>(static_cast<long>(periodic_nodes) << level, max_pieces);
    const double w = period / static_cast<double>(n);
    for (long i = 0; i < n; ++i) visit(a + i * w, w, i % 2 == 0 ? 2.0 * w : 0.0);
}

// A result by the fine rule and the same by the embedded coarse rule.
// `size` sums the magnitudes of the fine rule's terms for the volume and the area: the scale of
// the rounding in the result.
struct dual {
    moment_array fine{};
    moment_array coarse{};
    double size[2] = {0.0, 0.0};
    // Estimates of adaptively integrated coedges, summed piece by piece without cancelling
    // (their coarse results are not carried).
    double spread[2] = {0.0, 0.0};
    // Volume and area by the coarse outer rule over the fine inner results: the outer rule's
    // own error, which alone the adaptive pieces of a coedge can reduce.
    double coarse_outer[2] = {0.0, 0.0};
    // Bounds on what the boundary nodes' distances from their exact edges add to the volume and
    // the area (summed without cancelling).
    double stand_off[2] = {0.0, 0.0};
};

// Carries a part's stand-off bounds into the sum it is added to.
void add_stand_off(dual& sum, const dual& part) {
    sum.stand_off[0] += part.stand_off[0];
    sum.stand_off[1] += part.stand_off[1];
}

// The embedded coarse rule's difference is taken this many times as the error of the fine
// rule: on integrands with a near-kink (the speed round an ellipse of ratio 1/5000) the two
// rules can err alike, and the bare difference would then fall short of the true error.
constexpr double estimate_safety = 10.0;

// Relative error of one term of a sum: the rounding of its accumulation over thousands of
// nodes and, larger, that of the point inversions that place the boundary's nodes (their feet
// carry relative errors near 1e-12 on flat, eccentric cones), so that the estimate holds the
// error also where the rules agree to the last bits.
constexpr double rounding_per_term = 1e-12;

// The stand-off bound is a quadrature of the strips' widths at the nodes: it is taken twice, as
// the width changes between the nodes and the rule samples it.
constexpr double stand_off_safety = 2.0;

void add_scaled(moment_array& sum, const moment_array& term, double weight, int slots = slot_count) {
    for (int i = 0; i < slots; ++i) sum[i] += weight * term[i];
}

// Adds a node's value to a dual result: fine weight to the fine sum, coarse to the coarse.
void add_dual(dual& sum, const moment_array& fine_term, const moment_array& coarse_term, double fine_weight,
              double coarse_weight, int slots, const double* term_size = nullptr) {
    add_scaled(sum.fine, fine_term, fine_weight, slots);
    sum.size[0] += std::fabs(fine_weight) * (term_size ? term_size[0] : std::fabs(fine_term[slot_volume]));
    sum.size[1] += std::fabs(fine_weight) * (term_size ? term_size[1] : std::fabs(fine_term[slot_area]));
    if (coarse_weight != 0.0) add_scaled(sum.coarse, coarse_term, coarse_weight, slots);
}

// The integrand at one surface point: area and the plane-measured moment fluxes, the first
// `slots` of them.
moment_array integrand(const position& p, const vector& su, const vector& sv, int sign,
                       const integration_plane& plane, int slots) {
    vector area_vector = static_cast<double>(sign) * (su * sv);
    const vector& n = plane.normal;
    vector r = p - plane.root;
    double s = r % n;
    vector q = r - s * n;
    double k = n % area_vector;
    moment_array g{};
    g[slot_area] = area_vector.len();
    g[slot_volume] = s * k;
    g[slot_projected] = k;
    if (slots <= slot_first) return g;
    for (int i = 0; i < 3; ++i) g[slot_first + i] = (r[i] * s - 0.5 * n[i] * s * s) * k;
    if (slots <= slot_second) return g;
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

// An extent [low, high] in one parameter (infinite ends where nothing holds it).
struct parameter_bound {
    double low = -std::numeric_limits<double>::infinity(), high = std::numeric_limits<double>::infinity();
    double clamp(double x) const { return x < low ? low : x > high ? high : x; }
};

struct green_context {
    const surface_view& surface;
    int sign;
    const integration_plane& plane;
    int level;
    double v_ref;
    int slots;
    double target;  // the relative accuracy a coedge is refined to; 0: the fixed pieces only
    bool refine_area;  // whether the area's estimate, beside the volume's, drives the refinement
    // The face's extent in each parameter, where it ends on a knot line of the surface
    // (face_parameter_bounds): boundary nodes are held inside it.
    parameter_bound bound_u, bound_v;
};

// The trigonometric period of the directions the views declare trigonometric: their
// parameters are angles in radians.
constexpr double trig_period = 2.0 * std::numbers::pi;
// The highest degree a trigonometric inner integral meets (the second moments on a sphere or a
// ring torus).
constexpr int max_trig_degree = 5;

// cos(j x) and sin(j x) for j = 0 .. degree, by the angle-addition recurrence from cos x, sin x.
struct multiple_angles {
    std::array<double, max_trig_degree + 1> cosines{}, sines{};
    multiple_angles(double x, int degree) {
        const double c1 = std::cos(x), s1 = std::sin(x);
        cosines[0] = 1.0;
        for (int j = 1; j <= degree; ++j) {
            cosines[j] = cosines[j - 1] * c1 - sines[j - 1] * s1;
            sines[j] = sines[j - 1] * c1 + cosines[j - 1] * s1;
        }
    }
};

// H(u, v) exactly where the integrand along v is a trigonometric polynomial of the given degree:
// its coefficients from 2 degree + 1 samples spread over the period from v_ref, integrated term by
// term. The coarse result is the fine one: the rule has no error to estimate.
dual trig_inner_integral(const green_context& c, double u, double v, int degree) {
    const int n = 2 * degree + 1;
    moment_array constant{};
    std::array<moment_array, max_trig_degree + 1> cosine{}, sine{};
    double magnitude[2] = {0.0, 0.0};
    for (int k = 0; k < n; ++k) {
        const double angle = trig_period * k / n;
        position p;
        vector su, sv;
        c.surface.eval(u, c.v_ref + angle, p, su, sv);
        moment_array g = integrand(p, su, sv, c.sign, c.plane, c.slots);
        g[slot_area] = c.surface.area_element(p, su, sv);
        magnitude[0] += std::fabs(g[slot_volume]);
        magnitude[1] += std::fabs(g[slot_area]);
        add_scaled(constant, g, 1.0 / n, c.slots);
        const multiple_angles turns(angle, degree);
        for (int j = 1; j <= degree; ++j) {
            add_scaled(cosine[j], g, 2.0 * turns.cosines[j] / n, c.slots);
            add_scaled(sine[j], g, 2.0 * turns.sines[j] / n, c.slots);
        }
    }
    dual h;
    const double span = v - c.v_ref;
    add_scaled(h.fine, constant, span, c.slots);
    const multiple_angles turns(span, degree);
    for (int j = 1; j <= degree; ++j) {
        add_scaled(h.fine, cosine[j], turns.sines[j] / j, c.slots);
        add_scaled(h.fine, sine[j], (1.0 - turns.cosines[j]) / j, c.slots);
    }
    h.coarse = h.fine;
    h.size[0] = std::fabs(span) * magnitude[0] / n;
    h.size[1] = std::fabs(span) * magnitude[1] / n;
    return h;
}

// The degree of the trigonometric integrand along v for the moments asked, or -1.
int trig_degree(const green_context& c) {
    if (c.surface.trig_degree_v < 0) return -1;
    const int extra = c.slots > slot_second ? 2 : c.slots > slot_first ? 1 : 0;
    return std::min(c.surface.trig_degree_v + extra, max_trig_degree);
}

// The most nodes an exact Gauss rule over a span of a B-spline takes (the second moments on a
// bicubic, of degree 14 there, take 8).
constexpr int max_gauss_nodes = 12;

// The n-node Gauss-Legendre rule on [-1, 1] (exact to degree 2 n - 1), found once per n by
// Newton steps on the Legendre polynomial from the Chebyshev guesses.
struct gauss_rule {
    std::array<double, max_gauss_nodes> nodes{}, weights{};
};
const gauss_rule& gauss_legendre(int n) {
    static const std::array<gauss_rule, max_gauss_nodes + 1> rules = [] {
        std::array<gauss_rule, max_gauss_nodes + 1> all{};
        for (int m = 1; m <= max_gauss_nodes; ++m)
            for (int i = 0; i < m; ++i) {
                double x = std::cos(std::numbers::pi * (i + 0.75) / (m + 0.5)), derivative = 1.0;
                for (int step = 0; step < 100; ++step) {
                    double p0 = 1.0, p1 = x;
                    for (int k = 2; k <= m; ++k) {
                        const double p2 = ((2 * k - 1) * x * p1 - (k - 1) * p0) / k;
                        p0 = p1;
                        p1 = p2;
                    }
                    derivative = m * (x * p1 - p0) / (x * x - 1.0);
                    const double dx = p1 / derivative;
                    x -= dx;
                    if (std::fabs(dx) <= 1e-16) break;
                }
                all[m].nodes[i] = x;
                all[m].weights[i] = 2.0 / ((1.0 - x * x) * derivative * derivative);
            }
        return all;
    }();
    return rules[n];
}

// The breaks strictly between a and b (in the order from a to b), with their copies a period
// apart in a periodic direction, appended to `out`.
void breaks_between(const std::vector<double>& breaks, double period, double a, double b, std::vector<double>& out) {
    const double low = std::min(a, b), high = std::max(a, b);
    const std::size_t first = out.size();
    for (double at : breaks) {
        if (period > 0.0) at -= period * std::ceil((at - low) / period);
        for (int copies = 0; copies < max_pieces; ++copies, at += period) {
            if (at > low && at < high) out.push_back(at);
            if (!(period > 0.0) || at >= high) break;
        }
    }
    std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
    if (b < a) std::reverse(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
}

// H(u, v): the integrand integrated in v from v_ref to v, by the fine and the coarse rule.
dual inner_integral(const green_context& c, double u, double v) {
    dual h;
    // Along the reference line H vanishes (a boundary along a spline's edge there costs nothing).
    if (v == c.v_ref) return h;
    if (const int degree = trig_degree(c); degree >= 0) return trig_inner_integral(c, u, v, degree);
    thread_local constant_u_line line;
    const bool along_line = c.surface.line_at_u(u, line);
    auto node = [&](double vv, double wf, double wc) {
        position p;
        vector su, sv;
        if (along_line) line.eval(vv, p, su, sv);
        else c.surface.eval(u, vv, p, su, sv);
        const moment_array g = integrand(p, su, sv, c.sign, c.plane, c.slots);
        add_dual(h, g, g, wf, wc, c.slots);
    };
    if (!c.surface.breaks_v.empty()) {
        // Piece by piece between the breaks: the rule's pieces never straddle one.
        thread_local std::vector<double> ends;
        ends.assign(1, c.v_ref);
        breaks_between(c.surface.breaks_v, c.surface.period_v, c.v_ref, v, ends);
        ends.push_back(v);
        // Between breaks a non-rational spline's moment integrands are polynomials of degree
        // (3 + m) d - 1 (d the spline's degree, m the moments beyond the volume): a Gauss rule
        // of enough nodes is exact, its coarse result the fine one. The area (|su x sv|) is
        // not a polynomial: where its estimate is asked, the embedded rules stay.
        const int degree = c.surface.span_degree_v < 0 || c.refine_area
                               ? -1
                               : (3 + (c.slots > slot_second ? 2 : c.slots > slot_first ? 1 : 0)) * c.surface.span_degree_v - 1;
        const int gauss_nodes = degree < 0 ? 0 : degree / 2 + 1;
        for (std::size_t k = 0; k + 1 < ends.size(); ++k) {
            if (gauss_nodes > 0 && gauss_nodes <= max_gauss_nodes) {
                const gauss_rule& rule = gauss_legendre(gauss_nodes);
                const double mid = 0.5 * (ends[k] + ends[k + 1]), half = 0.5 * (ends[k + 1] - ends[k]);
                for (int i = 0; i < gauss_nodes; ++i)
                    node(mid + half * rule.nodes[i], half * rule.weights[i], half * rule.weights[i]);
                continue;
            }
            composite_rule(ends[k], ends[k + 1], piece_count(ends[k + 1] - ends[k], c.surface.step_v, c.level), node);
        }
        return h;
    }
    if (c.surface.step_v == 0.0 && c.surface.polynomial_boundary) {
        // Along v a plane's or a cone's points and u-rate are affine and its v-rate constant: the
        // area vector is affine, so the area's integrand is of degree 1, the volume's 2, the
        // first moments' 3 and the second moments' 4 (one less on a plane). The Gauss rule of 2
        // nodes (exact to degree 3), or 3 for the second moments (to 5), integrates them
        // exactly: half the surface points of the 4-point rule where volumes alone are asked.
        const int nodes = c.slots > slot_second ? 3 : 2;
        const gauss_rule& rule = gauss_legendre(nodes);
        const double mid = 0.5 * (c.v_ref + v), half = 0.5 * (v - c.v_ref);
        for (int i = 0; i < nodes; ++i) node(mid + half * rule.nodes[i], half * rule.weights[i], half * rule.weights[i]);
        return h;
    }
    composite_rule(c.v_ref, v, piece_count(v - c.v_ref, c.surface.step_v, c.level), node);
    return h;
}

// Adds w times the inner integral at a node of an outer rule: the fine outer weight on the
// fine inner result, the coarse weight on the coarse one.
void add_outer(dual& sum, const dual& h, double fine_weight, double coarse_weight, int slots) {
    add_dual(sum, h.fine, h.coarse, fine_weight, coarse_weight, slots, h.size);
    sum.coarse_outer[0] += coarse_weight * h.fine[slot_volume];
    sum.coarse_outer[1] += coarse_weight * h.fine[slot_area];
}

// Calls visit(x, fine_weight, coarse_weight) over one whole period [low, low + period]. The
// periodic rule converges as fast as the integrand is smooth: where the integrand's derivatives
// jump at breaks (a spline's knots, at which a rational spline torus's speed kinks), it
// converges only as the square of its spacing, and the composite Kronrod rule runs between the
// breaks instead (a pinched spline torus's whole surface measured 4.2e-5 of its volume short at
// the periodic rule's levels, the face between a loop round its tube and its pole 2e-5).
template <class Visit>
void period_rule(double low, double period, const std::vector<double>& breaks, double step, int level, Visit&& visit) {
    if (breaks.empty()) return periodic_rule(low, period, level, visit);
    std::vector<double> ends{low};
    breaks_between(breaks, period, low, low + period, ends);
    ends.push_back(low + period);
    for (std::size_t k = 0; k + 1 < ends.size(); ++k)
        composite_rule(ends[k], ends[k + 1], piece_count(ends[k + 1] - ends[k], step, level), visit);
}

// ∫ H(u, v) du over one full period of u at constant v.
dual line_of_constant_v(const green_context& c, double v) {
    dual sum;
    double u0 = c.surface.range_u.bounded_below() ? c.surface.range_u.low() : 0.0;
    period_rule(u0, c.surface.period_u, c.surface.breaks_u, c.surface.step_u, c.level,
                [&](double u, double wf, double wc) { add_outer(sum, inner_integral(c, u, v), wf, wc, c.slots); });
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

// A boundary node in the parameter plane: its (u, v) and, when defined, the rates du/dt and
// dv/dt. A coedge's parameter curve gives both exactly, also across a seam and at a pole;
// without one the node's point is inverted and the rates solved from its tangent, which has
// no answer at a singular point of the surface.
struct boundary_node {
    par_pos uv;
    double du = 0.0, dv = 0.0;
    bool rates = false;
    node_stand_off off;
};

boundary_node node_at(const surface_view& s, const coedge_path& path, double t) {
    boundary_node node;
    par_vec duv;
    if (path.parameters_and_stand_off(t, node.uv, duv, node.off)) {
        s.from_curve_parameters(node.uv, &duv);
        node.du = duv.du;
        node.dv = duv.dv;
        node.rates = true;
        return node;
    }
    position p, on_surface;
    vector dp, su, sv;
    path.eval(t, p, dp);
    node.uv = s.param(p);
    s.eval(node.uv.u, node.uv.v, on_surface, su, sv);
    // At a singular point (as singular_at tells it) the rates along the collapsed line are
    // rounding over a vanishing rate: a node at the pinch point of a spline torus read du
    // 1e31, and the loop's winding with it.
    node.rates = !(su.len() <= 1e-9 * sv.len()) && parameter_rates(dp, su, sv, node.du, node.dv);
    // A fitted curve's points stand off the face by as much as the fit strays from it.
    if (path.fitted_curve) {
        const vector normal = su * sv;
        const vector unit = normal.len() > 0.0 ? normal / normal.len() : vector();
        node.off = {path.stand_off_of(t, p, dp, on_surface, unit), on_surface, unit, dp.len()};
    }
    return node;
}

par_pos parameters_at(const surface_view& s, const coedge_path& path, double t) {
    par_pos uv;
    par_vec duv;
    if (path.parameters(t, uv, duv)) {
        s.from_curve_parameters(uv, nullptr);
        return uv;
    }
    position p;
    vector dp;
    path.eval(t, p, dp);
    return s.param(p);
}

// −∫ H du along one coedge; adds the coedge's ∫ du to winding. previous_v carries the
// unwrapped v from node to node (and from coedge to coedge) along a loop; the first node of a
// loop is lifted by start_shift into the period its loop belongs to.
// One stretch of a coedge integrated by one rule: its dual result, its ∫ du, and the unwrapped
// v before its first node (`chain_v`) and after its last.
struct stretch {
    double a = 0.0, b = 0.0;
    double chain_v = 0.0, end_v = 0.0;
    dual value;
    double winding = 0.0;
    double error = 0.0;  // relative to the coedge's size, the larger of volume and area
    bool settled = false;  // halving it did not lower the estimate: noise, not the rule's error
};

// kronrod: composite pieces; periodic: the trapezoidal rule over a period; polynomial: the
// 4-point Gauss rule; gauss: the Gauss rule of as many nodes as `pieces` says (exact on a
// polynomial of degree 2 pieces - 1); kronrod7: one 7-point Kronrod piece.
enum class stretch_rule { kronrod, periodic, polynomial, gauss, kronrod7 };

void integrate_stretch(const green_context& c, const coedge_path& path, stretch& st, stretch_rule rule, int pieces) {
    st.value = dual{};
    st.winding = 0.0;
    double previous = st.chain_v;
    auto node = [&](double t, double w, double wc) {
        boundary_node b = node_at(c.surface, path, t);
        b.uv = par_pos(c.bound_u.clamp(b.uv.u), c.bound_v.clamp(b.uv.v));
        double v = unwrap(b.uv.v, previous, c.surface.period_v);
        previous = v;
        // A singular point of the surface; or a node where u stands still (a boundary along a
        // line of constant u, a spline's edge), which adds nothing.
        if (b.off.distance > 0.0) {
            // The strip between the node and its edge, its width the distance: its area times
            // the largest flux density through it (|s|, whichever way the strip turns: between
            // two faces whose paths stand apart it is the gap between them), and its area.
            const double strip = std::fabs(w) * b.off.distance * b.off.speed;
            const double s = (b.off.point - c.plane.root) % c.plane.normal;
            st.value.stand_off[0] += strip * std::fabs(s);
            st.value.stand_off[1] += strip;
        }
        if (!b.rates || b.du == 0.0) return;
        st.winding += w * b.du;
        add_outer(st.value, inner_integral(c, b.uv.u, v), -w * b.du, -wc * b.du, c.slots);
    };
    switch (rule) {
        case stretch_rule::periodic: periodic_rule(st.a, st.b - st.a, c.level, node); break;
        case stretch_rule::polynomial: polynomial_rule(st.a, st.b, node); break;
        case stretch_rule::kronrod: composite_rule(st.a, st.b, pieces, node); break;
        case stretch_rule::kronrod7: kronrod7_rule(st.a, st.b, node); break;
        case stretch_rule::gauss: {
            const gauss_rule& rule = gauss_legendre(pieces);
            const double mid = 0.5 * (st.a + st.b), half = 0.5 * (st.b - st.a);
            for (int i = 0; i < pieces; ++i) node(mid + half * rule.nodes[i], half * rule.weights[i], half * rule.weights[i]);
            break;
        }
    }
    st.end_v = previous;
}

// The stretch's outer-rule estimate against the coedge's size (volume and area taken apart).
double relative_error(const stretch& st, double size_volume, double size_area) {
    const double dv = estimate_safety * std::fabs(st.value.fine[slot_volume] - st.value.coarse_outer[0]);
    const double da = estimate_safety * std::fabs(st.value.fine[slot_area] - st.value.coarse_outer[1]);
    return std::max(size_volume > 0.0 ? dv / size_volume : 0.0, size_area > 0.0 ? da / size_area : 0.0);
}

bool singular_at(const surface_view& s, const par_pos& uv);

// Whether the coedge starts or ends at a singular point of the surface (a pole, the tip of an
// apple or lemon), where the parameter rates of nodes that come close are rounding noise: the
// adaptive rule would chase it.
bool touches_singular_point(const surface_view& s, const coedge_path& path) {
    for (double t : {path.t_start, path.t_end})
        if (singular_at(s, parameters_at(s, path, t))) return true;
    return false;
}

// Below this relative accuracy a coedge along a spline is integrated span by span.
constexpr double span_rule_accuracy = 1e-7;

// At this relative accuracy and coarser, the spans of a path whose rates kink at its spline's
// knots start from the 7-point Kronrod pair.
constexpr double short_span_accuracy = 1e-10;

// Below this relative accuracy a path whose rates kink at its spline's knots goes span by span;
// at it and coarser it takes equal pieces, halved where their estimate asks, as a smooth path
// does. A kink lies in the rates' derivative, by a share of the curve's curvature: the equal
// pieces' estimates stop falling only some 3e-5 of the coedge's size (the crossing cylinders),
// far below such an accuracy, and there the estimate, with the pieces halved once more and the
// move in it, holds what the kinks add (the crossing unions measured to 1e-3 and 1e-4 lie
// within what they report, and so does every face of the long run's results). The Boolean's result
// check measures its result to 1e-3: each of the crossing cylinders' saddle loops took 7 nodes
// on each of its 159 or 167 spans there, and takes 16 on the whole loop and 60 on four pieces,
// then 120 on their halves (see the last halving in coedge_contribution).
constexpr double kinked_span_accuracy = 1e-4;

// Bound on the pieces the adaptive rule may cut one coedge into.
constexpr int max_adaptive_pieces = 1024;

// −∫ H du along one coedge; adds the coedge's ∫ du to winding. previous_v carries the
// unwrapped v from node to node (and from coedge to coedge) along a loop; the first node of a
// loop is lifted into the period its loop belongs to (start_v). When the context asks for a
// relative accuracy, a coedge whose estimate exceeds it is integrated adaptively: Kronrod
// pieces, the one with the largest estimate halved each time, until the estimates meet the
// accuracy or the bound on the pieces is reached (an eccentric ellipse concentrates them near
// the ends of its major axis).
// On a non-rational spline whose moments' integrands are polynomials between its knots, a path
// that runs straight in the parameter plane at a constant rate (a spline's edge along a line of
// constant v, a straight parameter curve) has a polynomial outer integrand between the places
// where it crosses knot lines: a Gauss rule of enough nodes is exact there. Gives the pieces'
// ends (in the order of travel) and the nodes per piece, or false. The crossings follow from the
// path's line in closed form, so none is missed however many knots it crosses.
bool exact_polynomial_path(const green_context& c, const coedge_path& path, std::vector<double>& ends, int& nodes) {
    const surface_view& s = c.surface;
    if (s.span_degree_u < 0 || s.span_degree_v < 0 || c.refine_area || s.period_u > 0.0 || s.period_v > 0.0 ||
        path.period > 0.0 || path.degenerate || s.trig_degree_v >= 0)
        return false;
    const double length = path.t_end - path.t_start;
    if (!(std::fabs(length) > 0.0)) return false;
    // The path's (u, v) and rates at nine places must lie on one line at one rate.
    constexpr int checks = 8;
    const boundary_node first = node_at(s, path, path.t_start);
    if (!first.rates) return false;
    const double scale_u = std::fabs(first.du * length) + std::fabs(first.uv.u) + 1.0;
    const double scale_v = std::fabs(first.dv * length) + std::fabs(first.uv.v) + 1.0;
    constexpr double straight = 1e-12;
    for (int k = 1; k <= checks; ++k) {
        const double t = path.t_start + length * k / checks;
        const boundary_node b = node_at(s, path, t);
        if (!b.rates || std::fabs(b.du - first.du) * std::fabs(length) > straight * scale_u ||
            std::fabs(b.dv - first.dv) * std::fabs(length) > straight * scale_v ||
            std::fabs(b.uv.u - (first.uv.u + first.du * (t - path.t_start))) > straight * scale_u ||
            std::fabs(b.uv.v - (first.uv.v + first.dv * (t - path.t_start))) > straight * scale_v)
            return false;
    }
    // H is of degree f d_u - 1 in u and f d_v in v (f = 3 and one more per moment beyond the
    // volume); along the line the outer integrand is of their sum's degree at most.
    const int f = 3 + (c.slots > slot_second ? 2 : c.slots > slot_first ? 1 : 0);
    const int degree = (f * s.span_degree_u - 1) + (first.dv != 0.0 ? f * s.span_degree_v : 0);
    nodes = degree / 2 + 1;
    if (nodes > max_gauss_nodes) return false;
    ends.assign(1, path.t_start);
    auto crossings = [&](const std::vector<double>& knots, double at, double rate) {
        if (rate == 0.0) return;
        for (double knot : knots) {
            const double t = path.t_start + (knot - at) / rate;
            if ((t - path.t_start) * (path.t_end - t) > 0.0) ends.push_back(t);
        }
    };
    crossings(s.breaks_u, first.uv.u, first.du);
    crossings(s.breaks_v, first.uv.v, first.dv);
    for (double t : path.breaks) ends.push_back(t);
    const double direction = length > 0.0 ? 1.0 : -1.0;
    std::sort(ends.begin() + 1, ends.end(), [&](double x, double y) { return direction * x < direction * y; });
    ends.push_back(path.t_end);
    const double margin = 1e-14 * std::fabs(length);
    ends.erase(std::unique(ends.begin(), ends.end(), [&](double x, double y) { return std::fabs(x - y) <= margin; }),
               ends.end());
    return ends.size() >= 2;
}

void coedge_contribution(const green_context& c, const coedge_path& path, dual& sum,
                         double& winding, double& previous_v, bool& first_node, double start_v) {
    // The exact rule where it costs no more than the whole rule and its check with halved
    // pieces (three times the whole), or where a fine accuracy would take the path span by span.
    if (std::vector<double> ends; c.target > 0.0 && path.crosses_surface_knots) {
        int nodes = 0;
        const int kronrod_nodes_whole = 15 * piece_count(path.t_end - path.t_start, path.step, c.level);
        if (exact_polynomial_path(c, path, ends, nodes) &&
            (c.target < span_rule_accuracy ||
             static_cast<double>(nodes) * static_cast<double>(ends.size() - 1) <= 3.0 * kronrod_nodes_whole)) {
            double chain = first_node ? start_v : previous_v;
            first_node = false;
            for (std::size_t k = 0; k + 1 < ends.size(); ++k) {
                stretch piece;
                piece.a = ends[k];
                piece.b = ends[k + 1];
                piece.chain_v = chain;
                integrate_stretch(c, path, piece, stretch_rule::gauss, nodes);
                chain = piece.end_v;
                add_dual(sum, piece.value.fine, piece.value.fine, 1.0, 1.0, c.slots, piece.value.size);
                add_stand_off(sum, piece.value);
                winding += piece.winding;
            }
            previous_v = chain;
            return;
        }
    }
    stretch whole;
    whole.a = path.t_start;
    whole.b = path.t_end;
    whole.chain_v = first_node ? start_v : previous_v;
    first_node = false;
    const bool polynomial = path.step == 0.0 && c.surface.polynomial_boundary;
    const int base_pieces = piece_count(path.t_end - path.t_start, path.step, c.level);
    // A closed coedge whose vertex lies on a singular point jumps in u there: its integrand is
    // smooth on the open period only, where the periodic rule gains two digits a halving (a
    // ball less a cap whose rim's vertex lay on the pole measured 0.8% short), and the Kronrod
    // pieces take it.
    const bool touches_singular = touches_singular_point(c.surface, path);
    integrate_stretch(c, path, whole,
                      path.period > 0.0 && !touches_singular ? stretch_rule::periodic
                      : polynomial                           ? stretch_rule::polynomial
                                                             : stretch_rule::kronrod,
                      base_pieces);
    // A size of 0 leaves the area's estimate out of the refinement (volumes asked alone).
    const double size_volume = whole.value.size[0], size_area = c.refine_area ? whole.value.size[1] : 0.0;
    const bool whole_met = relative_error(whole, size_volume, size_area) <= c.target;
    // Next to a singular point of the surface the nodes' rates carry the rounding of their
    // points over the square of their distance from it: noise, which the fixed pieces keep and
    // the levels reduce. Its estimate is the coedge's own, not cancelled against the others'
    // (on the thin apple's half the two meridian arcs' estimates cancelled to a quarter of the
    // error they left).
    if (!polynomial && touches_singular) {
        add_dual(sum, whole.value.fine, whole.value.fine, 1.0, 1.0, c.slots, whole.value.size);
        add_stand_off(sum, whole.value);
        sum.spread[0] += std::fabs(whole.value.fine[slot_volume] - whole.value.coarse[slot_volume]);
        sum.spread[1] += std::fabs(whole.value.fine[slot_area] - whole.value.coarse[slot_area]);
        winding += whole.winding;
        previous_v = whole.end_v;
        return;
    }
    // Across the knots of a path whose rates kink there the whole rule's estimate is no surer than
    // across a surface's knot lines: such a path is checked with its pieces halved below too (a
    // torus face's saddle loop, its 302 spans under the periodic rule's 256 nodes at level 4, lay
    // 1.1 times its estimate off).
    // (A path whose terms all vanish, along a face that adds no volume, has nothing to check.)
    const bool kinked = path.rates_kink_at_breaks && !path.breaks.empty() && (size_volume > 0.0 || size_area > 0.0);
    if (polynomial || c.target <= 0.0 || (whole_met && !path.crosses_surface_knots && !kinked)) {
        add_dual(sum, whole.value.fine, whole.value.coarse, 1.0, 1.0, c.slots, whole.value.size);
        add_stand_off(sum, whole.value);
        winding += whole.winding;
        previous_v = whole.end_v;
        return;
    }
    // Across a knot line of the surface (or a kink) the embedded rules can err alike (a spline
    // blend's spring: 3e-6 apart, 5e-5 from the integral): the path is integrated again with its pieces
    // halved, and taken so only when that result too meets the accuracy and moved by less than it;
    // the move joins its estimate (the halved rule's error is below it at any order of
    // convergence). Otherwise it goes on span by span below.
    if (whole_met) {
        stretch halved = whole;
        integrate_stretch(c, path, halved, stretch_rule::kronrod, 2 * base_pieces);
        const double moved[2] = {std::fabs(halved.value.fine[slot_volume] - whole.value.fine[slot_volume]),
                                 std::fabs(halved.value.fine[slot_area] - whole.value.fine[slot_area])};
        const double moved_relative = std::max(size_volume > 0.0 ? moved[0] / size_volume : 0.0,
                                               size_area > 0.0 ? moved[1] / size_area : 0.0);
        if (relative_error(halved, size_volume, size_area) <= c.target && moved_relative <= c.target) {
            add_dual(sum, halved.value.fine, halved.value.coarse, 1.0, 1.0, c.slots, halved.value.size);
            add_stand_off(sum, halved.value);
            sum.spread[0] += moved[0];
            sum.spread[1] += moved[1];
            winding += halved.winding;
            previous_v = halved.end_v;
            return;
        }
    }
    // A path whose derivatives jump at known parameters (a spline's knots) goes on span by span
    // when a fine accuracy is asked: between the jumps its integrand is smooth and the rule
    // gains many digits a halving, across them only about four. For a coarser accuracy the
    // equal pieces get there with fewer nodes.
    bool by_spans = !path.breaks.empty() &&
                    (c.target < span_rule_accuracy || path.crosses_surface_knots ||
                     (kinked && c.target < kinked_span_accuracy));
    std::vector<stretch> pieces;
    // Spans of a path whose rates kink at its spline's knots are short and smooth: at a coarse
    // accuracy the 7-point pair meets it on each (the adaptive halving below takes the 15-point
    // pair where it does not). The crossing cylinders at 1e-6 took 15 nodes on each of the 324
    // spans of their two intersection loops.
    const stretch_rule span_rule =
        path.rates_kink_at_breaks && c.target >= short_span_accuracy ? stretch_rule::kronrod7 : stretch_rule::kronrod;
    auto total_error = [&] {
        double e = 0.0;
        for (stretch& st : pieces) e += (st.error = relative_error(st, size_volume, size_area));
        return e;
    };
    // The pieces, span by span or equal, refined adaptively; whether they meet the accuracy.
    auto integrate_pieces = [&](bool spans) {
        pieces.clear();
        if (spans) {
            std::vector<double> ends{path.t_start};
            for (double t : path.breaks) ends.push_back(t);
            ends.push_back(path.t_end);
            double chain = whole.chain_v;
            for (std::size_t k = 0; k + 1 < ends.size(); ++k) {
                stretch piece;
                piece.a = ends[k];
                piece.b = ends[k + 1];
                piece.chain_v = chain;
                integrate_stretch(c, path, piece, span_rule, 1);
                chain = piece.end_v;
                pieces.push_back(piece);
            }
        } else {
            // Kronrod pieces in order along the coedge, each unwrapping v from the one before.
            pieces.resize(std::max(base_pieces, 4));
            const double width = (path.t_end - path.t_start) / static_cast<double>(pieces.size());
            double chain = whole.chain_v;
            for (std::size_t k = 0; k < pieces.size(); ++k) {
                pieces[k].a = path.t_start + width * static_cast<double>(k);
                pieces[k].b = k + 1 == pieces.size() ? path.t_end : pieces[k].a + width;
                pieces[k].chain_v = chain;
                integrate_stretch(c, path, pieces[k], stretch_rule::kronrod, 1);
                chain = pieces[k].end_v;
            }
        }
        double e = total_error();
        for (; e > c.target && pieces.size() < max_adaptive_pieces; e = total_error()) {
            std::size_t worst = pieces.size();
            for (std::size_t k = 0; k < pieces.size(); ++k)
                if (!pieces[k].settled && (worst == pieces.size() || pieces[k].error > pieces[worst].error)) worst = k;
            if (worst == pieces.size()) break;
            stretch low = pieces[worst], high = pieces[worst];
            low.b = high.a = 0.5 * (pieces[worst].a + pieces[worst].b);
            integrate_stretch(c, path, low, stretch_rule::kronrod, 1);
            high.chain_v = low.end_v;
            integrate_stretch(c, path, high, stretch_rule::kronrod, 1);
            // A smooth integrand's estimate falls by far more than half when its piece is halved;
            // one that does not is rounding or evaluation noise, which halving cannot remove.
            const double parent = pieces[worst].error;
            if (relative_error(low, size_volume, size_area) + relative_error(high, size_volume, size_area) > 0.5 * parent)
                low.settled = high.settled = true;
            pieces[worst] = low;
            pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(worst) + 1, high);
        }
        return e <= c.target;
    };
    // Equal pieces across kinks that stop short of the accuracy (their halves stop as noise some
    // 3e-5 of the coedge's size, which a face whose terms cancel can ask to pass): span by span.
    if (!integrate_pieces(by_spans) && kinked && !by_spans) {
        by_spans = true;
        integrate_pieces(true);
    }
    // Equal pieces across the knots of a path whose rates kink there: the embedded rules can err
    // alike across a kink (measured to 1e-3, a face of the long run's results lay 1.2 times its
    // estimate off). Each piece is halved once and the halves taken, with how far they moved
    // joining the estimate, as for a path across a surface's knot lines: a rule's error across
    // kinks falls at least fourfold a halving, so the move bounds what is left.
    if (kinked && !by_spans) {
        std::vector<stretch> halves;
        halves.reserve(2 * pieces.size());
        double chain = whole.chain_v, before[2] = {0.0, 0.0}, after[2] = {0.0, 0.0};
        for (const stretch& st : pieces) {
            stretch low = st, high = st;
            low.b = high.a = 0.5 * (st.a + st.b);
            low.chain_v = chain;
            integrate_stretch(c, path, low, stretch_rule::kronrod, 1);
            high.chain_v = low.end_v;
            integrate_stretch(c, path, high, stretch_rule::kronrod, 1);
            chain = high.end_v;
            before[0] += st.value.fine[slot_volume], before[1] += st.value.fine[slot_area];
            after[0] += low.value.fine[slot_volume] + high.value.fine[slot_volume];
            after[1] += low.value.fine[slot_area] + high.value.fine[slot_area];
            halves.push_back(low);
            halves.push_back(high);
        }
        sum.spread[0] += std::fabs(after[0] - before[0]);
        sum.spread[1] += std::fabs(after[1] - before[1]);
        pieces = std::move(halves);
    }
    for (const stretch& st : pieces) {
        add_dual(sum, st.value.fine, st.value.fine, 1.0, 1.0, c.slots, st.value.size);
        add_stand_off(sum, st.value);
        sum.spread[0] += std::fabs(st.value.fine[slot_volume] - st.value.coarse[slot_volume]);
        sum.spread[1] += std::fabs(st.value.fine[slot_area] - st.value.coarse[slot_area]);
        winding += st.winding;
    }
    previous_v = pieces.back().end_v;
}

// Where a coedge arrives at (or leaves) a point, with the parameters of a point just before
// (after) it on the tangent line: at a singular point of the surface (a pole, the tip of an
// apple) the point's own u is arbitrary, the approach direction's is not.
struct path_end {
    position point;
    par_pos at, beside;
    double beside_error = 0.0;  // a bound on the error of beside's u (the extrapolation's step)
};

// The parameters a path approaches at its end, from two points on the path itself
// extrapolated to the end. Next to a singular point a parameter curve's u, or that of a point
// on the tangent line (which strays off the surface by the curve's fit), is far off: a lemon's
// meridian arcs read their u 1e-4 off, and the face's volume came 3.5e-5 off. One point on the
// path errs in u by the turn of its direction over the offset, the extrapolation by its square.
// The step the extrapolation took in u bounds its error (the error is of the step's order squared).
par_pos approach(const surface_view& s, const coedge_path& path, double t, double step, double& u_error) {
    position near_point, far_point;
    vector dp;
    path.eval(t + step, near_point, dp);
    path.eval(t + 2.0 * step, far_point, dp);
    const par_pos near_uv = s.param(near_point), far_uv = s.param(far_point);
    const double far_u = unwrap(far_uv.u, near_uv.u, s.period_u), far_v = unwrap(far_uv.v, near_uv.v, s.period_v);
    u_error = std::fabs(near_uv.u - far_u);
    return par_pos(2.0 * near_uv.u - far_u, 2.0 * near_uv.v - far_v);
}

// The unit rate of the surface across its collapsed line at (u, v): at a singular point the
// directions a boundary can leave the point along, as u runs.
vector generator(const surface_view& s, double u, double v) {
    position p;
    vector su, sv;
    s.eval(u, v, p, su, sv);
    const double length = sv.len();
    return length > 0.0 ? sv / length : vector();
}

// At a singular point of the surface (v = v0 the collapsed line) the rate across the line,
// sv(u, v0), sweeps the directions a boundary can take from the point as u runs (the tangent
// plane at a pole, the cone at an apple's tip): the u the boundary arrives or leaves along is the
// one whose sv points along its tangent. It follows to the last bits from the path's tangent
// where that is exact (an analytic curve) or, along an intersection edge, from the other
// surface's normal (the tangent lies in its tangent plane), where the u of points read next to
// the point keeps only the digits their rounding leaves over their distance from it (on a
// sphere's cap whose rim runs through the pole the gap's u was 5e-10 off, the volume 5e-10).
// inward is +1 when the boundary lies towards higher v from the line. u is the estimate to start
// from, and on success the u found; step the last Newton step (a bound on its error).
bool generator_along_tangent(const surface_view& s, const coedge_path& path, double t, double v0, double inward,
                             double& u, double& step) {
    position p;
    vector dp;
    path.eval(t, p, dp);
    if (!(dp.len() > 0.0)) return false;
    // The path's direction of travel (its parameter may decrease along it).
    const vector along = (path.t_end >= path.t_start ? 1.0 : -1.0) * dp / dp.len();
    // The step of the differences that set the sweep's direction and the Newton slope: neither
    // changes the root, only how fast it is reached.
    constexpr double difference = 1e-4;
    vector across;
    if (unit_vector normal; path.tangent_normal(t, normal)) {
        across = normal;
    } else if (path.exact_tangent) {
        const vector sweep = generator(s, u + difference, v0) - generator(s, u - difference, v0);
        across = sweep - (sweep % along) * along;
    } else {
        return false;
    }
    if (!(across.len() > 0.0)) return false;
    across = across / across.len();
    auto off = [&](double x) { return generator(s, x, v0) % across; };
    double x = u;
    constexpr int newton_steps = 8;
    bool settled = false;
    for (int k = 0; k < newton_steps && !settled; ++k) {
        const double slope = (off(x + difference) - off(x - difference)) / (2.0 * difference);
        if (!(std::fabs(slope) > 1e-3)) return false;  // the sweep runs along the tangent plane's normal
        step = -off(x) / slope;
        x += step;
        step = std::fabs(step);
        settled = step <= 4.0 * std::numeric_limits<double>::epsilon() * (1.0 + std::fabs(x));
    }
    // The root must be the generator the path runs along (not its opposite across the point),
    // and next to the estimate.
    constexpr double reach = 1e-3;
    if (!settled || std::fabs(x - u) > reach || inward * (generator(s, x, v0) % along) < 0.9) return false;
    u = x;
    return true;
}

path_end end_of(const surface_view& s, const coedge_path& path, bool arriving) {
    path_end end;
    vector dp;
    double t = arriving ? path.t_end : path.t_start;
    path.eval(t, end.point, dp);
    const double step = (arriving ? -1e-6 : 1e-6) * (path.t_end - path.t_start);
    par_vec duv;
    if (path.parameters(t, end.at, duv)) {
        s.from_curve_parameters(end.at, nullptr);
        // On a spline the inversion next to its pole is too coarse: its parameter curve holds.
        if (s.breaks_u.empty() && s.breaks_v.empty() && singular_at(s, end.at)) {
            end.beside = approach(s, path, t, step, end.beside_error);
        } else {
            // The point beside is read from the parameter curve inside the path.
            path.parameters(t + step, end.beside, duv);
            s.from_curve_parameters(end.beside, nullptr);
        }
    } else {
        end.at = s.param(end.point);
        end.beside = s.param(end.point + step * dp);
        // The tangent line's point is off the path by the curve's turn over the step: on a sphere
        // or a ring torus the u of a point twice as far differs by about as much, a bound on
        // beside's error (a spline's inversion next to its pole is too coarse for the comparison).
        if (s.trig_degree_u >= 0)
            end.beside_error =
                std::fabs(unwrap(s.param(end.point + 2.0 * step * dp).u, end.beside.u, s.period_u) - end.beside.u);
    }
    if (singular_at(s, end.at)) {
        // The boundary arrives towards the line (its tangent then points out of the face's side
        // of it) or leaves it; the side is that of a point a hundredth along the path.
        const double side =
            unwrap(parameters_at(s, path, t + (arriving ? -1e-2 : 1e-2) * (path.t_end - path.t_start)).v, end.at.v,
                   s.period_v) -
            end.at.v;
        const double inward = (side >= 0.0 ? 1.0 : -1.0) * (arriving ? -1.0 : 1.0);
        double u = end.beside.u, newton_step = 0.0;
        if (side != 0.0 && generator_along_tangent(s, path, t, end.at.v, inward, u, newton_step)) {
            end.beside.u = u;
            end.beside_error = newton_step + 16.0 * std::numeric_limits<double>::epsilon() * (1.0 + std::fabs(u));
        }
    }
    return end;
}

bool singular_at(const surface_view& s, const par_pos& uv) {
    position p;
    vector su, sv;
    s.eval(uv.u, uv.v, p, su, sv);
    return su.len() <= 1e-9 * sv.len();
}

// Adds −∫ H(u, v) du along the line of constant v from u0 to u0 + length (a singular line of
// the surface, where H depends on u alone) to sum, and returns that part.
dual along_singular_line(const green_context& c, double u0, double length, double v, dual& sum) {
    dual line;
    composite_rule(u0, u0 + length, piece_count(length, c.surface.step_u, c.level),
                   [&](double u, double wf, double wc) { add_outer(line, inner_integral(c, u, v), -wf, -wc, c.slots); });
    add_dual(sum, line.fine, line.coarse, 1.0, 1.0, c.slots, line.size);
    for (int k = 0; k < 2; ++k) sum.coarse_outer[k] += line.coarse_outer[k];
    return line;
}

// Where one coedge ends at a singular point of the surface and the next leaves it along
// another u, the domain's boundary runs along the singular line (of constant v) between the
// two: adds −∫ H du along that stretch and its ∫ du to winding. On the upper side of the
// domain the boundary runs towards lower u (counterclockwise about the domain), on the lower
// side towards higher u; a periodic u takes the stretch within one period, and none when the
// two directions agree (the winding then accounts for a full turn). chain_v is the loop's
// unwrapped v where `from` ends: with v periodic the line is taken in that period, as H there
// depends on it (a point's own v at a pinch point of a doubly periodic spline reads either end
// of the period, and the line that tops the domain was taken at its bottom, adding nothing).
// The stretch in u along the singular line at v where a boundary arrives (`in`) and leaves
// (`out`): towards lower u on the domain's upper side, counterclockwise in the frame sign
// turns, within one period; 0 when the two directions agree.
double gap_along_singular_line(const surface_view& s, int sign, const path_end& in, const path_end& out, double v) {
    const double period = s.period_u;
    double gap = out.beside.u - in.beside.u;
    if (period > 0.0) {
        const double tolerance = 1e-9 * period;
        gap = std::fmod(gap, period);
        if (gap < 0.0) gap += period;
        if (gap < tolerance || gap > period - tolerance) return 0.0;
        const double side = unwrap(in.beside.v, v, s.period_v);
        const bool upper = side < v;  // arriving from below: the singular line tops the domain
        // In the counterclockwise frame (sign turns it), the upper side runs to lower u.
        const bool towards_lower = upper == (sign > 0);
        if (towards_lower) gap -= period;
    }
    return gap;
}

void singular_gap(const green_context& c, const coedge_path& from, const coedge_path& to,
                  dual& sum, double& winding, double chain_v) {
    path_end in = end_of(c.surface, from, true), out = end_of(c.surface, to, false);
    if (!singular_at(c.surface, in.at)) return;
    const double v = unwrap(in.at.v, chain_v, c.surface.period_v);
    const double gap = gap_along_singular_line(c.surface, c.sign, in, out, v);
    if (gap == 0.0) return;
    winding += gap;
    if (v == c.v_ref) return;  // H vanishes there
    const dual line = along_singular_line(c, in.beside.u, gap, v, sum);
    // The gap's ends are known to the approach's error in u: H at the singular line times it.
    const double u_error = in.beside_error + out.beside_error;
    sum.spread[0] += u_error * std::fabs(line.fine[slot_volume] / gap);
    sum.spread[1] += u_error * std::fabs(line.fine[slot_area] / gap);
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

// Calls visit(x, fine_weight, coarse_weight) over [low, high]: the periodic rule when the
// range is a whole period, else the composite Kronrod rule.
template <class Visit>
void range_rule(double low, double high, double period, const std::vector<double>& breaks, double step, int level,
                Visit&& visit) {
    if (period > 0.0) period_rule(low, period, breaks, step, level, visit);
    else composite_rule(low, high, piece_count(high - low, step, level), visit);
}

dual whole_surface(const surface_view& s, int sign, const integration_plane& plane,
                   int level, bool& unbounded, int slots) {
    dual sum;
    double u0, u1, v0, v1;
    if (!closed_range(s.range_u, s.period_u, u0, u1) || !closed_range(s.range_v, s.period_v, v0, v1)) {
        unbounded = true;
        return sum;
    }
    range_rule(u0, u1, s.period_u, s.breaks_u, s.step_u, level, [&](double u, double wu, double cu) {
        range_rule(v0, v1, s.period_v, s.breaks_v, s.step_v, level, [&](double v, double wv, double cv) {
            position p;
            vector su, sv;
            s.eval(u, v, p, su, sv);
            const moment_array g = integrand(p, su, sv, sign, plane, slots);
            add_dual(sum, g, g, wu * wv, cu * cv, slots);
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
            return parameters_at(s, *path, path->t_start).v;
        }
    return 0.0;
}

// A point where the surface collapses a line of constant v (singular_points), and the v of
// that line.
struct singular_point {
    position point;
    double v = 0.0;
};

// A path's sample nearest such a point (sampled_passes).
struct closest_pass {
    double t = 0.0, distance = 0.0;
    double reach = 0.0;  // the path's motion over two samples there
    int point = 0;
};
// A path's passes by the singular points, and its length over the samples.
struct path_passes {
    std::vector<closest_pass> passes;
    double length = 0.0;
};
std::vector<singular_point> singular_points(const surface_view& s);
path_passes sampled_passes(const coedge_path& path, const std::vector<singular_point>& points);
std::vector<closest_pass> near_passes(const surface_view& s, const coedge_path& path, const path_passes& sampled);
std::vector<double> crossings(const surface_view& s, const coedge_path& path, const std::vector<singular_point>& points,
                              const path_passes& sampled);
double path_turn(const surface_view& s, const coedge_path& path, const std::vector<singular_point>& points);

// The net ∫ du and ∫ dv of one loop (at the coarsest level: only whole turns are read), in the
// frame `sign` turns (the stretches along singular lines run by it).
void loop_windings(const surface_view& s, const loop_paths& loop, double& around_u, double& around_v, int sign);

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
        polynomial_boundary = s.polynomial_boundary;
        trig_degree_u = s.trig_degree_v;
        trig_degree_v = s.trig_degree_u;
        breaks_u = s.breaks_v;
        breaks_v = s.breaks_u;
        span_degree_u = s.span_degree_v;
        span_degree_v = s.span_degree_u;
    }
    void eval(double u, double v, position& p, vector& su, vector& sv) const override { s_.eval(v, u, p, sv, su); }
    double area_element(const position& p, const vector& su, const vector& sv) const override {
        return s_.area_element(p, sv, su);
    }
    par_pos param(const position& p) const override {
        par_pos uv = s_.param(p);
        return par_pos(uv.v, uv.u);
    }
    bool swaps_parameters() const override { return !s_.swaps_parameters(); }
    void from_curve_parameters(par_pos& uv, par_vec* duv) const override {
        s_.from_curve_parameters(uv, duv);
        uv = par_pos(uv.v, uv.u);
        if (duv != nullptr) *duv = par_vec(duv->dv, duv->du);
    }

private:
    const surface_view& s_;
};

// A surface periodic both ways seen through the unimodular change of its periods' lattice that
// takes the loops' winding (p, q) (p turns in u and q in v, p and q coprime) to (1, 0): with
// x = u / Pu and y = v / Pv, x' = a x + b y and y' = p y - q x, where a p + b q = 1. The map
// keeps the lattice and the area element (its determinant is 1), so the face's integral is
// unchanged, while its loops, which winding in both directions could not be placed in one
// period of v, now wind around u only (a band of a ring torus between two curves that turn
// round both its tube and its axis).
class lattice_view : public surface_view {
public:
    lattice_view(const surface_view& s, int p, int q, int a, int b) : s_(s), p_(p), q_(q), a_(a), b_(b) {
        period_u = s.period_u;
        period_v = s.period_v;
        range_u = s.range_u;
        range_v = s.range_v;
        const double finest = std::min(s.step_u > 0.0 ? s.step_u : s.step_v, s.step_v > 0.0 ? s.step_v : s.step_u);
        step_u = step_v = finest;
    }
    void eval(double u, double v, position& p, vector& su, vector& sv) const override {
        const double ratio = period_u / period_v;
        const double uu = p_ * u - b_ * ratio * v, vv = q_ * u / ratio + a_ * v;
        vector du, dv;
        s_.eval(uu, vv, p, du, dv);
        su = p_ * du + (q_ / ratio) * dv;
        sv = (-b_ * ratio) * du + a_ * dv;
    }
    par_pos param(const position& p) const override { return forward(s_.param(p)); }
    void from_curve_parameters(par_pos& uv, par_vec* duv) const override {
        s_.from_curve_parameters(uv, duv);
        uv = forward(uv);
        if (duv != nullptr) {
            const double ratio = period_u / period_v;
            *duv = par_vec(a_ * duv->du + b_ * ratio * duv->dv, p_ * duv->dv - q_ * duv->du / ratio);
        }
    }

private:
    par_pos forward(const par_pos& uv) const {
        const double ratio = period_u / period_v;
        return par_pos(a_ * uv.u + b_ * ratio * uv.v, p_ * uv.v - q_ * uv.u / ratio);
    }
    const surface_view& s_;
    int p_, q_, a_, b_;
};

// The winding (p, q) that every winding loop shares, up to its sense, when it turns in both
// directions; false otherwise (then the loops are taken as they are).
bool common_double_winding(const surface_view& s, const std::vector<loop_paths>& loops, int sign, int& p, int& q) {
    if (!(s.period_u > 0.0 && s.period_v > 0.0)) return false;
    bool found = false;
    for (const loop_paths& loop : loops) {
        double wu, wv;
        loop_windings(s, loop, wu, wv, sign);
        const int tu = static_cast<int>(whole_turns(wu, s.period_u)), tv = static_cast<int>(whole_turns(wv, s.period_v));
        if (tu == 0 && tv == 0) continue;
        if (!found) {
            p = tu, q = tv, found = true;
        } else if (!((tu == p && tv == q) || (tu == -p && tv == -q))) {
            return false;
        }
    }
    return found && p != 0 && q != 0 && std::gcd(p, q) == 1;
}

// Integers a and b with a p + b q = 1 for coprime p and q (extended Euclid).
void bezout(int p, int q, int& a, int& b) {
    int r0 = p, r1 = q, s0 = 1, s1 = 0, t0 = 0, t1 = 1;
    while (r1 != 0) {
        const int k = r0 / r1;
        std::tie(r0, r1) = std::pair(r1, r0 - k * r1);
        std::tie(s0, s1) = std::pair(s1, s0 - k * s1);
        std::tie(t0, t1) = std::pair(t1, t0 - k * t1);
    }
    a = r0 < 0 ? -s0 : s0;
    b = r0 < 0 ? -t0 : t0;
}

bool winds_around_v_only(const surface_view& s, const std::vector<loop_paths>& loops, int sign) {
    if (!(s.period_u > 0.0 && s.period_v > 0.0)) return false;
    bool around_v = false;
    for (const loop_paths& loop : loops) {
        double wu, wv;
        loop_windings(s, loop, wu, wv, sign);
        if (whole_turns(wu, s.period_u) != 0.0) return false;
        if (whole_turns(wv, s.period_v) != 0.0) around_v = true;
    }
    return around_v;
}

// Whether the surface's parameter range is closed or periodic both ways (a finite surface).
bool closed_surface(const surface_view& s) {
    double low, high;
    return closed_range(s.range_u, s.period_u, low, high) && closed_range(s.range_v, s.period_v, low, high);
}

// Whether no loop makes a whole turn in a periodic direction.
bool no_loop_winds(const surface_view& s, const std::vector<loop_paths>& loops, int sign) {
    for (const loop_paths& loop : loops) {
        double wu, wv;
        loop_windings(s, loop, wu, wv, sign);
        if (whole_turns(wu, s.period_u) != 0.0 || whole_turns(wv, s.period_v) != 0.0) return false;
    }
    return true;
}

// A stretch [t_start, t_end] of another coedge's path.
class part_path : public coedge_path {
public:
    part_path(const coedge_path& whole, double a, double b) : whole_(whole) {
        t_start = a;
        t_end = b;
        step = whole.step;
        seam = whole.seam;
        exact_tangent = whole.exact_tangent;
        fitted_curve = whole.fitted_curve;
    }
    // The parts are followed by inverting their points: a parameter curve through a pole
    // jumps or sweeps in u there, and its values next to the pole are not the boundary's.
    void eval(double t, position& p, vector& dp) const override { whole_.eval(t, p, dp); }
    bool tangent_normal(double t, unit_vector& normal) const override { return whole_.tangent_normal(t, normal); }
    double stand_off_of(double t, const position& p, const vector& dp, const position& on_surface,
                        const vector& normal) const override {
        return whole_.stand_off_of(t, p, dp, on_surface, normal);
    }

private:
    const coedge_path& whole_;
};

// The points where the surface collapses a line of constant v to one point (a pole of a
// sphere, the tip of an apple, the apex of a cone): the bounded ends of a non-periodic v range
// at which su vanishes, with the v of that end.
std::vector<singular_point> singular_points(const surface_view& s) {
    std::vector<singular_point> found;
    if (s.period_v > 0.0) return found;
    const double u = s.range_u.bounded_below() ? s.range_u.low() : 0.0;
    for (int end = 0; end < 2; ++end) {
        if (end == 0 ? !s.range_v.bounded_below() : !s.range_v.bounded_above()) continue;
        const par_pos uv(u, end == 0 ? s.range_v.low() : s.range_v.high());
        if (!singular_at(s, uv)) continue;
        position p;
        vector su, sv;
        s.eval(uv.u, uv.v, p, su, sv);
        found.push_back({p, uv.v});
    }
    return found;
}

constexpr int pass_samples = 64;

// The path's samples that come nearest one of the points (local minima of the distance among
// 64 equal steps, the ends included): each with its parameter, distance, the path's motion
// over two samples there, and point; with the path's length over the samples.
path_passes sampled_passes(const coedge_path& path, const std::vector<singular_point>& points) {
    path_passes out;
    std::vector<closest_pass>& found = out.passes;
    double& length = out.length;
    if (points.empty() || path.degenerate) return out;
    const double a = path.t_start, b = path.t_end, dt = (b - a) / pass_samples;
    position p[pass_samples + 1];
    double reach[pass_samples + 1];
    for (int i = 0; i <= pass_samples; ++i) {
        vector dp;
        path.eval(a + dt * i, p[i], dp);
        reach[i] = 2.0 * dp.len() * std::fabs(dt);
        if (i > 0) length += (p[i] - p[i - 1]).len();
    }
    for (int k = 0; k < static_cast<int>(points.size()); ++k) {
        double d[pass_samples + 1];
        for (int i = 0; i <= pass_samples; ++i) d[i] = (p[i] - points[k].point).len();
        for (int i = 0; i <= pass_samples; ++i) {
            if ((i > 0 && d[i - 1] < d[i]) || (i < pass_samples && d[i + 1] < d[i])) continue;
            found.push_back({a + dt * i, d[i], reach[i], k});
        }
    }
    return out;
}

// The parameters strictly inside the path at which it passes through one of the points (to
// 10 resabs), in order along the path. There the boundary's u jumps: the domain runs along
// the collapsed line between the u's before and after, which a node-by-node rule cannot see.
std::vector<double> crossings(const surface_view& s, const coedge_path& path, const std::vector<singular_point>& points,
                              const path_passes& sampled) {
    std::vector<double> found;
    const double a = path.t_start, b = path.t_end, dt = (b - a) / pass_samples;
    auto distance = [&](double t, const position& target) {
        position p;
        vector dp;
        path.eval(t, p, dp);
        return (p - target).len();
    };
    const double tolerance = 10.0 * resabs;
    for (const closest_pass& pass : sampled.passes) {
        // Far from the point compared with how far the path moves between samples: it cannot
        // come through the point near this sample.
        if (pass.distance > 2.0 * pass.reach + tolerance) continue;
        const position& target = points[pass.point].point;
        // A local minimum among the samples: refine by golden sections between its neighbours.
        double lo = std::max(std::min(a, b), pass.t - std::fabs(dt)), hi = std::min(std::max(a, b), pass.t + std::fabs(dt));
        constexpr double g = 0.6180339887498949;
        double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
        double f1 = distance(x1, target), f2 = distance(x2, target);
        for (int k = 0; k < 80 && std::fabs(hi - lo) > 1e-15 * (std::fabs(lo) + std::fabs(hi) + 1.0); ++k) {
            if (f1 < f2) {
                hi = x2;
                x2 = x1;
                f2 = f1;
                x1 = hi - g * (hi - lo);
                f1 = distance(x1, target);
            } else {
                lo = x1;
                x1 = x2;
                f1 = f2;
                x2 = lo + g * (hi - lo);
                f2 = distance(x2, target);
            }
        }
        const double t = f1 < f2 ? x1 : x2;
        // Nearer than the tolerance, yet where the surface's rates are not yet singular, the
        // path passes the point: near_passes takes it.
        if (std::min(f1, f2) > tolerance || !singular_at(s, parameters_at(s, path, t))) continue;
        const double margin = 1e-9 * std::fabs(b - a);
        if (std::fabs(t - a) <= margin || std::fabs(b - t) <= margin) continue;  // at an end: a vertex
        bool known = false;
        for (double seen : found) known = known || std::fabs(seen - t) <= margin;
        if (!known) found.push_back(t);
    }
    std::sort(found.begin(), found.end(), [&](double x, double y) { return (b > a) ? x < y : x > y; });
    return found;
}

// A path comes near a singular point, without running through it, when its closest sample lies
// within a sixteenth of its length: there its u sweeps about half a turn within a stretch of
// the order of its distance from the point, which the rules cannot resolve node by node (a
// cap's rim 1e-4 of the radius from the pole measured twice its area). The passes come in order
// along the path.
std::vector<closest_pass> near_passes(const surface_view& s, const coedge_path& path, const path_passes& sampled) {
    std::vector<closest_pass> passes = sampled.passes;
    std::erase_if(passes, [&](const closest_pass& pass) {
        return !(pass.distance <= sampled.length / 16.0 && pass.distance <= 2.0 * pass.reach) ||
               singular_at(s, parameters_at(s, path, pass.t));
    });
    const double direction = path.t_end >= path.t_start ? 1.0 : -1.0;
    std::sort(passes.begin(), passes.end(),
              [&](const closest_pass& x, const closest_pass& y) { return direction * x.t < direction * y.t; });
    return passes;
}

// The u a path leaves from (arriving false) or arrives at: at a singular point of the surface,
// where the point's own u is arbitrary, the u of its approach.
double end_u(const surface_view& s, const coedge_path& path, bool arriving) {
    const double t = arriving ? path.t_end : path.t_start;
    const par_pos uv = parameters_at(s, path, t);
    return singular_at(s, uv) ? end_of(s, path, arriving).beside.u : uv.u;
}

// The change of u along the path, its half turns past the singular points taken from the
// path's own points: each of 16 equal steps is halved until u moves by less than an eighth of
// its period over it and the step's ends lie farther from every singular point than the path's
// motion over it (a path that winds round a point runs at least twice as far as the point is
// from where it starts), at most 60 times: near a point the path passes at δ the steps shrink
// to about δ, and each move is read on the side the path actually passes.
double path_turn(const surface_view& s, const coedge_path& path, const std::vector<singular_point>& points) {
    const double first = end_u(s, path, false), last = end_u(s, path, true);
    const double period = s.period_u;
    if (!(period > 0.0)) return last - first;
    struct sample {
        double t, u;
        position p;
        double speed;
    };
    // Inside the path u is read in closed form where the surface has one (a cone's angle: the
    // eccentric frustum's turn past its apex took 50 inversions), else from the path's
    // parameters; only its moves between samples count.
    auto at = [&](double t, const double* u) {
        sample x{t, 0.0, {}, 0.0};
        vector dp;
        path.eval(t, x.p, dp);
        x.speed = dp.len();
        if (u != nullptr) x.u = *u;
        else if (!s.u_of(x.p, x.u)) x.u = parameters_at(s, path, t).u;
        return x;
    };
    auto swept = [&](auto& self, const sample& a, const sample& b, int depth) -> double {
        const double move = std::remainder(b.u - a.u, period);
        const double motion = std::max({(b.p - a.p).len(), a.speed * std::fabs(b.t - a.t), b.speed * std::fabs(b.t - a.t)});
        bool clear = std::fabs(move) <= 0.125 * period;
        for (const singular_point& point : points)
            clear = clear && std::min((a.p - point.point).len(), (b.p - point.point).len()) > motion;
        if (clear || depth == 0) return move;
        const sample m = at(0.5 * (a.t + b.t), nullptr);
        return self(self, a, m, depth - 1) + self(self, m, b, depth - 1);
    };
    constexpr int max_halvings = 60, base_steps = 16;
    const double dt = (path.t_end - path.t_start) / base_steps;
    double turn = 0.0;
    sample previous = at(path.t_start, &first);
    for (int i = 1; i <= base_steps; ++i) {
        const sample next = i == base_steps ? at(path.t_end, &last) : at(path.t_start + dt * i, nullptr);
        turn += swept(swept, previous, next, max_halvings);
        previous = next;
    }
    return turn;
}

// One curve of a loop as the integrator follows it: a coedge or a part of one, and, when it
// passes near a singular point, that point's v (NaN otherwise).
struct loop_curve {
    const coedge_path* path = nullptr;
    double near_v = std::numeric_limits<double>::quiet_NaN();
};

// The loop's curves, each cut where it passes through a singular point of the surface, so
// that the stretches along the collapsed lines there are added as between coedges, and between
// passes near two different singular points, so that each part comes near one at most. The
// parts are held by `parts`.
std::vector<loop_curve> curves_of(const surface_view& s, const loop_paths& loop,
                                  std::vector<std::unique_ptr<part_path>>& parts) {
    const std::vector<singular_point> points = singular_points(s);
    std::vector<loop_curve> curves;
    auto add_part = [&](const coedge_path& whole, double from, double to) -> const coedge_path* {
        parts.push_back(std::make_unique<part_path>(whole, from, to));
        return parts.back().get();
    };
    for (const coedge_path* path : loop) {
        if (path->degenerate) continue;
        std::vector<const coedge_path*> pieces;
        const path_passes sampled = sampled_passes(*path, points);
        const std::vector<double> cuts = crossings(s, *path, points, sampled);
        if (cuts.empty()) {
            pieces.push_back(path);
        } else {
            double from = path->t_start;
            for (std::size_t k = 0; k <= cuts.size(); ++k) {
                const double to = k < cuts.size() ? cuts[k] : path->t_end;
                pieces.push_back(add_part(*path, from, to));
                from = to;
            }
        }
        for (const coedge_path* piece : pieces) {
            const std::vector<closest_pass> passes =
                near_passes(s, *piece, piece == path ? sampled : sampled_passes(*piece, points));
            if (passes.empty()) {
                curves.push_back({piece});
                continue;
            }
            // Cut midway between consecutive passes near different points.
            double from = piece->t_start;
            for (std::size_t k = 0; k + 1 < passes.size(); ++k) {
                if (passes[k].point == passes[k + 1].point) continue;
                const double to = 0.5 * (passes[k].t + passes[k + 1].t);
                curves.push_back({add_part(*piece, from, to), points[passes[k].point].v});
                from = to;
            }
            const double near_v = points[passes.back().point].v;
            curves.push_back({from == piece->t_start ? piece : add_part(*piece, from, piece->t_end), near_v});
        }
    }
    return curves;
}

// The loop is followed as the integration follows it (curves_of): a curve that passes near a
// singular point takes its turn in u from its points, the others the sum of their rates, and
// where a curve ends on a singular point the stretch along the collapsed line to the next
// curve's u adds its turn (a rim through one pole that passed near the other once had the sum of
// its rates over the whole rim, which the pass and the jump at the pole both escape).
void loop_windings(const surface_view& s, const loop_paths& loop, double& around_u, double& around_v, int sign) {
    around_u = around_v = 0.0;
    std::vector<std::unique_ptr<part_path>> parts;
    const std::vector<loop_curve> curves = curves_of(s, loop, parts);
    const std::vector<singular_point> points = singular_points(s);
    for (std::size_t k = 0; k < curves.size(); ++k) {
        const coedge_path& path = *curves[k].path;
        const par_pos end = parameters_at(s, path, path.t_end);
        if (!std::isnan(curves[k].near_v)) {
            around_u += path_turn(s, path, points);
            around_v += end.v - parameters_at(s, path, path.t_start).v;
        } else {
            const int pieces = piece_count(path.t_end - path.t_start, path.step, 0);
            composite_rule(path.t_start, path.t_end, pieces, [&](double t, double w, double) {
                const boundary_node b = node_at(s, path, t);
                if (!b.rates) return;
                around_u += w * b.du;
                around_v += w * b.dv;
            });
        }
        if (!singular_at(s, end)) continue;
        const path_end in = end_of(s, path, true), out = end_of(s, *curves[(k + 1) % curves.size()].path, false);
        around_u += gap_along_singular_line(s, sign, in, out, in.at.v);
    }
}

// −∫ H du along a path that passes near the singular line v = near_v, where H(u, v) has the
// peak of du/dt, about 1/δ at the distance δ: H(u, v) − H(u, near_v), which vanishes as the
// square of the distance from the point, is integrated along the path (its inner integral
// taken from near_v), and H(u, near_v), a function of u alone, along the singular line over the
// u the path turns through. That turn, which the rules' sum of the rates cannot give, is read
// from the path's points (path_turn), and is what the path adds to the winding.
void near_pole_contribution(const green_context& c, const coedge_path& path, double near_v, dual& sum,
                            double& winding, double& previous_v, bool& first_node, double start_v) {
    green_context from_line = c;
    from_line.v_ref = near_v;
    double rates_turn = 0.0;  // the rules' own ∫ du, replaced by the turn read from the points
    coedge_contribution(from_line, path, sum, rates_turn, previous_v, first_node, start_v);
    const double turn = path_turn(c.surface, path, singular_points(c.surface));
    winding += turn;
    if (near_v != c.v_ref && turn != 0.0) along_singular_line(c, end_u(c.surface, path, false), turn, near_v, sum);
}

const coedge_path* first_curve(const loop_paths& loop) {
    for (const coedge_path* path : loop)
        if (!path->degenerate) return path;
    return nullptr;
}

dual integrate_ordered_loops(const surface_view& surface, int sign, const std::vector<loop_paths>& loops,
                             const integration_plane& plane, int level, bool& unbounded, int slots, double target, bool refine_area);

// How far (relative to the surface's range) a boundary node may lie past a knot line that the
// face ends on: a fitted edge or parameter curve lies within the fit tolerance of its surface,
// and its inverted or fitted parameters stray by about as much.
constexpr double knot_line_reach = 1e-5;

// Whether a direction can end on a knot line (bound_on_knot_line): one that does not close, of
// a bounded range with knots inside it.
bool may_end_on_knot_line(const std::vector<double>& breaks, double period, const interval& range) {
    return !(period > 0.0) && !breaks.empty() && range.finite();
}

// The face's extent in one direction that does not close: where the boundary's extreme value lies
// within reach outside a knot line (a blend's spring ending at the corner with its cap strays
// 1.5e-6 past the knot u = 0 of a surface extended beyond its face), the face ends on that line.
// Past a knot the surface's derivatives (and so H) need not continue: such nodes once cost a
// spline blend face 1e-6 of its volume that no estimate saw. Otherwise unbounded.
parameter_bound bound_on_knot_line(double low, double high, const std::vector<double>& breaks, double period,
                                   const interval& range) {
    parameter_bound bound;
    if (!may_end_on_knot_line(breaks, period, range) || !(low <= high)) return bound;
    const double reach = knot_line_reach * range.length();
    for (double knot : breaks) {
        if (low < knot && knot - low <= reach) bound.low = knot;
        if (high > knot && high - knot <= reach) bound.high = knot;
    }
    return bound;
}

void face_parameter_bounds(const surface_view& s, const std::vector<loop_paths>& loops, parameter_bound& bound_u,
                           parameter_bound& bound_v) {
    // Without a knot line to end on (every analytic surface) there is nothing to bound, and the
    // boundary's nodes (each one settled onto an intersection edge) are not sampled for it.
    if (!may_end_on_knot_line(s.breaks_u, s.period_u, s.range_u) && !may_end_on_knot_line(s.breaks_v, s.period_v, s.range_v))
        return;
    double low_u = std::numeric_limits<double>::infinity(), high_u = -low_u, low_v = low_u, high_v = -low_u;
    for (const loop_paths& loop : loops)
        for (const coedge_path* path : loop) {
            if (path->degenerate) continue;
            composite_rule(path->t_start, path->t_end, piece_count(path->t_end - path->t_start, path->step, 0),
                           [&](double t, double, double) {
                               const par_pos uv = node_at(s, *path, t).uv;
                               low_u = std::min(low_u, uv.u), high_u = std::max(high_u, uv.u);
                               low_v = std::min(low_v, uv.v), high_v = std::max(high_v, uv.v);
                           });
        }
    bound_u = bound_on_knot_line(low_u, high_u, s.breaks_u, s.period_u, s.range_u);
    bound_v = bound_on_knot_line(low_v, high_v, s.breaks_v, s.period_v, s.range_v);
}

dual integrate_loops(const surface_view& surface, int sign, const std::vector<loop_paths>& loops,
                     const integration_plane& plane, int level, bool& unbounded, int slots, double target, bool refine_area) {
    // The loop the others are placed against: the first that goes around u, since a loop that
    // goes round neither way (a hole) bounds the same wherever its v is taken and places
    // nothing (taken first, it left two rings round u each in the period nearest it, and a band
    // between them was measured as its complement).
    std::vector<loop_paths> ordered = loops;
    if (surface.period_v > 0.0)
        std::stable_partition(ordered.begin(), ordered.end(), [&](const loop_paths& loop) {
            double wu, wv;
            loop_windings(surface, loop, wu, wv, sign);
            return whole_turns(wu, surface.period_u) != 0.0;
        });
    return integrate_ordered_loops(surface, sign, ordered, plane, level, unbounded, slots, target, refine_area);
}

dual integrate_ordered_loops(const surface_view& surface, int sign, const std::vector<loop_paths>& loops,
                             const integration_plane& plane, int level, bool& unbounded, int slots, double target, bool refine_area) {
    green_context c{surface, sign, plane, level, reference_v(surface, loops), slots, target, refine_area, {}, {}};
    face_parameter_bounds(surface, loops, c.bound_u, c.bound_v);
    dual sum;
    double winding = 0.0;
    // With v periodic, H depends on which period a loop's v is taken in. A loop that goes
    // around u bounds the domain from below (counterclockwise, +u) or above (−u); the domain
    // lies between such loops, so the others are taken in the period above the reference
    // loop's v when that loop runs +u, below it when it runs −u.
    double reference_turns = 0.0;
    if (surface.period_v > 0.0 && !loops.empty()) {
        double wu, wv;
        loop_windings(surface, loops.front(), wu, wv, sign);
        reference_turns = sign * whole_turns(wu, surface.period_u);
    }
    for (const loop_paths& loop : loops) {
        const coedge_path* first = first_curve(loop);
        if (first == nullptr) continue;
        double start_v = 0.0;
        if (surface.period_v > 0.0) {
            double v = parameters_at(surface, *first, first->t_start).v, period = surface.period_v;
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
        std::vector<std::unique_ptr<part_path>> parts;
        const std::vector<loop_curve> curves = curves_of(surface, loop, parts);
        for (std::size_t k = 0; k < curves.size(); ++k) {
            if (std::isnan(curves[k].near_v))
                coedge_contribution(c, *curves[k].path, sum, winding, previous_v, first_node, start_v);
            else
                near_pole_contribution(c, *curves[k].path, curves[k].near_v, sum, winding, previous_v, first_node, start_v);
            singular_gap(c, *curves[k].path, *curves[(k + 1) % curves.size()].path, sum, winding, previous_v);
        }
    }
    // The loops as given run counterclockwise in the parameter plane when sign is +1.
    for (double& value : sum.fine) value *= sign;
    for (double& value : sum.coarse) value *= sign;
    if (surface.period_u > 0.0) {
        double turns = std::round(sign * winding / surface.period_u);
        if (turns != 0.0) {
            bool top = turns > 0.0;
            const interval& range = surface.range_v;
            if (top ? !range.bounded_above() : !range.bounded_below()) {
                unbounded = true;
                return dual{};
            }
            double v_end = top ? range.high() : range.low();
            if (v_end != c.v_ref) {
                const dual line = line_of_constant_v(c, v_end);
                add_dual(sum, line.fine, line.coarse, turns, turns, slots, line.size);
            }
        }
    }
    return sum;
}

}  // namespace

moment_array integrate_face(const surface_view& surface, int sign,
                            const std::vector<loop_paths>& loops, const integration_plane& plane,
                            int level, bool& unbounded, int slots, face_errors* errors, double target,
                            bool refine_area) {
    unbounded = false;
    dual result;
    if (covers_whole_surface(loops)) {
        result = whole_surface(surface, sign, plane, level, unbounded, slots);
    } else if (winds_around_v_only(surface, loops, sign)) {
        result = integrate_loops(exchanged_view(surface), -sign, loops, plane, level, unbounded, slots, target, refine_area);
    } else if (int p = 0, q = 0; common_double_winding(surface, loops, sign, p, q)) {
        int a = 0, b = 0;
        bezout(p, q, a, b);
        result = integrate_loops(lattice_view(surface, p, q, a, b), sign, loops, plane, level, unbounded, slots, target, refine_area);
    } else {
        result = integrate_loops(surface, sign, loops, plane, level, unbounded, slots, target, refine_area);
        // On a closed surface (a sphere, a torus), loops that close in the parameter plane and
        // bound a negative area are holes only: the face is the rest of the surface, whose whole
        // integral the holes are cut out of. On an open surface the negative result stays: the
        // loops' orientation is then wrong, which callers detect by the sign.
        if (!unbounded && result.fine[slot_area] < 0.0 && closed_surface(surface) && no_loop_winds(surface, loops, sign)) {
            const dual whole = whole_surface(surface, sign, plane, level, unbounded, slots);
            for (int k = 0; k < slot_count; ++k) {
                result.fine[k] += whole.fine[k];
                result.coarse[k] += whole.coarse[k];
            }
            for (int k = 0; k < 2; ++k) {
                result.size[k] += whole.size[k];
                result.spread[k] += whole.spread[k];
                result.coarse_outer[k] += whole.coarse_outer[k];
            }
        }
    }
    if (errors != nullptr) {
        errors->volume_rounding = rounding_per_term * result.size[0];
        errors->area_rounding = rounding_per_term * result.size[1];
        // The strips' bound, twice over: the nodes sample a distance that changes between them.
        errors->volume_stand_off = stand_off_safety * result.stand_off[0];
        errors->area_stand_off = stand_off_safety * result.stand_off[1];
        errors->volume =
            estimate_safety * (std::fabs(result.fine[slot_volume] - result.coarse[slot_volume]) + result.spread[0]) +
            errors->volume_rounding + errors->volume_stand_off;
        errors->area =
            estimate_safety * (std::fabs(result.fine[slot_area] - result.coarse[slot_area]) + result.spread[1]) +
            errors->area_rounding + errors->area_stand_off;
    }
    return result.fine;
}

}  // namespace mass_detail
