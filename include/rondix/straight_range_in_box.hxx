// The stretch of a line's parameter over which its points project into a box.
#pragma once

#include "rondix/export.hxx"

#include "solcore/values.hxx"

class straight;

// For each coordinate the offsets of the box's two sides from the line's root, times that
// component of the line's unit direction, are summed, the smaller into the low end and the
// larger into the high end; both ends are divided by the line's parameter scale. A line of
// scale 0, or an empty or unbounded box, gives the empty interval.
RONDIX_API interval straight_range_in_box(const straight& line, const box& b);
