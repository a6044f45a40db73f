// The state of the walk that turns one surface-surface intersection curve into graph edges:
// per side (1 tool, 2 blank) the entity, the relations of the curve's sides, the containment
// of the curve at the walk's position and the body edge it runs along; and the advance step
// that merges the two sides' ordered point lists.
#pragma once

#include "setrix/export.hxx"

#include "setrix/boolean_enums.hxx"

#include "crossor/intersections.hxx"
#include "solcore/values.hxx"

#include <memory>
#include <utility>
#include <vector>

class BODY;
class COEDGE;
class VERTEX;
class CURVE;
class EDGE;
class ENTITY;
class curve;
class surf_surf_int;
class bool1_ss_term_data;

// One side of a span. Owns edge_curve, prev_ff, this_ff and the points left in ff_list.
struct face_info {
    face_info(ENTITY* entity, const transf& tf, int side);
    ~face_info();
    // Owned records must not be shared: the walk never copies its state.
    face_info(const face_info&) = delete;
    face_info& operator=(const face_info&) = delete;

    ENTITY* entity;
    const transf* transf_ptr;
    int side;
    face_body_rel left_rel = face_unknown;
    face_body_rel right_rel = face_unknown;
    containment cont = cont_unknown;
    int cont_uncertain = 0;
    COEDGE* coedge = nullptr;
    int coedge_order = 1;
    EDGE* edge = nullptr;
    int reversed = 0;
    curve* edge_curve = nullptr;
    face_face_int* prev_ff = nullptr;
    face_face_int* this_ff = nullptr;
    face_face_int* ff_list = nullptr;
    // left_rel, right_rel, cont and cont_uncertain kept while an isolated point is processed.
    int saved_rels[4] = {0, 0, 0, 0};
};

// One curve being turned into graph edges. Owns its copy of the record's curve.
struct span_info {
    span_info(surf_surf_int* ssi, ENTITY* tool, const transf& tool_tf, ENTITY* blank, const transf& blank_tf);
    ~span_info();
    span_info(const span_info&) = delete;
    span_info& operator=(const span_info&) = delete;

    face_info tool_info;
    face_info blank_info;
    surf_surf_int* ssi;
    curve* curve_copy = nullptr;
    CURVE* whole_curve = nullptr;
    double prev_param = 0;
    double this_param = 0;
    EDGE* start_edge = nullptr;
    EDGE* end_edge = nullptr;
    int isolated = 0;
    // The segment being walked starts (ends) at a split parameter of the curve, where the curve
    // runs on inside both entities' boxes: its ends count as closed, like terminators.
    int starts_at_split = 0;
    int ends_at_split = 0;
    // A wire edge meeting a face or an edge at a point: the record has no curve.
    bool point_meeting() const;
};

// The four side relations of the span from the intersector's codes (index 0 the tool's surface,
// 1 the blank's), judged against the other side's entity.
void set_span_relations(span_info& s, const int left[2], const int right[2]);

// The period of the intersection curve the span lies on (0 when it is not periodic): the span's
// own copy of the curve is cut down as the walk goes on, and is periodic only while whole.
double span_curve_period(const span_info& s);
// resabs over the speed of the span's curve at t (resabs without a curve).
double span_param_tolerance(const span_info& s, double t);
// resabs over the curve's speed at t: the parametric tolerance at t.
double curve_param_tolerance_at(const curve& c, double t);

// Fills every unknown containment of the segment's points on both sides, so that the walk knows
// at every point whether the curve is in, on or out of each entity.
void Adjust_containments(span_info& s);
// The span walk of one segment (both ff_lists set): a graph edge for every stretch in or on both
// entities, an update for a stretch along a body edge already covered.
void build_edges_segment(span_info& s);
// The records of the split points of the curves of one face pair. Curves that cross at a split
// point (the two ellipses of equal crossing cylinders) meet there at one graph vertex, so a
// point within resabs of one already recorded takes that record. The records live until the
// last curve of the pair is built.
class shared_split_points {
public:
    bool1_ss_term_data* at(const position& point);

private:
    std::vector<std::pair<position, std::unique_ptr<bool1_ss_term_data>>> records_;
};

// Builds the graph edges of one curve from the two sides' ordered point lists, which it takes
// over (every record is freed before it returns). May give a closed curve terminators and cut a
// periodic curve at its first split parameter. The split points' records come from `splits`
// when given (shared with the pair's other curves), else they are the curve's own.
void build_edges(ENTITY* tool, const transf& tool_tf, ENTITY* blank, const transf& blank_tf,
                            const box& region, surf_surf_int* ssi, face_face_int* tool_list, face_face_int* blank_list,
                            shared_split_points* splits = nullptr);

// The advance step: frees the points left behind, detects an isolated touching point, takes
// each side's containment and body edge from the point just passed, and takes the next point
// of one list or both (a point within the tolerance on both). Raises BAD_CONTAINMENT when a
// list's next point does not continue the side's containment.
void next_ff_int(span_info& s);

// The containment of one side's stretch of the curve from `from` to `to` (either may be null
// for an open end), from the other side's crossings inside it: in when the first one whose
// primary record knows its relation is inside the side's entity, out when outside; unknown
// without a curve or a deciding crossing.
containment Check_ef_rel(int side, face_face_int* from, face_face_int* to, face_face_int* other_list,
                                    ENTITY* tool, ENTITY* blank, surf_surf_int* ssi);

// Links the coedge rings of the new graph edge (running from `start` to `end`) with those of the
// graph edges already at its vertices (the span's start_edge and end_edge), replacing a dummy
// graph edge (no curve, closed, on no body edge) at the start vertex, and puts the blank-side
// coedges into a wire of the graph body (a new first wire when they have none). Raises
// BAD_INT_EDGE when a graph edge has no ATTRIB_INTEDGE, and the linking errors of
// connect_edge_coedges.
void link_graph_edge(EDGE* graph_edge, VERTEX* start, VERTEX* end, span_info& s, BODY* graph);

// A point for a side that runs along its body edge, at the parameter of the other side's point
// `other_point`: the edge's record for the other entity within the tolerance when there is
// one, else a new coincident record put into the edge's ATTRIB_EFINT in order. Raises
// MISSING_SPAN_INFO when the side has no body edge (or curve, or edge-face attribute) and
// OUTSIDE_RANGE when the point lies beyond the bounded edge.
face_face_int* add_ff_int_on_edge(span_info& s, int side, face_face_int* other_point);
