// ATTRIB_CONST_ROUND: a round of constant radius between two faces, on the blended edge (an
// implicit blend) or on an existing blend face (an explicit, recomputable blend), and the free
// functions that put constant rounds on edges and faces.
#pragma once

#include "rondix/export.hxx"

#include "rondix/ffblend_attrib.hxx"

class ffblend_geom;
class segend;

class RONDIX_API ATTRIB_CONST_ROUND : public ATTRIB_FFBLEND {
    ENTITY_FUNCTIONS(ATTRIB_CONST_ROUND, ATTRIB_FFBLEND)
public:
    explicit ATTRIB_CONST_ROUND(ENTITY* owner = nullptr, double radius = 0, double setback_at_start = 0,
                                double setback_at_end = 0, FACE* left = nullptr, FACE* right = nullptr,
                                double setback_diff_at_start = 0, double setback_diff_at_end = 0,
                                int sbdiff_set_at_start = 1, int sbdiff_set_at_end = 1,
                                blend_how how = bl_how_default);
    // Used by copy(): the face-face data copy() carries, and the radius.
    explicit ATTRIB_CONST_ROUND(const ATTRIB_CONST_ROUND* other);
    ~ATTRIB_CONST_ROUND() override;

    double radius() const { return radius_; }
    void set_radius(double r);

    // Scales the radius by the size of the transform's scaling (a mirror keeps it positive).
    void trans_owner(const transf& t) override;
    ATTRIB_BLEND* copy() const override;
    // Same class and convexity, radii within resabs.
    int operator==(const ATTRIB_BLEND& other) const override;
    bl_continuity continuity() const override;
    int is_zero() const override;
    double blend_size(int at_start) const override;

    // ---- geometry (docs/blending.md, "Constant round geometry") ----------------------------
    // The cached geometry, else the closed-form spine, springs and surface, else the marched
    // fallback. The caller receives one use and the cache holds another; null when no
    // geometry can be made.
    ffblend_geom* find_ffblend_geometry(int open_start, int open_end, segend* start, segend* end,
                                        const box& region) override;
    // The spine: the supports offset by the signed radius, intersected. A new geometry with
    // one use; null when no spine exists (an unset spine when it could not be found).
    ffblend_geom* find_ffblend_spine(int open_start, int open_end, segend* start, segend* end,
                                     const box& region) override;
    // The spine projected back onto each support; `spine` with one more use, or null.
    ffblend_geom* find_ffblend_spring_curves(ffblend_geom* spine, int open_start, int open_end, segend* start,
                                             segend* end, const box& region) override;
    // The circular arc from the left to the right spring point about the spine point, a new
    // curve owned by the caller, or null.
    curve* find_ffblend_cross_curve(ffblend_geom* geom, const plane& cross_plane, const box& region,
                                    position& left, position& right, position& spine) override;
    // A cylinder, torus, sphere or pipe as the spine and springs allow; the geometry with one
    // more use. Raises BL_BLEND_TOO_BIG when a curved spine bends tighter than the radius.
    ffblend_geom* find_ffblend_surface(ffblend_geom* springs) override;

    // The radius signed by the convexity: radius on a convex blend, -radius on a concave one.
    double signed_radius() const;

    // The round marched ball centre by ball centre between the given ends (either segend may
    // be null), trimmed at the faces' boundaries and fitted as a pipe: a new geometry with one
    // use, or null. Raises BL_BLEND_TOO_BIG, BL_GEOM_TOO_CMPLX or BL_NO_X_CURVE, freeing all
    // its working state first (const_round_march.hxx).
    ffblend_geom* march_ffround_geometry(int open_at_start, int open_at_end, segend* start_segend,
                                         segend* end_segend, ffblend_geom* supplied);

private:
    // The ends of the marched or rolling-ball geometry used when the closed form fails.
    ffblend_geom* fallback_geometry(int open_start, int open_end, segend* start, segend* end, const box& region);

    double radius_ = 0;
};
ENTITY_TYPE_DECL_API(ATTRIB_CONST_ROUND, RONDIX_API)

extern RONDIX_API subclass_list ATTRIB_CONST_ROUND_subclasses;

// Whether the supports offset by the signed radius r_s have a closed-form intersection.
RONDIX_API int simple_intersection(const surface& left, const surface& right, double r_s);
// Whether s is a tube (cylinder or torus) whose offset by -r_s collapses onto its spine curve.
RONDIX_API int degenerate_tube(const surface& s, double r_s);

// Removes every blend of e, then puts a round of that radius on it. An edge on the boundary of
// a sheet raises BL_ON_SH_BNDRY.
RONDIX_API void set_const_round(ENTITY* e, double radius);
// A round with these values on every edge of the list (ATTRIB_FFBLEND::set_ffblends).
RONDIX_API void set_const_rounds(const ENTITY_LIST& edges, double radius, double setback_at_start,
                                 double setback_at_end, double setback_diff_at_start, double setback_diff_at_end,
                                 int sbdiff_set_at_start, int sbdiff_set_at_end, blend_how how);
// An explicit round on an existing blend face with its two supports; 0 and no change when any
// argument is null or NULL_REF.
RONDIX_API int set_exp_const_round(FACE* face, FACE* left, FACE* right, const double& radius, const int& convex,
                                   const plane& mid_plane);

// Ties the unit's static registrations to the library.
RONDIX_API void link_in_ATTRIB_CONST_ROUND();
