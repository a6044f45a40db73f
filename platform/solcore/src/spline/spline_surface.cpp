// Spline surfaces: the spl_sur kinds and the spline equation that wraps them.
#include "solcore/spline.hxx"

#include <algorithm>
#include <cmath>
#include <string>

#include "curvix/spline_library.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/law.hxx"
#include "solcore/spline_errors.hxx"
#include "solcore/tolerance.hxx"
#include "../geometry/geometry_internal.hxx"

namespace {
// Implements spline surfaces in two layers: a kind, which owns a B-spline and its fit tolerance,
// and the spline wrapper, which owns one kind and a sense flag. Points and derivatives come from
// the kind, which may be more exact than its B-spline, as a law is. Ranges, periods, parameter
// lines, boxes and first inversions come from the B-spline. A fit tolerance above zero marks the
// two as different, and point and parameter searches then refine the B-spline's answer. Whatever
// moves or replaces the surface must keep B-spline, tolerance and the kind's own data in step.
[[noreturn]] void raise_spline(spline_error_entry entry, const char* detail) {
    sys_error(spline_errmod.message_code(entry), detail);
}
}  // namespace

// ---- spl_sur ------------------------------------------------------------------------------

spl_sur::spl_sur(bs3_surface sur, double fitol) : sur_(sur), fitol_(fitol) {
    // The kind takes over the B-spline it is given and deletes it in its destructor.
    if (!sur_) raise_spline(SPLINE_NO_SPLINE, "spline surface");
}

spl_sur::spl_sur(const spl_sur& other) : sur_(bs3_surface_copy(other.sur_)), fitol_(other.fitol_) {}

spl_sur::~spl_sur() { bs3_surface_delete(sur_); }

void spl_sur::eval(const par_pos& uv, position& pos, vector* first, vector* second) const {
    bs3_surface_eval(uv, sur_, pos, first, second);
}

void spl_sur::transform(const transf& t) {
    bs3_surface_trans(sur_, t);
    // The tolerance is a distance, so it scales with the surface: 0.001 under a scaling of 2
    // becomes 0.002. The absolute value keeps it from turning negative.
    fitol_ *= std::fabs(t.scaling());
}

// Takes ownership of the new B-spline and deletes the old one, so the argument must not be the one
// already held. The fit tolerance stays unchanged, and callers report a changed v range separately
// through v_range_changed.
void spl_sur::replace(bs3_surface sur) {
    if (!sur) raise_spline(SPLINE_NO_SPLINE, "spline surface");
    bs3_surface_delete(sur_);
    sur_ = sur;
}

// ---- law_spl_sur --------------------------------------------------------------------------

namespace {
// Adapter for the fitter, which passes its context back untyped; the context must be the law
// itself.
position law_point(double u, double v, const void* context) {
    return static_cast<const law*>(context)->evaluateP(par_pos(u, v));
}
}  // namespace

law_spl_sur::law_spl_sur(const law* surface_law, const interval& u_range, const interval& v_range, double tol) {
    if (!surface_law || surface_law->take_dim() != 2 || surface_law->return_dim() != 3)
        raise_spline(SPLINE_BAD_LAW, "a surface law takes 2 values and returns 3");
    // Besides infinite ranges this turns away those of zero length, and the negated comparisons
    // catch NaN as well.
    if (!u_range.finite() || !v_range.finite() || !(u_range.length() > 0.0) || !(v_range.length() > 0.0))
        raise_spline(SPLINE_BAD_SPLINE, "law surface range");
    double want = tol > 0.0 ? tol : resfit;
    double reached = 0.0;
    sur_ = bs3_surface_approximate(law_point, surface_law, par_box(u_range, v_range), want, &reached);
    if (!sur_) raise_spline(SPLINE_FIT_FAILED, "law surface");
    // The tolerance is never below the one asked for, and it grows when the fit falls short: with
    // 0.001 wanted, reaching 0.0004 records 0.001 and reaching 0.002 records 0.002.
    fitol_ = std::max(want, reached);
    law_ = surface_law;
    // The law is counted only after every check has passed. If the constructor throws earlier,
    // this class's destructor does not run, and the count would never be given back.
    law_->add();
}

// The B-spline is copied but the law is shared, so each copy adds its own count for its destructor
// to remove.
law_spl_sur::law_spl_sur(const law_spl_sur& other) : spl_sur(other), law_(other.law_), placement_(other.placement_) {
    if (law_) law_->add();
}

law_spl_sur::~law_spl_sur() {
    if (law_) law_->remove();
}

void law_spl_sur::eval(const par_pos& uv, position& pos, vector* first, vector* second) const {
    if (!law_) {
        spl_sur::eval(uv, pos, first, second);
        return;
    }
    // The law works in its own space, and placement_ carries its points to where the transforms
    // have moved the surface.
    pos = law_->evaluateP(uv) * placement_;
    if (first || second) {
        // Derivatives by central differences of the law (step from the parameter range).
        const bs_surface_data& d = sur_->data;
        // A u range of 0 to 2 gives a step of 0.00002. At the edge of the range the law is
        // evaluated up to one step outside it, so it must have values there.
        double hu = 1e-5 * (d.end_u() - d.start_u()), hv = 1e-5 * (d.end_v() - d.start_v());
        // Each call costs one law evaluation: first derivatives take four and second derivatives
        // eight, on top of the one for the point. The placement is applied to every sample, so the
        // differences are already in placed space.
        auto at = [&](double du, double dv) { return law_->evaluateP(par_pos(uv.u + du, uv.v + dv)) * placement_; };
        if (first) {
            first[0] = (at(hu, 0) - at(-hu, 0)) / (2 * hu);
            first[1] = (at(0, hv) - at(0, -hv)) / (2 * hv);
        }
        if (second) {
            // The order is uu, uv, vv, which is how spline::point_perp hands them to
            // principal_curvatures.
            second[0] = ((at(hu, 0) - pos) + (at(-hu, 0) - pos)) / (hu * hu);
            second[1] = ((at(hu, hv) - at(hu, -hv)) - (at(-hu, hv) - at(-hu, -hv))) / (4 * hu * hv);
            second[2] = ((at(0, hv) - pos) + (at(0, -hv) - pos)) / (hv * hv);
        }
    }
}

// The base moves the B-spline and scales the tolerance, and the placement takes the same transform
// so that evaluated points move with it. The law is shared with copies and stays untouched.
void law_spl_sur::transform(const transf& t) {
    spl_sur::transform(t);
    placement_ = placement_ * t;
}

// ---- spline -------------------------------------------------------------------------------

spline::spline(bs3_surface sur, double fitol) : kind_(new exact_spl_sur(sur, fitol)) {}

// Takes ownership of the kind.
spline::spline(spl_sur* kind, bool reversed) : kind_(kind), reversed_(reversed) {
    if (!kind_) raise_spline(SPLINE_NO_SPLINE, "spline");
}

spline::spline(const spline& other) : surface(other), kind_(other.kind_->copy()), reversed_(other.reversed_) {}

spline& spline::operator=(const spline& other) {
    if (this != &other) {
        // Copied before the old kind is deleted, so an exception from the copy leaves this surface
        // whole.
        spl_sur* copy = other.kind_->copy();
        delete kind_;
        kind_ = copy;
        reversed_ = other.reversed_;
    }
    return *this;
}

spline::~spline() { delete kind_; }

// Compares sense, kind name, tolerance and B-spline. A kind's own data is not looked at, so two
// law surfaces are compared through their approximations.
bool spline::equal(const surface& other) const {
    if (other.type() != spline_type) return false;
    const auto& o = static_cast<const spline&>(other);
    return o.reversed_ == reversed_ && std::string(o.kind_->type_name()) == kind_->type_name() &&
           std::fabs(o.fitol() - fitol()) <= resabs && bs3_surface_same(sur(), o.sur(), resabs) != 0;
}

// Only the flag changes: points and derivatives stay the same, and eval_normal turns the normal
// over.
surface& spline::negate() {
    reversed_ = !reversed_;
    return *this;
}

surface& spline::operator*=(const transf& t) {
    kind_->transform(t);
    // A reflection turns the normal of the parameterisation over; the sense keeps its side.
    if (t.reflect()) reversed_ = !reversed_;
    return *this;
}

void spline::eval(const par_pos& uv, position& pos, vector* first, vector* second) const {
    kind_->eval(uv, pos, first, second);
}

unit_vector spline::eval_normal(const par_pos& uv) const {
    // A fitted kind's normal comes from its own derivatives; the B-spline's (which steps off a
    // pole) only where they give none. Each normal costs one evaluation.
    if (kind_->fitol() > 0.0) {
        vector d[2];
        position p;
        kind_->eval(uv, p, d, nullptr);
        const vector c = d[0] * d[1];
        // Zero where the derivatives are parallel or one vanishes, as at a pole; the B-spline's
        // normal is then used.
        if (c.len() > 0.0) {
            const unit_vector n(c);
            return reversed_ ? -n : n;
        }
    }
    const unit_vector n = bs3_surface_normal(uv, sur());
    return reversed_ ? -n : n;
}

namespace {
// When the spline is the surface its inversion is final: one that stopped at the spline layer's
// Newton bound is reported (geometry warning NO_CONVERGENCE) rather than used silently.
void report_unsettled_inversion() {
    // Reads the count left by the latest inversion, so it must be called before another one runs.
    if (bs_last_newton_iterations() < 0) geometry_detail::report_no_convergence();
}
}  // namespace

void spline::point_perp(const position& p, position& foot, unit_vector& normal, surf_princurv& curvature,
                        const par_pos* guess, par_pos* actual) const {
    // The inversion works on the B-spline. For a fitted kind it is only a starting value, so its
    // convergence is not reported; the refinement follows, and the foot is then evaluated on the
    // kind itself.
    par_pos uv = bs3_surface_invert(p, sur(), guess);
    if (kind_->fitol() > 0.0) newton_point_perp(p, uv);
    else report_unsettled_inversion();
    vector d1[2], d2[3];
    eval(uv, foot, d1, d2);
    normal = eval_normal(uv);
    // The normal already carries the sense, so the curvatures are taken against the reversed
    // normal on a reversed surface.
    curvature = principal_curvatures(d1[0], d1[1], d2[0], d2[1], d2[2], normal);
    if (actual) *actual = uv;
}

// Follows the same steps as point_perp up to the parameters; keep the two in step so that they
// agree on the foot.
par_pos spline::param(const position& p, const par_pos* guess) const {
    par_pos uv = bs3_surface_invert(p, sur(), guess);
    if (kind_->fitol() > 0.0) newton_point_perp(p, uv);
    else report_unsettled_inversion();
    return uv;
}

interval spline::param_range_u(const box*) const { return bs3_surface_range_u(sur()); }
interval spline::param_range_v(const box*) const { return bs3_surface_range_v(sur()); }
// Zero stands for a direction that is not periodic.
double spline::param_period_u() const {
    return bs3_surface_periodic_u(sur()) ? bs3_surface_range_u(sur()).length() : 0.0;
}
double spline::param_period_v() const {
    return bs3_surface_periodic_v(sur()) ? bs3_surface_range_v(sur()).length() : 0.0;
}
bool spline::closed_u() const { return bs3_surface_closed_u(sur()) != 0; }
bool spline::closed_v() const { return bs3_surface_closed_v(sur()) != 0; }
bool spline::singular_u(double u) const { return bs3_surface_singular_u(u, sur()) != 0; }
bool spline::singular_v(double v) const { return bs3_surface_singular_v(v, sur()) != 0; }

// The line is cut from the B-spline, so it carries the surface's fit tolerance along with its
// parameter curve. The caller owns the result.
curve* spline::u_param_line(double v) const {
    return new intcurve(new par_int_cur(bs3_curve_u_param_line(sur(), v), fitol(), *this,
                                        bs2_curve_u_param_line(sur(), v)));
}

curve* spline::v_param_line(double u) const {
    return new intcurve(new par_int_cur(bs3_curve_v_param_line(sur(), u), fitol(), *this,
                                        bs2_curve_v_param_line(sur(), u)));
}

namespace {
// The part of one direction's range that a bound over `asked` must cover: the whole range
// when nothing narrower is asked, or when the ask runs past the seam of a periodic direction
// (it then wraps onto the rest of the surface).
interval bound_range(const interval& asked, const interval& whole, bool periodic) {
    interval inside = asked & whole;
    // An ask of zero length, such as a single parameter value, also gets the whole range, since a
    // piece needs some width.
    if (inside.empty() || !(inside.length() > 0.0)) return whole;
    // With a periodic range of 0 to 1, asking for 0.8 to 1.2 leaves 0.8 to 1 inside; the end has
    // moved, so the whole range is returned. Without the period the answer would be 0.8 to 1.
    if (periodic && (inside.start_pt() != asked.start_pt() || inside.end_pt() != asked.end_pt())) return whole;
    return inside;
}
}  // namespace

box spline::bound(const par_box& region, const transf* t, bool) const {
    // The box of the control net of the piece over the region (a net holds its surface),
    // grown by the fit tolerance. An empty region, or one outside the surface, gets the box
    // of the whole net.
    par_box whole = bs3_surface_range(sur());
    bs3_surface piece = nullptr;
    if (!region.empty()) {
        interval u = bound_range(region.u_range(), whole.u_range(), bs3_surface_periodic_u(sur()) != 0);
        interval v = bound_range(region.v_range(), whole.v_range(), bs3_surface_periodic_v(sur()) != 0);
        bool narrower = u.start_pt() != whole.u_range().start_pt() || u.end_pt() != whole.u_range().end_pt() ||
                        v.start_pt() != whole.v_range().start_pt() || v.end_pt() != whole.v_range().end_pt();
        // If no piece comes back, the code below falls through to the whole net, which gives a
        // larger box that still holds the region.
        if (narrower) piece = bs3_surface_subset(sur(), par_box(u, v));
    }
    if (t) {
        // The transform is applied to a copy, because sur() is the live surface.
        if (!piece) piece = bs3_surface_copy(sur());
        bs3_surface_trans(piece, *t);
    }
    box b = bs3_surface_box(piece ? piece : sur());
    bs3_surface_delete(piece);
    // The tolerance is scaled as in spl_sur::transform: 0.01 under a scaling of 3 grows the box by
    // 0.03.
    return b.enlarged(fitol() * (t ? std::fabs(t->scaling()) : 1.0));
}

void spline::debug(const char* leader, FILE* fp) const {
    if (!fp) return;
    std::fprintf(fp, "%sspline %s%s, fit tolerance %g\n", leader ? leader : "", kind_->type_name(),
                 reversed_ ? " reversed" : "", fitol());
    bs3_surface_debug(sur(), leader, fp);
}

namespace {

// Borrows the old B-spline and its v range for the length of one fit.
struct reseam_parts {
    bs3_surface sur;
    interval v;
};

// Brings v back into the old range by whole periods. With a range of 0 to 1 re-seamed at 0.3, the
// fit asks for 0.3 to 1.3, and 1.2 is read at 0.2. The range must have a positive length or the
// loops would not end; split_v has checked that.
position wrapped_point(double u, double v, const void* context) {
    const auto* r = static_cast<const reseam_parts*>(context);
    const double period = r->v.length();
    double w = v;
    while (w > r->v.end_pt()) w -= period;
    while (w < r->v.start_pt()) w += period;
    return bs3_surface_position(par_pos(u, w), r->sur);
}

}  // namespace

// A periodic surface is not cut: its seam moves to v in place and the result is null. Otherwise
// the B-spline is split, this surface keeps one part and the caller owns the returned other. Null
// also comes back when v is not strictly inside the range or a fit or split fails, so it does not
// tell whether the surface changed.
spline* spline::split_v(double v) {
    const interval range = bs3_surface_range_v(sur());
    if (!(range.start_pt() < v && v < range.end_pt())) return nullptr;
    if (bs3_surface_periodic_v(sur())) {
        reseam_parts parts{sur(), range};
        const double tol = fitol() > 0.0 ? fitol() : resfit;
        double reached = 0.0;
        const interval moved(v, v + range.length());
        bs3_surface fitted =
            bs3_surface_approximate(wrapped_point, &parts, par_box(bs3_surface_range_u(sur()), moved), tol, &reached);
        if (!fitted) return nullptr;
        // A fit that misses the tolerance is dropped, and the surface keeps its old seam.
        if (!(reached <= tol)) {
            bs3_surface_delete(fitted);
            return nullptr;
        }
        // The fit was made over a plain parameter box, so the period has to be set again before
        // the kind takes it.
        bs3_surface_set_periodic_v(fitted);
        kind_->replace(fitted);
        kind_->v_range_changed(moved);
        return nullptr;
    }
    bs3_surface own = sur();
    bs3_surface rest = bs3_surface_split_v(own, v);
    if (!rest) return nullptr;
    // The copy brings the kind's own data along; its B-spline is then exchanged for the split-off
    // part, and each kind is told its new v range.
    spl_sur* other = kind_->copy();
    other->replace(rest);
    other->v_range_changed(bs3_surface_range_v(rest));
    kind_->v_range_changed(bs3_surface_range_v(sur()));
    return new spline(other, reversed_);
}
