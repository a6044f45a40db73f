// Ladders: families of grid lines of constant altitude in a parameter frame (uniform or listed),
// the ruling set-up that chooses their count from a surface's properties and a refinement's
// tolerances, the balancing of two ladders, and the splitting of boundary sections at the lines
// and joining of their boundary points by grid edges. See docs/faceting.md.
#pragma once

#include "meshor/export.hxx"

#include "mesh_engine/containers.hxx"
#include "mesh_engine/par_values.hxx"
#include "mesh_engine/surface_prop.hxx"
#include "mesh_engine/vu_crossings.hxx"
#include "mesh_engine/vu_graph.hxx"

// 1: lines of constant u (running along v); 2: lines of constant v; others: any frame.
typedef int YF_LADDER_DIRECTION;

class YF_LADDER {
public:
    YF_LADDER() = default;
    YF_LADDER(unsigned count, YF_LADDER_DIRECTION direction, const YF_PAR_TRANS* frame, double low, double high);
    // The range is the least and greatest v of the box's corners in the frame.
    YF_LADDER(unsigned count, YF_LADDER_DIRECTION direction, const YF_PAR_TRANS* frame, const PAR_BOX& box);
    YF_LADDER(const YF_LADDER&) = default;
    YF_LADDER& operator=(const YF_LADDER&) = default;

    // y = altitude(id); 1 for an internal line (0 < id < count).
    virtual int get_internal_altitude(unsigned id, double& y) const;
    virtual double altitude(unsigned id) const;
    virtual void select_internal_id_range(double a, double b, int& first, int& last) const;
    virtual ~YF_LADDER() = default;
    virtual void debug() const {}
    // How near in altitude a boundary node must lie to a line for the line to end on it rather
    // than on a crossing of its own: a hundredth of the mean spacing.
    virtual double crossing_tolerance() const;

    unsigned first_internal_id() const { return 1; }
    void reset_count(int n, int max);
    int degenerate() const { return (count_ == 0 || high_ == low_) ? 1 : 0; }
    double get_db() const { return spacing_; }
    double get_abs_range() const { return high_ > low_ ? high_ - low_ : low_ - high_; }
    PAR_VEC get_dir() const;
    unsigned count() const { return count_; }
    double low() const { return low_; }
    double high() const { return high_; }
    YF_LADDER_DIRECTION direction() const { return direction_; }
    const YF_PAR_TRANS* frame() const { return frame_; }

protected:
    void fix_db();
    double spacing_ = 1.0;
    YF_LADDER_DIRECTION direction_ = 0;
    const YF_PAR_TRANS* frame_ = nullptr;
    unsigned count_ = 0;
    double low_ = 0.0;
    double high_ = 0.0;
};

// A ladder whose lines are listed (owned).
class YF_VAR_LADDER : public YF_LADDER {
public:
    YF_VAR_LADDER() = default;
    YF_VAR_LADDER(int n, YF_LADDER_DIRECTION direction, const YF_PAR_TRANS* frame, double low, double high,
                  const double* values);
    YF_VAR_LADDER(int n, YF_LADDER_DIRECTION direction, const YF_PAR_TRANS* frame, const PAR_BOX& box,
                  const PARAMARR& values);
    YF_VAR_LADDER(const YF_VAR_LADDER&) = delete;
    YF_VAR_LADDER& operator=(const YF_VAR_LADDER&) = delete;
    ~YF_VAR_LADDER() override;

    int get_internal_altitude(unsigned id, double& y) const override;
    double altitude(unsigned id) const override;
    void select_internal_id_range(double a, double b, int& first, int& last) const override;
    void reset_lines(const double* values, int n);
    double min_step() const;

private:
    double* lines_ = nullptr;
};

// A uniform ladder over the box whose count meets the edge length, step, angle and sagitta
// limits; max_lines > 0 caps it, min_lines raises it.
YF_LADDER* yf_setup_ruling(const INTERVAL& range, const SURFACE_PROP& prop, double stol, double hmax,
                                      double ntol, double max_step, int min_lines, int max_lines,
                                      const YF_PAR_TRANS* frame, YF_LADDER_DIRECTION direction, const PAR_BOX& box);
// For spline surfaces: lines placed by the sampled curvature and speed of the direction (more
// where the surface bends), or a uniform ladder when the uniform count already reaches
// max_lines.
YF_LADDER* yf_setup_var_ruling(const INTERVAL& range, const SURFACE_PROP& prop, double stol, double hmax,
                                          double ntol, double max_step, int min_lines, int max_lines,
                                          const YF_PAR_TRANS* frame, YF_LADDER_DIRECTION direction, const PAR_BOX& box);
// Re-counts the ladder whose model-space cells are longer, so that the two sides of a cell stay
// within the aspect ratio of each other.
void yf_dual_ruling_conditions(YF_LADDER* l1, YF_LADDER* l2, double s1, double s2, double aspect,
                                          int max_lines);
// For two variable ladders: inserts lines into the gaps of each ladder that are too wide for the
// other's spacing (l1 against l2, l2 against l1, then l1 against l2 again), keeping each ladder
// within max_lines.
void yf_dual_ruling_conditions(YF_VAR_LADDER* l1, YF_VAR_LADDER* l2, double s1, double s2, double aspect,
                                          int max_lines);

// Splits the edges of the sections where the ladder's internal lines cross them, through the
// set's edge splitter (which also splits the model edge), passing a and b on.
void yf_split_edges_on_grid(YF_LIST_HEADER* sections, YF_VU_SET* set, const YF_LADDER* ladder, int a, int b);
// Joins the boundary points of every internal line pairwise with grid edges (the sections'
// edges must already be split at the lines).
void yf_lay_grid_lines(YF_LIST_HEADER* sections, YF_VU_SET* set, const YF_LADDER* ladder);
// Calls dump on each section (which prints nothing).
void dump_sections(YF_LIST_HEADER* sections);
// Releases the static record array of grid-line crossings.
void yf_scrss_free_storage();
