// Surface vectors moved to a point, and the derivatives of the normal and of the parameters of
// a point moving on the surface.
#include <cmath>

#include "crossor/bounded_surfaces.hxx"

void SVEC::overwrite(const position& p, int, int) {
    const surface* sf = bsf_->surf();
    par_pos guess = uv_;
    par_pos found = known_ ? sf->param(p, &guess) : sf->param(p);
    overwrite(found);
}

namespace {
// The parameter step of the normal's differences: small against the parameter ranges, large
// against rounding of a unit vector.
constexpr double normal_step = 1e-5;
}  // namespace

void SVEC::normals(unit_vector& n, vector first[2], vector second[3]) const {
    const surface* sf = bsf_->surf();
    const double h = normal_step;
    auto N = [&](double du, double dv) { return vector(sf->eval_normal(par_pos(uv_.u + du, uv_.v + dv))); };
    vector centre = N(0, 0);
    n = unit_vector(centre);
    vector up = N(h, 0), um = N(-h, 0), vp = N(0, h), vm = N(0, -h);
    first[0] = (up - um) / (2.0 * h);
    first[1] = (vp - vm) / (2.0 * h);
    second[0] = ((up - centre) - (centre - um)) / (h * h);
    second[1] = ((N(h, h) - N(h, -h)) - (N(-h, h) - N(-h, -h))) / (4.0 * h * h);
    second[2] = ((vp - centre) - (centre - vm)) / (h * h);
}

void SVEC::directions(const vector& dp, const vector& ddp, par_vec& rate, par_vec& rate2) const {
    const surface* sf = bsf_->surf();
    position at;
    vector d1[2];
    vector d2[3];
    sf->eval(uv_, at, d1, d2);
    double a = d1[0] % d1[0], b = d1[0] % d1[1], c = d1[1] % d1[1];
    double det = a * c - b * b;
    auto solve = [&](const vector& w) {
        if (std::fabs(det) <= 0.0) return par_vec(0, 0);
        double ru = d1[0] % w, rv = d1[1] % w;
        return par_vec((c * ru - b * rv) / det, (a * rv - b * ru) / det);
    };
    rate = solve(dp);
    vector curvature_part = rate.du * rate.du * d2[0] + 2.0 * rate.du * rate.dv * d2[1] + rate.dv * rate.dv * d2[2];
    rate2 = solve(ddp - curvature_part);
}
