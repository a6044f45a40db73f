// How an edge lies against another entity (a face or an edge), the entities at an edge's
// intersection points, an edge's self-intersections and the checks of a new edge's curve.
// Codes and rules are in docs/intersections.md, "Edge relations and checks".
#pragma once

#include "crossor/export.hxx"

#include <cstdio>

#include "crossor/intersections.hxx"
#include "solcore/outcome.hxx"
#include "solcore/values.hxx"

class ENTITY;
class ENTITY_LIST;
class EDGE;
class FACE;
class VERTEX;

// The relation of an edge to a face or an edge. `first_code` 0 when the edge runs along the
// other's geometry somewhere, 1 when nowhere. `second_code` (1 when first_code is 1): 0 the
// whole edge lies on the other (within the face, or along the other edge), 2 only stretches
// of it do (against an edge, the stretches are the start-end pairs of `cci_list`), 3 it lies
// on the face's surface but wholly outside the face.
class CROSSOR_API edge_entity_rel {
public:
    // The edge and the entity each under its transform when given; `chain` is a relation the
    // new one is linked in front of (not owned).
    edge_entity_rel(EDGE* edge, ENTITY* other, edge_entity_rel* chain = nullptr,
                    const transf* edge_transf = nullptr, const transf* other_transf = nullptr);
    edge_entity_rel(const edge_entity_rel&) = delete;
    edge_entity_rel& operator=(const edge_entity_rel&) = delete;
    // Frees the relation and its list (not the chain).
    void lose();

    EDGE* edge;
    ENTITY* entity;
    edge_entity_rel* next;
    int first_code = 1;
    int second_code = 1;
    curve_curve_int* cci_list = nullptr;  // owned

    void debug(const char* leader, FILE* fp) const;

private:
    ~edge_entity_rel();
};

CROSSOR_API outcome api_edent_rel(EDGE* edge, ENTITY* other, edge_entity_rel*& relation);

// Two points within tol (0: resabs) of each other.
CROSSOR_API bool zq_same_point(const position& a, const position& b, double tol = 0.0);
// Whether the point lies within resabs of the face's boundary; `where` is the VERTEX it lies
// on, else the COEDGE whose edge it lies on, else null.
CROSSOR_API bool zq_point_on_boundary(const position& point, FACE* face, ENTITY*& where);

// For each record of the list (parameters on the edge's curve), the entity at that point:
// the edge's end vertex when the point is one, else a new isolated VERTEX at the point (the
// caller's). Returns the number of entities added.
CROSSOR_API int zq_ed_inters_to_ents(EDGE* edge, const curve_curve_int* list, ENTITY_LIST& entities);
// The entities at the points where two edges meet.
CROSSOR_API outcome api_ed_inters_to_ents(EDGE* edge1, EDGE* edge2, ENTITY_LIST& entities);
// Where the edge's curve crosses itself within the edge: param1 < param2 at each record.
CROSSOR_API outcome api_ed_self_inters(EDGE* edge, curve_curve_int*& list);

// Statuses of the edge check; the values are read by callers.
enum check_status {
    check_degenerate = 0,
    check_bad_parameterisation = 1,
    check_discontinuous = 2,
    check_not_tangent_continuous = 3,
    check_self_intersects = 4,
    // An intersection curve whose exact points leave its spline beyond its fit tolerance (5),
    // or jump or run back between neighbouring points (6): solcore/intcurve_checks.hxx.
    check_off_fit = 5,
    check_broken_exact_curve = 6,
    check_bad_closure = 7,
    check_vertex_off_curve = 8,
    check_not_curvature_continuous = 9,
};
struct CROSSOR_API check_status_list {
    check_status status;
    check_status_list* next;
};
CROSSOR_API void delete_check_status_list(check_status_list* list);
// Checks the edge's curve over the edge; `list` gets one status per fault found (null when
// none), in the order of the values above.
CROSSOR_API outcome api_check_edge(EDGE* edge, check_status_list*& list);
