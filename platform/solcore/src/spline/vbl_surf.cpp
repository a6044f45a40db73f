// The n-sided vertex-blend surface: boundaries with their cross-tangent rules, the side-blended
// interpolation of their ribbons over the polygon, its B-spline approximation and its record.
#include "solcore/vbl_surf.hxx"

#include <cmath>

#include "curvix/bs3_surface.hxx"
#include "solcore/curve.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_save.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/save_errors.hxx"
#include "solcore/save_restore.hxx"
#include "solcore/spline_errors.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"

namespace {

[[noreturn]] void raise_bad(const char* detail) {
    sys_error(spline_errmod.message_code(SPLINE_BAD_SPLINE), detail);
}

constexpr double pi = 3.14159265358979323846;

struct approx_context {
    const VBL_SURF* surf;
    int* count;
    position centre;
};

position evaluate_for_fit(double u, double v, const void* context) {
    const auto* c = static_cast<const approx_context*>(context);
    if (c->count != nullptr) ++*c->count;
    return c->surf->exact_point(par_pos(u, v), c->centre);
}

// The patch is used only over its polygon (its faces are bounded by the side lines), so the
// fit is measured there and a little beyond, never in the corners of the parameter box where
// the blend of the sides runs wild and would ask for thousands of control points. The margin
// keeps the fit good where a side line's neighbourhood is sampled. See docs/geometry.md.
constexpr double polygon_fit_margin = 0.1;

bool inside_polygon(double u, double v, const void* context) {
    const int n = static_cast<const approx_context*>(context)->surf->n();
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * pi * i / n;
        if (u * std::cos(a) + v * std::sin(a) > 1.0 + polygon_fit_margin) return false;
    }
    return true;
}

}  // namespace

VBL_SURF::VBL_SURF(int n) {
    if (n < 2) raise_bad("an n-sided surface needs at least two sides");
    sides_.resize(n);
}

VBL_SURF::VBL_SURF(const VBL_SURF& other) : spl_sur(other), sides_(other.sides_.size()) {
    for (size_t i = 0; i < sides_.size(); ++i) copy_into(sides_[i], other.sides_[i]);
}

VBL_SURF::~VBL_SURF() {
    for (side& s : sides_) clear(s);
}

void VBL_SURF::clear(side& s) {
    delete s.c;
    delete s.pc;
    delete s.along;
    s = side();
}

void VBL_SURF::copy_into(side& to, const side& from) {
    clear(to);
    to = from;
    to.c = from.c != nullptr ? from.c->make_copy() : nullptr;
    to.pc = from.pc != nullptr ? new pcurve(*from.pc) : nullptr;
    to.along = from.along != nullptr ? from.along->make_copy() : nullptr;
}

VBL_SURF::side& VBL_SURF::start_side(int i, double fullness, int s0, int s1, const unit_vector* magic) {
    if (i < 0 || i >= n()) raise_bad("side index out of range");
    side& s = sides_[i];
    clear(s);
    s.set = true;
    s.fullness = fullness;
    s.s0 = s0;
    s.s1 = s1;
    if (magic != nullptr && magic->len() > 0.5) {
        s.has_magic = true;
        s.magic = *magic;
    }
    return s;
}

void VBL_SURF::set_geometry(int i, const curve& c, double t0, double t1, const pcurve& p, double fullness, int tangent,
                            int s0, int s1, const unit_vector* magic) {
    side& s = start_side(i, fullness, s0, s1, magic);
    s.c = c.make_copy();
    s.t0 = t0;
    s.t1 = t1;
    if (!is_null_ref(p) && !p.empty() && p.surf() != nullptr) {
        s.pc = new pcurve(p);
        s.along = p.surf()->make_copy();
    }
    s.rule = tangent && s.along != nullptr ? surface_normal : no_tangent;
}

void VBL_SURF::set_geometry(int i, const pcurve& p, int tangent, const curve* c, double fullness, int s0, int s1,
                            const unit_vector* magic) {
    side& s = start_side(i, fullness, s0, s1, magic);
    if (p.empty() || p.surf() == nullptr) raise_bad("a boundary parameter curve needs its surface");
    s.pc = new pcurve(p);
    s.along = p.surf()->make_copy();
    s.c = c != nullptr ? c->make_copy() : nullptr;
    const interval r = p.param_range();
    s.t0 = r.start_pt();
    s.t1 = r.end_pt();
    // The cross tangent of a parameter-curve side always lies in its surface; `tangent` only
    // says whether the surface must meet it smoothly.
    (void)tangent;
    s.rule = surface_normal;
}

void VBL_SURF::set_geometry(int i, const curve& c, double t0, double t1, double fullness, int tangent, int s0, int s1,
                            const unit_vector* magic) {
    side& s = start_side(i, fullness, s0, s1, magic);
    s.c = c.make_copy();
    s.t0 = t0;
    s.t1 = t1;
    s.rule = tangent && c.type() == ellipse_type ? curve_plane_normal : no_tangent;
}

void VBL_SURF::set_geometry(int i, const curve& c, double t0, double t1, const position& centre, double fullness,
                            int tangent, int s0, int s1, const unit_vector* magic) {
    set_geometry(i, c, t0, t1, fullness, tangent, s0, s1, magic);
    sides_[i].torus_centre = centre;
}

void VBL_SURF::set_geometry(int i, const curve& c, const unit_vector& normal, double t0, double t1, double fullness,
                            int tangent, int s0, int s1, const unit_vector* magic) {
    side& s = start_side(i, fullness, s0, s1, magic);
    s.c = c.make_copy();
    s.t0 = t0;
    s.t1 = t1;
    s.n0 = normal;
    s.rule = normal.len() > 0.5 ? fixed_normal : no_tangent;
    (void)tangent;
}

void VBL_SURF::set_geometry(int i, const position& p, const unit_vector& before, const unit_vector& after,
                            double fullness, int tangent, int s0, int s1, const unit_vector* magic) {
    side& s = start_side(i, fullness, s0, s1, magic);
    s.point = p;
    s.t0 = 0.0;
    s.t1 = 1.0;
    s.n0 = before;
    s.n1 = after;
    s.rule = tangent ? point_normals : no_tangent;
}

position VBL_SURF::side_point(const side& s, double t) const {
    if (s.c != nullptr) return s.c->eval_position(t);
    if (s.pc != nullptr && s.along != nullptr) {
        position p;
        s.along->eval(s.pc->eval_position(t), p);
        return p;
    }
    return s.point;
}

vector VBL_SURF::side_tangent(const side& s, double t) const {
    if (s.c != nullptr) return s.c->eval_deriv(t);
    if (s.pc != nullptr && s.along != nullptr) {
        par_pos uv;
        par_vec d;
        s.pc->eval(t, uv, &d);
        position p;
        vector su[2];
        s.along->eval(uv, p, su);
        return d.du * su[0] + d.dv * su[1];
    }
    return vector(0, 0, 0);
}

unit_vector VBL_SURF::side_normal(const side& s, double t) const {
    switch (s.rule) {
        case surface_normal:
            if (s.pc != nullptr) return s.along->eval_normal(s.pc->eval_position(t));
            return s.along->eval_normal(s.along->param(side_point(s, t)));
        case fixed_normal: return s.n0;
        default: return unit_vector(0, 0, 0);
    }
}

position VBL_SURF::centre_estimate() const {
    vector sum(0, 0, 0);
    int count = 0;
    for (const side& s : sides_) {
        if (!s.set) continue;
        for (double f : {0.0, 0.5}) {
            sum = sum + (side_point(s, s.t0 + f * (s.t1 - s.t0)) - position(0, 0, 0));
            ++count;
        }
    }
    return count > 0 ? position(0, 0, 0) + sum / count : position(0, 0, 0);
}

par_pos VBL_SURF::corner(int k) const {
    const double a = pi / n();
    return par_pos(std::cos(k * a) / std::cos(a), std::sin(k * a) / std::cos(a));
}

int VBL_SURF::check() const {
    const int count = n();
    for (const side& s : sides_)
        if (!s.set || !(s.fullness > 0.0) || !std::isfinite(s.fullness)) return 0;
    for (int i = 0; i < count; ++i) {
        const side& a = sides_[i];
        const side& b = sides_[(i + 1) % count];
        if ((side_point(a, a.t1) - side_point(b, b.t0)).len() > 10 * resabs) return 0;
    }
    return 1;
}

namespace {

// How far along a side (as a fraction of it) a smooth corner turns the cross tangent towards
// the neighbouring boundary. Beyond it the side's own rule holds alone; a third keeps the two
// corners of a side apart, so that the middle of every side follows its rule.
constexpr double smooth_corner_reach = 1.0 / 3.0;

// The weight of a smooth corner at the fraction x of the reach: 1 at the corner, 0 at the reach,
// with zero slope at both ends so that the cross tangent turns without a kink.
double smooth_corner_weight(double x) { return x >= 1.0 ? 0.0 : 1.0 - x * x * (3.0 - 2.0 * x); }

}  // namespace

unit_vector VBL_SURF::corner_run(int i, bool at_start) const {
    const int count = n();
    const side& nb = sides_[at_start ? (i + count - 1) % count : (i + 1) % count];
    // At side i's start the side before arrives: its run away from the corner is its end
    // tangent reversed. At side i's end the side after leaves along its start tangent.
    const vector t = at_start ? -side_tangent(nb, nb.t1) : side_tangent(nb, nb.t0);
    if (nb.t1 < nb.t0) return t.len() > 0.0 ? normalise(-t) : unit_vector(0, 0, 0);
    return t.len() > 0.0 ? normalise(t) : unit_vector(0, 0, 0);
}

vector VBL_SURF::smooth_corner_cross(int i, double s, const vector& cross, double length) const {
    const side& sd = sides_[i];
    const double w0 = sd.s0 ? smooth_corner_weight(s / smooth_corner_reach) : 0.0;
    const double w1 = sd.s1 ? smooth_corner_weight((1.0 - s) / smooth_corner_reach) : 0.0;
    if (w0 == 0.0 && w1 == 0.0) return cross;
    // A corner that the sides meet smoothly: the patch's tangent plane there is that of the two
    // boundaries, so the cross tangent turns to run along the neighbouring boundary.
    const unit_vector before = w0 > 0.0 ? corner_run(i, true) : unit_vector(0, 0, 0);
    const unit_vector after = w1 > 0.0 ? corner_run(i, false) : unit_vector(0, 0, 0);
    const vector own = cross.len() > 0.0 ? vector(normalise(cross)) : vector(0, 0, 0);
    const double a = before.len() > 0.5 ? w0 : 0.0, b = after.len() > 0.5 ? w1 : 0.0;
    const vector mixed = (1.0 - a - b) * own + a * vector(before) + b * vector(after);
    if (!(mixed.len() > 1e-12)) return cross;
    return length * vector(normalise(mixed));
}

position VBL_SURF::exact_point(const par_pos& uv) const { return exact_point(uv, centre_estimate()); }

position VBL_SURF::exact_point(const par_pos& uv, const position& centre) const {
    const int count = n();
    const double a = pi / count;
    std::vector<double> d(count), s(count);
    for (int i = 0; i < count; ++i) {
        const par_pos q0 = corner(2 * i - 1), q1 = corner(2 * i + 1);
        const double mu = std::cos(2 * i * a), mv = std::sin(2 * i * a);
        d[i] = 1.0 - (uv.u * mu + uv.v * mv);
        const double lu = q1.u - q0.u, lv = q1.v - q0.v;
        s[i] = ((uv.u - q0.u) * lu + (uv.v - q0.v) * lv) / (lu * lu + lv * lv);
    }
    // The weights of side i: the product of the other sides' squared distances, normalised.
    // At a corner every product vanishes: the point is the corner's boundary point.
    std::vector<double> w(count, 1.0);
    double total = 0.0;
    for (int i = 0; i < count; ++i) {
        for (int j = 0; j < count; ++j)
            if (j != i) w[i] *= d[j] * d[j];
        total += w[i];
    }
    if (!(total > 1e-300)) {
        int nearest = 0;
        for (int i = 1; i < count; ++i)
            if (std::fabs(d[i]) < std::fabs(d[nearest])) nearest = i;
        const side& sd = sides_[nearest];
        return side_point(sd, sd.t0 + std::clamp(s[nearest], 0.0, 1.0) * (sd.t1 - sd.t0));
    }
    vector sum(0, 0, 0);
    for (int i = 0; i < count; ++i) {
        const side& sd = sides_[i];
        const double t = sd.t0 + s[i] * (sd.t1 - sd.t0);
        const position p = side_point(sd, t);
        // The ribbon: the boundary point moved off the side along the cross tangent, whose
        // length reaches the patch centre (times the fullness) at the polygon's centre.
        vector cross = centre - p;
        const vector along = side_tangent(sd, t);
        unit_vector dir(0, 0, 0);
        if (sd.rule == surface_normal || sd.rule == fixed_normal) {
            const vector x = side_normal(sd, t) * along;
            if (x.len() > 0.0) dir = normalise(x);
        } else if (sd.rule == curve_plane_normal && sd.c != nullptr) {
            dir = static_cast<const ellipse*>(sd.c)->normal();
        } else if (sd.rule == point_normals) {
            const vector x = sd.n0 * sd.n1;
            if (x.len() > 0.0) dir = normalise(x);
        }
        if (dir.len() < 0.5 && sd.has_magic) dir = sd.magic;
        const double l = cross.len();
        if (dir.len() > 0.5) {
            // Oriented into the patch, with the length of the chord to the centre.
            cross = (dir % cross < 0.0 ? -1.0 : 1.0) * l * vector(dir);
        }
        cross = smooth_corner_cross(i, std::clamp(s[i], 0.0, 1.0), cross, l);
        const position ribbon = p + d[i] * sd.fullness * cross;
        sum = sum + (w[i] / total) * (ribbon - position(0, 0, 0));
    }
    return position(0, 0, 0) + sum;
}

bs3_surface VBL_SURF::make_sur(double fit, int& count, int, double) {
    for (const side& s : sides_)
        if (!s.set) return nullptr;
    const double r = 1.0 / std::cos(pi / n());
    approx_context context{this, is_null_ref(count) ? nullptr : &count, centre_estimate()};
    if (context.count != nullptr) *context.count = 0;
    const double want = fit > 0.0 ? fit : resfit;
    double reached = 0.0;
    bs3_surface made = bs3_surface_approximate_within(evaluate_for_fit, inside_polygon, &context,
                                                      par_box(interval(-r, r), interval(-r, r)), want, &reached);
    if (made == nullptr) return nullptr;
    if (sur_ != nullptr) bs3_surface_delete(sur_);
    sur_ = made;
    fitol_ = std::max(want, reached);
    return sur_;
}

void VBL_SURF::transform(const transf& t) {
    spl_sur::transform(t);
    for (side& s : sides_) {
        if (s.c != nullptr) *s.c *= t;
        if (s.along != nullptr) *s.along *= t;
        s.point = s.point * t;
        s.torus_centre = s.torus_centre * t;
        if (s.n0.len() > 0.5) s.n0 = s.n0 * t;
        if (s.n1.len() > 0.5) s.n1 = s.n1 * t;
        if (s.has_magic) s.magic = s.magic * t;
    }
}

void VBL_SURF::save_fields() const {
    write_int(n());
    for (const side& s : sides_) {
        write_logical(s.set);
        write_int(static_cast<int>(s.rule));
        write_logical(s.c != nullptr);
        if (s.c != nullptr) save_curve(*s.c);
        write_logical(s.pc != nullptr && s.along != nullptr);
        if (s.pc != nullptr && s.along != nullptr) {
            s.pc->save();
            save_surface(*s.along);
        }
        write_interval(s.t0, s.t1);
        write_position(s.point);
        write_position(s.torus_centre);
        write_vector(s.n0);
        write_vector(s.n1);
        write_real(s.fullness);
        write_int(s.s0);
        write_int(s.s1);
        write_logical(s.has_magic);
        write_vector(s.magic);
    }
}

void VBL_SURF::restore_fields() {
    for (side& s : sides_) clear(s);
    const int count = read_int_in_range(2, 1 << 16, "n-sided surface side count");
    sides_.assign(count, side());
    for (side& s : sides_) {
        s.set = read_logical();
        s.rule = static_cast<tangent_rule>(read_int_in_range(0, 4, "n-sided surface tangent rule"));
        if (read_logical()) s.c = restore_curve();
        if (read_logical()) {
            s.pc = new pcurve(pcurve::restore());
            s.along = restore_surface();
        }
        read_interval(s.t0, s.t1);
        s.point = read_position();
        s.torus_centre = read_position();
        auto unit_or_zero = [](const vector& v) { return v.len() > 0.5 ? normalise(v) : unit_vector(0, 0, 0); };
        s.n0 = unit_or_zero(read_vector());
        s.n1 = unit_or_zero(read_vector());
        s.fullness = read_real();
        s.s0 = read_int();
        s.s1 = read_int();
        s.has_magic = read_logical();
        s.magic = unit_or_zero(read_vector());
        if ((s.rule == surface_normal && s.along == nullptr) || (s.c == nullptr && s.pc == nullptr && s.rule != point_normals && s.rule != no_tangent))
            sys_error(kernel_save_errmod.message_code(SAVE_BAD_VALUE), "n-sided surface side without its geometry");
    }
}

namespace {
const bool vbl_kind_registered = [] {
    register_spl_sur_kind("vblsur", []() -> spl_sur* { return new VBL_SURF(); });
    return true;
}();
}  // namespace

void link_in_VBL_SURF() { (void)vbl_kind_registered; }
