// The kernel's geometry entities: APOINT (a point), CURVE and SURFACE (shared wrappers of the
// curve and surface equations, one subclass per kind of equation) and PCURVE (a curve in a
// face's parameter space). Each keeps a use count: topology that refers to it takes a use,
// and the entity is lost when its last use is dropped.
#pragma once

#include "solcore/entity.hxx"
#include "solcore/values.hxx"

class curve;
class surface;
class pcurve;

// The use count shared by the geometry entities.
class use_counted {
public:
    int use_count() const { return use_count_; }

protected:
    int use_count_ = 0;
};

class APOINT : public ENTITY, public use_counted {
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
ENTITY_TYPE_DECL(APOINT)

// CURVE owns a copy of its equation (null for a CURVE made empty, to be restored into).
class CURVE : public ENTITY, public use_counted {
    ENTITY_FUNCTIONS(CURVE, ENTITY)
public:
    CURVE();
    ~CURVE() override;
    const curve& equation() const;
    // The equation for changing in place (backs the entity up first).
    curve& equation_for_update();
    bool has_equation() const { return def_ != nullptr; }
    // Replaces the equation with a copy of the given one.
    void set_def(const curve& equation);
    void add();
    void remove(int lose_if_zero = 1);
    void apply_transform(const transf& t, ENTITY_LIST& done) override;

protected:
    explicit CURVE(curve* owned_equation);
    curve* def_ = nullptr;
};
ENTITY_TYPE_DECL(CURVE)

// One subclass per kind; each holds an equation of its kind.
#define SOLCORE_CURVE_KIND(CLASS)                                                              \
    class CLASS : public CURVE {                                                               \
        ENTITY_FUNCTIONS(CLASS, CURVE)                                                         \
    public:                                                                                    \
        CLASS();                                                                               \
        explicit CLASS(const curve& equation);                                                 \
        ~CLASS() override;                                                                     \
    };                                                                                         \
    ENTITY_TYPE_DECL(CLASS)
SOLCORE_CURVE_KIND(STRAIGHT)
SOLCORE_CURVE_KIND(ELLIPSE)
SOLCORE_CURVE_KIND(INTCURVE)

class SURFACE : public ENTITY, public use_counted {
    ENTITY_FUNCTIONS(SURFACE, ENTITY)
public:
    SURFACE();
    ~SURFACE() override;
    const surface& equation() const;
    surface& equation_for_update();
    bool has_equation() const { return def_ != nullptr; }
    void set_def(const surface& equation);
    void add();
    void remove(int lose_if_zero = 1);
    void apply_transform(const transf& t, ENTITY_LIST& done) override;

protected:
    explicit SURFACE(surface* owned_equation);
    surface* def_ = nullptr;
};
ENTITY_TYPE_DECL(SURFACE)

#define SOLCORE_SURFACE_KIND(CLASS)                                                            \
    class CLASS : public SURFACE {                                                             \
        ENTITY_FUNCTIONS(CLASS, SURFACE)                                                       \
    public:                                                                                    \
        CLASS();                                                                               \
        explicit CLASS(const surface& equation);                                               \
        ~CLASS() override;                                                                     \
    };                                                                                         \
    ENTITY_TYPE_DECL(CLASS)
SOLCORE_SURFACE_KIND(PLANE)
SOLCORE_SURFACE_KIND(CONE)
SOLCORE_SURFACE_KIND(SPHERE)
SOLCORE_SURFACE_KIND(TORUS)
SOLCORE_SURFACE_KIND(SPLINE)

// A curve in the parameter space of a face's surface, shared by coedges.
class PCURVE : public ENTITY, public use_counted {
    ENTITY_FUNCTIONS(PCURVE, ENTITY)
public:
    PCURVE();
    ~PCURVE() override;
    void add();
    void remove(int lose_if_zero = 1);
};
ENTITY_TYPE_DECL(PCURVE)

// A new geometry entity of the kind of the equation, holding a copy of it.
CURVE* make_curve(const curve& equation);
SURFACE* make_surface(const surface& equation);
