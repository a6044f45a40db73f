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
