// REFINEMENT: the faceter's saved settings entity (tolerances, grid limits and meshing modes),
// shared by use count among its holders, and REFINEMENT_ARRAY, one refinement per surface mode
// with the fallback along the surface-mode parent chain. Save forms: docs/faceting.md.
#pragma once

#include "meshor/export.hxx"

#include <cstdint>
#include <cstdio>

#include "meshor/refinement_modes.hxx"
#include "solcore/entity.hxx"

// The most grid lines a refinement may ask for in one parameter direction, and the count the
// mesh engine uses where a refinement sets no limit (0). docs/faceting.md, "Refinement values".
inline constexpr int refinement_grid_line_limit = 1000;

class MESHOR_API REFINEMENT : public ENTITY {
    ENTITY_FUNCTIONS(REFINEMENT, ENTITY)
    // The attribute that holds a use adjusts the count directly while the history rolls.
    friend class ATTRIB_YIB_REF_VT;

public:
    REFINEMENT();
    // The older level interface: levels, aspect ratio and old mode are stored as given (the
    // mode word is not derived from the old mode); the tolerances are set in one batch.
    REFINEMENT(int minimum_level, int maximum_level, float flatness, float silhouette,
               float surface_deviation, float normal_deviation, float pixel_area,
               float aspect_ratio, int mode, float edge_length);
    ~REFINEMENT() override;

    void roll_notify(BULLETIN_TYPE type, ENTITY* other) override;
    void lose() override;
    int deletable() const override { return 0; }

    // A new refinement with every setting of this one, use count 1.
    REFINEMENT* copy() const;
    // Gives the target every setting of this one (backing the target up first), use count 1.
    void copy_to(REFINEMENT* target) const;

    // Mode word.
    YF_GRID_MODE get_grid_mode() const { return static_cast<YF_GRID_MODE>(field(0, 4)); }
    YF_TRIANG_MODE get_triang_mode() const { return static_cast<YF_TRIANG_MODE>(field(4, 4)); }
    YF_ADJUST_MODE get_adjust_mode() const { return static_cast<YF_ADJUST_MODE>(field(8, 4)); }
    YF_SURF_MODE get_surf_mode() const { return static_cast<YF_SURF_MODE>(field(12, 18)); }
    int get_grading_mode() const { return static_cast<int>((mode_word_ >> 30) & 1u); }
    int get_postcheck_mode() const { return static_cast<int>((mode_word_ >> 31) & 1u); }
    void set_grid_mode(YF_GRID_MODE mode);
    void set_triang_mode(YF_TRIANG_MODE mode);
    void set_adjust_mode(YF_ADJUST_MODE mode);
    void set_surf_mode(YF_SURF_MODE mode);
    void set_grading_mode(int on);
    void set_postcheck_mode(int on);
    std::uint32_t mode_word() const { return mode_word_; }

    // Tolerances and limits (0 switches a criterion off).
    double get_surface_tol() const { return surface_tol_; }
    double get_normal_tol() const { return normal_tol_; }
    double get_silhouette_tol() const { return silhouette_tol_; }
    double get_flatness_tol() const { return flatness_tol_; }
    double get_pixel_area_tol() const { return pixel_area_tol_; }
    double get_max_edge_length() const { return max_edge_length_; }
    double get_grid_aspect_ratio() const { return grid_aspect_ratio_; }
    int get_max_grid_lines() const { return max_grid_lines_; }
    void set_surface_tol(double value);
    void set_normal_tol(double value);
    void set_silhouette_tol(double value);
    void set_flatness_tol(double value);
    void set_pixel_area_tol(double value);
    void set_max_edge_length(double value);
    void set_grid_aspect_ratio(double value);
    // A negative count is stored as 0.
    void set_max_grid_lines(int value);

    int need_grid() const { return get_grid_mode() != YF_GRID_NONE ? 1 : 0; }
    int view_dependent() const;

    // The older level interface.
    int minimum_level() const { return minimum_level_; }
    int maximum_level() const { return maximum_level_; }
    int mode() const { return old_mode_; }
    float aspect_ratio() const { return aspect_ratio_; }
    float flatness() const { return static_cast<float>(flatness_tol_); }
    float silhouette() const { return static_cast<float>(silhouette_tol_); }
    float surface_deviation() const { return static_cast<float>(surface_tol_); }
    float normal_deviation() const { return static_cast<float>(normal_tol_); }
    float pixel_area() const { return static_cast<float>(pixel_area_tol_); }
    float edge_length() const { return static_cast<float>(max_edge_length_); }
    void set_minimum_level(int value);
    // Also stores the value as maximum grid lines, without the clamp of set_max_grid_lines.
    void set_maximum_level(int value);
    void set_flatness(float value);
    void set_silhouette(float value);
    void set_surface_deviation(float value);
    void set_normal_deviation(float value);
    void set_pixel_area(float value);
    // Also sets the grid aspect ratio.
    void set_aspect_ratio(float value);
    // Stores the old mode and derives grid and triangulation modes from it.
    void set_mode(int value);

    // Sharing (use counts are not recorded in the history).
    REFINEMENT* share();
    void add();
    void remove(int lose_if_zero = 1);
    int use_count() const { return use_count_; }

    int same(const REFINEMENT* other) const;
    // Combines the other's settings into this one; backs this one up first.
    void merge(const REFINEMENT* other);
    void merge_owner(ENTITY* other, int delete_owner);
    void split_owner(ENTITY* new_piece);

    void print(FILE* fp) const;

    // Batch updates: while on, setters do not back up (turning it on backs up once).
    void set_batch_update(int on);

    // Reads a record in the fixed form written before save version 107.
    void restore_fixed_form();

private:
    int field(int shift, int width) const;
    void set_field(int shift, int width, int value);
    void before_change();
    void assign_settings(const REFINEMENT& from);

    std::uint32_t mode_word_ = 0x131;
    double surface_tol_ = 0.0;
    double normal_tol_ = 15.0;
    double silhouette_tol_ = 0.0;
    double flatness_tol_ = 0.0;
    double pixel_area_tol_ = 0.0;
    double max_edge_length_ = 0.0;
    double grid_aspect_ratio_ = 0.0;
    int max_grid_lines_ = 300;
    int minimum_level_ = 0;
    int maximum_level_ = 0;
    float aspect_ratio_ = 4.0f;
    int old_mode_ = 0;
    int batch_update_ = 0;
    int use_count_ = 1;
};
ENTITY_TYPE_DECL(REFINEMENT)

// The type identifier of records restored from the fixed form ("refinement"); such records
// become REFINEMENT objects.
extern MESHOR_API int REFINEMENT_FIXED_FORM_TYPE;

// One refinement per surface mode; entries are not owned and no operation changes a use count.
class MESHOR_API REFINEMENT_ARRAY {
public:
    REFINEMENT_ARRAY();
    REFINEMENT_ARRAY(const REFINEMENT_ARRAY& other) = default;
    REFINEMENT_ARRAY& operator=(const REFINEMENT_ARRAY& other) = default;

    // Under the refinement's own surface mode; nothing for an invalid mode.
    void insert(REFINEMENT* refinement);
    // Under the given mode (null clears); nothing for an invalid mode.
    void insert(REFINEMENT* refinement, YF_SURF_MODE mode);
    // The entry itself, without fallback; 0 (and null) for an invalid mode.
    int read(YF_SURF_MODE mode, REFINEMENT*& refinement) const;
    // The entry with fallback along the parent chain.
    REFINEMENT* find(YF_SURF_MODE mode) const;
    // Completes empty entries from this array's chain, then from the other's.
    void fill(const REFINEMENT_ARRAY* other);

private:
    REFINEMENT* entries_[YF_SURF_MODE_ARRAY_DIM];
};
