// Umbrella header of the setrix library: includes every public header it exports.
#pragma once
#include "setrix/boolean_enums.hxx"
#include "setrix/intersection_coedge_attrib.hxx"
#include "setrix/intersection_edge_vertex_attribs.hxx"
