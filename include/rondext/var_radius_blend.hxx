// The variable-radius entity-entity blends: ATT_BL_VR, a blend between two entities of a body
// whose radius follows radius objects along a defining curve, marched slice by slice on a
// kernel variable-radius blend surface, and ATT_BL_TAN_ED, its form that passes through its
// face supports instead of touching them. The public function that sets either on a body.
#pragma once

#include "rondext/export.hxx"

#include "rondext/entity_blend.hxx"
#include "solcore/outcome.hxx"

class curve;
class EDGE;
class list_of_contacts;
class v_bl_contacts;
class var_blend_spl_sur;
class var_cross_section;
class var_radius;

// What a march step decided about the new slice.
enum march_status_values {
    march_continue = 0,
    march_off_support = 1,
    march_no_slice = 3,
    march_turned = 4,
    march_closed = 5
};

class RONDEXT_API ATT_BL_VR : public ATT_BL_ENT_ENT {
    ENTITY_FUNCTIONS(ATT_BL_VR, ATT_BL_ENT_ENT)
public:
    // Takes the radius objects and the section (right null: left serves both sides; section
    // null: circular). help and def may be NULL_REF.
    explicit ATT_BL_VR(ENTITY* owner = nullptr, bl_convexity convexity = bl_convexity_unknown,
                       const position& help = NULL_REF, const curve& def = NULL_REF, var_radius* left = nullptr,
                       var_radius* right = nullptr, var_cross_section* section = nullptr);
    ~ATT_BL_VR() override;

    const curve* def_crv() const { return def_crv_; }
    var_radius* left_rad() const { return left_rad_; }
    var_radius* rad_fcn() const { return left_rad_; }
    var_radius* right_rad() const { return right_rad_; }
    var_cross_section* cross_section() const { return cross_section_; }
    var_blend_spl_sur* blend_srf() const { return blend_srf_; }
    // The marched slices (null before the first march).
    const list_of_contacts* contact_list() const { return contact_list_; }
    // The blend copy: the entities, and copies of the curve, radius objects and section.
    ATTRIB_BLEND* copy() const override;
    // The edge (a support) that the blend's sections cross rather than touch: the contact there
    // is where the edge's curve crosses the section's plane (a piece of a round split along
    // that edge, which must roll the whole round's sections). Not saved.
    void set_crossed_by_sections(EDGE* edge) { crossed_by_sections_ = edge; }
    EDGE* crossed_by_sections() const { return crossed_by_sections_; }

    // 1 when the first support lies on the left of the blend, 2 when the second does; 0 when it
    // cannot be decided (no earmark and no help position, or an entity without a foot).
    int which_support_is_left();
    support_entity* left_support();
    support_entity* right_support();
    // The geometry: the blend surface, the march both ways from the start slice, the support
    // parameter curves, the approximation and the springs; null on any failure.
    blend_geom* make_blend_geom1();

protected:
    support_entity* make_support_entity(ENTITY* e) override;
    int mate(ATT_BL_ENT* other, cross_seg*, cross_seg*) override;
    // make_blend_geom1, or code 3 of kernel_vrbln_errmod when it gives nothing.
    blend_geom* make_ent_ent_blend_geom() override;

private:
    int make_blend_surf();
    v_bl_contacts* get_start_slice();
    int march(v_bl_contacts* start, int forward, int& closed);
    double march_step(v_bl_contacts* slice, int forward, int init);
    march_status_values march_status(v_bl_contacts* slice, v_bl_contacts* previous, v_bl_contacts* start);
    void add_final_slices(v_bl_contacts* start);
    list_of_contacts& contacts();
    void delete_owned();

protected:
    void copy_common_definition(const ATT_BL_VR& from);
    // A new blend of the class with this one's convexity, help position, definition and
    // entities (the blend copy of both classes).
    template <class Blend>
    ATTRIB_BLEND* copy_as() const;

private:

    curve* def_crv_ = nullptr;
    var_radius* left_rad_ = nullptr;
    var_radius* right_rad_ = nullptr;  // the left one when both sides share it
    var_cross_section* cross_section_ = nullptr;
    var_blend_spl_sur* blend_srf_ = nullptr;  // one counted reference held
    int which_left_ = -1;
    list_of_contacts* contact_list_ = nullptr;  // owned
    EDGE* crossed_by_sections_ = nullptr;
};
ENTITY_TYPE_DECL_API(ATT_BL_VR, RONDEXT_API)

class RONDEXT_API ATT_BL_TAN_ED : public ATT_BL_VR {
    ENTITY_FUNCTIONS(ATT_BL_TAN_ED, ATT_BL_VR)
public:
    explicit ATT_BL_TAN_ED(ENTITY* owner = nullptr, bl_convexity convexity = bl_convexity_unknown,
                           const position& help = NULL_REF, const curve& def = NULL_REF, var_radius* left = nullptr,
                           var_radius* right = nullptr, var_cross_section* section = nullptr);
    ~ATT_BL_TAN_ED() override;
    ATTRIB_BLEND* copy() const override;
    // Refused with ABL_GEOM_NOT_IMPL: no surface is defined for a blend on a coedge, and the
    // stand-in made for queries does not give the blend asked for (docs/blending.md, "Tangent-edge
    // blends at the body stage"). The driver rolls back.
    int make_sheet_faces(ENTITY_LIST& blends, int index, int count, BODY* sheet, ENTITY_LIST& deletions) override;

protected:
    // A face is passed through (support_thru_face); other entities as every entity blend.
    support_entity* make_support_entity(ENTITY* e) override;
    // Only another tangent-edge blend of the same convexity.
    int mate(ATT_BL_ENT* other, cross_seg*, cross_seg*) override;
};
ENTITY_TYPE_DECL_API(ATT_BL_TAN_ED, RONDEXT_API)

class subclass_list;
extern RONDEXT_API subclass_list ATT_BL_VR_subclasses;
extern RONDEXT_API subclass_list ATT_BL_TAN_ED_subclasses;
RONDEXT_API void link_in_ATT_BL_VR();
RONDEXT_API void link_in_ATT_BL_TAN_ED();

// Whether the blending library's "blend_make_simple" is on (on when it is not registered).
RONDEXT_API int blend_make_simple_on();
// Whether the request reduces to a constant circular radius, and that radius (-1 otherwise).
RONDEXT_API int constant_circular_radius(var_radius* left, var_radius* right, var_cross_section* section, double& r);

// Puts a variable-radius blend between two entities of the body on the body, losing the first
// blend attribute already there (an ATT_BL_TAN_ED when either entity is a coedge). The
// attribute takes the radius objects and the section.
RONDEXT_API void set_ee_vr_blend(BODY* body, ENTITY* first, ENTITY* second, bl_convexity convexity,
                                 const position& help, const curve& def, var_radius* left, var_radius* right,
                                 var_cross_section* section);
// With "blend_make_simple" on, a constant circular request becomes a constant-radius blend.
// The call takes the radius objects and the section on every path: they go to the attribute,
// or are deleted when the request reduces or the call fails.
RONDEXT_API outcome api_set_ee_vr_blend(BODY* body, ENTITY* first, ENTITY* second, bl_convexity convexity,
                                        const position& help, const curve& def, var_radius* left, var_radius* right,
                                        var_cross_section* section);
