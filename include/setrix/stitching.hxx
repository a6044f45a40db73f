// Stitching: joining two bodies (or one body with itself) along edges and vertices that lie on
// top of each other, the joining of wire bodies at coincident vertices, and the two
// topological steps of a join (partner coedges of an edge pair, one vertex merged into
// another). The choices these operations make are written in docs/booleans.md, "Stitching".
#pragma once

#include "setrix/export.hxx"

#include "solcore/debug.hxx"
#include "solcore/errors.hxx"
#include "solcore/outcome.hxx"

class BODY;
class COEDGE;
class EDGE;
class ENTITY_LIST;
class PCURVE;
class VERTEX;

// The error module "boolean/zq_husk/stitch". The enumerators are the entries' places in the
// module's list; entries are never reordered or removed.
extern SETRIX_API message_module boolean_stitch_errmod;
enum boolean_stitch_error {
    NO_STITCHABLE_GEOM = 0,
    STITCH_WALK_UNBOUNDED = 1,
    STITCH_UNPAIRED_OVERLAP = 2,
};
inline err_mess_type stitch_error_code(boolean_stitch_error entry) {
    return boolean_stitch_errmod.message_code(entry);
}

// The debug switch "stitch": level 20 the entry and exit lines of zq_stitch, 30 the search and
// join traces, 40 the splitting details.
extern SETRIX_API module_debug stitch_module_header;

// Finds and joins the coincident edges and vertices of the two bodies (the same body may be
// given twice); with `split` nonzero edges that overlap in part are split first. Returns 1
// when something was joined, 0 when nothing was (or either body has no face in the first
// shell of its first lump). Both bodies end in body1's space; after a join body2's topology
// is part of body1.
SETRIX_API int zq_stitch(BODY* body1, BODY* body2, int split);
// Joins the given edge pairs (edges1[k] survives, edges2[k] goes); both bodies are first put
// into model space. Returns 1 when at least one pair was joined, and body2 (when it differs)
// is then wholly part of body1; 0 when no pair was joined, and nothing is merged.
SETRIX_API int zq_stitch_with_list(BODY* body1, BODY* body2, ENTITY_LIST& edges1, ENTITY_LIST& edges2);
// The joining step of both: the edge pairs, then the vertex groups of `vertices` (each vertex
// carrying an ATTRIB_COINVERT ring); counts what was joined.
SETRIX_API void stitch_join(BODY* body1, BODY* body2, ENTITY_LIST* edges1, ENTITY_LIST* edges2, ENTITY_LIST* vertices,
                            int* edges_joined, int* vertex_joins);

// Splits two edges that share stretches so that each stretch becomes a pair of coincident
// edges in edges1/edges2 (c1, c2 are the search's candidate lists); records touching end
// vertices in `vertices`. Returns 1 when the last piece of e1 was paired.
SETRIX_API int ed_ed_split(EDGE* e1, EDGE* e2, ENTITY_LIST& c1, ENTITY_LIST& c2, ENTITY_LIST& edges1,
                           ENTITY_LIST& edges2, ENTITY_LIST& vertices);

// Makes c2 and its partners coedges of c1's edge and loses c2's edge. Returns 0 without a
// change when c1's edge has no curve, or when both coedges are free (no partner, single-sided
// faces) and would run the same way. `body` is not used. With no_record 0 the end vertices are
// recorded as used by the running stitch.
SETRIX_API int zq_make_partners(COEDGE* c1, COEDGE* c2, BODY* body, int no_record);
// Merges old_vertex into new_vertex; the coedges of `extra` (may be null) are repointed too.
SETRIX_API void zq_replace_vertex(VERTEX* old_vertex, VERTEX* new_vertex, EDGE* extra);
// Re-maps the parameter curve of `moved`, which leaves its edge for survivor's edge, onto the
// survivor's range; same_dir tells whether the two edges run the same way.
SETRIX_API void reparametrize_pcurve(PCURVE* pc, COEDGE* moved, COEDGE* survivor, int same_dir);

// Joins the tool's wires into the blank at coincident wire vertices and deletes the tool.
// Returns 1 when done, 0 when no vertex of one lies within resabs of one of the other (the
// tool then stays, moved into the blank's space).
SETRIX_API int unite_wires(BODY* tool, BODY* blank);

// Imprints the two bodies on each other (Boolean stages one and two, `first` as the tool) and
// stitches them along the imprinted edge pairs: `second` becomes part of `first`. Returns 1
// when at least one pair was joined; 0 for the same body twice, a null body, a body without a
// face in the first shell of its first lump, or bodies whose imprint gives no pair to join.
SETRIX_API int imprint_and_stitch(BODY* first, BODY* second);

// The debug switch "imprint_stitch": level 10 names the stages, 30 the refusals.
extern SETRIX_API module_debug imprint_stitch_module_header;

// The outcome of a stitch's result: success for nonzero, NO_STITCHABLE_GEOM for 0.
SETRIX_API outcome stitch_outcome(int joined);

// Public functions. api_stitch and api_imprint_stitch fail with NO_STITCHABLE_GEOM when
// nothing is joined.
SETRIX_API outcome api_stitch(BODY* first, BODY* second, int split);
SETRIX_API outcome api_imprint_stitch(BODY* first, BODY* second);
SETRIX_API outcome api_unite_wires(BODY* tool, BODY* blank);
