// Boolean stage three: decides for every face and wire of the imprinted tool and blank whether
// it is discarded, kept, made single- or double-sided or turned over, gathers the surviving
// lumps of both bodies into one body and carries the verdicts out (docs/booleans.md,
// "Stage three").
#pragma once

#include "setrix/export.hxx"

#include "setrix/boolean_enums.hxx"
#include "setrix/disposal_split_attribs.hxx"

class BODY;
class EDGE;
class ENTITY;
class FACE;
class ENTITY_LIST;
class VERTEX;
class WIRE;
class module_debug;
class shell_lump;

extern SETRIX_API module_debug bool3_module_header;

// One Boolean kind's verdicts: by face_body_rel for a tool and for a blank face or wire, and
// for a blank entity coincident with a tool entity by 3 x (blank side kind) + (tool side kind).
// The matrix is written for antisymmetric coincidence; symmetric exchanges 3 and 4.
struct SETRIX_API dispose_record {
    face_dispose tool_row[7];
    face_dispose blank_row[7];
    face_dispose coincidence[9];
};
// Indexed by BOOL_TYPE.
extern SETRIX_API const dispose_record dispose_table[6];

// The side kind of a face or wire: 0 single-sided face, 1 double-sided face or wire with
// containment 0, 2 with containment inside; -1 for any other entity.
SETRIX_API int disposal_side_kind(ENTITY* entity);

// The verdict for one face or wire lying as `rel` says against the other body; `other` is the
// coincident entity of the other body, when known. `matrix` is the record's coincidence matrix
// for a blank entity and null for a tool entity (a coincident tool entity always goes).
SETRIX_API face_dispose get_face_dispose(ENTITY* entity, face_body_rel rel, ENTITY* other, const face_dispose* row,
                                         const face_dispose* matrix);

// The stage. `int_edges` is the list stage two returns (NULL_REF: none), `shells` the shell
// records of the graph. Returns a new body holding every surviving lump of both bodies; tool and
// blank are left without lumps and wires, and no verdict attribute remains. An intersection edge
// whose last coedge went with a discarded face stays, without coedges, for stage four.
SETRIX_API BODY* bool_stage_three(BODY* tool, BODY* blank, ENTITY_LIST const& int_edges, shell_lump* shells,
                                  BOOL_TYPE type);

// The steps, in the order the stage runs them. `list` is the working list of entities with
// verdicts. With a null `record` only the edges' vertex links are made. At an unreliable (fuzzy)
// intersection the entities enter the list undecided, for propagation or the containment test.
SETRIX_API void mark_int_faces(ENTITY_LIST const& int_edges, const dispose_record* record, ENTITY_LIST& list);
SETRIX_API void mark_int_faces_edge(EDGE* edge, int blank, const dispose_record* record, ENTITY_LIST& list,
                                    bool reliable = true);
SETRIX_API void mark_int_faces_vert(VERTEX* vertex, int blank, const dispose_record* record, ENTITY_LIST& list,
                                    bool reliable = true);
SETRIX_API void dispose_whole_shells(BODY* tool, BODY* blank, shell_lump* shells, const dispose_record& record,
                                     ENTITY_LIST& list);
// Spreads the verdicts of the listed entities. Given the bodies, a verdict crosses a
// non-manifold vertex off the graph only where the vertex lies off the other body.
SETRIX_API void propagate_disposal(ENTITY_LIST& list, BODY* tool = nullptr, BODY* blank = nullptr);
SETRIX_API void cross_nm_vertex(VERTEX* vertex, face_dispose verdict, int blank, ENTITY_LIST& list);
SETRIX_API void resolve_unknown(BODY* tool, BODY* blank, const dispose_record& record, ENTITY_LIST& list);
SETRIX_API void wires_to_lumps(BODY* body);
SETRIX_API BODY* combine_lumps(BODY* tool, BODY* blank, shell_lump* shells);
// Raises UNKNOWN_FACE_CONT when an entity of the list is still undecided; the stage checks this
// before it moves any lump, so that it fails with the bodies as they were.
SETRIX_API void check_verdicts_known(ENTITY_LIST const& list);
SETRIX_API void apply_face_disposal(ENTITY_LIST& list);

// Deleting a face or wire as a discard verdict does: each coedge leaves its partner ring; an
// edge left without coedges is deleted with the vertices it leaves bare, except an intersection
// edge, which stays without coedges.
SETRIX_API void delete_bool3_face(FACE* face);
SETRIX_API void delete_bool3_wire(WIRE* wire);
// Loses the shells of the body left with no face, wire or subshell, and the lumps left with no
// shell.
SETRIX_API void remove_empty_shells_and_lumps(BODY* body);
