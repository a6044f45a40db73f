// Start and stop of the graphic-interaction layer.
#pragma once

#include "drawix/export.hxx"

#include "solcore/outcome.hxx"

DRAWIX_API outcome api_initialize_graphic_interaction();
DRAWIX_API outcome api_terminate_graphic_interaction();
DRAWIX_API bool graphic_interaction_started();
