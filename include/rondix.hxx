// Umbrella header of the rondix library: includes every public header it exports.
#pragma once

#include "rondix/blend_attrib.hxx"
#include "rondix/blending_errors.hxx"
#include "rondix/capping_info.hxx"
#include "rondix/capping_markers.hxx"
#include "rondix/capping_record.hxx"
