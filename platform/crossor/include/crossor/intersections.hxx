// Intersection records and the curve intersectors: where a curve meets a surface or another
// curve, with the relation of the curve to the other object on each side of every point, and
// the records the Boolean and blending build from them. The contracts of every field are in
// docs/intersections.md.
#pragma once

#include "crossor/export.hxx"

#include <cstdio>

#include "solcore/curve.hxx"
#include "solcore/surface.hxx"
#include "solcore/values.hxx"

class pcurve;
class BODY;
class COEDGE;
class EDGE;
class VERTEX;

// Relation of a curve to a surface just before or just after an intersection point.
enum curve_surf_rel {
    curve_unknown = 0,
    curve_in = 1,
    curve_out = 2,
    curve_in_tangent = 3,
    curve_out_tangent = 4,
    curve_coincident = 5,
    curve_dummy_coin = 6,  // a coincidence cut short by a box
};
CROSSOR_API const char* curve_surf_rel_name(curve_surf_rel rel);

// One point where a curve meets a surface (or another curve, see surf_uv). Lists are ordered by
// ascending curve parameter; a record does not own its `next`.
class CROSSOR_API curve_surf_int {
public:
    curve_surf_int(curve_surf_int* next, const position& point, double param,
                   curve_surf_rel low_rel, curve_surf_rel high_rel);

    curve_surf_int* next;
    position int_point;
    double param;
    // Parameters of the point on the surface; for a point on another curve, (its parameter, 0).
    par_pos surf_uv;
    // A tangent contact, or a crossing flatter than the option "fuzzy_angle".
    bool fuzzy = false;
    // The parameter bracket the point stands for: param lies in [low_param, high_param].
    double low_param;
    double high_param;
    curve_surf_rel low_rel;
    curve_surf_rel high_rel;

    void debug(const char* leader, FILE* fp) const;
};
// Frees the list from `head` along `next`.
CROSSOR_API void delete_curve_surf_ints(curve_surf_int* head);

// Relation of two curves at a curve-curve point.
enum curve_curve_rel {
    cur_cur_unknown = 0,
    cur_cur_normal = 1,      // a transversal crossing
    cur_cur_tangent = 2,     // touching with a common tangent
    cur_cur_coincident = 3,  // the curves run together on this side
};

// One point where two curves meet. Lists are ordered by ascending param1.
class CROSSOR_API curve_curve_int {
public:
    curve_curve_int(curve_curve_int* next, const position& point, double param1, double param2);

    curve_curve_int* next;
    position int_point;
    double param1;  // on the first curve
    double param2;  // on the second curve
    // The relation before (low) and after (high) the point along the first curve.
    curve_curve_rel low_rel = cur_cur_unknown;
    curve_curve_rel high_rel = cur_cur_unknown;
    // The two curves run the same way at the point (tangent or coincident points only).
    bool same_direction = true;

    void debug(const char* leader, FILE* fp) const;
};
CROSSOR_API void delete_curve_curve_ints(curve_curve_int* head);

// The part of a curve that is intersected, with what the caller already knows of its ends:
// whether each end lies on the surface, where the end is and its parameter.
struct CROSSOR_API curve_bounds {
    curve_bounds() = default;
    curve_bounds(bool start_on, const position& start_point, double start_param, bool end_on,
                 const position& end_point, double end_param);
    // The range of the curve itself, no end known to be on the surface.
    explicit curve_bounds(const curve& c);

    bool start_on = false;
    position start_point;
    double start_param = 0.0;
    bool end_on = false;
    position end_point;
    double end_param = 0.0;
};

// The surface-surface records (surf_surf_int, surf_surf_term) are in crossor/surf_surf.hxx.

// ---- Edge-face and face-face records --------------------------------------------------------

enum edge_face_rel { ef_unknown = 0, ef_outside = 1, ef_inside = 2 };

// One intersection point of an edge; owns its curve_surf_int and that record's chain (points
// merged into it), not `next`.
class CROSSOR_API edge_face_int {
public:
    edge_face_int(edge_face_int* next, EDGE* edge, curve_surf_int* cs_int);
    edge_face_int(const edge_face_int&) = delete;
    edge_face_int& operator=(const edge_face_int&) = delete;
    ~edge_face_int();

    edge_face_int* next;
    curve_surf_int* cs_int;
    position int_point;
    double param;
    double cross_sine = 0.0;
    EDGE* edge;
    VERTEX* vertex = nullptr;
    BODY* body = nullptr;
    edge_face_rel rel = ef_unknown;
    VERTEX* graph_vertex = nullptr;
    EDGE* graph_edge = nullptr;
    bool graph_edge_reversed = false;
    // How the point came to be recorded (edge_face_coin_mark): the intersector stores 0.
    int coin_mark = 0;

    void debug(const char* leader, FILE* fp) const;
};
// The coincidence mark of an edge_face_int: an ordinary point; a coincident point that lay
// outside the face's box and was recorded as dummy-coincident; a point of a zero-size blend.
enum edge_face_coin_mark { ef_coin_ordinary = 0, ef_coin_demoted = 1, ef_coin_zero_size = 2 };
CROSSOR_API void debug_ef_int(const edge_face_int* record, FILE* fp);

// Containment of an intersection curve in a face just before or after a boundary point.
enum containment { cont_in = 0, cont_on = 1, cont_out = 2, cont_unknown = 3 };
CROSSOR_API const char* containment_name(containment c);

// A point where a surface-surface curve meets a face's boundary. Owns none of its records
// (edge_face_int, next): they belong to the edge's list the caller keeps, and the lists that
// trim_line_to_face and int_loop_surf return have them cleared.
class CROSSOR_API face_face_int {
public:
    face_face_int();
    face_face_int(double param, edge_face_int* ef_int, COEDGE* coedge, containment cont,
                  int coedge_order);

    face_face_int* next = nullptr;
    position int_point;
    double param = 0.0;
    edge_face_int* low_int = nullptr;
    containment low_cont = cont_unknown;
    bool low_uncertain = false;
    edge_face_int* high_int = nullptr;
    containment high_cont = cont_unknown;
    bool high_uncertain = false;
    edge_face_int* primary_int = nullptr;
    // The entering coedge (the one that ends at the point, or holds it inside its edge) and the
    // leaving one (that starts there, or holds it); the same coedge inside one edge.
    COEDGE* coedge1 = nullptr;
    COEDGE* coedge2 = nullptr;
    // The point's parameters on coedge1's and coedge2's edges, in each edge's own sense.
    double edge_param = 0.0;
    double edge_param2 = 0.0;
    // The tangency: 0 the curve runs along the coedge it follows in that coedge's direction
    // (coedge1 before the point, coedge2 after); 2 against it (coedge2 before, coedge1 after);
    // 1 it follows no coedge here (a crossing, an isolated touch, a terminator).
    int coedge_order = 0;
    // Which boundary coedge a point made between two others takes from its neighbour: 1 the
    // neighbour's high-side (coedge2) one, 2 its low-side (coedge1) one.
    int boundary_kind = 1;

    void debug(const char* leader, FILE* fp) const;
};
CROSSOR_API void delete_face_face_ints(face_face_int* head);
CROSSOR_API void print_ff_int(const face_face_int* record, FILE* fp);
CROSSOR_API void print_ff_int_list(const face_face_int* head, FILE* fp);
// Reverses a list for the curve run the other way: parameters negated, order reversed, before
// and after exchanged and coedge order 0 and 2 exchanged. Returns the new head.
CROSSOR_API face_face_int* reverse_ff_int_list(face_face_int* head);

// The head of one face_face_int list; a header chain runs parallel to a surf_surf_int list.
class CROSSOR_API ff_header {
public:
    explicit ff_header(ff_header* next = nullptr) : next(next) {}
    ff_header* next;
    face_face_int* ff_list = nullptr;  // owned
    ~ff_header() { delete_face_face_ints(ff_list); }
    ff_header(const ff_header&) = delete;
    ff_header& operator=(const ff_header&) = delete;
};

// ---- The intersectors -----------------------------------------------------------------------

// Where the curve, over the bounds, meets the surface within the region (points outside the
// box are dropped; an infinite box keeps all). Closed forms for straights and circles against
// planes, spheres and cylinders; bounded numerical search otherwise.
CROSSOR_API curve_surf_int* int_cur_sur(const curve& cur, const surface& surf, const curve_bounds& bounds,
                                        const box& region = box::infinite());
// Whether the point of the record, or some part of its parameter bracket, lies in the box.
CROSSOR_API int test_cs_int_in_box(const curve_surf_int* record, const curve& cur, const box& region);

// Where two curves meet within the region, over each curve's parameter range (an unbounded
// straight is clipped to the region). tol 0 takes resabs.
CROSSOR_API curve_curve_int* int_cur_cur(const curve& c1, const curve& c2, const box& region = box::infinite(),
                                         double tol = 0.0);
// The same for bounded curves (each over its own subset range); `flag` nonzero drops the points
// at which both curves end.
CROSSOR_API curve_curve_int* intersect_bcrv_bcrv(const curve& c1, const curve& c2, int flag = 0);
