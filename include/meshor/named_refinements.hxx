// Whole-value refinement functions: list, create, copy, attach, detach and set refinements.
// Each raises the error of a failing public function instead of returning it.
#pragma once

#include "meshor/export.hxx"

#include "meshor/refinement_modes.hxx"

class ENTITY;
class ENTITY_LIST;
class REFINEMENT;

MESHOR_API void get_default_REFINEMENTS(ENTITY_LIST& list);
MESHOR_API void get_REFINEMENTS(ENTITY* entity, ENTITY_LIST& list);
// The name is accepted and not stored.
MESHOR_API REFINEMENT* create_REFINEMENT(REFINEMENT* model, const char* name);
MESHOR_API void copy_REFINEMENT_settings(REFINEMENT* target, REFINEMENT* model);
MESHOR_API void attach_REFINEMENT(ENTITY* entity, REFINEMENT* refinement);
MESHOR_API void remove_REFINEMENT(ENTITY* entity, REFINEMENT* refinement);
MESHOR_API void init_REFINEMENT();
MESHOR_API void set_REFINEMENT(REFINEMENT* refinement, double surface_tol, double normal_tol, double grid_aspect_ratio,
                               double max_edge_length, int max_grid_lines, int grading_mode, YF_GRID_MODE grid,
                               YF_TRIANG_MODE triang, YF_ADJUST_MODE adjust, YF_SURF_MODE surf);
