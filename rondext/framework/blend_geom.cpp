// The base of the entity-entity blend geometries.
#include "rondext/blend_geom.hxx"

#include "rondext/abl_errors.hxx"
#include "solcore/surface.hxx"

// Owns the surface it is given and deletes it on destruction. The base evaluation and extension
// just raise an internal error, so they work only where overridden.
blend_geom::blend_geom(ATT_BL_ENT* owner, surface* sf, double tolerance)
    : surface_(sf), tolerance_(tolerance), owner_(owner) {}

blend_geom::~blend_geom() { delete surface_; }

void blend_geom::eval_ent_ent(double, position&, position&, unit_vector&) const { abl_raise(ABL_INTERNAL_ERROR); }

int blend_geom::extend(const interval&) { abl_raise(ABL_INTERNAL_ERROR); }
