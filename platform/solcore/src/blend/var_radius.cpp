// The radius objects of variable-radius blends: the range held by every form, the two-ends and
// functional forms, their saved data and the registry of forms that restore_radius consults.
#include "solcore/var_radius.hxx"
#include "curvix/bs_arrays.hxx"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "solcore/debug.hxx"
#include "solcore/errors.hxx"
#include "solcore/geometry_save.hxx"
#include "solcore/save_errors.hxx"
#include "solcore/save_restore.hxx"
#include "solcore/tolerance.hxx"

namespace {

// A radius object keeps a parameter range in its base class, and each form adds its own way of
// turning a parameter into a radius. Saving writes the form's name, then the optional range, then
// the form's own data. restore_radius reads in the same order and uses the name to pick a maker
// from the registry. The two-ends form runs linearly between two numbers, while the functional
// form owns a curve whose u coordinate is the radius. Range and values have to be reversed
// together, so each form's reversal here calls the base one first.
struct form_entry {
    std::string name;
    var_radius_maker make;
};

// The table is a function-local static, built on the first call, so another file's static
// initialiser can register a form whichever file is initialised first.
std::vector<form_entry>& radius_forms() {
    static std::vector<form_entry> forms{
        {"two_ends", []() -> var_radius* { return new var_rad_two_ends(); }},
        {"functional", []() -> var_radius* { return new var_rad_functional(); }},
    };
    return forms;
}

// The fraction of the way v lies along the range; 0 for an empty or point range.
double range_fraction(const interval& range, double v) {
    if (range.empty()) return 0.0;
    double length = range.end_pt() - range.start_pt();
    // The fraction is not clamped: over [2, 6] a v of 5 gives 0.75 and a v of 8 gives 1.5, which
    // is how a two-ends radius carries on past its range.
    return length > 0.0 ? (v - range.start_pt()) / length : 0.0;
}

}  // namespace

void register_var_radius_form(const char* name, var_radius_maker make) {
    for (form_entry& f : radius_forms())
        if (f.name == name) {
            // Replacing the maker keeps names unique. restore_radius depends on this, because its
            // search does not stop at a match and a duplicate entry would make a second object and
            // lose the first.
            f.make = make;
            return;
        }
    radius_forms().push_back({name, make});
}

// ---- base ----------------------------------------------------------------------------------

void var_radius::set_param_range(double start, double end) { range_ = interval(start, end); }
void var_radius::calibrate(double start, double end) { set_param_range(start, end); }
void var_radius::set_start_param(double v) {
    // On an empty range the first setter called makes a point range and the next one widens it:
    // start 2 then end 6 gives [2, 2], then [2, 6].
    range_ = interval(v, range_.empty() ? v : range_.end_pt());
}
void var_radius::set_end_param(double v) {
    range_ = interval(range_.empty() ? v : range_.start_pt(), v);
}

void var_radius::reverse() {
    // The ends are negated as well as exchanged, so [2, 6] becomes [-6, -2] and the old parameter
    // v is now found at -v.
    if (!range_.empty()) range_ = interval(-range_.end_pt(), -range_.start_pt());
}

bool var_radius::same_as(const var_radius& other) const {
    // Derived versions call this first and then cast other to their own class, so a difference in
    // form has to be refused here.
    if (form() != other.form()) return false;
    if (range_.empty() != other.range_.empty()) return false;
    if (range_.empty()) return true;
    return std::fabs(range_.start_pt() - other.range_.start_pt()) < resabs &&
           std::fabs(range_.end_pt() - other.range_.end_pt()) < resabs;
}

void var_radius::save() const {
    write_string(form_name());
    write_logical(!range_.empty(), "no_range", "range");
    if (!range_.empty()) write_interval(range_.start_pt(), range_.end_pt());
    save_data();
}

var_radius* restore_radius() {
    std::string name = read_string();
    var_radius* made = nullptr;
    for (const form_entry& f : radius_forms())
        if (f.name == name) made = f.make();
    // No object exists yet when the name is unknown. The code below dereferences made, so it
    // relies on sys_error not returning.
    if (made == nullptr)
        sys_error(kernel_save_errmod.message_code(SAVE_BAD_IDENT), "unknown radius form \"" + name + "\"");
    try {
        if (read_logical("no_range", "range")) {
            double low = 0.0, high = 0.0;
            read_interval(low, high);
            // Equal ends pass, since a point range is valid. Testing for finite values first
            // matters because a NaN would slip through low > high.
            if (!std::isfinite(low) || !std::isfinite(high) || low > high)
                sys_error(kernel_save_errmod.message_code(SAVE_BAD_VALUE), "radius range is not an interval");
            made->range_ = interval(low, high);
        }
        // The form's data comes after the range, and the functional form leaves the range alone
        // here, so a saved range shorter than its curve survives.
        made->restore_data();
    } catch (...) {
        // Until it is returned the object belongs to this function alone, so a failed read has to
        // free it before passing the error on.
        delete made;
        throw;
    }
    return made;
}

void var_radius::debug(const char* leader, FILE* fp) const {
    if (fp == nullptr) return;
    vorn_fprintf(fp, "%s%s radius", leader != nullptr ? leader : "", form_name());
    if (!range_.empty()) vorn_fprintf(fp, " over [%g, %g]", range_.start_pt(), range_.end_pt());
}

// ---- two ends ------------------------------------------------------------------------------

var_rad_two_ends::var_rad_two_ends(double start_radius, double end_radius) : start_(start_radius), end_(end_radius) {}

// With radii 1 and 3 over [0, 10], v = 5 gives 2 and v = 12 gives 3.4. An empty or point range
// gives the start radius.
double var_rad_two_ends::radius(double v) const { return start_ + (end_ - start_) * range_fraction(range_, v); }

double var_rad_two_ends::slope(double /*v*/) const {
    if (range_.empty()) return 0.0;
    double length = range_.end_pt() - range_.start_pt();
    return length > 0.0 ? (end_ - start_) / length : 0.0;
}

// The radius is linear, so inside the range it is never larger in size than the larger end;
// testing the two ends is enough.
int var_rad_two_ends::is_zero(double tol) const { return std::fabs(start_) <= tol && std::fabs(end_) <= tol; }

// The caller's r is written only when the answer is yes, and may be null.
int var_rad_two_ends::is_constant(double* r) const {
    if (std::fabs(end_ - start_) >= resabs) return 0;
    if (r != nullptr) *r = start_;
    return 1;
}

void var_rad_two_ends::reverse() {
    var_radius::reverse();
    // Exchanging the radii matches the negated range: 1 to 3 over [0, 10] becomes 3 to 1 over
    // [-10, 0], and -2 now gives the 1.4 that 2 gave before.
    std::swap(start_, end_);
}

void var_rad_two_ends::transform(const transf& t) {
    // The absolute value keeps a negative scale from changing the sign of the radii. The range is
    // a parameter, not a length, and stays.
    double s = std::fabs(t.scaling());
    start_ *= s;
    end_ *= s;
}

bool var_rad_two_ends::same_as(const var_radius& other) const {
    if (!var_radius::same_as(other)) return false;
    const auto& o = static_cast<const var_rad_two_ends&>(other);
    return std::fabs(start_ - o.start_) < resabs && std::fabs(end_ - o.end_) < resabs;
}

void var_rad_two_ends::save_data() const {
    write_real(start_);
    write_real(end_);
}

void var_rad_two_ends::restore_data() {
    start_ = read_real();
    end_ = read_real();
}

void var_rad_two_ends::debug(const char* leader, FILE* fp) const {
    var_radius::debug(leader, fp);
    if (fp != nullptr) vorn_fprintf(fp, " start %g end %g", start_, end_);
}

// ---- functional ----------------------------------------------------------------------------

var_rad_functional::var_rad_functional(bs2_curve fcn) : fcn_(fcn) {
    // The object takes over the curve, which its destructor deletes, and starts with the curve's
    // own range.
    if (fcn_ != nullptr) range_ = bs2_curve_range(fcn_);
}

// The curve is copied so that each object deletes its own; sharing the pointer would delete it
// twice.
var_rad_functional::var_rad_functional(const var_rad_functional& other)
    : var_radius(other), fcn_(other.fcn_ != nullptr ? bs2_curve_copy(other.fcn_) : nullptr) {}

var_rad_functional::~var_rad_functional() { bs2_curve_delete(fcn_); }

// Past the function's own range the radius runs on along its end tangent, as a two-ends radius
// runs on along its line: slices beyond the blend's ends (the far slices an open end is cut
// from) continue the surface smoothly instead of at the end value, whose crease in the springs
// lay on the end face's boundary.
double var_rad_functional::radius(double v) const {
    if (fcn_ == nullptr) return 0.0;
    const interval f = bs2_curve_range(fcn_);
    if (f.finite() && (v < f.start_pt() || v > f.end_pt())) {
        const double end = v < f.start_pt() ? f.start_pt() : f.end_pt();
        // If the function ends at 10 with radius 2 and derivative 0.5, then v = 12 gives 2 + 0.5 *
        // 2 = 3.
        return bs2_curve_position(end, fcn_).u + bs2_curve_deriv(end, fcn_).du * (v - end);
    }
    return bs2_curve_position(v, fcn_).u;
}
double var_rad_functional::slope(double v) const {
    if (fcn_ == nullptr) return 0.0;
    const interval f = bs2_curve_range(fcn_);
    // Clamping returns the end derivative for any v beyond the function, which is the slope of the
    // straight extension that radius() follows there.
    if (f.finite()) v = std::clamp(v, f.start_pt(), f.end_pt());
    return bs2_curve_deriv(v, fcn_).du;
}

void var_rad_functional::set_param_range(double start, double end) {
    var_radius::set_param_range(start, end);
    // The whole curve is fitted to [start, end], including any part that reached past the old
    // range; calibrate is the call that keeps such parts outside. A point range cannot carry a
    // curve, so the curve is left as it is.
    if (fcn_ != nullptr && end > start) bs2_curve_reparam(fcn_, start, end);
}

// A function that reaches past the range (a connected radius) moves with it: the map that takes
// the range to [start, end] takes the function's own range too, so the pieces beyond stay in
// proportion. A range already at [start, end] changes nothing.
void var_rad_functional::calibrate(double start, double end) {
    // Without a curve, or with either range lacking length, there is no scale to work out.
    if (fcn_ == nullptr || range_.empty() || !(range_.length() > 0.0) || !(end > start)) {
        set_param_range(start, end);
        return;
    }
    const interval f = bs2_curve_range(fcn_);
    // Take a range of [0, 10] and a curve over [-5, 10], calibrated to [0, 20]: scale is 2, a is
    // -10 and b is 20, so the piece before the range doubles too.
    const double scale = (end - start) / range_.length();
    const double a = start + (f.start_pt() - range_.start_pt()) * scale;
    const double b = start + (f.end_pt() - range_.start_pt()) * scale;
    if (std::fabs(a - f.start_pt()) > resnor || std::fabs(b - f.end_pt()) > resnor) bs2_curve_reparam(fcn_, a, b);
    range_ = interval(start, end);
}

int var_rad_functional::is_zero(double tol) const { return bs2_radius_is_zero(fcn_, tol); }

int var_rad_functional::is_constant(double* r) const {
    if (fcn_ == nullptr) return 0;
    const bs_curve_arrays a = bs2_curve_arrays(fcn_);
    const int n = a.count;
    const position* pts = a.points.get();
    int constant = n > 0;
    // Equal u coordinates in all the control points make the curve's u the same everywhere, so no
    // sampling is needed.
    for (int i = 1; i < n && constant; ++i) constant = std::fabs(pts[i].x() - pts[0].x()) < resabs;
    if (constant && r != nullptr) *r = pts[0].x();
    return constant;
}

void var_rad_functional::reverse() {
    var_radius::reverse();
    // The curve may reach past the range, so it is negated over its own range, separately from
    // range_.
    if (fcn_ != nullptr) bs2_radius_reverse(fcn_);
}

void var_rad_functional::transform(const transf& t) {
    if (fcn_ == nullptr) return;
    bs2_curve scaled = bs2_radius_scaled(fcn_, std::fabs(t.scaling()));
    if (scaled == nullptr) return;
    // The old curve is released only once its replacement exists, so fcn_ is not left pointing at
    // a deleted curve.
    bs2_curve_delete(fcn_);
    fcn_ = scaled;
}

bool var_rad_functional::same_as(const var_radius& other) const {
    if (!var_radius::same_as(other)) return false;
    const auto& o = static_cast<const var_rad_functional&>(other);
    // Two missing curves are equal, and a missing one differs from any curve.
    if (fcn_ == nullptr || o.fcn_ == nullptr) return fcn_ == o.fcn_;
    return bs2_curve_same(fcn_, o.fcn_, resabs) != 0;
}

void var_rad_functional::save_data() const { save_bs2_curve(fcn_); }

void var_rad_functional::restore_data() {
    bs2_curve_delete(fcn_);
    fcn_ = restore_bs2_curve();
    if (fcn_ == nullptr) sys_error(kernel_save_errmod.message_code(SAVE_BAD_VALUE), "functional radius has no curve");
}

void var_rad_functional::debug(const char* leader, FILE* fp) const {
    var_radius::debug(leader, fp);
    if (fp == nullptr) return;
    if (fcn_ != nullptr) bs2_curve_debug(fcn_, "\t\t\t: ", fp);
    else vorn_fprintf(fp, " no curve");
}

// ---- radius functions ----------------------------------------------------------------------

bs2_curve bs2_radius_scaled(bs2_curve fcn, double factor) {
    if (fcn == nullptr) return nullptr;
    bs_curve_arrays a = bs2_curve_arrays(fcn);
    const int n = a.count, rat = a.rational;
    position* pts = a.points.get();
    // Only u holds the radius, so the other coordinates stay. Scaling the control points scales u
    // along the whole curve, with knots and weights unchanged.
    for (int i = 0; i < n; ++i) pts[i] = position(pts[i].x() * factor, pts[i].y(), pts[i].z());
    return bs2_curve_from_ctrlpts(a.degree, rat, bs2_curve_closed(fcn), bs2_curve_periodic(fcn), n, pts,
                                  rat ? a.weights.get() : nullptr, resabs, a.knot_count, a.knots.get(), resnor);
}

void bs2_radius_reverse(bs2_curve fcn) {
    if (fcn == nullptr) return;
    interval range = bs2_curve_range(fcn);
    bs2_curve_reverse(fcn);
    // The reversed curve is placed on the negated range, [2, 6] becoming [-6, -2], to agree with
    // var_radius::reverse.
    bs2_curve_reparam(fcn, -range.end_pt(), -range.start_pt());
}
