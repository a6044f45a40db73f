// Extension of a surface towards a region, as the capping of blend ends and the blend sheet
// builder ask for it.
#pragma once

#include "rondix/export.hxx"

#include "solcore/values.hxx"

class surface;

// Extends s in place (a spline surface is widened in parameter space) so that it can reach the
// region about p: the region's twelve box edges are cut with the tangent plane at p and each
// cut's parameter step, by 1.2, widens s's parameter box. 1 when the u or the v range grew by
// more than resnor, else 0 (and 0 without extending where s's derivatives at p are parallel).
RONDIX_API int cap_extend_surface(surface& s, const position& p, const box& region);
