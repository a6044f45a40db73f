// Start and stop of the graphic-interaction layer.
#pragma once

#include "solcore/outcome.hxx"

outcome api_initialize_graphic_interaction();
outcome api_terminate_graphic_interaction();
bool graphic_interaction_started();
