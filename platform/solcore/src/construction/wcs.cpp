// Working coordinate systems: the saved WCS entity, the active system and its public
// functions.
#include "solcore/wcs.hxx"

#include "solcore/api_frame.hxx"
#include "solcore/application_services.hxx"
#include "solcore/checks.hxx"
#include "solcore/debug.hxx"
#include "solcore/errors.hxx"
#include "solcore/kernel_errors.hxx"
#include "solcore/save_restore.hxx"
#include "solcore/tolerance.hxx"

ENTITY_IMPLEMENT(WCS, ENTITY, "wcs")
ENTITY_RESTORE_DEF(WCS, ENTITY_subclasses)

namespace {

// The active system. It is module state, not part of the model's history: making a system
// active is not undone, but a lost or deleted system is never reported active.
WCS* active_wcs = nullptr;

// Removes from y its part along x: x = (1,0,0) and y = (0.6,0.8,0) leave (0,0.8,0), normalised to
// (0,1,0). y must not be parallel to x, or nothing is left to normalise.
unit_vector perpendicular_part(const unit_vector& y, const unit_vector& x) {
    return normalise(y - (y % x) * x);
}

}  // namespace

WCS::WCS() = default;

// x is kept as given and y gives way, so the stored axes are perpendicular even if the arguments
// are not.
WCS::WCS(const position& origin, const unit_vector& x_axis, const unit_vector& y_axis)
    : origin_(origin), x_axis_(x_axis), y_axis_(perpendicular_part(y_axis, x_axis)) {}

WCS::~WCS() {
    // Clears the module's pointer so that it cannot outlive the object.
    if (active_wcs == this) active_wcs = nullptr;
    check_destroy();
}

// z is derived on request and not stored, so it cannot disagree with x and y, and the system is
// always right-handed.
unit_vector WCS::z_axis() const { return normalise(x_axis_ * y_axis_); }

transf WCS::to_model_transf() const { return coordinate_transf(origin_, x_axis_, y_axis_); }
transf WCS::to_wcs_transf() const { return to_model_transf().inverse(); }
position WCS::to_model(const position& p) const { return p * to_model_transf(); }
position WCS::to_wcs(const position& p) const { return p * to_wcs_transf(); }
vector WCS::to_model(const vector& v) const { return v * to_model_transf(); }
vector WCS::to_wcs(const vector& v) const { return v * to_wcs_transf(); }

void WCS::set_origin(const position& origin) {
    // The backup has to come before the change, so that it records the old origin.
    backup();
    origin_ = origin;
}

void WCS::apply_transform(const transf& t, ENTITY_LIST& done) {
    // A system reached more than once during one transform must move only once.
    if (done.lookup(this) >= 0) return;
    backup();
    origin_ = origin_ * t;
    // The axes are normalised again because t may scale, and y is made perpendicular again because
    // unequal scaling can skew the pair. Since z is recomputed from x and y, a reflection does not
    // make the system left-handed: mirroring in z leaves x and y, and so z, as they were.
    x_axis_ = normalise(x_axis_ * t);
    y_axis_ = perpendicular_part(normalise(y_axis_ * t), x_axis_);
    ENTITY::apply_transform(t, done);
}

void WCS::lose() {
    // Losing the system also deactivates it, and the queries then fall back to model space.
    if (active_wcs == this) active_wcs = nullptr;
    ENTITY::lose();
}

// restore_common reads these values in the same order, so the two must change together. z is not
// written because it follows from x and y.
void WCS::save_common(ENTITY_LIST& list) const {
    write_id_level(class_type_name(), class_level());
    ENTITY::save_common(list);
    write_position(origin_);
    write_vector(x_axis_);
    write_vector(y_axis_);
}

void WCS::restore_common() {
    ENTITY::restore_common();
    origin_ = read_position();
    // The axes are normalised and squared up again, so rounding in the saved numbers cannot break
    // what the other methods rely on.
    x_axis_ = normalise(read_vector());
    y_axis_ = perpendicular_part(normalise(read_vector()), x_axis_);
}

void WCS::copy_common(ENTITY_LIST& list, const WCS* from, SCAN_TYPE reason) {
    ENTITY::copy_common(list, from, reason);
    origin_ = from->origin_;
    x_axis_ = from->x_axis_;
    y_axis_ = from->y_axis_;
}

// The system holds no pointers to other entities of its own, so the scan and pointer-fixing steps
// have only the base class's work to do. A new pointer member would need handling in these
// methods.
void WCS::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const { ENTITY::copy_scan_common(list, reason); }
void WCS::fix_common(ENTITY* array[], SCAN_TYPE reason) { ENTITY::fix_common(array, reason); }
void WCS::fixup_copy(WCS* copy) const { ENTITY::fixup_copy(copy); }

void WCS::debug_common(FILE* fp) const {
    ENTITY::debug_common(fp);
    vorn_fprintf(fp, "origin: (%g %g %g)  x: (%g %g %g)  y: (%g %g %g)\n", origin_.x(), origin_.y(), origin_.z(),
                 x_axis_.x(), x_axis_.y(), x_axis_.z(), y_axis_.x(), y_axis_.y(), y_axis_.z());
}

// ---- the active system ------------------------------------------------------------------------

WCS* wcs_get_active() {
    // The pointer is left in place here, so a system that stops being lost reads as active again.
    // Code in this file should ask this function and not read the variable.
    if (active_wcs != nullptr && active_wcs->is_lost()) return nullptr;
    return active_wcs;
}

// With no active system, this and the functions below answer for model space: the model's axes,
// its origin and the identity transform.
unit_vector wcs_x_axis() {
    const WCS* w = wcs_get_active();
    return w ? w->x_axis() : unit_vector(1.0, 0.0, 0.0);
}
unit_vector wcs_y_axis() {
    const WCS* w = wcs_get_active();
    return w ? w->y_axis() : unit_vector(0.0, 1.0, 0.0);
}
unit_vector wcs_z_axis() {
    const WCS* w = wcs_get_active();
    return w ? w->z_axis() : unit_vector(0.0, 0.0, 1.0);
}
position wcs_origin() {
    const WCS* w = wcs_get_active();
    return w ? w->origin() : position(0.0, 0.0, 0.0);
}
transf wcs_active_to_model() {
    const WCS* w = wcs_get_active();
    return w ? w->to_model_transf() : transf();
}
transf wcs_model_to_active() {
    const WCS* w = wcs_get_active();
    return w ? w->to_wcs_transf() : transf();
}
// The active system is looked up on every call, so results from before and after a change of
// system must not be mixed.
position to_wcs(const position& p) { return p * wcs_model_to_active(); }
position to_model(const position& p) { return p * wcs_active_to_model(); }

// ---- public functions -------------------------------------------------------------------------

outcome api_wcs_create(const position& origin, const position& x_point, const position& y_point, WCS*& wcs) {
    return api_frame("api_wcs_create", [&] {
        const vector x = x_point - origin;
        // This check must come before the normalisation, which needs a vector of some length.
        if (is_zero(x)) sys_error(kernel_api_errmod.message_code(3), "x point coincides with the origin");
        const unit_vector x_axis = normalise(x);
        const vector y = y_point - origin;
        // Only the part of y across the x axis matters, so a y point equal to the origin is
        // rejected here too. With the origin at (0,0,0), x point (5,0,0) and y point (2,3,0), that
        // part is (0,3,0) and the y axis becomes (0,1,0).
        if (is_zero(y - (y % x_axis) * x_axis))
            sys_error(kernel_api_errmod.message_code(3), "y point lies on the x axis");
        wcs = new WCS(origin, x_axis, normalise(y));
        return wcs;
    });
}

outcome api_wcs_set_active(WCS* wcs) {
    return api_frame("api_wcs_set_active", [&] {
        // Null is allowed and means that no system is active.
        if (wcs != nullptr) check_entity(wcs, "wcs");
        // Read before the assignment, and through the query, so that callbacks receive null and
        // not a lost system as the previous one.
        WCS* previous = wcs_get_active();
        active_wcs = wcs;
        // Callbacks run after the switch, so one that asks for the active system gets the new one.
        notify_WCS_callbacks(0, previous, wcs);
    });
}

outcome api_wcs_get_active(WCS*& wcs) {
    return api_frame("api_wcs_get_active", [&] { wcs = wcs_get_active(); });
}

outcome wcs_set_origin(WCS* wcs, const position& origin) {
    return api_frame("wcs_set_origin", [&] {
        check_entity(wcs, "wcs");
        // If this is the active system, the wcs_ functions follow at once, as they read the origin
        // from the entity each time.
        wcs->set_origin(origin);
    });
}
