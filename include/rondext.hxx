// Umbrella header of the rondext library: includes every public header it exports.
#pragma once

#include "rondext/abl_errors.hxx"
#include "rondext/blend_geom.hxx"
#include "rondext/blend_geometries.hxx"
#include "rondext/blend_geometry_support.hxx"
#include "rondext/change_points.hxx"
#include "rondext/blend_instruction.hxx"
#include "rondext/blend_segments.hxx"
#include "rondext/const_radius_blend.hxx"
#include "rondext/edge_sheets.hxx"
#include "rondext/entity_blend.hxx"
#include "rondext/interferences.hxx"
#include "rondext/segment_marker.hxx"
#include "rondext/spring_curves.hxx"
#include "rondext/staged_imprint.hxx"
#include "rondext/startup.hxx"
#include "rondext/supports.hxx"
