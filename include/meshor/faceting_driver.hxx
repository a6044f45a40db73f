// The faceting driver: the library's modal state (environment with the current mesh manager,
// built-in and default refinement tables, vertex templates, flags, point-id counter), its
// counted start and stop, the choice of each face's refinement, and the entry points that facet
// an entity. See docs/faceting.md, "Faceting driver".
#pragma once

#include "meshor/export.hxx"

#include "meshor/refinement_modes.hxx"

class ENTITY;
class ENTITY_LIST;
class FACE;
class MESH_MANAGER;
class REFINEMENT;
class REFINEMENT_ARRAY;
class VERTEX_TEMPLATE;
class YF_ENVIRONMENT;
class YF_WORKING_FACE_SET;

// The surface modes in the order of the level pass (and of the default lists).
inline constexpr YF_SURF_MODE yf_surf_modes_in_order[] = {YF_SURF_ALL,  YF_SURF_REGULAR, YF_SURF_IRREGULAR,
                                                          YF_SURF_PLANE, YF_SURF_CONE,   YF_SURF_SPHERE,
                                                          YF_SURF_TORUS, YF_SURF_SPLINE};

// The value of initialise_faceter's argument that asks for the library's own default manager.
inline MESH_MANAGER* const yf_default_manager_request = reinterpret_cast<MESH_MANAGER*>(-1);

MESHOR_API int yf_facet_entity(ENTITY* entity, int = 0);
MESHOR_API int yf_facet_entities(ENTITY* owner, ENTITY_LIST& entities, int = 0);
MESHOR_API int yf_facet_unfaceted_entity(ENTITY* entity, int = 0);
MESHOR_API int yf_facet_unfaceted_entities(ENTITY* owner, ENTITY_LIST& entities, int = 0);
MESHOR_API void yf_collect_working_faces(MESH_MANAGER* manager, ENTITY* entity, YF_WORKING_FACE_SET* set,
                                         REFINEMENT_ARRAY& table, ENTITY* format);
// The level pass of one owner: its attached refinements (and the manager's choices) replace
// entries of the table; the manager may replace the format entity.
MESHOR_API void yf_apply_entity_refinements(MESH_MANAGER* manager, ENTITY* owner, REFINEMENT_ARRAY& table,
                                            ENTITY*& format);

// The surface mode whose refinement a face takes: that of its surface class, else all.
MESHOR_API YF_SURF_MODE yf_face_surf_mode(FACE* face);
MESHOR_API YF_ENVIRONMENT* yf_modal_environment();
MESHOR_API int initialise_faceter(MESH_MANAGER* manager);
MESHOR_API int initialize_faceter();
MESHOR_API int terminate_faceter();
// Whether the faceter is started (its tables exist).
MESHOR_API int yf_faceter_started();
MESHOR_API int mark_faceted_faces(int on);
MESHOR_API int yf_mark();
MESHOR_API void set_incremental(int on);
MESHOR_API int incremental();
// The run's grid-to-edges flag (read by the boundary edge splitter) and point-id counter.
MESHOR_API int& yf_grid_to_edges_flag();
MESHOR_API int& yf_point_id_counter();

// Module tables for the access functions: null before the first start.
MESHOR_API REFINEMENT_ARRAY* yf_library_refinements();
MESHOR_API REFINEMENT_ARRAY* yf_default_refinements();
// Takes the refinement out of every entry of the default table (its creation was rolled back,
// so it is no longer in the model); returns the number of entries it held, one use each.
MESHOR_API int yf_forget_default_refinement(REFINEMENT* refinement);
MESHOR_API VERTEX_TEMPLATE*& yf_default_vertex_template_slot();
MESHOR_API VERTEX_TEMPLATE* yf_library_vertex_template();
