// The kinds of a vertex blend: how it meets the edge blends round its vertex. They are defined
// with the vertex blend attribute.
#pragma once

#include "rondix/vblend_attrib.hxx"
