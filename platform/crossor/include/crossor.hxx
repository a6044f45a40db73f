// Umbrella header of the crossor platform layer: includes every public header it exports.
#pragma once
#include "crossor/startup.hxx"
#include "crossor/mass_props.hxx"
#include "crossor/surf_surf.hxx"
#include "crossor/ssi_marching.hxx"
#include "crossor/intersections.hxx"
#include "crossor/containment.hxx"
#include "crossor/closest_points.hxx"
#include "crossor/edge_convexity.hxx"
#include "crossor/extension.hxx"
#include "crossor/silhouette.hxx"
#include "crossor/edge_relations.hxx"
#include "crossor/ssi_boundary.hxx"
