// Intersection curves: the int_cur kinds and the intcurve equation that wraps them.
#include "solcore/intcurve.hxx"

#include <algorithm>
#include <cmath>

#include "curvix/curve_interp.hxx"
#include "curvix/spline_library.hxx"
#include "solcore/spline_errors.hxx"
#include "solcore/tolerance.hxx"
#include "../geometry/geometry_internal.hxx"
#include "intcurve_internal.hxx"

namespace {
[[noreturn]] void raise_spline(spline_error_entry entry, const char* detail) {
    sys_error(spline_errmod.message_code(entry), detail);
}
// Newton steps refining a foot on a kind's true curve from the spline's foot (the spline is
// within the fit tolerance of the curve, so a few quadratic steps settle it). Reaching the bound
// records the geometry warning NO_CONVERGENCE and keeps the last foot.
constexpr int default_true_foot_steps = 8;
}  // namespace

int& intcurve_foot_step_budget() {
    static int steps = default_true_foot_steps;
    return steps;
}

// ---- int_cur ----------------------------------------------------------------------------

int_cur::int_cur(bs3_curve cur, double fitol, const surface* s1, const surface* s2, bs2_curve p1, bs2_curve p2)
    : cur_(cur), fitol_(fitol), surf1_(s1 ? s1->make_copy() : nullptr), surf2_(s2 ? s2->make_copy() : nullptr),
      pcur1_(p1), pcur2_(p2) {
    if (!cur_) {
        bs2_curve_delete(pcur1_);
        bs2_curve_delete(pcur2_);
        delete surf1_;
        delete surf2_;
        raise_spline(SPLINE_NO_SPLINE, "intcurve");
    }
}

int_cur::int_cur(const int_cur& other)
    : cur_(bs3_curve_copy(other.cur_)), fitol_(other.fitol_),
      surf1_(other.surf1_ ? other.surf1_->make_copy() : nullptr),
      surf2_(other.surf2_ ? other.surf2_->make_copy() : nullptr), pcur1_(bs2_curve_copy(other.pcur1_)),
      pcur2_(bs2_curve_copy(other.pcur2_)) {}

int_cur::~int_cur() {
    bs3_curve_delete(cur_);
    bs2_curve_delete(pcur1_);
    bs2_curve_delete(pcur2_);
    delete surf1_;
    delete surf2_;
}

void int_cur::eval(double t, position& pos, vector* first, vector* second) const {
    bs3_curve_eval(t, cur_, pos, first, second);
}

void int_cur::transform(const transf& t) {
    bs3_curve_trans(cur_, t);
    if (surf1_) *surf1_ *= t;
    if (surf2_) *surf2_ *= t;
    // Under scaling the approximation's distance from the true curve scales too.
    fitol_ *= std::fabs(t.scaling());
}

void int_cur::replace(bs3_curve cur, bs2_curve p1, bs2_curve p2) {
    if (!cur) raise_spline(SPLINE_NO_SPLINE, "intcurve");
    bs3_curve_delete(cur_);
    bs2_curve_delete(pcur1_);
    bs2_curve_delete(pcur2_);
    cur_ = cur;
    pcur1_ = p1;
    pcur2_ = p2;
}

exact_int_cur::exact_int_cur(bs3_curve cur, double fitol, const surface* s1, const surface* s2, bs2_curve p1,
                             bs2_curve p2)
    : int_cur(cur, fitol, s1, s2, p1, p2) {}

par_int_cur::par_int_cur(bs3_curve cur, double fitol, const surface& sf, bs2_curve pcur, int on_first)
    : int_cur(cur, fitol, &sf, nullptr, on_first ? pcur : nullptr, nullptr) {
    if (!pcur) raise_spline(SPLINE_NO_PCURVE, "par_int_cur");
    if (!on_first) {
        // The parameter curve always goes first: it defines the curve.
        pcur1_ = pcur;
    }
}

void par_int_cur::eval(double t, position& pos, vector* first, vector* second) const {
    if (!surf1_ || !pcur1_) {
        int_cur::eval(t, pos, first, second);
        return;
    }
    par_pos uv;
    par_vec d, dd;
    bs2_curve_eval(t, pcur1_, uv, &d, &dd);
    vector s1[2], s2[3];
    surf1_->eval(uv, pos, first || second ? s1 : nullptr, second ? s2 : nullptr);
    // Chain rule through the parameter curve.
    if (first) *first = d.du * s1[0] + d.dv * s1[1];
    if (second)
        *second = (d.du * d.du) * s2[0] + (2.0 * d.du * d.dv) * s2[1] + (d.dv * d.dv) * s2[2] + dd.du * s1[0] +
                  dd.dv * s1[1];
}

// ---- intcurve -----------------------------------------------------------------------------

intcurve::intcurve(bs3_curve cur, double fitol, const surface* s1, const surface* s2, bs2_curve p1, bs2_curve p2,
                   const interval* range)
    : kind_(new exact_int_cur(cur, fitol, s1, s2, p1, p2)) {
    if (range && !range->empty()) limit(*range);
}

intcurve::intcurve(int_cur* kind, bool reversed) : kind_(kind), reversed_(reversed) {
    if (!kind_) raise_spline(SPLINE_NO_SPLINE, "intcurve");
}

intcurve::intcurve(curve_interp& interp, const box*) : kind_(nullptr) {
    bool met = interp.fit();
    int_cur* made = interp.make_int_cur();
    if (!made) {
        bs3_curve c = interp.obj_bs(0);
        if (!c) raise_spline(SPLINE_FIT_FAILED, "curve interpolation made no curve");
        made = new exact_int_cur(c, interp.obj_fitol(0));
    }
    kind_ = made;
    if (!met) {
        delete kind_;
        kind_ = nullptr;
        raise_spline(SPLINE_FIT_FAILED, "curve interpolation");
    }
}

intcurve::intcurve(const intcurve& other)
    : curve(other), kind_(other.kind_->copy()), reversed_(other.reversed_), safe_kind_range_(other.safe_kind_range_) {}

intcurve& intcurve::operator=(const intcurve& other) {
    if (this != &other) {
        int_cur* copy = other.kind_->copy();
        delete kind_;
        kind_ = copy;
        reversed_ = other.reversed_;
        safe_kind_range_ = other.safe_kind_range_;
        curve::operator=(other);
    }
    return *this;
}

intcurve::~intcurve() { delete kind_; }

bool intcurve::pcur_present(int index) const {
    return index == 1 ? kind_->pcur1() != nullptr : index == 2 ? kind_->pcur2() != nullptr : false;
}

bool intcurve::equal(const curve& other) const {
    if (other.type() != intcurve_type) return false;
    const auto& o = static_cast<const intcurve&>(other);
    if (o.reversed_ != reversed_ || std::string(o.kind_->type_name()) != kind_->type_name()) return false;
    if (std::fabs(o.fitol() - fitol()) > resabs) return false;
    if (!(o.subset_range() == subset_range())) return false;
    return bs3_curve_same(cur(), o.cur(), resabs) != 0;
}

curve& intcurve::negate() {
    reversed_ = !reversed_;
    negate_subset();
    return *this;
}

curve& intcurve::operator*=(const transf& t) {
    kind_->transform(t);
    return *this;
}

void intcurve::eval(double t, position& pos, vector* first, vector* second) const {
    kind_->eval(kind_param(t), pos, first, second);
    if (reversed_ && first) *first = -*first;
}

void intcurve::point_perp(const position& p, position& foot, unit_vector& tangent, vector& curvature,
                          const double* guess, double* actual) const {
    double kind_guess = guess ? kind_param(*guess) : 0.0;
    double kt = bs3_curve_invert(p, cur(), guess ? &kind_guess : nullptr);
    // An exact curve's inversion is final: one that stopped at the spline layer's bound is
    // reported. Otherwise the foot is refined on the true curve (the spline is within fitol).
    if (fitol() <= 0.0 && bs_last_newton_iterations() < 0) geometry_detail::report_no_convergence();
    if (fitol() > 0.0) {
        bool settled = false;
        for (int step = 0; step < intcurve_foot_step_budget() && !settled; ++step) {
            position q;
            vector d1, d2;
            kind_->eval(kt, q, &d1, &d2);
            vector r = q - p;
            double f = d1 % r, df = d1 % d1 + d2 % r;
            // No descent left (a foot at a point of inflexion of the distance): nothing to refine.
            if (!(df > 0.0)) {
                settled = true;
                break;
            }
            double dt = -f / df;
            const double before = kt;
            kt = std::clamp(kt + dt, kind_->range().start_pt(), kind_->range().end_pt());
            // Settled, or held at an end of the range.
            settled = std::fabs(dt) * d1.len() < 1e-3 * resabs || kt == before;
        }
        if (!settled) geometry_detail::report_no_convergence();
    }
    double t = kind_param(kt);
    t = clamp_to_subset(p, t);
    vector d1, d2;
    eval(t, foot, &d1, &d2);
    tangent = unit_vector(d1);
    double l2 = d1.len_sq();
    curvature = l2 > 0.0 ? ((d1 * d2) * d1) / (l2 * l2) : vector();
    if (actual) *actual = t;
}

interval intcurve::natural_range() const {
    interval r = kind_->range();
    return reversed_ ? -r : r;
}

interval intcurve::safe_range() const {
    if (safe_kind_range_.empty()) return natural_range();
    return reversed_ ? -safe_kind_range_ : safe_kind_range_;
}

double intcurve::natural_period() const { return kind_->periodic() ? kind_->range().length() : 0.0; }

bool intcurve::closed() const {
    if (subsetted()) return curve::closed();
    return bs3_curve_closed(cur()) != 0;
}

box intcurve::bound(const interval& r, const transf* t) const {
    interval range = r.empty() ? param_range() : r;
    interval kr = reversed_ ? -range : range;
    // A periodic spline's box is taken modulo its period; clipping a range that lies a period
    // on (or runs across the seam) to the kind's range would lose the piece.
    if (!periodic()) kr &= kind_->range();
    box b;
    if (t == nullptr) {
        // The piece's box without making the piece: this runs at every step of a subdivision.
        b = kr.empty() || !(kr.length() > 0.0) ? bs3_curve_box(cur()) : bs3_curve_box(cur(), kr);
    } else {
        const bool whole = kr.empty() || !(kr.length() > 0.0) || (periodic() && !(kind_->range() >> kr));
        bs3_curve piece = whole ? bs3_curve_copy(cur()) : bs3_curve_subset(cur(), kr);
        if (!piece) piece = bs3_curve_copy(cur());
        bs3_curve_trans(piece, *t);
        b = bs3_curve_box(piece);
        bs3_curve_delete(piece);
    }
    double grow = fitol() * (t ? std::fabs(t->scaling()) : 1.0);
    return b.enlarged(grow);
}

void intcurve::extend(const interval& r) {
    interval kr = reversed_ ? -r : r;
    interval now = kind_->range();
    if (now >> kr) return;
    interval target = now | kr;
    if (safe_kind_range_.empty()) safe_kind_range_ = now;
    bs3_curve c = bs3_curve_copy(cur());
    bs3_curve_extend(c, target);
    bs2_curve p1 = bs2_curve_copy(kind_->pcur1()), p2 = bs2_curve_copy(kind_->pcur2());
    if (p1) bs2_curve_extend(p1, target);
    if (p2) bs2_curve_extend(p2, target);
    kind_->replace(c, p1, p2);
}

void intcurve::debug(const char* leader, FILE* fp) const {
    if (!fp) return;
    std::fprintf(fp, "%sintcurve %s%s, fit tolerance %g\n", leader ? leader : "", kind_->type_name(),
                 reversed_ ? " reversed" : "", fitol());
    bs3_curve_debug(cur(), leader, fp);
}

curve* extended_curve(const curve& c, const interval* range) {
    curve* copy = c.make_copy();
    const interval own = c.param_range();
    if (c.periodic() || !own.finite()) return copy;
    const interval wanted = range ? (*range | own)
                                  : interval(own.start_pt() - own.length(), own.end_pt() + own.length());
    if (copy->type() == intcurve_type) {
        auto* ic = static_cast<intcurve*>(copy);
        ic->unlimit();
        ic->extend(wanted);
        return copy;
    }
    copy->unlimit();
    return copy;
}

bool intcurve::set_periodic() {
    // A subset counts only when it covers the spline's whole range once (a split periodic
    // curve is limited to one period starting at the split); a shorter subset is a piece.
    if (subsetted() && std::fabs(subset_range().length() - kind_->range().length()) > resnor) return false;
    if (bs3_curve_closed(cur()) == 0) return false;
    bs3_curve_set_periodic(kind_->cur());
    return periodic();
}
