// Trimming, splitting and copying the curves that the user picked: trims keep the picked side
// (or remove the picked middle), splits cut an edge into pieces on its own curve, and copies
// take edges out of bodies into free edges or wires. Picks are entities with their pick rays.
#pragma once

#include "makrin/export.hxx"

#include "solcore/entity_list.hxx"
#include "solcore/outcome.hxx"
#include "solcore/picks.hxx"
#include "solcore/values.hxx"

class BODY;
class EDGE;
class ENTITY;
class bounded_curve;

// Public functions: each runs its worker in the public-function frame, without argument checks.
MAKRIN_API outcome api_trim_curve(const entity_with_ray& picked, const position* at, const entity_with_ray* boundary);
MAKRIN_API outcome api_trim_2curves(const entity_with_ray& first, const entity_with_ray& second);
MAKRIN_API outcome api_trim_chain(int count, const entity_with_ray* picks, int closed, ENTITY_LIST& edges);
MAKRIN_API outcome api_trim_middle(const entity_with_ray& picked, const position* at_a,
                                   const entity_with_ray* boundary_a, const position* at_b,
                                   const entity_with_ray* boundary_b, EDGE*& second_piece);
MAKRIN_API outcome api_split_curve(EDGE* edge, const position* at, EDGE* other, ENTITY_LIST& pieces);

// The workers. They return their refusals (kernel_geomhusk_errmod 2, 5, 6, 7, 16) as outcomes.
MAKRIN_API outcome trim_curve(const entity_with_ray& picked, const position* at, const entity_with_ray* boundary);
MAKRIN_API outcome trim_2curves(const entity_with_ray& first, const entity_with_ray& second);
MAKRIN_API outcome trim_chain(int count, const entity_with_ray* picks, int closed, ENTITY_LIST& edges);
MAKRIN_API outcome trim_middle(const entity_with_ray& picked, const position* at_a, const entity_with_ray* boundary_a,
                               const position* at_b, const entity_with_ray* boundary_b, EDGE*& second_piece);
MAKRIN_API outcome split_curve(EDGE* edge, const position* at, EDGE* other, ENTITY_LIST& pieces);

// Trims the edge (on the bounded curve `curve`) to the fillet's start (at_end 0) or end
// (at_end 1), extending it when the contact point lies beyond its ends.
MAKRIN_API outcome trim_to_fillet(EDGE* edge, bounded_curve* curve, bounded_curve* fillet, int at_end);

// Moves the edge's start vertex to `start` and its end vertex to `end` along its own curve
// (a closed edge gets a new end vertex when the two differ), and sets its range to match. The
// result is the outcome of the change: a stretch that would run backwards or have no length
// on an open curve is refused with kernel_api_errmod ZERO_LENGTH and nothing moves.
MAKRIN_API outcome update_edge(EDGE* edge, const position& start, const position& end);

// A free copy of the edge under the transform, with new vertices and a new curve entity.
MAKRIN_API outcome copy_solid_edge_ent(EDGE* edge, ENTITY*& copy, transf transform);
// A wire body from the listed edges (edges of bodies are copied out first); an entry that is
// not an edge gives kernel_api_errmod NOT_AN_EDGE_LIST and no wire.
MAKRIN_API outcome create_wire_from_edge_list(const ENTITY_LIST& edges, BODY*& wire_body);
// Free copies of the edges of the body's first wire, under the body's transform.
MAKRIN_API outcome get_curves_from_wires(ENTITY* body, ENTITY_LIST& copies);
