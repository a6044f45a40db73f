// The geometry of a vertex blend: the ring of boundary records (one cross side where a blended
// edge's sheet runs in, then one spring side along the face to the next), the use-counted
// holder of the ring and its surface, the spring curves that close the ring and the choice of
// the surface that fills it. Choices: docs/blending.md, "Vertex-blend geometry".
#pragma once

#include <vector>

#include "rondix/export.hxx"

#include <cstdio>

#include "rondix/blend_attrib.hxx"
#include "solcore/values.hxx"

class ATTRIB_VBLEND;
class COEDGE;
class curve;
class pcurve;
class surface;
class torus;
class ellipse;

// One side pair of a vertex blend's boundary. Owns every curve, pcurve and surface it points
// to; never copied (two copies would free the same geometry twice), never follows `next`.
class RONDIX_API vsegend {
public:
    vsegend() = default;
    // Copies everything given (a null pointer gives null); the caller keeps its objects.
    vsegend(const position& start, const position& end, const unit_vector& start_dir, const unit_vector& end_dir,
            const curve* cross, const curve* spring, const pcurve* cross_other, const surface* cross_other_surface,
            const surface* cross_aux, bl_continuity cont, const pcurve* spring_other,
            const surface* spring_other_surface, const surface* spring_aux);
    vsegend(const vsegend&) = delete;
    vsegend& operator=(const vsegend&) = delete;
    ~vsegend();

    void debug(FILE* fp) const;

    vsegend* next = nullptr;
    position start_pos;
    position end_pos;
    unit_vector start_dir = unit_vector(0, 0, 0);
    unit_vector end_dir = unit_vector(0, 0, 0);
    curve* cross_cur = nullptr;
    curve* spring_cur = nullptr;
    pcurve* cross_other_pcur = nullptr;
    surface* cross_other_surf = nullptr;
    pcurve* cross_bl_pcur = nullptr;
    surface* cross_aux_surf = nullptr;
    bl_continuity continuity = unset_continuity;
    pcurve* spring_other_pcur = nullptr;
    surface* spring_other_surf = nullptr;
    pcurve* spring_bl_pcur = nullptr;
    surface* spring_aux_surf = nullptr;
    int rem_cross_cur = 0;
};

// Deletes a chain of records along next (bounded by its distinct records).
RONDIX_API void delete_vsegend_chain(vsegend* first);

// The geometry of one vertex blend, shared by use count: it starts at 0 uses, every holder
// calls add, and the remove that brings the count from 1 to 0 deletes it with its surface and
// its whole chain.
class RONDIX_API vblend_geom {
public:
    // Takes both over as they are.
    vblend_geom(surface* surf, vsegend* chain);
    vblend_geom(const vblend_geom&) = delete;
    vblend_geom& operator=(const vblend_geom&) = delete;

    vblend_geom* add();
    void remove();
    int use_count() const { return uc_; }
    // Deletes a geometry that no holder took (use count 0); nothing otherwise.
    void delete_if_unused();
    void debug(FILE* fp) const;

    surface* blend_surf = nullptr;
    vsegend* vseg_chain = nullptr;

private:
    ~vblend_geom();
    int uc_ = 0;
};

// Holds a new geometry that no holder took yet and deletes it unless released.
struct RONDIX_API unused_vblend_geom {
    vblend_geom* g = nullptr;
    ~unused_vblend_geom() {
        if (g != nullptr) g->delete_if_unused();
    }
    vblend_geom* release() {
        vblend_geom* r = g;
        g = nullptr;
        return r;
    }
};

// The boundary curves: a spring curve for every record whose end corner lies apart from the
// next record's start corner. Returns geom.
RONDIX_API vblend_geom* make_vbl_curves(ATTRIB_VBLEND* vbl_att, vblend_geom* geom);
// One spring side on *this_vsegend from pos_a (leaving along dir_a) to pos_b (arriving along
// dir_b) on the common surface; the guesses may be NULL_REF. The old spring curve, auxiliary
// surface and spring pcurve are deleted first.
RONDIX_API void make_vertex_spring_curve(const position& pos_a, const vector& dir_a, const position& pos_b,
                                         const vector& dir_b, const surface* common_surface, int cuspate,
                                         vsegend** this_vsegend, const par_pos& pp_a_guess, const par_pos& pp_b_guess);
// The parameter-space method of make_vertex_spring_curve.
RONDIX_API void make_vertex_spring_bs2_curve(const position& pos_a, const vector& dir_a, const position& pos_b,
                                             const vector& dir_b, const surface* common_surface, vsegend** this_vsegend,
                                             const par_pos& pp_a_guess, const par_pos& pp_b_guess);
// value moved by whole periods to the value nearest target.
RONDIX_API double shift_into_period(double value, double target, double period);
// How much the two-point parameter-space interpolation from pp_a (along da) to pp_b (along db)
// turns on s.
RONDIX_API double approx_total_turn(const par_pos& pp_a, const par_vec& da, const par_pos& pp_b, const par_vec& db,
                                    const surface* s);

// The surface that fills the ring: plane, cone, sphere, torus, rolling ball, n-sided patch, in
// that order. Returns geom (its surface null when nothing fits); null only when a rolling-ball
// blend was possible and failed.
RONDIX_API vblend_geom* make_vbl_surface(ATTRIB_VBLEND* vbl_att, vblend_geom* geom, COEDGE* rb_spring_coedge,
                                         COEDGE* rb_sheet_coedge);
RONDIX_API int plane_fits(int n_segs, int n_coinc, ATTRIB_VBLEND* vbl_att, vblend_geom* geom);
RONDIX_API int cone_fits(int n_segs, int n_coinc, ATTRIB_VBLEND* vbl_att, vblend_geom* geom);
RONDIX_API int sphere_fits(int n_segs, int n_coinc, ATTRIB_VBLEND* vbl_att, vblend_geom* geom);
RONDIX_API int torus_fits(int n_segs, int n_coinc, ATTRIB_VBLEND* vbl_att, vblend_geom* geom);
RONDIX_API int rolling_ball_fits(int n_segs, int n_coinc, ATTRIB_VBLEND* vbl_att, vblend_geom* geom,
                                 COEDGE* spring_coedge, COEDGE* sheet_coedge, int& possible);
RONDIX_API int vertex_surface_fits(ATTRIB_VBLEND* vbl_att, vblend_geom* geom);
// The torus through two cross-section circles a and b (and circles c, d round its axis when
// given); s's hollowness sets the torus's. A new torus, or null.
RONDIX_API torus* get_torus(const surface* s, const ellipse* a, const ellipse* b, const ellipse* c = nullptr,
                            const ellipse* d = nullptr);
// Whether a surface is hollow (a hollow cone, sphere or torus); 0 for any other surface, with
// known set only for those three kinds.
RONDIX_API int hollow_surface(const surface* s, bool& known);

// The n-sided patch over the ring from `first` with the given fullness (the third value is
// not used): a new spline surface, or null. Sets every record's cross_bl_pcur and, where it
// has a spring curve, its spring_bl_pcur.
RONDIX_API surface* make_vertex_spline_surface(vsegend* first, double fullness, double unused);
// The number of sides of the ring's patch; `shortest` (may be null) gets the index of the
// shortest spring side (0 without one).
RONDIX_API int vblend_surf(vsegend* first, int* shortest);
// Side i's straight line in the n-sided polygon, from corner 2i - 1 to corner 2i + 1 over
// [start, end] (run the other way and negated when end < start), on the surface `on`.
RONDIX_API pcurve* make_vbl_pcurve(int i, int n, const surface& on, double start, double end);

// The patch's record readers: one field each (a cross field null without a cross curve, a
// spring field null without a spring curve), traced above level 39 of "vblend". The setters
// replace (and free) the record's blend-surface pcurve with p, which the record then owns.
RONDIX_API const curve* read_spring_curve(const vsegend* r);
RONDIX_API position read_start_pos(const vsegend* r);
RONDIX_API position read_end_pos(const vsegend* r);
RONDIX_API const pcurve* read_cross_other_pcurve(const vsegend* r);
RONDIX_API const curve* read_cross_curve(const vsegend* r);
RONDIX_API const pcurve* read_spring_other_pcurve(const vsegend* r);
RONDIX_API const surface* read_cross_other_surface(const vsegend* r);
RONDIX_API void set_cross_bl_pcurve(vsegend* r, pcurve* p);
RONDIX_API void set_spring_bl_pcurve(vsegend* r, pcurve* p);

class VERTEX;
// Whether the geometry's n-sided patch (a spline surface), sampled over its boundary and
// between the boundary and its middle in the surface's parameters, stays within the box of v's
// body (resfit allowed); true for any other surface.
RONDIX_API int vblend_surface_within_body_box(const vblend_geom* geom, VERTEX* v);
// Points of a patch between its boundary and its middle in the surface's parameters: for each
// boundary point, the points at the fractions given of the way from the middle (the mean of
// the boundary points' parameters) to it. The patch's domain is the polygon its sides bound,
// so these lie on the patch where its boundary samples do.
RONDIX_API std::vector<position> patch_samples_towards_middle(const surface& sf, const std::vector<position>& boundary,
                                                              const std::vector<double>& fractions);

