// The variable-radius blend surface: slices solved in the plane normal to the defining curve,
// their circular sections, the fitted approximation, legal range, save and restore.
#include "solcore/var_blend_surface.hxx"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "solcore/errors.hxx"
#include "solcore/geometry_save.hxx"
#include "solcore/save_restore.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/values.hxx"
#include "solcore/var_cross_section.hxx"
#include "solcore/var_radius_forms.hxx"

#include "var_blend_sections.hxx"

namespace {

// Bound on the fixed-point steps of one slice solve; each step is exact for planar supports.
constexpr int slice_step_limit = 60;
// The distance along the defining curve over which slice derivatives are differenced.
constexpr double derivative_step_length = 1e-4;

bool solve3(const vector rows[3], const double rhs[3], position& out) {
    const vector& a = rows[0];
    const vector& b = rows[1];
    const vector& c = rows[2];
    const double det = a % (b * c);
    if (std::fabs(det) < 1e-14) return false;
    const vector x = (rhs[0] * (b * c) + rhs[1] * (c * a) + rhs[2] * (a * b)) / det;
    out = position(x.x(), x.y(), x.z());
    return true;
}

// The support's surface at a contact. A curve support's foot parameter is the curve's, so the
// surface under the curve is evaluated at the foot's own surface parameters.
contact_svec support_svec(const blend_support& support, const position& foot, const par_pos& uv) {
    const surface* s = support.support_surface();
    if (s != nullptr && support.support_curve() != nullptr) return contact_svec(s, s->param(foot));
    return contact_svec(s, uv);
}

}  // namespace

var_blend_spl_sur::var_blend_spl_sur(const blend_support& left, const blend_support& right, int convex,
                                     const curve& def, const interval& v_range, var_radius* rad)
    : def_curve_(def.make_copy()), left_rad_(rad), convex_(convex), v_range_(v_range),
      legal_(interval::infinite()), tracker_(def_curve_) {
    supports_[0] = left.copy();
    supports_[1] = right.copy();
    // Periodic in v only when the blend runs all round its periodic defining curve: a blend on
    // part of a circle (a quarter arc's round) has two ends of its own.
    const bool all_round = !v_range.finite() || v_range.empty() ||
                           v_range.length() >= def_curve_->param_period() - resabs;
    closure_ = def_curve_->periodic() && all_round ? 2 : 0;
}

void var_blend_spl_sur::copy_definition(const var_blend_spl_sur& other) {
    def_curve_ = other.def_curve_ ? other.def_curve_->make_copy() : nullptr;
    for (int k = 0; k < 2; ++k) {
        supports_[k] = other.supports_[k] ? other.supports_[k]->copy() : nullptr;
        bs2_[k] = other.bs2_[k] ? bs2_curve_copy(other.bs2_[k]) : nullptr;
    }
    left_rad_ = other.left_rad_ ? other.left_rad_->copy() : nullptr;
    right_rad_ = other.right_rad_ ? other.right_rad_->copy() : nullptr;
    convex_ = other.convex_;
    closure_ = other.closure_;
    v_range_ = other.v_range_;
    legal_ = other.legal_;
    bounded_[0] = other.bounded_[0];
    bounded_[1] = other.bounded_[1];
    extended_ = other.extended_;
    section_ = other.section_ ? other.section_->copy() : nullptr;
    loft_ = other.loft_ ? other.loft_->make_copy() : nullptr;
    seed_offset_ = other.seed_offset_;
    has_seed_ = other.has_seed_;
    tracker_ = rb_spine_tracker(def_curve_);
}

var_blend_spl_sur::var_blend_spl_sur(const var_blend_spl_sur& other)
    : blend_spl_sur(other), subtype_object(other) {
    copy_definition(other);
}

var_blend_spl_sur::~var_blend_spl_sur() {
    clear_cache();
    delete def_curve_;
    delete supports_[0];
    delete supports_[1];
    delete left_rad_;
    delete right_rad_;
    bs2_curve_delete(bs2_[0]);
    bs2_curve_delete(bs2_[1]);
    delete section_;
    delete loft_;
}

void var_blend_spl_sur::set_cross_section(const var_cross_section* section) {
    delete section_;
    section_ = section ? section->copy() : nullptr;
    clear_cache();
}

bool var_blend_spl_sur::set_contact_in_section(int side) {
    blend_support*& s = supports_[side ? 0 : 1];
    const curve* c = s ? s->support_curve() : nullptr;
    if (c == nullptr) return false;
    blend_support* crossed = new blend_support_curve_in_section(*c, s->support_surface());
    delete s;
    s = crossed;
    clear_cache();
    return true;
}

void var_blend_spl_sur::set_loft_curve(const curve* loft) {
    delete loft_;
    loft_ = loft ? loft->make_copy() : nullptr;
    clear_cache();
}

void var_blend_spl_sur::set_def_curve(curve* c) {
    delete def_curve_;
    def_curve_ = c;
    tracker_ = rb_spine_tracker(def_curve_);
    clear_cache();
}

void var_blend_spl_sur::set_radius(var_radius* left, var_radius* right) {
    if (right_rad_ != left_rad_) delete right_rad_;
    if (left != left_rad_) delete left_rad_;
    left_rad_ = left;
    right_rad_ = right == left ? nullptr : right;
    clear_cache();
}

double var_blend_spl_sur::radius_at(int side, double v) const {
    const var_radius* r = (side == 0 && right_rad_) ? right_rad_ : left_rad_;
    return r ? r->radius(v) : 0.0;
}

double var_blend_spl_sur::end_radius(int at_start) const {
    if (!left_rad_) return 0.0;
    const interval& r = left_rad_->param_range();
    const double v = r.empty() ? (at_start ? v_range_.start_pt() : v_range_.end_pt())
                               : (at_start ? r.start_pt() : r.end_pt());
    return radius_at(1, v);
}

void var_blend_spl_sur::calibrate_radius(double p0, double p1) {
    if (left_rad_) left_rad_->calibrate(p0, p1);
    if (right_rad_) right_rad_->calibrate(p0, p1);
    clear_cache();
}

void var_blend_spl_sur::set_v_range(const interval& r) { v_range_ = r; }

bool var_blend_spl_sur::legal_v_param(double v) const {
    if (!std::isfinite(v)) return false;
    if (bounded_[0] && v < legal_.start_pt() - resnor) return false;
    if (bounded_[1] && v > legal_.end_pt() + resnor) return false;
    return true;
}

void var_blend_spl_sur::update_legal_range(double v, int side) {
    if (!std::isfinite(v)) return;
    double lo = bounded_[0] ? legal_.start_pt() : v, hi = bounded_[1] ? legal_.end_pt() : v;
    if (side == 0) {
        lo = bounded_[0] ? std::max(lo, v) : v;
        bounded_[0] = true;
    } else {
        hi = bounded_[1] ? std::min(hi, v) : v;
        bounded_[1] = true;
    }
    if (bounded_[0] && bounded_[1]) legal_ = interval(lo, hi);
    else if (bounded_[0]) legal_ = interval(interval_finite_below, lo);
    else legal_ = interval(interval_finite_above, hi);
}

void var_blend_spl_sur::clear_cache() {
    delete_chain(cache_.next);
    cache_.next = nullptr;
    cache_.level = -1;
}

// ---- slice solving ----------------------------------------------------------------------

namespace {

// The ball whose contacts lie `width` apart: with the directions from the contacts to the
// centre at an angle theta, the chord is 2 r sin(theta / 2). False where the supports are
// parallel at the contacts (no ball keeps the width).
bool fixed_width_radius(double width, const vector& to_centre_left, const vector& to_centre_right, double& rl,
                        double& rr) {
    const double c = (to_centre_left % to_centre_right) / (to_centre_left.len() * to_centre_right.len());
    const double chord_factor = std::sqrt(std::max(0.0, 2.0 * (1.0 - c)));  // 2 sin(theta / 2)
    if (chord_factor < resnor) return false;
    rl = rr = width / chord_factor;
    return true;
}

}  // namespace

// The centre in the plane normal to the defining curve at v at signed distance r(v) from both
// supports (inside the material for a convex blend: against the supports' normals). Each step
// moves the centre to the meeting of the two offset tangent planes and the normal plane.
bool var_blend_spl_sur::centre_at(double v, position& centre, const par_pos* guess_l, const par_pos* guess_r,
                                  v_bl_contacts& out) const {
    position p;
    vector t;
    def_curve_->eval(v, p, &t);
    if (t.len() < resnor) return false;
    double rl = radius_at(1, v), rr = radius_at(0, v);
    if (!(rl >= 0.0) || !(rr >= 0.0)) return false;
    const double sign = convex_ ? -1.0 : 1.0;
    const bool fixed_width = left_rad_->form() == VAR_RAD_FIXED_WIDTH;
    par_pos uv[2] = {guess_l ? *guess_l : par_pos(), guess_r ? *guess_r : par_pos()};
    bool have[2] = {guess_l != nullptr, guess_r != nullptr};
    position foot[2];
    unit_vector normal[2];
    const double scale = std::max(1.0, std::max(rl, rr));
    for (blend_support* s : supports_) s->set_section(p, unit_vector(t));
    bool converged = false;
    for (int step = 0; step < slice_step_limit && !converged; ++step) {
        for (int k = 0; k < 2; ++k) {
            par_pos found;
            if (!supports_[k]->foot(centre, have[k] ? &uv[k] : nullptr, foot[k], normal[k], found)) return false;
            uv[k] = found;
            have[k] = true;
        }
        const bool curve_l = supports_[0]->support_curve() != nullptr;
        const bool curve_r = supports_[1]->support_curve() != nullptr;
        if (fixed_width && !fixed_width_radius(static_cast<const var_rad_fixed_width&>(*left_rad_).width(),
                                               curve_l ? vector(normal[0]) : sign * vector(normal[0]),
                                               curve_r ? vector(normal[1]) : sign * vector(normal[1]), rl, rr))
            return false;
        const vector rows[3] = {normal[0], normal[1], t};
        const double rhs[3] = {normal[0] % (foot[0] - position(0, 0, 0)) + (curve_l ? rl : sign * rl),
                               normal[1] % (foot[1] - position(0, 0, 0)) + (curve_r ? rr : sign * rr),
                               t % (p - position(0, 0, 0))};
        position next;
        if (!solve3(rows, rhs, next)) return false;
        converged = (next - centre).len() < 1e-12 * scale;
        centre = next;
    }
    if (!converged) return false;
    for (int k = 0; k < 2; ++k) {
        par_pos found;
        if (!supports_[k]->foot(centre, &uv[k], foot[k], normal[k], found)) return false;
        uv[k] = found;
    }
    if (std::fabs((centre - foot[0]).len() - rl) > resabs || std::fabs((centre - foot[1]).len() - rr) > resabs)
        return false;
    out.v = v;
    out.def_pt = p;
    out.def_tan = t;
    out.centre = centre;
    out.left_pt = foot[0];
    out.right_pt = foot[1];
    out.left_uv = uv[0];
    out.right_uv = uv[1];
    out.left_rad = rl;
    out.right_rad = rr;
    out.left_svec = support_svec(*supports_[0], foot[0], uv[0]);
    out.right_svec = support_svec(*supports_[1], foot[1], uv[1]);
    out.level = 0;
    return true;
}

bool var_blend_spl_sur::solve_slice(double v, const v_bl_contacts* hint, v_bl_contacts& out) const {
    if (!def_curve_ || !supports_[0] || !supports_[1] || !left_rad_ || !legal_v_param(v)) return false;
    const bool hinted = hint && hint->level >= 0;
    position start = hinted ? hint->centre : def_curve_->eval_position(v);
    const par_pos* gl = hinted ? &hint->left_uv : nullptr;
    const par_pos* gr = hinted ? &hint->right_uv : nullptr;
    // Without a hint the centre found from a seed (eval_springs_near) shows the ball's side:
    // the search starts as far off the defining curve as that centre was.
    if (!hinted && has_seed_) {
        position seeded = start + seed_offset_;
        if (centre_at(v, seeded, nullptr, nullptr, out)) return true;
    }
    if (centre_at(v, start, gl, gr, out)) return true;
    // A hint from far away can lead the search astray: start again from the curve's point.
    position again = def_curve_->eval_position(v);
    if (hint && centre_at(v, again, nullptr, nullptr, out)) return true;
    return solve_slice_around(v, out);
}

// The defining curve's point can stand where the supports' conditions do not meet (between two
// parallel curves, or on a curve's normal to the other support): the search starts from eight
// points a radius away round it in the normal plane. A centre on the material side of every
// curve support's surface (against its normal for a convex blend, along it for a concave one)
// is preferred, and of those the one nearest the curve's point (the ball of the blend along
// the defining curve, not one across the supports).
bool var_blend_spl_sur::solve_slice_around(double v, v_bl_contacts& out) const {
    position p;
    vector t;
    def_curve_->eval(v, p, &t);
    if (t.len() < resnor) return false;
    const unit_vector axis(t);
    const vector a = vector(axis.x(), axis.y(), axis.z());
    vector e1 = std::fabs(a.x()) < 0.9 ? vector(1, 0, 0) * a : vector(0, 1, 0) * a;
    e1 = e1 / e1.len();
    const vector e2 = a * e1;
    const double reach = std::max(std::max(radius_at(1, v), radius_at(0, v)), resabs);
    constexpr int starts = 8;
    auto wrong_sides = [&](const v_bl_contacts& c) {
        int n = 0;
        const contact_svec* svecs[2] = {&c.left_svec, &c.right_svec};
        const position* feet[2] = {&c.left_pt, &c.right_pt};
        for (int k = 0; k < 2; ++k) {
            if (supports_[k]->support_curve() == nullptr || !svecs[k]->known()) continue;
            const double along = (c.centre - *feet[k]) % svecs[k]->N();
            if (convex_ ? along > resabs : along < -resabs) ++n;
        }
        return n;
    };
    bool found = false;
    double best = 0.0;
    int best_wrong = 0;
    for (int k = 0; k < starts; ++k) {
        const double phi = rounded_full_turn * k / starts;
        position from = p + reach * (std::cos(phi) * e1 + std::sin(phi) * e2);
        v_bl_contacts candidate;
        if (!centre_at(v, from, nullptr, nullptr, candidate)) continue;
        const double d = (candidate.centre - p).len();
        const int wrong = wrong_sides(candidate);
        if (found && (wrong > best_wrong || (wrong == best_wrong && d >= best - resabs))) continue;
        found = true;
        best = d;
        best_wrong = wrong;
        out.~v_bl_contacts();
        new (&out) v_bl_contacts(candidate);
    }
    return found;
}

void var_blend_spl_sur::slice_derivs(int level, v_bl_contacts* slice) const {
    if (!slice || slice->level < 0 || slice->level >= level || level < 1) return;
    const double h = derivative_step_length / std::max(slice->def_tan.len(), resnor);
    v_bl_contacts lo, hi;
    if (!centre_at(slice->v - h, lo.centre = slice->centre, &slice->left_uv, &slice->right_uv, lo) ||
        !centre_at(slice->v + h, hi.centre = slice->centre, &slice->left_uv, &slice->right_uv, hi))
        return;
    const double k = 1.0 / (2.0 * h);
    slice->centre_deriv = (hi.centre - lo.centre) * k;
    slice->left_tan = (hi.left_pt - lo.left_pt) * k;
    slice->right_tan = (hi.right_pt - lo.right_pt) * k;
    const var_radius* rl = left_rad_;
    const var_radius* rr = right_rad_ ? right_rad_ : left_rad_;
    slice->left_rad_deriv = rl->slope(slice->v);
    slice->right_rad_deriv = rr->slope(slice->v);
    slice->level = 1;
}

v_bl_contacts* var_blend_spl_sur::eval_springs(double v, int level, const v_bl_contacts* hint, int, int) const {
    auto s = std::make_unique<v_bl_contacts>();
    if (!solve_slice(v, hint, *s)) return nullptr;
    slice_derivs(level, s.get());
    if (level >= 1 && s->level < 1) return nullptr;
    return s.release();
}

v_bl_contacts* var_blend_spl_sur::eval_springs_near(double v, int level, const position& centre_guess) const {
    if (!def_curve_ || !supports_[0] || !supports_[1] || !left_rad_ || !legal_v_param(v)) return nullptr;
    auto s = std::make_unique<v_bl_contacts>();
    position start = centre_guess;
    if (!centre_at(v, start, nullptr, nullptr, *s) && !solve_slice(v, nullptr, *s)) return nullptr;
    seed_offset_ = s->centre - s->def_pt;
    has_seed_ = true;
    slice_derivs(level, s.get());
    if (level >= 1 && s->level < 1) return nullptr;
    return s.release();
}

// The spring on `side` meets the curve where the contact lies on it: a secant search in v on
// the distance from the contact to the curve, signed along the spring tangent.
v_bl_contacts* var_blend_spl_sur::eval_springs(const curve& c, int side, int level, const v_bl_contacts* hint, int,
                                               int) const {
    if (!hint || hint->level < 0) return nullptr;
    std::unique_ptr<v_bl_contacts> s(new v_bl_contacts(*hint));
    slice_derivs(1, s.get());
    for (int step = 0; step < 40 && s && s->level >= 1; ++step) {
        position foot;
        c.point_perp(s->spring_pt(side), foot);
        const vector d = foot - s->spring_pt(side);
        if (d.len() < resabs) {
            slice_derivs(level, s.get());
            return s.release();
        }
        const vector& tan = s->spring_tan(side);
        const double tt = tan % tan;
        if (tt < resmch) return nullptr;
        const double dv = (d % tan) / tt;
        std::unique_ptr<v_bl_contacts> n(eval_springs(s->v + dv, 1, s.get()));
        s = std::move(n);
    }
    return nullptr;
}

v_bl_contacts* var_blend_spl_sur::get_slice(double v, int level, const v_bl_contacts* hint, int, int) {
    if (cache_.level >= level && cache_.v == v) return &cache_;
    std::unique_ptr<v_bl_contacts> s(eval_springs(v, level, hint));
    if (!s) return nullptr;
    // The cache takes the new values; the chain that hangs on it stays.
    v_bl_contacts* chain = cache_.next;
    cache_.~v_bl_contacts();
    new (&cache_) v_bl_contacts(*s);
    cache_.next = chain;
    return &cache_;
}

// ---- sections ------------------------------------------------------------------------------

namespace {

// The arc of the slice in three rational quadratic spans: each span's ends on the circle, its
// middle point where the end tangents meet, with weight cos(half the span's angle). False for a
// degenerate arc or one too wide for the spans.
bool arc_section(const v_bl_contacts& s, ratBez_section& out) {
    const vector a = s.left_pt - s.centre, b = s.right_pt - s.centre;
    const double r = 0.5 * (a.len() + b.len());
    out.n_spans = 3;
    if (r < resabs) {
        // A zero radius: the section collapses to the point.
        for (auto& p : out.ctrlpts) p = s.centre;
        for (auto& w : out.weights) w = 1.0;
        return true;
    }
    const vector e1 = a / a.len();
    vector e2 = b - (b % e1) * e1;
    if (e2.len() < resabs) return false;
    e2 = e2 / e2.len();
    const double theta = std::atan2(b % e2, b % e1);
    if (!(theta > resnor)) return false;
    const double ext = theta / 6.0;
    const double ends[4] = {-ext, 0.0, theta, theta + ext};
    auto on_circle = [&](double phi, double dist) { return s.centre + dist * (std::cos(phi) * e1 + std::sin(phi) * e2); };
    for (int k = 0; k < 3; ++k) {
        const double half = 0.5 * (ends[k + 1] - ends[k]);
        const double w = std::cos(half);
        if (w < 1e-3) return false;
        out.ctrlpts[2 * k] = on_circle(ends[k], r);
        out.weights[2 * k] = 1.0;
        out.ctrlpts[2 * k + 1] = on_circle(ends[k] + half, r / w);
        out.weights[2 * k + 1] = w;
    }
    out.ctrlpts[6] = on_circle(ends[3], r);
    out.weights[6] = 1.0;
    // The contacts themselves, not their images through the frame.
    out.ctrlpts[2] = s.left_pt;
    out.ctrlpts[4] = s.right_pt;
    return true;
}

}  // namespace

bool var_blend_spl_sur::section_of(const v_bl_contacts& slice, ratBez_section& out) const {
    if (section_ && section_->form() == VAR_SECTION_ELLIPTICAL) {
        const auto* ellipse = left_rad_ && left_rad_->form() == VAR_RAD_ELLIPTICAL
                                  ? static_cast<const var_rad_rot_ellipse*>(left_rad_)
                                  : nullptr;
        return elliptical_section(slice, ellipse, out) && (!loft_ || pass_section_through(*loft_, slice, out));
    }
    // No circle touches both supports at unequal distances from the centre: the conic through
    // the contacts, tangent to both, stands for it (it is the arc itself for equal radii).
    const bool made = std::fabs(slice.left_rad - slice.right_rad) > resabs ? elliptical_section(slice, nullptr, out)
                                                                           : arc_section(slice, out);
    if (!made || (loft_ && !pass_section_through(*loft_, slice, out))) return false;
    if (section_ && section_->form() == VAR_SECTION_THUMBWEIGHTS)
        weight_section_shoulders(section_->first_weight(), section_->second_weight(), out);
    return true;
}

ratBez_section* var_blend_spl_sur::get_section(const v_bl_contacts* slice, int level) const {
    if (!slice || slice->level < 0) return nullptr;
    auto sec = std::make_unique<ratBez_section>();
    sec->v = slice->v;
    if (!section_of(*slice, *sec)) return nullptr;
    if (level < 1) return sec.release();
    const double h = derivative_step_length / std::max(slice->def_tan.len(), resnor);
    v_bl_contacts lo, hi;
    ratBez_section slo, shi;
    lo.centre = hi.centre = slice->centre;
    if (!centre_at(slice->v - h, lo.centre, &slice->left_uv, &slice->right_uv, lo) ||
        !centre_at(slice->v + h, hi.centre, &slice->left_uv, &slice->right_uv, hi) || !section_of(lo, slo) ||
        !section_of(hi, shi))
        return nullptr;
    const double k = 1.0 / (2.0 * h);
    for (int i = 0; i < sec->n_ctrlpts(); ++i) {
        const vector wl = (slo.ctrlpts[i] - position(0, 0, 0)) * slo.weights[i];
        const vector wh = (shi.ctrlpts[i] - position(0, 0, 0)) * shi.weights[i];
        sec->d_ctrlpts[i] = (wh - wl) * k;
        sec->d_weights[i] = (shi.weights[i] - slo.weights[i]) * k;
    }
    sec->level = 1;
    return sec.release();
}

bs3_curve var_blend_spl_sur::make_cross_curve(const ratBez_section& section) {
    if (section.n_spans < 1 || section.degree < 2 || section.degree > 3) return nullptr;
    const int first = section.left_contact();
    const int p = section.degree;
    const position* pts = section.ctrlpts + first;
    bool collapsed = true;
    for (int i = 1; i <= p; ++i) collapsed = collapsed && (pts[0] - pts[i]).len() < resabs;
    if (collapsed) return nullptr;
    // The span's knots without their end ones: p zeros and p ones.
    double knots[6];
    for (int i = 0; i < p; ++i) {
        knots[i] = 0.0;
        knots[p + i] = 1.0;
    }
    return bs3_curve_from_ctrlpts(p, 1, 0, 0, p + 1, pts, section.weights + first, resabs, 2 * p, knots, resnor);
}

// ---- the approximation -----------------------------------------------------------------------

void var_blend_spl_sur::set_sur(bs3_surface s) { replace(s); }

bs3_surface var_blend_spl_sur::take_sur() {
    bs3_surface s = sur_;
    sur_ = nullptr;
    return s;
}

void var_blend_spl_sur::set_left_bs2_curve(bs2_curve c) {
    bs2_curve_delete(bs2_[0]);
    bs2_[0] = c;
}

void var_blend_spl_sur::set_right_bs2_curve(bs2_curve c) {
    bs2_curve_delete(bs2_[1]);
    bs2_[1] = c;
}

bool var_blend_spl_sur::make_approximating_surface(double v0, double v1, int count) {
    if (count < 2 || !(v1 > v0)) return false;
    std::vector<std::unique_ptr<ratBez_section>> secs;
    std::vector<ratBez_section*> raw;
    std::vector<double> params;
    std::unique_ptr<v_bl_contacts> hint;
    for (int i = 0; i < count; ++i) {
        const double v = v0 + (v1 - v0) * i / (count - 1);
        std::unique_ptr<v_bl_contacts> s(eval_springs(v, 0, hint.get()));
        if (!s) return false;
        std::unique_ptr<ratBez_section> sec(get_section(s.get(), 1));
        if (!sec) return false;
        raw.push_back(sec.get());
        secs.push_back(std::move(sec));
        params.push_back(v);
        hint = std::move(s);
    }
    int nu = 0, nv = 0, nuk = 0, nvk = 0;
    position* cp = nullptr;
    double *w = nullptr, *uk = nullptr, *vk = nullptr;
    if (!cubic_bspline_srf(count, raw.data(), params.data(), nu, nv, cp, w, nuk, uk, nvk, vk)) return false;
    int up = 0, vp = 0;
    bs3_surface s = bs3_surface_from_ctrlpts(raw.front()->degree, 1, 0, up, nu, 3, 1, 0, vp, nv, cp, w, resabs, nuk,
                                             uk, nvk, vk, resnor);
    delete[] cp;
    delete[] w;
    delete[] uk;
    delete[] vk;
    if (!s) return false;
    set_sur(s);
    v_range_ = interval(v0, v1);
    return true;
}

bool var_blend_spl_sur::extend_approx_sf(double v_from, double v_to, double, int, const box*) {
    interval want = v_range_ | interval(v_from, v_to);
    double lo = want.start_pt(), hi = want.end_pt();
    if (bounded_[0]) lo = std::max(lo, legal_.start_pt());
    if (bounded_[1]) hi = std::min(hi, legal_.end_pt());
    if (!(hi > lo)) return false;
    const int count = std::max(2, 1 + static_cast<int>(std::ceil(16.0 * (hi - lo) / std::max(v_range_.length(), resnor))));
    return make_approximating_surface(lo, hi, std::min(count, 256));
}

par_pos var_blend_spl_sur::param(const position& p, const par_pos* guess) const {
    if (sur_) return bs3_surface_invert(p, sur_, guess);
    // Without an approximation: v from the defining curve, u from the side of the arc.
    const double v = def_curve_->param(p);
    v_bl_contacts s;
    if (!solve_slice(v, nullptr, s)) return par_pos(0.5, v);
    const double dl = (p - s.left_pt).len(), dr = (p - s.right_pt).len();
    return par_pos(dl + dr > resabs ? dl / (dl + dr) : 0.5, v);
}

int var_blend_spl_sur::find_stationary_pt(double t, int forward, double& found) {
    // Walk in steps of a sixty-fourth of the v range looking for the centre's motion turning
    // against the defining curve.
    const double len = std::max(v_range_.length(), resnor);
    const double step = (forward ? 1.0 : -1.0) * len / 64.0;
    double prev = t;
    for (int i = 1; i <= 64; ++i) {
        const double v = t + i * step;
        std::unique_ptr<v_bl_contacts> s(eval_springs(v, 1, nullptr));
        if (!s || (s->centre_deriv % s->def_tan) <= 0.0) {
            found = prev;
            update_legal_range(prev, forward ? 1 : 0);
            return 1;
        }
        prev = v;
    }
    return 0;
}

void var_blend_spl_sur::compute_section(double v, int, int nderiv, int, rb_section& section, int) const {
    v_bl_contacts s;
    section.valid = solve_slice(v, nullptr, s);
    if (!section.valid) return;
    section.v = v;
    section.centre = s.centre;
    section.contact[0] = s.left_pt;
    section.contact[1] = s.right_pt;
    // The direction of the locus of centres is part of every section (as the rolling-ball
    // surfaces give it): the blends' seeds and walks read it without asking for derivatives.
    slice_derivs(1, &s);
    if (nderiv > 0) {
        section.contact_deriv[0] = s.left_tan;
        section.contact_deriv[1] = s.right_tan;
        section.spine_deriv[0] = s.centre_deriv;
    }
    section.tangent = s.centre_deriv;
}

void var_blend_spl_sur::transform(const transf& t) {
    spl_sur::transform(t);
    *def_curve_ *= t;
    for (auto* sp : supports_)
        if (sp) sp->transform(t);
    const double scale = t.scaling();
    if (std::fabs(scale - 1.0) > resnor) {
        if (left_rad_) left_rad_->transform(t);
        if (right_rad_) right_rad_->transform(t);
    }
    clear_cache();
}

void var_blend_spl_sur::save_fields() const {
    save_curve(*def_curve_);
    supports_[0]->save();
    supports_[1]->save();
    write_int(convex_);
    write_int(closure_);
    write_interval(v_range_.start_pt(), v_range_.end_pt());
    left_rad_->save();
    write_logical(right_rad_ != nullptr, "one_radius", "two_radii");
    if (right_rad_) right_rad_->save();
    for (int k = 0; k < 2; ++k) {
        write_logical(bounded_[k]);
        if (bounded_[k]) write_real(k == 0 ? legal_.start_pt() : legal_.end_pt());
    }
    save_bs2_curve(bs2_[0]);
    save_bs2_curve(bs2_[1]);
}

void var_blend_spl_sur::restore_fields() {
    def_curve_ = restore_curve();
    tracker_ = rb_spine_tracker(def_curve_);
    supports_[0] = blend_support::restore();
    supports_[1] = blend_support::restore();
    convex_ = read_int();
    closure_ = read_int();
    double lo = 0, hi = 0;
    read_interval(lo, hi);
    v_range_ = interval(lo, hi);
    left_rad_ = restore_radius();
    if (read_logical("one_radius", "two_radii")) right_rad_ = restore_radius();
    legal_ = interval::infinite();
    double ends[2] = {0.0, 0.0};
    for (int k = 0; k < 2; ++k) {
        bounded_[k] = read_logical();
        if (bounded_[k]) ends[k] = read_real();
    }
    if (bounded_[0] && bounded_[1]) legal_ = interval(ends[0], ends[1]);
    else if (bounded_[0]) legal_ = interval(interval_finite_below, ends[0]);
    else if (bounded_[1]) legal_ = interval(interval_finite_above, ends[1]);
    bs2_[0] = restore_bs2_curve();
    bs2_[1] = restore_bs2_curve();
}

void var_blend_spl_sur::debug(const char* leader, FILE* fp) const {
    if (!fp) return;
    std::fprintf(fp, "%svariable-radius blend surface (%s), v [%g, %g], %s, radii %g to %g\n", leader, type_name(),
                 v_range_.start_pt(), v_range_.end_pt(), convex_ ? "convex" : "concave", end_radius(1),
                 end_radius(0));
}

// ---- the forms ------------------------------------------------------------------------------

srf_srf_v_bl_spl_sur::srf_srf_v_bl_spl_sur(const surface& left, const surface& right, int convex, const curve& def,
                                           const interval& v_range, var_radius* rad, var_radius* second, void*,
                                           const curve* loft)
    : var_blend_spl_sur(blend_support_surface(left), blend_support_surface(right), convex, def, v_range, rad) {
    if (second) set_radius(left_radius(), second);
    if (loft) set_loft_curve(loft);
}

int srf_srf_v_bl_spl_sur::id() {
    static const int value = new_kind_id();
    return value;
}

spring_int_cur::spring_int_cur(bs3_curve cur, double fitol, const surface& blend, const surface& support,
                               bs2_curve on_blend, bs2_curve on_support, int side)
    : int_cur(cur, fitol, &blend, &support, on_blend, on_support), side_(side) {}

int spring_int_cur::id() {
    static const int value = new_kind_id();
    return value;
}

void spring_int_cur::save_fields() const { write_int(side_); }
void spring_int_cur::restore_fields() { side_ = read_int(); }

namespace {

const bool registered = [] {
    register_spl_sur_kind("srfsrfvblsur", []() -> spl_sur* { return new srf_srf_v_bl_spl_sur(); });
    register_int_cur_kind("springintcur", []() -> int_cur* { return new spring_int_cur(); });
    return true;
}();

}  // namespace
