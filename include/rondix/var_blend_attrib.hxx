// ATTRIB_VAR_BLEND: a face-face blend whose radius varies along a defining curve shared by a
// smooth sequence of edges; its record, copies, model changes, radius and neighbour queries,
// and the functions that set variable blends and make a sequence's defining curve. Record and
// choices: docs/blending.md, "Variable-radius blends".
#pragma once

#include "rondix/export.hxx"

#include "rondix/ffblend_attrib.hxx"
#include "solcore/values.hxx"

class CURVE;
class EDGE;
class VERTEX;
class bs2_curve_def;
class bs3_curve_def;
class var_radius;
// The kernel's variable-radius blend surface and its marched slices (solcore/var_blend_surface.hxx).
class var_blend_spl_sur;
class list_of_contacts;
class v_bl_contacts;
class bs2_curve_def;

// Which radius fields are in use; the names are the saved texts from version 200.
enum radius_forms { unknown = -1, two_ends = 0, functional = 1, fixed_width = 2 };
// The form of the cross-section; the names are the saved texts from version 200.
enum var_cross_section_form { unknown_section = -1, circular_section = 0, thumbweights_section = 1 };

extern RONDIX_API const enum_table radius_forms_table[];
extern RONDIX_API const enum_table var_cross_section_table[];

class RONDIX_API ATTRIB_VAR_BLEND : public ATTRIB_FFBLEND {
    ENTITY_FUNCTIONS(ATTRIB_VAR_BLEND, ATTRIB_FFBLEND)
public:
    explicit ATTRIB_VAR_BLEND(ENTITY* owner = nullptr, CURVE* def_curve = nullptr, interval* v_range = nullptr,
                              double setback_at_start = 0, double setback_at_end = 0, FACE* left = nullptr,
                              FACE* right = nullptr, EDGE* first = nullptr, EDGE* last = nullptr,
                              double setback_diff_at_start = 0, double setback_diff_at_end = 0,
                              int sbdiff_set_at_start = 0, int sbdiff_set_at_end = 0);
    // Used by copy(): every field, the defining curve with one more use, radius functions of
    // its own.
    explicit ATTRIB_VAR_BLEND(const ATTRIB_VAR_BLEND* other);
    ~ATTRIB_VAR_BLEND() override;
    void lose() override;

    // ---- accessors -------------------------------------------------------------------------
    virtual radius_forms radius_form() const { return radius_form_; }
    double start_rad() const { return start_rad_; }
    double end_rad() const { return end_rad_; }
    bs2_curve_def* radius_fcn() const { return left_fcn_; }
    bs2_curve_def* left_radius_fcn() const { return left_fcn_; }
    bs2_curve_def* right_radius_fcn() const { return right_fcn_; }
    int rads_different() const { return rads_different_; }
    int two_ends_calibrated() const { return calibrated_; }
    double rad_start_param() const { return rad_start_param_; }
    double rad_end_param() const { return rad_end_param_; }
    // The marched slices; null until the variable-radius geometry fills them.
    list_of_contacts* contact_list() const { return contacts_; }
    int edge_sense() const { return edge_sense_; }
    var_blend_spl_sur* blend_splsur() const { return blend_surf_; }
    double width() const { return fixed_width_; }
    var_cross_section_form cross_section() const { return cross_section_; }
    double first_thumbweight() const { return thumbweight1_; }
    double second_thumbweight() const { return thumbweight2_; }
    // No back-up, no counts.
    void set_rads_different(int flag) { rads_different_ = flag; }
    void set_blend_splsur(var_blend_spl_sur* s) { blend_surf_ = s; }
    // Backed up; for the forms this class keeps as plain values.
    void set_fixed_width(double width);
    void set_cross_section(var_cross_section_form form, double first_weight = 1.0, double second_weight = 1.0);
    void set_calibration(double start_param, double end_param);

    CURVE* def_curve();
    CURVE* stored_def_curve() const { return def_curve_; }
    EDGE* edge_seq_start() const;
    EDGE* edge_seq_end() const;
    interval v_param_range() const;
    interval base_v_range() const;
    interval rad_param_range() const;
    void set_v_range(interval range);
    void update_v_range_from_faces(segend* start, segend* end);
    void set_edge_sense();

    // ---- radius ----------------------------------------------------------------------------
    virtual int set_radius(radius_forms form, bs2_curve_def* fcn);
    virtual int set_radius(radius_forms form, double r0, double r1);
    var_radius* make_radius_object();
    var_radius* make_radius_object(var_radius* r);
    virtual double eval_end_radius(int at_start);
    virtual double eval_end_rad_slope(int at_start);

    // ---- geometry --------------------------------------------------------------------------
    virtual void make_blend_surf();
    virtual int calibrate_radius(segend* start, segend* end);
    virtual int extend_def_crv();
    virtual int extend_rad();
    void remove_geometry();
    ffblend_geom* find_ffblend_geometry(int open_start, int open_end, segend* start, segend* end,
                                        const box& region) override;
    ffblend_geom* find_ffblend_spine(int, int, segend*, segend*, const box&) override { return nullptr; }
    ffblend_geom* find_ffblend_spring_curves(ffblend_geom*, int, int, segend*, segend*, const box&) override {
        return nullptr;
    }
    ffblend_geom* find_ffblend_surface(ffblend_geom*) override { return nullptr; }
    curve* find_ffblend_cross_curve(ffblend_geom* geom, const plane& cross_plane, const box& region,
                                    position& left, position& right, position& spine) override;
    curve* find_ffblend_cross_curve(double v);
    v_bl_contacts* eval_springs(double v, int level, v_bl_contacts* hint, int, int);
    void add_end_slice(v_bl_contacts* slice, int at_start);
    int calibrate_v_params();
    double setback_param(int at_start) const;
    position def_crv_end_pos(int at_start) const;
    vector def_crv_end_tan(int at_start) const;

    // ---- variable-radius geometry (var_blend_geometry.cpp, var_blend_march.cpp) ------------
    // The slices at one end: the marked end slice's narrowing, a segend's slice, the slice at
    // the v range's end (new, the caller's), or null.
    v_bl_contacts* get_extreme_slice(int at_start, segend* s);
    v_bl_contacts* get_end_slice(int at_start, segend* s) { return get_extreme_slice(at_start, s); }
    // The slice where the blend ends at a vertex blend (new, the caller's), or null.
    v_bl_contacts* get_vert_blend_slice(int at_start);
    int march(double tolerance);
    interval march_range() const;
    // One step of the march: initialising (1) sets v to the march's start, stepping (0) gives
    // the next v; 0 when the march is over. Raises error 6 for an empty march interval and
    // error 2 when a step falls below the minimum or the slice bound is reached.
    int march_step(v_bl_contacts* current, int initialising, double* v);
    // The slice of this blend where its spring on `side` (1 left, 0 right) at this end crosses
    // the neighbour's spring on other_side at its end: new, the caller's; for a variable-radius
    // neighbour its slice too (through other_slice). Null when the edges continue each other
    // tangentially, for other kinds of neighbour, or when the search does not converge.
    v_bl_contacts* int_spring_crvs(int at_start, int side, ATTRIB_FFBLEND* other, int other_at_start,
                                   int other_side, v_bl_contacts** other_slice);
    // The contact list, made on first use.
    list_of_contacts& contacts();
    // The radius parameter at one end and the slope a tangent neighbour asks for there.
    int find_end_rad_param(int at_start, segend* s, double* param, ATTRIB_VAR_BLEND** nb);
    double* find_end_slope(int at_start);

    // ---- blend operations ------------------------------------------------------------------
    void split_owner(ENTITY* new_piece) override;
    void merge_owner(ENTITY* other, int deleting) override;
    void trans_owner(const transf& t) override;
    ATTRIB_BLEND* copy() const override;
    int operator==(const ATTRIB_BLEND& other) const override;
    bl_continuity continuity() const override;
    void reverse() override;
    int is_zero() const override;
    double blend_size(int at_start) const override;
    // With other_reversed, other is compared as if it were reversed (its edge sense turned).
    int same_blend(ATTRIB_VAR_BLEND* other, int other_reversed = 0);

    // ---- neighbours and sequences ----------------------------------------------------------
    VERTEX* end_vertex(int at_start) const;
    ATTRIB_FFBLEND* find_next_blend(int at_start, int left_side, int* nb_at_start, int* nb_left);
    ATTRIB_FFBLEND* find_next_smooth_blend(int at_start, int* nb_at_start);
    int vtx_is_blended(int at_start) const;
    int is_bi_blend(int at_start);
    void update_sequence_for_lose();
    void set_new_sequence(EDGE* first, EDGE* last, CURVE* curve);
    void fixup_existing_blends() {}

private:
    ffblend_geom* construct_geom();
    bs3_curve_def* neighbour_piece(int at_start, const position& joint);
    var_radius* neighbour_radius(int at_start, interval& range, int& ok);
    int round_mate_param(int at_start, ATTRIB_FFBLEND* round, double* param);
    virtual int set_for_blending();
    virtual var_radius* local_make_radius_object(int which);
    interval v_range_from_edge() const;
    const CURVE* defining_curve_or_edge() const;
    void free_radius_functions();
    void follow_v_range();
    void set_surface_radius();
    // A reflection that leaves the edge's direction: the sides swap but v stays.
    bool reflecting_ = false;

    CURVE* def_curve_ = nullptr;  // one use held
    interval v_range_;
    int calibrated_ = 0;
    double rad_start_param_ = 0.0;
    double rad_end_param_ = -1.0;
    radius_forms radius_form_ = unknown;
    double start_rad_ = 0.0;
    double end_rad_ = 0.0;
    bs2_curve_def* left_fcn_ = nullptr;   // owned
    bs2_curve_def* right_fcn_ = nullptr;  // owned unless it is left_fcn_
    int rads_different_ = 0;
    var_blend_spl_sur* blend_surf_ = nullptr;
    list_of_contacts* contacts_ = nullptr;
    EDGE* first_edge_ = nullptr;
    EDGE* last_edge_ = nullptr;
    int edge_sense_ = 0;
    double fixed_width_ = -1.0;
    var_cross_section_form cross_section_ = circular_section;
    double thumbweight1_ = 1.0;
    double thumbweight2_ = 1.0;
};
ENTITY_TYPE_DECL_API(ATTRIB_VAR_BLEND, RONDIX_API)

extern RONDIX_API subclass_list ATTRIB_VAR_BLEND_subclasses;

RONDIX_API void link_in_ATTRIB_VAR_BLEND();

// Puts a two-ends variable-radius blend (radii r0 to r1) on every edge of the list.
RONDIX_API void set_var_blends(const ENTITY_LIST& edges, double r0, double r1, double setback_at_start,
                               double setback_at_end, CURVE* def_curve, EDGE* first, EDGE* last);
// Orders the list's edges into one smooth chain and makes its defining curve (a new CURVE, the
// caller's); first and last are the chain's end edges. An empty list gives three nulls.
RONDIX_API void smooth_edges_to_curve(const ENTITY_LIST& edges, CURVE*& curve, EDGE*& first, EDGE*& last);
// The edge next to `edge` round its left (left_side 1) or right face at its start or end.
RONDIX_API EDGE* next_edge_round_face(EDGE* edge, int at_start, int left_side);
// The next edge round the vertex after e (v's first edge for a null e).
RONDIX_API EDGE* next_edge_round_vertex(VERTEX* v, EDGE* e);
// Whether two unit directions run on smoothly (either way) at a joint of curvature kappa.
RONDIX_API int directions_smooth(const unit_vector& a, const unit_vector& b, double kappa);
// The mean slope of two radius changes d1, d2 over lengths l1, l2 that continue each other; 0
// when the radius turns or stays level at the joint, or the lengths sum to nothing.
RONDIX_API double set_mid_slope(double d1, double d2, double l1, double l2);
// The cubic radius function from r0 at p0 to r1 at p1 with the given end slopes (either may be
// null); null when p0 and p1 coincide.
RONDIX_API bs2_curve_def* make_cubic_radius_function(double r0, double r1, const double* s0, const double* s1,
                                                     double p0, double p1);
// The slice of the blend surface at the segend (new; null without a segend) and the v there.
RONDIX_API v_bl_contacts* slice_at_segend(segend* s, int level, int at_start, var_blend_spl_sur* surf, double* v_guess,
                                          v_bl_contacts* hint, int edge_sense = 0);
RONDIX_API double v_param_at_segend(segend* s, int at_start, var_blend_spl_sur* surf, double* v_guess,
                                    int edge_sense = 0);
// The slice stepped past the capping surface: from the slice's centre along its defining
// curve's tangent to the cap (or to the cap's tangent plane at its point nearest `near` when the
// line misses it), on by twice the slice's width and `extra` (backwards when `reverse`); if that
// cannot be evaluated, twelve tries back towards the slice, the last at its own v. New, or null.
RONDIX_API v_bl_contacts* eval_springs_cap(var_blend_spl_sur* surf, const surface& cap, const position& near,
                                           int reverse, double extra, int level, v_bl_contacts* slice, int = 0,
                                           int = 0);
// The slice where the blend on `start`'s edge ends against the boundary of the loop `start`
// lies in: walking the loop forward (or backward) from `start` (examined first unless
// skip_start), a neighbouring blend's spring crossing this blend's spring on `side`, or this
// spring meeting an unblended edge. A neighbour continuing this blend smoothly ends the walk
// with nothing. A candidate counts when it lies in the far half (v above v_mid) exactly when
// far_half is set and runs along the reference slice's defining curve (|cosine| above 0.85).
// New, the caller's; or null. The walk is bounded (BL_NON_MAN_EDVERT at its bound).
RONDIX_API v_bl_contacts* vbl_find_intercept(v_bl_contacts* reference, COEDGE* start, FACE* face, int forward, int side,
                                             int far_half, double v_mid, var_blend_spl_sur* surf, int skip_start);
RONDIX_API int is_extreme_slice(const v_bl_contacts* slice);
RONDIX_API int is_sound_slice(const v_bl_contacts* slice);
// The slices just beyond the ends of the blend's contact list (a chain, the one above the end
// first) and the test that a far slice continues the near one.
RONDIX_API v_bl_contacts* find_far_slices(ATTRIB_VAR_BLEND* att);
RONDIX_API int far_slice_ok(const v_bl_contacts* far, const v_bl_contacts* near);
// Debug dumps of approximated geometry to "apxgeom<n>.zbt" (option "output_qel_vr_blend_geom").
class surface;
class curve;
class bs3_surface_def;
class bs3_curve_def;
RONDIX_API void write_approx_geometry(const surface* s);
RONDIX_API void write_approx_geometry(const curve* c);
RONDIX_API void write_bs3surf_geometry(bs3_surface_def* s);
RONDIX_API void write_bs3curv_geometry(bs3_curve_def* c);
// The number the next dump file gets.
RONDIX_API int approx_geometry_file_counter();

// The fit tolerance for joining approximations of the chain's curves.
RONDIX_API double chain_fit_tolerance(EDGE* const* edges, int n);
