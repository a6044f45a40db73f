// Checks made by the functions and setters that mark the model for blending, before anything
// changes: sizes, setbacks, blend endings and the entity a mark goes on (docs/blending.md,
// "Refused marks").
#pragma once

#include "rondix/export.hxx"

#include "rondix/ffblend_attrib.hxx"

class ENTITY;
class ENTITY_LIST;

// The largest radius, range or setback a mark takes: beyond resabs / resmch the kernel's
// relative resolution no longer resolves resabs.
RONDIX_API double blend_size_limit();
// A radius or chamfer range: finite (NOT_A_NUMBER), not negative (NEGATIVE_LENGTH) and within
// the limit (BL_BLEND_TOO_BIG). 0 stays allowed: a zero-sized blend is set back at its vertices.
RONDIX_API void check_blend_size(double value, const char* name);
// A setback: finite, not below -resabs (NEGATIVE_LENGTH) and within the limit.
RONDIX_API void check_blend_setback(double value, const char* name);
// A setback difference: finite and within the limit either side of 0.
RONDIX_API void check_blend_setback_difference(double value, const char* name);
// One of the four endings, else BL_UNKNOWN_BLEND.
RONDIX_API void check_blend_how(blend_how how);
// An edge of a body (NULL_ENTITY for null or lost, BL_UNKNOWN_BLEND for any other entity).
RONDIX_API void check_blend_edge(const ENTITY* entity);
// Every entity of the list an edge, and the setbacks and their differences as above.
RONDIX_API void check_blend_marks(const ENTITY_LIST& edges, double setback_at_start, double setback_at_end,
                                  double setback_diff_at_start, double setback_diff_at_end);
