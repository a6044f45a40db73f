// Manifold classification of a body's faces and edges, outer and inner shells and loops, and
// the length of wires. The layout of the outputs is written in docs/makrin.md, "Manifold
// classification".
#pragma once

#include "makrin/export.hxx"

#include <vector>

#include "solcore/debug.hxx"
#include "solcore/entity_list.hxx"
#include "solcore/outcome.hxx"

class BODY;
class COEDGE;
class FACE;
class LOOP;
class SHELL;
class VERTEX;
class WIRE;

// Debug switch "maniclass": at level 30 and above the classification traces to stdout.
extern MAKRIN_API module_debug maniclass_module_header;

// Sorts the body's faces and edges into manifold groups, sheet groups, wire edges, laminar
// pairs, and lists the groups meeting at each non-manifold edge and vertex. The four arrays
// are new (each ends with an empty list) and the caller deletes them with delete[].
MAKRIN_API void manifold_classification(BODY* body, ENTITY_LIST*& manifold_groups, ENTITY_LIST*& sheet_groups,
                                        ENTITY_LIST& wire_edges, ENTITY_LIST& laminar_faces, ENTITY_LIST*& nm_edges,
                                        ENTITY_LIST*& nm_vertices);
// Counts the sheet and manifold groups among the shell's faces; `spare` is not written.
MAKRIN_API void shell_classification(SHELL* shell, int& sheet_count, int& manifold_count, int& spare);

// The steps of the classification. They read and fill the lists of the classification
// running now (or lists of their own when none runs).
MAKRIN_API void find_all_manifold_shells_from_shell(ENTITY_LIST& faces, std::vector<ENTITY_LIST>& groups);
MAKRIN_API FACE* find_manifold_partner_face(COEDGE* coedge);
MAKRIN_API FACE* find_laminar_face_ce(FACE* face, COEDGE* coedge);
MAKRIN_API void find_sheet_groups(ENTITY_LIST& faces, std::vector<ENTITY_LIST>& groups);
MAKRIN_API void add_from_vertex(VERTEX* vertex, ENTITY_LIST& work);

// Length of one wire, and of all the body's wires (its own and those of its shells).
MAKRIN_API double wire_len(WIRE* wire);
MAKRIN_API double wire_len(BODY* body);

MAKRIN_API outcome api_manifold_class(BODY* body, ENTITY_LIST*& manifold_groups, ENTITY_LIST*& sheet_groups,
                                      ENTITY_LIST& wire_edges, ENTITY_LIST& laminar_faces, ENTITY_LIST*& nm_edges,
                                      ENTITY_LIST*& nm_vertices);
// kind: 1 outer shell, 0 inner shell (a void), 2 a shell that is not closed.
MAKRIN_API outcome api_shell_external(SHELL* shell, int& kind);
// *external: 0 for a hole loop, 1 otherwise.
MAKRIN_API outcome api_loop_external(LOOP* loop, int* external);
// Hands the face to the intersectors' zq_enclose_from_face(face, separate, voids_only)
// (crossor/enclose_void.hxx); its answer is not reported: always success once the face is
// checked.
MAKRIN_API outcome api_enclose_void(FACE* face, int separate, int voids_only);
MAKRIN_API outcome api_wire_len(BODY* body, double& length);
MAKRIN_API outcome api_wire_len(WIRE* wire, double& length);
