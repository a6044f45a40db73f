// ATTRIB_FFBLEND: a blend between the two faces that meet at an edge (an implicit blend on the
// edge) or the record of such a blend on a blend face (an explicit blend). It holds what every
// face-face blend shares: convexity, support faces, setbacks and their differences, how the
// blend ends, the defining plane and a cached geometry. Choices: docs/blending.md.
#pragma once

#include "rondix/export.hxx"

#include "crossor/edge_convexity.hxx"
#include "rondix/blend_attrib.hxx"
#include "solcore/file_interface.hxx"

class EDGE;
class ENTITY_LIST;
class curve;
class ffblend_geom;
#include "solcore/plane.hxx"
class segend;
class surface;

// How a blend is to end. The names are the saved texts from version 200 and the debug texts.
// A fixed underlying type: any int a caller passes is a value of the type, which the marking
// functions then refuse when it is none of the four.
enum blend_how : int { bl_how_default = 0, bl_how_cap = 1, bl_how_roll_on = 2, bl_how_error = 3 };

extern RONDIX_API const enum_table bl_ed_convexity_table[];
extern RONDIX_API const enum_table blend_how_table[];
RONDIX_API const char* blend_how_name(blend_how how);

class RONDIX_API ATTRIB_FFBLEND : public ATTRIB_BLEND {
    ENTITY_FUNCTIONS(ATTRIB_FFBLEND, ATTRIB_BLEND)
public:
    explicit ATTRIB_FFBLEND(ENTITY* owner = nullptr, double setback_at_start = 0, double setback_at_end = 0,
                            FACE* left = nullptr, FACE* right = nullptr, double setback_diff_at_start = 0,
                            double setback_diff_at_end = 0, int sbdiff_set_at_start = 1,
                            int sbdiff_set_at_end = 1, blend_how how = bl_how_default,
                            blend_status status = bl_stat_unset);
    // Used by copy(): no owner; the setbacks, differences, flags and ending of `other`.
    explicit ATTRIB_FFBLEND(const ATTRIB_FFBLEND* other);
    ~ATTRIB_FFBLEND() override;

    // ---- values derived on demand: the const forms only compute, the others also store ----
    bl_ed_convexity cvxty() const;
    bl_ed_convexity cvxty();
    // 1 for the convex kinds, 0 for the concave ones; anything else raises BL_UNKNOWN_CVXTY.
    int convex() const;
    FACE* left_face() const;
    FACE* left_face();
    FACE* right_face() const;
    FACE* right_face();
    // The stored plane unless undefined; else on an edge the plane through its middle normal
    // to it; else the undefined plane.
    plane def_plane() const;
    plane def_plane();
    SURFACE* left_tw_surf() const;
    SURFACE* right_tw_surf() const;

    double setback_at_start() const { return setback_at_start_; }
    double setback_at_end() const { return setback_at_end_; }
    double setback_diff_at_start() const { return setback_diff_at_start_; }
    double setback_diff_at_end() const { return setback_diff_at_end_; }
    int sbdiff_set_at_start() const { return sbdiff_set_at_start_; }
    int sbdiff_set_at_end() const { return sbdiff_set_at_end_; }
    blend_how bl_how() const { return bl_how_; }
    // The stored values only (for tests and traces): no derivation from the owner.
    bl_ed_convexity stored_cvxty() const { return cvxty_; }
    FACE* stored_left_face() const { return left_face_; }
    FACE* stored_right_face() const { return right_face_; }
    bool has_def_plane() const { return def_plane_ != nullptr; }
    ffblend_geom* cached_geometry() const { return cache_; }

    void set_cvxty(bl_ed_convexity cvxty);
    void set_left_face(FACE* face);
    void set_right_face(FACE* face);
    void set_setback_at_start(double d);
    void set_setback_at_end(double d);
    void set_setback_diff_at_start(double d);
    void set_setback_diff_at_end(double d);
    void set_sbdiff_set_at_start(int flag);
    void set_sbdiff_set_at_end(int flag);
    void set_bl_how(blend_how how);
    // Stores a copy of the plane; NULL_REF removes it.
    void set_def_plane(const plane& p);

    // The edge's faces trade sides under the blend (the edge turned round, or its coedges
    // turned by a mirror): the stored faces swap, the differences change sign and the
    // subclass's sided data swap (reverse()).
    void swap_sides();

    // ---- placement on edges --------------------------------------------------------------
    // Loses every face-face blend on e, then moves this attribute onto it.
    void set_ffblend(ENTITY* e);
    // Puts a copy of this (unattached) prototype on every edge of the list, each copy reached
    // through a reversed coedge reversed. Raises BL_ON_SH_BNDRY and BL_SETBACK_TOO_LARGE.
    void set_ffblends(const ENTITY_LIST& edges) const;

    // ---- owner notifications and blend operations ------------------------------------------
    void split_owner(ENTITY* new_piece) override;
    void merge_owner(ENTITY* other, int delete_owner) override;
    void trans_owner(const transf& t) override;
    int supports(ENTITY**& list) const override;
    void set_support(int i, ENTITY* entity) override;
    void normalise_supports() override;
    ATTRIB_BLEND* copy() const override;
    int operator==(const ATTRIB_BLEND& other) const override;
    bl_continuity continuity() const override;
    // The face-face sheet builder (make_sheet_faces_for_ff, include/rondix/blend_one.hxx);
    // gives 1.
    int make_sheet_faces(ENTITY_LIST& blends, int index, int count, BODY* sheet, ENTITY_LIST& deletions) override;
    // Drops the cache, finds the geometry again and gives its surface and springs (null when
    // there is no geometry); the caller owns the result.
    blend_info* recompute_blend_geom(int n, FACE** faces) override;

    // ---- the face-face stages -------------------------------------------------------------
    virtual void reverse();
    virtual void split_setbacks(ATTRIB_FFBLEND* other);
    virtual int is_zero() const;
    virtual double blend_size(int at_start) const;
    virtual double lateral_size(COEDGE* coedge) const;
    // The cached geometry, else spine, springs and surface from the stages below; the caller
    // receives one use. Null when a stage gives none.
    virtual ffblend_geom* find_ffblend_geometry(int open_start, int open_end, segend* start, segend* end,
                                                const box& region);
    virtual ffblend_geom* find_ffblend_spine(int open_start, int open_end, segend* start, segend* end,
                                             const box& region);
    virtual ffblend_geom* find_ffblend_spring_curves(ffblend_geom* spine, int open_start, int open_end,
                                                     segend* start, segend* end, const box& region);
    virtual curve* find_ffblend_cross_curve(ffblend_geom* geom, const plane& cross_plane, const box& region,
                                            position& left, position& right, position& spine);
    virtual ffblend_geom* find_ffblend_surface(ffblend_geom* springs);
    virtual box find_ffblend_region(int open_start, int open_end, segend* start, segend* end);

protected:
    // Drops the cached geometry (one use released).
    void drop_cache();
    // Caches g (one more use of it), releasing the geometry cached before.
    void store_cache(ffblend_geom* g);
    // One more use of the cached geometry (which must exist), traced from level 30.
    ffblend_geom* cached_use();
    // Ends a geometry request: a result's left spring is turned to run against the spine (a
    // spine parameter t is -t on it) and the result is cached; traced from level 20 as the
    // geometry of `kind`. Returns the result.
    ffblend_geom* finish_geometry(ffblend_geom* result, const char* kind);

private:
    void swap_convexity_for_reflection();

    bl_ed_convexity cvxty_ = bl_ed_undefined_cvxty;
    FACE* left_face_ = nullptr;
    FACE* right_face_ = nullptr;
    double setback_at_start_ = 0;
    double setback_at_end_ = 0;
    double setback_diff_at_start_ = 0;
    double setback_diff_at_end_ = 0;
    int sbdiff_set_at_start_ = 1;
    int sbdiff_set_at_end_ = 1;
    blend_how bl_how_ = bl_how_default;
    plane* def_plane_ = nullptr;      // owned
    ffblend_geom* cache_ = nullptr;   // one use held
};
ENTITY_TYPE_DECL_API(ATTRIB_FFBLEND, RONDIX_API)

extern RONDIX_API subclass_list ATTRIB_FFBLEND_subclasses;

// Whether the edge is too short for setbacks at_start and at_end (only setbacks above 0 count).
RONDIX_API int setback_too_large(EDGE* edge, double at_start, double at_end);
// The entity that the two faces share: the face itself when they are one, else the edge of the
// first coedge (in loop order) of that_face met in this_face's edges, the last loop with one
// winning; null when none (or a face is null).
RONDIX_API ENTITY* adjacent(FACE* this_face, FACE* that_face);
// The first face-face blend attribute of any class on the entity.
RONDIX_API ATTRIB_FFBLEND* find_ffblend(const ENTITY* e);
// Loses every face-face blend attribute on the entity.
RONDIX_API void lose_ffblends(ENTITY* e);
// Makes a new blend on a blend face explicit: its two support faces, convexity (convex for a
// non-zero flag, else concave), defining plane, and a support back-pointer on each support
// face (index 0 left, 1 right).
RONDIX_API void make_explicit_ffblend(ATTRIB_FFBLEND* blend, FACE* left, FACE* right, int convex,
                                      const plane& mid_plane);
