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

// Signed sagitta coefficients at one altitude: the chord of length h along a direction leaves
// its middle c h^2 below the surface along the surface normal (negative: above).
struct bending_sample {
    double u = 0.0;
    double along_v = 0.0;
    double along_u = 0.0;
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

std::vector<bending_sample> sample_bending(YF_MESH_ENGINE_FACE* face, const PAR_BOX& box, int samples,
                                           double u_chord, double v_chord) {
    const double u_lo = box.low().u, u_hi = box.high().u;
    const double v_mid = (box.low().v + box.high().v) / 2.0;
    std::vector<bending_sample> out(static_cast<std::size_t>(samples) + 1);
    for (int i = 0; i <= samples; ++i) {
        bending_sample& s = out[static_cast<std::size_t>(i)];
        s.u = u_lo + (u_hi - u_lo) * i / samples;
        s.along_v = sagitta_coefficient(face, PAR_POS(s.u, v_mid - v_chord / 2.0), PAR_POS(s.u, v_mid + v_chord / 2.0));
        // The u chord stays inside the range, so that it never reaches past a pole.
        double from = std::max(u_lo, s.u - u_chord / 2.0);
        const double to = std::min(u_hi, from + u_chord);
        from = std::max(u_lo, to - u_chord);
        s.along_u = sagitta_coefficient(face, PAR_POS(from, v_mid), PAR_POS(to, v_mid));
    }
    return out;
}

// The density of u lines (lines per unit of u) that the cells of v width h_v need at each
// sample, widened to the largest over the cell it starts, so that a cell reaching into a
// denser stretch is not laid too long. Empty when h_v alone leaves no room.
std::vector<double> u_line_density(const std::vector<bending_sample>& samples, double h_v, double tol,
                                   double floor_density) {
    std::vector<double> density(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const bending_sample& s = samples[i];
        const double v_sag = std::fabs(s.along_v) * h_v * h_v;
        if (v_sag > v_share_limit * tol) return {};
        const bool same_way = s.along_v * s.along_u > 0.0;
        const double budget = same_way ? tol - v_sag : tol;
        density[i] = std::max(std::sqrt(std::fabs(s.along_u) / budget), floor_density);
    }
    std::vector<double> widened(density);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double reach = 1.0 / density[i];
        for (std::size_t j = i + 1; j < samples.size() && samples[j].u - samples[i].u <= reach; ++j)
            widened[i] = std::max(widened[i], density[j]);
        for (std::size_t j = i; j-- > 0 && samples[i].u - samples[j].u <= reach;)
            widened[i] = std::max(widened[i], density[j]);
    }
    return widened;
}

// The running line demand at each sample, each interval counted at its denser end.
std::vector<double> cumulative_demand(const std::vector<bending_sample>& samples, const std::vector<double>& density) {
    std::vector<double> total(samples.size(), 0.0);
    for (std::size_t i = 1; i < samples.size(); ++i)
        total[i] = total[i - 1] + std::max(density[i - 1], density[i]) * (samples[i].u - samples[i - 1].u);
    return total;
}

// n cells of equal demand: the lines where the running demand passes k / n of the whole.
std::vector<double> lines_of_equal_demand(const std::vector<bending_sample>& samples, const std::vector<double>& total,
                                          int n) {
    std::vector<double> lines{samples.front().u};
    std::size_t i = 1;
    for (int k = 1; k < n; ++k) {
        const double want = total.back() * k / n;
        while (i + 1 < samples.size() && total[i] < want) ++i;
        const double span = total[i] - total[i - 1];
        const double t = span > 0.0 ? (want - total[i - 1]) / span : 0.0;
        lines.push_back(samples[i - 1].u + t * (samples[i].u - samples[i - 1].u));
    }
    lines.push_back(samples.back().u);
    return lines;
}

}  // namespace

int yf_revolution_grid(YF_MESH_ENGINE_FACE* face, const PAR_BOX& box, const SURFACE_PROP& prop, double surface_tol,
                       int v_floor, int u_floor, int max_lines, YF_REVOLUTION_GRID& grid) {
    if (face == nullptr || !(surface_tol > 0.0) || box.empty()) return 0;
    SURFACE* s = face->surface();
    if (!is_SPHERE(s) && !is_TORUS(s)) return 0;
    const double r_u = box.high().u - box.low().u, r_v = box.high().v - box.low().v;
    if (!(r_u > resabs) || !(r_v > resabs)) return 0;
    const int limit = max_lines > 0 ? std::min(max_lines, refinement_grid_line_limit) : refinement_grid_line_limit;
    v_floor = std::max(v_floor, 1);
    u_floor = std::max(u_floor, 1);
    if (v_floor > limit || u_floor > limit) return 0;

    // The chords that measure the bending are about a cell long at the tolerance, so that the
    // coefficients hold at the scale of the cells laid.
    const auto chord = [&](double radius, double speed, double range) {
        if (!(radius > 0.0) || !(speed > 0.0)) return range / fewest_samples;
        return std::min(range, std::sqrt(8.0 * radius * surface_tol) / speed);
    };
    const double u_chord = chord(prop.u_sag_radius, prop.u_scale, r_u);
    const double v_chord = chord(prop.v_sag_radius, prop.v_scale, r_v);
    if (!(u_chord > resabs) || !(v_chord > resabs)) return 0;
    const int samples = std::clamp(static_cast<int>(4.0 * r_u / u_chord), fewest_samples, most_samples);
    const std::vector<bending_sample> bending = sample_bending(face, box, samples, u_chord, v_chord);

    const double tol = laid_share * surface_tol;
    const double floor_density = u_floor / r_u;
    // However narrow the cells round the axis, the u lines need at least what the u sagitta
    // alone asks: no count of v lines can give fewer cells than n_v times that.
    const std::vector<double> u_alone = u_line_density(bending, 0.0, tol, floor_density);
    const int fewest_u = std::max(u_floor, static_cast<int>(std::ceil(cumulative_demand(bending, u_alone).back() - 1e-9)));
    long best_cells = -1;
    std::vector<double> best_total;
    int best_u = 0;
    for (int n_v = v_floor; n_v <= limit && (best_cells < 0 || static_cast<long>(n_v) * fewest_u < best_cells); ++n_v) {
        const std::vector<double> density = u_line_density(bending, r_v / n_v, tol, floor_density);
        if (density.empty()) continue;
        std::vector<double> total = cumulative_demand(bending, density);
        const double demand = total.back();
        if (!(demand < limit)) continue;
        const int n_u = std::max(u_floor, static_cast<int>(std::ceil(demand - 1e-9)));
        if (n_u > limit) continue;
        const long cells = static_cast<long>(n_u) * n_v;
        if (best_cells < 0 || cells < best_cells) {
            best_cells = cells;
            best_total = std::move(total);
            best_u = n_u;
            grid.v_count = n_v;
        }
    }
    if (best_cells < 0) return 0;
    grid.u_lines = lines_of_equal_demand(bending, best_total, best_u);
    return 1;
}
