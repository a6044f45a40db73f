// The constant round as a rolling-ball blend spline: spine from the intersection of the offset
// supports, the kernel's rolling-ball surface approximated over the supports' boxes and
// extended at open ends, springs on its u boundaries. Choices: docs/blending.md, "Rolling-ball
// rounds".
#pragma once

#include "rondix/export.hxx"

#include "solcore/values.hxx"

class ATTRIB_FFBLEND;
class ffblend_geom;
class segend;

// The rolling-ball geometry of a constant round (a new geometry with one use), or null when
// any step finds nothing. `region` plays no part.
RONDIX_API ffblend_geom* rb_ffround_geometry(ATTRIB_FFBLEND* blend, int open_at_start, int open_at_end,
                                             segend* start_end, segend* end_end, const box* region);

// Folds a parameter pair lying outside the parameter box back inside: k times its overshoot
// inside, never past the middle. True when either moved.
RONDIX_API bool fold_par_into_range(par_pos& uv, const par_box& range, double k = 2.0);
