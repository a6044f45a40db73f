// Umbrella header of the setrix library: includes every public header it exports.
#pragma once
#include "setrix/boolean_enums.hxx"
#include "setrix/intersection_coedge_attrib.hxx"
#include "setrix/intersection_edge_vertex_attribs.hxx"
#include "setrix/intersection_graph_attrib.hxx"
#include "setrix/edge_face_attrib.hxx"
#include "setrix/face_face_attrib.hxx"
#include "setrix/disposal_split_attribs.hxx"
#include "setrix/same_geometry.hxx"
#include "setrix/face_trimming.hxx"
#include "setrix/merging_lists.hxx"
#include "setrix/boolean_errors.hxx"
