// Grid spacing on spheres and tori from the surface tolerance and the bending of the surface at
// each altitude (docs/faceting.md, "Ladders and grids"). A grid cell of sides a (along u) and b
// (along v) strays from the surface by about the sum of its sides' sagittas where the surface
// bends the same way along both, and by the larger one where it bends opposite ways (the four
// corners of a saddle cell lie in one plane). Round the axis the cells narrow towards the poles
// and the inner equator, so their v sagitta falls and the u lines may lie farther apart there.
#include "mesh_engine/revolution_grid.hxx"

#include <algorithm>
#include <cmath>
#include <limits>

#include "meshor/refinement.hxx"
#include "mesh_engine/vu_model_links.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"

namespace {

// Cells are laid for this share of the tolerance: the sagitta sums are second order, and the
// grid-face check that follows would split every cell laid a hair over the tolerance.
constexpr double laid_share = 0.97;
// The v sagitta may take at most this share of the tolerance, so that the u lines keep a step.
constexpr double v_share_limit = 0.9;
constexpr int fewest_samples = 16;
constexpr int most_samples = 512;
// Splines are sampled both ways, on at most this lattice (each sample costs six evaluations).
constexpr int most_spline_samples_u = 96;
constexpr int fewest_spline_samples_v = 4;
constexpr int most_spline_samples_v = 48;
// Where a spline hardly bends round the other way, its v lines stay at least this share of the
// densest spacing's density, so that no v cell grows without bound.
constexpr double least_v_profile_share = 0.1;
// The share of a ring ladder's mean spacing within which a ring meets a boundary node rather
// than crossing the boundary at a node of its own (a grid's lines take 0.01). A ring crossing a
// model edge a hair from one of the edge's points (0.0032 off, case 408 of the random Boolean
// faceting, a sphere face of a sphere and torus united, in a thin wedge between two model edges)
// left nearly collinear triangles there, which the boundary clean-up folded: a polygon of seven
// nodes passing twice over two of its edges.
constexpr double ring_crossing_fraction = 0.03;
// A ring closer than this share of its bands to a boundary running along it is moved this far
// off it (towards the taller band): laid along the boundary, it would make bands of no area.
constexpr double level_clearance = 0.1;
// The shares of the steps of the denser zone next to it that the zones of the ring lattice
// are tried with (each zone of a lattice takes the same share).
constexpr double zone_step_ratios[] = {0.5, 0.67, 0.75};

using bending_sample = YF_BENDING_SAMPLE;
using bending_table = YF_BENDING_TABLE;

// The coefficient of a chord of parameter length h whose ends lie at a and b and whose middle's
// point and normal are m and n.
double chord_coefficient(const position& a, const position& b, const position& m, const unit_vector& n, double h) {
    const position chord_middle((a.x() + b.x()) / 2.0, (a.y() + b.y()) / 2.0, (a.z() + b.z()) / 2.0);
    return ((m - chord_middle) % n) / (h * h);
}

double chord_length(const PAR_POS& from, const PAR_POS& to) {
    return (to.u - from.u) + (to.v - from.v);  // one of the two differences is zero
}

// The coefficient of the chord from `from` to `to`, whose middle's point and normal are given.
double sagitta_coefficient(YF_MESH_ENGINE_FACE* face, const PAR_POS& from, const PAR_POS& to, const position& m,
                           const unit_vector& n) {
    return chord_coefficient(face->external_position(from), face->external_position(to), m, n,
                             chord_length(from, to));
}

PAR_POS chord_middle(const PAR_POS& from, const PAR_POS& to) {
    return PAR_POS((from.u + to.u) / 2.0, (from.v + to.v) / 2.0);
}

double sagitta_coefficient(YF_MESH_ENGINE_FACE* face, const PAR_POS& from, const PAR_POS& to) {
    const PAR_POS middle = chord_middle(from, to);
    return sagitta_coefficient(face, from, to, face->external_position(middle), face->external_normal(middle));
}

// The coefficient of a chord along u (m and n its middle's, or null) and the normal's turn along
// it per unit of u, its ends' points and normals evaluated together.
double sagitta_coefficient_and_turn(YF_MESH_ENGINE_FACE* face, const PAR_POS& from, const PAR_POS& to,
                                    const position* m, const unit_vector* n, double& turn) {
    position a, b;
    unit_vector na, nb;
    const bool a_line = face->external_position_and_normal_line(from, a, na);
    const bool b_line = face->external_position_and_normal_line(to, b, nb);
    if (a_line != b_line) {  // a pole at one end: both normals outward
        na = face->external_normal(from);
        nb = face->external_normal(to);
    }
    turn = to.u > from.u ? std::acos(std::clamp(na % nb, -1.0, 1.0)) / (to.u - from.u) : 0.0;
    if (m != nullptr && n != nullptr) return chord_coefficient(a, b, *m, *n, chord_length(from, to));
    const PAR_POS middle = chord_middle(from, to);
    return chord_coefficient(a, b, face->external_position(middle), face->external_normal(middle),
                             chord_length(from, to));
}

// A chord of length `chord` centred on x, kept inside [lo, hi], so that it never reaches past a
// pole or out of a spline's box.
void chord_inside(double x, double chord, double lo, double hi, double& from, double& to) {
    from = std::max(lo, x - chord / 2.0);
    to = std::min(hi, from + chord);
    from = std::max(lo, to - chord);
}

// Whether the middle of the chord [from, to] is x itself, bit for bit (the chord not shifted by
// the ends of the box, and its ends' rounding cancelling): the two chords of a sample share
// their middle's point and normal only then, so that the table is the one sampled chord by chord
// (the grid of the spline torus at 0.1 changed with middles one rounding off).
bool centred_on(double x, double from, double to) {
    return (from + to) / 2.0 == x;
}

// Empty when a coefficient is not finite (a degenerate normal): the caller keeps the rulings.
// With `turns` each sample has the normal's turn along its u chord too.
bending_table sample_bending(YF_MESH_ENGINE_FACE* face, const PAR_BOX& box, int u_samples, int v_samples,
                             double u_chord, double v_chord, bool turns) {
    const double u_lo = box.low().u, u_hi = box.high().u;
    const double v_lo = box.low().v, v_hi = box.high().v;
    bending_table t;
    for (int i = 0; i <= u_samples; ++i) t.u.push_back(u_lo + (u_hi - u_lo) * i / u_samples);
    if (v_samples < 1) t.v.push_back((v_lo + v_hi) / 2.0);
    else
        for (int j = 0; j <= v_samples; ++j) t.v.push_back(v_lo + (v_hi - v_lo) * j / v_samples);
    t.at.assign(t.u.size(), std::vector<bending_sample>(t.v.size()));
    // A table sampled both ways (a spline's) is read sample by sample, a sample's two
    // coefficients taken together or by size (`u_line_density`, `v_line_profile`,
    // `largest_round_each_ring`), so a centred sample's normal may be either way round and come
    // with its point from one evaluation; a surface of revolution's samples are interpolated
    // between, and keep the outward normal.
    const bool either_sense = v_samples >= 1;
    for (std::size_t i = 0; i < t.u.size(); ++i)
        for (std::size_t j = 0; j < t.v.size(); ++j) {
            bending_sample& s = t.at[i][j];
            double v_from = 0.0, v_to = 0.0, u_from = 0.0, u_to = 0.0;
            chord_inside(t.v[j], v_chord, v_lo, v_hi, v_from, v_to);
            chord_inside(t.u[i], u_chord, u_lo, u_hi, u_from, u_to);
            const PAR_POS v_ends[] = {PAR_POS(t.u[i], v_from), PAR_POS(t.u[i], v_to)};
            const PAR_POS u_ends[] = {PAR_POS(u_from, t.v[j]), PAR_POS(u_to, t.v[j])};
            if (centred_on(t.v[j], v_from, v_to) && centred_on(t.u[i], u_from, u_to)) {
                // Both chords are centred on the sample: its point and normal serve both.
                const PAR_POS at(t.u[i], t.v[j]);
                position m;
                unit_vector n;
                if (either_sense) {
                    face->external_position_and_normal_line(at, m, n);
                } else {
                    m = face->external_position(at);
                    n = face->external_normal(at);
                }
                s.along_v = sagitta_coefficient(face, v_ends[0], v_ends[1], m, n);
                s.along_u = turns ? sagitta_coefficient_and_turn(face, u_ends[0], u_ends[1], &m, &n, s.u_turn)
                                  : sagitta_coefficient(face, u_ends[0], u_ends[1], m, n);
            } else {
                s.along_v = sagitta_coefficient(face, v_ends[0], v_ends[1]);
                s.along_u = turns ? sagitta_coefficient_and_turn(face, u_ends[0], u_ends[1], nullptr, nullptr, s.u_turn)
                                  : sagitta_coefficient(face, u_ends[0], u_ends[1]);
            }
            if (!std::isfinite(s.along_u) || !std::isfinite(s.along_v)) return {};
        }
    return t;
}

// The face's bending: taken from `shared` where it was sampled on the same box with the same
// counts and chords (a spline face's grid and ring lattice), else sampled and left there.
const bending_table& shared_bending(YF_MESH_ENGINE_FACE* face, const PAR_BOX& box, int u_samples, int v_samples,
                                   double u_chord, double v_chord, bool turns, YF_SHARED_BENDING& shared) {
    const bool same = (shared.turns || !turns) && shared.u_samples == u_samples && shared.v_samples == v_samples &&
                      shared.u_chord == u_chord && shared.v_chord == v_chord && shared.u_lo == box.low().u &&
                      shared.u_hi == box.high().u && shared.v_lo == box.low().v && shared.v_hi == box.high().v;
    if (!same) {
        shared.u_lo = box.low().u;
        shared.u_hi = box.high().u;
        shared.v_lo = box.low().v;
        shared.v_hi = box.high().v;
        shared.u_samples = u_samples;
        shared.v_samples = v_samples;
        shared.u_chord = u_chord;
        shared.v_chord = v_chord;
        shared.turns = turns;
        shared.table = sample_bending(face, box, u_samples, v_samples, u_chord, v_chord, turns);
    }
    return shared.table;
}

// Each density widened to the largest within the reach of one cell on either side, so that a
// cell reaching into a denser stretch is not laid too long.
std::vector<double> widened_over_a_cell(const std::vector<double>& at, const std::vector<double>& density) {
    std::vector<double> widened(density);
    for (std::size_t i = 0; i < at.size(); ++i) {
        const double reach = 1.0 / density[i];
        for (std::size_t j = i + 1; j < at.size() && at[j] - at[i] <= reach; ++j)
            widened[i] = std::max(widened[i], density[j]);
        for (std::size_t j = i; j-- > 0 && at[i] - at[j] <= reach;) widened[i] = std::max(widened[i], density[j]);
    }
    return widened;
}

// The density of u lines (lines per unit of u) that cells of v width v_width[j] at v[j] need
// at each altitude, the worst round the other way. Empty when the v widths alone leave no room.
std::vector<double> u_line_density(const bending_table& t, const std::vector<double>& v_width, double tol,
                                   double floor_density) {
    std::vector<double> density(t.u.size());
    for (std::size_t i = 0; i < t.u.size(); ++i) {
        double d = floor_density;
        for (std::size_t j = 0; j < t.v.size(); ++j) {
            const bending_sample& s = t.at[i][j];
            const double v_sag = std::fabs(s.along_v) * v_width[j] * v_width[j];
            if (v_sag > v_share_limit * tol) return {};
            const bool same_way = s.along_v * s.along_u > 0.0;
            const double budget = same_way ? tol - v_sag : tol;
            d = std::max(d, std::sqrt(std::fabs(s.along_u) / budget));
        }
        density[i] = d;
    }
    return widened_over_a_cell(t.u, density);
}

// The running line demand at each sample, each interval counted at its denser end.
std::vector<double> cumulative_demand(const std::vector<double>& at, const std::vector<double>& density) {
    std::vector<double> total(at.size(), 0.0);
    for (std::size_t i = 1; i < at.size(); ++i)
        total[i] = total[i - 1] + std::max(density[i - 1], density[i]) * (at[i] - at[i - 1]);
    return total;
}

// n cells of equal demand: the lines where the running demand passes k / n of the whole.
std::vector<double> lines_of_equal_demand(const std::vector<double>& at, const std::vector<double>& total, int n) {
    std::vector<double> lines{at.front()};
    std::size_t i = 1;
    for (int k = 1; k < n; ++k) {
        const double want = total.back() * k / n;
        while (i + 1 < at.size() && total[i] < want) ++i;
        const double span = total[i] - total[i - 1];
        const double t = span > 0.0 ? (want - total[i - 1]) / span : 0.0;
        lines.push_back(at[i - 1] + t * (at[i] - at[i - 1]));
    }
    lines.push_back(at.back());
    return lines;
}

// Round the other way the lines follow the square root of the largest v bending at each v (the
// spacing that gives every v cell the same sagitta), never sparser than a tenth of the densest
// and widened over a cell; a surface of revolution, sampled at one v, keeps equal steps.
std::vector<double> v_line_profile(const bending_table& t) {
    std::vector<double> profile(t.v.size(), 0.0);
    for (std::size_t j = 0; j < t.v.size(); ++j)
        for (std::size_t i = 0; i < t.u.size(); ++i)
            profile[j] = std::max(profile[j], std::sqrt(std::fabs(t.at[i][j].along_v)));
    const double densest = *std::max_element(profile.begin(), profile.end());
    for (double& p : profile) p = densest > 0.0 ? std::max(p, least_v_profile_share * densest) : 1.0;
    return profile;
}

// The cells' v widths at each v sample for n_v cells spread by the profile: the demand step
// over the profile there, at the narrowest neighbouring profile.
std::vector<double> v_widths(const std::vector<double>& profile, double profile_total, double r_v, int n_v) {
    if (profile.size() == 1) return {r_v / n_v};
    const double step = profile_total / n_v;
    std::vector<double> width(profile.size());
    for (std::size_t j = 0; j < profile.size(); ++j) {
        double p = profile[j];
        if (j > 0) p = std::max(p, profile[j - 1]);
        if (j + 1 < profile.size()) p = std::max(p, profile[j + 1]);
        width[j] = step / p;
    }
    return width;
}

struct grid_limits {
    int v_floor;
    int u_floor;
    int limit;
};

// The count n round the axis, from the least to the limit, whose lines along u give the fewest
// n x lines: density_for(n) gives the line density at each altitude (empty when n leaves no
// room), fewest_along the least line count any n can have. False when no n within the limit
// meets the tolerance.
struct fewest_product {
    int round = 0;                // n
    int along = 0;                // the line count along u
    std::vector<double> demand;  // the running demand of the winning density
};

template <class DensityFor>
bool search_fewest_product(const std::vector<double>& at, const grid_limits& limits, int fewest_along,
                           DensityFor density_for, fewest_product& best) {
    long best_product = -1;
    for (int n = limits.v_floor;
         n <= limits.limit && (best_product < 0 || static_cast<long>(n) * fewest_along < best_product); ++n) {
        const std::vector<double> density = density_for(n);
        if (density.empty()) continue;
        std::vector<double> total = cumulative_demand(at, density);
        if (!(total.back() < limits.limit)) continue;
        const int along = std::max(limits.u_floor, static_cast<int>(std::ceil(total.back() - 1e-9)));
        if (along > limits.limit) continue;
        const long product = static_cast<long>(n) * along;
        if (best_product < 0 || product < best_product) {
            best_product = product;
            best = {n, along, std::move(total)};
        }
    }
    return best_product >= 0;
}

// The least line count along u that any count round the axis can have: the density of a
// vanishing step round it.
template <class DensityFor>
int fewest_lines_along(const std::vector<double>& at, int u_floor, DensityFor density_of_no_step) {
    const std::vector<double> density = density_of_no_step();
    if (density.empty()) return u_floor;
    return std::max(u_floor, static_cast<int>(std::ceil(cumulative_demand(at, density).back() - 1e-9)));
}

// For each count n_v of v cells from the least to the limit, the u lines that the v cells leave
// room for; the count with the fewest cells wins. 0 when no count within the limit meets the
// tolerance.
int fewest_cells_grid(const bending_table& bending, double r_u, double r_v, double tol, const grid_limits& limits,
                      YF_REVOLUTION_GRID& grid) {
    const double floor_density = limits.u_floor / r_u;
    std::vector<double> profile = v_line_profile(bending);
    std::vector<double> profile_total{0.0};
    if (bending.v.size() > 1) profile_total = cumulative_demand(bending.v, profile);
    const double whole_profile = bending.v.size() > 1 ? profile_total.back() : r_v * profile.front();
    // However narrow the cells round the axis, the u lines need at least what the u sagitta
    // alone asks: no count of v lines can give fewer cells than n_v times that.
    const std::vector<double> no_width(bending.v.size(), 0.0);
    const int fewest_u = fewest_lines_along(bending.u, limits.u_floor,
                                            [&] { return u_line_density(bending, no_width, tol, floor_density); });
    fewest_product best;
    const auto density_for = [&](int n_v) {
        return u_line_density(bending, v_widths(profile, whole_profile, r_v, n_v), tol, floor_density);
    };
    if (!search_fewest_product(bending.u, limits, fewest_u, density_for, best)) return 0;
    grid.v_count = best.round;
    grid.u_lines = lines_of_equal_demand(bending.u, best.demand, best.along);
    grid.v_lines.clear();
    if (bending.v.size() > 1) grid.v_lines = lines_of_equal_demand(bending.v, profile_total, grid.v_count);
    return 1;
}

}  // namespace

namespace {

// The chords that measure the bending are about a cell long at the tolerance, so that the
// coefficients hold at the scale of the cells laid.
double bending_chord(double radius, double speed, double range, double surface_tol) {
    if (!(radius > 0.0) || !(speed > 0.0)) return range / fewest_samples;
    return std::min(range, std::sqrt(8.0 * radius * surface_tol) / speed);
}

// What every sampled spacing starts from: the box's ranges, the line limits and the chords.
struct sampling_setup {
    double r_u = 0.0, r_v = 0.0;
    grid_limits limits{1, 1, 1};
    double u_chord = 0.0, v_chord = 0.0;
};

bool set_up_sampling(const PAR_BOX& box, const SURFACE_PROP& prop, double surface_tol, int v_floor, int u_floor,
                     int max_lines, sampling_setup& out) {
    out.r_u = box.high().u - box.low().u;
    out.r_v = box.high().v - box.low().v;
    if (!(out.r_u > resabs) || !(out.r_v > resabs)) return false;
    const int limit = max_lines > 0 ? std::min(max_lines, refinement_grid_line_limit) : refinement_grid_line_limit;
    out.limits = {std::max(v_floor, 1), std::max(u_floor, 1), limit};
    if (out.limits.v_floor > limit || out.limits.u_floor > limit) return false;
    out.u_chord = bending_chord(prop.u_sag_radius, prop.u_scale, out.r_u, surface_tol);
    out.v_chord = bending_chord(prop.v_sag_radius, prop.v_scale, out.r_v, surface_tol);
    return out.u_chord > resabs && out.v_chord > resabs;
}

// The sampled grid for a face of either kind; v_samples 0 samples one v (surfaces of revolution).
int sampled_grid(YF_MESH_ENGINE_FACE* face, const PAR_BOX& box, const SURFACE_PROP& prop, double surface_tol,
                 int v_floor, int u_floor, int max_lines, bool vary_round, YF_REVOLUTION_GRID& grid,
                 YF_SHARED_BENDING* shared) {
    sampling_setup set_up;
    if (!set_up_sampling(box, prop, surface_tol, v_floor, u_floor, max_lines, set_up)) return 0;
    int u_samples = 0, v_samples = 0;
    if (vary_round) {
        // Both ways: the bending of a spline can change anywhere.
        u_samples = std::clamp(static_cast<int>(4.0 * set_up.r_u / set_up.u_chord), fewest_samples,
                               most_spline_samples_u);
        v_samples = std::clamp(static_cast<int>(2.0 * set_up.r_v / set_up.v_chord), fewest_spline_samples_v,
                               most_spline_samples_v);
    } else {
        u_samples = std::clamp(static_cast<int>(4.0 * set_up.r_u / set_up.u_chord), fewest_samples, most_samples);
    }
    YF_SHARED_BENDING own;
    const bending_table& bending =
        shared_bending(face, box, u_samples, v_samples, set_up.u_chord, set_up.v_chord, /*turns=*/false,
                       shared ? *shared : own);
    if (bending.at.empty()) return 0;
    return fewest_cells_grid(bending, set_up.r_u, set_up.r_v, laid_share * surface_tol, set_up.limits, grid);
}

}  // namespace

int yf_revolution_grid(YF_MESH_ENGINE_FACE* face, const PAR_BOX& box, const SURFACE_PROP& prop, double surface_tol,
                       int v_floor, int u_floor, int max_lines, YF_REVOLUTION_GRID& grid) {
    if (face == nullptr || !(surface_tol > 0.0) || box.empty()) return 0;
    SURFACE* s = face->surface();
    if (!is_SPHERE(s) && !is_TORUS(s)) return 0;
    return sampled_grid(face, box, prop, surface_tol, v_floor, u_floor, max_lines, /*vary_round=*/false, grid,
                        nullptr);
}

int yf_spline_grid(YF_MESH_ENGINE_FACE* face, const PAR_BOX& box, const SURFACE_PROP& prop, double surface_tol,
                   int v_floor, int u_floor, int max_lines, YF_REVOLUTION_GRID& grid, YF_SHARED_BENDING* shared) {
    if (face == nullptr || !(surface_tol > 0.0) || box.empty()) return 0;
    SURFACE* s = face->surface();
    if (s == nullptr || s->identity(0) != SPLINE_TYPE) return 0;
    return sampled_grid(face, box, prop, surface_tol, v_floor, u_floor, max_lines, /*vary_round=*/true, grid,
                        shared);
}

namespace {

// The tallest band of lattice triangles (in u) whose triangles, with a base of b along v, stray
// from the surface by at most tol; the surface's sagitta coefficients there are c_u and c_v.
// On the surface's quadratic form a triangle strays most at its edges' middles (each edge's
// sagitta) or, where the form is positive inside, at the stationary point of the interpolation
// error on the triangle's axis; the base's sagitta is B / 8 and each slanted side's S / 8, with
// B = 8 c_v b^2 and S = B / 4 + x, x = 8 c_u h^2. 0 when the base alone exceeds the share of the
// tolerance a step round the axis may take.
double tallest_band(double c_u, double c_v, double b, double tol) {
    if (c_u < 0.0) {  // the same surface seen from its other side
        c_u = -c_u;
        c_v = -c_v;
    }
    const double base = 8.0 * c_v * b * b;
    if (std::fabs(base) / 8.0 > v_share_limit * tol) return 0.0;
    if (!(c_u > 0.0)) return std::numeric_limits<double>::infinity();
    double x = 0.0;
    if (base >= 0.0) {
        // Interior maximum (B / 4 + x)^2 / (8 x) = tol: the larger root.
        const double p = 8.0 * tol - base / 2.0;
        const double disc = p * p - base * base / 4.0;
        if (disc < 0.0) return 0.0;
        x = (p + std::sqrt(disc)) / 2.0;
    } else {
        // Opposite bending: the slanted sides' sagitta S / 8 = tol bounds the band, and so does
        // the sagitta x / 8 of a side along u alone, which the lattice has wherever a boundary
        // crosses the rings (a seam round the axis, a model edge): taller, the bands along the
        // inner equator of a torus left such sides over the tolerance, and the check split them.
        x = std::min(8.0 * tol - base / 4.0, 8.0 * tol);
    }
    return std::sqrt(x / (8.0 * c_u));
}

// The ring density (rings per unit of u) at each altitude for a lattice step b round the axis;
// empty when the step alone leaves no room.
std::vector<double> ring_density(const bending_table& t, double b, double tol, double floor_density) {
    std::vector<double> density(t.u.size());
    for (std::size_t i = 0; i < t.u.size(); ++i) {
        const bending_sample& s = t.at[i][0];
        const double h = tallest_band(s.along_u, s.along_v, b, tol);
        if (!(h > 0.0)) return {};
        density[i] = std::max(floor_density, 1.0 / h);
    }
    return widened_over_a_cell(t.u, density);
}

}  // namespace

namespace {

// Pole coarsening of the ring lattice. On the surface's quadratic form q = 4 c_v x^2 + 4 c_u y^2
// (x along v, y along u, c the sagitta coefficients) a facet strays from the surface most at
// its edges' middles (|q(edge)| / 4) or, where the form is definite and the facet acute in its
// metric, at the facet's circumcentre in that metric (the squared circumradius). Across a band
// the coefficients change from its lower ring (y = 0) to its upper one (y = h): each edge is
// judged with those at its middle, the centre with those at the facet's centroid.
struct band_bending {
    double c_u0, c_v0, c_u1, c_v1, h;
    double c_u(double y) const { return h > 0.0 ? c_u0 + (c_u1 - c_u0) * y / h : c_u0; }
    double c_v(double y) const { return h > 0.0 ? c_v0 + (c_v1 - c_v0) * y / h : c_v0; }
};

double facet_strays(const band_bending& c, double x0, double y0, double x1, double y1, double x2, double y2) {
    const auto form = [&](double dx, double dy, double y) {
        return std::fabs(4.0 * c.c_v(y) * dx * dx + 4.0 * c.c_u(y) * dy * dy);
    };
    double worst = std::max({form(x1 - x0, y1 - y0, (y0 + y1) / 2.0), form(x2 - x1, y2 - y1, (y1 + y2) / 2.0),
                             form(x0 - x2, y0 - y2, (y2 + y0) / 2.0)}) /
                   4.0;
    const double y_mid = (y0 + y1 + y2) / 3.0;
    const double alpha = 4.0 * c.c_v(y_mid), beta = 4.0 * c.c_u(y_mid);
    if (!(alpha * beta > 0.0)) return worst;
    const double sx = std::sqrt(std::fabs(alpha)), sy = std::sqrt(std::fabs(beta));
    // Corners in the form's metric, relative to the first.
    const double bx = (x1 - x0) * sx, by = (y1 - y0) * sy, cx = (x2 - x0) * sx, cy = (y2 - y0) * sy;
    const double dot_a = bx * cx + by * cy;
    const double dot_b = (-bx) * (cx - bx) + (-by) * (cy - by);
    const double dot_c = (-cx) * (bx - cx) + (-cy) * (by - cy);
    if (!(dot_a > 0.0 && dot_b > 0.0 && dot_c > 0.0)) return worst;  // not acute: the centre lies outside
    const double d = 2.0 * (bx * cy - by * cx);
    if (d == 0.0) return worst;
    const double b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
    const double ox = (cy * b2 - by * c2) / d, oy = (bx * c2 - cx * b2) / d;
    return std::max(worst, ox * ox + oy * oy);
}

// The nodes a ring of n steps shifted by `shift` steps gets over a range of width r_v: the
// range's ends and the lattice nodes no nearer to them than a third of a step
// (`yf_split_ring_lines`).
std::vector<double> ring_node_offsets(int n, double shift, double r_v) {
    const double step = r_v / n;
    std::vector<double> at{0.0};
    for (int j = 0; j <= n; ++j) {
        const double v = (j + shift) * step;
        if (v >= step / 3.0 && v <= r_v - step / 3.0) at.push_back(v);
    }
    at.push_back(r_v);
    return at;
}

// The quality of a triangle in the frame the flips judge it in (u and v scaled by their surface
// lengths): twice its area over the sum of its squared sides.
double frame_quality(double x0, double y0, double x1, double y1, double x2, double y2) {
    const double ax = x1 - x0, ay = y1 - y0, bx = x2 - x0, by = y2 - y0;
    const double sides = ax * ax + ay * ay + bx * bx + by * by + (bx - ax) * (bx - ax) + (by - ay) * (by - ay);
    return sides > 0.0 ? std::fabs(ax * by - ay * bx) / sides : 0.0;
}

// The largest deviation of a band of height h between two rings (nodes `lower` and `upper`),
// triangulated as the sweep and the flips leave it: along v, each step takes the next node of
// the ring whose triangle is of the better quality in the flips' frame. The walk stops once the
// deviation passes `enough`.
double band_strays(const std::vector<double>& lower, const std::vector<double>& upper, const band_bending& c,
                   double u_scale, double v_scale, double enough) {
    const double h = c.h;
    std::size_t i = 0, j = 0;
    double worst = 0.0;
    const double sy = h * u_scale;
    while ((i + 1 < lower.size() || j + 1 < upper.size()) && !(worst > enough)) {
        bool advance_lower = j + 1 >= upper.size();
        if (!advance_lower && i + 1 < lower.size()) {
            const double q_lower =
                frame_quality(lower[i] * v_scale, 0.0, lower[i + 1] * v_scale, 0.0, upper[j] * v_scale, sy);
            const double q_upper =
                frame_quality(upper[j] * v_scale, sy, upper[j + 1] * v_scale, sy, lower[i] * v_scale, 0.0);
            advance_lower = q_lower >= q_upper;
        }
        if (advance_lower) {
            worst = std::max(worst, facet_strays(c, lower[i], 0.0, lower[i + 1], 0.0, upper[j], h));
            ++i;
        } else {
            worst = std::max(worst, facet_strays(c, upper[j], h, upper[j + 1], h, lower[i], 0.0));
            ++j;
        }
    }
    return worst;
}

// The tallest transition band between a lower ring of n_lower steps and an upper one of
// n_upper (the lower shifted by `lower_shift` steps, the upper by the other half step), not
// taller than `tallest`, with the coefficients c0 at the lower ring and c1 at the upper; 0 when
// none meets tol.
double transition_band_height(int n_lower, int n_upper, double lower_shift, double r_v, const bending_sample& c0,
                              const bending_sample& c1, double tol, double tallest, double u_scale, double v_scale) {
    const std::vector<double> lower = ring_node_offsets(n_lower, lower_shift, r_v);
    const std::vector<double> upper = ring_node_offsets(n_upper, 0.5 - lower_shift, r_v);
    const auto meets = [&](double h) {
        const band_bending c{c0.along_u, c0.along_v, c1.along_u, c1.along_v, h};
        return band_strays(lower, upper, c, u_scale, v_scale, tol) <= tol;
    };
    if (meets(tallest)) return tallest;
    double lo = 0.0, hi = tallest;
    constexpr int halvings = 8;
    for (int k = 0; k < halvings; ++k) {
        const double mid = (lo + hi) / 2.0;
        if (meets(mid)) lo = mid;
        else hi = mid;
    }
    return lo;
}

// The steps each altitude sample asks for: the count between its floor and `most` whose
// bands cost the fewest triangles per unit of u (n steps over bands of the tallest height).
std::vector<int> cheapest_steps(const bending_table& t, double r_v, double tol, const std::vector<int>& floors,
                                int most) {
    std::vector<int> best(t.u.size(), most);
    for (std::size_t i = 0; i < t.u.size(); ++i) {
        const auto cost = [&](int n) {
            const double h = tallest_band(t.at[i][0].along_u, t.at[i][0].along_v, r_v / n, tol);
            return h > 0.0 ? n / h : std::numeric_limits<double>::infinity();
        };
        int lo = std::min(floors[i], most), hi = most;
        while (hi - lo > 2) {
            const int m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
            if (cost(m1) >= cost(m2)) lo = m1;
            else hi = m2;
        }
        int pick = hi;
        double pick_cost = cost(hi);
        for (int n = lo; n < hi; ++n) {
            const double c = cost(n);
            if (c < pick_cost) {
                pick = n;
                pick_cost = c;
            }
        }
        best[i] = pick;
    }
    return best;
}

// The sagitta coefficients at x, interpolated between the samples either side, seen from the
// side where the surface bends away along u.
bending_sample coefficients_at(const bending_table& t, double x) {
    const std::size_t count = t.u.size();
    std::size_t i = std::upper_bound(t.u.begin(), t.u.end(), x) - t.u.begin();
    bending_sample c;
    if (i == 0 || i >= count) {
        c = t.at[i == 0 ? 0 : count - 1][0];
    } else {
        const bending_sample& a = t.at[i - 1][0];
        const bending_sample& b = t.at[i][0];
        const double w = (x - t.u[i - 1]) / (t.u[i] - t.u[i - 1]);
        c.along_u = a.along_u + w * (b.along_u - a.along_u);
        c.along_v = a.along_v + w * (b.along_v - a.along_v);
    }
    if (c.along_u < 0.0) {  // the same surface seen from its other side
        c.along_u = -c.along_u;
        c.along_v = -c.along_v;
    }
    return c;
}

// The largest sagitta coefficients (by size) over [from, to]: at its ends and the samples inside.
void coefficients_over(const bending_table& t, double from, double to, double& c_u, double& c_v) {
    const bending_sample a = coefficients_at(t, from), b = coefficients_at(t, to);
    c_u = std::max(a.along_u, b.along_u);
    c_v = std::fabs(a.along_v) > std::fabs(b.along_v) ? a.along_v : b.along_v;
    for (std::size_t i = std::upper_bound(t.u.begin(), t.u.end(), from) - t.u.begin(); i < t.u.size() && t.u[i] < to;
         ++i) {
        const bending_sample c = coefficients_at(t, t.u[i]);
        c_u = std::max(c_u, c.along_u);
        if (std::fabs(c.along_v) > std::fabs(c_v)) c_v = c.along_v;
    }
}

// The steps a ring at altitude u takes: the smallest of most, most * ratio, most * ratio^2, ...
// (never below 3) that is not below what the samples about u ask.
int zone_steps(const bending_table& t, const std::vector<int>& asked, double from, double to, int most,
               double ratio) {
    int want = 3;
    std::size_t first = std::upper_bound(t.u.begin(), t.u.end(), from) - t.u.begin();
    first = first > 0 ? first - 1 : 0;
    for (std::size_t i = first; i < t.u.size(); ++i) {
        want = std::max(want, asked[i]);
        if (t.u[i] >= to) break;
    }
    int n = most;
    for (;;) {
        const int next = static_cast<int>(std::ceil(n * ratio));
        if (next >= n || next < want) break;
        n = next;
    }
    return n;
}

// The count of the zone above n on the ladder most, most * ratio, ...
int zone_above(int n, int most, double ratio) {
    int above = most;
    for (int k = most; k > n;) {
        above = k;
        const int next = static_cast<int>(std::ceil(k * ratio));
        if (next >= k) break;
        k = next;
    }
    return above;
}

// What a march from one end of the range needs.
struct march_setting {
    const bending_table& t;
    const std::vector<int>& asked;
    int most;
    double ratio;  // each zone's share of the steps of the denser zone next to it
    double r_u, r_v, tol, u_scale, v_scale, most_band;
};

// The tallest transition band between a ring of n steps at x and one of `next` at x + d h, for
// either ring shifted half a step.
double transition_height(const march_setting& m, int n, int next, double x, double far, double tallest) {
    const bending_sample c0 = coefficients_at(m.t, x), c1 = coefficients_at(m.t, far);
    double h = tallest;
    for (const double shift : {0.0, 0.5})
        h = std::min(h, transition_band_height(n, next, shift, m.r_v, c0, c1, m.tol, tallest, m.u_scale, m.v_scale));
    return h;
}

// Rings marched from an end of the range (`start`, towards `d` = +1 or -1) while they take
// fewer steps than `most`: each ring the steps the altitudes about it ask (one zone up the
// ladder at most), each band between rings of equal steps the tallest height of
// `tallest_band`, a band where the steps change the tallest its merged triangles allow. The
// march ends with the first ring of `most` steps. The end ring is the range's boundary (a pole,
// a seam, a model edge), not a lattice ring: the band at the end takes the steps of the ring
// inside it. False when a band leaves no room or the march passes `stop`.
bool march_from_end(const march_setting& m, double start, double d, double stop, std::vector<double>& at,
                    std::vector<int>& steps) {
    const bending_table& t = m.t;
    // The tallest band of n steps over [x, far] (at x alone when far is x).
    const auto equal_band = [&](double x, double far, int n) {
        double c_u = 0.0, c_v = 0.0;
        coefficients_over(t, std::min(x, far), std::max(x, far), c_u, c_v);
        return std::min(m.most_band, tallest_band(c_u, c_v, m.r_v / n, m.tol));
    };
    at.assign(1, start);
    int n = zone_steps(t, m.asked, start, start, m.most, m.ratio);
    const double first = equal_band(start, start, n);
    if (!(first > 0.0)) return false;
    n = zone_steps(t, m.asked, std::min(start, start + d * first), std::max(start, start + d * first), m.most, m.ratio);
    steps.assign(1, n);
    double x = start;
    for (int bands = 0; bands < refinement_grid_line_limit; ++bands) {
        if (n >= m.most) return true;
        double guess = equal_band(x, x, n);
        if (!(guess > 0.0)) return false;
        int next = n;
        if (bands > 0) {
            next = std::max(n, zone_steps(t, m.asked, x + d * guess, x + d * guess, m.most, m.ratio));
            const int above = zone_above(n, m.most, m.ratio);
            for (int k = 0; k < 8 && next > above; ++k) {
                guess *= 0.7;
                next = std::max(n, zone_steps(t, m.asked, x + d * guess, x + d * guess, m.most, m.ratio));
            }
            next = std::min(next, above);
        }
        const double h = next == n ? equal_band(x, x + d * guess, n)
                                   : transition_height(m, n, next, x, x + d * guess, guess);
        if (!(h > resabs * m.r_u)) return false;
        x += d * h;
        if ((stop - x) * d <= 0.0) return false;
        at.push_back(x);
        steps.push_back(next);
        n = next;
    }
    return false;
}

// The lattice marched from both ends of the range towards the rings of `most` steps between
// them, which are spaced at equal demand of their tallest bands. False when the marches meet.
bool marched_lattice(const march_setting& m, YF_RING_LATTICE& out) {
    const bending_table& t = m.t;
    const double lo = t.u.front(), hi = t.u.back();
    std::vector<double> low_at, high_at;
    std::vector<int> low_steps, high_steps;
    if (!march_from_end(m, lo, 1.0, hi, low_at, low_steps)) return false;
    if (!march_from_end(m, hi, -1.0, lo, high_at, high_steps)) return false;
    const double a = low_at.back(), b = high_at.back();
    if (!(b - a > resabs * m.r_u)) return false;
    if (low_at.size() < 2 && high_at.size() < 2) return false;  // no coarsening: the uniform lattice
    // The rings of `most` steps between a and b at equal demand, on a fine sampling of the span.
    constexpr int pieces = 64;
    std::vector<double> total{0.0};
    for (int k = 0; k < pieces; ++k) {
        const double x0 = a + (b - a) * k / pieces, x1 = a + (b - a) * (k + 1) / pieces;
        double c_u = 0.0, c_v = 0.0;
        coefficients_over(t, x0, x1, c_u, c_v);
        const double h = std::min(m.most_band, tallest_band(c_u, c_v, m.r_v / m.most, m.tol));
        if (!(h > 0.0)) return false;
        total.push_back(total.back() + (x1 - x0) / h);
    }
    const int bands = std::max(1, static_cast<int>(std::ceil(total.back() - 1e-9)));
    if (bands > refinement_grid_line_limit) return false;
    out.rings = low_at;
    out.steps = low_steps;
    for (int j = 1; j < bands; ++j) {
        const double want = total.back() * j / bands;
        const std::size_t k = std::lower_bound(total.begin(), total.end(), want) - total.begin();
        const double span = total[k] - total[k - 1];
        const double w = span > 0.0 ? (want - total[k - 1]) / span : 0.0;
        out.rings.push_back(a + (b - a) * (k - 1 + w) / pieces);
        out.steps.push_back(m.most);
    }
    for (std::size_t k = high_at.size(); k-- > 0;) {
        out.rings.push_back(high_at[k]);
        out.steps.push_back(high_steps[k]);
    }
    out.ring_nodes = *std::max_element(out.steps.begin(), out.steps.end());
    return out.rings.size() <= static_cast<std::size_t>(refinement_grid_line_limit);
}

// The triangles of a lattice: each band has a triangle for each step of its two rings (a
// ring shifted half a step has a half step at each end), so an inner ring's steps count twice.
long lattice_triangles(const YF_RING_LATTICE& lattice, double r_v) {
    const std::size_t count = lattice.steps.size();
    if (count < 2) return 0;
    long total = 0;
    for (std::size_t ring = 0; ring < count; ++ring) {
        const double shift = ring % 2 == 1 ? 0.5 : 0.0;
        const long steps = static_cast<long>(ring_node_offsets(lattice.steps[ring], shift, r_v).size()) - 1;
        total += (ring == 0 || ring + 1 == count) ? steps : 2 * steps;
    }
    return total;
}

// The share of the widest ring's steps each altitude sample's floor may fall to: the larger of
// its length and its normal's turn round the axis against the largest, so that the edge-length
// and angle limits hold on every ring.
std::vector<int> ring_floors(YF_MESH_ENGINE_FACE* face, const bending_table& t, const PAR_BOX& box, int v_floor) {
    const double v_mid = (box.low().v + box.high().v) / 2.0;
    const double dv = std::min(1e-3, (box.high().v - box.low().v) / 8.0);
    std::vector<double> length(t.u.size()), turn(t.u.size());
    for (std::size_t i = 0; i < t.u.size(); ++i) {
        const PAR_POS a(t.u[i], v_mid - dv), b(t.u[i], v_mid + dv);
        length[i] = (face->external_position(b) - face->external_position(a)).len();
        turn[i] = (face->external_normal(b) - face->external_normal(a)).len();
    }
    const double most_length = *std::max_element(length.begin(), length.end());
    const double most_turn = *std::max_element(turn.begin(), turn.end());
    std::vector<int> floors(t.u.size(), v_floor);
    for (std::size_t i = 0; i < t.u.size(); ++i) {
        double share = 1.0;
        if (most_length > 0.0 && most_turn > 0.0) share = std::max(length[i] / most_length, turn[i] / most_turn);
        floors[i] = std::max(1, static_cast<int>(std::ceil(v_floor * std::min(1.0, share) - 1e-9)));
    }
    return floors;
}

}  // namespace

namespace {

// A spline bends differently along each ring: sampled round the other way too, each altitude
// keeps the largest coefficients met round it, taken as bending the same way (the tighter of
// the two bounds of `tallest_band`), so that every band of the ring meets the tolerance.
// The normal's turn along u is bounded too: a spline's speed changes along it, so a band may
// turn the normal past the normal tolerance where the floor of the uniform rulings does not reach
// (the spline torus 10/2 at 0.1: its end bands turned by 29 degrees, and the check split 279 of
// their triangles). Where the turn rate w (radians per unit of u, the largest round the ring)
// (sampled with the bending, `YF_BENDING_SAMPLE::u_turn`, its chord's ends' points and normals
// evaluated together) asks bands lower than angle / w, the u coefficient is raised to
// tol (w / angle)^2, under which `tallest_band` gives no taller band.
bending_table largest_round_each_ring(const bending_table& t, double tol, double normal_angle) {
    bending_table w;
    w.u = t.u;
    w.v = {t.v.front()};
    w.at.assign(t.u.size(), std::vector<bending_sample>(1));
    for (std::size_t i = 0; i < t.u.size(); ++i) {
        double turn_rate = 0.0;
        for (std::size_t j = 0; j < t.v.size(); ++j) {
            const bending_sample& c = t.at[i][j];
            w.at[i][0].along_u = std::max(w.at[i][0].along_u, std::fabs(c.along_u));
            w.at[i][0].along_v = std::max(w.at[i][0].along_v, std::fabs(c.along_v));
            if (normal_angle > 0.0) turn_rate = std::max(turn_rate, c.u_turn);
        }
        if (turn_rate > 0.0) {
            const double raised = tol * (turn_rate / normal_angle) * (turn_rate / normal_angle);
            w.at[i][0].along_u = std::max(w.at[i][0].along_u, raised);
        }
    }
    return w;
}

// Whether the surface has a singular end (a pole) at a side of the box along v, the direction
// round the rings: every ring would pass through such a pole (a torus pinched to a point at one
// meridian), and the lattice has no way to meet it. A pole at a side along u is an end ring
// collapsed to a point, met as a sphere's poles are.
bool singular_side_along_rings(YF_MESH_ENGINE_FACE* face, const PAR_BOX& box) {
    const YF_VU_SET* set = face->vu_set();
    const surface& eq = face->surface()->equation();
    const PAR_POS lo = set->external_par_pos(box.low()), hi = set->external_par_pos(box.high());
    return eq.singular_v(lo.v) || eq.singular_v(hi.v);
}

}  // namespace

int yf_revolution_lattice(YF_MESH_ENGINE_FACE* face, const PAR_BOX& box, const SURFACE_PROP& prop,
                          double surface_tol, int v_floor, int u_floor, int max_lines, YF_RING_LATTICE& lattice,
                          double normal_tol, YF_SHARED_BENDING* shared) {
    if (face == nullptr || !(surface_tol > 0.0) || box.empty()) return 0;
    SURFACE* s = face->surface();
    const bool spline = s != nullptr && s->identity(0) == SPLINE_TYPE;
    if (!is_SPHERE(s) && !is_TORUS(s) && !spline) return 0;
    if (spline && singular_side_along_rings(face, box)) return 0;
    sampling_setup set_up;
    if (!set_up_sampling(box, prop, surface_tol, v_floor, u_floor, max_lines, set_up)) return 0;
    const int samples = std::clamp(static_cast<int>(4.0 * set_up.r_u / set_up.u_chord), fewest_samples,
                                   spline ? most_spline_samples_u : most_samples);
    const int round_samples = spline ? std::clamp(static_cast<int>(2.0 * set_up.r_v / set_up.v_chord),
                                                  fewest_spline_samples_v, most_spline_samples_v)
                                     : 0;
    const double tol = laid_share * surface_tol;
    // The normal tolerance in radians, with the share the cells are laid for.
    const double normal_angle = normal_tol > 0.0 ? laid_share * normal_tol * rounded_half_turn / 180.0 : 0.0;
    YF_SHARED_BENDING own;
    const bending_table& sampled =
        shared_bending(face, box, samples, round_samples, set_up.u_chord, set_up.v_chord,
                       /*turns=*/spline && normal_angle > 0.0, shared ? *shared : own);
    if (sampled.at.empty()) return 0;
    const bending_table bending = spline ? largest_round_each_ring(sampled, tol, normal_angle) : sampled;
    const double floor_density = set_up.limits.u_floor / set_up.r_u;
    // However fine the steps round the axis, the rings need at least what the u bending alone
    // asks (the band of a vanishing base): no lattice of n steps has fewer than n times that.
    const int fewest_rings = fewest_lines_along(bending.u, set_up.limits.u_floor,
                                                [&] { return ring_density(bending, 0.0, tol, floor_density); });
    fewest_product best;
    const auto density_for = [&](int n) { return ring_density(bending, set_up.r_v / n, tol, floor_density); };
    if (!search_fewest_product(bending.u, set_up.limits, fewest_rings, density_for, best)) return 0;
    lattice.ring_nodes = best.round;
    lattice.rings = lines_of_equal_demand(bending.u, best.demand, best.along);
    lattice.steps.assign(lattice.rings.size(), best.round);
    // Fewer steps on the rings of smaller radius where that lays fewer triangles: zones of equal
    // steps from a few counts near the uniform lattice's and the densest altitude's own choice.
    const std::vector<int> floors = ring_floors(face, bending, box, set_up.limits.v_floor);
    const std::vector<int> asked = cheapest_steps(bending, set_up.r_v, tol, floors, set_up.limits.limit);
    const int densest = *std::max_element(asked.begin(), asked.end());
    long fewest = lattice_triangles(lattice, set_up.r_v);
    const double most_band = set_up.r_u / set_up.limits.u_floor;
    // The densest count is tried only when it differs from the uniform lattice's: the marches
    // of one count are the same lattices.
    std::vector<int> densest_counts{best.round};
    if (densest != best.round) densest_counts.push_back(densest);
    for (const int most : densest_counts) {
        if (most < 3 || most > set_up.limits.limit) continue;
        for (const double ratio : zone_step_ratios) {
            YF_RING_LATTICE marched;
            const march_setting setting{bending,          asked,       most, ratio, set_up.r_u, set_up.r_v, tol,
                                        prop.u_scale,     prop.v_scale, most_band};
            if (!marched_lattice(setting, marched)) continue;
            const long triangles = lattice_triangles(marched, set_up.r_v);
            if (triangles < fewest) {
                fewest = triangles;
                lattice = std::move(marched);
            }
        }
    }
    lattice.triangles = fewest;
    return 1;
}

void yf_clear_rings_of_level_boundaries(YF_VU_SET* set, YF_RING_LATTICE& lattice) {
    std::vector<double>& rings = lattice.rings;
    if (set == nullptr || rings.size() < 3) return;
    // Altitudes of boundary steps that run along a constant u, read on the face side: an
    // exterior use of a model edge holds (0, t), t the curve's parameter, and read there every
    // model edge looked like a step at u = 0 (on a torus cut by a block, a chain of them to
    // v = 12.8 moved a ring off the outer equator, one band standing 1.4% over).
    std::vector<double> level;
    set->for_each_live([&](YF_VU_NODE* n) {
        if (n->get_delete_mark() || n->get_exterior() || n->get_null() || !n->edge_mate()->get_exterior()) return;
        const PAR_POS a = n->get_par_pos(), b = n->fsucc()->get_par_pos();
        if (std::fabs(a.u - b.u) <= resabs && std::fabs(a.v - b.v) > resabs) level.push_back(a.u);
    });
    for (std::size_t k = 1; k + 1 < rings.size(); ++k) {
        const double below = rings[k] - rings[k - 1], above = rings[k + 1] - rings[k];
        const double clearance = level_clearance * std::min(below, above);
        for (double u : level) {
            if (!(std::fabs(rings[k] - u) < clearance)) continue;
            rings[k] = above > below ? u + level_clearance * above : u - level_clearance * below;
            break;
        }
    }
}

namespace {

// The v of the lattice nodes of ring k strictly inside (from, to), none nearer either end than a
// third of a step (the nodes `yf_split_ring_lines` puts on the ring), in the order from `from`.
std::vector<double> ring_nodes_between(const YF_RING_LADDER* ladder, unsigned k, double from, double to) {
    std::vector<double> at;
    const double step = ladder->v_step(k);
    if (!(step > 0.0)) return at;
    const double margin = step / 3.0;
    const double shift = (k % 2 == 1) ? 0.5 : 0.0;
    const double lo = std::min(from, to), hi = std::max(from, to);
    for (double j = std::ceil((lo + margin - ladder->v_low()) / step - shift);; j += 1.0) {
        const double v = ladder->v_low() + (j + shift) * step;
        if (v > hi - margin) break;
        at.push_back(v);
    }
    if (to < from) std::reverse(at.begin(), at.end());
    return at;
}

// The ring (the first or the last) along which the free edge of use n runs, or -1. A seam
// edge's use at a model edge's crossing of the seam carries the crossing's model link (a torus
// face cut by model edges, cut along its seams): the seam edge is free all the same.
int end_ring_of(const YF_RING_LADDER* ladder, const YF_VU_NODE* n, double on_line) {
    const bool seam = n->get_seam() && !n->get_exterior() && !n->edge_mate()->get_exterior();
    if (n->get_null() || (!seam && (n->get_model_ptr() != 0 || n->fsucc()->get_model_ptr() != 0))) return -1;
    const PAR_POS a = n->get_par_pos(), b = n->fsucc()->get_par_pos();
    if (!(std::fabs(b.v - a.v) > resabs)) return -1;
    for (const unsigned k : {0u, ladder->count()})  // the ladder's count is of its bands
        if (std::fabs(ladder->altitude(k) - a.u) <= on_line && std::fabs(ladder->altitude(k) - b.u) <= on_line)
            return static_cast<int>(k);
    return -1;
}

// The free boundary spans and seam edges that lie along the first and the last ring (a torus's
// seam along its inner equator: no model edge, left undivided by the boundary stage since grid
// lines cross it, docs/faceting.md) get the lattice nodes of their ring, through the set's
// edge splitter as grid lines split the boundary: the bands next to them are then the
// lattice's own. Divided otherwise, their nodes lay between the ring's and the bands there
// strayed and turned too far. The nodes the seam cut left on such a seam edge (a whole torus's
// boundary is built with six pieces a side), where nothing else meets it, are taken off first:
// kept, they lay off the ring's nodes as well.
void split_end_ring_spans(YF_VU_SET* set, const YF_RING_LADDER* ladder, double on_line) {
    YF_EDGE_SPLITTER splitter = set->get_edge_splitter();
    if (splitter == nullptr) return;
    const auto seam_on_end_ring = [&](const YF_VU_NODE* n) {
        return !n->get_delete_mark() && !n->get_exterior() && n->get_seam() && !n->edge_mate()->get_exterior() &&
               end_ring_of(ladder, n, on_line) >= 0;
    };
    std::vector<YF_VU_NODE*> joints;  // nodes between two seam edges along an end ring, alone there
    set->for_each_live([&](YF_VU_NODE* n) {
        YF_VU_NODE* m = n->vsucc();
        if (m == n || m->vsucc() != n || !seam_on_end_ring(n) || !seam_on_end_ring(m)) return;
        // Each joint once: the use whose edge runs towards greater v.
        if (n->fsucc()->get_par_pos().v > n->get_par_pos().v) joints.push_back(n);
    });
    for (YF_VU_NODE* n : joints) {
        YF_VU_NODE* m = n->vsucc();
        if (m != n && m->vsucc() == n) set->heal_edge(n);
    }
    struct span {
        YF_VU_NODE* from;
        unsigned ring;
    };
    std::vector<span> spans;
    set->for_each_live([&](YF_VU_NODE* n) {
        if (n->get_delete_mark() || n->get_exterior()) return;
        const int ring = end_ring_of(ladder, n, on_line);
        if (ring < 0) return;
        // A boundary span's face side, or a seam edge's use running towards greater v (its mate,
        // the seam's other copy, runs the other way): each span once.
        const bool boundary = n->edge_mate()->get_exterior();
        if (boundary || (n->get_seam() && n->fsucc()->get_par_pos().v > n->get_par_pos().v))
            spans.push_back({n, static_cast<unsigned>(ring)});
    });
    const PAR_VEC along_v(0.0, 1.0);
    for (const span& e : spans) {
        YF_VU_NODE* current = e.from;
        const bool boundary = current->edge_mate()->get_exterior();
        const PAR_POS start = current->get_par_pos(), end = current->fsucc()->get_par_pos();
        for (const double v : ring_nodes_between(ladder, e.ring, start.v, end.v)) {
            const PAR_POS from = current->get_par_pos(), to = current->fsucc()->get_par_pos();
            const double t = (v - from.v) / (to.v - from.v);
            const PAR_POS at(from.u + (to.u - from.u) * t, v);
            YF_VU_NODE *q = nullptr, *r = nullptr;
            if (!boundary) {
                // Split in the set alone: the splitter would give the new use the model link of
                // the seam edge's first use (a crossing's), and no model edge runs there.
                set->split_edge(current, q, r, t);
                q->set_par_pos(at);
                current = q;
                continue;
            }
            if (splitter(set->get_app_ptr(), current, at, t, along_v, q, r, 1, 1) == 0 || q == nullptr) break;
            current = q;
        }
    }
}

}  // namespace

double YF_RING_LADDER::crossing_tolerance() const {
    return ring_crossing_fraction * get_db();
}

void yf_split_ring_lines(YF_VU_SET* set, const YF_RING_LADDER* ladder) {
    if (set == nullptr || ladder == nullptr || ladder->degenerate()) return;
    split_end_ring_spans(set, ladder, ladder->crossing_tolerance());
    const unsigned count = ladder->count();
    // A line laid through a boundary node within the crossing tolerance ends on that node.
    const double on_line = ladder->crossing_tolerance();
    // The rings' uses running towards greater v: each interior grid edge whose ends lie on one
    // ring, taken once.
    struct ring_edge {
        YF_VU_NODE* from;
        unsigned ring;
    };
    std::vector<ring_edge> edges;
    set->for_each_live([&](YF_VU_NODE* n) {
        if (n->get_delete_mark() || n->get_exterior() || !n->get_grid()) return;
        YF_VU_NODE* to = n->fsucc();
        if (to == n || n->edge_mate()->get_exterior()) return;
        const PAR_POS a = n->get_par_pos(), b = to->get_par_pos();
        if (!(b.v > a.v)) return;
        for (unsigned k = 1; k < count; ++k)
            if (std::fabs(ladder->altitude(k) - a.u) <= on_line && std::fabs(ladder->altitude(k) - b.u) <= on_line) {
                edges.push_back({n, k});
                return;
            }
    });
    for (const ring_edge& e : edges) {
        const double step = ladder->v_step(e.ring);
        if (!(step > 0.0)) continue;
        const double margin = step / 3.0;
        const double shift = (e.ring % 2 == 1) ? 0.5 : 0.0;
        YF_VU_NODE* current = e.from;
        YF_VU_NODE* const last = current->fsucc();
        const PAR_POS start = current->get_par_pos();
        const PAR_POS end = current->fsucc()->get_par_pos();
        const double v_end = end.v;
        const double first = std::ceil((start.v + margin - ladder->v_low()) / step - shift);
        for (double j = first;; j += 1.0) {
            const double v = ladder->v_low() + (j + shift) * step;
            if (v > v_end - margin) break;
            YF_VU_NODE *q = nullptr, *r = nullptr;
            const PAR_POS at(start.u + (end.u - start.u) * (v - start.v) / (end.v - start.v), v);
            set->split_edge(current, q, r, at, at);
            current = q;
        }
        // The rings are the lattice's frame: quality flips, judged in one parameter frame for the
        // whole face, would turn them across the bands where the surface is stretched round the
        // axis (the inner half of a torus).
        for (YF_VU_NODE* piece = e.from; piece != last; piece = piece->fsucc()) {
            piece->set_lattice(1);
            piece->edge_mate()->set_lattice(1);
        }
    }
}
