// ATTRIB_CONST_CHAMFER: a chamfer of constant distances on the two faces of an edge (implicit)
// or the record of an existing chamfer face (explicit), and the functions that set chamfers.
#pragma once

#include "rondix/export.hxx"

#include "rondix/ffblend_attrib.hxx"

class RONDIX_API ATTRIB_CONST_CHAMFER : public ATTRIB_FFBLEND {
    ENTITY_FUNCTIONS(ATTRIB_CONST_CHAMFER, ATTRIB_FFBLEND)
public:
    explicit ATTRIB_CONST_CHAMFER(ENTITY* owner = nullptr, double left_range = 0, double right_range = 0,
                                  double setback_at_start = 0, double setback_at_end = 0,
                                  double setback_diff_at_start = 0, double setback_diff_at_end = 0,
                                  int sbdiff_set_at_start = 1, int sbdiff_set_at_end = 1);
    // Used by copy(): the face-face data, both ranges and the cached largest offset.
    explicit ATTRIB_CONST_CHAMFER(const ATTRIB_CONST_CHAMFER* other);
    ~ATTRIB_CONST_CHAMFER() override;

    double left_range() const { return left_range_; }
    double right_range() const { return right_range_; }
    void set_left_range(double d);
    void set_right_range(double d);
    // The larger offset the last spine computation found; -1.0 while none. Not saved.
    double max_offset() const { return max_offset_; }
    void set_max_offset(double d) { max_offset_ = d; }

    void split_owner(ENTITY* new_piece) override;
    void trans_owner(const transf& t) override;
    ATTRIB_BLEND* copy() const override;
    int operator==(const ATTRIB_BLEND& other) const override;
    bl_continuity continuity() const override;
    void reverse() override;
    double blend_size(int at_start) const override;
    double lateral_size(COEDGE* coedge) const override;

    // ---- geometry (docs/blending.md, "Constant chamfer geometry") ---------------------------
    // A new geometry holding the spine: where the supports, offset so that their normals at
    // the two contact points meet, intersect. Raises BL_BLEND_TOO_BIG and BL_CHAMF_ERR.
    ffblend_geom* find_ffblend_spine(int open_start, int open_end, segend* start, segend* end,
                                     const box& region) override;
    // The spine projected onto each support; `spine` with one more use, or null. Raises
    // BL_CHAMFER_NOT_IMPL without a geometry.
    ffblend_geom* find_ffblend_spring_curves(ffblend_geom* spine, int open_start, int open_end, segend* start,
                                             segend* end, const box& region) override;
    // The straight line through the middle of the two spring points, a new curve, or null.
    curve* find_ffblend_cross_curve(ffblend_geom* geom, const plane& cross_plane, const box& region,
                                    position& left, position& right, position& spine) override;
    // A plane between parallel straight springs or a cone between coaxial circular ones;
    // any other pair raises BL_CHAMFER_NOT_IMPL.
    ffblend_geom* find_ffblend_surface(ffblend_geom* springs) override;

private:
    double left_range_ = 0;
    double right_range_ = 0;
    double max_offset_ = -1.0;
};
ENTITY_TYPE_DECL_API(ATTRIB_CONST_CHAMFER, RONDIX_API)

extern RONDIX_API subclass_list ATTRIB_CONST_CHAMFER_subclasses;

RONDIX_API void set_const_chamfer(ENTITY* entity, double left, double right);
RONDIX_API void set_const_chamfers(const ENTITY_LIST& edges, double left, double right, double setback_at_start,
                                   double setback_at_end, double setback_diff_at_start, double setback_diff_at_end,
                                   int sbdiff_set_at_start, int sbdiff_set_at_end);
// The contact point of one side of a chamfer: the point of the support's section by the plane
// (root, normal) at straight-line distance `range` from the root, on the left or the right of
// it, with the support's normal and the section's direction there. 1 when the iteration
// converged within 5 % of the range; 0 with the first iteration's estimate otherwise.
RONDIX_API int iterate_to_chamfer_point(const surface& support, const position& root, const vector& plane_normal,
                                        double range, int left_side, position& point, unit_vector& normal,
                                        unit_vector& section_direction);

RONDIX_API int set_exp_const_chamfer(FACE* face, FACE* left_face, FACE* right_face, const double& left_range,
                                     const double& right_range, const int& cvxty, const plane& mid_plane);

// Ties the unit's static registrations to the library.
RONDIX_API void link_in_ATTRIB_CONST_CHAMFER();
