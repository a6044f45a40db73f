// Tolerant edges and vertices: an edge whose curve lies off the faces it bounds by more than
// resabs (a fitted curve beside a curved face, a spline sheet's boundary), or a vertex off its
// edges' ends, records how far, so that checks and later operations take the entity as lying on
// what it bounds within that distance rather than within resabs. The record is a system
// attribute (TOL_ATTRIB, "tol_attrib", saved with the model); it goes with a piece of a split
// edge, keeps the larger of two merged entities', scales with a transform and is copied with
// its entity (docs/entities.md, "Tolerant edges and vertices").
#pragma once

#include "solcore/export.hxx"

#include "solcore/attrib.hxx"

class EDGE;
class VERTEX;

class SOLCORE_API TOL_ATTRIB : public ATTRIB_SYS {
    ENTITY_FUNCTIONS(TOL_ATTRIB, ATTRIB_SYS)
public:
    TOL_ATTRIB() = default;
    TOL_ATTRIB(ENTITY* owner, double tolerance);
    ~TOL_ATTRIB() override;
    double tolerance() const { return tolerance_; }
    void set_tolerance(double tolerance);

    // A piece split off keeps the tolerance (it lies off by no more than the whole).
    void split_owner(ENTITY* new_piece) override;
    // The entity kept takes the larger of the two tolerances.
    void merge_owner(ENTITY* other, int delete_owner) override;
    void trans_owner(const transf& t) override;

private:
    double tolerance_ = 0.0;
};
ENTITY_TYPE_DECL_API(TOL_ATTRIB, SOLCORE_API)

// The tolerance of the edge or vertex: the recorded one, never below resabs (an entity without a
// record is exact: resabs).
SOLCORE_API double edge_tolerance(const EDGE* edge);
SOLCORE_API double vertex_tolerance(const VERTEX* vertex);
// Whether the entity carries a tolerance of its own.
SOLCORE_API bool is_tolerant(const ENTITY* entity);
// Records the tolerance (with backup); a value not above resabs removes the record.
SOLCORE_API void set_tolerance(ENTITY* edge_or_vertex, double tolerance);

// How far the edge's curve strays from the surfaces of the faces its coedges lie in: the largest
// distance to each surface over the edge's range, sampled at `samples` points and refined about
// each sampled peak near the largest (a fitted curve strays between its fit points). 0 for an
// edge without a curve or without faces.
SOLCORE_API double edge_gap_from_faces(const EDGE* edge, int samples = 65);
// How far the vertex's point lies from the ends of the edge's curve that end at it (0 when the
// edge has no curve or does not end there).
SOLCORE_API double vertex_gap_from_edge(const VERTEX* vertex, const EDGE* edge);

// Measures the edge (edge_gap_from_faces and both ends' vertex gaps) and records what it finds:
// the edge's tolerance where its gap exceeds resabs (the record removed otherwise), and each end
// vertex's raised to cover its gap and the edge's tolerance (a vertex is never tighter than its
// edges). Returns the edge's gap.
SOLCORE_API double update_edge_tolerance(EDGE* edge);

// Whether any edge or vertex of the entity (a body, lump, shell or face) is tolerant.
SOLCORE_API bool has_tolerant_topology(ENTITY* entity);
// Measures again (update_edge_tolerance) every tolerant edge of the entity, then every edge
// ending at a tolerant vertex: an operation that cut tolerant edges leaves its new edges ending
// at the points it found on them, which lie as far off those edges' faces as the edges do, so off
// the new edges' curves. An entity without tolerant edges or vertices is left as it is (exact
// models are never measured). Returns the largest gap found.
SOLCORE_API double update_tolerances_beside_tolerant(ENTITY* entity);
