// Staged and selective Booleans: a Boolean opened on a tool and a blank, whose face pairs the
// caller intersects one by one (with curves recorded beforehand where it knows them), finished
// as a Boolean, an imprint, a slice or an imprint followed by stitching; and the pieces of stage one it is built from, also used
// for one face pair alone (docs/booleans.md, "Staged Booleans").
#pragma once

#include "setrix/export.hxx"

#include "setrix/boolean_enums.hxx"
#include "solcore/errors.hxx"
#include "solcore/outcome.hxx"

class BODY;
class ENTITY_LIST;
class FACE;
class box;
class module_debug;
class transf;
class unit_vector;

// Opens a staged Boolean of the tool with the blank: empties the edge-face records and opens an
// empty intersection graph. One staged Boolean is open at a time; starting again drops the one
// left open (its graph is lost). Returns 1.
SETRIX_API int zq_boolean_start(BODY* tool, BODY* blank);
// Intersects tool face i with blank face i, for i from 0 to n-1, into the open graph. Raises
// NO_STAGED_BOOLEAN when none is open, FACE_NOT_STAGED when a face is not of the staged tool or
// blank (the pairs before it are intersected). n <= 0 does nothing. Returns 1.
SETRIX_API int zq_selectively_intersect(int n, FACE** tool_faces, FACE** blank_faces);
// Finishes the open staged Boolean as a Boolean of the kind: the staged blank holds the result
// and the staged tool is lost. Raises NO_STAGED_BOOLEAN when none is open. Returns 1.
SETRIX_API int zq_boolean_complete(BOOL_TYPE type);
// First half of zq_boolean_complete: closes stage one, moves the tool into the blank's space
// and runs stage two. `graph` and `edges` receive the graph and the intersection edge list
// (either may be null). Raises NO_STAGED_BOOLEAN when none is open. Returns 1.
SETRIX_API int zq_boolean_complete_upto_imprint(BODY*& graph, ENTITY_LIST*& edges);
// Second half: stages three and four, the result into the blank, the merge and the trimming.
// Loses the graph and deletes the list; both pointers are set to null. Returns 1, or 0 when
// stopped at the debug pause after stage four (then the tool stays and the list is kept).
// Raises NO_STAGED_BOOLEAN unless the first half ran on the staged Boolean.
SETRIX_API int zq_boolean_complete_post_imprint(BOOL_TYPE type, BODY*& graph, ENTITY_LIST*& edges);
// Finishes as an imprint of the intersection on both bodies, which must be the staged ones.
// 1 when stage two made intersection edges, else 0.
SETRIX_API int zq_imprint_complete(BODY* tool, BODY* blank);
// Finishes as a slice: the section wire body in the blank's space (the caller owns it), or
// null when nothing met. Neither body changes. `normal` may be NULL_REF (no ordering).
SETRIX_API BODY* zq_slice_complete(BODY* tool, BODY* blank, const unit_vector& normal);
// Finishes as an imprint followed by stitching the tool to the blank along the imprinted
// edges; the bodies must be the staged ones. The tool holds the joined body and the blank is
// lost. Raises NO_STITCHABLE_GEOM when nothing was joined (bodies apart, or touching nowhere
// along an edge). Returns 1.
SETRIX_API int zq_imprint_stitch_complete(BODY* tool, BODY* blank);
// First half: closes stage one, moves the tool into the blank's space and runs stage two;
// `graph` and `edges` receive the graph and the intersection edge list (either may be null).
// Returns 1.
SETRIX_API int zq_impstitch_complete_upto_imprint(BODY* tool, BODY* blank, BODY*& graph, ENTITY_LIST*& edges);
// Second half: loses the graph, stitches along the listed edges and their mirrors, and deletes
// the list; both pointers are set to null. Raises NO_STAGED_BOOLEAN unless the first half ran
// on these bodies, NO_STITCHABLE_GEOM when nothing was joined. Returns 1.
SETRIX_API int zq_impstitch_complete_post_imprint(BODY* tool, BODY* blank, BODY*& graph, ENTITY_LIST*& edges);

// Opens an empty intersection graph in the blank's space (the tool is not used). A graph still
// open from an earlier start is lost first.
SETRIX_API void zq_bool1_start(BODY* tool, BODY* blank);
// Closes stage one over what has been intersected: pairs coincident faces, cleans the graph,
// loses the edge-face records and classifies the shells. Returns the graph, or null.
SETRIX_API BODY* zq_bool1_end(BODY* tool, BODY* blank);
// Stage one for one face pair inside the region: the graph (a wire body with the blank
// transform), or null when the faces do not meet there. No shells are classified.
SETRIX_API BODY* zq_bool1_face_face(FACE* tool_face, const transf& tool_transf, FACE* blank_face,
                                    const transf& blank_transf, const box& region);

// Whether a staged Boolean is open (started and not yet completed).
SETRIX_API bool staged_boolean_open();

// Debug switches "zq_boolean" (10 banners, 30 the pause after stage four and the slice's
// attributes kept, 35 box dumps) and "zq_bool1" (30 entry lines and the graph clean-up, 35 the
// graph before clean-up).
extern SETRIX_API module_debug zq_boolean_module_header;
extern SETRIX_API module_debug zq_bool1_module_header;

// Error module "boolean/zq_husk/staged" of the staged Boolean's protocol.
extern SETRIX_API message_module boolean_staged_errmod;
enum boolean_staged_error {
    NO_STAGED_BOOLEAN = 0,
    STAGED_BODY_MISMATCH = 1,
    FACE_NOT_STAGED = 2,
};

// Public functions, in the kernel's public-function frame: a failure returns its error and
// rolls the model back to where it was before the call.
SETRIX_API outcome api_boolean_start(BODY* tool, BODY* blank);
SETRIX_API outcome api_selectively_intersect(int n, FACE** tool_faces, FACE** blank_faces);
SETRIX_API outcome api_boolean_complete(BOOL_TYPE type);
SETRIX_API outcome api_imprint_complete(BODY* tool, BODY* blank);
// `graph` is null on failure.
SETRIX_API outcome api_slice_complete(BODY* tool, BODY* blank, const unit_vector& normal, BODY*& graph);
