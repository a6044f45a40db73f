// Simultaneous interpolation of model-space and parameter-space curves through given points:
// C1 cubic Hermite splines on the chord-length parameter of the first curve, refined where
// the derived class's true point lies too far from the fit.
#include "curvix/curve_interp.hxx"

#include <algorithm>
#include <cmath>

#include "bs_algorithms.hxx"
#include "curvix/spline_library.hxx"

using namespace bs_detail;

namespace {

// The loop in fit() runs one round more than this: up to 13 fits with 12 refinements between them.
constexpr int refine_rounds = 12;
constexpr std::size_t point_limit = 4096;

// Derivative estimates where none is given: the Bessel tangent of the neighbouring chords.
vector estimated_derivative(const std::vector<position>& p, const std::vector<double>& t, std::size_t k,
                            bool periodic) {
    std::size_t n = p.size();
    auto chord = [&](std::size_t a, std::size_t b, double dt) { return (p[b] - p[a]) / dt; };
    bool has_prev = k > 0 || periodic, has_next = k + 1 < n || periodic;
    if (has_prev && has_next && n > 1) {
        // On a periodic curve the neighbours wrap around, and the closing interval is t[n] - t[n -
        // 1], which is why t carries one extra entry.
        std::size_t prev = k > 0 ? k - 1 : n - 1, next = k + 1 < n ? k + 1 : 0;
        double hp = k > 0 ? t[k] - t[k - 1] : t[n] - t[n - 1];
        double hn = k + 1 < n ? t[k + 1] - t[k] : t[n] - t[n - 1];
        vector dp = chord(prev, k, hp), dn = chord(k, next, hn);
        // Each chord's slope is weighted by the other interval's length, so the nearer neighbour
        // counts more. With hp = 1, hn = 3, dp = 4 and dn = 0 the result is 3.
        return (hn * dp + hp * dn) / (hp + hn);
    }
    if (n < 2) return {};
    // An open end has a single neighbour and takes the slope of its end chord.
    return k == 0 ? chord(0, 1, t[1] - t[0]) : chord(n - 2, n - 1, t[n - 1] - t[n - 2]);
}

// The C1 cubic through points with derivatives at parameters t (t has one more entry for a
// periodic curve: the parameter at which it returns to its first point).
bs_curve_data hermite(const std::vector<position>& p, const std::vector<vector>& d, const std::vector<double>& t,
                      bool periodic) {
    std::size_t n = p.size(), segments = periodic ? n : n - 1;
    bs_curve_data c;
    c.degree = 3;
    c.knots.assign(4, t[0]);
    std::vector<position> cps;
    for (std::size_t s = 0; s < segments; ++s) {
        std::size_t a = s, b = (s + 1) % n;
        double h = t[s + 1] - t[s];
        if (s == 0) cps.push_back(p[a]);
        // In Bezier form the inner control points lie a third of the interval along the end
        // derivatives: h = 3 and a derivative of 1 put the first one 1 away from the point.
        cps.push_back(p[a] + (h / 3.0) * d[a]);
        cps.push_back(p[b] - (h / 3.0) * d[b]);
        // A double interior knot leaves a cubic C1, and the joint itself then needs no control
        // point. Three segments give 8 control points and 12 knots, matching count + degree + 1.
        if (s + 1 < segments) {
            c.knots.push_back(t[s + 1]);
            c.knots.push_back(t[s + 1]);
        }
    }
    // For a periodic curve segments equals n, so the index wraps to the first point; for an open
    // one it is the last point.
    cps.push_back(p[segments % n]);
    c.knots.insert(c.knots.end(), 4, t[segments]);
    c.hpoints.assign(4 * cps.size(), 1.0);
    for (std::size_t i = 0; i < cps.size(); ++i) c.set_control_point(static_cast<int>(i), cps[i], 1.0);
    c.form = periodic ? bs_form_periodic : bs_form_open;
    return c;
}

// Directions scaled to derivatives in the fit's parameter: length from the local chords.
std::vector<vector> derivatives(const std::vector<position>& p, const std::vector<vector>& dirs,
                                const std::vector<double>& t, bool periodic) {
    std::vector<vector> d(p.size());
    for (std::size_t k = 0; k < p.size(); ++k) {
        vector est = estimated_derivative(p, t, k, periodic);
        // A given direction supplies only its direction, since its length is replaced by that of
        // the estimate. A zero vector means "not given" and leaves the estimate as it is.
        if (k < dirs.size() && dirs[k].len_sq() > 0.0) {
            unit_vector u(dirs[k]);
            d[k] = std::max(est.len(), 0.0) * u;
            // Opposite chords can cancel to a zero estimate; unit length then keeps the given
            // direction from being lost.
            if (est.len() == 0.0) d[k] = u;
        } else {
            d[k] = est;
        }
    }
    return d;
}

}  // namespace

// The sign of n carries the form: -8 means a periodic curve through 8 points.
curve_interp::curve_interp(int n, double fitol, int num_obj, int num_par)
    : count_(std::abs(n)), periodic_(n < 0), fitol_(fitol), obj_(std::max(num_obj, 0)), par_(std::max(num_par, 0)) {}

curve_interp::curve_interp(int n, const position* pts, const vector* dirs, double fitol, int num_par)
    : curve_interp(n, fitol, 1, num_par) {
    set_obj(0, pts, dirs);
}

curve_interp::curve_interp(const curve_interp& other) { copy_from(other); }

curve_interp& curve_interp::operator=(const curve_interp& other) {
    // Without this test self-assignment would delete the very curves it is about to copy. The old
    // curves must be freed before copy_from(), which overwrites their pointers.
    if (this != &other) {
        free_fitted();
        copy_from(other);
    }
    return *this;
}

curve_interp::~curve_interp() { free_fitted(); }

void curve_interp::copy_from(const curve_interp& other) {
    count_ = other.count_;
    periodic_ = other.periodic_;
    fitol_ = other.fitol_;
    obj_ = other.obj_;
    par_ = other.par_;
    params_ = other.params_;
    // The vector assignment above copied the pointers, so each is replaced by a copy of its own;
    // otherwise both objects would delete the same curve.
    for (auto& o : obj_) o.fitted = bs3_curve_copy(o.fitted);
    for (auto& p : par_) p.fitted = bs2_curve_copy(p.fitted);
}

void curve_interp::free_fitted() {
    for (auto& o : obj_) bs3_curve_delete(o.fitted);
    for (auto& p : par_) bs2_curve_delete(p.fitted);
}

// Only the pointers are kept. fit() reads the arrays, so they must live until it has run.
void curve_interp::set_obj(int index, const position* pts, const vector* dirs) {
    if (index < 0 || index >= num_obj()) return;
    obj_[index].pts = pts;
    obj_[index].dirs = dirs;
}

void curve_interp::set_par(int index, const surface* sf, const par_pos* uvs, const par_vec* duvs) {
    if (index < 0 || index >= num_par()) return;
    par_[index].sf = sf;
    par_[index].uvs = uvs;
    par_[index].duvs = duvs;
}

// The base class leaves the data as the fit gave it, so fit() measures no error and accepts the
// first round.
void curve_interp::true_point(double, point_data&) const {}

int_cur* curve_interp::make_int_cur() { return nullptr; }

// Hands the curve over to the caller, who then owns it. The slot is cleared so that the destructor
// does not delete it, and a second call returns null until curves are built again.
bs3_curve curve_interp::obj_bs(int index) {
    if (index < 0 || index >= num_obj()) return nullptr;
    bs3_curve c = obj_[index].fitted;
    obj_[index].fitted = nullptr;
    return c;
}

bs2_curve curve_interp::par_bs(int index) {
    if (index < 0 || index >= num_par()) return nullptr;
    bs2_curve c = par_[index].fitted;
    par_[index].fitted = nullptr;
    return c;
}

// Rebuilds every curve from the working points. All share params_, so the same parameter denotes
// corresponding points on each of them.
bool curve_interp::build_curves() {
    free_fitted();
    for (auto& o : obj_) {
        std::vector<vector> d = derivatives(o.work_pos, o.work_dir, params_, periodic_);
        o.fitted = new bs3_curve_def(hermite(o.work_pos, d, params_, periodic_));
    }
    for (auto& p : par_) {
        std::vector<vector> d = derivatives(p.work_pos, p.work_dir, params_, periodic_);
        p.fitted = new bs2_curve_def(hermite(p.work_pos, d, params_, periodic_));
    }
    return true;
}

// Fits, tests the middle of each interval, inserts true points where the error is too large, and
// repeats. When refinement runs out it returns false, but the curves of the last round remain
// available.
bool curve_interp::fit() {
    if (count_ < 2 || obj_.empty() || !obj_[0].pts) {
        bs_set_error(bs_too_few_points);
        return false;
    }
    // Working copies of the given points.
    for (auto& o : obj_) {
        // An object without points of its own starts from those of the first. Directions left at
        // zero are estimated later.
        o.work_pos.assign(o.pts ? o.pts : obj_[0].pts, (o.pts ? o.pts : obj_[0].pts) + count_);
        o.work_dir.assign(count_, vector());
        if (o.dirs) o.work_dir.assign(o.dirs, o.dirs + count_);
    }
    for (auto& p : par_) {
        p.work_pos.assign(count_, position());
        p.work_dir.assign(count_, vector());
        for (int k = 0; k < count_ && p.uvs; ++k) p.work_pos[k] = position(p.uvs[k].u, p.uvs[k].v, 0.0);
        for (int k = 0; k < count_ && p.duvs; ++k) p.work_dir[k] = vector(p.duvs[k].du, p.duvs[k].dv, 0.0);
    }
    // The caller may repeat the first point at the end of a periodic curve. The copy is dropped,
    // since closing the curve again would create an interval of zero length.
    if (periodic_ && count_ > 2 && same_point(obj_[0].work_pos.front(), obj_[0].work_pos.back(), bs_point_tolerance())) {
        for (auto& o : obj_) o.work_pos.pop_back(), o.work_dir.pop_back();
        for (auto& p : par_) p.work_pos.pop_back(), p.work_dir.pop_back();
    }
    std::vector<position> chain = obj_[0].work_pos;
    if (periodic_) chain.push_back(chain.front());
    params_ = chord_params(chain);
    // The intervals are divisors in the derivative estimates, so they must be strictly positive.
    for (std::size_t k = 1; k < params_.size(); ++k)
        if (!(params_[k] > params_[k - 1])) {
            bs_set_error(bs_coincident_points);
            return false;
        }
    double tol = fitol_ > 0.0 ? fitol_ : bs_default_fit_tolerance();
    bool met = false;
    for (int round = 0; round <= refine_rounds; ++round) {
        build_curves();
        for (auto& o : obj_) o.reached = 0.0;
        for (auto& p : par_) p.reached = 0.0;
        // Check the middle of every interval against the true point there.
        std::vector<std::size_t> bad;
        std::vector<point_data> truth;
        std::size_t intervals = params_.size() - 1;
        for (std::size_t k = 0; k < intervals; ++k) {
            double t = 0.5 * (params_[k] + params_[k + 1]);
            point_data pd;
            for (auto& o : obj_) {
                vector d[4];
                o.fitted->data.evaluate(t, 1, d);
                pd.pos.push_back(position(0, 0, 0) + d[0]);
                pd.tan.push_back(unit_vector(d[1]));
                pd.mag.push_back(d[1].len());
            }
            for (auto& p : par_) {
                vector d[4];
                p.fitted->data.evaluate(t, 1, d);
                pd.uv.emplace_back(d[0].x(), d[0].y());
                pd.duv.emplace_back(d[1].x(), d[1].y());
            }
            // true_point() receives the fitted values as its starting data and may overwrite them,
            // so a copy is kept for the comparison.
            point_data fitted = pd;
            true_point(0.1 * tol, pd);
            bool off = false;
            for (int i = 0; i < num_obj(); ++i) {
                double e = (pd.pos[i] - fitted.pos[i]).len();
                obj_[i].reached = std::max(obj_[i].reached, e);
                off = off || e > tol;
            }
            // Parameter errors count in model space by the local ratio of the first curve's
            // chord to the parameter chord.
            double model_chord = (obj_[0].work_pos[(k + 1) % obj_[0].work_pos.size()] - obj_[0].work_pos[k]).len();
            for (int j = 0; j < num_par(); ++j) {
                const auto& w = par_[j].work_pos;
                double par_chord = (w[(k + 1) % w.size()] - w[k]).len();
                double e = (pd.uv[j] - fitted.uv[j]).len();
                // A parameter error of 0.01 with a model chord of 5 and a parameter chord of 0.5
                // counts as 0.1. Where the parameter chord is zero the error is used unscaled.
                double scaled = par_chord > 0.0 ? e * model_chord / par_chord : e;
                par_[j].reached = std::max(par_[j].reached, e);
                off = off || scaled > tol;
            }
            if (off) {
                // Insertion waits until all intervals are checked, because it would shift the
                // indices this loop is using.
                bad.push_back(k);
                truth.push_back(pd);
            }
        }
        if (bad.empty()) {
            met = true;
            break;
        }
        // Stopping before the insertion keeps the working points in step with the curves already
        // built.
        if (round == refine_rounds || params_.size() + bad.size() > point_limit) break;
        // Insert the true points, from the back so that indices stay valid.
        for (std::size_t b = bad.size(); b-- > 0;) {
            // With parameters 0, 2, 4 and both intervals bad, 3 goes in at index 2 first, then 1
            // at index 1. In the closing interval of a periodic curve the new point is appended to
            // the points, while its parameter goes before the final one.
            std::size_t at = bad[b] + 1;
            const point_data& pd = truth[b];
            params_.insert(params_.begin() + at, 0.5 * (params_[at - 1] + params_[at]));
            for (int i = 0; i < num_obj(); ++i) {
                obj_[i].work_pos.insert(obj_[i].work_pos.begin() + at, pd.pos[i]);
                obj_[i].work_dir.insert(obj_[i].work_dir.begin() + at, pd.mag[i] * pd.tan[i]);
            }
            for (int j = 0; j < num_par(); ++j) {
                par_[j].work_pos.insert(par_[j].work_pos.begin() + at, position(pd.uv[j].u, pd.uv[j].v, 0.0));
                par_[j].work_dir.insert(par_[j].work_dir.begin() + at, vector(pd.duv[j].du, pd.duv[j].dv, 0.0));
            }
        }
    }
    // The recorded tolerance is the largest error found at the interval middles, but not less than
    // the one requested.
    for (auto& o : obj_) o.fitted->fitol = std::max(o.reached, fitol_);
    bs_set_error(met ? bs_ok : bs_fit_failed);
    return met;
}
