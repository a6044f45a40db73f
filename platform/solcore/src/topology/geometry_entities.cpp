// APOINT, CURVE, SURFACE and their kinds, PCURVE: use counts, the owned equations and
// make_curve / make_surface.
#include "solcore/geometry_entities.hxx"

#include "solcore/attrib.hxx"
#include "solcore/cone.hxx"
#include "solcore/curve.hxx"
#include "solcore/ellipse.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/errors.hxx"
#include "solcore/intcurve.hxx"
#include "solcore/pcurve.hxx"
#include "solcore/plane.hxx"
#include "solcore/sphere.hxx"
#include "solcore/spline_errors.hxx"
#include "solcore/straight.hxx"
#include "solcore/surface.hxx"
#include "solcore/topology.hxx"
#include "solcore/topology_boxes.hxx"
#include "solcore/torus.hxx"

// Holds the geometry that topology shares: point coordinates, or an equation object behind a
// shared pointer. Two counts are at work and must not be confused. The entity's own use count,
// moved by add and remove, tells how many users it has and can lose it at zero; the shared
// pointer's count tells how many holders the equation has, and an edit copies the equation first
// when there is more than one. The make functions pick an entity class from the equation's type,
// and the accessors of each kind rely on that match when they cast back.
ENTITY_IMPLEMENT(APOINT, ENTITY, "point")
ENTITY_IMPLEMENT(CURVE, ENTITY, "curve")
ENTITY_IMPLEMENT(SURFACE, ENTITY, "surface")
ENTITY_IMPLEMENT(PCURVE, ENTITY, "pcurve")

// Every use-counted class drops a use the same way: at zero it is lost unless told not to.
#define SOLCORE_USE_COUNT(CLASS)                                                               \
    void CLASS::add() {                                                                        \
        backup();                                                                              \
        ++use_count_;                                                                          \
    }                                                                                          \
    void CLASS::remove(int lose_if_zero) {                                                     \
        backup();                                                                              \
        if (use_count_ > 0) --use_count_;                                                      \
        if (use_count_ == 0 && lose_if_zero) lose();                                           \
    }
SOLCORE_USE_COUNT(APOINT)
SOLCORE_USE_COUNT(CURVE)
SOLCORE_USE_COUNT(SURFACE)
SOLCORE_USE_COUNT(PCURVE)

// ---- APOINT ---------------------------------------------------------------------------------
APOINT::APOINT() = default;
APOINT::APOINT(const position& coords) : coords_(coords) {}
APOINT::APOINT(double x, double y, double z) : coords_(x, y, z) {}
APOINT::~APOINT() { check_destroy(); }
void APOINT::set_coords(const position& coords) {
    backup();
    coords_ = coords;
}
void APOINT::apply_transform(const transf& t, ENTITY_LIST& done) {
    // A point already in the list is left alone, so one reached through several users is not moved
    // again: a shift of 2 takes x from 1 to 3, not to 5.
    if (done.lookup(this) >= 0) return;
    set_coords(coords_ * t);
    ENTITY::apply_transform(t, done);
}

// ---- CURVE ----------------------------------------------------------------------------------
CURVE::CURVE() = default;
// Takes ownership of the equation, which must come from new and have no other owner.
CURVE::CURVE(curve* owned_equation) : def_(owned_equation) {}
CURVE::~CURVE() { check_destroy(); }
// Needs an equation: the pointer is followed untested, so ask has_equation() first where there may
// be none.
const curve& CURVE::equation() const { return *def_; }
// Makes the equation this entity's own before handing it out for change. With two holders the
// entity gets a copy and the other keeps the old values; with one, the edit is made in place. The
// count is read after backup(), so a share taken there is seen too. Ask again for each edit
// instead of keeping the reference, as the equation may have become shared in between.
curve& CURVE::equation_for_update() {
    backup();
    if (def_.use_count() > 1) def_.reset(def_->make_copy());
    return *def_;
}
void CURVE::set_def(const curve& equation) {
    backup();
    // The copy is made before the old equation is let go, so passing this entity's own equation
    // works.
    def_.reset(equation.make_copy());
}
// Leaves the entity's equation as it is and returns a separate object for the caller to own, or
// null when there is no equation.
curve* CURVE::trans_curve(const transf* t, int reversed) const {
    return def_ != nullptr ? def_->make_transformed_copy(t, reversed != 0) : nullptr;
}
curve* CURVE::trans_curve(const transf& t, int reversed) const { return trans_curve(&t, reversed); }

void CURVE::apply_transform(const transf& t, ENTITY_LIST& done) {
    if (done.lookup(this) >= 0) return;
    // Going through equation_for_update() keeps other holders of the same equation from moving
    // along.
    if (def_ != nullptr) equation_for_update() *= t;
    ENTITY::apply_transform(t, done);
}

// The constructor copies the equation but does not test its type. The caller must pass one of the
// matching kind, as make_curve does, because the accessors cast without asking.
#define SOLCORE_CURVE_KIND_IMPLEMENT(CLASS, SAVED_ID)                                          \
    ENTITY_IMPLEMENT(CLASS, CURVE, SAVED_ID)                                                   \
    CLASS::CLASS() = default;                                                                  \
    CLASS::CLASS(const curve& equation) : CURVE(equation.make_copy()) {}                       \
    CLASS::~CLASS() { check_destroy(); }
SOLCORE_CURVE_KIND_IMPLEMENT(STRAIGHT, "straight")
SOLCORE_CURVE_KIND_IMPLEMENT(ELLIPSE, "ellipse")
SOLCORE_CURVE_KIND_IMPLEMENT(INTCURVE, "intcurve")

STRAIGHT::STRAIGHT(const position& root, const unit_vector& direction)
    : CURVE(new straight(root, direction)) {}
ELLIPSE::ELLIPSE(const position& centre, const unit_vector& normal, const vector& major_axis,
                 double radius_ratio)
    : CURVE(new ellipse(centre, normal, major_axis, radius_ratio)) {}

namespace {
// The cast is unchecked: the entity must have an equation, and it must be a Kind. set_def accepts
// any type, so a STRAIGHT given an ellipse there would make root_point() undefined.
template <class Kind, class Entity>
const Kind& kind_of(const Entity* e) {
    return static_cast<const Kind&>(e->equation());
}
}  // namespace

position STRAIGHT::root_point() const { return kind_of<straight>(this).root_point(); }
unit_vector STRAIGHT::direction() const { return kind_of<straight>(this).direction(); }
position ELLIPSE::centre() const { return kind_of<ellipse>(this).centre(); }
unit_vector ELLIPSE::normal() const { return kind_of<ellipse>(this).normal(); }
vector ELLIPSE::major_axis() const { return kind_of<ellipse>(this).major_axis(); }
double ELLIPSE::radius_ratio() const { return kind_of<ellipse>(this).radius_ratio(); }

// Copies the equation into a new entity. Any type other than straight or ellipse falls to
// INTCURVE, so a new curve type needs its own case here.
CURVE* make_curve(const curve& equation) {
    switch (equation.type()) {
    case straight_type: return new STRAIGHT(equation);
    case ellipse_type: return new ELLIPSE(equation);
    default: return new INTCURVE(equation);
    }
}

// ---- SURFACE --------------------------------------------------------------------------------
SURFACE::SURFACE() = default;
SURFACE::SURFACE(surface* owned_equation) : def_(owned_equation) {}
SURFACE::~SURFACE() { check_destroy(); }
const surface& SURFACE::equation() const { return *def_; }
// Works as CURVE::equation_for_update() does: a shared equation is copied before it is changed,
// and one held only here is changed in place.
surface& SURFACE::equation_for_update() {
    backup();
    if (def_.use_count() > 1) def_.reset(def_->make_copy());
    return *def_;
}
void SURFACE::set_def(const surface& equation) {
    backup();
    def_.reset(equation.make_copy());
}
surface* SURFACE::trans_surface(const transf* t, int reversed) const {
    return def_ != nullptr ? def_->make_transformed_copy(t, reversed != 0) : nullptr;
}
surface* SURFACE::trans_surface(const transf& t, int reversed) const {
    return trans_surface(&t, reversed);
}
box SURFACE::make_box(LOOP* loop, const transf* t) const {
    // A loop on a face gives the box of the whole face, not of that loop alone.
    if (loop != nullptr && loop->face() != nullptr) return get_face_box(loop->face(), t);
    if (def_ == nullptr) return box();
    // Without a face to limit it, the surface is bounded over its full parameter range.
    return def_->bound(def_->param_range(), t, /*tight=*/true);
}

void SURFACE::apply_transform(const transf& t, ENTITY_LIST& done) {
    if (done.lookup(this) >= 0) return;
    if (def_ != nullptr) equation_for_update() *= t;
    ENTITY::apply_transform(t, done);
}

#define SOLCORE_SURFACE_KIND_IMPLEMENT(CLASS, SAVED_ID)                                        \
    ENTITY_IMPLEMENT(CLASS, SURFACE, SAVED_ID)                                                 \
    CLASS::CLASS() = default;                                                                  \
    CLASS::CLASS(const surface& equation) : SURFACE(equation.make_copy()) {}                   \
    CLASS::~CLASS() { check_destroy(); }
SOLCORE_SURFACE_KIND_IMPLEMENT(PLANE, "plane")
SOLCORE_SURFACE_KIND_IMPLEMENT(CONE, "cone")
SOLCORE_SURFACE_KIND_IMPLEMENT(SPHERE, "sphere")
SOLCORE_SURFACE_KIND_IMPLEMENT(TORUS, "torus")
SOLCORE_SURFACE_KIND_IMPLEMENT(SPLINE, "spline")

PLANE::PLANE(const position& root, const unit_vector& normal) : SURFACE(new plane(root, normal)) {}
CONE::CONE(const position& centre, const unit_vector& axis, const vector& major_axis,
           double radius_ratio, double sine, double cosine)
    : SURFACE(new cone(centre, axis, major_axis, radius_ratio, sine, cosine)) {}
SPHERE::SPHERE(const position& centre, double radius) : SURFACE(new sphere(centre, radius)) {}
TORUS::TORUS(const position& centre, const unit_vector& axis, double major_radius,
             double minor_radius)
    : SURFACE(new torus(centre, axis, major_radius, minor_radius)) {}

position PLANE::root_point() const { return kind_of<plane>(this).root_point(); }
unit_vector PLANE::normal() const { return kind_of<plane>(this).normal(); }
position SPHERE::centre() const { return kind_of<sphere>(this).centre(); }
double SPHERE::radius() const { return kind_of<sphere>(this).radius(); }
position TORUS::centre() const { return kind_of<torus>(this).centre(); }
unit_vector TORUS::normal() const { return kind_of<torus>(this).normal(); }
double TORUS::major_radius() const { return kind_of<torus>(this).major_radius(); }
double TORUS::minor_radius() const { return kind_of<torus>(this).minor_radius(); }

SURFACE* make_surface(const surface& equation) {
    switch (equation.type()) {
    case plane_type: return new PLANE(equation);
    // Cylinders come this way too: they are cones whose cylinder() is true.
    case cone_type: return new CONE(equation);
    case sphere_type: return new SPHERE(equation);
    case torus_type: return new TORUS(equation);
    // Any type without a case above is wrapped as a SPLINE, so a new surface type must be added to
    // the switch.
    default: return new SPLINE(equation);
    }
}

// ---- PCURVE ---------------------------------------------------------------------------------
solcore_detail::pcurve_slot::pcurve_slot(pcurve* equation) : def_(equation) {}

PCURVE::PCURVE() = default;
PCURVE::PCURVE(const pcurve& equation) : pcurve_slot(new pcurve(equation)) {}

namespace {
// Builds the equation ahead of the PCURVE's base, which is why the checks sit in a function and
// not in the constructor's body. The code after sys_error relies on it not returning, since `from`
// may be null.
pcurve* intcurve_pcurve(CURVE* from, int index, int negated, const par_vec& shift) {
    if (from == nullptr || !from->has_equation() || from->equation().type() != intcurve_type)
        sys_error(spline_errmod.message_code(SPLINE_NO_PCURVE), "PCURVE from a curve that is not an intcurve");
    // The two reversals cancel: index -2 alone is reversed, and so is 2 with negated set, but -2
    // with negated set runs forwards. The pcurve is looked up by the magnitude, 2 in each case.
    bool reversed = (index < 0) != (negated != 0);
    const auto& ic = static_cast<const intcurve&>(from->equation());
    return new pcurve(ic, index < 0 ? -index : index, reversed, shift);
}
}  // namespace

PCURVE::PCURVE(CURVE* from, int index, int negated, const par_vec& shift)
    : pcurve_slot(intcurve_pcurve(from, index, negated, shift)) {
    int magnitude = index < 0 ? -index : index;
    // The sign records the net direction, matching the equation built above: -2 with negated set
    // is stored as 2. Zero cannot carry a sign.
    index_ = (index < 0) != (negated != 0) ? -magnitude : magnitude;
}

// The equation is duplicated, so later edits to either PCURVE leave the other alone. A null
// source, or one without an equation, gives an empty slot.
PCURVE::PCURVE(PCURVE* from)
    : pcurve_slot(from != nullptr && from->def_ != nullptr ? new pcurve(*from->def_) : nullptr) {}

PCURVE::~PCURVE() { check_destroy(); }

// Copies a shared equation before an edit. Callers must first test that there is an equation and
// call backup(), as negate() and shift() do.
pcurve& PCURVE::own_equation() {
    if (def_.use_count() > 1) def_ = std::make_shared<pcurve>(*def_);
    return *def_;
}

const pcurve& PCURVE::equation() const { return *def_; }
// Returns a copy, and a default pcurve when there is no equation, where equation() would follow a
// null pointer.
pcurve PCURVE::def_pcur() const { return def_ != nullptr ? *def_ : pcurve(); }
void PCURVE::set_def(const pcurve& equation) {
    backup();
    def_ = std::make_shared<pcurve>(equation);
    // The new equation no longer stands for a numbered pcurve of an intcurve, so the index is
    // cleared.
    index_ = 0;
}
// The transform is not applied; only the direction of the copy can differ. The caller owns the
// result.
pcurve* PCURVE::trans_pcurve(const transf*, int reversed) const {
    if (def_ == nullptr) return nullptr;
    pcurve* copy = new pcurve(*def_);
    if (reversed) copy->negate();
    return copy;
}
void PCURVE::negate() {
    if (def_ == nullptr) return;
    backup();
    own_equation().negate();
    // The index changes sign with the equation, so the two keep agreeing on direction: 2 becomes
    // -2, and a second call restores it.
    index_ = -index_;
}
void PCURVE::shift(const par_vec& by) {
    if (def_ == nullptr) return;
    backup();
    // A shift leaves the direction alone, so the index stays.
    own_equation().shift(by);
}
