// Saved records, copies and history copies of the geometry entities, and the registry of
// curve and surface kinds with the analytic kinds' writers and readers.
#include "solcore/cone.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/geometry_entities.hxx"
#include "solcore/geometry_save.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/plane.hxx"
#include "solcore/save_restore.hxx"
#include "solcore/sphere.hxx"
#include "solcore/straight.hxx"
#include "solcore/torus.hxx"

#include "save_errors.hxx"
#include "../geometry/geometry_internal.hxx"

#include <cstring>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// One entry of the curve registry. The name is written ahead of the equation and selects the
// reader on restore, so both functions must handle the same fields in the same order.
struct curve_kind {
    std::string name;
    curve_save_function save;
    curve_restore_function restore;
};

// The surface counterpart of curve_kind; the limits in u and v are left to save_surface and
// restore_surface.
struct surface_kind {
    std::string name;
    surface_save_function save;
    surface_restore_function restore;
};

std::vector<curve_kind>& curve_kinds();
std::vector<surface_kind>& surface_kinds();

// Reads a vector that should be a unit direction and refuses one far from it. The bounds are on
// the squared length, so lengths from 0.5 to 2 pass: (0, 0, 1.5) has 2.25 and is accepted, (0, 0,
// 0.4) has 0.16 and is refused.
unit_vector read_direction(const char* what) {
    vector v = read_vector();
    if (v.len_sq() < 0.25 || v.len_sq() > 4.0)
        raise_save_fault(save_fault::bad_value, std::string(what) + " is not a unit direction");
    // A direction saved as a unit vector comes back with the bits it was saved with.
    return geometry_detail::unit_direction(v);
}

double read_positive(const char* what) {
    double value = read_real();
    // The negated test also refuses a NaN, which would slip through value <= 0.0.
    if (!(value > 0.0)) raise_save_fault(save_fault::bad_value, std::string(what) + " is not positive");
    return value;
}

// The cast relies on save_curve having chosen this writer by the curve's type name. The same holds
// for the other writers below.
void save_straight(const curve& c) {
    const auto& s = static_cast<const straight&>(c);
    write_position(s.root_point());
    write_vector(s.direction());
    write_real(s.param_scale());
}
// Each field is read into a local in the order it was written. Reads placed directly in the
// constructor call could run in another order, since C++ does not fix the order in which arguments
// are evaluated.
curve* restore_straight() {
    position root = read_position();
    unit_vector direction = read_direction("line direction");
    double scale = read_positive("line parameter scale");
    return new straight(root, direction, scale);
}

void save_ellipse(const curve& c) {
    const auto& e = static_cast<const ellipse&>(c);
    write_position(e.centre());
    write_vector(e.normal());
    write_vector(e.major_axis());
    write_real(e.radius_ratio());
}
curve* restore_ellipse() {
    position centre = read_position();
    unit_vector normal = read_direction("ellipse normal");
    // Read as a plain vector because its length is part of the shape. Only a zero length is
    // refused below, whereas read_direction would reject a long axis.
    vector major = read_vector();
    double ratio = read_positive("ellipse radius ratio");
    if (major.len() <= 0.0) raise_save_fault(save_fault::bad_value, "ellipse major axis is zero");
    return new ellipse(centre, normal, major, ratio);
}

void save_plane(const surface& s) {
    const auto& p = static_cast<const plane&>(s);
    write_position(p.root_point());
    write_vector(p.normal());
    write_vector(p.u_deriv());
    write_logical(p.reverse_v(), "forward_v", "reversed_v");
}
surface* restore_plane() {
    position root = read_position();
    // Not read with read_direction, which would refuse the zero normal of an undefined plane.
    vector normal_read = read_vector();
    vector u = read_vector();
    // All four fields are read before any is judged, so an undefined plane also leaves the stream
    // at the item after the plane.
    bool reverse = read_logical("forward_v", "reversed_v");
    // An undefined plane is written with a zero normal and a zero u direction.
    if (normal_read.len_sq() == 0.0 && u.len_sq() == 0.0) return new plane(plane::undefined_plane());
    // The range read_direction uses, applied only once the undefined plane has been dealt with. A
    // zero normal with a nonzero u direction ends here as an error.
    if (normal_read.len_sq() < 0.25 || normal_read.len_sq() > 4.0)
        raise_save_fault(save_fault::bad_value, "plane normal is not a unit direction");
    // As for every direction: a normal saved unit to rounding comes back with its bits.
    unit_vector normal = geometry_detail::unit_direction(normal_read);
    // A zero u direction is accepted only together with a zero normal, so here it is an error.
    if (u.len() <= 0.0) raise_save_fault(save_fault::bad_value, "plane u direction is zero");
    return new plane(root, normal, u, reverse);
}

void save_cone(const surface& s) {
    const auto& c = static_cast<const cone&>(s);
    write_position(c.root_point());
    write_vector(c.direction());
    write_vector(c.major_axis());
    write_real(c.radius_ratio());
    write_real(c.sine_angle());
    write_real(c.cosine_angle());
    write_logical(c.reverse_u(), "forward", "reversed");
}
surface* restore_cone() {
    position root = read_position();
    unit_vector axis = read_direction("cone axis");
    vector major = read_vector();
    double ratio = read_positive("cone radius ratio");
    double sine = read_real();
    double cosine = read_real();
    bool reverse = read_logical("forward", "reversed");
    if (major.len() <= 0.0) raise_save_fault(save_fault::bad_value, "cone major axis is zero");
    // Either value alone may be zero: sine 0 with cosine 1 is a cylinder. Both zero give no angle
    // at all. Their signs are not restricted.
    if (sine == 0.0 && cosine == 0.0) raise_save_fault(save_fault::bad_value, "cone half-angle has zero sine and cosine");
    return new cone(root, axis, major, ratio, sine, cosine, reverse);
}

void save_sphere(const surface& s) {
    const auto& sp = static_cast<const sphere&>(s);
    write_position(sp.centre());
    write_real(sp.radius());
    write_vector(sp.uv_oridir());
    write_vector(sp.pole_dir());
    write_logical(sp.reverse_v(), "forward_v", "reversed_v");
}
surface* restore_sphere() {
    position centre = read_position();
    double radius = read_real();
    unit_vector origin = read_direction("sphere reference direction");
    unit_vector pole = read_direction("sphere pole");
    bool reverse = read_logical("forward_v", "reversed_v");
    // Only zero is refused; a negative radius is kept with its sign, which is why read_positive is
    // not used.
    if (radius == 0.0) raise_save_fault(save_fault::bad_value, "sphere radius is zero");
    return new sphere(centre, radius, origin, pole, reverse);
}

void save_torus(const surface& s) {
    const auto& t = static_cast<const torus&>(s);
    write_position(t.centre());
    write_vector(t.normal());
    write_real(t.major_radius());
    write_real(t.minor_radius());
    write_vector(t.uv_oridir());
    write_logical(t.reverse_v(), "forward_v", "reversed_v");
}
surface* restore_torus() {
    position centre = read_position();
    unit_vector axis = read_direction("torus axis");
    double major = read_real();
    double minor = read_real();
    unit_vector origin = read_direction("torus reference direction");
    bool reverse = read_logical("forward_v", "reversed_v");
    // The minor radius may be negative but not zero. The major radius is passed on unchecked, so
    // zero and negative values reach the constructor.
    if (minor == 0.0) raise_save_fault(save_fault::bad_value, "torus minor radius is zero");
    return new torus(centre, axis, major, minor, origin, reverse);
}

// The table is a local static, built on the first call, so a kind can be registered during another
// file's static initialisation without depending on the order of files. The analytic kinds are
// therefore present before any registered one.
std::vector<curve_kind>& curve_kinds() {
    static std::vector<curve_kind> kinds{{"straight", save_straight, restore_straight},
                                         {"ellipse", save_ellipse, restore_ellipse}};
    return kinds;
}

// Built on first use, for the same reason as curve_kinds.
std::vector<surface_kind>& surface_kinds() {
    static std::vector<surface_kind> kinds{{"plane", save_plane, restore_plane},
                                           {"cone", save_cone, restore_cone},
                                           {"sphere", save_sphere, restore_sphere},
                                           {"torus", save_torus, restore_torus}};
    return kinds;
}

// Returns a pointer into the vector, or null for an unknown name. Registering a new kind may move
// the entries, so the pointer must be used at once and not kept.
template <class Kind>
const Kind* find_kind(const std::vector<Kind>& kinds, const std::string& name) {
    for (const Kind& k : kinds)
        if (k.name == name) return &k;
    return nullptr;
}

}  // namespace

// Registering a name again replaces its two functions. A second entry with the same name would
// never be used, because find_kind stops at the first match. This also lets a caller override an
// analytic kind.
void register_curve_kind(const char* name, curve_save_function save, curve_restore_function restore) {
    for (curve_kind& k : curve_kinds()) {
        if (k.name == name) {
            k.save = save;
            k.restore = restore;
            return;
        }
    }
    curve_kinds().push_back({name, save, restore});
}

// Follows the same replace-or-append rule as register_curve_kind.
void register_surface_kind(const char* name, surface_save_function save, surface_restore_function restore) {
    for (surface_kind& k : surface_kinds()) {
        if (k.name == name) {
            k.save = save;
            k.restore = restore;
            return;
        }
    }
    surface_kinds().push_back({name, save, restore});
}

// Writes the kind's name, the kind's own fields, then the range. restore_curve reads them in the
// same order, so a change to one needs the same change in the other.
void save_curve(const curve& equation) {
    const curve_kind* kind = find_kind(curve_kinds(), equation.type_name());
    // Raised before anything of the equation is written.
    if (kind == nullptr)
        raise_save_fault(save_fault::bad_identifier, std::string("no writer for curves of kind ") + equation.type_name());
    write_string(kind->name.c_str());
    kind->save(equation);
    // The record holds a subset by its two ends; a subset open on a side (a straight limited at
    // one end only) is saved as the full curve, whose range it reaches on that side, rather
    // than making the model unsavable (docs/save-files.md).
    const interval& subset = equation.subset_range();
    // A line limited to 2 through 5 writes the subset flag, 2 and 5; one limited only from 2
    // upwards writes the full flag and no ends.
    const bool bounded = equation.subsetted() && std::isfinite(subset.start_pt()) && std::isfinite(subset.end_pt());
    write_logical(bounded, "full", "subset");
    if (bounded) {
        write_real(subset.start_pt());
        write_real(subset.end_pt());
    }
}

// Reads what save_curve wrote and hands the caller a new curve to own.
curve* restore_curve() {
    std::string name = read_string();
    const curve_kind* kind = find_kind(curve_kinds(), name);
    // The name comes from the data and may be damaged, so the message quotes at most 40 characters
    // of it.
    if (kind == nullptr) raise_save_fault(save_fault::bad_identifier, "unknown curve kind \"" + name.substr(0, 40) + "\"");
    // Held by a unique_ptr so that the curve is freed if reading or checking the range throws.
    std::unique_ptr<curve> equation(kind->restore());
    if (read_logical("full", "subset")) {
        double low = read_real();
        double high = read_real();
        // Equal ends pass, so a range of a single point is accepted.
        if (low > high) raise_save_fault(save_fault::bad_value, "curve subset range is reversed");
        equation->limit(interval(low, high));
    }
    return equation.release();
}

namespace {

// A surface's limit in one direction: `full`, or `subset` and the range it reports.
void write_limit(bool limited, const interval& range) {
    write_logical(limited, "full", "subset");
    if (!limited) return;
    // The type goes first because it tells read_limit how many ends follow: two for a finite
    // range, one for a range bounded on one side, none for an infinite one. The enumerators'
    // values thus belong to the saved format, and renumbering them would change the meaning of
    // existing data.
    write_int(static_cast<int>(range.type()));
    if (range.bounded_below()) write_real(range.start_pt());
    if (range.bounded_above()) write_real(range.end_pt());
}

// Returns false and leaves the range alone when the direction is unlimited. Otherwise it sets the
// range and returns true, even for an infinite or empty one.
bool read_limit(interval& range) {
    if (!read_logical("full", "subset")) return false;
    // Limiting the value to the enumeration's range stops a damaged type before it decides how
    // many reals are read.
    int type = read_int_in_range(interval_empty, interval_infinite, "surface limit type");
    switch (type) {
        case interval_finite: {
            double low = read_real();
            double high = read_real();
            if (low > high) raise_save_fault(save_fault::bad_value, "surface limit is reversed");
            range = interval(low, high);
            break;
        }
        case interval_finite_below: range = interval(interval_finite_below, read_real()); break;
        case interval_finite_above: range = interval(interval_finite_above, read_real()); break;
        case interval_infinite: range = interval::infinite(); break;
        // Takes the empty type, which has no ends to read.
        default: range = interval(); break;
    }
    return true;
}

}  // namespace

// Writes the name, the kind's own fields, then the u limit and the v limit. Unlike a curve's
// subset, a limit open on one side is kept as it is, because write_limit records the range type.
void save_surface(const surface& equation) {
    const surface_kind* kind = find_kind(surface_kinds(), equation.type_name());
    if (kind == nullptr)
        raise_save_fault(save_fault::bad_identifier, std::string("no writer for surfaces of kind ") + equation.type_name());
    write_string(kind->name.c_str());
    kind->save(equation);
    write_limit(equation.subsetted_u(), equation.param_range_u());
    write_limit(equation.subsetted_v(), equation.param_range_v());
}

// Mirrors save_surface and gives the caller ownership of the new surface. As in restore_curve, the
// unique_ptr frees it when a limit turns out to be bad.
surface* restore_surface() {
    std::string name = read_string();
    const surface_kind* kind = find_kind(surface_kinds(), name);
    if (kind == nullptr) raise_save_fault(save_fault::bad_identifier, "unknown surface kind \"" + name.substr(0, 40) + "\"");
    std::unique_ptr<surface> equation(kind->restore());
    interval range;
    // One variable serves both directions, since read_limit assigns it whenever it returns true.
    // The u limit must be read first, as it was written.
    if (read_limit(range)) equation->limit_u(range);
    if (read_limit(range)) equation->limit_v(range);
    return equation.release();
}

// ---- APOINT ------------------------------------------------------------------------------------

void APOINT::save_common(ENTITY_LIST& list) const {
    // Identifiers are written on the way down to ENTITY and fields on the way back up. The restore
    // reads all identifiers of a record, most derived first, before any field, so this call must
    // come before the base's and the coordinates after it.
    write_id_level(class_type_name(), class_level());
    ENTITY::save_common(list);
    write_position(coords_);
}
// Reads fields only, since the identifiers were already consumed when the record's class was
// looked up. The base's fields come first, as in save_common.
void APOINT::restore_common() {
    ENTITY::restore_common();
    coords_ = read_position();
}
void APOINT::copy_common(ENTITY_LIST& list, const APOINT* from, SCAN_TYPE reason) {
    ENTITY::copy_common(list, from, reason);
    coords_ = from->coords_;
}
// A point holds no entity references of its own, so scanning and fixing are left to ENTITY. A
// pointer field added here would need handling in both.
void APOINT::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const { ENTITY::copy_scan_common(list, reason); }
void APOINT::fix_common(ENTITY* array[], SCAN_TYPE reason) { ENTITY::fix_common(array, reason); }
void APOINT::debug_common(FILE* fp) const { ENTITY::debug_common(fp); }
// Carries over the use count, which copy_common does not. A new field needs a decision for both
// kinds of copy.
void APOINT::fixup_copy(APOINT* copy) const {
    ENTITY::fixup_copy(copy);
    copy->use_count_ = use_count_;
}

// ---- CURVE and SURFACE: the owned equation ---------------------------------------------------

void CURVE::save_common(ENTITY_LIST& list) const {
    // Naming CURVE gives this level's identifier even when the entity is a STRAIGHT, whose own
    // identifier comes before it.
    write_id_level(CURVE::class_type_name(), CURVE::class_level());
    ENTITY::save_common(list);
    // The flag lets a CURVE without an equation be saved; restore_common then reads nothing more
    // and sets no equation.
    write_logical(def_ != nullptr, "none", "equation");
    if (def_ != nullptr) save_curve(*def_);
}
void CURVE::restore_common() {
    ENTITY::restore_common();
    if (read_logical("none", "equation")) {
        // Takes over the curve that restore_curve allocated. If that call throws, def_ is
        // unchanged.
        def_.reset(restore_curve());
    }
}
void CURVE::copy_common(ENTITY_LIST& list, const CURVE* from, SCAN_TYPE reason) {
    ENTITY::copy_common(list, from, reason);
    def_ = from->def_;   // shared until either side changes it
}
// The equation is not an entity, so it adds nothing to scan or to fix.
void CURVE::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const { ENTITY::copy_scan_common(list, reason); }
void CURVE::fix_common(ENTITY* array[], SCAN_TYPE reason) { ENTITY::fix_common(array, reason); }
void CURVE::debug_common(FILE* fp) const { ENTITY::debug_common(fp); }
void CURVE::fixup_copy(CURVE* copy) const {
    ENTITY::fixup_copy(copy);
    copy->use_count_ = use_count_;
}

// Has the same layout as a CURVE record, with the equation going through the surface registry.
void SURFACE::save_common(ENTITY_LIST& list) const {
    write_id_level(SURFACE::class_type_name(), SURFACE::class_level());
    ENTITY::save_common(list);
    write_logical(def_ != nullptr, "none", "equation");
    if (def_ != nullptr) save_surface(*def_);
}
void SURFACE::restore_common() {
    ENTITY::restore_common();
    if (read_logical("none", "equation")) {
        def_.reset(restore_surface());
    }
}
void SURFACE::copy_common(ENTITY_LIST& list, const SURFACE* from, SCAN_TYPE reason) {
    ENTITY::copy_common(list, from, reason);
    // Copies the pointer, not the surface, so copying costs the same however large the equation
    // is.
    def_ = from->def_;   // shared until either side changes it
}
void SURFACE::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const { ENTITY::copy_scan_common(list, reason); }
void SURFACE::fix_common(ENTITY* array[], SCAN_TYPE reason) { ENTITY::fix_common(array, reason); }
void SURFACE::debug_common(FILE* fp) const { ENTITY::debug_common(fp); }
void SURFACE::fixup_copy(SURFACE* copy) const {
    ENTITY::fixup_copy(copy);
    copy->use_count_ = use_count_;
}

// The index precedes the equation flag and is written even when there is no equation. The equation
// has its own writer, with no kind name looked up in the registries above.
void PCURVE::save_common(ENTITY_LIST& list) const {
    write_id_level(class_type_name(), class_level());
    ENTITY::save_common(list);
    write_int(index_);
    write_logical(def_ != nullptr, "none", "equation");
    if (def_ != nullptr) def_->save();
}
void PCURVE::restore_common() {
    ENTITY::restore_common();
    // Any integer is accepted here, negative ones included.
    index_ = read_int();
    if (read_logical("none", "equation")) {
        def_ = std::make_shared<pcurve>(pcurve::restore());
    }
}
// Takes the index by value and shares the equation, so changing the copy's index does not touch
// the original.
void PCURVE::copy_common(ENTITY_LIST& list, const PCURVE* from, SCAN_TYPE reason) {
    ENTITY::copy_common(list, from, reason);
    index_ = from->index_;
    def_ = from->def_;   // shared until either side changes it
}
void PCURVE::copy_scan_common(ENTITY_LIST& list, SCAN_TYPE reason) const { ENTITY::copy_scan_common(list, reason); }
void PCURVE::fix_common(ENTITY* array[], SCAN_TYPE reason) { ENTITY::fix_common(array, reason); }
void PCURVE::debug_common(FILE* fp) const { ENTITY::debug_common(fp); }
// As for the other geometry, only this copy takes the use count along.
void PCURVE::fixup_copy(PCURVE* copy) const {
    ENTITY::fixup_copy(copy);
    copy->use_count_ = use_count_;
}

// The kinds add nothing of their own but their identifier, written before their base's.
ENTITY_IDENTIFIER_ONLY_HELPERS(STRAIGHT, CURVE)
ENTITY_IDENTIFIER_ONLY_HELPERS(ELLIPSE, CURVE)
ENTITY_IDENTIFIER_ONLY_HELPERS(INTCURVE, CURVE)
ENTITY_IDENTIFIER_ONLY_HELPERS(PLANE, SURFACE)
ENTITY_IDENTIFIER_ONLY_HELPERS(CONE, SURFACE)
ENTITY_IDENTIFIER_ONLY_HELPERS(SPHERE, SURFACE)
ENTITY_IDENTIFIER_ONLY_HELPERS(TORUS, SURFACE)
ENTITY_IDENTIFIER_ONLY_HELPERS(SPLINE, SURFACE)
