// The general intersector: Newton relaxation onto two offset surfaces, start points by
// subdivision of both parameter boxes, and marching with step control along each branch.
// The tolerances and bounds are written in docs/intersections.md.
#include <algorithm>
#include <cmath>
#include <functional>

#include "crossor/ssi_marching.hxx"
#include "solcore/cone.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_errors.hxx"
#include "solcore/sphere.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/torus.hxx"
#include "../model_extent.hxx"
#include "ssi_internal.hxx"

namespace {

// Bounds of the numerical loops (docs/intersections.md, "Bounds and budgets").
constexpr int relax_iterations = 60;
// The most steps one half of a branch may take. A branch cut short there would leave a partial
// curve that the Boolean or the blend above builds on: reaching it raises.
constexpr long default_march_step_budget = 20000;
constexpr int box_cut_iterations = 60;
// A stalled branch end this many resabs from a singular point of a surface is taken to run
// through it (the stall leaves it a few resabs short: docs/intersections.md).
constexpr double singular_snap_distance = 10.0;
// Subdivision: an initial grid of cells and the bound on the number of halvings below it
// (enough to take a cell across the model extent down to resabs).
constexpr int grid_cells = 16;
constexpr int max_depth = 64;
// The most surface samples one start-point search may take over both surfaces. A search of
// real work takes far fewer (docs/intersections.md); one that reaches the bound is lost in a
// region it cannot resolve (a degenerate stretch of a surface lying along the other), and
// raises rather than runs on.
constexpr long default_scan_sample_budget = 200000;
// A seed whose relaxation failed makes the seeds after it within this many resabs (or its own
// cell's size when larger) fail too: they start from the same place. The last few failures
// are kept, since a depth-first scan meets a bad spot in one run of cells.
constexpr double failed_seed_reach = 10.0;
constexpr std::size_t failed_seeds_kept = 64;
// Largest turn of the tangent per step (radians): the chord then lies within h * angle / 8 of
// the curve, well inside the fit tolerance for the steps allowed. Steps of a few resabs (tiny
// loops) may turn further while that chord error stays below a quarter of resabs, up to
// `max_small_turn`.
constexpr double max_turn = 0.08;
constexpr double max_small_turn = 0.6;
// A leaf cell of the start-point search is at most this fraction of the smaller radius of
// curvature of the two surfaces near it: a loop of either surface's size spans several leaves.
constexpr double leaf_per_radius = 0.25;
// Cells whose corners are all farther from the other surface than this multiple of their
// corner diagonal cannot meet it (the distance is 1-Lipschitz; the factor covers the bulge of
// a curved cell beyond its corners).
constexpr double lipschitz_margin = 1.5;

// The point with its tangent turned to run along the direction of travel t (the relaxation
// gives normal1 x normal2, which may run either way); t itself where the surfaces touch.
ssi_point along(ssi_point p, const unit_vector& t) {
    if (p.tangent.len_sq() == 0.0) p.tangent = t;
    else if (p.tangent % t < 0.0) p.tangent = -p.tangent;
    return p;
}

// The turn a step of length h may make (see max_turn).
double allowed_turn(double h) { return std::max(max_turn, std::min(max_small_turn, 2.0 * resabs / h)); }

// The smallest radius of curvature anywhere on the surface where the kind has one (a plane's
// is infinite, a sphere's its radius, a circular cylinder's its radius, a ring torus's the
// smaller of its tube radius and its hole's); negative for kinds where it varies without bound.
double uniform_radius(const surface& s) {
    switch (s.type()) {
    case plane_type: return INFINITY;
    case sphere_type: return std::fabs(static_cast<const sphere&>(s).radius());
    case cone_type: {
        const cone& c = static_cast<const cone&>(s);
        if (!c.cylinder()) return -1.0;
        const double a = c.major_axis().len(), b = a * c.radius_ratio();
        return std::min(a, b) * std::min(a, b) / std::max(a, b);  // the ellipse's tightest bend
    }
    case torus_type: {
        const torus& t = static_cast<const torus&>(s);
        if (t.shape() != torus_ring) return -1.0;
        const double r = std::fabs(t.minor_radius());
        return std::min(r, t.major_radius() - r);
    }
    default: return -1.0;
    }
}

// Where a parametric surface's first derivatives are (nearly) parallel, as along the side of a
// patch whose cross derivative vanishes there, its curvature from them is noise and says
// nothing of how the surface bends: it must not bound steps or leaf cells to resabs.
constexpr double degenerate_sine = 1e-6;
constexpr double degenerate_radius = 10.0;
// A parameter boundary line whose direction stands off the other surface's tangent plane by no
// more than this sine lies in that surface (where its point does).
constexpr double side_in_surface_sine = 1e-3;
bool degenerate_at(const surface& s, const par_pos& uv) {
    if (!s.parametric()) return false;
    position p;
    vector d[2];
    s.eval(uv, p, d);
    const double scale = d[0].len() * d[1].len();
    return (d[0] * d[1]).len() <= degenerate_sine * scale;
}

// The smaller radius of curvature of a surface at uv (infinite where it is flat, and where a
// parametric surface is degenerate, see degenerate_at).
double curvature_radius(const surface& s, const par_pos& uv) {
    if (const double uniform = uniform_radius(s); uniform >= 0.0) return uniform;
    if (degenerate_at(s, uv)) return INFINITY;
    const surf_princurv c = s.eval_prin_curv(uv);
    const double k = std::max(std::fabs(c.cur1), std::fabs(c.cur2));
    const double radius = k > 0.0 ? 1.0 / k : INFINITY;
    // A parametric surface bending tighter than a few resabs is one near such a degenerate
    // stretch (no model feature is that small): its curvature there bounds nothing either.
    return s.parametric() && radius < degenerate_radius * resabs ? INFINITY : radius;
}

// Whether p, a point of the parametric surface s at uv, lies at a parameter boundary line of s
// (a bounded, non-periodic, non-singular end) that lies in the other surface there: `radius`
// is then the line's own radius of curvature and `direction` its unit direction (at a corner,
// where two such lines meet, the smaller radius, and the direction of the line most nearly
// along `travel` when given, that line's point in `on_side`). A curve found there runs along
// the line. Where the patch leaves the other surface with no derivative across it (touching it
// along the side) it bends away sharply, and steps and leaf cells bounded by that bend took a
// ten-thousandth of the side each (7,186 steps along a side of length 2); the curve follows
// the side, and the turn test bounds its steps by its own turn.
bool side_in_other_surface(const surface& s, const par_pos& uv, const position& p, const surface& other,
                           double& radius, vector* direction = nullptr, const vector* travel = nullptr,
                           par_pos* on_side = nullptr) {
    if (!s.parametric()) return false;
    bool found = false;
    double best_along = -1.0;
    const double coords[2] = {uv.u, uv.v};
    for (int dir = 0; dir < 2; ++dir) {
        const bool periodic = dir == 0 ? s.periodic_u() : s.periodic_v();
        const interval r = dir == 0 ? s.param_range_u() : s.param_range_v();
        if (periodic || !r.finite()) continue;
        for (double end : {r.start_pt(), r.end_pt()}) {
            // A point within 10 resabs of the line lies within a thousandth of the range of it
            // in parameter unless the surface's rate across the line is below 1e-2 over the
            // range's length; the test costs an evaluation only in that band.
            if (std::fabs(coords[dir] - end) > 1e-3 * r.length() || (dir == 0 ? s.singular_u(end) : s.singular_v(end)))
                continue;
            const par_pos on = dir == 0 ? par_pos(end, uv.v) : par_pos(uv.u, end);
            position side;
            vector d1[2], d2[3];
            s.eval(on, side, d1, d2);
            // The point lies at the side in space (its parameter across the side is found only
            // to about the root of resabs where the surfaces touch along it).
            if ((p - side).len() > singular_snap_distance * resabs) continue;
            // Along a line of constant u (dir 0) the side runs with v.
            const vector& along = d1[1 - dir];
            const vector& bend = d2[dir == 0 ? 2 : 0];
            const double speed = along.len();
            if (!(speed > resmch)) continue;
            position foot;
            unit_vector normal;
            other.point_perp(side, foot, normal);
            if ((foot - side).len() > resabs || std::fabs(normal % along) > side_in_surface_sine * speed) continue;
            // Not only touching the other surface there: the line's points a thousandth of its
            // range either way lie in it too (a trough's end line touches the plane it rests on
            // at one point).
            const interval line = dir == 0 ? s.param_range_v() : s.param_range_u();
            bool lies_in = true;
            for (double sign : {-1.0, 1.0}) {
                const double at = (dir == 0 ? on.v : on.u) + sign * 1e-3 * line.length();
                if (line.finite() && !line.contains(at, 0.0)) continue;
                const position q = s.eval_position(dir == 0 ? par_pos(end, at) : par_pos(at, end));
                other.point_perp(q, foot);
                lies_in = lies_in && (foot - q).len() <= resabs;
            }
            if (!lies_in) continue;
            const double k = (along * bend).len() / (speed * speed * speed);
            const double line_radius = k > 0.0 ? 1.0 / k : INFINITY;
            radius = found ? std::min(radius, line_radius) : line_radius;
            const double alignment = travel != nullptr ? std::fabs(*travel % along) / speed : 0.0;
            if (direction != nullptr && alignment > best_along) {
                *direction = along / speed;
                best_along = alignment;
                if (on_side != nullptr) *on_side = on;
            }
            found = true;
        }
    }
    return found;
}

// The radius of curvature that bounds the steps and leaf cells at p, a point of s (at uv) and of
// the other surface: the surface's, or at a side of s lying in the other surface the side's,
// as the curve runs along it there.
double curvature_radius(const surface& s, const par_pos& uv, const position& p, const surface& other) {
    if (double side = 0.0; side_in_other_surface(s, uv, p, other, side)) return side;
    return curvature_radius(s, uv);
}

// Solves (J^T J + lambda I) x = J^T r for the three rows of J, a damped least-squares step
// that equals the Newton step when J is regular and stays finite where the surfaces touch.
vector damped_solve(const vector rows[3], const double rhs[3]) {
    double a[3][3] = {};
    double b[3] = {};
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 3; ++i) {
            b[i] += rows[k][i] * rhs[k];
            for (int j = 0; j < 3; ++j) a[i][j] += rows[k][i] * rows[k][j];
        }
    double lambda = 1e-12 * (a[0][0] + a[1][1] + a[2][2]) + 1e-300;
    for (int i = 0; i < 3; ++i) a[i][i] += lambda;
    auto det3 = [](double m[3][3]) {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
               m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    double d = det3(a);
    if (d == 0.0) return vector();
    double x[3];
    for (int c = 0; c < 3; ++c) {
        double m[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) m[i][j] = j == c ? b[i] : a[i][j];
        x[c] = det3(m) / d;
    }
    return vector(x[0], x[1], x[2]);
}

double distance_to_segment(const position& p, const position& a, const position& b) {
    return (p - closest_point_on_segment(p, a, b)).len();
}

struct sample {
    par_pos uv;
    position p;
    double f;
    par_pos foot_uv;  // the foot on the other surface
};

double max_abs_of(const sample c[4]) {
    double m = 0.0;
    for (int k = 0; k < 4; ++k) m = std::max(m, std::fabs(c[k].f));
    return m;
}

// Whether the signed distance's change of sign between samples a and b can be a crossing of
// the other surface. The distance to a surface is 1-Lipschitz, so a zero between them needs
// |f(a)| + |f(b)| no larger than the path between them (the margin covers a curved cell's edge
// beyond its chord). Larger values are a jump of the sign alone: where the foot of the samples
// moves from one side of a surface to the other without crossing it (points inside an apple
// torus's tube find their feet at its two axis points, whose normals point opposite ways), and
// halving the cells along such a line down to the leaf finds nothing there.
bool sign_change_crosses(const sample& a, const sample& b) {
    if ((a.f <= 0.0) == (b.f <= 0.0)) return false;
    return std::fabs(a.f) + std::fabs(b.f) <= lipschitz_margin * (a.p - b.p).len() + 2.0 * resabs;
}

box corner_box(const sample c[4]) { return box(c[0].p) | box(c[1].p) | box(c[2].p) | box(c[3].p); }

par_pos mid_uv(const sample c[4]) { return par_pos(0.5 * (c[0].uv.u + c[2].uv.u), 0.5 * (c[0].uv.v + c[2].uv.v)); }

// The leaf size of the start-point search at a sample of surface a (its foot on b).
double leaf_size(const surface& a, const surface& b, const sample& near) {
    const double radius =
        std::min(curvature_radius(a, near.uv, near.p, b), curvature_radius(b, near.foot_uv, near.p, a));
    return std::max(leaf_per_radius * radius, resabs);
}

}  // namespace

long& ssi_scan_sample_budget() {
    static long budget = default_scan_sample_budget;
    return budget;
}

long& ssi_march_step_budget() {
    static long budget = default_march_step_budget;
    return budget;
}

int& ssi_touch_snap_step_budget() {
    static int budget = 20;
    return budget;
}

SSI::SSI(const surface& surf1, const surface& surf2, const box& region, double offset1, double offset2)
    : surf_{&surf1, &surf2}, offset_{offset1, offset2} {
    // The surfaces' boxes grow by resabs so that a flat box (a plane's along its normal) still
    // holds points computed to rounding.
    box b1 = surf1.bound(par_box()).enlarged(std::fabs(offset1) + resabs);
    box b2 = surf2.bound(par_box()).enlarged(std::fabs(offset2) + resabs);
    work_box_ = region & b1 & b2;
    if (!work_box_.empty() && !work_box_.finite()) {
        interval cube(-model_extent, model_extent);
        work_box_ &= box(cube, cube, cube);
    }
    // The step is bounded by the box only so that a straight branch reaches it in a few
    // dozen steps; the surfaces' curvature bounds it where they bend (local_step).
    max_step_ = work_box_.empty() ? 0.0 : work_box_.diagonal() / 16.0;
}

double SSI::local_radius(const ssi_point& p) const {
    // An offset surface bends less or more by its offset; the unoffset radius is near enough
    // to bound the step, and a concave offset is caught by the turn test.
    return std::min(curvature_radius(*surf_[0], p.uv1, p.pos, *surf_[1]),
                    curvature_radius(*surf_[1], p.uv2, p.pos, *surf_[0]));
}

vector SSI::side_direction(ssi_point& p, const vector& travel) const {
    for (int k = 0; k < 2; ++k) {
        double radius = 0.0;
        vector direction;
        par_pos on;
        if (offset_[0] == 0.0 && offset_[1] == 0.0 &&
            side_in_other_surface(*surf_[k], k == 0 ? p.uv1 : p.uv2, p.pos, *surf_[1 - k], radius, &direction,
                                  &travel, &on)) {
            // The point moves onto the side, where the intersection is: where the surfaces
            // touch along it the relaxation settles anywhere within about the root of resabs
            // across it, and a curve fitted through such points strayed 4e-6 off the side.
            const position at = surf_[k]->eval_position(on);
            (k == 0 ? p.uv1 : p.uv2) = on;
            par_pos& other_uv = k == 0 ? p.uv2 : p.uv1;
            other_uv = surf_[1 - k]->param(at, &other_uv);
            p.pos = at;
            return direction;
        }
    }
    return vector();
}

double SSI::local_step(const ssi_point& p) const {
    const double radius = local_radius(p);
    double cap = max_turn * radius;
    if (cap < 4.0 * resabs) cap = std::min(max_small_turn * radius, 4.0 * resabs);
    return std::min(max_step_, std::max(cap, resabs));
}

bool SSI::relax(const position& p, ssi_point& out, const vector* plane_normal, const ssi_point* guess,
                double trust) const {
    return ssi_relax(*surf_[0], offset_[0], *surf_[1], offset_[1], p, out, plane_normal, guess,
                     std::max(std::min(trust, max_step_), resabs));
}

namespace {

double offset_distance(const surface& s, double offset, const position& p, const par_pos* guess,
                       par_pos& uv, unit_vector& normal) {
    position foot;
    s.point_perp(p, foot, normal, guess, &uv);
    vector off = p - foot;
    if (normal.len_sq() < 0.5) {
        // No normal at the foot (an apex): the distance itself.
        double len = off.len();
        normal = len > 0.0 ? unit_vector(off) : unit_vector(0, 0, 1);
        return len - offset;
    }
    // Beyond a parameter boundary the foot is clamped to the boundary and the offset is not
    // along the normal: the whole distance counts, so no point off the patch passes as on it.
    double along = off % normal;
    return (along < 0.0 ? -off.len() : off.len()) - offset;
}

}  // namespace

double SSI::signed_distance(int which, const position& p, const par_pos* guess, par_pos& uv,
                            unit_vector& normal) const {
    return offset_distance(*surf_[which], offset_[which], p, guess, uv, normal);
}

bool SSI::nearpoint(const position& p, ssi_point& out, const vector* plane_normal,
                    const ssi_point* guess) const {
    return ssi_relax(*surf_[0], offset_[0], *surf_[1], offset_[1], p, out, plane_normal, guess,
                     max_step_ > 0.0 ? max_step_ : 1.0);
}

bool ssi_relax(const surface& s1, double offset1, const surface& s2, double offset2, const position& p,
               ssi_point& out, const vector* plane_normal, const ssi_point* guess, double trust) {
    position q = p;
    par_pos g1 = guess ? guess->uv1 : par_pos(), g2 = guess ? guess->uv2 : par_pos();
    const par_pos* pg1 = guess ? &g1 : nullptr;
    const par_pos* pg2 = guess ? &g2 : nullptr;
    unit_vector plane_dir;
    if (plane_normal && plane_normal->len_sq() > 0.0) plane_dir = unit_vector(*plane_normal);
    bool use_plane = plane_normal && plane_normal->len_sq() > 0.0;
    double f1 = 0.0, f2 = 0.0;
    unit_vector n1, n2;
    par_pos uv1, uv2;
    const double conv = 0.01 * resabs;
    bool converged = false;
    for (int it = 0; it < relax_iterations; ++it) {
        f1 = offset_distance(s1, offset1, q, pg1, uv1, n1);
        f2 = offset_distance(s2, offset2, q, pg2, uv2, n2);
        g1 = uv1;
        g2 = uv2;
        pg1 = &g1;
        pg2 = &g2;
        vector rows[3] = {n1, n2, vector()};
        double rhs[3] = {-f1, -f2, 0.0};
        if (use_plane) {
            rows[2] = plane_dir;
            rhs[2] = -((q - p) % plane_dir);
        } else {
            vector t = n1 * n2;
            rows[2] = t.len_sq() > 1e-20 ? vector(unit_vector(t)) : vector(perpendicular(n1));
        }
        vector step = damped_solve(rows, rhs);
        if (step.len() > trust) step = (trust / step.len()) * step;
        if (std::fabs(f1) <= conv && std::fabs(f2) <= conv && step.len() <= conv) {
            converged = true;  // the feet, normals and distances are those of q
            break;
        }
        q += step;
    }
    if (!converged) {
        f1 = offset_distance(s1, offset1, q, pg1, uv1, n1);
        f2 = offset_distance(s2, offset2, q, pg2, uv2, n2);
    }
    out.pos = q;
    out.uv1 = uv1;
    out.uv2 = uv2;
    vector t = n1 * n2;
    out.tangent = t.len() > 1e-9 ? vector(unit_vector(t)) : vector();
    return std::fabs(f1) <= 0.5 * resabs && std::fabs(f2) <= 0.5 * resabs;
}

bool SSI::on_boundary(int which, const par_pos& uv) const {
    const surface& s = *surf_[which];
    double coords[2] = {uv.u, uv.v};
    for (int dir = 0; dir < 2; ++dir) {
        bool periodic = dir == 0 ? s.periodic_u() : s.periodic_v();
        interval r = dir == 0 ? s.param_range_u() : s.param_range_v();
        if (periodic || !r.finite()) continue;
        double eps = 1e-9 * std::max(1.0, r.length());
        for (double end : {r.start_pt(), r.end_pt()}) {
            bool singular = dir == 0 ? s.singular_u(end) : s.singular_v(end);
            if (!singular && std::fabs(coords[dir] - end) <= eps) return true;
        }
    }
    return false;
}

namespace {

// A branch that reaches a surface's parameter boundary ends there only when it runs on out of
// the range: one that runs along the boundary (a patch whose side lies in the other surface)
// goes on, or it was cut into pieces a step long with gaps between them. It leaves when its
// direction points out across the boundary by more than this sine.
constexpr double boundary_leaving_sine = 1e-3;

// The unit direction on the surface at uv, square to the boundary line at the end `end` of the
// parameter in direction `dir` (0 u, 1 v), pointing into the range; zero where the surface has
// no such direction there (its derivatives across and along the boundary parallel or vanishing,
// and the second derivative across no help either).
vector into_range(const surface& s, const par_pos& uv, int dir, bool at_start) {
    position p;
    vector d1[2], d2[3];
    s.eval(uv, p, d1, d2);
    const vector& along = d1[1 - dir];
    auto square_to_along = [&](vector w) {
        if (along.len_sq() > 0.0) w = w - ((w % along) / along.len_sq()) * along;
        return w;
    };
    vector across = square_to_along(d1[dir]);
    // Along a side where the cross derivative vanishes the surface leaves the side by its
    // second derivative across (to second order the same way from either end).
    if (across.len() <= degenerate_sine * std::max(along.len(), resmch)) {
        across = square_to_along(d2[dir == 0 ? 0 : 2]);
        return across.len() > resmch ? vector(normalise(across)) : vector();
    }
    return (at_start ? 1.0 : -1.0) * vector(normalise(across));
}

// Whether the direction t at uv, on a parameter boundary of s (not a singular one, nor a
// periodic direction's), points out of the parameter range across it.
bool leaves_range(const surface& s, const par_pos& uv, const vector& t) {
    const double coords[2] = {uv.u, uv.v};
    for (int dir = 0; dir < 2; ++dir) {
        const bool periodic = dir == 0 ? s.periodic_u() : s.periodic_v();
        const interval r = dir == 0 ? s.param_range_u() : s.param_range_v();
        if (periodic || !r.finite()) continue;
        const double eps = 1e-9 * std::max(1.0, r.length());
        for (bool at_start : {true, false}) {
            const double end = at_start ? r.start_pt() : r.end_pt();
            const bool singular = dir == 0 ? s.singular_u(end) : s.singular_v(end);
            if (singular || std::fabs(coords[dir] - end) > eps) continue;
            const vector inward = into_range(s, uv, dir, at_start);
            // No direction across the boundary to compare with: the branch ends there, as it
            // did before it could run along a boundary.
            if (inward.len_sq() == 0.0 || t % inward < -boundary_leaving_sine * t.len()) return true;
        }
    }
    return false;
}

}  // namespace

bool SSI::leaves_through_boundary(const ssi_point& p, const vector& t) const {
    return leaves_range(*surf_[0], p.uv1, t) || leaves_range(*surf_[1], p.uv2, t);
}

ssi_point SSI::cut_at_box(const ssi_point& inside, const ssi_point& outside) const {
    double lo = 0.0, hi = 1.0;
    vector chord = outside.pos - inside.pos;
    ssi_point best = inside;
    for (int it = 0; it < box_cut_iterations && (hi - lo) * chord.len() > 0.1 * resabs; ++it) {
        double mid = 0.5 * (lo + hi);
        ssi_point q;
        relax(inside.pos + mid * chord, q, &chord, &inside, chord.len());
        if (work_box_.contains(q.pos)) {
            lo = mid;
            best = q;
        } else {
            hi = mid;
        }
    }
    return best;
}

bool SSI::trace_one_way(const ssi_point& start, const vector& direction, std::vector<ssi_point>& out,
                        ssi_end_kind& how) const {
    // Below a step of resabs two points are one: the branch stops there (a tangent or branch
    // point).
    const double min_step = resabs;
    double h = local_step(start);
    ssi_point cur = start;
    unit_vector t(direction);
    unit_vector start_dir = t;
    for (long step = 0; step < ssi_march_step_budget(); ++step) {
        if (h < min_step) {
            how = ssi_end_stuck;
            return false;
        }
        ssi_point next;
        vector tv = t;
        if (!relax(cur.pos + h * t, next, &tv, &cur, h)) {
            // A step that failed on a boundary the branch runs along is only too long, until
            // it is as short as a step may be: then the branch ends there too.
            if ((on_boundary(0, next.uv1) || on_boundary(1, next.uv2)) &&
                (leaves_through_boundary(next, tv) || 0.5 * h < min_step)) {
                // The step left a surface's parameter range: bisect for the last point on it.
                ssi_point edge = cur;
                double lo = 0.0, hi = h;
                for (int it = 0; it < box_cut_iterations && hi - lo > 0.1 * resabs; ++it) {
                    double mid = 0.5 * (lo + hi);
                    ssi_point q;
                    if (relax(cur.pos + mid * t, q, &tv, &cur, h) && (q.pos - cur.pos) % t > 0.0) {
                        lo = mid;
                        edge = q;
                    } else {
                        hi = mid;
                    }
                }
                if (lo > 0.0) {
                    if (!work_box_.contains(edge.pos)) edge = cut_at_box(cur, edge);
                    if (const vector side = side_direction(edge, t); side.len_sq() > 0.0) edge.tangent = side;
                    out.push_back(along(edge, t));
                    how = work_box_.contains(edge.pos) ? ssi_end_boundary : ssi_end_box;
                    return false;
                }
            }
            h *= 0.5;
            continue;
        }
        vector chord = next.pos - cur.pos;
        if (chord % t <= 0.0 || chord.len() < 0.5 * min_step) {
            h *= 0.5;
            continue;
        }
        unit_vector tn = next.tangent.len_sq() > 0.0 ? unit_vector(next.tangent) : unit_vector(chord);
        // At a side of a patch lying in the other surface the curve is the side: the point is
        // the side's and its direction the side's (where the surfaces touch along it the
        // normals' cross product is noise).
        if (const vector side = side_direction(next, t); side.len_sq() > 0.0) tn = unit_vector(side);
        if (tn % t < 0.0) tn = -tn;
        double turn = std::acos(std::clamp(tn % t, -1.0, 1.0));
        double chord_turn = std::acos(std::clamp(unit_vector(chord) % t, -1.0, 1.0));
        const double allowed = allowed_turn(h);
        if (std::max(turn, chord_turn) > allowed) {
            h *= 0.5;
            continue;
        }
        // Closed loop: the new chord passes the start again, running the same way.
        if (out.size() >= 3 && (chord % start_dir) > 0.0 &&
            distance_to_segment(start.pos, cur.pos, next.pos) < std::max(0.3 * h, resabs)) {
            how = ssi_end_closed;
            return true;
        }
        if (!work_box_.contains(next.pos)) {
            out.push_back(along(cut_at_box(cur, next), t));
            how = ssi_end_box;
            return false;
        }
        next.tangent = tn;
        out.push_back(next);
        if ((on_boundary(0, next.uv1) || on_boundary(1, next.uv2)) && leaves_through_boundary(next, tn)) {
            how = ssi_end_boundary;
            return false;
        }
        cur = next;
        t = tn;
        if (std::max(turn, chord_turn) < allowed / 3.0) h = std::min(1.5 * h, local_step(cur));
        else h = std::min(h, local_step(cur));
    }
    how = ssi_end_step_bound;
    sys_error(surf_surf_errmod.message_code(3), "a branch of a surface intersection reached its bound of marching steps");
}

namespace {

// The branch's direction at an end taken to a touch point, in the branch's direction of travel:
// the derivative there of the parabola through the end and the two points before it
// (parameterised by chord length). At the touch point the normals' cross product vanishes, and
// beside it (where the march stalled) it is rounding: the stalled point's tangent, kept, bent
// the spline's last span across onto the other branch that meets there (on the mirror round's
// end curve it crossed the round's spring, 0.028 off the curve). Points within `apart` of the
// one taken before are passed over (the stalled steps next to the end carry only rounding);
// the chord when fewer than three points are left, none when fewer than two.
vector tangent_arriving_at_end(const std::vector<ssi_point>& points, bool at_start, double apart) {
    const std::size_t n = points.size();
    position taken[3];
    int count = 0;
    for (std::size_t k = 0; k < n && count < 3; ++k) {
        const position& p = at_start ? points[k].pos : points[n - 1 - k].pos;
        if (count == 0 || (p - taken[count - 1]).len() > apart) taken[count++] = p;
    }
    if (count < 2) return vector();
    const vector last = taken[0] - taken[1];
    const double h2 = last.len();
    vector direction = last / h2;
    if (count == 3) {
        const vector before = taken[1] - taken[2];
        const double h1 = before.len();
        direction = direction + (h2 / (h1 + h2)) * (direction - before / h1);
    }
    if (!(direction.len() > 0.0)) return vector();
    const vector unit = direction / direction.len();
    return at_start ? -unit : unit;
}

}  // namespace

namespace {

// A touch-point snap whose Newton steps ran out while still within reach of the end (a touch
// point lies there, but the end stays where the march stalled, up to the reach from it): the
// geometry warning NO_CONVERGENCE, so the end is never left short of the point silently. Steps
// that wandered beyond the reach found no touch point near the end: nothing to report.
void report_unsettled_touch_snap(const position& last, const position& end, double reach) {
    if ((last - end).len() > reach) return;
    sys_warning(geometry_errmod.message_code(GEOMETRY_NO_CONVERGENCE));
}

}  // namespace

void SSI::snap_to_singular_point(ssi_point& end) const {
    // Marching stalls a few steps of resabs short of a point where a surface has no normal
    // (its step halves below resabs as the relaxation loses its hold): a branch ending there
    // runs through that point, which the other surface passes through.
    const double reach = singular_snap_distance * resabs;
    for (int k = 0; k < 2; ++k) {
        if (offset_[k] != 0.0) continue;
        for (const position& p : singular_points(*surf_[k])) {
            if ((p - end.pos).len() > reach || (p - end.pos).len() == 0.0) continue;
            position foot;
            surf_[1 - k]->point_perp(p, foot);
            if ((foot - p).len() > resabs + std::fabs(offset_[1 - k])) continue;
            end.uv1 = surf_[0]->param(p, &end.uv1);
            end.uv2 = surf_[1]->param(p, &end.uv2);
            end.pos = p;
            return;
        }
    }
}

void SSI::snap_to_touch_point(ssi_point& end) const {
    // Where the two surfaces touch, the branches of their intersection meet (a loop starts and
    // ends there), and marching stalls a few resabs short of the point, as at a singular point.
    // The touch point is where surface 2's normal lies across both of surface 1's parameter
    // directions: Newton steps on surface 1's parameters, the Jacobian by central differences.
    if (offset_[0] != 0.0 || offset_[1] != 0.0) return;
    const surface& s1 = *surf_[0];
    const surface& s2 = *surf_[1];
    const double reach = singular_snap_distance * resabs;
    auto residual = [&](const par_pos& uv, double f[2], position* at) {
        position p;
        vector d[2];
        s1.eval(uv, p, d);
        const unit_vector n2 = s2.point_normal(p);
        f[0] = d[0] % n2;
        f[1] = d[1] % n2;
        if (at != nullptr) *at = p;
        return d[0].len() > resmch && d[1].len() > resmch ? std::min(d[0].len(), d[1].len()) : 0.0;
    };
    par_pos uv = s1.param(end.pos, &end.uv1);
    position at;
    bool converged = false;
    for (int step = 0; step < ssi_touch_snap_step_budget() && !converged; ++step) {
        double f[2];
        const double speed = residual(uv, f, &at);
        if (speed == 0.0) return;
        // Steps of a hundredth of reach in space: the residual is smooth on that scale.
        const double h = 0.01 * reach / speed;
        double jac[2][2];
        for (int k = 0; k < 2; ++k) {
            par_pos up = uv, down = uv;
            (k == 0 ? up.u : up.v) += h;
            (k == 0 ? down.u : down.v) -= h;
            double fu[2], fd[2];
            residual(up, fu, nullptr);
            residual(down, fd, nullptr);
            jac[0][k] = (fu[0] - fd[0]) / (2 * h);
            jac[1][k] = (fu[1] - fd[1]) / (2 * h);
        }
        const double det = jac[0][0] * jac[1][1] - jac[0][1] * jac[1][0];
        if (!(std::fabs(det) > resmch)) return;  // touching along a curve, or no touch here
        const double du = (f[0] * jac[1][1] - f[1] * jac[0][1]) / det;
        const double dv = (jac[0][0] * f[1] - jac[1][0] * f[0]) / det;
        uv = par_pos(uv.u - du, uv.v - dv);
        converged = std::hypot(du, dv) * speed < 1e-3 * resabs;
    }
    if (!converged) {
        report_unsettled_touch_snap(s1.eval_position(uv), end.pos, reach);
        return;
    }
    double f[2];
    residual(uv, f, &at);
    if ((at - end.pos).len() > reach || (at - end.pos).len() == 0.0) return;
    position foot;
    s2.point_perp(at, foot);
    if ((foot - at).len() > 0.5 * resabs) return;
    if ((s1.point_normal(at) * s2.point_normal(at)).len() > resnor) return;
    end.uv1 = uv;
    end.uv2 = s2.param(at, &end.uv2);
    end.pos = at;
}

ssi_branch SSI::march(const ssi_point& start) const {
    ssi_branch b;
    auto touching = [&](const ssi_point& p) {
        // No direction to march: the branch is the point where the surfaces touch.
        ssi_branch t;
        t.points.push_back(p);
        t.points.back().tangent = vector();
        t.tangent = true;
        t.start_end = t.end_end = ssi_end_stuck;
        return t;
    };
    vector t = start.tangent;
    // A start at a side of a patch lying in the other surface runs along the side.
    ssi_point at_side = start;
    if (const vector side = side_direction(at_side, t); side.len_sq() > 0.0) t = t % side < 0.0 ? -side : side;
    if (t.len_sq() == 0.0) return touching(start);
    std::vector<ssi_point> forward{start};
    ssi_end_kind how_forward = ssi_end_closed;
    if (trace_one_way(start, t, forward, how_forward)) {
        b.points = std::move(forward);
        b.closed = true;
        return b;
    }
    std::vector<ssi_point> backward{start};
    ssi_end_kind how_backward = ssi_end_closed;
    if (trace_one_way(start, -t, backward, how_backward)) {
        // The forward half stuck within a step of the start (beside a point without normal,
        // a spline's pole), and the backward half came round the whole loop to the start: the
        // branch is that loop, turned to run along t (the stub is on it). Taken as open, it
        // ran from the start round to the point it stuck at beside the start, the inner
        // equator of a spline torus pinched at it, whose end was read as a touch outside a face.
        b.points.assign(backward.rbegin(), backward.rend());
        for (ssi_point& p : b.points) p.tangent = -p.tangent;
        b.closed = true;
        return b;
    }
    if (forward.size() == 1 && backward.size() == 1) return touching(start);
    // Both halves stalled a few resabs either side of a spline's pole (the relaxation loses its
    // hold where the normal is not defined), and the loop passes through it, as the inner
    // equator of a torus pinched to a point on its seam does: the branch is that loop, closed at
    // the pole, from it round to it. (Singular points of the analytic kinds end and split their
    // branches instead.)
    if (how_forward == ssi_end_stuck && how_backward == ssi_end_stuck && forward.size() > 1 && backward.size() > 1) {
        const double reach = singular_snap_distance * resabs;
        for (int k = 0; k < 2 && !b.closed; ++k) {
            if (offset_[k] != 0.0 || surf_[k]->type() != spline_type) continue;
            for (const position& q : points_without_normal(*surf_[k])) {
                if ((q - forward.back().pos).len() > reach || (q - backward.back().pos).len() > reach) continue;
                ssi_point at = forward.back();
                at.uv1 = surf_[0]->param(q, &at.uv1);
                at.uv2 = surf_[1]->param(q, &at.uv2);
                at.pos = q;
                at.tangent = -backward.back().tangent;
                b.points.push_back(at);
                for (auto p = backward.rbegin(); p != backward.rend() - 1; ++p) {
                    b.points.push_back(*p);
                    b.points.back().tangent = -p->tangent;
                }
                b.points.insert(b.points.end(), forward.begin(), forward.end());
                b.closed = true;
                break;
            }
        }
        if (b.closed) return b;
    }
    // The backward half was traced against the curve: its tangents turn to run with it.
    b.points.assign(backward.rbegin(), backward.rend() - 1);
    for (ssi_point& p : b.points) p.tangent = -p.tangent;
    b.points.insert(b.points.end(), forward.begin(), forward.end());
    b.start_end = how_backward;
    b.end_end = how_forward;
    // A branch stalled, or cut by the box, beside a point where the surfaces touch (the box of
    // a face that the other surface touches on its boundary) runs to that point.
    for (bool at_start : {true, false}) {
        const ssi_end_kind how = at_start ? b.start_end : b.end_end;
        if (how != ssi_end_stuck && how != ssi_end_box) continue;
        ssi_point& end = at_start ? b.points.front() : b.points.back();
        const position before = end.pos;
        if (how == ssi_end_stuck) snap_to_singular_point(end);
        if ((end.pos - before).len() == 0.0) {
            snap_to_touch_point(end);
            if ((end.pos - before).len() > 0.0) end.tangent = tangent_arriving_at_end(b.points, at_start, singular_snap_distance * resabs);
        }
    }
    return b;
}

namespace {

// Segments of a branch are tried in runs of 16 behind the box of each run (grown by the run's
// own closeness tolerance), so that a point far from a branch costs one box test per run.
constexpr std::size_t segment_run = 16;

std::size_t segment_count(const ssi_branch& b) {
    return b.points.size() < 2 ? 0 : b.closed ? b.points.size() : b.points.size() - 1;
}

}  // namespace

void SSI::index_branches(const std::vector<ssi_branch>& found) const {
    if (run_boxes_.size() > found.size()) run_boxes_.clear();
    while (run_boxes_.size() < found.size()) {
        const ssi_branch& b = found[run_boxes_.size()];
        const auto& pts = b.points;
        std::vector<box> boxes;
        for (std::size_t first = 0; first < segment_count(b); first += segment_run) {
            const std::size_t last = std::min(segment_count(b), first + segment_run);
            box reach(pts[first].pos);
            double longest = 0.0;
            for (std::size_t i = first; i < last; ++i) {
                const position& e = pts[(i + 1) % pts.size()].pos;
                reach = reach | box(e);
                longest = std::max(longest, (e - pts[i].pos).len());
            }
            boxes.push_back(reach.enlarged(0.02 * longest + 2.0 * resabs));
        }
        run_boxes_.push_back(std::move(boxes));
    }
}

bool SSI::near_branch_within(const ssi_point& p, const std::vector<ssi_branch>& found, double tol) const {
    return near_any_segment(p, found, tol, 0.0);
}

bool SSI::near_branch(const ssi_point& p, const std::vector<ssi_branch>& found) const {
    // A point of a traced branch lies within the chord error of its segment (a hundredth of
    // the step, or a quarter of resabs for the short steps of small loops) and the relaxation
    // tolerance.
    return near_any_segment(p, found, 2.0 * resabs, 0.02);
}

bool SSI::near_any_segment(const ssi_point& p, const std::vector<ssi_branch>& found, double tol,
                           double per_length) const {
    index_branches(found);
    for (std::size_t k = 0; k < found.size(); ++k) {
        const ssi_branch& b = found[k];
        const auto& pts = b.points;
        if (pts.size() == 1 && (pts[0].pos - p.pos).len() < tol) return true;
        const std::vector<box>& boxes = run_boxes_[k];
        for (std::size_t r = 0; r < boxes.size(); ++r) {
            if (!boxes[r].contains(p.pos, tol)) continue;
            const std::size_t first = r * segment_run, last = std::min(segment_count(b), first + segment_run);
            for (std::size_t i = first; i < last; ++i) {
                const position& a = pts[i].pos;
                const position& e = pts[(i + 1) % pts.size()].pos;
                if (distance_to_segment(p.pos, a, e) < tol + per_length * (e - a).len()) return true;
            }
        }
    }
    return false;
}

void SSI::scan(const std::function<bool(const position&, double)>& skip_cell,
               const std::function<void(const position&, double)>& seed,
               const std::function<bool(const position&, double)>& skip_spot) const {
    if (work_box_.empty()) return;
    long samples = 0;
    for (int a = 0; a < 2; ++a) {
        const surface& sa = *surf_[a];
        int b = 1 - a;
        // A loop has one size in model space whichever surface's parameters find it, so the
        // scan of one surface suffices when inverting onto the other is costly (a spline's
        // inversion searches globally): the spline side is scanned against the analytic one.
        if (surf_[b]->parametric() && (!sa.parametric() || a == 1)) continue;
        par_box range = sa.param_range(&work_box_);
        if (!range.u_range().finite() || !range.v_range().finite()) continue;
        auto make = [&](const par_pos& uv) {
            if (++samples > ssi_scan_sample_budget())
                sys_error(surf_surf_errmod.message_code(3),
                          "the start-point search of a surface intersection ran out of samples");
            sample s;
            s.uv = uv;
            sa.eval(uv, s.p);
            if (offset_[a] != 0.0) s.p += offset_[a] * sa.eval_normal(uv);
            unit_vector n;
            s.f = signed_distance(b, s.p, nullptr, s.foot_uv, n);
            return s;
        };
        const surface& sb = *surf_[b];
        // Cells are scanned depth first; corners c[0..3] at (u0,v0), (u1,v0), (u1,v1), (u0,v1).
        // A cell is halved across its longer side in model space (both sides when they are
        // alike), so cells stay about square however the parameters stretch.
        auto scan_cell = [&](auto& self, const sample c[4], int depth) -> void {
            double diam = std::max((c[0].p - c[2].p).len(), (c[1].p - c[3].p).len());
            bool change = false;
            double min_abs = std::fabs(c[0].f);
            int nearest = 0;
            for (int k = 0; k < 4; ++k) {
                if (std::fabs(c[k].f) < min_abs) min_abs = std::fabs(c[k].f), nearest = k;
                for (int j = 0; j < k; ++j) change = change || sign_change_crosses(c[j], c[k]);
            }
            if (!change && min_abs > lipschitz_margin * diam + resabs) return;
            // Nor can a cell whose points all lie outside the working box (the cell's part of
            // the surface bulges beyond its corners' box by less than the same margin).
            if (!(corner_box(c).enlarged(lipschitz_margin * diam + resabs) && work_box_)) return;
            const sample& near = c[nearest];
            if (skip_spot && skip_spot(interpolate(0.5, c[0].p, c[2].p), diam)) return;
            // A cell whose corners and middle all lie on the other surface (within resabs) is
            // where the surfaces touch or coincide: halving it finds nothing but the same
            // contact again (across a tangency along a line every cell down to the leaf would
            // be halved), so it is a leaf seeded from its nearest corner. Sign changes at
            // this distance are noise.
            if (max_abs_of(c) <= resabs && std::fabs(make(mid_uv(c)).f) <= resabs) {
                const bool small = diam <= leaf_size(sa, sb, near) / leaf_per_radius;
                if (!(small && skip_cell(interpolate(0.5, c[0].p, c[2].p), diam))) seed(near.p, diam);
                return;
            }
            const double leaf = leaf_size(sa, sb, near);
            // A cell no larger than the surfaces' radius of curvature through which a traced
            // branch passes holds that branch only (a second one would need a tighter bend).
            position centre = interpolate(0.5, c[0].p, c[2].p);
            if (diam <= leaf / leaf_per_radius && skip_cell(centre, diam)) return;
            if (diam > leaf && depth < max_depth) {
                const double along_u = std::max((c[1].p - c[0].p).len(), (c[2].p - c[3].p).len());
                const double along_v = std::max((c[3].p - c[0].p).len(), (c[2].p - c[1].p).len());
                const double um = 0.5 * (c[0].uv.u + c[1].uv.u), vm = 0.5 * (c[0].uv.v + c[3].uv.v);
                if (along_u > 2.0 * along_v) {
                    sample s01 = make(par_pos(um, c[0].uv.v)), s23 = make(par_pos(um, c[2].uv.v));
                    const sample q0[4] = {c[0], s01, s23, c[3]}, q1[4] = {s01, c[1], c[2], s23};
                    self(self, q0, depth + 1);
                    self(self, q1, depth + 1);
                } else if (along_v > 2.0 * along_u) {
                    sample s12 = make(par_pos(c[1].uv.u, vm)), s30 = make(par_pos(c[0].uv.u, vm));
                    const sample q0[4] = {c[0], c[1], s12, s30}, q1[4] = {s30, s12, c[2], c[3]};
                    self(self, q0, depth + 1);
                    self(self, q1, depth + 1);
                } else {
                    sample s01 = make(par_pos(um, c[0].uv.v)), s12 = make(par_pos(c[1].uv.u, vm));
                    sample s23 = make(par_pos(um, c[2].uv.v)), s30 = make(par_pos(c[0].uv.u, vm));
                    sample mid = make(par_pos(um, vm));
                    const sample q0[4] = {c[0], s01, mid, s30}, q1[4] = {s01, c[1], s12, mid};
                    const sample q2[4] = {mid, s12, c[2], s23}, q3[4] = {s30, mid, s23, c[3]};
                    self(self, q0, depth + 1);
                    self(self, q1, depth + 1);
                    self(self, q2, depth + 1);
                    self(self, q3, depth + 1);
                }
                return;
            }
            // A leaf: seeds (a traced branch through it was skipped above).
            if (!change) {
                seed(near.p, diam);
                return;
            }
            // A seed on every edge the sign changes along, by linear interpolation of the
            // distances (the relaxation finishes it).
            for (int k = 0; k < 4; ++k) {
                const sample& s = c[k];
                const sample& e = c[(k + 1) % 4];
                if (!sign_change_crosses(s, e)) continue;
                double w = s.f == e.f ? 0.5 : s.f / (s.f - e.f);
                seed(interpolate(std::clamp(w, 0.0, 1.0), s.p, e.p), diam);
            }
        };
        double u0 = range.u_range().start_pt(), u1 = range.u_range().end_pt();
        double v0 = range.v_range().start_pt(), v1 = range.v_range().end_pt();
        std::vector<sample> grid((grid_cells + 1) * (grid_cells + 1));
        for (int i = 0; i <= grid_cells; ++i)
            for (int j = 0; j <= grid_cells; ++j)
                grid[i * (grid_cells + 1) + j] =
                    make(par_pos(u0 + (u1 - u0) * i / grid_cells, v0 + (v1 - v0) * j / grid_cells));
        for (int i = 0; i < grid_cells; ++i)
            for (int j = 0; j < grid_cells; ++j) {
                auto at = [&](int di, int dj) { return grid[(i + di) * (grid_cells + 1) + j + dj]; };
                const sample cell[4] = {at(0, 0), at(1, 0), at(1, 1), at(0, 1)};
                scan_cell(scan_cell, cell, 0);
            }
    }
}

std::vector<ssi_point> SSI::start_points() const {
    std::vector<ssi_point> found;
    scan([](const position&, double) { return false; },
         [&](const position& p, double diam) {
             ssi_point q;
             if (relax(p, q, nullptr, nullptr, 2.0 * diam) && work_box_.contains(q.pos, resabs)) found.push_back(q);
         });
    return found;
}

namespace {
struct failed_seed {
    position at;
    double reach;
};
}  // namespace

std::vector<ssi_branch> SSI::branches() const {
    std::vector<ssi_branch> found;
    run_boxes_.clear();
    if (work_box_.empty()) return found;
    auto start_from = [&](const ssi_point& s) {
        if (!work_box_.contains(s.pos, resabs) || near_branch(s, found)) return;
        found.push_back(march(s));
    };
    for (const position& h : help_points_) {
        ssi_point q;
        if (nearpoint(h, q)) start_from(q);
    }
    // Cells and seeds within a fraction of their cell's size of a traced branch belong to it:
    // the scan skips them instead of relaxing and testing each one.
    auto close_to_found = [&](const position& p, double reach) {
        ssi_point probe;
        probe.pos = p;
        return near_branch_within(probe, found, reach);
    };
    // A seed within its cell's size of a traced branch is that branch's (a second branch so
    // near would bend tighter than the surfaces do).
    std::vector<failed_seed> failed;
    // A cell no larger than a failed seed's reach, its centre within that reach, would only
    // seed there again.
    auto near_failure = [&](const position& p, double diam = 0.0) {
        for (const failed_seed& f : failed)
            if (diam <= f.reach && (f.at - p).len() <= f.reach) return true;
        return false;
    };
    scan([&](const position& centre, double diam) { return close_to_found(centre, 0.5 * diam); },
         [&](const position& p, double diam) {
             if (close_to_found(p, diam) || near_failure(p)) return;
             ssi_point q;
             if (relax(p, q, nullptr, nullptr, 2.0 * diam)) {
                 start_from(q);
                 return;
             }
             if (failed.size() == failed_seeds_kept) failed.erase(failed.begin());
             failed.push_back({p, std::max(diam, failed_seed_reach * resabs)});
         },
         [&](const position& centre, double diam) { return near_failure(centre, diam); });
    return without_retraced(std::move(found));
}

std::vector<ssi_branch> SSI::without_retraced(std::vector<ssi_branch> found) const {
    // A branch started from a seed that its earlier twin did not claim (near a surface
    // boundary, where the twin ended a little short) traces that twin again. It is dropped
    // when every point but its two ends (which stop where the boundary lets them) lies on an
    // earlier branch: within a hundredth of a segment's length (the chord's sag) and ten
    // resabs of its polyline.
    std::vector<ssi_branch> kept;
    for (ssi_branch& b : found) {
        index_branches(kept);
        std::size_t on_earlier = 0;
        for (const ssi_point& p : b.points) on_earlier += near_any_segment(p, kept, 10.0 * resabs, 0.01) ? 1 : 0;
        const bool retraced = !kept.empty() && b.points.size() >= 3 && on_earlier + 2 >= b.points.size();
        if (!retraced) kept.push_back(std::move(b));
    }
    index_branches(kept);
    return without_touches_on_curves(std::move(kept));
}

std::vector<ssi_branch> SSI::without_touches_on_curves(std::vector<ssi_branch> found) const {
    // A seed relaxed onto a traced curve where a surface's normal is not to be had (along a
    // patch's side whose cross derivative vanishes) has no direction and became a touching
    // point: it is a point of that curve, found first. Touching points on a curve of the same
    // intersection (within ten resabs of its polyline and a hundredth of a segment's length,
    // the chord's sag, as for a retraced branch) are dropped; a touch point of its own stays.
    std::vector<ssi_branch> curves;
    for (const ssi_branch& b : found)
        if (b.points.size() > 1) curves.push_back(b);
    if (curves.size() == found.size()) return found;
    run_boxes_.clear();
    index_branches(curves);
    std::vector<ssi_branch> kept;
    for (ssi_branch& b : found)
        if (b.points.size() > 1 || !near_any_segment(b.points.front(), curves, 10.0 * resabs, 0.01))
            kept.push_back(std::move(b));
    run_boxes_.clear();
    index_branches(kept);
    return kept;
}
