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
#include "solcore/geometry_entities.hxx"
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
// The share of a ladder's mean spacing within which a grid line meets a boundary node (the line
// laying's own crossing tolerance).
constexpr double ring_crossing_fraction = 0.01;
// A ring closer than this share of its bands to a boundary running along it is moved this far
// off it (towards the taller band): laid along the boundary, it would make bands of no area.
constexpr double level_clearance = 0.1;

// Signed sagitta coefficients at one point: the chord of length h along a direction leaves
// its middle c h^2 below the surface along the surface normal (negative: above).
struct bending_sample {
    double along_v = 0.0;
    double along_u = 0.0;
};

// The bending sampled at the altitudes u[i] (along u) and, for each, at the positions v[j] round
// the other way: at[i][j]. A surface of revolution bends alike all round, so one v suffices.
struct bending_table {
    std::vector<double> u;
    std::vector<double> v;
    std::vector<std::vector<bending_sample>> at;
};

double sagitta_coefficient(YF_MESH_ENGINE_FACE* face, const PAR_POS& from, const PAR_POS& to) {
    const PAR_POS middle((from.u + to.u) / 2.0, (from.v + to.v) / 2.0);
    const position a = face->external_position(from);
    const position b = face->external_position(to);
    const position m = face->external_position(middle);
    const unit_vector n = face->external_normal(middle);
    const position chord_middle((a.x() + b.x()) / 2.0, (a.y() + b.y()) / 2.0, (a.z() + b.z()) / 2.0);
    const double h = (to.u - from.u) + (to.v - from.v);  // one of the two differences is zero
    return ((m - chord_middle) % n) / (h * h);
}

// A chord of length `chord` centred on x, kept inside [lo, hi], so that it never reaches past a
// pole or out of a spline's box.
void chord_inside(double x, double chord, double lo, double hi, double& from, double& to) {
    from = std::max(lo, x - chord / 2.0);
    to = std::min(hi, from + chord);
    from = std::max(lo, to - chord);
}

// Empty when a coefficient is not finite (a degenerate normal): the caller keeps the rulings.
bending_table sample_bending(YF_MESH_ENGINE_FACE* face, const PAR_BOX& box, int u_samples, int v_samples,
                             double u_chord, double v_chord) {
    const double u_lo = box.low().u, u_hi = box.high().u;
    const double v_lo = box.low().v, v_hi = box.high().v;
    bending_table t;
    for (int i = 0; i <= u_samples; ++i) t.u.push_back(u_lo + (u_hi - u_lo) * i / u_samples);
    if (v_samples < 1) t.v.push_back((v_lo + v_hi) / 2.0);
    else
        for (int j = 0; j <= v_samples; ++j) t.v.push_back(v_lo + (v_hi - v_lo) * j / v_samples);
    t.at.assign(t.u.size(), std::vector<bending_sample>(t.v.size()));
    for (std::size_t i = 0; i < t.u.size(); ++i)
        for (std::size_t j = 0; j < t.v.size(); ++j) {
            bending_sample& s = t.at[i][j];
            double from = 0.0, to = 0.0;
            chord_inside(t.v[j], v_chord, v_lo, v_hi, from, to);
            s.along_v = sagitta_coefficient(face, PAR_POS(t.u[i], from), PAR_POS(t.u[i], to));
            chord_inside(t.u[i], u_chord, u_lo, u_hi, from, to);
            s.along_u = sagitta_coefficient(face, PAR_POS(from, t.v[j]), PAR_POS(to, t.v[j]));
            if (!std::isfinite(s.along_u) || !std::isfinite(s.along_v)) return {};
        }
    return t;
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
                 int v_floor, int u_floor, int max_lines, bool vary_round, YF_REVOLUTION_GRID& grid) {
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
    const bending_table bending = sample_bending(face, box, u_samples, v_samples, set_up.u_chord, set_up.v_chord);
    if (bending.at.empty()) return 0;
    return fewest_cells_grid(bending, set_up.r_u, set_up.r_v, laid_share * surface_tol, set_up.limits, grid);
}

}  // namespace

int yf_revolution_grid(YF_MESH_ENGINE_FACE* face, const PAR_BOX& box, const SURFACE_PROP& prop, double surface_tol,
                       int v_floor, int u_floor, int max_lines, YF_REVOLUTION_GRID& grid) {
    if (face == nullptr || !(surface_tol > 0.0) || box.empty()) return 0;
    SURFACE* s = face->surface();
    if (!is_SPHERE(s) && !is_TORUS(s)) return 0;
    return sampled_grid(face, box, prop, surface_tol, v_floor, u_floor, max_lines, /*vary_round=*/false, grid);
}

int yf_spline_grid(YF_MESH_ENGINE_FACE* face, const PAR_BOX& box, const SURFACE_PROP& prop, double surface_tol,
                   int v_floor, int u_floor, int max_lines, YF_REVOLUTION_GRID& grid) {
    if (face == nullptr || !(surface_tol > 0.0) || box.empty()) return 0;
    SURFACE* s = face->surface();
    if (s == nullptr || s->identity(0) != SPLINE_TYPE) return 0;
    return sampled_grid(face, box, prop, surface_tol, v_floor, u_floor, max_lines, /*vary_round=*/true, grid);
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
        // Opposite bending: the slanted sides' sagitta S / 8 = tol bounds the band.
        x = 8.0 * tol - base / 4.0;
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

int yf_revolution_lattice(YF_MESH_ENGINE_FACE* face, const PAR_BOX& box, const SURFACE_PROP& prop,
                          double surface_tol, int v_floor, int u_floor, int max_lines, YF_RING_LATTICE& lattice) {
    if (face == nullptr || !(surface_tol > 0.0) || box.empty()) return 0;
    SURFACE* s = face->surface();
    if (!is_SPHERE(s) && !is_TORUS(s)) return 0;
    sampling_setup set_up;
    if (!set_up_sampling(box, prop, surface_tol, v_floor, u_floor, max_lines, set_up)) return 0;
    const int samples = std::clamp(static_cast<int>(4.0 * set_up.r_u / set_up.u_chord), fewest_samples, most_samples);
    const bending_table bending = sample_bending(face, box, samples, 0, set_up.u_chord, set_up.v_chord);
    if (bending.at.empty()) return 0;
    const double tol = laid_share * surface_tol;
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
    return 1;
}

void yf_clear_rings_of_level_boundaries(YF_VU_SET* set, YF_RING_LATTICE& lattice) {
    std::vector<double>& rings = lattice.rings;
    if (set == nullptr || rings.size() < 3) return;
    std::vector<double> level;  // altitudes of boundary steps that run along a constant u
    set->for_each_live([&](YF_VU_NODE* n) {
        if (n->get_delete_mark() || !n->get_exterior() || n->get_null()) return;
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

void yf_split_ring_lines(YF_VU_SET* set, const YF_RING_LADDER* ladder) {
    if (set == nullptr || ladder == nullptr || ladder->degenerate() || !(ladder->v_step() > 0.0)) return;
    const double step = ladder->v_step();
    const double margin = step / 3.0;
    const unsigned count = ladder->count();
    // A line laid through a boundary node within the crossing tolerance ends on that node.
    const double on_line = ring_crossing_fraction * ladder->get_db();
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
