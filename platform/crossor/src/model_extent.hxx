// The largest extent of a model the intersectors are meant to hold: an unbounded search (a
// region, a surface and a curve all unbounded) is cut to the cube of this half-side about the
// origin, or to this reach either side of a straight's point nearest the surface.
#pragma once

inline constexpr double model_extent = 1.0e5;
