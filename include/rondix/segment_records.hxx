// The records of a blend sheet under construction: where one side of a blend meets the model
// (intercept) and one end cross-section of a blend piece (segend), with the questions asked of
// a segend (position, direction, defining plane, faces, box, cusp) and the replacement of one
// segend by a mate. Plain values, never saved, living for one sheet construction.
#pragma once

#include "rondix/export.hxx"

#include <cstdio>

#include "rondix/blend_geometry.hxx"
#include "solcore/plane.hxx"
#include "solcore/values.hxx"

class COEDGE;
class EDGE;
class ENTITY;
class FACE;
class VERTEX;
class curve;
class face_face_int;
class pcurve;
class surface;

enum si_rel { si_unknown = 0, si_in_face = 1, si_on_edge = 2, si_at_vertex = 3, si_along_edge = 4 };
RONDIX_API const char* si_rel_name(si_rel rel);

class RONDIX_API intercept {
public:
    intercept();
    // A point in a face (si_unknown without one); uv may be NULL_REF, giving (0, 0).
    intercept(const position& pos, FACE* face, const unit_vector& dir, const par_pos& uv);
    // A point on a coedge at edge parameter t: at the coedge's start parameter exactly it is
    // si_at_vertex, elsewhere si_on_edge. The face parameters come from the coedge's parameter
    // curve when it has one.
    intercept(COEDGE* coedge, const position& pos, parameter t, const unit_vector& dir);
    // From a point where a curve meets a face's boundary; `entering` chooses the coedge the
    // curve enters by, unless the point lies along an edge.
    intercept(face_face_int* ffi, int entering);

    void debug(FILE* fp) const;

    ::si_rel si_rel = si_unknown;
    ENTITY* si_ent = nullptr;  // not owned
    parameter edge_par = 0.0;
    par_pos face_pars;
    position pos;
    unit_vector dir;
    COEDGE* sheet_vtx = nullptr;  // not owned
};

// One end of a blend piece. A copy shares the curves, surfaces and geometry the first owns:
// only one of the two may be destroyed.
class RONDIX_API segend {
public:
    segend();
    // The cross curve is copied (none for null); every other pointer starts null.
    segend(parameter spine_par, const position& spine_pos, const unit_vector& spine_dir, const intercept& left,
           const intercept& right, const curve* cross, EDGE* blend_edge, VERTEX* blend_vertex);
    segend(const segend&) = default;
    segend& operator=(const segend&) = default;
    // Deletes the owned curves, parameter curves and surface and releases the cross geometry;
    // does not follow `next`.
    ~segend();

    // The side's point: the sheet vertex once the cross coedge exists, else the intercept's.
    position left_pos(int at_start) const;
    position right_pos(int at_start) const;
    // Completes the side's intercept on the face from the best known point (side position,
    // point on the intercept's coedge, spine point), projected on the face's surface. Returns
    // 0 without change when no point is known.
    int set_left_incpt(int at_start, FACE* face);
    int set_right_incpt(int at_start, FACE* face);

    void debug(FILE* fp) const;

    segend* next = nullptr;
    COEDGE* cross_sh_coed = nullptr;
    intercept left_intercept;
    intercept right_intercept;
    parameter spine_par = 0.0;
    position spine_pos;
    unit_vector spine_dir;
    curve* cross_curve = nullptr;
    pcurve* cross_pcurve = nullptr;
    pcurve* vbl_cross_pcurve = nullptr;
    ffblend_geom* cross_ffbl_geom = nullptr;  // one use held
    curve* spring_curve = nullptr;
    pcurve* spring_pcurve = nullptr;
    pcurve* vbl_spring_pcurve = nullptr;
    surface* spring_aux_surf = nullptr;
    VERTEX* blend_vertex = nullptr;
    EDGE* blend_edge = nullptr;
    int spine_set = 0;
    int rem_cross_cur = 0;

private:
    int set_incpt(int at_start, FACE* face, intercept& side, bool left);
};

// The intercepts along one side of a blend piece, in order along the side.
class RONDIX_API segside {
public:
    segside() = default;
    // Takes ownership of `array` (n entries).
    segside(int n, intercept* array) : n_(n), incpts_(array) {}
    segside(const segside&) = delete;
    // Copies the three fields; the array is shared afterwards, so only one of the two may be
    // destroyed (see docs/blending.md).
    segside& operator=(const segside& other) = default;
    ~segside();

    int num_incpts() const { return n_; }
    intercept* incpts() const { return incpts_; }
    const intercept& operator[](int i) const { return incpts_[i]; }
    void debug(FILE* fp) const;

    // 1 when the side's curve runs outside its support face just after the first intercept.
    int cur_null = 1;

private:
    int n_ = 0;
    intercept* incpts_ = nullptr;
};

class ATTRIB_FFBLEND;

// One piece of a face-face blend between two segends: what becomes one sheet face.
class RONDIX_API ffsegment {
public:
    // Takes ownership of both segends and one use of the geometry (none for null). When the
    // attribute lies on an edge both segends get that edge, the start its start vertex and the
    // end its end vertex. prev->next is left for the caller to link.
    ffsegment(ffsegment* prev, ATTRIB_FFBLEND* att, FACE* left, FACE* right, ffblend_geom* geom, segend* start,
              segend* end);
    ffsegment(const ffsegment&) = delete;
    ffsegment& operator=(const ffsegment&) = delete;
    ~ffsegment();

    void debug(FILE* fp) const;

    ffsegment* next = nullptr;
    ffsegment* prev = nullptr;
    ATTRIB_FFBLEND* ffbl_attrib = nullptr;
    FACE* left_face = nullptr;
    FACE* right_face = nullptr;
    ffblend_geom* ffbl_geom = nullptr;  // one use held
    COEDGE* left_coedge = nullptr;
    COEDGE* right_coedge = nullptr;
    segend* start = nullptr;  // owned
    segend* end = nullptr;    // owned
    segside* left_segside = nullptr;   // owned
    segside* right_segside = nullptr;  // owned
    FACE* sheet_face = nullptr;
};

class ATTRIB_VBLEND;
class vblend_geom;

// The use count of a vertex-blend geometry, kept with that geometry's class (see
// docs/blending.md, "Segment records"): take one use (the same pointer back) and give one back.
RONDIX_API vblend_geom* vblend_geom_add_use(vblend_geom* geom);
RONDIX_API void vblend_geom_remove_use(vblend_geom* geom);
RONDIX_API void vblend_geom_debug(const vblend_geom* geom, FILE* fp);

// One vertex-blend sheet face under construction: the blend, its geometry (one use held) and
// the boundary as a chain of segends linked through next and ended by null (owned whole).
class RONDIX_API vsegment {
public:
    vsegment(ATTRIB_VBLEND* att, vblend_geom* geom, segend* first);
    vsegment(const vsegment&) = delete;
    vsegment& operator=(const vsegment&) = delete;
    // Deletes every segend of the chain, then gives back the use of the geometry.
    ~vsegment();

    // Raises BL_NON_MAN_EDVERT for a chain that loops back instead of ending in null.
    void debug(FILE* fp) const;

    ATTRIB_VBLEND* vbl_attrib = nullptr;
    vblend_geom* vbl_geom = nullptr;  // one use held
    segend* segends = nullptr;        // owned, with the whole chain
    FACE* sheet_face = nullptr;
};

// Prints the chain from `first` along next until null or back at `first`; a chain that loops
// back to a later piece raises BL_NON_MAN_EDVERT.
RONDIX_API void debug_ffseg_chain(ffsegment* first, FILE* fp);

// Both intercepts at a vertex sharing one non-null sheet coedge.
RONDIX_API int segend_intercepts_at_one_vertex(segend* s);
// The two intercepts' sheet coedges are equal (two null ones count as equal).
RONDIX_API int cross_vertex(segend* s);
RONDIX_API int zero_width_segend(segend* s);
// The intercept's coedge (si_ent must be a COEDGE) has a smooth edge at edge_par.
RONDIX_API int smooth_intercept(intercept i);
// The face on the left (left set) or right side; null when there is none to name.
RONDIX_API FACE* face_from_segend(segend* s, int left);
RONDIX_API position pos_from_segend(segend* s);
RONDIX_API unit_vector dir_from_segend(segend* s, int at_start, int convex);
RONDIX_API plane def_plane_from_segend(segend* s, int at_start, int convex);
RONDIX_API box box_from_segend(segend* s);
// Whether two edges that follow each other round v leave it in the same direction.
RONDIX_API int cuspate(VERTEX* v);
// Puts `mate` in place of `current` (deleting it) unless `test` is set and a side does not
// match within resabs; see docs/blending.md ("Segment records").
RONDIX_API void replace_segend(segend*& mate, segend*& current, int test, int copy_back);
