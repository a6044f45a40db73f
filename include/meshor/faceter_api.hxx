// The faceting library's public functions: start and stop, the current mesh manager, faceting
// of entities, refinements, vertex templates and the meshes attached to faces. Every one
// returns an outcome; faceting before the faceter is started fails with FACETER_NOT_STARTED.
#pragma once

#include "meshor/export.hxx"

#include "meshor/refinement_modes.hxx"
#include "solcore/errors.hxx"
#include "solcore/outcome.hxx"

// Declares the library's exported entry points and the two error codes of their message module.
// The outcome reports only success or failure, so whatever a call produces comes back through a
// reference parameter such as has_mesh or mesh. Most operations come as a family for body, lump,
// shell and face, and the working functions of the same names without the api_ prefix are in
// faceting_access.hxx. A caller starts the faceter, chooses a manager, refinements and templates,
// facets, and then reads or deletes the attached meshes.
class BODY;
class ENTITY;
class ENTITY_LIST;
class FACE;
class LUMP;
class SHELL;
class MESH_MANAGER;
class REFINEMENT;
class VERTEX_TEMPLATE;
class POLYGON_POINT_MESH;
class box;

extern MESHOR_API message_module faceter_facet_errmod;
// Each value is an index passed to message_code, so the order here must stay in step with the
// messages of faceter_facet_errmod.
enum faceter_api_error_index { AUTO_CLIP_UNSUPPORTED = 0, FACETER_NOT_STARTED = 1 };
inline err_mess_type faceter_api_error(faceter_api_error_index i) { return faceter_facet_errmod.message_code(i); }

// This and the next function differ by one letter as well as by argument; only this one takes a
// manager. The driver counts starts and stops, so each start needs its own api_terminate_faceter.
MESHOR_API outcome api_initialise_faceter(MESH_MANAGER* manager);
MESHOR_API outcome api_initialize_faceter();
MESHOR_API outcome api_terminate_faceter();

MESHOR_API outcome api_facet_entity(ENTITY* entity);
MESHOR_API outcome api_facet_body(BODY* body);
MESHOR_API outcome api_facet_lump(LUMP* lump);
MESHOR_API outcome api_facet_shell(SHELL* shell);
MESHOR_API outcome api_facet_face(FACE* face);
MESHOR_API outcome api_facet_entities(ENTITY* owner, ENTITY_LIST* list);
MESHOR_API outcome api_facet_unfaceted_entity(ENTITY* entity);
MESHOR_API outcome api_facet_unfaceted_entities(ENTITY* owner, ENTITY_LIST* list);

MESHOR_API outcome api_set_mesh_manager(MESH_MANAGER* manager);
MESHOR_API outcome api_get_mesh_manager(MESH_MANAGER*& manager);
MESHOR_API outcome api_mark_faceted_faces(int on);
// The box is passed by value, so code that calls this needs its full definition; the forward
// declaration above is enough only for declaring the function.
MESHOR_API outcome api_set_auto_clipping(box clip_box);

MESHOR_API outcome api_create_refinement(REFINEMENT*& refinement);
// Six doubles and then three ints follow the pointer, so swapped arguments still compile. The mode
// is a plain int here, while the lookups take a YF_SURF_MODE.
MESHOR_API outcome api_modify_refinement(REFINEMENT* refinement, double flatness, double aspect_ratio,
                                         double surface_deviation, double normal_deviation, double silhouette,
                                         double pixel_area, int minimum_level, int maximum_level, int mode);
MESHOR_API outcome api_set_default_refinement(REFINEMENT* refinement);
MESHOR_API outcome api_get_default_refinement(REFINEMENT*& refinement, YF_SURF_MODE mode);
MESHOR_API outcome api_set_entity_refinement(ENTITY* entity, REFINEMENT* refinement, int propagate);
MESHOR_API outcome api_set_body_refinement(BODY* body, REFINEMENT* refinement, int propagate);
MESHOR_API outcome api_set_lump_refinement(LUMP* lump, REFINEMENT* refinement, int propagate);
MESHOR_API outcome api_set_shell_refinement(SHELL* shell, REFINEMENT* refinement, int propagate);
MESHOR_API outcome api_set_face_refinement(FACE* face, REFINEMENT* refinement);
// The only owner lookup here that takes a surface mode; the body, lump, shell and face forms below
// leave it out, so a caller that wants one particular mode uses this one.
MESHOR_API outcome api_get_entity_refinement(ENTITY* entity, REFINEMENT*& refinement, YF_SURF_MODE mode);
MESHOR_API outcome api_get_body_refinement(BODY* body, REFINEMENT*& refinement);
MESHOR_API outcome api_get_lump_refinement(LUMP* lump, REFINEMENT*& refinement);
MESHOR_API outcome api_get_shell_refinement(SHELL* shell, REFINEMENT*& refinement);
MESHOR_API outcome api_get_face_refinement(FACE* face, REFINEMENT*& refinement);

// The array parameter is really a pointer and carries no length, so count must not exceed the
// number of tokens supplied.
MESHOR_API outcome api_create_vertex_template(int count, int tokens[], VERTEX_TEMPLATE*& result);
MESHOR_API outcome api_modify_vertex_template(int count, int tokens[], VERTEX_TEMPLATE* vertex_template);
MESHOR_API outcome api_set_default_vertex_template(VERTEX_TEMPLATE* vertex_template);
MESHOR_API outcome api_get_default_vertex_template(VERTEX_TEMPLATE*& vertex_template);
MESHOR_API outcome api_set_body_vertex_template(BODY* body, VERTEX_TEMPLATE* vertex_template, int propagate);
MESHOR_API outcome api_set_lump_vertex_template(LUMP* lump, VERTEX_TEMPLATE* vertex_template, int propagate);
MESHOR_API outcome api_set_shell_vertex_template(SHELL* shell, VERTEX_TEMPLATE* vertex_template, int propagate);
MESHOR_API outcome api_set_face_vertex_template(FACE* face, VERTEX_TEMPLATE* vertex_template);
MESHOR_API outcome api_get_body_vertex_template(BODY* body, VERTEX_TEMPLATE*& vertex_template);
MESHOR_API outcome api_get_lump_vertex_template(LUMP* lump, VERTEX_TEMPLATE*& vertex_template);
MESHOR_API outcome api_get_shell_vertex_template(SHELL* shell, VERTEX_TEMPLATE*& vertex_template);
MESHOR_API outcome api_get_face_vertex_template(FACE* face, VERTEX_TEMPLATE*& vertex_template);

// The answer is in has_mesh, apart from the outcome, so a face without a mesh can be told from a
// failed call.
MESHOR_API outcome api_faceted_face(FACE* face, int& has_mesh);
MESHOR_API outcome api_get_face_facets(FACE* face, POLYGON_POINT_MESH*& mesh, int = 0);
MESHOR_API outcome api_get_body_facets(BODY* body, POLYGON_POINT_MESH*& mesh, int = 0);
MESHOR_API outcome api_get_lump_facets(LUMP* lump, POLYGON_POINT_MESH*& mesh, int = 0);
MESHOR_API outcome api_get_shell_facets(SHELL* shell, POLYGON_POINT_MESH*& mesh, int = 0);
MESHOR_API outcome api_delete_face_facets(FACE* face);
MESHOR_API outcome api_delete_body_facets(BODY* body);
MESHOR_API outcome api_delete_lump_facets(LUMP* lump);
MESHOR_API outcome api_delete_shell_facets(SHELL* shell);
