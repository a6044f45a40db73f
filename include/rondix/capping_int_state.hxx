// The intersection capping state: the node of a capping search that draws one capping edge,
// along the curve where its two faces meet, from its point to the next crossing of a face
// boundary, a capping edge built before or a capping sheet's edge, and offers the face pairs
// meeting there as children (docs/blending.md, "Intersection capping").
#pragma once

#include "rondix/export.hxx"

#include "rondix/capping_search.hxx"

#include "solcore/values.hxx"

class BODY;
class EDGE;
class ENTITY;
class FACE;
class VERTEX;
class face_face_int;
class ff_header;
class surf_surf_int;

// What an intersection capping search adds to the shared parameters: a capping sheet built
// before for the same end (may be null) and the body every capping edge is built in (one face
// at the start). Neither is owned.
class RONDIX_API int_cap_info : public cap_info {
public:
    int_cap_info(BODY* blank, BODY* sheet, FACE* start_face, FACE* sheet_face, int acwise, int convex,
                 const box& region, BODY* existing_cap_sheet, BODY* capping_body);
    int_cap_info(const int_cap_info&) = default;
    int_cap_info& operator=(const int_cap_info&) = default;
    ~int_cap_info() override = default;

    BODY* existing_cap_sheet = nullptr;
    BODY* capping_body = nullptr;
    // Where the cap must end (the open coedge's far end), when the caller knows it: a capping
    // edge that reaches it offers no children, so the trace never runs on past the cap along a
    // sheet boundary that follows the same curve. Null: no such point.
    const position* stop_point = nullptr;
};

// Where a state's faces lie: 0 its other face is not the search's start face (every state of
// a search without one); else its face lies in the blank (1), the sheet (2), the existing
// capping sheet (3) or elsewhere (4).
enum int_state_type {
    int_state_univex = 0,
    int_state_on_blank = 1,
    int_state_on_sheet = 2,
    int_state_on_cap_sheet = 3,
    int_state_elsewhere = 4
};

class RONDIX_API int_state : public cap_state {
public:
    int_state(const position& p, FACE* face, FACE* other_face, int_cap_info* info, cap_state* parent);
    int_state(const int_state&) = delete;
    int_state& operator=(const int_state&) = delete;
    ~int_state() override;

    // Expands the state the first time; 1 when it built a capping edge and has no children.
    int solution() override;
    int_state_type type() const;
    int_cap_info* int_info() const { return static_cast<int_cap_info*>(info()); }
    // The sense of travel along the chosen curve once expanded (+1 or -1; 0 before, or when
    // no curve was chosen).
    int direction() const { return dir_; }
    // The curve record followed, once expanded (owned by the faces' ATTRIB_FACEINT); null
    // before, or when none was chosen.
    const surf_surf_int* curve_record() const { return curve_rec_; }

protected:
    cap_state* get_children() override;

private:
    int dir_ = 0;
    const surf_surf_int* curve_rec_ = nullptr;
    // Curves computed for faces whose record says they meet nowhere, owned here.
    surf_surf_int* own_curves_ = nullptr;
};

// Frees every record of the header's list (the list is left empty); frees the header and every
// header chained after it. Null is allowed.
RONDIX_API void cap_empty_ff_header(ff_header* header);
RONDIX_API void cap_delete_ff_header(ff_header* header);

// The containment of r before its point when (back set and dir +1) or (back clear and dir -1),
// else after it: with back clear the side travel goes on to, with back set the side it comes
// from.
RONDIX_API int cap_ff_containment(const face_face_int* r, int back, int dir);

// Of the curve records, the one through the state's point that the trace follows, with the
// direction of travel (dir, +1 or -1); list5 receives the crossings of face's boundary with
// that curve and first the one at the point (null when the point lies inside the face). Null
// when no curve serves. h names the side of the state's face in the records (1 first surface).
RONDIX_API surf_surf_int* cap_select_int_curve(int_state* state, surf_surf_int* curves, int h, ff_header* list5,
                                               face_face_int** first, int& dir);

// Whether a crossing of a blank edge of the cap's own convexity turns the trace away (type 1
// states): from the edge's normal and cross curvature against the other face's normal and
// curvature across the edge. at_P 1 for the crossing at the start, 0 for the one ahead; h as
// above; curve_rec the traced curve.
RONDIX_API int cap_crossing_rejected(const face_face_int* r, int at_P, int dir, int acwise, int convex, FACE* other,
                                     const surf_surf_int* curve_rec, int h);

// Whether the edge leaves the parameter range of the non-parametric surface of whichever of f
// and g lies in the sheet body (five points along it tested); 0 when neither does.
RONDIX_API int cap_edge_leaves_surface(EDGE* edge, FACE* f, FACE* g, BODY* sheet);

// The crossings of the curve record with face's boundary, whose coedges may include capping
// edges without geometry, into header's list (docs/blending.md, "Intersection capping").
// `flags` is the side index the intersector keeps; the region is not used.
RONDIX_API void cap_make_ff_int_list(FACE* face, const transf& tr, ENTITY* other, surf_surf_int* ssi,
                                     ff_header* header, unsigned flags, const box& region);

// The crossings of the curve of curve_rec with the boundaries of the regions that body's
// capping edges enclose on face, and the capping vertices of body touching face that lie on
// the curve (a header first, chaining the others); null when body is null or has nothing on
// face. With flip the containments in and out are exchanged. Freed with cap_delete_ff_header.
RONDIX_API ff_header* cap_compute_extra_imprints(FACE* face, BODY* body, FACE* other, surf_surf_int* curve_rec,
                                                 int first_side, int flip, const box& region);
// The capping vertices of body inside region that touch face and lie on the curve, as
// crossings of code 3 in curve order; null for none.
RONDIX_API face_face_int* cap_vertex_imprints(FACE* face, BODY* body, surf_surf_int* curve_rec, const box& region);
// Whether the capping vertex v touches face of body B as a capping vertex (see the docs).
RONDIX_API int cap_vertex_touches_face(VERTEX* v, FACE* face, BODY* B);
