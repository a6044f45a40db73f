// The constant-radius entity-entity blend ATT_BL_CR: a blend of one radius between two
// entities of a body (faces, edges, vertices), with the geometry builders of each pair of
// entity kinds, and the public function that sets one on a body.
#pragma once

#include "rondext/export.hxx"

#include "curvix/bs2_curve.hxx"
#include "rondext/entity_blend.hxx"
#include "solcore/outcome.hxx"

class curve;
class surface;

class RONDEXT_API ATT_BL_CR : public ATT_BL_ENT_ENT {
    ENTITY_FUNCTIONS(ATT_BL_CR, ATT_BL_ENT_ENT)
public:
    // help may be NULL_REF (no help position).
    explicit ATT_BL_CR(ENTITY* owner = nullptr, bl_convexity convexity = bl_convexity_unknown,
                       const position& help = NULL_REF, double radius = 0.0);
    ~ATT_BL_CR() override;

    double radius() const { return radius_; }
    // The spine computed by this attribute's spline builder, or null; owned.
    const curve* spine() const { return spine_; }
    ATTRIB_BLEND* copy() const override;

    // A spine already computed by another constant-radius blend between the same two entities
    // of the list being made into sheet faces, with copies of its supports' parameter curves
    // (null when a support has none) and whether the supports come in the other order. Only a
    // blend with a seed looks. The caller owns the copies.
    int cached_spine(curve*& spine, bs2_curve& pcur1, bs2_curve& pcur2, int& swapped) const;

    // The builders of each pair of entity kinds (edge support first for an edge with a face
    // or a vertex, vertex support first for a vertex with a face).
    blend_geom* make_blend_geom_ee(support_entity* s1, support_entity* s2);
    blend_geom* make_blend_geom_spline_ee(support_entity* s1, support_entity* s2);
    blend_geom* make_blend_geom_ef(support_entity* se, support_entity* sf);
    blend_geom* make_blend_geom_spline_ef(support_entity* se, support_entity* sf);
    blend_geom* make_blend_geom_ve(support_entity* es, support_entity* vs);
    blend_geom* make_blend_geom_vf(support_entity* vs, support_entity* fs);
    blend_geom* make_blend_geom_spline_vf(support_entity* vs, support_entity* fs);
    // Two faces: a cylinder or torus where the surfaces stand in a simple relation, else the
    // rolling-ball spline (left is the attribute's first support).
    blend_geom* make_blend_geom_ff(support_entity* left, support_entity* right);
    blend_geom* make_blend_geom_spline_ff(support_entity* left, support_entity* right);

protected:
    support_entity* make_support_entity(ENTITY* e) override;
    int mate(ATT_BL_ENT* other, cross_seg*, cross_seg*) override;
    blend_geom* make_ent_ent_blend_geom() override;

private:
    // The closed forms of the face-face builder.
    blend_geom* plane_plane_blend(support_entity* left, support_entity* right);
    blend_geom* plane_cone_blend(support_entity* plane_support, support_entity* cone_support);
    blend_geom* plane_sphere_blend(support_entity* plane_support, support_entity* sphere_support);
    blend_geom* two_cylinders_blend(support_entity* left, support_entity* right);
    blend_geom* two_spheres_blend(support_entity* left, support_entity* right);
    // The cylinder about the spine point p, its major axis towards p from first's contact:
    // springs on first (sense 0) and second (sense 1).
    blend_geom* cylinder_through(const position& p, support_entity* first, support_entity* second);
    // The spine point of the two surfaces offset by the signed radius, relaxed by the
    // intersector from the seed's parameters or the feet of the start point h.
    position intersector_start_point(support_entity* first, support_entity* second, const position& h);
    // Takes a copy of the spine as the cached one (the old one is deleted).
    void cache_spine(const curve& spine);
    // The start point: the seed's reference point, else the help position; false without.
    bool start_point(position& p) const;

    double radius_ = 0.0;
    curve* spine_ = nullptr;
};
ENTITY_TYPE_DECL_API(ATT_BL_CR, RONDEXT_API)

extern RONDEXT_API subclass_list ATT_BL_CR_subclasses;
RONDEXT_API void link_in_ATT_BL_CR();

// Limits an analytic blend surface (a cylinder in v, a torus in u) to the shorter arc between
// the two springs' points at the middle of the first spring's range. Nothing for other
// surfaces or a missing spring.
RONDEXT_API void trim_analytic_blend_surface(surface* sf, const class bl_point_curve* first,
                                             const bl_point_curve* second);

// Puts a constant-radius blend between two entities of the body on the body, losing the first
// blend attribute already there; help is kept in the body's own coordinates. Either entity may
// be null (the attribute has no entities then).
RONDEXT_API outcome api_set_ee_cr_blend(BODY* body, ENTITY* first, ENTITY* second, bl_convexity convexity,
                                        const position& help, double radius);
RONDEXT_API void set_ee_cr_blend(BODY* body, ENTITY* first, ENTITY* second, bl_convexity convexity,
                                 const position& help, double radius);
// Loses the body's first blend attribute and gives the help position in the body's own
// coordinates (in_body holds it; NULL_REF stays NULL_REF: no help position).
RONDEXT_API const position& prepare_body_for_ee_blend(BODY* body, const position& help, position& in_body);
