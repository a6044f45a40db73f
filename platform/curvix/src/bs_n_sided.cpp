// N-sided patches over a closed ring of curves: the ring is shared out among the four sides of
// a Coons patch and the patch is fitted by the surface approximator. The layout is written in
// docs/geometry.md ("N-sided patches").
#include <cmath>
#include <vector>

#include "curvix/bs3_curve.hxx"
#include "curvix/bs3_surface.hxx"
#include "curvix/spline_library.hxx"

namespace {

// Samples per curve when its length is estimated for sharing a side among its curves.
constexpr int length_samples = 16;
// The speed at the ends of a curve inside a side, as a share of its mean speed: lower shares
// fit the corners closer but bend the curves' images in the parameter plane so much that
// parameter curves of the edges no longer fit; a half keeps both.
constexpr double corner_speed_share = 0.5;

double estimated_length(bs3_curve c) {
    interval r = bs3_curve_range(c);
    double length = 0.0;
    position last = bs3_curve_start(c);
    for (int i = 1; i <= length_samples; ++i) {
        position p;
        bs3_curve_eval(r.start_pt() + r.length() * i / length_samples, c, p);
        length += (p - last).len();
        last = p;
    }
    return length;
}

// One side of the Coons patch: consecutive ring curves joined end to end, parametrised over
// [0, 1] in proportion to their lengths; an empty side is the single point `corner`.
struct patch_side {
    std::vector<bs3_curve> curves;
    std::vector<double> breaks;  // breaks[i] .. breaks[i + 1] is curve i's share of [0, 1]
    position corner;

    void finish() {
        breaks.assign(1, 0.0);
        double total = 0.0;
        std::vector<double> lengths;
        for (bs3_curve c : curves) lengths.push_back(estimated_length(c));
        for (double l : lengths) total += l;
        double sum = 0.0;
        for (std::size_t i = 0; i < curves.size(); ++i) {
            // A side of curves too short to measure shares [0, 1] evenly.
            sum += total > 0.0 ? lengths[i] : 1.0;
            breaks.push_back(total > 0.0 ? sum / total : sum / static_cast<double>(curves.size()));
        }
        breaks.back() = 1.0;
    }

    position at(double s) const {
        if (curves.empty()) return corner;
        std::size_t i = 0;
        while (i + 1 < curves.size() && s > breaks[i + 1]) ++i;
        double width = breaks[i + 1] - breaks[i];
        double local = width > 0.0 ? (s - breaks[i]) / width : 0.0;
        // Where curves meet inside a side the side turns a corner, which a cubic fit cannot
        // follow. Each curve of such a side is run through with a speed that falls, at both its
        // ends, to a small share of its mean (a blend of the parameter with the quintic
        // 6t^5 - 15t^4 + 10t^3): the jump in the side's derivative at the corner, and with it
        // the fit's error there, shrinks by that share, while the patch stays regular there so
        // that points and curves can still be inverted onto it.
        if (curves.size() > 1) {
            double quintic = local * local * local * (local * (6.0 * local - 15.0) + 10.0);
            local = corner_speed_share * local + (1.0 - corner_speed_share) * quintic;
        }
        interval r = bs3_curve_range(curves[i]);
        position p;
        bs3_curve_eval(r.start_pt() + local * r.length(), curves[i], p);
        return p;
    }
};

// The four sides in the order bottom (v = 0), right (u = 1), top (v = 1), left (u = 0); bottom
// and right run along the ring, top and left against it, as the Coons formula wants them.
struct n_sided_patch {
    patch_side side[4];

    position point(double u, double v) const {
        position bottom = side[0].at(u), right = side[1].at(v);
        position top = side[2].at(1.0 - u), left = side[3].at(1.0 - v);
        position p00 = side[0].at(0.0), p10 = side[0].at(1.0);
        position p11 = side[1].at(1.0), p01 = side[3].at(0.0);
        position o(0, 0, 0);
        vector ruled_v = (1 - v) * (bottom - o) + v * (top - o);
        vector ruled_u = (1 - u) * (left - o) + u * (right - o);
        vector bilinear = (1 - u) * (1 - v) * (p00 - o) + u * (1 - v) * (p10 - o) +
                          (1 - u) * v * (p01 - o) + u * v * (p11 - o);
        return o + (ruled_v + ruled_u - bilinear);
    }
};

position n_sided_point(double u, double v, const void* context) {
    return static_cast<const n_sided_patch*>(context)->point(u, v);
}

}  // namespace

bs3_surface bs3_surface_ncrv(int n, const bs3_curve curves[], double tol, double* actual_tol) {
    if (n < 3 || curves == nullptr) {
        bs_set_error(bs_bad_argument);
        return nullptr;
    }
    for (int i = 0; i < n; ++i)
        if (curves[i] == nullptr) {
            bs_set_error(bs_bad_argument);
            return nullptr;
        }
    for (int i = 0; i < n; ++i)
        if ((bs3_curve_end(curves[i]) - bs3_curve_start(curves[(i + 1) % n])).len() > bs_point_tolerance()) {
            bs_set_error(bs_not_connected);
            return nullptr;
        }
    n_sided_patch patch;
    if (n == 3) {
        // Bottom and right are the first two curves, the top collapses to the corner where the
        // second ends and the third begins, and the third is the left side.
        patch.side[0].curves = {curves[0]};
        patch.side[1].curves = {curves[1]};
        patch.side[2].corner = bs3_curve_start(curves[2]);
        patch.side[3].curves = {curves[2]};
    } else {
        for (int k = 0; k < 4; ++k)
            for (int i = k * n / 4; i < (k + 1) * n / 4; ++i) patch.side[k].curves.push_back(curves[i]);
    }
    for (patch_side& s : patch.side) s.finish();
    return bs3_surface_approximate(n_sided_point, &patch, par_box(interval(0, 1), interval(0, 1)), tol,
                                   actual_tol);
}
