// Umbrella header of the makrin library: includes every public header it exports.
#pragma once
#include "makrin/startup.hxx"
#include "makrin/primitives.hxx"
#include "makrin/edges.hxx"
#include "makrin/mass_properties.hxx"
#include "makrin/spline_bodies.hxx"
#include "makrin/faces.hxx"
#include "makrin/pcurves.hxx"
#include "makrin/spline_descriptions.hxx"
#include "makrin/geometric_utilities.hxx"
#include "makrin/topology_queries.hxx"
#include "makrin/manifold.hxx"
