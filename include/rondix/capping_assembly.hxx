// Assembly of capping sheets: the small topology changes the external capping state makes on
// its step bodies (splitting a face off a loop's cycle, joining two cycles' loops, closing the
// dead ends of a chain with a bridging edge), deleting a capping body, and each search node's
// copy of its parent's capping sheet with the intersection records the copy must carry
// (docs/blending.md, "Capping-sheet assembly").
#pragma once

#include "rondix/export.hxx"

class ATTRIB_EFINT;
class BODY;
class COEDGE;
class EDGE;
class FACE;
class LOOP;
class VERTEX;

// A new loop for b's cycle in a new face with the old face's surface and sense, first in the
// old face's shell; a becomes the start of the old loop. The old loop's and face's attributes
// are told of the split and both boxes reset; with with_faceints the old face's ATTRIB_FACEINTs
// are copied onto the new face. Returns the new face.
RONDIX_API FACE* cap_split_face(COEDGE* a, COEDGE* b, int with_faceints);
// Every coedge of a's cycle takes a's loop; b's former loop is emptied and removed.
RONDIX_API LOOP* cap_join_loops(COEDGE* a, COEDGE* b);
// Deletes every face of the body, then its shells, lumps and the body.
RONDIX_API void cap_delete_body(BODY* body);

// Closes a step body's chain of internal capping coedges: with an outgoing dead end (a coedge
// followed by its own partner) and an incoming one, a bridging edge without geometry runs from
// the first's end to the second's start. 1 on success (nothing to bridge, a lone univex dead
// end, or bridged), 0 otherwise.
RONDIX_API int cap_bridge_spikes(BODY* body);

// A copy of e's edge-face records on edge (e an ATTRIB_EFINT of another edge for some face),
// the records at edge's ends recorded at its vertices.
RONDIX_API ATTRIB_EFINT* copy_attrib_efint(ATTRIB_EFINT* e, EDGE* edge);

// After copy_body_from_body of a capping sheet whose faces and edges carry copy markers: each
// copied face shares its source's surface and holds copies of its face-face records, each copied
// edge copies of its edge-face records, and each copied vertex a bare record for every face its
// source has one for.
RONDIX_API void cap_prepare_sheet_copy(BODY* parent_sheet);

// A search node's own copy of its parent's capping sheet, prepared as above; prev_coedge
// receives the copy of the parent's capping coedge (null when it has none). Null for a null
// sheet.
RONDIX_API BODY* cap_copy_capping_sheet(BODY* parent_sheet, COEDGE* parent_coedge, COEDGE*& prev_coedge);

// Merges the capping body into the sheet: every capping coedge whose capping information names
// a sheet face is imprinted on that face and the capping faces move into the sheet's shell. 1
// when merged (the capping body is then deleted), 0 when refused (both bodies unchanged: every
// check is made first). *deleted (may be null) becomes 1 when the capping faces joined to the
// imprinted coedges were removed again. concave picks the partner taken at non-manifold edges.
RONDIX_API int cap_merge_cap_into_sheet(BODY* cap_body, BODY* sheet, int concave, int* deleted);

// Steps over blank faces (docs/blending.md, "Capping-sheet assembly").
// Removes the edge of c when c's partner runs beside a face of capping_sheet and c is a dead end
// at its far end (its end when acwise, else its start): its far vertex goes, the near vertex
// loses its edge-face records and c's neighbour there is linked past the spike; repeated while
// the chain still doubles back. The number of edges removed.
RONDIX_API int cap_remove_dangling_edges(COEDGE* c, int acwise, BODY* capping_sheet);
// For the vertex at a's start: the vertex records naming an edge round it from a are lost and
// every edge round it from b that records a face the vertex has no record for gives the vertex
// the record at it.
RONDIX_API void cap_move_vertex_efints(COEDGE* a, COEDGE* b);
// The first coedge of the body (not univex) at whose start vertex a cycle passes from external
// to internal capping coedges across the vertex (see the docs), or null.
RONDIX_API COEDGE* cap_find_vertex_switch(BODY* body);
// The internal one of the first two consecutive coedges of a loop (neither univex, not partners)
// whose external flags differ; other receives the external one. Null when none.
RONDIX_API COEDGE* cap_find_loop_switch(BODY* body, COEDGE*& other);
// The vertex pass and the loop pass: each relinks at its switches until none is left, splitting
// off or joining loops and faces; the number of switches removed.
RONDIX_API int cap_unhook_at_vertices(BODY* body);
RONDIX_API int cap_unhook_in_loops(BODY* body);
// Both passes, vertex pass first.
RONDIX_API void cap_tidy_step_body(BODY* body);
// The capping faces of b cut from f: each takes f's surface and sense and copies of f's
// face-face records, is marked as cut from f, and each of its coedges gets its parameter curve
// from its capping information, which it then loses (cap_complete_coedge).
RONDIX_API void cap_complete_capping_faces(BODY* b, FACE* f);
RONDIX_API void cap_complete_capping_face(COEDGE* c, FACE* f);
RONDIX_API void cap_complete_coedge(COEDGE* x);
