// Wire bodies from points and curves: elementary wire operations (isolated vertices, spurs,
// bridges, joined vertices), the lists of a body's coedges and vertices, chain order, and the
// makers of wires through points with given curves, straight lines or bulge arcs. Choices are
// written in docs/makrin.md ("Wires from points and curves").
#pragma once

#include "makrin/export.hxx"

#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/errors.hxx"
#include "solcore/outcome.hxx"
#include "solcore/values.hxx"

class APOINT;
class BODY;
class COEDGE;
class CURVE;
class VERTEX;
class WIRE;
class curve;

// "makrin/kernwire/wire".
extern MAKRIN_API message_module makrin_wire_errmod;
enum makrin_wire_error { CHORD_NOT_PERP = 0, ENDS_TOO_CLOSE = 1, LESS_3_PTS = 2, LOOP_BRIDGE = 3 };

// Trace switch "wire" of the wire operations (levels 10, 30 and 40).
extern MAKRIN_API module_debug wire_module_header;

// A wire of one vertex on the point: one curveless edge from the vertex to itself, one forward
// coedge with no neighbours. The wire belongs to no body yet.
MAKRIN_API WIRE* make_isolated_wire_vertex(APOINT* point);
// A new edge on `curve` from v to a new vertex on `point`, in v's wire; returns its coedge.
MAKRIN_API COEDGE* add_wire_spur(VERTEX* v, APOINT* point, CURVE* curve);
// A new edge on `curve` from `from` to `to` (vertices of one wire); returns its coedge. A
// bridge from a vertex to itself closes an isolated vertex and raises LOOP_BRIDGE otherwise.
MAKRIN_API COEDGE* add_wire_bridge(VERTEX* from, VERTEX* to, CURVE* curve);
// Makes the two wire vertices one (the coedge rings are spliced); returns 1.
MAKRIN_API int join_wire_vertices(VERTEX* first, VERTEX* second);

// New lists (the caller deletes them) of the coedges, and of their end vertices, reachable from
// the body's wires (`wires`) and face loops (`faces`).
MAKRIN_API ENTITY_LIST* enlist_coedges(BODY* body, int wires, int faces);
MAKRIN_API ENTITY_LIST* enlist_vertices(BODY* body, int wires, int faces);
// Appends the coedges of the body's first wire to `chain` in chain order; a body without a
// wire appends nothing.
MAKRIN_API void wire_to_chain(BODY* body, ENTITY_LIST& chain);

// The makers return `body` when one is given, else a new body; a count below 1 gives null.
// n points; n - 1 curves for an open wire, n for a closed one. The points and curves are copied.
MAKRIN_API BODY* build_wire(BODY* body, int closed, int n, const position* points, curve* const* curves);
// The same from entities, which become part of the wire.
MAKRIN_API BODY* build_wire_u(BODY* body, int closed, int n, APOINT** points, CURVE** curves);
// Straight edges through the points; closed when the last point repeats the first.
MAKRIN_API BODY* make_poly_wire(BODY* body, int n, const position* points);
// Straight edges and circular arcs in the plane of `normal`; bulges[i] shapes the segment from
// point i to point i + 1 (the tangent of a quarter of its arc's angle, 0 straight).
MAKRIN_API BODY* make_kwire(BODY* body, const unit_vector& normal, int n, const position* points, const double* bulges);
// A wire of one isolated vertex at the point.
MAKRIN_API BODY* make_point_wire(BODY* body, const position& point);

MAKRIN_API outcome api_build_wire(BODY* body, int closed, int n, position* points, curve** curves, BODY*& wire);
MAKRIN_API outcome api_make_kwire(BODY* body, const unit_vector& normal, int n, position* points, double* bulges,
                                  BODY*& wire);
MAKRIN_API outcome api_make_wire(BODY* body, int n, position* points, BODY*& wire);
// Success when the body's first wire (or the wire) is closed, else kernel_api_errmod entry 0.
MAKRIN_API outcome api_closed_wire(BODY* body);
MAKRIN_API outcome api_closed_wire(WIRE* wire);
MAKRIN_API outcome api_wire_to_chain(BODY* body, ENTITY_LIST& chain);
