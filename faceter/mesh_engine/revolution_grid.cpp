// Grid spacing on spheres and tori from the surface tolerance and the bending of the surface at
// each altitude (docs/faceting.md, "Ladders and grids"). A grid cell of sides a (along u) and b
// (along v) strays from the surface by about the sum of its sides' sagittas where the surface
// bends the same way along both, and by the larger one where it bends opposite ways (the four
// corners of a saddle cell lie in one plane). Round the axis the cells narrow towards the poles
// and the inner equator, so their v sagitta falls and the u lines may lie farther apart there.
#include "mesh_engine/revolution_grid.hxx"

#include <algorithm>
#include <cmath>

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
    const std::vector<double> u_alone = u_line_density(bending, no_width, tol, floor_density);
    const int fewest_u =
        std::max(limits.u_floor, static_cast<int>(std::ceil(cumulative_demand(bending.u, u_alone).back() - 1e-9)));
    long best_cells = -1;
    std::vector<double> best_total;
    int best_u = 0;
    for (int n_v = limits.v_floor;
         n_v <= limits.limit && (best_cells < 0 || static_cast<long>(n_v) * fewest_u < best_cells); ++n_v) {
        const std::vector<double> density = u_line_density(bending, v_widths(profile, whole_profile, r_v, n_v), tol,
                                                           floor_density);
        if (density.empty()) continue;
        std::vector<double> total = cumulative_demand(bending.u, density);
        const double demand = total.back();
        if (!(demand < limits.limit)) continue;
        const int n_u = std::max(limits.u_floor, static_cast<int>(std::ceil(demand - 1e-9)));
        if (n_u > limits.limit) continue;
        const long cells = static_cast<long>(n_u) * n_v;
        if (best_cells < 0 || cells < best_cells) {
            best_cells = cells;
            best_total = std::move(total);
            best_u = n_u;
            grid.v_count = n_v;
        }
    }
    if (best_cells < 0) return 0;
    grid.u_lines = lines_of_equal_demand(bending.u, best_total, best_u);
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

// The sampled grid for a face of either kind; v_samples 0 samples one v (surfaces of revolution).
int sampled_grid(YF_MESH_ENGINE_FACE* face, const PAR_BOX& box, const SURFACE_PROP& prop, double surface_tol,
                 int v_floor, int u_floor, int max_lines, bool vary_round, YF_REVOLUTION_GRID& grid) {
    const double r_u = box.high().u - box.low().u, r_v = box.high().v - box.low().v;
    if (!(r_u > resabs) || !(r_v > resabs)) return 0;
    const int limit = max_lines > 0 ? std::min(max_lines, refinement_grid_line_limit) : refinement_grid_line_limit;
    const grid_limits limits{std::max(v_floor, 1), std::max(u_floor, 1), limit};
    if (limits.v_floor > limit || limits.u_floor > limit) return 0;
    const double u_chord = bending_chord(prop.u_sag_radius, prop.u_scale, r_u, surface_tol);
    const double v_chord = bending_chord(prop.v_sag_radius, prop.v_scale, r_v, surface_tol);
    if (!(u_chord > resabs) || !(v_chord > resabs)) return 0;
    int u_samples = 0, v_samples = 0;
    if (vary_round) {
        // Both ways at about two samples a chord: the bending of a spline can change anywhere.
        u_samples = std::clamp(static_cast<int>(2.0 * r_u / u_chord), fewest_samples, most_spline_samples_u);
        v_samples = std::clamp(static_cast<int>(2.0 * r_v / v_chord), fewest_spline_samples_v, most_spline_samples_v);
    } else {
        u_samples = std::clamp(static_cast<int>(4.0 * r_u / u_chord), fewest_samples, most_samples);
    }
    const bending_table bending = sample_bending(face, box, u_samples, v_samples, u_chord, v_chord);
    if (bending.at.empty()) return 0;
    return fewest_cells_grid(bending, r_u, r_v, laid_share * surface_tol, limits, grid);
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
