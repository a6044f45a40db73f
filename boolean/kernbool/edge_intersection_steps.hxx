// The steps that the edge-surface and the edge-curve intersections share: the test of an
// edge's end vertices (with the marks that let the other edges at a vertex reuse the answer),
// turning the intersector's points into the edge's records, putting the records at the ends
// exactly onto the vertices, and the pruning of a stored list to a box.
#pragma once

#include "crossor/intersections.hxx"
#include "solcore/values.hxx"

class ATTRIB_EFINT;
class EDGE;
class ENTITY;
class VERTEX;
class FACE;
class BODY;
class curve;

namespace edge_intersection_steps {

bool trace(int level);
bool is_dummy_coin(const curve_surf_int* point);
bool is_coincident(const curve_surf_int* point);

// What is known of one end vertex of the edge against the other entity.
struct end_test {
    VERTEX* vertex = nullptr;
    position point;       // in the common coordinates
    par_pos uv;           // on the surface, or (parameter, 0) on the other curve
    bool on = false;      // the vertex lies on the surface or curve
    ATTRIB_EFINT* mark = nullptr;  // the vertex's attribute for the entity
};

// The vertex's stored answer for `entity` when it has one; otherwise, when the point lies in
// the region, the answer of `on_other` (which fills the parameters), recorded on the vertex by
// a new attribute without records.
// `which` is "Start" or "End" for the trace.
template <class OnOther>
end_test test_end_vertex(const char* which, VERTEX* vertex, const position& point, ENTITY* entity,
                         const box& region, OnOther&& on_other);
void trace_end_answer(const char* which, VERTEX* vertex, bool on, bool known);
end_test stored_end_answer(VERTEX* vertex, const position& point, ENTITY* entity, bool& found);
ATTRIB_EFINT* mark_vertex_tested(VERTEX* vertex, ENTITY* entity);

// "<title>" and each record, or "<title> none" (level 30).
void trace_records(const char* title, const edge_face_int* head);
// "\n**** Intersect edge|isolated vertex|rubber edge <edge><joiner><other>\n" at level 20.
void trace_intersect(EDGE* edge, const char* joiner, const void* other);

// An edge outside the region: its stored list for `entity` and the vertex marks of its
// records are lost.
void forget_edge_results(EDGE* edge, ENTITY* entity);
// The common start of both intersections: raises INCONS_ATTRIB for a null edge and NULL_VERTEX
// for one without an end vertex, traces the pair, and when the edge (unless it is a rubber edge,
// open without a curve) misses the region forgets its results and answers true.
bool edge_misses_region(EDGE* edge, const transf& edge_tf, ENTITY* entity, const box& region,
                        const char* joiner);
// The points of a curveless edge (an isolated vertex or a rubber edge): its vertices where they
// lie on the other entity.
curve_surf_int* curveless_edge_points(const end_test& start, const end_test& end, double t0, double t1);

// Inserts the point in front of the first point whose parameter is greater.
void insert_point_by_param(curve_surf_int*& head, curve_surf_int* p);
// An end vertex on the other entity that no point stands for (none within 10 resabs at that
// end of the list, as when a region cuts the vertex's point off) gets a point of its own with
// unknown relations, so that an end record is never moved onto the vertex from elsewhere.
void add_missing_end_points(curve_surf_int*& points, const end_test& start, const end_test& end, double t0,
                            double t1);

// Turns the points of `points` (consumed; what is left stays in `points` when an error
// interrupts) into the edge's records in order: a point of a cut coincidence (relation 6)
// becomes an outside record, and the points closer than resabs to a record and within half the
// range after it are merged into it. With `reset_end_dummies` a relation 6 before the first
// point and after the last becomes unknown.
edge_face_int* make_edge_records(EDGE* edge, curve_surf_int*& points, double t0, double t1,
                                 bool reset_end_dummies);
// Puts the first record onto the start vertex and the last onto the end vertex where those lie
// on the other entity, and shares the record with the vertex's mark (or takes the graph vertex
// of the record the vertex already shares). `closed` leaves the end vertex's mark alone.
void attach_end_records(edge_face_int* records, end_test& start, end_test& end, double t0,
                        double t1, bool closed);
// Frees a list of records (each owns its points).
void delete_edge_records(edge_face_int* head);

// The box check of a stored list; `point_test` also keeps a record whose point lies in the box.
void check_list_against_box(ATTRIB_EFINT* attrib, const curve* cur, const box& region,
                            bool point_test);

// Walks the coedges of every loop of the face, bounded: a loop that does not come back to its
// first coedge within a million steps raises INCONSISTENT_LOOPS. A visitor that returns bool
// ends the walk of the current loop by returning false.
template <class Visit>
void for_each_face_coedge(FACE* face, Visit&& visit);

// The body a face belongs to (null for a face outside a shell).
BODY* face_body(FACE* face);

// Runs `intersect(edge)` for every edge of the face's loops and writes on every record it
// returns the face's body and the cross sine `cross_sine(face normal at the record, record)`.
// `other` (" with face " or " with edge ", the entity and its geometry) is for the trace.
struct traced_other {
    const char* joiner;
    const void* entity;
    const void* geometry;  // a surface or a curve, printed by `print`
    void (*print)(const void* geometry);
};
template <class Intersect, class CrossSine>
void intersect_face_edges(FACE* face, const transf& face_tf, const traced_other& other, Intersect&& intersect,
                          CrossSine&& cross_sine);
void trace_face_edges(FACE* face, const traced_other& other);

}  // namespace edge_intersection_steps

#include "edge_intersection_steps.ipp"
