// The fixed-width and rotational-ellipse radius forms and the cross-section of variable-radius
// blends: values, comparisons, saved data, and their registration with restore_radius.
#include "solcore/var_radius_forms.hxx"

#include <cmath>
#include <string>
#include <utility>

#include "solcore/debug.hxx"
#include "solcore/errors.hxx"
#include "solcore/save_errors.hxx"
#include "solcore/save_restore.hxx"
#include "solcore/tolerance.hxx"
#include "solcore/var_cross_section.hxx"

namespace {

// Registers the two forms with restore_radius when the kernel loads.
const bool forms_registered = [] {
    // restore_radius looks for an exact match with the name that save() wrote from form_name(), so
    // these strings have to agree with it. The maker builds a default object whose values
    // restore_data then fills in.
    register_var_radius_form("fixed_width", []() -> var_radius* { return new var_rad_fixed_width(); });
    register_var_radius_form("rot_ellipse", []() -> var_radius* { return new var_rad_rot_ellipse(); });
    return true;
}();

// This tolerance is for lengths; angles and weights are compared against resnor instead.
bool close(double a, double b) { return std::fabs(a - b) < resabs; }

}  // namespace

// ---- fixed width ---------------------------------------------------------------------------

int var_rad_fixed_width::is_zero(double tol) const { return std::fabs(width_) <= tol; }

void var_rad_fixed_width::transform(const transf& t) { width_ *= std::fabs(t.scaling()); }

bool var_rad_fixed_width::same_as(const var_radius& other) const {
    // The base comparison has to come first, since it proves that other is a fixed width before
    // the cast.
    return var_radius::same_as(other) && close(width_, static_cast<const var_rad_fixed_width&>(other).width_);
}

void var_rad_fixed_width::save_data() const { write_real(width_); }

void var_rad_fixed_width::restore_data() {
    width_ = read_real();
    // An error raised here reaches restore_radius, which deletes the half-read object.
    if (!std::isfinite(width_)) sys_error(kernel_save_errmod.message_code(SAVE_BAD_VALUE), "fixed width is not a number");
}

void var_rad_fixed_width::debug(const char* leader, FILE* fp) const {
    var_radius::debug(leader, fp);
    if (fp != nullptr) vorn_fprintf(fp, " width %g", width_);
}

// ---- rotational ellipse --------------------------------------------------------------------

var_rad_rot_ellipse::var_rad_rot_ellipse(double major_start, double major_end, double minor_start, double minor_end,
                                         double start_angle, double end_angle, int side)
    : major_{major_start, major_end}, minor_{minor_start, minor_end}, angle_{start_angle, end_angle}, side_(side) {}

// Going from 2 to 6 over [0, 8], v = 2 gives 3 and v = 10 gives 7, as nothing is clamped. An empty
// or point range gives the first value and avoids dividing by zero.
double var_rad_rot_ellipse::linear(double a, double b, double v) const {
    if (range_.empty() || !(range_.length() > 0.0)) return a;
    return a + (b - a) * (v - range_.start_pt()) / range_.length();
}

double var_rad_rot_ellipse::major(double v) const { return linear(major_[0], major_[1], v); }
double var_rad_rot_ellipse::minor(double v) const { return linear(minor_[0], minor_[1], v); }
double var_rad_rot_ellipse::angle(double v) const { return linear(angle_[0], angle_[1], v); }

// This is the rate of change of the major radius alone; the minor radius and the angle do not
// enter into it.
double var_rad_rot_ellipse::slope(double) const {
    if (range_.empty() || !(range_.length() > 0.0)) return 0.0;
    return (major_[1] - major_[0]) / range_.length();
}

int var_rad_rot_ellipse::is_zero(double tol) const {
    // Both radii vary linearly, so their ends bound them over the range. The angles have no say in
    // whether the size is zero.
    return std::fabs(major_[0]) <= tol && std::fabs(major_[1]) <= tol && std::fabs(minor_[0]) <= tol &&
           std::fabs(minor_[1]) <= tol;
}

int var_rad_rot_ellipse::is_constant(double* r) const {
    // The three tests together make all four radii agree, which means one circle along the whole
    // range. Turning a circle in its plane changes nothing, so the angles are not compared.
    if (!close(major_[0], major_[1]) || !close(minor_[0], minor_[1]) || !close(major_[0], minor_[0])) return 0;
    if (r != nullptr) *r = major_[0];
    return 1;
}

// Each pair is exchanged to go with the negated range: major 2 to 6 over [0, 8] becomes 6 to 2
// over [-8, 0], and -2 gives the 3 that 2 gave before.
void var_rad_rot_ellipse::reverse() {
    var_radius::reverse();
    std::swap(major_[0], major_[1]);
    std::swap(minor_[0], minor_[1]);
    std::swap(angle_[0], angle_[1]);
}

void var_rad_rot_ellipse::transform(const transf& t) {
    const double s = std::fabs(t.scaling());
    // Only the radii are lengths; the angles and side_ do not change with scale.
    for (int i = 0; i < 2; ++i) {
        major_[i] *= s;
        minor_[i] *= s;
    }
}

bool var_rad_rot_ellipse::same_as(const var_radius& other) const {
    if (!var_radius::same_as(other)) return false;
    const auto& o = static_cast<const var_rad_rot_ellipse&>(other);
    // Angles are compared as plain numbers, so 0 and a whole turn count as different.
    for (int i = 0; i < 2; ++i)
        if (!close(major_[i], o.major_[i]) || !close(minor_[i], o.minor_[i]) ||
            std::fabs(angle_[i] - o.angle_[i]) >= resnor)
            return false;
    return side_ == o.side_;
}

void var_rad_rot_ellipse::save_data() const {
    // The order written here is the order in which restore_data lists its fields; changing one
    // without the other would mix up the values.
    for (double x : {major_[0], major_[1], minor_[0], minor_[1], angle_[0], angle_[1]}) write_real(x);
    write_int(side_);
}

void var_rad_rot_ellipse::restore_data() {
    // Listing the members by address lets one loop read and check each value in saved order.
    double* fields[] = {&major_[0], &major_[1], &minor_[0], &minor_[1], &angle_[0], &angle_[1]};
    for (double* f : fields) {
        *f = read_real();
        if (!std::isfinite(*f)) sys_error(kernel_save_errmod.message_code(SAVE_BAD_VALUE), "ellipse value is not a number");
    }
    side_ = read_int();
}

void var_rad_rot_ellipse::debug(const char* leader, FILE* fp) const {
    var_radius::debug(leader, fp);
    if (fp != nullptr)
        vorn_fprintf(fp, " major %g to %g minor %g to %g angle %g to %g side %d", major_[0], major_[1], minor_[0],
                     minor_[1], angle_[0], angle_[1], side_);
}

// ---- cross-section -------------------------------------------------------------------------

namespace {
// A name's position is its form number, used for lookup both ways by save, restore_cross_section
// and debug. Adding or moving a name means changing the bounds in those three as well.
const char* const section_names[] = {"circular", "thumbweights", "elliptical"};
}

var_cross_section::var_cross_section(int form, double first_weight, double second_weight)
    : form_(form), weights_{first_weight, second_weight} {}

int var_cross_section::continuity() const {
    // One weight near zero is enough to lower the answer: weights 0 and 1 give 1, while 0.5 and
    // 0.5 give 2. Other forms ignore their weights.
    if (form_ == VAR_SECTION_THUMBWEIGHTS && (weights_[0] < resnor || weights_[1] < resnor)) return 1;
    return 2;
}

void var_cross_section::reverse() {
    std::swap(weights_[0], weights_[1]);
    // The weights belong to the two sides and are exchanged, while the range is negated as in
    // var_radius::reverse.
    if (!range_.empty()) range_ = interval(-range_.end_pt(), -range_.start_pt());
}

bool var_cross_section::operator==(const var_cross_section& other) const {
    if (form_ != other.form_) return false;
    // Weights count only for thumbweights, so two circular sections with different stored weights
    // are equal. The range is not compared.
    if (form_ != VAR_SECTION_THUMBWEIGHTS) return true;
    return std::fabs(weights_[0] - other.weights_[0]) < resnor && std::fabs(weights_[1] - other.weights_[1]) < resnor;
}

void var_cross_section::save() const {
    // The bounds check keeps the lookup inside the table; a number outside it is written as
    // circular. Weights follow only for thumbweights, which is also the only case where
    // restore_cross_section reads them.
    write_string(form_ >= 0 && form_ <= 2 ? section_names[form_] : "circular");
    if (form_ == VAR_SECTION_THUMBWEIGHTS) {
        write_real(weights_[0]);
        write_real(weights_[1]);
    }
}

var_cross_section* restore_cross_section() {
    const std::string name = read_string();
    int form = -1;
    for (int i = 0; i < 3; ++i)
        if (name == section_names[i]) form = i;
    if (form < 0)
        sys_error(kernel_save_errmod.message_code(SAVE_BAD_IDENT), "unknown cross-section \"" + name + "\"");
    auto* made = new var_cross_section(form);
    if (form == VAR_SECTION_THUMBWEIGHTS) {
        made->weights_[0] = read_real();
        made->weights_[1] = read_real();
        // A weight of 0 is a section that leaves its contact with position continuity only.
        if (!(made->weights_[0] >= 0.0) || !(made->weights_[1] >= 0.0)) {
            // Because the comparisons are negated, a NaN weight ends up here along with negative
            // ones. The section is freed first, as nothing else holds it once sys_error leaves.
            delete made;
            sys_error(kernel_save_errmod.message_code(SAVE_BAD_VALUE), "thumbweight is negative");
        }
    }
    return made;
}

void var_cross_section::debug(const char* leader, FILE* fp) const {
    if (fp == nullptr) return;
    // Here a form number outside the table shows as unknown, unlike in save.
    vorn_fprintf(fp, "%s%s section", leader != nullptr ? leader : "",
                 form_ >= 0 && form_ <= 2 ? section_names[form_] : "unknown");
    if (form_ == VAR_SECTION_THUMBWEIGHTS) vorn_fprintf(fp, " weights %g %g", weights_[0], weights_[1]);
}
