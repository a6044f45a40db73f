// The kernel's geometry entities: APOINT (a point), CURVE and SURFACE (shared wrappers of the
// curve and surface equations, one subclass per kind of equation) and PCURVE (a curve in a
// face's parameter space). Each keeps a use count: topology that refers to it takes a use,
// and the entity is lost when its last use is dropped.
#pragma once

#include "solcore/export.hxx"

#include "solcore/entity.hxx"
#include "solcore/values.hxx"

#include <memory>

class curve;
class surface;
class pcurve;
class LOOP;

// The use count shared by the geometry entities.
class SOLCORE_API use_counted {
public:
    int use_count() const { return use_count_; }

protected:
    int use_count_ = 0;
};

class SOLCORE_API APOINT : public ENTITY, public use_counted {
    ENTITY_FUNCTIONS(APOINT, ENTITY)
public:
    APOINT();
    explicit APOINT(const position& coords);
    APOINT(double x, double y, double z);
    ~APOINT() override;
    const position& coords() const { return coords_; }
    void set_coords(const position& coords);
    void add();
    // Drops one use; at the last use the point is lost unless lose_if_zero is 0.
    void remove(int lose_if_zero = 1);
    void apply_transform(const transf& t, ENTITY_LIST& done) override;

private:
    position coords_;
};
ENTITY_TYPE_DECL_API(APOINT, SOLCORE_API)

// CURVE owns a copy of its equation (null for a CURVE made empty, to be restored into). The
// equation is shared, read-only, with the entity's history copies and copies until one of them
// changes it (equation_for_update and set_def give the changer its own), so that recording a
// change of a use count or a link costs no copy of the geometry (docs/history.md).
class SOLCORE_API CURVE : public ENTITY, public use_counted {
    ENTITY_FUNCTIONS(CURVE, ENTITY)
public:
    CURVE();
    ~CURVE() override;
    const curve& equation() const;
    // The equation for changing in place (backs the entity up first).
    curve& equation_for_update();
    bool has_equation() const { return def_ != nullptr; }
    // The equation as held, shared with the caller: while the caller keeps it, a change makes
    // the entity an equation of its own, so the entity still holds this one only unchanged.
    std::shared_ptr<const curve> shared_equation() const { return def_; }
    // Replaces the equation with a copy of the given one.
    void set_def(const curve& equation);
    // A new copy of the equation (the caller's), transformed by t when given and negated when
    // `reversed` is nonzero; null when there is no equation.
    curve* trans_curve(const transf* t, int reversed = 0) const;
    curve* trans_curve(const transf& t = transf(), int reversed = 0) const;
    void add();
    void remove(int lose_if_zero = 1);
    void apply_transform(const transf& t, ENTITY_LIST& done) override;

protected:
    explicit CURVE(curve* owned_equation);
    std::shared_ptr<curve> def_;
};
ENTITY_TYPE_DECL_API(CURVE, SOLCORE_API)

// One subclass per kind; each holds an equation of its kind. The constructors from values
// build the equation (a straight from root and direction, an ellipse from centre, normal,
// major axis and radius ratio).
#define SOLCORE_CURVE_KIND(CLASS)                                                              \
    ENTITY_FUNCTIONS(CLASS, CURVE)                                                             \
public:                                                                                        \
    CLASS();                                                                                   \
    explicit CLASS(const curve& equation);                                                     \
    ~CLASS() override;

class SOLCORE_API STRAIGHT : public CURVE {
    SOLCORE_CURVE_KIND(STRAIGHT)
    STRAIGHT(const position& root, const unit_vector& direction);
    position root_point() const;
    unit_vector direction() const;
};
ENTITY_TYPE_DECL_API(STRAIGHT, SOLCORE_API)

class SOLCORE_API ELLIPSE : public CURVE {
    SOLCORE_CURVE_KIND(ELLIPSE)
    ELLIPSE(const position& centre, const unit_vector& normal, const vector& major_axis,
            double radius_ratio);
    position centre() const;
    unit_vector normal() const;
    vector major_axis() const;
    double radius_ratio() const;
};
ENTITY_TYPE_DECL_API(ELLIPSE, SOLCORE_API)

// Any other curve kind (intersection and spline curves).
class SOLCORE_API INTCURVE : public CURVE {
    SOLCORE_CURVE_KIND(INTCURVE)
};
ENTITY_TYPE_DECL_API(INTCURVE, SOLCORE_API)

class SOLCORE_API SURFACE : public ENTITY, public use_counted {
    ENTITY_FUNCTIONS(SURFACE, ENTITY)
public:
    SURFACE();
    ~SURFACE() override;
    const surface& equation() const;
    surface& equation_for_update();
    bool has_equation() const { return def_ != nullptr; }
    // The equation as held, shared with the caller (as a curve's: see CURVE).
    std::shared_ptr<const surface> shared_equation() const { return def_; }
    void set_def(const surface& equation);
    // A new copy of the equation, transformed and negated when asked; null without equation.
    surface* trans_surface(const transf* t, int reversed = 0) const;
    surface* trans_surface(const transf& t = transf(), int reversed = 0) const;
    // The box of the whole surface, or (with a loop) of the loop's face (get_face_box), under t.
    box make_box(LOOP* loop = nullptr, const transf* t = nullptr) const;
    void add();
    void remove(int lose_if_zero = 1);
    void apply_transform(const transf& t, ENTITY_LIST& done) override;

protected:
    explicit SURFACE(surface* owned_equation);
    // Shared like a curve's equation.
    std::shared_ptr<surface> def_;
};
ENTITY_TYPE_DECL_API(SURFACE, SOLCORE_API)

#define SOLCORE_SURFACE_KIND(CLASS)                                                            \
    ENTITY_FUNCTIONS(CLASS, SURFACE)                                                           \
public:                                                                                        \
    CLASS();                                                                                   \
    explicit CLASS(const surface& equation);                                                   \
    ~CLASS() override;

class SOLCORE_API PLANE : public SURFACE {
    SOLCORE_SURFACE_KIND(PLANE)
    PLANE(const position& root, const unit_vector& normal);
    position root_point() const;
    unit_vector normal() const;
};
ENTITY_TYPE_DECL_API(PLANE, SOLCORE_API)

// Cones include cylinders (sine 0).
class SOLCORE_API CONE : public SURFACE {
    SOLCORE_SURFACE_KIND(CONE)
    CONE(const position& centre, const unit_vector& axis, const vector& major_axis,
         double radius_ratio, double sine, double cosine);
};
ENTITY_TYPE_DECL_API(CONE, SOLCORE_API)

class SOLCORE_API SPHERE : public SURFACE {
    SOLCORE_SURFACE_KIND(SPHERE)
    SPHERE(const position& centre, double radius);
    position centre() const;
    double radius() const;
};
ENTITY_TYPE_DECL_API(SPHERE, SOLCORE_API)

class SOLCORE_API TORUS : public SURFACE {
    SOLCORE_SURFACE_KIND(TORUS)
    TORUS(const position& centre, const unit_vector& axis, double major_radius,
          double minor_radius);
    position centre() const;
    unit_vector normal() const;
    double major_radius() const;
    double minor_radius() const;
};
ENTITY_TYPE_DECL_API(TORUS, SOLCORE_API)

// Any other surface kind (spline surfaces).
class SOLCORE_API SPLINE : public SURFACE {
    SOLCORE_SURFACE_KIND(SPLINE)
};
ENTITY_TYPE_DECL_API(SPLINE, SOLCORE_API)

namespace solcore_detail {
// The owned equation of a PCURVE, held in a base built before the entity base, so that a
// constructor whose equation cannot be made raises before any entity exists.
struct SOLCORE_API pcurve_slot {
    pcurve_slot() = default;
    explicit pcurve_slot(pcurve* equation);
    // Shared like a curve's equation.
    std::shared_ptr<pcurve> def_;
};
}  // namespace solcore_detail

// A curve in the parameter space of a face's surface, shared by coedges. It owns a copy of its
// equation (none for a PCURVE made empty, to be restored into).
class SOLCORE_API PCURVE : private solcore_detail::pcurve_slot, public ENTITY, public use_counted {
    ENTITY_FUNCTIONS(PCURVE, ENTITY)
public:
    PCURVE();
    explicit PCURVE(const pcurve& equation);
    // Parameter curve `index` (1 or 2) of an intcurve entity's equation, moved by `shift`. A
    // negative index takes it reversed, and so does a nonzero `negated`; the two together
    // cancel. Raises spline_errmod NO_PCURVE when the curve is not an intcurve or has no
    // parameter curve of that index.
    PCURVE(CURVE* from, int index, int negated = 0, const par_vec& shift = par_vec());
    // A private copy of another PCURVE's equation (index 0).
    explicit PCURVE(PCURVE* from);
    ~PCURVE() override;
    // The intcurve parameter curve the equation was taken from (negative when reversed); 0 for
    // an equation given explicitly.
    int index() const { return index_; }
    bool has_equation() const { return def_ != nullptr; }
    const pcurve& equation() const;
    // A copy of the equation (an empty pcurve when there is none).
    pcurve def_pcur() const;
    // Gives an explicit equation (the index becomes 0).
    void set_def(const pcurve& equation);
    // A new copy of the equation, negated when `reversed` is nonzero (null without equation).
    // Parameter curves do not move with model-space transforms.
    pcurve* trans_pcurve(const transf* t = nullptr, int reversed = 0) const;
    // Moves the equation in the parameter plane.
    void shift(const par_vec& by);
    // Reverses the equation's direction (and the sign of the index).
    void negate();
    void add();
    void remove(int lose_if_zero = 1);

private:
    // The equation for changing in place: this entity's own (shared ones are copied first).
    pcurve& own_equation();
    int index_ = 0;
};
ENTITY_TYPE_DECL_API(PCURVE, SOLCORE_API)

// A new geometry entity of the kind of the equation, holding a copy of it.
SOLCORE_API CURVE* make_curve(const curve& equation);
SOLCORE_API SURFACE* make_surface(const surface& equation);
