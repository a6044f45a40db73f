// The direction of a marched intersection curve at one of its points, for the curve's
// evaluation: the normals' cross product where it is well defined, and beside a point where the
// two surfaces touch (their normals parallel) the second-order solution of the tangency.
#include <algorithm>
#include <cmath>

#include "solcore/tolerance.hxx"
#include "ssi_internal.hxx"

namespace {

// How far a relaxed point may lie off each offset surface (the relaxation settles to a hundredth
// of resabs): the normals at its feet are those of points that far off the curve.
constexpr double settled_in_resabs = 0.01;
// A quadratic form one of whose eigenvalues is at most this share of the other's (both of a
// sign) is taken as singular: the surfaces touch along a curve running along its null direction.
constexpr double semidefinite_ratio = 0.1;

// A symmetric 2 x 2 form in the tangent plane's basis.
struct form2 {
    double a = 0.0, b = 0.0, c = 0.0;  // [[a, b], [b, c]]
};

// The surface's second fundamental form at uv, offset along its normal by `offset` (a principal
// curvature k becomes k / (1 + offset k)), in the basis (e1, e2); false where it has none.
bool curvature_form(const surface& s, const par_pos& uv, double offset, const vector& e1, const vector& e2,
                    form2& out) {
    const surf_princurv pc = s.eval_prin_curv(uv);
    const double curvatures[2] = {pc.cur1, pc.cur2};
    const vector directions[2] = {pc.dir1, pc.dir2};
    out = form2();
    for (int i = 0; i < 2; ++i) {
        const double scale = 1.0 + offset * curvatures[i];
        if (!(std::fabs(scale) > 1e-6) || !std::isfinite(curvatures[i])) return false;
        const double k = curvatures[i] / scale;
        const double x = directions[i] % e1, y = directions[i] % e2;
        out.a += k * x * x;
        out.b += k * x * y;
        out.c += k * y * y;
    }
    return true;
}

// The unit direction t in the basis (e1, e2) along which the form vanishes (where the two
// surfaces, whose curvatures differ by the form, stay together to second order) nearest `along`:
// the asymptotes of an indefinite form, the null direction of a singular one; none for a
// definite form (the surfaces part every way: an isolated touch) or a vanishing one.
vector null_direction(const form2& m, const vector& e1, const vector& e2, const vector& along) {
    const double mean = 0.5 * (m.a + m.c), half = std::hypot(0.5 * (m.a - m.c), m.b);
    const double big = mean + half, small = mean - half;  // eigenvalues, big >= small
    if (!(std::max(std::fabs(big), std::fabs(small)) > 0.0)) return vector();
    // The eigenvector of `big` (the other is across it).
    const double angle = 0.5 * std::atan2(2.0 * m.b, m.a - m.c);
    const vector v1 = std::cos(angle) * e1 + std::sin(angle) * e2;
    const vector v2 = -std::sin(angle) * e1 + std::cos(angle) * e2;
    vector candidates[2];
    int count = 0;
    if (big * small < 0.0) {
        // big x^2 + small y^2 = 0 along x v1 + y v2.
        const double x = std::sqrt(-small), y = std::sqrt(big);
        candidates[count++] = x * v1 + y * v2;
        candidates[count++] = x * v1 - y * v2;
    } else if (std::fabs(small) <= semidefinite_ratio * std::fabs(big)) {
        candidates[count++] = v2;
    } else if (std::fabs(big) <= semidefinite_ratio * std::fabs(small)) {
        candidates[count++] = v1;
    } else {
        return vector();
    }
    vector best;
    double best_cos = -1.0;
    for (int i = 0; i < count; ++i) {
        const vector t = candidates[i] / candidates[i].len();
        const double cos_along = std::fabs(t % along);
        if (cos_along > best_cos) {
            best_cos = cos_along;
            best = (t % along) < 0.0 ? -t : t;
        }
    }
    return best;
}

}  // namespace

vector ssi_curve_direction(const surface& s1, double offset1, const surface& s2, double offset2, const ssi_point& q,
                           const vector& spline_direction) {
    const unit_vector n1 = s1.eval_normal(q.uv1), n2 = s2.eval_normal(q.uv2);
    if (n1.len_sq() == 0.0 || n2.len_sq() == 0.0 || spline_direction.len_sq() == 0.0) return q.tangent;
    const vector cross = n1 * n2;
    const double sine = cross.len();
    // The tangent plane of both (they are nearly one where the direction is in doubt), its basis
    // starting from the spline's direction.
    vector along = spline_direction - (spline_direction % n1) * n1;
    if (!(along.len() > 0.0)) return q.tangent;
    const vector e1 = along / along.len();
    const vector e2 = vector(n1 * unit_vector(e1));
    // How much the two surfaces' curvatures differ there, and the largest curvature (the scale of
    // the third-order terms the second-order solution leaves out).
    form2 f1, f2;
    if (!curvature_form(s1, q.uv1, offset1, e1, e2, f1) || !curvature_form(s2, q.uv2, offset2, e1, e2, f2))
        return q.tangent;
    const double sense = (n1 % n2) < 0.0 ? -1.0 : 1.0;
    const form2 m{f1.a - sense * f2.a, f1.b - sense * f2.b, f1.c - sense * f2.c};
    const double spread = std::max(std::fabs(0.5 * (m.a + m.c)) + std::hypot(0.5 * (m.a - m.c), m.b), 0.0);
    const double curvature_scale =
        std::max({spread, std::fabs(f1.a) + std::fabs(f1.c), std::fabs(f2.a) + std::fabs(f2.c)});
    // The cross product is the direction of the curve through q's level of both distances; q
    // lies up to `settled` off the curve, across it by settled / sine, where the normals differ
    // from the curve's by `spread` times that: an error of spread settled / sine^2. The
    // second-order direction is the touch point's, which the curve leaves by about the third-
    // order terms over the way from it (sine / spread).
    const double settled = settled_in_resabs * resabs;
    const double cross_error = sine > 0.0 ? spread * settled / (sine * sine) : HUGE_VAL;
    const double touch_error = spread > 0.0 ? curvature_scale * sine / spread : HUGE_VAL;
    if (sine > 0.0 && cross_error <= touch_error) return vector(unit_vector(cross));
    const vector second_order = null_direction(m, e1, e2, e1);
    if (second_order.len_sq() > 0.0) return second_order;
    // Neither: the spline's direction, in the surfaces' common tangent plane.
    return e1;
}
