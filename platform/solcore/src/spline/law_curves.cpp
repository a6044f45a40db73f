// The law curve kind, the law check and the curve maker along a law.
#include "solcore/law_curves.hxx"

#include <cmath>
#include <memory>

#include "solcore/api_frame.hxx"
#include "solcore/checks.hxx"
#include "solcore/debug.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/law.hxx"
#include "solcore/law_io.hxx"
#include "solcore/spline_errors.hxx"
#include "solcore/tolerance.hxx"

namespace {

// bs3_curve_approximate calls this at each parameter it samples. The law arrives as an untyped
// context pointer, so the cast holds only if that same call was given a law.
position law_curve_point(double t, const void* context) { return static_cast<const law*>(context)->evaluateP(t); }

bool is_path_law(const law* l) { return l != nullptr && l->take_dim() == 1 && l->return_dim() == 3; }

// These values are passed to kernel_law_errmod.message_code to pick a message, so renumbering them
// changes which error is raised.
enum law_error_entry { null_law_entry = 0, takes_too_many_entry = 32, not_3d_entry = 33 };

}  // namespace

// The law's use is added last, after everything that can raise, because the destructor does not
// run for a constructor that raises and so could not give the use back.
law_int_cur::law_int_cur(const law* path, const interval& range, double tol) {
    if (!is_path_law(path)) sys_error(spline_errmod.message_code(SPLINE_BAD_LAW), "a curve law takes 1 value and returns 3");
    if (!range.finite() || !(range.length() > 0.0)) sys_error(spline_errmod.message_code(SPLINE_BAD_SPLINE), "law curve range");
    double want = tol > 0.0 ? tol : resfit;
    double reached = 0.0;
    cur_ = bs3_curve_approximate(law_curve_point, path, range.start_pt(), range.end_pt(), want, &reached);
    // The negated comparison also rejects a NaN error, which reached > want would let through.
    if (!cur_ || !(reached <= want)) {
        bs3_curve_delete(cur_);
        sys_error(spline_errmod.message_code(SPLINE_FIT_FAILED), "law curve");
    }
    fitol_ = std::max(want, reached);
    law_ = path;
    law_->add();
}

// Both copies share one law, and each holds its own use, which its destructor gives back.
law_int_cur::law_int_cur(const law_int_cur& other) : int_cur(other), law_(other.law_), placement_(other.placement_) {
    if (law_) law_->add();
}

law_int_cur::~law_int_cur() {
    if (law_) law_->remove();
}

// Points come from the law itself, not from the fitted spline, so they carry no fit error. Without
// a law, as in an object just made by the registered factory, the base evaluates the spline
// instead.
void law_int_cur::eval(double t, position& pos, vector* first, vector* second) const {
    if (!law_) {
        int_cur::eval(t, pos, first, second);
        return;
    }
    pos = law_->evaluateP(t) * placement_;
    if (first || second) {
        // Derivatives by central differences with a step from the parameter range.
        interval r = range();
        // A range of length 2 gives h = 2e-5, and the 1e-3 floor keeps h at 1e-8 or more, so the
        // divisions below never meet zero. At either end of the range the law is evaluated h
        // beyond it.
        double h = 1e-5 * std::max(r.length(), 1e-3);
        position ahead = law_->evaluateP(t + h) * placement_, behind = law_->evaluateP(t - h) * placement_;
        if (first) *first = (ahead - behind) / (2 * h);
        if (second) *second = ((ahead - pos) + (behind - pos)) / (h * h);
    }
}

// The law is const and may be shared with copies, so it stays as it is and the move is gathered in
// placement_. The base call must go with it, or spline and law would describe different curves.
void law_int_cur::transform(const transf& t) {
    int_cur::transform(t);
    placement_ = placement_ * t;
}

bool law_int_cur::savable() const { return law_savable(law_); }

void law_int_cur::save_fields() const { save_placed_law(placement_, law_); }

void law_int_cur::restore_fields() {
    restore_placed_law(placement_, law_, 1, 3, "a curve law takes 1 value and returns 3");
}

namespace {
const bool law_curve_registered = [] {
    register_int_cur_kind("lawcur", []() -> int_cur* { return new law_int_cur(); });
    return true;
}();
}  // namespace

void check_law(const law* l) {
    if (l == nullptr) sys_error(kernel_law_errmod.message_code(null_law_entry), "law");
}

// Failure is reported only through a null *made, which is why it is cleared before any check.
void zq_curve_law(const law* path, double start, double end, double tol, curve** made) {
    if (made == nullptr) return;
    *made = nullptr;
    if (!is_path_law(path) || !std::isfinite(start) || !std::isfinite(end) || !(end > start)) return;
    // A law that gives no finite point at its ends or middle cannot be approximated.
    for (double t : {start, 0.5 * (start + end), end}) {
        position p = path->evaluateP(t);
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()) || !std::isfinite(p.z())) return;
    }
    // Owns the new kind until release() hands it to the intcurve.
    std::unique_ptr<law_int_cur> kind;
    // A failed fit is answered with no curve; an interrupt goes on to the caller.
    err_mess_type failed = catch_error([&] { kind = std::make_unique<law_int_cur>(path, interval(start, end), tol); });
    if (failed != 0 || !kind) return;
    *made = new intcurve(kind.release());
}

outcome api_curve_law(const law* path, double start, double end, curve** made) {
    // The reduced frame: an error mark around the body, no bulletin board (nothing enters the
    // model; the curve is the caller's).
    if (api_module_header.on(10)) vorn_fprintf(debug_file_ptr, "calling %s\n", "api_curve_law");
    outcome result;
    exception_save saved;
    saved.arm();
    try {
        if (made == nullptr) check_array_exists(nullptr, "made");
        // With checking off, an unsuitable law still gets no curve: zq_curve_law refuses it, and
        // the caller sees the general "no curve along the law" error instead of a specific one.
        if (api_check_on()) {
            check_law(path);
            if (path->take_dim() > 1)
                sys_error(kernel_law_errmod.message_code(takes_too_many_entry), "law takes " + std::to_string(path->take_dim()));
            if (path->return_dim() != 3)
                sys_error(kernel_law_errmod.message_code(not_3d_entry), "law returns " + std::to_string(path->return_dim()));
        }
        zq_curve_law(path, start, end, 10.0 * resfit, made);
        if (*made == nullptr) result = outcome(kernel_api_errmod.message_code(0), "no curve along the law");
    } catch (...) {
        result = api_frame_detail::outcome_of_current_error();
    }
    if (api_module_header.on(20))
        vorn_fprintf(debug_file_ptr, "leaving %s: %s\n", "api_curve_law", find_err_ident(result.error_number()));
    return result;
}
