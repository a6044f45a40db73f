// The root finder of curve functions: samples the function, brackets each sign change and
// refines it, and recognises touching roots (an extreme value at zero) and coincident
// stretches (zero over a run of samples).
#include "solcore/curve_functions.hxx"

#include <cmath>
#include <memory>
#include <vector>

CVEC::CVEC(const BOUNDED_CURVE* bc, double t) : bc_(bc), t_(null_real) {
    if (!is_null_real(t)) overwrite(t);
}

void CVEC::overwrite(double t, int nd) {
    t_ = t;
    if (bc_ == nullptr || bc_->cur() == nullptr || is_null_real(t)) return;
    bc_->cur()->eval(t, p_, nd >= 1 ? &d_ : nullptr, nd >= 2 ? &dd_ : nullptr);
}

FVAL& FVAL::operator=(const FVAL&) { return *this; }

FVAL& CURVE_FVAL::operator=(const FVAL& other) {
    if (const auto* value = dynamic_cast<const CURVE_FVAL*>(&other)) {
        cvec_ = value->cvec_;
        f_ = value->f_;
        fd_ = value->fd_;
        fdd_ = value->fdd_;
    }
    return *this;
}

void CURVE_FVAL::change_side() {
    if (!is_null_real(fd_)) fd_ = -fd_;
}

FVAL* CURVE_FVAL::periodic_copy(double period) const {
    auto* moved = new CURVE_FVAL(*this);
    CVEC c(cvec_.bounded_curve(), cvec_.known() ? cvec_.t() + period : null_real);
    moved->overwrite_cvec(c, f_, fd_, fdd_, 3);
    return moved;
}

void CURVE_FVAL::overwrite_cvec(const CVEC& c, double f, double df, double ddf, int nd) {
    cvec_ = c;
    f_ = nd >= 1 ? f : null_real;
    fd_ = nd >= 2 ? df : null_real;
    fdd_ = nd >= 3 ? ddf : null_real;
}

ROOT::~ROOT() {
    delete value_;
    delete coi_end_;
}

FUNCTION::~FUNCTION() { clear_roots(); }

void FUNCTION::clear_roots() {
    while (roots_) {
        ROOT* next = roots_->next_;
        delete roots_;
        roots_ = next;
    }
    last_ = nullptr;
}

void FUNCTION::append_root(ROOT* r) {
    if (last_) last_->next_ = r;
    else roots_ = r;
    last_ = r;
}

CURVE_FUNCTION::CURVE_FUNCTION(BOUNDED_CURVE* bc, double tol) : bc_(bc), tol_(tol), cvec_(bc) {}

CURVE_FVAL* CURVE_FUNCTION::evaluate(double t) {
    if (last_ && last_->t() == t) return last_;
    cvec_.overwrite(t);
    ++evaluations_;
    last_ = &curve_fval(cvec_);
    return last_;
}

CURVE_FVAL* CURVE_FUNCTION::fval(double t, char) { return evaluate(t); }

namespace {
// The samples of one seek: parameters from low to high with their values (copies).
constexpr int seek_samples = 64;
// Refinements of one root stop after this many steps; the bracket is then small enough.
constexpr int refine_bound = 200;

struct sample {
    double t;
    std::unique_ptr<FVAL> value;
    const CURVE_FVAL& cv() const { return static_cast<const CURVE_FVAL&>(*value); }
    double f() const { return cv().f(); }
    double fd() const { return cv().fd(); }
    bool known() const { return !is_null_real(f()); }
};

int sign_of(double f, double zero) { return f > zero ? 1 : f < -zero ? -1 : 0; }
}  // namespace

int CURVE_FUNCTION::seek(FVAL* low, FVAL* high, int) {
    clear_roots();
    auto* lo = dynamic_cast<CURVE_FVAL*>(low);
    auto* hi = dynamic_cast<CURVE_FVAL*>(high);
    if (lo == nullptr || hi == nullptr || !lo->cvec().known() || !hi->cvec().known()) return 0;
    double a = lo->t();
    double b = hi->t();
    if (!(b > a)) return 0;
    // The function-value tolerance: below it a value counts as zero.
    const double zero = tol_;
    // The parameter width within which a root is placed.
    const double width = std::max(tol_, 1e-14 * std::max(1.0, std::fabs(a) + std::fabs(b)));

    std::vector<sample> s;
    s.reserve(seek_samples + 1);
    for (int i = 0; i <= seek_samples; ++i) {
        double t = i == seek_samples ? b : a + (b - a) * i / seek_samples;
        s.push_back({t, std::unique_ptr<FVAL>(evaluate(t)->copy())});
    }
    auto value_at = [&](double t) { return std::unique_ptr<FVAL>(evaluate(t)->copy()); };
    auto f_at = [&](double t) { return evaluate(t)->f(); };

    // A sign change in [x0, x1] (f0 and f1 of opposite signs): Newton steps kept inside the
    // bracket, bisection where they leave it or stall.
    auto refine = [&](double x0, double f0, double x1) {
        double t = 0.5 * (x0 + x1);
        for (int k = 0; k < refine_bound && x1 - x0 > width; ++k) {
            CURVE_FVAL* v = evaluate(t);
            double f = v->f();
            if (is_null_real(f)) break;
            if (std::fabs(f) <= zero * 1e-3) break;
            if ((f < 0.0) == (f0 < 0.0)) {
                x0 = t;
                f0 = f;
            } else {
                x1 = t;
            }
            double df = v->fd();
            double next = !is_null_real(df) && df != 0.0 ? t - f / df : 0.5 * (x0 + x1);
            t = next > x0 && next < x1 ? next : 0.5 * (x0 + x1);
        }
        return t;
    };
    // Where f' changes sign in [x0, x1] (an extreme value), by bisection on f'.
    auto extreme = [&](double x0, double d0, double x1) {
        for (int k = 0; k < refine_bound && x1 - x0 > width; ++k) {
            double m = 0.5 * (x0 + x1);
            double dm = evaluate(m)->fd();
            if (is_null_real(dm)) break;
            if ((dm < 0.0) == (d0 < 0.0)) {
                x0 = m;
                d0 = dm;
            } else {
                x1 = m;
            }
        }
        return 0.5 * (x0 + x1);
    };
    auto crossing_type = [](int before, int after) { return before < 0 && after > 0 ? 1 : before > 0 && after < 0 ? 0 : 2; };

    int count = 0;
    int n = static_cast<int>(s.size());
    for (int i = 0; i < n; ++i) {
        if (!s[i].known()) continue;
        int si = sign_of(s[i].f(), zero);
        if (si == 0) {
            // A run of zero samples: one root, or a coincident stretch when it is longer.
            int j = i;
            while (j + 1 < n && s[j + 1].known() && sign_of(s[j + 1].f(), zero) == 0) ++j;
            int before = i > 0 && s[i - 1].known() ? sign_of(s[i - 1].f(), zero) : 0;
            int after = j + 1 < n && s[j + 1].known() ? sign_of(s[j + 1].f(), zero) : 0;
            if (j > i) {
                int entry = before > 0 ? 0 : before < 0 ? 1 : 3;
                int leave = after > 0 ? 1 : after < 0 ? 0 : 3;
                append_root(new ROOT(s[i].value->copy(), entry, leave, s[j].value->copy()));
            } else {
                int type = crossing_type(before, after);
                append_root(new ROOT(s[i].value->copy(), type, type));
            }
            ++count;
            i = j;
            continue;
        }
        if (i + 1 >= n || !s[i + 1].known()) continue;
        int sj = sign_of(s[i + 1].f(), zero);
        if (sj == 0) continue;  // the zero sample is handled on its own
        if (si != sj) {
            double t = refine(s[i].t, s[i].f(), s[i + 1].t);
            int type = crossing_type(si, sj);
            append_root(new ROOT(value_at(t).release(), type, type));
            ++count;
            continue;
        }
        // Same sign at both samples: an extreme value between them may touch or cross zero.
        double d0 = s[i].fd();
        double d1 = s[i + 1].fd();
        if (is_null_real(d0) || is_null_real(d1) || (d0 < 0.0) == (d1 < 0.0) || d0 == 0.0) continue;
        // Only an extreme value turning back towards zero can reach it.
        if ((si > 0) != (d0 < 0.0)) continue;
        double te = extreme(s[i].t, d0, s[i + 1].t);
        double fe = f_at(te);
        if (is_null_real(fe)) continue;
        int se = sign_of(fe, zero);
        if (se == 0) {
            append_root(new ROOT(value_at(te).release(), 2, 2));
            ++count;
        } else if (se != si) {
            double t0 = refine(s[i].t, s[i].f(), te);
            append_root(new ROOT(value_at(t0).release(), crossing_type(si, se), crossing_type(si, se)));
            double t1 = refine(te, fe, s[i + 1].t);
            append_root(new ROOT(value_at(t1).release(), crossing_type(se, sj), crossing_type(se, sj)));
            count += 2;
        }
    }
    return count;
}
