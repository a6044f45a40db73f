// The edge intersections and shell classification that stage one calls.
#pragma once

#include "setrix/edge_intersections.hxx"
#include "setrix/shell_classification.hxx"
#include "setrix/wire_edge_intersections.hxx"
