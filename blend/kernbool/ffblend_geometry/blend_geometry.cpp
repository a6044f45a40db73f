// The blend geometry values: cross-section elements, offset results, crossing records and the
// shared face-face blend geometry. Wrong-kind access raises the blending module's codes.
#include "rondix/blend_geometry.hxx"

#include <cmath>

#include "../blend_trace.hxx"
#include "rondix/blending_errors.hxx"
#include "solcore/curve.hxx"
#include "solcore/debug.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/null_ref.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/sphere.hxx"
#include "solcore/straight.hxx"
#include "solcore/surface.hxx"
#include "solcore/tolerance.hxx"

namespace {

// Declared noreturn because the accessors call it in place of returning a value when the kind is
// wrong.
[[noreturn]] void point_cur_error() { sys_error(blending_error_code(BL_POINT_CUR)); }
[[noreturn]] void point_cur_surf_error() { sys_error(blending_error_code(BL_POINT_CUR_SURF)); }

// Optional arguments arrive as null references, so the test has to come before any use of the
// object; an omitted one becomes a null pointer.
template <class T>
T* copy_or_null(const T& object) {
    if (is_null_ref(object)) return nullptr;
    return new T(object);
}
// Curves and surfaces are copied through make_copy because the concrete type behind the base
// reference must be preserved.
curve* copy_curve_or_null(const curve& c) { return is_null_ref(c) ? nullptr : c.make_copy(); }
surface* copy_surface_or_null(const surface& s) { return is_null_ref(s) ? nullptr : s.make_copy(); }

// Indexed directly by type_, so the order of the names has to follow the enum values; the same
// holds for the table below.
const char* const pc_type_names[] = {"pc_unset", "pc_curve", "pc_point"};
const char* const pcs_type_names[] = {"pcs_unset", "pcs_surface", "pcs_point_curve"};

using blend_trace::debug_position;
void debug_interval(const interval& r, FILE* fp) {
    if (r.empty()) vorn_fprintf(fp, "empty");
    else vorn_fprintf(fp, "[%g, %g]", r.start_pt(), r.end_pt());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// point_cur

point_cur::point_cur() = default;

// For a point the range holds the single value t. uv may be a null reference, which set_pos_uv
// records as absent.
point_cur::point_cur(const position& p, double t, const par_pos& uv) : type_(pc_point), range_(t), pos_(p) {
    set_pos_uv(uv);
}

point_cur::point_cur(const curve& c) : type_(pc_curve), cur_(copy_curve_or_null(c)), range_(interval::infinite()) {}

// The range is what param_range reports for the curve within the box. If either the curve or the
// box is a null reference the range is infinite, and the test comes first so that param_range is
// not called through a null reference.
point_cur::point_cur(const curve& c, const box& b, const surface& aux, const surface& other, const pcurve& bl,
                     const pcurve& other_pc)
    : point_cur(c, !is_null_ref(c) && !is_null_ref(b) ? c.param_range(&b) : interval::infinite(), aux, other, bl,
                other_pc) {}

// Takes its own copy of each piece of geometry, so the caller keeps ownership of the arguments.
// Each of them may be a null reference, giving a curve element with that part missing.
point_cur::point_cur(const curve& c, interval range, const surface& aux, const surface& other, const pcurve& bl,
                     const pcurve& other_pc)
    : type_(pc_curve),
      cur_(copy_curve_or_null(c)),
      range_(range),
      aux_surf_(copy_surface_or_null(aux)),
      other_surf_(copy_surface_or_null(other)),
      bl_pcur_(copy_or_null(bl)),
      other_pcur_(copy_or_null(other_pc)) {}

point_cur::point_cur(const point_cur& other) { copy_from(other); }

point_cur& point_cur::operator=(const point_cur& other) {
    // Freeing first and copying second would read freed geometry when other is this object.
    if (&other == this) return *this;
    // Freeing the old geometry also nulls the pointers, which copy_from relies on because it fills
    // in only the members of the incoming kind.
    clear();
    // Assigning a null reference is allowed and leaves the element unset.
    if (!is_null_ref(other)) copy_from(other);
    return *this;
}

point_cur::~point_cur() { clear(); }

// Used by both the destructor and assignment. The pointers are nulled because an assigned element
// lives on, and a later clear must not delete them twice. range_ and pos_ keep old values, but
// their accessors raise an error while the type is unset.
void point_cur::clear() {
    delete cur_;
    delete aux_surf_;
    delete other_surf_;
    delete bl_pcur_;
    delete other_pcur_;
    cur_ = nullptr;
    aux_surf_ = other_surf_ = nullptr;
    bl_pcur_ = other_pcur_ = nullptr;
    type_ = pc_unset;
    has_uv_ = false;
}

// Deep copy by kind: a curve element duplicates its geometry, a point element copies plain values,
// and an unset one copies only type and range. The target must hold no geometry beforehand, since
// existing pointers are overwritten without being freed.
void point_cur::copy_from(const point_cur& other) {
    type_ = other.type_;
    range_ = other.range_;
    if (type_ == pc_curve) {
        cur_ = other.cur_ != nullptr ? other.cur_->make_copy() : nullptr;
        aux_surf_ = other.aux_surf_ != nullptr ? other.aux_surf_->make_copy() : nullptr;
        other_surf_ = other.other_surf_ != nullptr ? other.other_surf_->make_copy() : nullptr;
        bl_pcur_ = other.bl_pcur_ != nullptr ? new pcurve(*other.bl_pcur_) : nullptr;
        other_pcur_ = other.other_pcur_ != nullptr ? new pcurve(*other.other_pcur_) : nullptr;
    } else if (type_ == pc_point) {
        pos_ = other.pos_;
        has_uv_ = other.has_uv_;
        uv_ = other.uv_;
    }
}

// Also serves as the guard that makes the cast to straight in parallel valid.
int point_cur::is_straight() const { return type_ == pc_curve && cur_ != nullptr && cur_->type() == straight_type; }

// The ratio is compared exactly, so an ellipse with ratio 0.999999 is not a circle. coaxial and
// on_sphere depend on this test before casting to ellipse.
int point_cur::is_circle() const {
    return type_ == pc_curve && cur_ != nullptr && cur_->type() == ellipse_type &&
           static_cast<const ellipse*>(cur_)->radius_ratio() == 1.0;
}

// Raises an error for a point or unset element. For a curve element the result can still be null,
// if it was built from or set to a null reference. The pointer stays owned by the element; the
// other geometry accessors follow the same pattern.
const curve* point_cur::cur() const {
    if (type_ != pc_curve) point_cur_error();
    return cur_;
}
const surface* point_cur::aux_surf() const {
    if (type_ != pc_curve) point_cur_error();
    return aux_surf_;
}
const surface* point_cur::other_surf() const {
    if (type_ != pc_curve) point_cur_error();
    return other_surf_;
}
const pcurve* point_cur::bl_pcur() const {
    if (type_ != pc_curve) point_cur_error();
    return bl_pcur_;
}
const pcurve* point_cur::other_pcur() const {
    if (type_ != pc_curve) point_cur_error();
    return other_pcur_;
}
// Valid for both points and curves; only an unset element raises an error.
interval point_cur::range() const {
    if (type_ == pc_unset) point_cur_error();
    return range_;
}
position point_cur::pos() const {
    if (type_ != pc_point) point_cur_error();
    return pos_;
}
// A point without parameters yields NULL_REF, so callers have to test with is_null_ref before
// reading. Otherwise the reference is to a member and lasts only as long as the element.
const par_pos& point_cur::pos_uv() const {
    if (type_ != pc_point) point_cur_error();
    if (!has_uv_) return NULL_REF;
    return uv_;
}

// Replaces the owned curve with a copy, or with null for a null reference. range_ is left as it
// was, so it must still suit the new curve. The setters below work the same way for their own
// members.
void point_cur::set_cur(const curve& c) {
    if (type_ != pc_curve) point_cur_error();
    delete cur_;
    cur_ = copy_curve_or_null(c);
}
void point_cur::set_aux_surf(const surface& s) {
    if (type_ != pc_curve) point_cur_error();
    delete aux_surf_;
    aux_surf_ = copy_surface_or_null(s);
}
void point_cur::set_other_surf(const surface& s) {
    if (type_ != pc_curve) point_cur_error();
    delete other_surf_;
    other_surf_ = copy_surface_or_null(s);
}
void point_cur::set_bl_pcur(const pcurve& p) {
    if (type_ != pc_curve) point_cur_error();
    delete bl_pcur_;
    bl_pcur_ = copy_or_null(p);
}
void point_cur::set_other_pcur(const pcurve& p) {
    if (type_ != pc_curve) point_cur_error();
    delete other_pcur_;
    other_pcur_ = copy_or_null(p);
}
// A null reference marks the parameters as absent and resets uv_, so no earlier value lingers.
// Unlike the other setters it makes no check of the kind.
void point_cur::set_pos_uv(const par_pos& uv) {
    has_uv_ = !is_null_ref(uv);
    uv_ = has_uv_ ? uv : par_pos();
}

// Reverses a curve element; points and unset elements are left unchanged. Reversal turns parameter
// t into -t, so the range is mirrored with the curve, for example [2, 5] into [-5, -2].
void point_cur::negate() {
    if (type_ != pc_curve) return;
    if (cur_ != nullptr) cur_->negate();
    range_ = -range_;
    // Bring the range back into the curve's base period. A range unbounded at either end has
    // no place in a period, and shifting it would never end.
    if (cur_ != nullptr && cur_->periodic() && range_.finite()) {
        // Read after the curve was reversed, so it describes the new direction. With a base of [0,
        // 10] and period 10, the mirrored range [-5, -2] is shifted once to [5, 8]. Only the start
        // of the range is brought into the base; its end may run past it.
        interval base = cur_->param_range();
        double period = cur_->param_period();
        // A zero or negative period would keep the shifting loops from ending.
        if (base.finite() && period > 0.0) {
            while (base.start_pt() > range_.start_pt()) range_ += period;
            while (base.end_pt() <= range_.start_pt()) range_ -= period;
        }
    }
    if (aux_surf_ != nullptr) aux_surf_->negate();
    if (bl_pcur_ != nullptr) bl_pcur_->negate();
    if (other_pcur_ != nullptr) other_pcur_->negate();
}

// True for two distinct parallel lines. Lines that coincide give 0, as do elements that are not
// straight. Opposite directions count as parallel, because only the length of the cross product is
// tested.
int point_cur::parallel(const point_cur& other) const {
    if (!is_straight() || !other.is_straight()) return 0;
    const auto& a = *static_cast<const straight*>(cur_);
    const auto& b = *static_cast<const straight*>(other.cur_);
    vector d = a.direction();
    vector w = a.root_point() - b.root_point();
    // The part of the root offset square to the line is the gap between the lines. For lines along
    // x through (0,0,0) and (5,3,0) it has length 3; with the second root at (5,0,0) it is zero,
    // and they are the same line.
    vector across = w - (w % d) * d;
    return across.len() > resabs && (d * b.direction()).len() < resnor;
}

// Checks that a circle's axis passes within resabs of the other element's centre or point. At
// least one element must be a circle, since two points define no axis.
int point_cur::coaxial(const point_cur& other) const {
    bool this_ok = is_circle() || is_point();
    bool other_ok = other.is_circle() || other.is_point();
    if (!this_ok || !other_ok || (is_point() && other.is_point())) return 0;
    // Takes the axis from this element if it is a circle, otherwise from the other. The tests
    // above guarantee that one of them is, so the cast is valid.
    const ellipse& circle = *static_cast<const ellipse*>(is_circle() ? cur_ : other.cur_);
    position test;
    if (is_point()) test = pos_;
    else if (other.is_point()) test = other.pos_;
    else test = static_cast<const ellipse*>(other.cur_)->centre();
    vector n = circle.normal();
    vector w = circle.centre() - test;
    // Removing the part of w along the normal leaves the distance from the axis, so separation
    // along the axis does not matter.
    return (w - (w % n) * n).len() < resabs;
}

// Tells whether a circle or point lies on the sphere within resabs; other kinds give 0. The radius
// is taken as an absolute value, so its sign has no effect.
int point_cur::on_sphere(const sphere& s) const {
    double r = std::fabs(s.radius());
    if (is_circle()) {
        const auto& c = *static_cast<const ellipse*>(cur_);
        vector n = c.normal();
        vector w = c.centre() - s.centre();
        // The sphere's centre must lie on the circle's axis. Then all rim points are equally far
        // from it, and testing the single one below is enough.
        if ((w - (w % n) * n).len() >= resabs) return 0;
        // The rim point relative to the sphere centre is w plus the major axis. For a sphere of
        // radius 5, a circle of radius 4 centred 3 along its axis gives a length of 5 and passes.
        return std::fabs((w + c.major_axis()).len() - r) < resabs;
    }
    if (is_point()) return std::fabs((pos_ - s.centre()).len() - r) < resabs;
    return 0;
}

// Prints only the parts that are present for a curve, so a missing line means a null member; a
// null fp makes the call do nothing.
void point_cur::debug(const char* leader, FILE* fp) const {
    if (fp == nullptr) return;
    vorn_fprintf(fp, "point_cur: (%s)", pc_type_names[type_]);
    vorn_fprintf(fp, "%s", leader);
    if (type_ == pc_unset) {
        vorn_fprintf(fp, "unset");
    } else if (type_ == pc_curve) {
        if (cur_ != nullptr) {
            vorn_fprintf(fp, "\n%scurve is ", leader);
            cur_->debug(leader, fp);
            vorn_fprintf(fp, "\n%srange is ", leader);
            debug_interval(range_, fp);
        } else {
            vorn_fprintf(fp, "null");
        }
        if (aux_surf_ != nullptr) {
            vorn_fprintf(fp, "\n%sauxiliary surface is ", leader);
            aux_surf_->debug(leader, fp);
        }
        if (other_surf_ != nullptr) {
            vorn_fprintf(fp, "\n%sother surface is ", leader);
            other_surf_->debug(leader, fp);
        }
        if (bl_pcur_ != nullptr) {
            vorn_fprintf(fp, "\n%sblend pcurve is ", leader);
            bl_pcur_->debug(leader, fp);
        }
        if (other_pcur_ != nullptr) {
            vorn_fprintf(fp, "\n%sother pcurve is ", leader);
            other_pcur_->debug(leader, fp);
        }
    } else {
        debug_position(pos_, fp);
        vorn_fprintf(fp, "\n%suv is ", leader);
        if (has_uv_) vorn_fprintf(fp, "(%g %g)", uv_.u, uv_.v);
        else vorn_fprintf(fp, " unset");
        vorn_fprintf(fp, "\n%srange is ", leader);
        debug_interval(range_, fp);
    }
}

// ---------------------------------------------------------------------------------------------
// point_cur_surf

point_cur_surf::point_cur_surf(const point_cur& pc) : type_(pcs_point_curve), pc_(pc) {}
// Makes its own copy without a null test, so s has to be a real surface, unlike the optional
// surfaces of point_cur.
point_cur_surf::point_cur_surf(const surface& s) : type_(pcs_surface), surf_(s.make_copy()) {}

// Only the member matching the kind is copied; the surface is duplicated so that each object
// deletes its own.
point_cur_surf::point_cur_surf(const point_cur_surf& other) : type_(other.type_) {
    if (type_ == pcs_surface) surf_ = other.surf_ != nullptr ? other.surf_->make_copy() : nullptr;
    else if (type_ == pcs_point_curve) pc_ = other.pc_;
}

// Resets to unset first, freeing both the surface and whatever pc_ held, and then copies the
// incoming kind. A null reference therefore leaves the object unset, and self-assignment returns
// before anything is freed.
point_cur_surf& point_cur_surf::operator=(const point_cur_surf& other) {
    if (&other == this) return *this;
    delete surf_;
    surf_ = nullptr;
    pc_ = point_cur();
    type_ = pcs_unset;
    if (is_null_ref(other)) return *this;
    type_ = other.type_;
    if (type_ == pcs_surface) surf_ = other.surf_ != nullptr ? other.surf_->make_copy() : nullptr;
    else if (type_ == pcs_point_curve) pc_ = other.pc_;
    return *this;
}

// Only the surface needs deleting here, as pc_ releases its own geometry.
point_cur_surf::~point_cur_surf() { delete surf_; }

// The kind must match, otherwise an error is raised; surf below applies the same rule to the
// surface kind.
const point_cur& point_cur_surf::pc() const {
    if (type_ != pcs_point_curve) point_cur_surf_error();
    return pc_;
}

const surface* point_cur_surf::surf() const {
    if (type_ != pcs_surface) point_cur_surf_error();
    return surf_;
}

void point_cur_surf::debug(const char* leader, FILE* fp) const {
    if (fp == nullptr) return;
    vorn_fprintf(fp, "point_cur_surf: (%s)", pcs_type_names[type_]);
    vorn_fprintf(fp, "\n%s", leader);
    if (type_ == pcs_unset) vorn_fprintf(fp, "unset");
    else if (type_ == pcs_surface) {
        if (surf_ != nullptr) surf_->debug(leader, fp);
    } else {
        pc_.debug(leader, fp);
    }
}

// ---------------------------------------------------------------------------------------------
// cc_x_info

void cc_x_info::set_cc_x_info() { state_ = 0; }

// Records a crossing and marks the state as 1. A missing uv is stored as (0, 0), so afterwards it
// cannot be told from a crossing really at the parameter origin.
void cc_x_info::set_cc_x_info(const position& p, parameter x_param, parameter cc_param, const par_pos& uv) {
    cc_x_pos_ = p;
    x_param_ = x_param;
    cc_param_ = cc_param;
    uv_ = is_null_ref(uv) ? par_pos(0, 0) : uv;
    state_ = 1;
}

// Distinguishes three states: 1 holds a crossing, -1 was not set, and anything else, such as the 0
// stored by the setter without arguments, counts as empty.
void cc_x_info::debug(FILE* fp) const {
    if (fp == nullptr) return;
    if (state_ == 1) {
        vorn_fprintf(fp, "\tcc_x_pos ");
        debug_position(cc_x_pos_, fp);
        vorn_fprintf(fp, "\n\t\tuv (%g %g)", uv_.u, uv_.v);
        vorn_fprintf(fp, "\n\t\tx_param %g cc_param %g", static_cast<double>(x_param_),
                     static_cast<double>(cc_param_));
    } else if (state_ == -1) {
        vorn_fprintf(fp, "cc_x_info not set");
    } else {
        vorn_fprintf(fp, "cc_x_info is empty");
    }
}

// ---------------------------------------------------------------------------------------------
// ffblend_geom

ffblend_geom::ffblend_geom() = default;

// Copies the surface, so the caller keeps ownership of surf, and a null surf gives a geometry
// without a blend surface. The elements are passed by value and then copied into the members.
ffblend_geom::ffblend_geom(point_cur left, point_cur right, point_cur spine_element, surface* surf)
    : blend_surf(surf != nullptr ? surf->make_copy() : nullptr),
      spine(spine_element),
      left_spring(left),
      right_spring(right) {}

// The spring and spine elements free their own geometry; blend_surf is the one raw pointer owned
// directly.
ffblend_geom::~ffblend_geom() { delete blend_surf; }

// Registers one more user and returns the object, so the call can be used in an assignment. Each
// add is to be matched by one remove.
ffblend_geom* ffblend_geom::add() {
    ++uc_;
    return this;
}

// Drops one user and deletes the object when none remain: a count of 2 becomes 1 and the object
// lives, 1 becomes 0 and it is destroyed. It must therefore have been created with new, and a
// caller must not use its pointer after giving up its share.
void ffblend_geom::remove() {
    if (--uc_ <= 0) delete this;
}

void ffblend_geom::debug(FILE* fp) const {
    if (fp == nullptr) return;
    vorn_fprintf(fp, "\nstart ffblend_geom: (uc %d) at ", uc_);
    debug_pointer(this, fp);
    vorn_fprintf(fp, "\n\tstart ");
    start.debug(fp);
    vorn_fprintf(fp, "\n\tend ");
    end.debug(fp);
    vorn_fprintf(fp, " &&&&");
    vorn_fprintf(fp, "\n  spine is ");
    spine.debug("\t", fp);
    vorn_fprintf(fp, "\n  right_spring is ");
    right_spring.debug("\t", fp);
    vorn_fprintf(fp, "\n  left_spring is ");
    left_spring.debug("\t", fp);
    vorn_fprintf(fp, "\n  blend_surf is ");
    if (blend_surf != nullptr) blend_surf->debug("\t", fp);
    else vorn_fprintf(fp, "null");
    vorn_fprintf(fp, "\nend ffblend_geom &&&&");
}
