// Parameter-space curves on surfaces: made from a parameter spline, fitted to a model-space
// curve, or taken from an intcurve; evaluated, negated, shifted, reparameterised and split.
#include "solcore/pcurve.hxx"

#include <algorithm>
#include <cmath>
#include <vector>

#include "curvix/spline_library.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/spline_errors.hxx"
#include "solcore/tolerance.hxx"

namespace {

[[noreturn]] void raise_spline(spline_error_entry entry, const char* detail) {
    sys_error(spline_errmod.message_code(entry), detail);
}

// Samples in the guess table of a fitted pcurve, and the dense check after the fit.
constexpr int guess_samples = 64;
constexpr int check_samples = 256;

// The parameters of a model-space curve on a surface, followed continuously: a table of feet
// along the curve gives the guess for any parameter.
struct curve_on_surface {
    const curve* c;
    const surface* sf;
    double t0, t1;
    std::vector<par_pos> table;

    par_pos follow(const position& p, const par_pos& guess) const {
        par_pos uv = sf->param(p, &guess);
        // Stay in the period of the guess.
        double pu = sf->param_period_u(), pv = sf->param_period_v();
        if (pu > 0.0) uv.u = move_param_near(uv.u, pu, guess.u);
        if (pv > 0.0) uv.v = move_param_near(uv.v, pv, guess.v);
        return uv;
    }
    // Where the curve starts or ends at a pole of the surface, the parameter that runs round
    // the pole is free there: it is taken from the neighbouring sample, so that the curve
    // arrives at the pole along its own line rather than jumping to an arbitrary one.
    void pin_free_parameter(int i, int neighbour) {
        position p;
        vector d[2];
        sf->eval(table[i], p, d);
        const double scale = std::max({d[0].len(), d[1].len(), resabs});
        if (d[1].len() <= 1e-9 * scale) table[i].v = table[neighbour].v;
        if (d[0].len() <= 1e-9 * scale) table[i].u = table[neighbour].u;
    }
    void build() {
        table.resize(guess_samples + 1);
        table[0] = sf->param(c->eval_position(t0));
        table[1] = sf->param(c->eval_position(t0 + (t1 - t0) / guess_samples));
        pin_free_parameter(0, 1);
        for (int i = 1; i <= guess_samples; ++i)
            table[i] = follow(c->eval_position(t0 + (t1 - t0) * i / guess_samples), table[i - 1]);
        pin_free_parameter(guess_samples, guess_samples - 1);
    }
    par_pos at(double t) const {
        double s = std::clamp((t - t0) / (t1 - t0), 0.0, 1.0) * guess_samples;
        int i = std::min(static_cast<int>(s), guess_samples - 1);
        par_pos guess = interpolate(s - i, table[i], table[i + 1]);
        return follow(c->eval_position(t), guess);
    }
};

position pcurve_point(double t, const void* context) {
    par_pos uv = static_cast<const curve_on_surface*>(context)->at(t);
    return {uv.u, uv.v, 0.0};
}

}  // namespace

pcurve::pcurve(bs2_curve cur, double fitol, const surface& sf) : cur_(cur), fitol_(fitol), surf_(sf.make_copy()) {
    if (!cur_) {
        delete surf_;
        surf_ = nullptr;
        raise_spline(SPLINE_NO_SPLINE, "pcurve");
    }
}

pcurve::pcurve(const curve& c, const interval& range, const surface& sf, double tol) {
    if (!range.finite() || !(range.length() > 0.0)) raise_spline(SPLINE_BAD_SPLINE, "pcurve range");
    double want = tol > 0.0 ? tol : resfit;
    curve_on_surface cs{&c, &sf, range.start_pt(), range.end_pt(), {}};
    cs.build();
    // A parameter tolerance that keeps the model-space error below `want`: divide by the
    // fastest speed of the surface along the samples.
    double speed = 0.0;
    for (const par_pos& uv : cs.table) {
        position p;
        vector d[2];
        sf.eval(uv, p, d);
        speed = std::max({speed, d[0].len(), d[1].len()});
    }
    double par_tol = speed > 0.0 ? 0.5 * want / speed : want;
    double reached = 0.0;
    bs3_curve fitted = bs3_curve_approximate(pcurve_point, &cs, range.start_pt(), range.end_pt(), par_tol, &reached, 8);
    if (!fitted) raise_spline(SPLINE_FIT_FAILED, "pcurve");
    cur_ = bs3_curve_to_bs2_curve(fitted);
    bs3_curve_delete(fitted);
    surf_ = sf.make_copy();
    // The fit tolerance is what dense sampling finds in model space.
    double worst = 0.0;
    for (int i = 0; i <= check_samples; ++i) {
        double t = range.interpolate(double(i) / check_samples);
        worst = std::max(worst, (eval_model(t) - c.eval_position(t)).len());
    }
    fitol_ = worst;
    if (worst > want) {
        // The destructor does not run for a constructor that raises: free what was made.
        bs2_curve_delete(cur_);
        delete surf_;
        surf_ = nullptr;
        raise_spline(SPLINE_FIT_FAILED, "pcurve");
    }
}

pcurve::pcurve(const intcurve& ic, int index, bool negated, const par_vec& shift_by) {
    bs2_curve source = index == 1 ? ic.pcur1() : index == 2 ? ic.pcur2() : nullptr;
    const surface* sf = index == 1 ? ic.surf1() : index == 2 ? ic.surf2() : nullptr;
    if (!source || !sf) raise_spline(SPLINE_NO_PCURVE, index == 1 ? "pcurve 1" : "pcurve 2");
    cur_ = bs2_curve_copy(source);
    fitol_ = ic.fitol();
    surf_ = sf->make_copy();
    // The intcurve runs against its spline when reversed; so does its pcurve.
    if (ic.reversed() != negated) negate();
    if (shift_by.du != 0.0 || shift_by.dv != 0.0) shift(shift_by);
}

pcurve::pcurve(const pcurve& other)
    : cur_(bs2_curve_copy(other.cur_)), fitol_(other.fitol_), surf_(other.surf_ ? other.surf_->make_copy() : nullptr) {}

pcurve& pcurve::operator=(const pcurve& other) {
    if (this != &other) {
        bs2_curve c = bs2_curve_copy(other.cur_);
        surface* s = other.surf_ ? other.surf_->make_copy() : nullptr;
        bs2_curve_delete(cur_);
        delete surf_;
        cur_ = c;
        surf_ = s;
        fitol_ = other.fitol_;
    }
    return *this;
}

pcurve::~pcurve() {
    bs2_curve_delete(cur_);
    delete surf_;
}

par_pos pcurve::eval_position(double t) const { return bs2_curve_position(t, cur_); }
par_vec pcurve::eval_deriv(double t) const { return bs2_curve_deriv(t, cur_); }
void pcurve::eval(double t, par_pos& uv, par_vec* first, par_vec* second) const {
    bs2_curve_eval(t, cur_, uv, first, second);
}
position pcurve::eval_model(double t) const { return surf_->eval_position(eval_position(t)); }
interval pcurve::param_range() const { return bs2_curve_range(cur_); }
bool pcurve::periodic() const { return bs2_curve_periodic(cur_) != 0; }
double pcurve::param_period() const { return periodic() ? param_range().length() : 0.0; }

pcurve& pcurve::negate() {
    // Reverse the direction and move the range to its negative, so the point at t moves to -t.
    interval r = param_range();
    bs2_curve_reverse(cur_);
    bs2_curve_reparam(cur_, -r.end_pt(), -r.start_pt());
    return *this;
}

void pcurve::shift(const par_vec& by) { bs2_curve_shift(cur_, by); }

void pcurve::reparam(double start, double end) {
    if (!(end > start)) raise_spline(SPLINE_BAD_SPLINE, "pcurve range");
    bs2_curve_reparam(cur_, start, end);
}

pcurve pcurve::split(double t) {
    pcurve high;
    bs2_curve upper = bs2_curve_split(cur_, t);
    if (!upper) return high;
    high.cur_ = upper;
    high.fitol_ = fitol_;
    high.surf_ = surf_ ? surf_->make_copy() : nullptr;
    return high;
}

bool pcurve::equal(const pcurve& other, double tol) const {
    if (empty() || other.empty()) return empty() == other.empty();
    if (std::fabs(fitol_ - other.fitol_) > resabs) return false;
    if ((surf_ == nullptr) != (other.surf_ == nullptr) || (surf_ && !surf_->equal(*other.surf_))) return false;
    return bs2_curve_same(cur_, other.cur_, tol) != 0;
}

void pcurve::debug(const char* leader, FILE* fp) const {
    if (!fp) return;
    std::fprintf(fp, "%spcurve, fit tolerance %g\n", leader ? leader : "", fitol_);
    bs2_curve_debug(cur_, leader, fp);
}
