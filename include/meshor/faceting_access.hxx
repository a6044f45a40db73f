// The working functions behind the faceter's public functions: refinements and vertex templates
// made, changed, attached to owners and read back; the application's defaults; and the meshes
// attached to faces read, collected and deleted. Each returns 1 for success, 0 for failure,
// and raises nothing of its own.
#pragma once

#include "meshor/export.hxx"

#include "meshor/refinement_modes.hxx"

// Declares the int-returning layer under the public functions, whose outcomes it replaces with a
// status to be tested by the caller. Results travel through reference parameters, and owners are
// handled by parallel functions for body, lump, shell and face. The attributes that hold an
// owner's refinement or template are declared in faceter_attribs.hxx, and the default tables in
// faceting_driver.hxx. The converters to ENTITY and yf_get_indexed_face return pointers instead of
// a status.
class BODY;
class ENTITY;
class FACE;
class LUMP;
class SHELL;
class EDGE;
class REFINEMENT;
class VERTEX_TEMPLATE;
class POLYGON_POINT_MESH;
class transf;

MESHOR_API int create_refinement(REFINEMENT*& refinement);
// The argument order matches api_modify_refinement, so a change to either list has to be made in
// both.
MESHOR_API int modify_refinement(REFINEMENT* refinement, double flatness, double aspect_ratio, double surface_deviation,
                                 double normal_deviation, double silhouette, double pixel_area, int minimum_level,
                                 int maximum_level, int mode);
MESHOR_API int set_body_refinement(BODY* body, REFINEMENT* refinement, int propagate);
MESHOR_API int set_lump_refinement(LUMP* lump, REFINEMENT* refinement, int propagate);
MESHOR_API int set_shell_refinement(SHELL* shell, REFINEMENT* refinement, int propagate);
MESHOR_API int set_face_refinement(FACE* face, REFINEMENT* refinement);
MESHOR_API int set_entity_refinement(ENTITY* entity, REFINEMENT* refinement, int propagate);
// Each refinement getter in this layer takes a mode, but the public forms for body, lump, shell
// and face do not, so a mode has to be chosen between the two layers.
MESHOR_API int get_body_refinement(BODY* body, REFINEMENT*& refinement, YF_SURF_MODE mode);
MESHOR_API int get_lump_refinement(LUMP* lump, REFINEMENT*& refinement, YF_SURF_MODE mode);
MESHOR_API int get_shell_refinement(SHELL* shell, REFINEMENT*& refinement, YF_SURF_MODE mode);
MESHOR_API int get_face_refinement(FACE* face, REFINEMENT*& refinement, YF_SURF_MODE mode);
MESHOR_API int get_entity_refinement(ENTITY* entity, REFINEMENT*& refinement, YF_SURF_MODE mode);
MESHOR_API int set_default_refinement(REFINEMENT* refinement);
MESHOR_API int get_default_refinement(REFINEMENT*& refinement, YF_SURF_MODE mode);

MESHOR_API int create_vertex_template(int count, int tokens[], VERTEX_TEMPLATE*& result);
// Changes an existing template through its pointer, so every owner that refers to the same
// template is affected, whereas create_vertex_template hands back a new pointer through result.
MESHOR_API int modify_vertex_template(int count, int tokens[], VERTEX_TEMPLATE* vertex_template);
MESHOR_API int set_body_vertex_template(BODY* body, VERTEX_TEMPLATE* vertex_template, int propagate);
MESHOR_API int set_lump_vertex_template(LUMP* lump, VERTEX_TEMPLATE* vertex_template, int propagate);
MESHOR_API int set_shell_vertex_template(SHELL* shell, VERTEX_TEMPLATE* vertex_template, int propagate);
MESHOR_API int set_face_vertex_template(FACE* face, VERTEX_TEMPLATE* vertex_template);
MESHOR_API int get_body_vertex_template(BODY* body, VERTEX_TEMPLATE*& vertex_template);
MESHOR_API int get_lump_vertex_template(LUMP* lump, VERTEX_TEMPLATE*& vertex_template);
MESHOR_API int get_shell_vertex_template(SHELL* shell, VERTEX_TEMPLATE*& vertex_template);
MESHOR_API int get_face_vertex_template(FACE* face, VERTEX_TEMPLATE*& vertex_template);
MESHOR_API int set_default_vertex_template(VERTEX_TEMPLATE* vertex_template);
MESHOR_API int get_default_vertex_template(VERTEX_TEMPLATE*& vertex_template);

// With the classes only forward declared, the compiler does not know that a BODY is an ENTITY and
// will not convert the pointer. These four functions let such code reach the functions that take
// an ENTITY.
MESHOR_API ENTITY* yf_body_to_entity(BODY* body);
MESHOR_API ENTITY* yf_lump_to_entity(LUMP* lump);
MESHOR_API ENTITY* yf_shell_to_entity(SHELL* shell);
MESHOR_API ENTITY* yf_face_to_entity(FACE* face);

MESHOR_API int faceted_face(FACE* face, int& has_mesh);
// The trailing int has no name and defaults to 0, so callers can leave it out; the shell, lump and
// body forms follow the same pattern.
MESHOR_API int get_face_facets(FACE* face, POLYGON_POINT_MESH*& mesh, int = 0);
MESHOR_API int get_shell_facets(SHELL* shell, POLYGON_POINT_MESH*& mesh, int = 0);
MESHOR_API int get_lump_facets(LUMP* lump, POLYGON_POINT_MESH*& mesh, int = 0);
MESHOR_API int get_body_facets(BODY* body, POLYGON_POINT_MESH*& mesh, int = 0);
MESHOR_API int delete_face_facets(FACE* face);
MESHOR_API int delete_shell_facets(SHELL* shell);
MESHOR_API int delete_lump_facets(LUMP* lump);
MESHOR_API int delete_body_facets(BODY* body);
MESHOR_API FACE* yf_get_indexed_face(ENTITY* entity, int index);
// The transform is a non-const reference, so a temporary or a const transform cannot be passed.
MESHOR_API int yf_transform_edge_points(EDGE* edge, transf& t);
