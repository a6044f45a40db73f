// Umbrella header of the rondix library: includes every public header it exports.
#pragma once

#include "rondix/blend_attrib.hxx"
#include "rondix/blend_debug.hxx"
#include "rondix/blend_geometry.hxx"
#include "rondix/blend_info.hxx"
#include "rondix/blend_info_markers.hxx"
#include "rondix/blend_merge.hxx"
#include "rondix/blend_support.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/capping_info.hxx"
#include "rondix/capping_markers.hxx"
#include "rondix/capping_record.hxx"
#include "rondix/const_chamfer.hxx"
#include "rondix/const_round.hxx"
#include "rondix/ffblend_attrib.hxx"
#include "rondix/old_blend_attribs.hxx"
