// The advanced variable blend ATTRIB_ADV_VAR_BLEND: a variable-radius blend on a chain of edges
// whose size is given by general radius objects and whose section by a cross-section object,
// with a bounding face or edge on each side and an optional loft edge; the functions that set
// it on a chain, falling back to constant rounds or two-ends blends for plain requests.
#pragma once

#include "rondext/export.hxx"

#include "rondix/var_blend_attrib.hxx"
#include "solcore/outcome.hxx"

class ENTITY_LIST;
class var_cross_section;
class var_radius;

class RONDEXT_API ATTRIB_ADV_VAR_BLEND : public ATTRIB_VAR_BLEND {
    ENTITY_FUNCTIONS(ATTRIB_ADV_VAR_BLEND, ATTRIB_VAR_BLEND)
public:
    // Takes the radius objects and the section (right null: left serves both sides; section
    // null: elliptical for an elliptical radius, else circular).
    explicit ATTRIB_ADV_VAR_BLEND(ENTITY* owner = nullptr, CURVE* def = nullptr, interval* range = nullptr,
                                  var_radius* left = nullptr, var_radius* right = nullptr,
                                  var_cross_section* section = nullptr, double setback_at_start = 0.0,
                                  double setback_at_end = 0.0, FACE* left_face = nullptr, FACE* right_face = nullptr,
                                  EDGE* first = nullptr, EDGE* last = nullptr, EDGE* loft = nullptr);
    // The pointer copy of copy() and split_owner: copies of the radius objects and section.
    explicit ATTRIB_ADV_VAR_BLEND(const ATTRIB_ADV_VAR_BLEND* other);
    ~ATTRIB_ADV_VAR_BLEND() override;

    var_radius* radius_object(int which) const { return which == 1 ? left_rad_obj_ : right_rad_obj_; }
    var_cross_section* cross_section() const { return cross_section_; }
    EDGE* loft_edge() const { return loft_edge_; }
    FACE* left_bound_face() const { return bound_face_[0]; }
    EDGE* left_bound_edge() const { return bound_edge_[0]; }
    int left_bound_smooth() const { return bound_smooth_[0]; }
    FACE* right_bound_face() const { return bound_face_[1]; }
    EDGE* right_bound_edge() const { return bound_edge_[1]; }
    int right_bound_smooth() const { return bound_smooth_[1]; }
    // A new copy of the section, or null.
    var_cross_section* make_section_object() const;
    void set_bounds(FACE* left_face, EDGE* left_edge, int left_smooth, FACE* right_face, EDGE* right_edge,
                    int right_smooth);
    void set_section(var_cross_section* section);
    // Takes both (right null: left serves both sides); the blend surface's radii follow.
    int set_radius(var_radius* left, var_radius* right);
    int set_radius(radius_forms form, bs2_curve_def* fcn) override;
    int set_radius(radius_forms form, double r0, double r1) override;

    radius_forms radius_form() const override;
    // Also raises BL_NOT_IMPLEM where a ball resting on a sharp bound leaves it against the
    // blend's convexity, or a spring runs beyond a smooth bound (docs/blending.md, "Advanced
    // variable blends").
    int calibrate_radius(segend* start, segend* end) override;
    double eval_end_radius(int at_start) override;
    double blend_size(int at_start) const override;
    int is_zero() const override;
    bl_continuity continuity() const override;
    void reverse() override;
    void trans_owner(const transf& t) override;
    void split_owner(ENTITY* new_piece) override;
    void merge_owner(ENTITY* other, int deleting) override;
    int operator==(const ATTRIB_BLEND& other) const override;
    ATTRIB_BLEND* copy() const override;
    // The kernel surface chosen by the bounds; BL_NOT_IMPLEM for bounds no form takes.
    void make_blend_surf() override;

private:
    var_radius* local_make_radius_object(int which) override;
    void delete_radius_objects();
    // The sections sampled along the blend leave each sharp bound into the bounded face's
    // material (convex) or out of it (concave), and keep their contacts on the face's side of
    // each smooth bound; BL_NOT_IMPLEM otherwise.
    void check_bounds() const;

    var_radius* left_rad_obj_ = nullptr;
    var_radius* right_rad_obj_ = nullptr;  // the left one when both sides share it
    var_cross_section* cross_section_ = nullptr;
    FACE* bound_face_[2] = {nullptr, nullptr};  // left, right
    EDGE* bound_edge_[2] = {nullptr, nullptr};
    int bound_smooth_[2] = {1, 1};
    EDGE* loft_edge_ = nullptr;
    // Set while a mirror runs through the base: the sides trade but v stays (see reverse()).
    bool mirroring_ = false;
};
ENTITY_TYPE_DECL_API(ATTRIB_ADV_VAR_BLEND, RONDEXT_API)

extern RONDEXT_API subclass_list ATTRIB_ADV_VAR_BLEND_subclasses;
RONDEXT_API void link_in_ATTRIB_ADV_VAR_BLEND();

// Puts an advanced variable blend on every edge of the list (each edge its own copy); the
// bounding entity next to the first edge's forward loop becomes the left bound.
RONDEXT_API void set_adv_var_blends(const ENTITY_LIST& edges, var_radius* left, var_radius* right,
                                    var_cross_section* section, CURVE* def, EDGE* first, EDGE* last, ENTITY* bound1,
                                    ENTITY* bound2, int smooth1, int smooth2, double setback_at_start,
                                    double setback_at_end, EDGE* loft);

// The tests of the reduction of a plain request.
RONDEXT_API int plain_section_and_bounds(var_cross_section* section, ENTITY* bound1, ENTITY* bound2, EDGE* loft);
RONDEXT_API int constant_radius_pair(var_radius* left, var_radius* right, double& r);
RONDEXT_API int two_ends_radius_pair(var_radius* left, var_radius* right, double& r0, double& r1);

// With "blend_make_simple" on, a plain circular request of constant or two-ends radius gives the
// blending library's constant rounds or two-ends variable blends. The call takes the radius
// objects and the section on every path: they go to the attributes, or are deleted when the
// request reduces or the call fails.
RONDEXT_API outcome api_set_qel_blends(const ENTITY_LIST& edges, var_radius* left, var_radius* right,
                                       var_cross_section* section, CURVE* def, EDGE* first, EDGE* last, ENTITY* bound1,
                                       ENTITY* bound2, int smooth1, int smooth2, double setback_at_start,
                                       double setback_at_end, EDGE* loft);
